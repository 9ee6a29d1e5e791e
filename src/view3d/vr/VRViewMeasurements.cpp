/*
 * Chooses which annotations and measurement segments the headset shows, fetches the points it sees
 * from the point clouds, and turns two clicked points into a saved measurement. A click passes
 * through refineMeasurement, which searches on a thread of its own unless the radius is zero.
 * Results wait in m_refinedPoints in global coordinates until saveCurrentMeasurement moves them
 * back into the model's. Resetting raises the measurement's number, so that a search still running
 * for an older one finds its result refused. Both scene filters measure from the camera position
 * that the last accepted camera update left.
 */
#include "base/Log.h"
#include "base/OnScopeExit.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/Shapes.h"
#include "points/scan/View3dPtsCollector.h"
#include "view3d/fitting/NearestPointOnObject.h"
#include "view3d/pointcloud/PC2PointSearch.h"
#include "view3d/vr/VRView.h"

#include <json/value.h>
#include <limits>
#include <queue>

namespace Yx3d {
namespace {

// pointSearch copies whole arrays with memcpy, so a change to either struct has to be made in the
// other as well.
static_assert(sizeof(VR::Point3dRGBA) == sizeof(Point3dRGBA) &&
                  offsetof(VR::Point3dRGBA, r) == offsetof(Point3dRGBA, color),
              "the headset takes the search's points as they are");

// Compared with the distance from the camera to the annotation, the limit itself included.
constexpr float AnnotationRange = 50.0f;
/// Distance over length: a long segment is seen from further away.
constexpr float SegmentRange = 12.8f;
constexpr double SmallestPointCloudRadius = 0.1;
/// The depth range of the point search for a headset that gives none of its own.
constexpr double DefaultNearDistance = 0.02, DefaultFarDistance = 1000.0;

/// Keeps the `limit` records of the smallest scores; hands them out from the largest kept score to the smallest.
template <class Record>
class BoundedSelection {
public:
    explicit BoundedSelection(size_t limit) : m_limit(limit) {}

    // The record goes in first and the largest score then falls out, which may be the new one.
    // With a limit of 2, the scores 5, 1, 3 leave 1 and 3, and take returns the record of 3 before
    // that of 1.
    void add(float score, Record record)
    {
        m_queue.push({score, m_count++, std::move(record)});
        if (m_queue.size() > m_limit)
            m_queue.pop();
    }

    std::vector<Record> take()
    {
        std::vector<Record> records;
        // The queue gives its top out as const. Moving only the record away leaves the score
        // intact, and the score is all that pop compares when it reorders the rest.
        for (; !m_queue.empty(); m_queue.pop())
            records.push_back(std::move(const_cast<Entry&>(m_queue.top()).record));
        return records;
    }

private:
    struct Entry {
        float score;
        size_t order;
        Record record;
        // Puts the largest score on top of the queue, where add drops it.
        bool operator<(const Entry& other) const { return score < other.score; }
    };

    size_t m_limit, m_count = 0;
    std::priority_queue<Entry> m_queue;
};

// Leads from the model's coordinates to global ones. A missing root or transform yields a default
// matrix, so callers may pass null.
Mat4d<double> outgoingTransformOf(const Yx::RootObject* root)
{
    const auto transform = root ? root->getDTrafoOut() : std::nullopt;
    return transform ? *transform : Mat4d<double>();
}

/// The headset's own depth range, so that it sees the points that it can draw; a range that nothing could be drawn
/// in gets the usual one.
std::pair<double, double> searchRange(float nearDistance, float farDistance)
{
    // Zero, negative or NaN near values fail the second test, and a far value at or before the
    // near one fails the third. A range of 0.1 to 0.05 thus becomes 0.02 to 1000.
    if (std::isfinite(farDistance) && nearDistance > 0 && farDistance > nearDistance)
        return {nearDistance, farDistance};
    return {DefaultNearDistance, DefaultFarDistance};
}

/// A point as the headset's messages give it, in millimetres' places.
String shownPoint(const Vec3d<double>& p)
{
    return "(" + String::figure(p.x, 3) + ", " + String::figure(p.y, 3) + ", " + String::figure(p.z, 3) + ")";
}

} // namespace

std::vector<VR::AnnotationData> VRView::getAnnotationsForScene()
{
    Yx::ObjectList listed;
    // Without a model root the list stays empty, and so does the answer.
    if (m_modelRoot) {
        const Yx::AllocMain lock;
        for (const auto& object : m_modelRoot->collect<Yx::DocumentationObject>())
            listed.push_back(object);
    }
    return filterAnnotations(listed);
}

std::vector<VR::MeasurementData> VRView::getMeasurementsForScene()
{
    Yx::ObjectList listed;
    if (m_modelRoot) {
        const Yx::AllocMain lock;
        for (const auto& object : m_modelRoot->collect<Yx::MeasureObject>())
            listed.push_back(object);
    }
    return filterMeasurements(listed);
}

std::vector<VR::AnnotationData> VRView::filterAnnotations(const Yx::ObjectList& objects)
{
    const Vec3f camera = getVRCameraPosition();
    BoundedSelection<VR::AnnotationData> selection(OBJECT_COUNT_LIMIT);
    for (const auto& object : objects) {
        const auto* annotation = dynamicCast<Yx::DocumentationObject>(object.get());
        const Yx::Object* parent = annotation ? annotation->getParent() : nullptr;
        // The position is given in the parent's coordinates, so an annotation without a parent
        // cannot be placed in the scene.
        if (!parent)
            continue;
        const Vec3d<double> position = annotation->get(Yx::DocumentationObject::Position);
        const Vec3d<double> world = parent->calcTrafoTo(m_modelRoot.get()).transformPoint(position);
        const float score = (Vec3f(world) - camera).length();
        if (score <= AnnotationRange)
            selection.add(score, {world, annotation->getDisplayName().utf8(), annotation->getUuid().str().utf8()});
    }
    return selection.take();
}

// Works on single segments: a line of five points gives up to four entries with the same id, and
// OBJECT_COUNT_LIMIT counts segments, not measurements.
std::vector<VR::MeasurementData> VRView::filterMeasurements(const Yx::ObjectList& objects)
{
    const Vec3f camera = getVRCameraPosition();
    BoundedSelection<VR::MeasurementData> selection(OBJECT_COUNT_LIMIT);
    for (const auto& object : objects) {
        const auto* measurement = dynamicCast<Yx::MeasureObject>(object.get());
        const auto line = measurement ? measurement->getMeasureLine() : std::nullopt;
        const Yx::Object* parent = measurement ? measurement->getParent() : nullptr;
        if (!line || !parent)
            continue;
        const std::string id = measurement->getUuid().str().utf8();
        const Mat4d<double> transform = parent->calcTrafoTo(m_modelRoot.get());
        const auto& polygon = line->polygon;
        // Adding to i, rather than subtracting from the unsigned size, keeps an empty polygon from
        // wrapping round to a huge bound.
        for (size_t i = 0; i + 1 < polygon.size(); ++i) {
            const Vec3f a(transform.transformPoint(Vec3d<double>(Vec3f(polygon[i]))));
            const Vec3f b(transform.transformPoint(Vec3d<double>(Vec3f(polygon[i + 1]))));
            const float length = (b - a).length();
            // A segment without length has no score, and nothing to show.
            if (length <= 0)
                continue;
            // Distance from the camera to the segment's middle, in lengths of the segment. A
            // segment 10 long and 100 away scores 10 and is kept; one 1 long and 13 away scores 13
            // and is not.
            const float score = ((a + b) * 0.5f - camera).length() / length;
            if (score <= SegmentRange)
                selection.add(score, {{a, b}, id});
        }
    }
    return selection.take();
}

// The starting point goes into slot 0 of m_refinedPoints, and the one from onMeasurementTaken into
// slot 1.
void VRView::onMeasurementStarted(const Vec3f& point, float radius, VR::Renderable hit)
{
    refineMeasurement(point, radius, hit, 0);
}

void VRView::onMeasurementTaken(const Vec3f& point, float radius, VR::Renderable hit)
{
    refineMeasurement(point, radius, hit, 1);
}

// A radius of zero takes the point as it is, at once and on the calling thread. Otherwise a new
// thread looks for the nearest scan or mesh point, depending on what was hit, and ends in
// storeRefinedPoint or giveUpPoint.
void VRView::refineMeasurement(const Vec3f& point, float radius, VR::Renderable hit, int index)
{
    int measurement = 0;
    {
        const std::scoped_lock lock(m_refinedPointsLock);
        // The number is read now and travels with the search, since a reset may raise
        // m_measurement before the result is there.
        measurement = m_measurement;
        m_measurementBegun = true;
    }
    if (radius == 0) {
        const SmartPtr<Yx::RootObject> root = Yx::Models::theRoot();
        if (root)
            storeRefinedPoint(measurement, index, outgoingTransformOf(root.get()).transformPoint(Vec3d<double>(point)));
        return;
    }
    {
        // Counted before the thread is started: counted inside it, a deactivate that came in
        // between would find nothing to wait for.
        const std::scoped_lock lock(m_refinementLock);
        ++m_runningRefinements;
    }
    const Yx::AllocMain lock;
    // The trees as they are now, since the render loop may add to its list meanwhile.
    Yx::spawnFunctorThread([this, point, radius, hit, index, measurement, trees = m_polygonTrees] {
        // Runs on each way out of the functor, the early returns included, so that the count comes
        // back down and deactivate is not left waiting.
        const Yx::OnScopeExit done([this] {
            const std::scoped_lock lock(m_refinementLock);
            --m_runningRefinements;
            m_refinementDone.notify_all();
        });
        const SmartPtr<Yx::RootObject> root = Yx::Models::theRoot();
        if (!root)
            return;
        const Mat4d<double> transform = outgoingTransformOf(root.get());
        if (hit == VR::PointCloudHit) {
            // A small radius is widened: 0.03 searches within 0.1, while 0.5 stays as it is.
            const double searchRadius = std::max<double>(radius, SmallestPointCloudRadius);
            const Vec3d<double> taken = transform.transformPoint(Vec3d<double>(point));
            const Vec3d<double> found = Yx::View3dPtsCollector::getPointFromActiveView(
                taken, searchRadius, Yx::View3dPtsCollector::ScannerReach);
            // The search answers the origin when no scan point lies within reach. Such a point is not refined, and
            // the headset gives its measurement up rather than saving a distance to empty air.
            if (found == Vec3d<double>()) {
                giveUpPoint(measurement, "The headset's measurement point " + shownPoint(taken) +
                                             String::printf(" has no scan point within %g m", searchRadius));
                return;
            }
            storeRefinedPoint(measurement, index, found);
        } else if (hit == VR::MeshHit) {
            // The trees were built from vertices already moved into the scene, so the search takes
            // the point untransformed and only its result is moved to global coordinates.
            const auto onMesh = refinedOnMeshes(point, trees);
            if (!onMesh) {
                const Vec3d<double> taken = transform.transformPoint(Vec3d<double>(point));
                giveUpPoint(measurement,
                            "The headset's measurement point " + shownPoint(taken) + " lies on no mesh of the model");
                return;
            }
            storeRefinedPoint(measurement, index, transform.transformPoint(*onMesh));
        } else {
            storeRefinedPoint(measurement, index, std::nullopt);
        }
    });
}

void VRView::storeRefinedPoint(int measurement, int index, const std::optional<Vec3d<double>>& point)
{
    // Comparing the number and storing the point share one lock, so that no reset can slip in
    // between. After a reset from 4 to 5, a late result that carries 4 is dropped.
    const std::scoped_lock lock(m_refinedPointsLock);
    // A point of a measurement that the headset gave up on must not count for the next one.
    if (measurement != m_measurement)
        return;
    if (point)
        m_refinedPoints[index] = *point;
    // Raised after the point is written, because areBothPointsRefined reads the count without the
    // lock.
    ++m_refinedPointCount;
}

void VRView::resetPointRefinement()
{
    bool givenUp = false;
    {
        const std::scoped_lock lock(m_refinedPointsLock);
        // Has to be worked out before the next line clears both flags. A measurement that was
        // saved, or given up with a reason, is reset silently.
        givenUp = m_measurementBegun && !m_measurementEnded;
        m_measurementBegun = m_measurementEnded = false;
        // From here on, searches still running for the previous measurement can neither store a
        // point nor give up the new one.
        ++m_measurement;
        m_refinedPointCount.exchange(0);
    }
    // The headset waited for the points as long as it would and logged so, but a log is off as a rule: the user
    // hears it here.
    if (givenUp)
        informOfGivingUp("The headset's measurement was not refined in time");
}

void VRView::giveUpPoint(int measurement, const String& why)
{
    {
        const std::scoped_lock lock(m_refinedPointsLock);
        if (measurement != m_measurement)
            return;
        // Keeps the reset that follows from telling the user a second time that the measurement
        // was too slow.
        m_measurementEnded = true;
    }
    log(LogLevel::Warning, givenUpBecause(why));
    // Logging and informing happen after the lock is released, so that other refinements can store
    // their points meanwhile.
    informOfGivingUp(why);
}

String VRView::givenUpBecause(const String& why)
{
    return why + ": the measurement is given up.";
}

void VRView::informOfGivingUp(const String& why)
{
    if (const auto app = Yx::Models::the()->getAppInterface())
        app->informUser(givenUpBecause(why));
}

// Asks each tree for its nearest point and keeps the closest answer. On a tie the earlier tree
// wins.
std::optional<Vec3d<double>> VRView::refinedOnMeshes(const Vec3f& point,
                                                     const std::vector<SmartPtr<PolygonTree>>& trees)
{
    std::optional<Vec3f> best;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& tree : trees) {
        const auto query = make<NearestPointOnObject>(point);
        if (!query->findNearestPointOnMesh(tree.get()))
            continue;
        const Vec3f candidate = query->getNearestPoint();
        // Squared lengths rank the same as lengths and spare the square root: distances 2 and 3
        // compare as 4 and 9.
        const float distance = (candidate - point).squaredLength();
        if (distance < bestDistance)
            best = candidate, bestDistance = distance;
    }
    if (!best)
        return std::nullopt;
    return Vec3d<double>(*best);
}

VR::MeasurementData VRView::saveCurrentMeasurement()
{
    const SmartPtr<Yx::RootObject> root = Yx::Models::theRoot();
    Mat4d<double> toModel = outgoingTransformOf(root.get());
    // The refined points are global while the measure line is kept in the model, hence the
    // inverse.
    toModel.invertRigid();
    std::vector<Vec3d<double>> refined;
    {
        const std::scoped_lock lock(m_refinedPointsLock);
        // Copied out, so that the lock is not held while the model is changed and the host is
        // told.
        refined = m_refinedPoints;
        m_measurementEnded = true;
    }
    std::vector<Vec3f> polygon;
    for (const Vec3d<double>& point : refined)
        polygon.emplace_back(toModel.transformPoint(point));

    const auto measurement = make<Yx::MeasureObject>();
    {
        const Yx::AllocMain lock;
        measurement->setMeasureLine(Yx::MeasureLine::InParentFrame);
        measurement->setFinished(false);
        measurement->attachToModel();
        measurement->setSimplePolygon3d(polygon);
    }
    sendToHost("OnVrObjectAdded", measurement->toJson());
    return {polygon, measurement->getUuid().toShortString().utf8()};
}

// Puts one query to each database and joins the answers in out, whose former content is dropped.
// The resolution must point to two values, width and height.
void VRView::pointSearch(float fieldOfView, const unsigned short* resolution, float nearDistance, float farDistance,
                         Vec3d<double> position, Vec3d<double> up, Vec3d<double> back,
                         std::vector<VR::Point3dRGBA>& out)
{
    out.clear();
    const auto [nearest, farthest] = searchRange(nearDistance, farDistance);
    // Fetched anew on each call, so that a changed transform of the model root takes effect with
    // the next search.
    const Mat4d<double> toGlobal = outgoingTransformOf(m_modelRoot.get());
    for (const PointCloudSearch& cloud : m_pointSearches) {
        PC2PointSearch& search = *cloud.search;
        search.setResolution({resolution[0], resolution[1]});
        search.activatePerspectiveCamera(double(fieldOfView));
        search.setNearFar(nearest, farthest);
        Point3dRGBA* points = nullptr;
        size_t count = 0;
        bool done = false;
        // Up and back are directions and go through transformDirection; only the position is
        // transformed as a point.
        if (cloud.posesInGlobal) {
            search.queryVisiblePoints(toGlobal.transformPoint(position), toGlobal.transformDirection(up),
                                      toGlobal.transformDirection(back), &points, count, done);
        } else {
            search.queryVisiblePoints(position, up, back, &points, count, done);
        }
        if (points && count > 0) {
            // Eye coordinates, whichever frame the pose was given in.
            const size_t before = out.size();
            out.resize(before + count);
            std::memcpy(out.data() + before, points, count * sizeof(Point3dRGBA));
        }
    }
}

// The unit and the figures of convertToUserLength come from the same converter, so they agree.
std::string VRView::getLengthUnit()
{
    return m_lengthConverter.getUnitAbbrev(false).utf8();
}

std::string VRView::convertToUserLength(float length)
{
    return m_lengthConverter.format(double(length), 3).utf8();
}

} // namespace Yx3d
