/*
 * Draws cell boxes and text panels over a database's points. drawDebugInformation() takes the
 * leaves it is given, then finds the inner cells itself, and sends both through one function that
 * obeys the flags for boxes and figures. Boxes are drawn in model coordinates under the current
 * matrix, while the panels are placed in window pixels, so a cell's figures need its centre
 * projected first. The subsampling panel does not depend on any cell.
 */
#include "view3d/pointcloud/OctreeDebugOverlay.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/GlScopes.h"
#include "Renderer3D/RenderScopes.h"
#include "points/legacy/OctreeLeaf.h"
#include "view3d/camera/Camera.h"
#include "view3d/pointcloud/OctDBSortItem.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {

namespace {

constexpr int SmallFont = 2;
constexpr float CellAlpha = 0.5f, PanelAlpha = 0.25f;
constexpr Vec3f White{1, 1, 1}, Black{0, 0, 0}, Grey{0.3f, 0.3f, 0.3f};
constexpr std::array<Vec3f, 11> DepthColors{{{1, 0, 0},
                                             {1, 1, 0},
                                             {0, 1, 0},
                                             {0, 1, 1},
                                             {0, 0, 1},
                                             {1, 0, 1},
                                             {1, 0.5f, 0},
                                             {0.5f, 0, 1},
                                             {0.5f, 1, 0},
                                             {0.5f, 0.5f, 1},
                                             {1, 0.5f, 0.5f}}};

// Relies on corner numbers being bit patterns, with 1, 2 and 4 standing for the far side along
// each axis. Two corners that differ in one bit share an edge.
void renderBBox(const Yx::Box& box, const Vec4f& color)
{
    if (box.isEmpty())
        return;
    glColor4fv(color.data());
    const GlPrimitive lines(GL_LINES);
    for (int corner = 0; corner < Yx::Box::NumCorners; ++corner) {
        for (const int axis : {1, 2, 4}) {
            // An edge is drawn from the end that lacks the bit, so each of the 12 comes once:
            // corner 0 starts three of them, corner 7 none.
            if (corner & axis)
                continue;
            glVertex3fv(box.getCorner(corner).data());
            glVertex3fv(box.getCorner(corner | axis).data());
        }
    }
}

Yx::Box boxInModel(const Yx::OctreeBaseNode& node, const OctDBSortItem& item)
{
    return Yx::Box(node.getBoundingBox().transform(item.dataBaseToModel));
}

/// `first` is where the first line starts; the others follow downwards.
void drawPanel(iRender3D& renderer, const Rect& area, Vec2i first, std::span<const String> lines)
{
    constexpr int LineHeight = 10;
    // Without a context the renderer keeps the font it has.
    if (const auto context = _3Models::context())
        renderer.set2DFont(context->get2DFont(SmallFont));
    const ScopedAttribs attributes(renderer);
    // What has no depth is dropped when the points are merged into the frame.
    const ScopedDepthMode onTop(renderer, ZBufMode::Always);
    {
        // The pixel space ends with this block, before the text, which is given its position in
        // pixels anyway.
        const PixelSpace pixels(renderer);
        renderer.drawFilledRect2d(area, Black, PanelAlpha);
    }
    for (const String& line : lines) {
        renderer.drawTextAtPixel(line.utf8(), first, White);
        first.y -= LineHeight;
    }
}

void renderNodeDebugInfo(const Yx::OctreeBaseNode& node, Draw3dInfo& info, const OctDBSortItem& item)
{
    constexpr float FarthestShown = 15, MarkPerBox = 0.02f;
    const Yx::Box box = boxInModel(node, item);
    const SmartPtr<Camera> camera = cameraOf(info);
    const Mat4f& modelToCamera = info.getMatrixStack().top();
    // The translation of the inverse is the eye's place in the model, so this is the distance from
    // the eye to the nearest part of the box, and 0 inside it.
    const float distance = std::sqrt(box.squaredDistance(modelToCamera.inverted().getTranslation()));
    if (distance > FarthestShown)
        return;

    Yx::Box mark = box;
    mark.setSize(box.getSize() * MarkPerBox);
    renderBBox(box, {Grey, 1});
    renderBBox(mark, {Grey, 1});

    const Vec3f centre = modelToCamera.transformPoint(box.getCenter());
    // The camera looks along -z, so a centre with a greater z is behind the near plane and has no
    // sensible place in the window. The boxes are drawn by now; only the panel is left out.
    if (centre.z > -camera->getZNear())
        return;
    const Vec3f window = camera->fromCameraToClipSpace(centre, info.getViewSizeX(), info.getViewSizeY());
    const Vec2i at(int(window.x), int(window.y));
    // Inside the box there is no distance to work with, and the share is taken as whole. Close to
    // a box the result could exceed 1, hence the cap.
    const double screenShare = distance == 0 ? 1 : std::min(1.0, camera->getWindowPartX(box.getSize().x, distance));
    const auto points = double(node.getNumPoints()), valid = double(node.getNumValidPoints());
    // A node with 5000 points, 4000 of them valid, shows a density of 80.0%, and 5.0000 and 4.0000
    // as its counts in thousands. The lower limit of 1 keeps a node without points from dividing
    // by zero; it shows 0.0%.
    const std::array lines{String("NodePath: ") + node.getPath().toString(),
                           String::printf("NodeID: %ju", uintmax_t(node.getNodeID())),
                           String::printf("Density: %.1f%%", 100 * valid / std::max(points, 1.0)),
                           String::printf("Dist: %.1fm; OSS: %i%%", distance, int(100 * screenShare)),
                           String::printf("Priority: %.1f", node.getDensity()),
                           String::printf("%.4f", node.getNodeSize()),
                           String::printf("NumPts: %.4fpts", points / 1000),
                           String::printf("Managed: %.4fpts", valid / 1000)};
    // The eight lines start 5 pixels above the centre and end 65 below it, 10 apart, which the
    // area from -70 to +15 encloses. A further line needs a lower edge.
    drawPanel(*info.getRenderer3D(), {at.x - 22, at.y - 70, at.x + 130, at.y + 15}, at + Vec2i(-20, 5), lines);
}

void drawRenderDebugInfo(iRender3D& renderer, double subsampleScale)
{
    // The array is a temporary that lives until drawPanel() returns, which is as long as the span
    // needs it.
    drawPanel(renderer, {0, 0, 200, 30}, {5, 5},
              std::array{String::printf("SubSample Compensation: %.2f", subsampleScale)});
}

} // namespace

void OctreeDebugOverlay::drawDebugInformation(Draw3dInfo& info, const OctDBSortItem& item,
                                              std::span<Yx::OctreeLeaf* const> leaves,
                                              const Yx::OctVisibilityFilter& filter, double subsampleScale) const
{
    const auto drawNode = [&](const Yx::OctreeBaseNode& node, const Vec3f& color) {
        if (octreeCellBoxesVisible)
            renderBBox(boxInModel(node, item), {color, CellAlpha});
        if (debugOverlayEnabled)
            renderNodeDebugInfo(node, info, item);
    };
    for (const Yx::OctreeLeaf* leaf : leaves)
        drawNode(*leaf, White);

    // Inner cells are gathered only while the boxes are visible, so their figures need both flags,
    // whereas those of the leaves need just debugOverlayEnabled.
    if (Yx::OctreeBaseNode* root = item.dataBase->getRootNode(); root && octreeCellBoxesVisible) {
        std::vector<Yx::OctreeBaseNode*> innerNodes;
        // A chunked database shows its root alone; a legacy one shows the inner nodes that
        // collectInnerNodes() finds with the filter.
        if (item.dataBase->isPC2())
            innerNodes.push_back(root);
        else
            root->collectInnerNodes(filter, innerNodes);
        for (const Yx::OctreeBaseNode* node : innerNodes)
            drawNode(*node, DepthColors[std::min<size_t>(node->getDepth(), DepthColors.size() - 1)]);
    }
    if (renderDebugInfoEnabled)
        drawRenderDebugInfo(*info.getRenderer3D(), subsampleScale);
}

} // namespace Yx3d
