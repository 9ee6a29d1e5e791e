/*
 * Turns a camera, a screen tile and the clipping boxes into planes in camera coordinates, against
 * which octree nodes are tested as cubes. The view parameters come first, since each plane takes
 * its reach from their corner offsets. Nodes then pass their remaining tests down to their
 * children, so a plane or box that is settled for a parent is not tested again below it.
 */
#include "view3d/pointcloud/kernels/NodeCulling.h"

namespace Yx3d {

// Lengths are divided by the scale, while directions and pixel counts are not: at 0.001 world
// units per octree unit, a near distance of 0.5 becomes 500. The inverse reads the member
// orthoScale, which must therefore stay declared before it.
TileViewParams::TileViewParams(const OctreeVisibilityContext& context, double octreeScale)
    : perspective(context.perspective), eye(context.eye / octreeScale), axisX(context.axisX), axisY(context.axisY),
      axisZ(context.axisZ), nearDistance(context.nearDistance / octreeScale),
      farDistance(context.farDistance / octreeScale), focalLength(context.focalLength),
      orthoScale(context.orthoScale / octreeScale), inverseOrthoScale(1 / orthoScale),
      halfWidth(context.width * 0.5 + context.centreOffset.x),
      halfHeight(context.height * 0.5 + context.centreOffset.y), pointSize(std::max(context.pointSize, 1)),
      scale(octreeScale)
{
    computeCornerOffsets();
}

void TileViewParams::computeCornerOffsets()
{
    // Bits 0, 1 and 2 of the number choose the upper side in x, y and z: corner 5 is (0.5, -0.5,
    // 0.5) before it is turned to the camera.
    for (unsigned corner = 0; corner < cornerOffsets.size(); ++corner)
        cornerOffsets[corner] =
            directionToCamera({corner & 1 ? 0.5 : -0.5, corner & 2 ? 0.5 : -0.5, corner & 4 ? 0.5 : -0.5});
}

CullPlane::CullPlane(const TileViewParams& view, const Vec3d<double>& normal, double offset)
    : normal(normal), offset(offset)
{
    // The normal need not have unit length, because distance and reach grow with it alike.
    for (const Vec3d<double>& corner : view.cornerOffsets)
        reach = std::max(reach, normal.dot(corner));
}

CullVolume computeTilePlanes(const TileViewParams& view, const Rect& tile)
{
    // Half a point, rounded up: 3 pixels for a point size of 5.
    const int margin = view.pointSize - view.pointSize / 2;
    // The side whose outward direction on the screen is (x, y), `pixels` from the screen's centre along it.
    const auto side = [&](double x, double y, double pixels) {
        // In perspective the sides pass through the eye, so their offset is 0. With 497 + 3 pixels
        // and a focal length of 1000 the right normal is (1, 0, -0.5), and at depth 10 the outside
        // begins beyond x = 5.
        return view.perspective ? CullPlane(view, {x, y, -(pixels + margin) / view.focalLength}, 0)
                                : CullPlane(view, {x, y, 0}, -(pixels + margin) * view.orthoScale);
    };
    // The order fixes the mask bits: Cull::Sides relies on the four sides coming first.
    return {side(-1, 0, view.halfWidth - tile.left),        side(0, -1, view.halfHeight - tile.top),
            side(1, 0, tile.right - view.halfWidth),        side(0, 1, tile.bottom - view.halfHeight),
            CullPlane(view, {0, 0, -1}, view.nearDistance), CullPlane(view, {0, 0, 1}, -view.farDistance)};
}

ClipPlaneSet::ClipPlaneSet(const TileViewParams& view, const ClippingBoxRecord& box)
    : keepsInside(box.mode == ClippingBoxRecord::Mode::KeepInside)
{
    std::ranges::transform(box.planes, faces.begin(), [&](const ClippingBoxRecord::Face& face) {
        // The eye is already in octree units, but the face's point is still in world units.
        return CullPlane(view, view.directionToCamera(face.normal),
                         face.normal.dot(view.eye - face.point / view.scale));
    });
}

ClipVerdict testClippingBoxes(std::span<const ClipPlaneSet> boxes, const ClipState* parentStates, ClipState* states,
                              const Vec3d<double>& centre, double edge)
{
    ClipVerdict verdict;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const ClipPlaneSet& box = boxes[i];
        const bool isFirst = i == 0;
        ClipState state = parentStates[i];
        // Only straddled faces leave bits here; Inside, Outside and Irrelevant pass from the
        // parent unchanged.
        if (state & Cull::AllPlanes) {
            const CullMask straddled = testVolume(box.faces, centre, edge, state);
            state = straddled == Cull::Outside ? ClipState(Clip::Outside) : straddled;
        }

        if (state == Clip::Inside) {
            // Later boxes overrule earlier ones.
            verdict.visible = box.keepsInside;
        } else if (state == Clip::Outside) {
            // Only a first box that keeps its inside hides what lies outside it; further boxes say
            // nothing about nodes beyond them.
            if (isFirst && box.keepsInside)
                verdict.visible = false;
        } else if (state != Clip::Irrelevant) {
            // A box that would only confirm what the earlier ones have settled needs no more tests.
            verdict.decided = verdict.decided && !isFirst && verdict.visible == box.keepsInside;
            if (verdict.decided)
                state = Clip::Irrelevant;
            else
                verdict.visible = verdict.visible || box.keepsInside;
        }
        states[i] = state;
    }
    return verdict;
}

} // namespace Yx3d
