#include "points/scan/View3dPtsCollector.h"

#include "geometry/ShapeFits.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/BaseViewer.h"
#include "points/ChunkedOctree.h"
#include "points/ScanPointOctDataBase.h"
#include "points/legacy/OctVisibilityFilter.h"
#include "points/legacy/OctreeLeaf.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"

#include <limits>
#include <numbers>
#include <set>

namespace Yx {
namespace {

/// The nearest of the points offered so far, within a radius of a place.
class NearestPoint {
public:
    NearestPoint(const Vec3d<double>& place, double radius) : m_place(place), m_bestSquared(radius * radius) {}

    bool reaches(const BoundingBoxTemplate<double>& box) const
    {
        const Vec3d<double> inside = componentMin(componentMax(m_place, box.min), box.max);
        return box.isValid() && (inside - m_place).squaredLength() <= m_bestSquared;
    }
    void offer(const Vec3d<double>& point)
    {
        if (const double squared = (point - m_place).squaredLength(); squared <= m_bestSquared) {
            m_bestSquared = squared;
            m_best = point;
        }
    }
    const std::optional<Vec3d<double>>& best() const { return m_best; }

private:
    const Vec3d<double> m_place;
    double m_bestSquared;
    std::optional<Vec3d<double>> m_best;
};

/// Offers `search` the points of the database, in its frame, in the chunks or leaves that it `reaches`.
template <class Search>
void searchDataBase(const ScanPointOctDataBase& dataBase, Search& search)
{
    if (const auto& octree = dataBase.getChunkedOctree()) {
        octree->readPoints(
            [&](std::span<const SourcePoint> points) {
                for (const SourcePoint& point : points)
                    search.offer(point.position);
            },
            [&](const BoundingBoxTemplate<double>& chunk) { return search.reaches(chunk); });
        return;
    }
    if (!dataBase.getRootNode())
        return;
    std::vector<OctreeLeaf*> leaves;
    dataBase.getRootNode()->collectLeaves(leaves);
    for (const OctreeLeaf* leaf : leaves) {
        const auto data = search.reaches(leaf->getBoundingBox()) ? leaf->getPointData() : nullptr;
        if (!data)
            continue;
        for (const CompactScanPt& point : std::span(data->getPoints(), data->getNumPoints())) {
            if (!point.isDeleted())
                search.offer(point.getPosition(leaf->getBoundingBox()));
        }
    }
}

/// The points within a radius of a place.
class PointsNear {
public:
    PointsNear(const Vec3d<double>& place, double radius) : m_place(place), m_squared(radius * radius) {}

    bool reaches(const BoundingBoxTemplate<double>& box) const
    {
        const Vec3d<double> inside = componentMin(componentMax(m_place, box.min), box.max);
        return box.isValid() && (inside - m_place).squaredLength() <= m_squared;
    }
    void offer(const Vec3d<double>& point)
    {
        if ((point - m_place).squaredLength() <= m_squared)
            found.push_back(point);
    }

    std::vector<Vec3d<double>> found;

private:
    const Vec3d<double> m_place;
    const double m_squared;
};

/// Hands on the points within a radius of a place, in the frame of a database, as global points.
class PointsVisited {
public:
    PointsVisited(const Mat4d<double>& toGlobal, const Vec3d<double>& place, double radius,
                  const std::function<void(const Vec3d<double>&)>& visit)
        : m_toGlobal(toGlobal), m_place(place), m_squared(radius * radius), m_visit(visit)
    {}

    bool reaches(const BoundingBoxTemplate<double>& box) const
    {
        const Vec3d<double> inside = componentMin(componentMax(m_place, box.min), box.max);
        return box.isValid() && (inside - m_place).squaredLength() <= m_squared;
    }
    void offer(const Vec3d<double>& point)
    {
        if ((point - m_place).squaredLength() <= m_squared)
            m_visit(m_toGlobal.transformPoint(point));
    }

private:
    const Mat4d<double>& m_toGlobal;
    const Vec3d<double> m_place;
    const double m_squared;
    const std::function<void(const Vec3d<double>&)>& m_visit;
};

/// The points within a reach of a ray from its origin up to a distance along it, in the frame of a database.
class PointsAlongRay {
public:
    PointsAlongRay(const Vec3d<double>& origin, const Vec3d<double>& direction, double reach, double farthest)
        : m_origin(origin), m_direction(direction), m_reach(reach), m_farthest(farthest)
    {}

    /// Whether the stretch of the ray passes the box within the reach: it crosses the box grown by the reach.
    bool reaches(const BoundingBoxTemplate<double>& box) const
    {
        if (!box.isValid())
            return false;
        double enters = 0, leaves = m_farthest;
        for (int axis = 0; axis < 3; ++axis) {
            const double low = box.min[axis] - m_reach, high = box.max[axis] + m_reach;
            if (m_direction[axis] == 0) {
                if (m_origin[axis] < low || m_origin[axis] > high)
                    return false;
                continue;
            }
            const double first = (low - m_origin[axis]) / m_direction[axis],
                         second = (high - m_origin[axis]) / m_direction[axis];
            enters = std::max(enters, std::min(first, second));
            leaves = std::min(leaves, std::max(first, second));
        }
        return enters <= leaves;
    }
    void offer(const Vec3d<double>& point)
    {
        const Vec3d<double> offset = point - m_origin;
        const double along = offset.dot(m_direction);
        if (along >= 0 && along <= m_farthest && (offset - m_direction * along).length() <= m_reach)
            found.push_back(point);
    }

    std::vector<Vec3d<double>> found;

private:
    const Vec3d<double> m_origin, m_direction;
    const double m_reach, m_farthest;
};

/// A database that the view shows, with its placement as of now, and the scan that it holds alone.
struct ShownDataBase {
    SmartPtr<ScanPointOctDataBase> dataBase;
    Mat4d<double> toGlobal;
    SmartPtr<PtSetObject> scan; ///< Null for a project's cloud.
};

/// Whether the scan's points may be found in the viewer: not on a hidden layer, nor hidden among the points that the
/// viewer draws from octrees.
bool isShownIn(const BaseViewer& viewer, const PtSetObject& scan)
{
    const auto* canvas = dynamicCast<CanvasViewer>(&viewer);
    const VisibilityManager* visibility = canvas ? canvas->getVisibilityManager().get() : nullptr;
    if (visibility && !visibility->getVisibility(scan.getLayer()))
        return false;
    const auto* spatial = dynamicCast<Base3dViewer>(&viewer);
    return !spatial || !spatial->showsAsPointCloud(scan) || spatial->drawsPointsOf(scan);
}

/// Each database once.
std::vector<ShownDataBase> dataBasesShown(const BaseViewer& viewer, const Vec3d<double>& point, double scanRange)
{
    const AllocMain lock;
    std::vector<ShownDataBase> found;
    std::set<const ScanPointOctDataBase*> seen;
    const auto top = viewer.getViewObject();
    for (const auto& scan : top ? top->collect<PtSetObject>() : MutableObjectList<PtSetObject>()) {
        auto dataBase = scan->getDataBase();
        if (!dataBase || !isShownIn(viewer, *scan))
            continue;
        const bool ownScanner = dataBase->isSpatialScan();
        if (ownScanner && (scan->calcTrafoTo(nullptr).getTranslation() - point).length() > scanRange)
            continue;
        if (seen.insert(dataBase.get()).second) {
            const Mat4d<double> toGlobal = dataBase->getTrafoToGlobal();
            found.push_back({std::move(dataBase), toGlobal, ownScanner ? scan : nullptr});
        }
    }
    return found;
}

/// How the viewer names the scan that a point was taken from.
SmartPtr<Object> referenceTo(const SmartPtr<PtSetObject>& scan)
{
    if (!scan)
        return nullptr;
    if (const auto points = scan->getScanDataInterf())
        return PtReference::toWholeScan(*points);
    return scan;
}

/// From the ray to the point, square to the ray.
double distanceToRay(const Vec3d<double>& point, const Vec3d<double>& origin, const Vec3d<double>& direction)
{
    const Vec3d<double> offset = point - origin;
    return (offset - direction * offset.dot(direction)).length();
}

/// Whether the points lie all round the point on their plane, and not all to one side of it, as they do where the ray
/// passes beyond the edge of what was scanned: no gap between their directions from it spans half a turn.
bool liesAmong(const Vec3d<double>& hit, std::span<const Vec3d<double>> points, const Vec3d<double>& normal)
{
    const Vec3d<double> u =
        normal.cross(std::abs(normal.x) < 0.9 ? Vec3d<double>(1, 0, 0) : Vec3d<double>(0, 1, 0)).normalized();
    const Vec3d<double> v = normal.cross(u);
    std::vector<double> directions;
    for (const Vec3d<double>& point : points) {
        const Vec3d<double> offset = point - hit;
        directions.push_back(std::atan2(offset.dot(v), offset.dot(u)));
    }
    std::ranges::sort(directions);
    double widestGap = directions.front() + 2 * std::numbers::pi - directions.back();
    for (size_t i = 1; i < directions.size(); ++i)
        widestGap = std::max(widestGap, directions[i] - directions[i - 1]);
    return widestGap < std::numbers::pi;
}

/// The surface that the points nearest to the ray span, where the ray meets it not too obliquely, among them.
std::optional<Vec3d<double>> surfaceHit(std::vector<Vec3d<double>> points, const Vec3d<double>& origin,
                                        const Vec3d<double>& direction, const Vec3d<double>& picked, double reach)
{
    // Enough for a plane to stand on, few enough to keep to the patch under the cursor.
    constexpr size_t PatchPoints = 24;
    // A ray that grazes the plane meets it where a small tilt of the fit would move it far.
    constexpr double LeastIncidence = 0.2;
    // Points of two surfaces, as at an edge or in a corner, span a plane that runs through the air between them: each
    // point of a patch lies on the plane, up to a small part of the reach.
    constexpr double FlatnessOfReach = 1.0 / 16;
    std::ranges::sort(points, {}, [&](const Vec3d<double>& p) { return distanceToRay(p, origin, direction); });
    points.resize(std::min(points.size(), PatchPoints));
    const auto plane = fitPlane(points);
    if (!plane || std::abs(plane->normal.dot(direction)) < LeastIncidence)
        return std::nullopt;
    const auto offPlane = [&](const Vec3d<double>& p) { return std::abs((p - plane->centroid).dot(plane->normal)); };
    if (std::ranges::any_of(points, [&](const Vec3d<double>& p) { return offPlane(p) > reach * FlatnessOfReach; }))
        return std::nullopt;
    const auto hit = intersectRayWithPlane(origin, direction, plane->centroid, plane->normal);
    if (!hit || (*hit - picked).length() > 2 * reach || !liesAmong(*hit, points, plane->normal))
        return std::nullopt;
    return hit;
}

} // namespace

std::optional<Vec3d<double>> View3dPtsCollector::getSurfacePoint(const BaseViewer& viewer, const Vec3d<double>& origin,
                                                                 const Vec3d<double>& direction,
                                                                 const Vec3d<double>& picked, double reach)
{
    if (!(reach > 0))
        return std::nullopt;
    // Where the drawn depth is `reach` off along an oblique ray, the surface under the cursor may be farther.
    const double gathered = 2 * reach;
    std::vector<Vec3d<double>> points;
    for (const ShownDataBase& shown : dataBasesShown(viewer, picked, std::numeric_limits<double>::infinity())) {
        Mat4d<double> fromGlobal = shown.toGlobal;
        fromGlobal.invertRigid();
        PointsNear near(fromGlobal.transformPoint(picked), gathered);
        searchDataBase(*shown.dataBase, near);
        for (const Vec3d<double>& point : near.found) {
            if (const Vec3d<double> global = shown.toGlobal.transformPoint(point);
                distanceToRay(global, origin, direction) <= reach)
                points.push_back(global);
        }
    }
    if (points.empty())
        return std::nullopt;
    if (const auto hit = surfaceHit(points, origin, direction, picked, reach))
        return hit;
    // The point itself: level with it on the ray, the pick would lie as far off the surface as the point off the ray.
    return *std::ranges::min_element(points, {},
                                     [&](const Vec3d<double>& p) { return distanceToRay(p, origin, direction); });
}

namespace {

/// A scan point near a ray, with the scanner that saw it, where it has one of its own.
struct PointOnRay {
    Vec3d<double> position;
    double along;
    std::optional<Vec3d<double>> scanner;
};

/// Whether the viewer cuts a global point away, as it draws the scans: clipping is on, and the enabled clipping boxes
/// below its object hide the point.
class ClippedAway {
public:
    explicit ClippedAway(const BaseViewer& viewer)
    {
        const auto app = theApp();
        const auto top = viewer.getViewObject();
        const AllocMain lock;
        m_boxes = createMultipleOrientedClippingBoxVisFilter(top.get(), app && app->get(AppInterface::GlobalClipping));
    }
    bool operator()(const Vec3d<double>& point) const
    {
        OctVisibilityFilter::Corners corners;
        corners.fill(point);
        return m_boxes && m_boxes->classify(corners) == BoxVisibility::Hidden;
    }

private:
    SmartPtr<OctMultipleOrientedClippingBoxVisFilter> m_boxes;
};

/// The points near the ray that the view draws, nearest to the origin first.
std::vector<PointOnRay> pointsAlong(const BaseViewer& viewer, const Vec3d<double>& origin,
                                    const Vec3d<double>& direction, double reach, double farthest)
{
    const ClippedAway clippedAway(viewer);
    std::vector<PointOnRay> points;
    for (const ShownDataBase& shown : dataBasesShown(viewer, origin, std::numeric_limits<double>::infinity())) {
        std::optional<Vec3d<double>> scanner;
        if (shown.scan) {
            const AllocMain lock;
            scanner = shown.scan->calcTrafoTo(nullptr).getTranslation();
        }
        Mat4d<double> fromGlobal = shown.toGlobal;
        fromGlobal.invertRigid();
        PointsAlongRay near(fromGlobal.transformPoint(origin), fromGlobal.transformDirection(direction), reach,
                            farthest);
        searchDataBase(*shown.dataBase, near);
        for (const Vec3d<double>& point : near.found) {
            if (const Vec3d<double> global = shown.toGlobal.transformPoint(point); !clippedAway(global))
                points.push_back({global, (global - origin).dot(direction), scanner});
        }
    }
    std::ranges::sort(points, {}, &PointOnRay::along);
    return points;
}

/// Whether the ray sees the patch of a surface from the side from which its scanners saw it: the normal of the patch,
/// or where its points span no plane the direction towards the scanners, turns towards the ray's origin. A point
/// without a scanner of its own may have been seen from anywhere.
bool facesBackAlong(std::span<const Vec3d<double>> patch, std::span<const std::optional<Vec3d<double>>> scanners,
                    const Vec3d<double>& direction)
{
    Vec3d<double> sight;
    for (size_t i = 0; i < patch.size(); ++i) {
        if (!scanners[i])
            return true;
        sight += (*scanners[i] - patch[i]).normalized();
    }
    const Vec3d<double> back = -direction;
    const auto plane = fitPlane(patch);
    if (!plane)
        return sight.dot(back) >= 0;
    return plane->normal.dot(sight) * plane->normal.dot(back) >= 0;
}

/// Where the ray meets the surface of the patch that it reaches first, of the points `ahead` from that patch on. At a
/// slant the ray reaches the patch well before it meets the surface, by up to the stretch of the surface that lies
/// within the reach of the ray: it is met where it meets the patch's plane, and there the surface is taken as by
/// `getSurfacePoint`.
Vec3d<double> placeOnSurface(std::span<const PointOnRay> ahead, std::span<const Vec3d<double>> patch,
                             const Vec3d<double>& origin, const Vec3d<double>& direction, double reach)
{
    const auto nearestToTheRay = [&](std::span<const Vec3d<double>> points) {
        return *std::ranges::min_element(points, {},
                                         [&](const Vec3d<double>& p) { return distanceToRay(p, origin, direction); });
    };
    const auto plane = fitPlane(patch);
    const auto met = plane ? intersectRayWithPlane(origin, direction, plane->centroid, plane->normal) : std::nullopt;
    const double along = met ? (*met - origin).dot(direction) : 0.0;
    if (!met || along < ahead.front().along || along > ahead.back().along) {
        const Vec3d<double> nearest = nearestToTheRay(patch);
        return surfaceHit({patch.begin(), patch.end()}, origin, direction, nearest, reach).value_or(nearest);
    }
    std::vector<Vec3d<double>> around;
    for (const PointOnRay& point : ahead) {
        if ((point.position - *met).length() <= 2 * reach)
            around.push_back(point.position);
    }
    if (around.empty())
        return nearestToTheRay(patch);
    const Vec3d<double> nearest = nearestToTheRay(around);
    return surfaceHit(std::move(around), origin, direction, *met, reach).value_or(nearest);
}

} // namespace

std::optional<View3dPtsCollector::SurfaceMet> View3dPtsCollector::getFirstSurfaceFacing(const BaseViewer& viewer,
                                                                                        const Vec3d<double>& origin,
                                                                                        const Vec3d<double>& direction,
                                                                                        double reach, double farthest)
{
    if (!(reach > 0) || !(farthest > 0))
        return std::nullopt;
    const std::vector<PointOnRay> points = pointsAlong(viewer, origin, direction, reach, farthest);
    // From the nearest point on, the patch of its surface about it; a patch seen from behind is passed by its depth.
    for (size_t first = 0; first < points.size();) {
        std::vector<Vec3d<double>> patch;
        std::vector<std::optional<Vec3d<double>>> scanners;
        size_t next = first;
        for (; next < points.size() && points[next].along <= points[first].along + reach; ++next) {
            if ((points[next].position - points[first].position).length() <= reach) {
                patch.push_back(points[next].position);
                scanners.push_back(points[next].scanner);
            }
        }
        if (facesBackAlong(patch, scanners, direction)) {
            const double passedUpTo = first > 0 ? points[first - 1].along : 0.0;
            return SurfaceMet{placeOnSurface(std::span(points).subspan(first), patch, origin, direction, reach),
                              passedUpTo};
        }
        first = next;
    }
    return std::nullopt;
}

void View3dPtsCollector::forEachPointNear(const BaseViewer& viewer, const Vec3d<double>& place, double radius,
                                          const std::function<void(const Vec3d<double>&)>& visit)
{
    if (!(radius > 0))
        return;
    for (const ShownDataBase& shown : dataBasesShown(viewer, place, std::numeric_limits<double>::infinity())) {
        Mat4d<double> fromGlobal = shown.toGlobal;
        fromGlobal.invertRigid();
        PointsVisited near(shown.toGlobal, fromGlobal.transformPoint(place), radius, visit);
        searchDataBase(*shown.dataBase, near);
    }
}

Vec3d<double> View3dPtsCollector::getPointFromActiveView(const Vec3d<double>& point, double radius, double scanRange)
{
    const auto viewer = BaseViewer::getActiveViewer();
    if (!viewer || viewer->getViewerType() != ViewerType::Spatial || !(radius > 0))
        return {};
    std::optional<Vec3d<double>> best;
    SmartPtr<PtSetObject> bestScan;
    double bestDistance = radius;
    for (const ShownDataBase& shown : dataBasesShown(*viewer, point, scanRange)) {
        Mat4d<double> fromGlobal = shown.toGlobal;
        fromGlobal.invertRigid();
        NearestPoint nearest(fromGlobal.transformPoint(point), bestDistance);
        searchDataBase(*shown.dataBase, nearest);
        if (nearest.best()) {
            best = shown.toGlobal.transformPoint(*nearest.best());
            bestDistance = (*best - point).length();
            bestScan = shown.scan;
        }
    }
    viewer->setReferenceObject(referenceTo(bestScan));
    return best.value_or(Vec3d<double>());
}

} // namespace Yx
