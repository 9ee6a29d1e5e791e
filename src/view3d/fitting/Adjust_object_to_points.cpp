// The adjuster's preparation: the limits, the thinned scan points, the object's surface, and the pairing of each scan
// point with the nearest point of that surface.

#include "view3d/fitting/Adjust_object_to_points.h"

#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "view3d/Strings.h"
#include "view3d/fitting/NearestPointOnObject.h"
#include "view3d/fitting/_3ObjectFit.h"
#include "view3d/mesh/PolygonTree.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/scene/visitors/BoundingBoxVisitor.h"
#include "view3d/scene/visitors/ExtractVisitors.h"

#include <opencv2/core/core_c.h>

namespace Yx3d {
namespace {

/// The limit of points when the fit sets none.
constexpr uint64_t DefaultPointLimit = 20000;
/// The three walks over the object leave out its own transformation, so that all lies in its own frame.
constexpr unsigned BelowTheObject = 1;

/// Appends the selected points of a scan to a list, in the scan's frame.
class ExtractPoints : public Yx::ScanPtVisitor {
public:
    // The list is held by reference and must outlive the visitor. Reserving the expected size
    // spares it from growing during the walk.
    ExtractPoints(std::vector<Vec3f>& target, size_t expected) : m_target(target) { m_target.reserve(expected); }

    int visit(const Yx::ScanPt& point) override
    {
        m_target.push_back(point.position);
        ++m_count;
        return Visit::Continue;
    }
    uint64_t getCount() const { return m_count; }

private:
    std::vector<Vec3f>& m_target;
    uint64_t m_count = 0;
};

/// Whether each axis of the matrix has the length 1, to a thousandth.
template <class T>
bool keepsLengths(const Mat4d<T>& matrix)
{
    // The test is on the squared length: an axis of 1.0002 gives 1.0004, which rounds to a
    // deviation of 0 and passes; one of 1.001 gives 1.002, rounds to 2 and fails.
    for (int axis = 0; axis < 3; ++axis) {
        if (std::lround((double(matrix.getRow(axis).squaredLength()) - 1) * 1000) != 0)
            return false;
    }
    return true;
}

} // namespace

// There is no range check: an index other than 0 to 4 reaches alpha, so callers must stay within 0
// to 5.
double& Adjust_object_to_points::Delta_params::operator[](int i)
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return phi;
    case 4: return theta;
    default: return alpha;
    }
}

void Adjust_object_to_points::MatrixRelease::operator()(CvMat* matrix) const
{
    // cvReleaseMat wants the address of a pointer and clears what it finds there, which here is
    // just the local copy.
    cvReleaseMat(&matrix);
}

Adjust_object_to_points::Adjust_object_to_points()
{
    // The angles start at one degree, about 0.01745 radians. set_current_state sets the shifts to
    // zero but leaves the angles as they are.
    constexpr double OneDegree = std::numbers::pi / 180;
    m_params.phi = m_params.theta = m_params.alpha = OneDegree;
}

Adjust_object_to_points::~Adjust_object_to_points()
{
    reset_param();
}

// Prepares a fit in steps that build on each other: the surface must stand before the points can
// be judged by their distance from it, and they are judged before they are thinned, so that the
// point limit is spent on useful ones. The result tells whether there is a surface to search; it
// can be true with no point kept.
bool Adjust_object_to_points::set_data(_3ObjectFit* fit, _3Transform* object, const std::vector<_3PointSet*>& pointSets)
{
    m_fit = fit;
    // Without a fit, the limits of the previous call stay in force.
    if (fit) {
        m_triangleLimit = fit->get(_3ObjectFit::MaxNumTriangles);
        // A negative limit reads as a huge one and keeps every point.
        const auto pointLimit = uint64_t(int64_t(fit->get(_3ObjectFit::MaxNumPoints)));
        m_pointLimit = pointLimit == 0 ? DefaultPointLimit : pointLimit;
        const double distance = fit->get(_3ObjectFit::MaxPointDist);
        // Kept squared, so that comparisons need no root: 0.1 becomes 0.01. The second value is
        // replaced in set_current_state when the object is scaled.
        m_maxDist2 = m_maxDist2InObjectUnits = distance * distance;
    }
    // Done before the early return, so that a call that fails leaves no surface or points of the
    // previous object behind.
    reset_param();
    m_numParams = 6;
    m_object = object;
    m_numSelectedPoints = 0;
    if (!object || !object->find3Root())
        return false;
    m_placement = Mat4d<double>(object->getTrafoOut());

    BoundingBoxVisitor boxes(nullptr, true, {}, BelowTheObject, 0x7FFFFFFF);
    object->traverseVisitor(boxes, Walk::PreAndDone);
    const Vec3f centre = boxes.getBBox().getCenter();
    // These two undo each other: one brings the centre of the object's box to the origin, the
    // other takes it back.
    m_toCentre = Mat4d<double>::translation(-Vec3d<double>(centre));
    m_fromCentre = Mat4d<double>::translation(Vec3d<double>(centre));

    m_soup = make<_3TriangleMesh>();
    m_soup->addMesh(object, nullptr, BelowTheObject, AllLevels);
    const int triangles = reduce_number_of_triangles();
    // The soup does not change from here on, so one tree serves every search.
    m_tree = make<PolygonTree>(m_soup);
    m_tree->build();

    m_primitives = std::make_unique<ExtractObjectVisitor>(Mat4f(), BelowTheObject, AllLevels);
    object->traverseVisitor(*m_primitives, Walk::PreAndDone);

    std::vector<std::vector<Vec3f>> lists;
    m_numSelectedPoints = extract_points(pointSets, lists);
    keepPointsWithinReach(lists);
    uint64_t total = 0;
    for (const auto& list : lists)
        total += list.size();
    // Whole-number division makes the limit approximate: 50000 points with a limit of 20000 give a
    // stride of 2 and keep about 25000, and 39999 points are all kept. The lower bound of 1 also
    // covers an empty total.
    const uint64_t stride = std::max<uint64_t>(total / m_pointLimit, 1);
    m_pointLists.clear();
    m_numKeptPoints = 0;
    for (const auto& list : lists) {
        // A list is added even when it stays empty, because its position is also the index of its
        // scan in m_containers.
        auto& kept = m_pointLists.emplace_back();
        kept.reserve(list.size() / stride);
        // Five points at a stride of 2 keep numbers 0 and 2. A scan with fewer points than the
        // stride keeps none.
        for (size_t i = 0; i < list.size() / stride; ++i)
            kept.push_back(list[i * stride]);
        m_numKeptPoints += kept.size();
    }
    return (m_soup->getNumVertices() > 0 && triangles > 0) || m_primitives->getNumObjects() > 0;
}

// Encloses the mesh and the primitives in the object's frame, so m_soup and m_primitives must be
// set before. A pipe with dim1 = 4 and dim2 = 0.5 has the half size (0.5, 2, 0.5) before its
// matrix places it.
Yx::Box Adjust_object_to_points::surfaceBox() const
{
    Yx::Box box;
    for (const Vec3f& vertex : m_soup->vertices())
        box.add(vertex);
    const auto addAll = [&](const std::vector<ExtractObjectVisitor::ObjParams>& entries, auto halfSize) {
        for (const auto& entry : entries) {
            const Vec3f half = halfSize(entry);
            box.add(Yx::Box(-half, half).transform(entry.matrix));
        }
    };
    using Entry = ExtractObjectVisitor::ObjParams;
    // Pipes and cones stand along their y axis, and a sphere's size is its radius.
    const auto alongY = [](const Entry& e) { return Vec3f(e.dim2, e.dim1 / 2, e.dim2); };
    addAll(m_primitives->getPipes(), alongY);
    addAll(m_primitives->getCones(), alongY);
    addAll(m_primitives->getSpheres(), [](const Entry& e) { return Vec3f(e.dim2, e.dim2, e.dim2); });
    addAll(m_primitives->getBoxes(), [](const Entry& e) { return Vec3f(e.dim1, e.dim2, e.dim3) / 2; });
    return box;
}

void Adjust_object_to_points::keepPointsWithinReach(std::vector<std::vector<Vec3f>>& lists) const
{
    // A scan of a whole site has most of its points far from the object, where none can be paired, and the limit of
    // points is for those that can. A point farther from the box of the object's surface than the distance limit is
    // farther from the surface too; twice the limit leaves those that come within it as the fit moves the object, for
    // the pairs that are chosen anew from where it is then.
    const Yx::Box box = surfaceBox();
    const Yx::AllocMain lock;
    const auto model = counterpart();
    // The factor 4 is twice the distance, squared: a limit of 0.1 gives 0.04, which is 0.2
    // squared. It is scaled to object units, since the box is measured in those.
    const double reach2 = 4 * maxDist2InUnitsOf(objectFrameToGlobal(model.get()));
    for (size_t i = 0; i < lists.size(); ++i) {
        const Mat4f toObject(toObjectFrame(i, model.get()));
        std::erase_if(lists[i], [&](const Vec3f& point) {
            // Negating the comparison drops a point whose distance is not a number, which a plain
            // "greater than" would keep.
            return !(double(box.squaredDistance(toObject.transformPoint(point))) <= reach2);
        });
    }
}

// Fills one list for each scan whose container is found and returns the number of points read,
// before those out of reach are removed and the rest thinned.
uint64_t Adjust_object_to_points::extract_points(const std::vector<_3PointSet*>& pointSets,
                                                 std::vector<std::vector<Vec3f>>& lists)
{
    m_containers.clear();
    uint64_t total = 0;
    for (const _3PointSet* pointSet : pointSets) {
        const auto reference = pointSet ? dynamicCast<Yx::PtReference>(pointSet->getRefObject(0)) : nullptr;
        const auto selection = reference ? reference->getSelectionData() : nullptr;
        const auto container = selection ? selection->getPoints()->getContainer() : nullptr;
        if (!container)
            continue;
        // Container and list are added as a pair, before the lock is tried. A scan that cannot be
        // locked then leaves an empty list, and the indices of those after it still match.
        m_containers.push_back(container);
        auto& list = lists.emplace_back();
        const Yx::PtDataAccessLock lock(selection->getAccess(), Yx::PtDataAccessLock::Strategy::TryThenTimeout);
        if (lock.getStatus() != Yx::PtDataAccessLock::Status::Ok)
            continue;
        ExtractPoints visitor(list, selection->size());
        selection->runVisitor(visitor);
        total += visitor.getCount();
    }
    return total;
}

// Keeps the largest triangles when the soup has more than the limit, and returns how many remain.
// It has to run before the tree is built over the soup.
int Adjust_object_to_points::reduce_number_of_triangles()
{
    const int count = m_soup->getTriangleCount();
    if (count <= m_triangleLimit)
        return count;

    const auto vertices = m_soup->vertices();
    const auto indices = m_soup->indices();
    std::vector<std::pair<double, int>> bySize(static_cast<size_t>(count));
    for (int t = 0; t < count; ++t) {
        const Vec3f& v0 = vertices[indices[3 * size_t(t)]];
        const Vec3f edges =
            (vertices[indices[3 * size_t(t) + 1]] - v0).cross(vertices[indices[3 * size_t(t) + 2]] - v0);
        // The squared cross product grows with the area, so it sorts alike without a root. A right
        // triangle with sides 3 and 4 has the area 6 and counts as 144.
        bySize[size_t(t)] = {double(edges.squaredLength()), t};
    }
    // Of equal ones, those that come first in the mesh stay.
    std::ranges::stable_sort(bySize, std::greater<>(), &std::pair<double, int>::first);

    std::vector<uint32_t> kept;
    // A negative limit keeps nothing. The number never exceeds count, as a mesh within the limit
    // has returned above.
    const size_t keep = size_t(std::max(m_triangleLimit, 0));
    kept.reserve(3 * keep);
    for (size_t i = 0; i < keep; ++i) {
        const size_t first = 3 * size_t(bySize[i].second);
        kept.insert(kept.end(), indices.begin() + first, indices.begin() + first + 3);
    }
    m_soup->setIndexList(std::move(kept));
    return m_soup->getTriangleCount();
}

// Clearing the pairs makes the next search choose them anew, and zero rows make set_current_state
// create the matrices again. The limits and m_containers are not touched here.
void Adjust_object_to_points::reset_param()
{
    m_jacobian.reset(), m_residuals.reset(), m_u.reset(), m_w.reset(), m_v.reset();
    m_work1.reset(), m_work2.reset(), m_solution.reset(), m_covariance.reset();
    m_rows = 0;
    m_soup = nullptr;
    m_tree = nullptr;
    m_correspondences.clear();
    m_points.clear();
    m_pointLists.clear();
    m_primitives.reset();
}

SmartPtr<Yx::Object> Adjust_object_to_points::counterpart() const
{
    return m_object ? m_object->getCorrespondingYXObject() : nullptr;
}

// The counterpart's own transformation wins when it has one; otherwise the placement counts that
// set_data took from the node.
Mat4d<double> Adjust_object_to_points::placementOf(const Yx::Object* counterpart) const
{
    const auto own = counterpart ? counterpart->getDTrafoOut() : std::nullopt;
    return own ? *own : m_placement;
}

Mat4d<double> Adjust_object_to_points::getPlacement() const
{
    const Yx::AllocMain lock;
    return placementOf(counterpart().get());
}

// In these products the left matrix acts first: from the object's frame through its placement,
// then on to global coordinates. Without a counterpart the object's frame counts as the global
// one.
Mat4d<double> Adjust_object_to_points::objectFrameToGlobal(const Yx::Object* counterpart) const
{
    if (!counterpart)
        return {};
    const Mat4d<double> global = counterpart->calcTrafoTo(nullptr);
    // An object that keeps no transformation of its own is placed by its attributes, which its node follows.
    return counterpart->getDTrafoOut() ? global : placementOf(counterpart) * global;
}

// The inverse way to objectFrameToGlobal, starting from the scan: the placement is taken off last,
// and only where the counterpart keeps no transformation of its own. The list index must be valid
// in m_containers.
Mat4d<double> Adjust_object_to_points::toObjectFrame(size_t list, const Yx::Object* counterpart) const
{
    const Mat4d<double> toCounterpart = m_containers[list]->calcTrafoTo(counterpart);
    if (!counterpart || counterpart->getDTrafoOut())
        return toCounterpart;
    return toCounterpart * placementOf(counterpart).inverted();
}

double Adjust_object_to_points::maxDist2InUnitsOf(const Mat4d<double>& global) const
{
    if (keepsLengths(global))
        return m_maxDist2;
    Mat4d<double> scale, rotation;
    global.decompose(scale, rotation);
    // An object scaled by 2 turns a limit of 0.1 into 0.05 of its own units, so 0.01 becomes
    // 0.0025. The first scale stands for all axes.
    const double factor = 1 / scale[0];
    return factor * factor * m_maxDist2;
}

// Brings the kept points into the object's present frame and pairs them with its surface. Needs a
// set_data that succeeded. Returns the number of pairs, or 0 when there are none or the user
// cancels, and then leaves the matrices alone.
uint64_t Adjust_object_to_points::set_current_state()
{
    const Yx::AllocMain lock;
    m_params.x = m_params.y = m_params.z = 0;
    const auto object = counterpart();
    m_global = objectFrameToGlobal(object.get());
    if (!keepsLengths(m_global))
        m_maxDist2InObjectUnits = maxDist2InUnitsOf(m_global);

    m_points.clear();
    m_points.reserve(m_numKeptPoints);
    for (size_t i = 0; i < m_pointLists.size(); ++i) {
        // The lists stay in the frames of their scans, so each call maps them afresh and follows
        // the object as it moves.
        const Mat4f toObject(toObjectFrame(i, object.get()));
        for (const Vec3f& point : m_pointLists[i])
            m_points.push_back(toObject.transformPoint(point));
    }

    const uint64_t count = calc_nearest_points(m_points.data(), m_points.size());
    if (count > 0) {
        calc_nearest_points_next_step();
        // Each pair takes three rows, so 100 pairs need 300. The matrices are reused while the
        // number of pairs stays the same.
        if (m_rows != int(3 * count))
            createMatrices(int(3 * count));
    }
    return count;
}

void Adjust_object_to_points::createMatrices(int rows)
{
    const auto create = [](int height, int width) { return Matrix(cvCreateMat(height, width, CV_64FC1)); };
    const int p = m_numParams;
    m_rows = rows;
    // The decomposition needs at least as many rows as unknowns; rows of zeros below the pairs change no step.
    const int height = std::max(rows, p);
    m_jacobian = create(height, p);
    m_residuals = create(1, height);
    // cvCreateMat leaves its contents undefined, and the entries past the pairs have to be zero.
    cvSetZero(m_residuals.get());
    m_solution = create(1, p);
    m_u = create(height, p);
    m_w = create(p, p);
    m_v = create(p, p);
    m_work1 = create(p, p);
    m_work2 = create(p, p);
    m_covariance = create(p, p);
}

// Works in two ways. With no pairs yet, it tries each point and keeps those within the distance
// limit. Later calls only renew the surface point of the existing pairs, without testing the
// distance again, so their number stays fixed. The pairs refer to points by index, so the points
// must come in the same order each time.
uint64_t Adjust_object_to_points::calc_nearest_points(const Vec3f* points, uint64_t count)
{
    const Yx::ProgressBar progress(loadString(StringId::SearchingForNearestPoints));
    NearestPointOnObject search;
    // With 1000 points, progress and cancelling are looked at every 10 steps; below 100 points the
    // step is 0 and neither is.
    const uint64_t step = count / 100;
    const auto reportAndGoOn = [&](uint64_t counter) {
        if (step == 0 || counter % step != 0)
            return true;
        Yx::ProgressBar::progress(double(counter) * 100.0 / double(count));
        m_cancelled = m_cancelled || Yx::ProgressBar::isOperationSkipped();
        return !m_cancelled;
    };

    Vec3f nearest;
    if (m_correspondences.empty()) {
        for (uint64_t i = 0; i < count; ++i) {
            const double distance = find_nearest_point(search, points[i], nearest);
            if (distance >= 0 && distance <= m_maxDist2InObjectUnits)
                m_correspondences.push_back({.nearest = Vec3d<double>(nearest), .index = i});
            if (!reportAndGoOn(i))
                return 0;
        }
        return m_correspondences.size();
    }
    for (uint64_t i = 0; i < m_correspondences.size(); ++i) {
        Point_correspondence& pair = m_correspondences[i];
        // Where no surface is found any more, the pair keeps its object point.
        if (find_nearest_point(search, points[pair.index], nearest) >= 0)
            pair.nearest = Vec3d<double>(nearest);
        if (!reportAndGoOn(i))
            return 0;
    }
    return m_correspondences.size();
}

// Returns the squared distance to the closest surface, or -1 when none is found, and then leaves
// the nearest point as it was. The mesh is searched first, and a primitive replaces its result
// only when strictly closer.
double Adjust_object_to_points::find_nearest_point(NearestPointOnObject& search, const Vec3f& point,
                                                   Vec3f& nearest) const
{
    double best = -1.0;
    search.setPoint(point);
    if (search.findNearestPointOnMesh(m_tree)) {
        nearest = search.getNearestPoint();
        best = (nearest - point).squaredLength();
    }
    if (!m_primitives)
        return best;

    const auto measure = [&](const std::vector<ExtractObjectVisitor::ObjParams>& entries, auto find) {
        for (const auto& entry : entries) {
            Mat4f toOwnFrame = entry.matrix;
            // The rigid inverse holds only for a matrix without scaling; any other needs the
            // general one.
            if (keepsLengths(toOwnFrame))
                toOwnFrame.invertRigid();
            else
                toOwnFrame.invert();
            const Vec3f local = toOwnFrame.transformPoint(point);
            // This replaces the search's point with one in the primitive's frame, so it must be
            // set again for each entry, and the mesh search has to come before.
            search.setPoint(local);
            if (!find(entry))
                continue;
            // Measured in the primitive's frame.
            const double distance = (search.getNearestPoint() - local).squaredLength();
            if (best < 0 || distance < best) {
                best = distance;
                nearest = entry.matrix.transformPoint(search.getNearestPoint());
            }
        }
    };
    using Entry = ExtractObjectVisitor::ObjParams;
    // The radius goes first and the length second, dim2 before dim1, as surfaceBox also reads
    // them.
    measure(m_primitives->getPipes(), [&](const Entry& e) { return search.findNearestPointOnPipe(e.dim2, e.dim1); });
    measure(m_primitives->getSpheres(), [&](const Entry& e) { return search.findNearestPointOnSphere(e.dim2); });
    measure(m_primitives->getCones(), [&](const Entry& e) { return search.findNearestPointOnCone(e.dim2, e.dim1); });
    measure(m_primitives->getBoxes(), [&](const Entry& e) {
        return search.findNearestPointOnBox({e.dim1, e.dim2, e.dim3});
    });
    return best;
}

} // namespace Yx3d
