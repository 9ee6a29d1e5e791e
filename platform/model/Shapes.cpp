/*
 * Carries the geometry of measured shapes, keeps the figures of a fit true while things move, and
 * places documentation objects. A fit is a child of its object and observes that object, the
 * measured scans and the folders above them. A change marks it out of date and posts a measurement
 * to the UI thread, which compares placements to restore the fitted figures, measure again or do
 * nothing. measureIfOutOfDate decides and stores under AllocMain but measures without it, and
 * m_changes lets an overtaken measurement drop its result.
 */
#include "model/Shapes.h"

#include "model/AllocMain.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace Yx {

static constexpr const char* LikeSurfaceName = "LikeSurface";
/// Where files of earlier versions keep whether a fit is active.
static constexpr const char* OldActiveName = "Active";

void Sphere::adjustGlobalParamsToTrafo(const Mat4d<double>& trafo)
{
    set(Position, trafo.transformPoint(get(Position)));
}

void Pipe::adjustGlobalParamsToTrafo(const Mat4d<double>& trafo)
{
    set(Position, trafo.transformPoint(get(Position)));
    set(Axis, trafo.transformDirection(get(Axis)));
}

std::pair<Vec3d<double>, Vec3d<double>> Plane::calcDefaultAxes() const
{
    const Vec3d<double> normal = get(Normal).normalized();
    // The cross product with the vertical gives a level first axis, and the second completes it
    // within the plane. A normal of (1, 0, 0) gives (0, 1, 0) and (0, 0, 1).
    Vec3d<double> first = Vec3d<double>(0, 0, 1).cross(normal);
    // A level plane has no level direction of its own.
    if (first.squaredLength() < 1e-12)
        first = {1, 0, 0};
    first.normalize();
    return {first, normal.cross(first)};
}

std::vector<Uuid> MeasureObject::getPointScans() const
{
    std::vector<Uuid> scans;
    for (const String& uuid : get(PointScans))
        scans.push_back(Uuid::fromString(uuid));
    return scans;
}

void MeasureObject::setObjectLikeSurface(Object& object, bool likeSurface)
{
    // An attribute that is there stays: another thread may be reading it.
    if (!object.findAttribute<bool>(LikeSurfaceName))
        object.addAttribute(LikeSurfaceName, make<Attr<bool>>());
    object.findAttribute<bool>(LikeSurfaceName)->setValue(likeSurface);
}

bool MeasureObject::isObjectLikeSurface(const Object& object)
{
    const auto* mark = object.findAttribute<bool>(LikeSurfaceName);
    return mark && mark->get();
}

// Keeps the order and length of the stored list: an object that is not found, or a missing root,
// leaves a null in its place, which callers must expect. Each entry costs a search of the whole
// tree.
ObjectList MeasureObject::getMeasuredObjects() const
{
    RootObject* root = findRoot();
    ObjectList objects;
    for (const String& uuid : get(MeasuredObjects))
        objects.push_back(root ? root->findObject(Uuid::fromString(uuid)) : nullptr);
    return objects;
}

Vec3d<double> Plane::calcShortestDistancePoint(const Vec3d<double>& point, const Mat4d<double>* toGlobal) const
{
    const Mat4d<double> frame = toGlobal ? *toGlobal : Mat4d<double>();
    const Vec3d<double> origin = frame.transformPoint(get(Position));
    // Normalised after the transformation, as the last line multiplies by the normal twice; a
    // length of 2 would give 4 times the offset. For a plane at height 1 with normal (0, 0, 1),
    // the point (2, 3, 5) goes to (2, 3, 1).
    const Vec3d<double> normal = frame.transformDirection(get(Normal)).normalized();
    return point - normal * (point - origin).dot(normal);
}

Vec3d<double> Pipe::calcShortestDistancePoint(const Vec3d<double>& point, const Mat4d<double>* toGlobal) const
{
    const Mat4d<double> frame = toGlobal ? *toGlobal : Mat4d<double>();
    const Vec3d<double> centre = frame.transformPoint(get(Position));
    const Vec3d<double> axis = frame.transformDirection(get(Axis)).normalized();
    const double along = (point - centre).dot(axis), halfLength = get(Length) / 2;
    // Only the place along the axis is limited to the pipe's length; the way outwards starts at
    // the unlimited foot and so stays square to the axis. With length 4, radius 1 and the axis
    // along z through the origin, (3, 0, 5) gives along = 5, limited to 2, and the result (1, 0,
    // 2).
    const Vec3d<double> onAxis = centre + axis * std::clamp(along, -halfLength, halfLength);
    Vec3d<double> outwards = point - (centre + axis * along);
    // From a point on the axis every way out is as short.
    if (outwards.squaredLength() < 1e-24)
        outwards = axis.cross(std::abs(axis.x) < 0.9 ? Vec3d<double>(1, 0, 0) : Vec3d<double>(0, 1, 0));
    return onAxis + outwards.normalized() * get(Radius);
}

SmartPtr<ObjectFit> ObjectFit::getActiveIn(const Object* object)
{
    for (const auto& child : object ? object->getChildren() : ObjectList()) {
        if (auto fit = dynamicCast<ObjectFit>(child); fit && fit->isActive())
            return fit;
    }
    return nullptr;
}

void ObjectFit::setMatchedObjectLayer(Object& object)
{
    if (const auto model = Models::theContext())
        object.setLayer(model->getLayerManager().addLayer(MatchedObjectLayer));
}

void ObjectFit::setActive(bool active)
{
    const AllocMain lock;
    if (active) {
        // Keeps at most one fit of an object active: the siblings are switched off and announced
        // before this one goes on. The test of isActive spares the others a message.
        for (const auto& sibling : getParent() ? getParent()->getChildren() : ObjectList()) {
            if (auto fit = dynamicCast<ObjectFit>(sibling); fit && fit != this && fit->isActive()) {
                fit->storeActive(false);
                fit->attr(State).touch({.who = fit});
            }
        }
    }
    storeActive(active);
    attr(State).touch({.who = this});
}

void ObjectFit::storeActive(bool active)
{
    const int state = get(State);
    attr(State).store(active ? state | FitState::Active : state & ~FitState::Active);
    // What an older file held stays true, so that it is not taken over again.
    if (auto* old = findAttribute<bool>(OldActiveName))
        old->store(active);
}

void ObjectFit::setObjectParam(const VaryParEntries& parameters, const VaryStatistics* statistics)
{
    const AllocMain lock;
    m_parameters = parameters;
    m_statistics = statistics ? *statistics : VaryStatistics();
    set(UsedPoints, int(std::min<uint64_t>(m_statistics.numPoints, INT_MAX)));
    takeFiguresAsFitted(m_statistics);
}

void ObjectFit::takeFiguresAsFitted(const VaryStatistics& statistics)
{
    m_fitted = statistics;
    // Outside the model the frames above the object are not yet those that it will have; it joins it fitted.
    m_fittedAt = isPartOfMainTree() ? placementNow() : Placement();
    m_measuredAt = m_fittedAt;
    m_outOfDate = false;
    ++m_changes;
    if (!m_fittedAt.empty()) {
        fittedHere();
        // The scans that it measured may have come into the model after the fit.
        followObject();
    }
}

// Writes what decides the distances into one flat list that can be compared as a whole: 16 numbers
// of the global matrix, 3 of the position, then those of the shape. A sphere gives 16 + 3 + 1 =
// 20. Null gives an empty list, which stands for no placement.
ObjectFit::Placement ObjectFit::placementOf(const Object* object)
{
    if (!object)
        return {};
    Placement placement;
    const auto add = [&placement](const auto& values) {
        placement.insert(placement.end(), values.begin(), values.end());
    };
    const auto addVector = [&](const Vec3d<double>& v) { add(std::initializer_list<double>{v.x, v.y, v.z}); };
    const Mat4d<double> toGlobal = object->calcTrafoTo(nullptr);
    add(std::span(toGlobal.data(), 16));
    if (const auto* placed = dynamicCast<Object2d>(object))
        addVector(placed->get(Object2d::Position));
    if (const auto* plane = dynamicCast<Plane>(object))
        addVector(plane->get(Plane::Normal));
    if (const auto* sphere = dynamicCast<Sphere>(object))
        placement.push_back(sphere->get(Sphere::Radius));
    if (const auto* pipe = dynamicCast<Pipe>(object)) {
        addVector(pipe->get(Pipe::Axis));
        add(std::initializer_list<double>{pipe->get(Pipe::Radius), pipe->get(Pipe::Length)});
    }
    return placement;
}

ObjectFit::Placement ObjectFit::placementNow() const
{
    Placement placement = placementOf(getParent());
    if (placement.empty())
        return placement;
    // Each measured scan adds its 16 matrix numbers, so a scan that moves changes the placement
    // too. A sphere measured in two scans gives 20 + 32 = 52.
    for (const auto& scan : measuredScans()) {
        const Mat4d<double> toGlobal = scan->calcTrafoTo(nullptr);
        placement.insert(placement.end(), toGlobal.data(), toGlobal.data() + 16);
    }
    return placement;
}

ExecReturn ObjectFit::changedNotify(const Notification& change)
{
    if (change.container == this) {
        if (change.message == Message::Joined || change.message == Message::Leaving) {
            const AllocMain lock;
            followObject();
            if (change.message == Message::Joined && isPartOfMainTree()) {
                // Its object may have gone to another folder with it; a fit read from a file holds the figures of
                // where it was read.
                if (m_fittedAt.empty()) {
                    // An empty m_fittedAt means that no placement was noted yet. The remembered
                    // figures then count for this place or, where there are none, those stored in
                    // the attributes.
                    takeFiguresAsFitted(m_fitted.value_or(VaryStatistics{.meanDistance = get(MeanDistance),
                                                                         .rmsDistance = get(RmsDistance),
                                                                         .numPoints = uint64_t(get(UsedPoints))}));
                } else {
                    objectMoved();
                }
            }
        }
        return Base::changedNotify(change);
    }
    // From the object, a scan or a folder above either.
    if (change.action != Message::None || change.message != Message::None)
        return ExecReturn::Ignored;
    if (!m_updating)
        objectMoved();
    return ExecReturn::Done;
}

void ObjectFit::followObject()
{
    // The old links go first, as the object, its folders or its scans may be others now. Away from
    // the main tree none are laid, so changes there do not queue measurements.
    stopObserving();
    Object* object = getParent();
    if (!object || !isPartOfMainTree() || isLeaving())
        return;
    for (const auto& attribute : object->getAttributeList()) {
        if (attribute->getRole() == AttrRole::State)
            attribute->addObserver(this, Priority::Late);
    }
    followFramesFrom(object->getParent());
    // A scan that moves alone carries the points away from the object as much as a move of the object does.
    for (const auto& scan : measuredScans())
        followFramesFrom(scan.get());
}

void ObjectFit::followFramesFrom(Object* place)
{
    // Includes the starting place itself. The paths of several scans can meet in common folders,
    // where a repeated addObserver changes nothing.
    for (; place; place = place->getParent()) {
        if (auto* folder = dynamicCast<Transform>(place))
            folder->attr(Transform::Transformation).addObserver(this, Priority::Late);
    }
}

namespace {

/// How many holds of the measurements last, and the fits left out of date meanwhile.
struct HeldMeasurements {
    std::mutex lock;
    int holds = 0;
    std::vector<SmartPtr<ObjectFit>> fits;
};

HeldMeasurements& heldMeasurements()
{
    static HeldMeasurements held;
    return held;
}

} // namespace

ObjectFit::MeasureLater::MeasureLater()
{
    HeldMeasurements& held = heldMeasurements();
    const std::scoped_lock lock(held.lock);
    ++held.holds;
}

ObjectFit::MeasureLater::~MeasureLater()
{
    HeldMeasurements& held = heldMeasurements();
    std::vector<SmartPtr<ObjectFit>> fits;
    {
        // Holds may nest or overlap across threads: of two, the first to end takes the count from
        // 2 to 1 and does nothing more, the second queues the fits. Swapping the list out lets the
        // queueing run without the lock.
        const std::scoped_lock lock(held.lock);
        if (--held.holds == 0)
            fits.swap(held.fits);
    }
    for (const auto& fit : fits)
        fit->queueMeasurement();
}

void ObjectFit::objectMoved()
{
    m_outOfDate = true;
    ++m_changes;
    HeldMeasurements& held = heldMeasurements();
    {
        const std::scoped_lock lock(held.lock);
        if (held.holds > 0) {
            if (std::ranges::find(held.fits, this, &SmartPtr<ObjectFit>::get) == held.fits.end())
                held.fits.emplace_back(this);
            return;
        }
    }
    queueMeasurement();
}

void ObjectFit::queueMeasurement()
{
    // The exchange lets only the first of several changes post; the posted pointer keeps the fit
    // alive until it runs.
    if (!m_measureQueued.exchange(true))
        postToUiThread([fit = SmartPtr<ObjectFit>(this)] {
            // Cleared before measuring, so a change that comes during the measurement can post
            // another.
            fit->m_measureQueued = false;
            fit->measureIfOutOfDate();
        });
}

void ObjectFit::measureOutOfDateBelow(Object& top)
{
    MutableObjectList<ObjectFit> fits;
    {
        const AllocMain lock;
        fits = top.collect<ObjectFit>();
    }
    for (const auto& fit : fits)
        fit->measureIfOutOfDate();
}

void ObjectFit::measureIfOutOfDate()
{
    uint64_t changes = 0;
    {
        const AllocMain lock;
        // A fit that runs now stores the figures of where it leaves the object.
        if (!m_outOfDate || m_updating)
            return;
        const Placement now = placementNow();
        // There is nothing to measure without an object, or when a change was undone before its
        // measurement came: the stored figures are still right.
        if (now.empty() || now == m_measuredAt) {
            m_outOfDate = false;
            return;
        }
        // Back at the place of the fit, its own figures return without measuring. m_measuredAt
        // must follow, or a later move to the place measured before would pass for no change at
        // all.
        if (now == m_fittedAt && m_fitted) {
            storeFigures(*m_fitted);
            m_measuredAt = now;
            return;
        }
        changes = m_changes;
    }
    const std::optional<VaryStatistics> measured = measureAgain();
    const AllocMain lock;
    // A later change has queued a measurement of its own.
    if (m_changes != changes || m_updating)
        return;
    // Without a result the old figures stay, and the flag is cleared all the same, so nothing is
    // tried again until the next change.
    if (measured) {
        storeFigures(*measured);
        m_measuredAt = placementNow();
    }
    m_outOfDate = false;
}

void ObjectFit::storeFigures(const VaryStatistics& statistics)
{
    m_outOfDate = false;
    set(UsedPoints, int(std::min<uint64_t>(statistics.numPoints, INT_MAX)));
    set(MeanDistance, statistics.meanDistance);
    set(RmsDistance, statistics.rmsDistance);
    // The grade is read back through evalAttr, so RmsDistance must be set before State. The old
    // grade is dropped; only Active survives.
    const int kept = get(State) & FitState::Active;
    // Points that are gone leave nothing to grade the distances by.
    set(State, kept | FitState::Fitted | (statistics.numPoints > 0 ? evalAttr(RmsDistance) : FitState::Poor));
}

// A value on a limit gets the better grade. Many points are good but long distances bad, hence the
// opposite comparisons; a distance that is not a number fails both and grades Poor. Other tokens
// give 0, which sets no bit in State.
int ObjectFit::evalAttr(Token token) const
{
    const auto gradeOfDistance = [](double distance) {
        return distance <= Grades::GoodDistance   ? FitState::Good
               : distance <= Grades::FairDistance ? FitState::Fair
                                                  : FitState::Poor;
    };
    switch (token) {
    case UsedPoints: {
        const int points = get(UsedPoints);
        return points >= Grades::GoodPoints   ? FitState::Good
               : points >= Grades::FairPoints ? FitState::Fair
                                              : FitState::Poor;
    }
    case MeanDistance: return gradeOfDistance(get(MeanDistance));
    case RmsDistance: return gradeOfDistance(get(RmsDistance));
    default: return 0;
    }
}

void ObjectFit::updateState()
{
    const int kept = get(State) & FitState::Active;
    set(State, kept | FitState::Fitted | evalAttr(RmsDistance));
}

bool ObjectFit::checkUpdateFit(const Object* /*object*/) const
{
    return !m_updating;
}

void ObjectFit::initRead()
{
    Base::initRead();
    // Older files keep it in an attribute of its own, which is now a custom one.
    if (const auto* active = findAttribute<bool>(OldActiveName))
        storeActive(active->get());
}

SmartPtr<DocumentationObject> DocumentationObject::create(const Vec3d<double>& point, const SmartPtr<Object>& parent)
{
    if (!parent)
        return nullptr;
    const auto object = make<DocumentationObject>();
    object->init(CreateType::New, nullptr);
    // The given point is global, the stored one relative to the parent: below a parent shifted by
    // (10, 0, 0), the point (12, 0, 0) is stored as (2, 0, 0).
    object->set(Position, parent->calcTrafoTo(nullptr).inverted().transformPoint(point));
    if (!parent->addChild(object))
        return nullptr;
    object->updateLayerToLocation();
    return object;
}

SmartPtr<DocumentationObject> DocumentationObject::create(Vec2i pixel, const SmartPtr<Object>& scan,
                                                          const Vec3d<double>& point)
{
    const AllocMain lock;
    // A point of all zeros counts as none given, and the object then goes to the scan's origin. A
    // null scan is passed on and makes the other create return null.
    const auto object =
        create(point == Vec3d<double>() && scan ? scan->calcTrafoTo(nullptr).getTranslation() : point, scan);
    if (object)
        object->set(ScanPixel, pixel);
    return object;
}

} // namespace Yx
