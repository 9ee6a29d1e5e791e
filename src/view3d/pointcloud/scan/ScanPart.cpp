/*
 * Finds out which rows and columns of a scan's grid need drawing when the camera stands close
 * behind the scanner. retrieveScanPart() first turns away the views it gives no part for, then
 * lets areaInView() sample a patch ahead of the camera, opens the row limits that the tilt does
 * not call for, and has wrapAround() bring the columns into the grid's range.
 */
#include "view3d/pointcloud/scan/ScanPart.h"

#include "Renderer3D/Draw3dInfo.h"
#include "geometry/Rects.h"
#include "points/scan/PtReference.h"
#include "view3d/camera/Camera.h"

namespace Yx3d {

namespace {

// In radians, about 59.9 and 30 degrees.
constexpr double SteepestElevation = 1.0461503671276542, SlantedElevation = SteepestElevation / 2;

/// All columns meet at the pole.
bool isPoleInView(const Draw3dInfo& info, const Camera& camera)
{
    const Vec3f axis = info.getMatCamOut().getRow(2), origin = info.getMatCamOut().getTranslation();
    if (std::abs(axis.z) < 0.5e-8f)
        return false;
    // The point of the scan's z axis at the depth of the far plane. An axis parallel to the image
    // plane never gets there and would divide by zero, so it is turned away above.
    const Vec3f atFarPlane = origin + axis * ((camera.getZFar() + origin.z) / -axis.z);
    return std::max(std::abs(atFarPlane.x), std::abs(atFarPlane.y)) <= camera.getWidth(camera.getZFar()) / 2;
}

bool standsBehindScanner(const Draw3dInfo& info, const Camera& camera)
{
    const float distance = info.getLocalDistanceToCamera();
    return distance > camera.getZNear() && distance <= 1 && info.isInViewFrustum({});
}

Rect areaInView(const Draw3dInfo& info, const Camera& camera, const Yx::SelectionEntry& selection)
{
    // With the camera at most 1 away, this depth lies just beyond the scanner.
    const float z = -1 - camera.getZNear();
    Yx::ScanAreaCheck area(selection);
    area.setInsideVect(info.getMatCamIn().transformPoint({0, 0, z}));
    for (const float x : {-1.0f, 0.0f, 1.0f}) {
        for (const float y : {-1.0f, 0.0f, 1.0f})
            area.addPt(info.getMatCamIn().transformPoint({x, y, z}));
    }
    return area.extractArea();
}

/// Shifts `part` by a whole turn towards the grid, and cuts it to that.
Rect wrapAround(Rect part, const Yx::SelectionEntry& selection)
{
    const Yx::PointSet& points = *selection.getPoints();
    // Capped so that the conversion to int cannot overflow.
    const int turn = int(std::ceil(std::min(points.sizeCols() * points.getAngles().turn(), 1e9)));
    // With a turn of 1000 columns, 900 to 1100 becomes -100 to 100.
    const int shift = part.left < -turn ? turn : part.right > turn ? -turn : 0;
    part.left += shift;
    part.right += shift;

    Rect full = selection.getRect();
    full.left -= turn;
    part = Yx::intersectionOf(part, full);
    // Where nothing overlaps, the full range is drawn rather than nothing.
    return part == Rect() ? full : part;
}

} // namespace

std::optional<Rect> retrieveScanPart(const Draw3dInfo& info, const Yx::SelectionEntry& selection)
{
    const SmartPtr<Camera> camera = cameraOf(info);
    const Vec3f direction = info.getLocalCamDir().normalized();
    const double elevation = std::asin(std::clamp(direction.z, -1.0f, 1.0f));
    if (!camera || !selection.getPoints()->getAngles().isKnown() || info.getNumRenderedPtSets() > 1 ||
        std::abs(elevation) > SteepestElevation || !standsBehindScanner(info, *camera) || isPoleInView(info, *camera))
        return {};

    const Rect area = areaInView(info, *camera, selection), whole = selection.getRect();
    // The samples limit the rows on one side only, and only when the view is slanted: at 10
    // degrees all rows stay, at 40 only the bottom is cut.
    const Rect part{area.left, elevation < -SlantedElevation ? area.top : whole.top, area.right,
                    elevation > SlantedElevation ? area.bottom : whole.bottom};
    return part.bottom < part.top ? std::nullopt : std::optional(wrapAround(part, selection));
}

} // namespace Yx3d
