/*
 * Measures along a polygon of points or between objects named by their ids; LineKind tells which
 * of them getGlobalPoints and getPointStates read. Distances and segment states are derived from
 * these on each call, and updateFigures stores the path between objects and the overall distance
 * as attributes. For object measurements, followMeasuredObjects subscribes to what places the
 * ends, and changedNotify then refreshes the figures. attachToModel puts the measurement into its
 * folder, and dropFolderMadeForIt takes back a folder made for that.
 */
#include "base/FieldFigure.h"
#include "model/AllocMain.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace Yx {
namespace {

/// The attribute by which a scan tells whether its points are in memory.
constexpr const char* LoadedName = "Loaded";

// Invalid outweighs Loading, which outweighs Valid, whatever numbers the enum gives them.
MeasureState worseOf(MeasureState a, MeasureState b)
{
    if (a == MeasureState::Invalid || b == MeasureState::Invalid)
        return MeasureState::Invalid;
    return a == MeasureState::Loading || b == MeasureState::Loading ? MeasureState::Loading : MeasureState::Valid;
}

MeasureState stateOfScan(RootObject* root, const String& uuid)
{
    if (uuid.isEmpty())
        return MeasureState::Valid;
    const auto scan = root ? root->findObject(Uuid::fromString(uuid)) : nullptr;
    if (!scan)
        return MeasureState::Invalid;
    // A scan that lacks the attribute counts as loaded; only an explicit false means Loading.
    const auto* loaded = scan->findAttribute<bool>(LoadedName);
    return loaded && !loaded->get() ? MeasureState::Loading : MeasureState::Valid;
}

Mat4d<double> parentToGlobal(const Object& object)
{
    const Object* parent = object.getParent();
    return parent ? parent->calcTrafoTo(nullptr) : Mat4d<double>();
}

} // namespace

void MeasureObject::adjustGlobalParamsToTrafo(const Mat4d<double>& trafo)
{
    Base::adjustGlobalParamsToTrafo(trafo);
    // Without a line the points come from the objects, so the path is derived anew rather than
    // moved here.
    if (get(LineKind) == NoMeasureLine)
        return updateFigures();
    Polygon3d polygon = get(LinePolygon);
    for (Vec3d<double>& point : polygon)
        point = trafo.transformPoint(point);
    set(LinePolygon, polygon);
    updateFigures();
}

ExecReturn MeasureObject::changedNotify(const Notification& change)
{
    if (change.container == this) {
        // followMeasuredObjects drops the old subscriptions in both cases and takes new ones only
        // while the measurement belongs to the main tree.
        if (change.message == Message::Joined || change.message == Message::Leaving) {
            const AllocMain lock;
            followMeasuredObjects();
            updateFigures();
        }
        return Base::changedNotify(change);
    }
    // From a measured object or a folder above it: a state that changed, or a new place in the tree.
    if (change.action != Message::None || (change.message != Message::None && change.message != Message::Joined))
        return ExecReturn::Ignored;
    const AllocMain lock;
    // A move can put other folders above the object, so the old subscriptions may no longer cover
    // what places it.
    if (change.message == Message::Joined)
        followMeasuredObjects();
    updateFigures();
    return ExecReturn::Done;
}

void MeasureObject::followMeasuredObjects()
{
    // Starts from nothing, so that repeated calls leave no subscriptions on former objects or
    // folders. Outside the main tree, or while leaving it, none are taken again.
    stopObserving();
    if (!isObjectMeasurement() || !isPartOfMainTree() || isLeaving())
        return;
    // What places an object is its own state and the transformations of the folders above it.
    const auto followPlacementFrom = [this](Object* first) {
        for (Object* place = first; place; place = place->getParent()) {
            if (auto* folder = dynamicCast<Transform>(place))
                folder->attr(Transform::Transformation).addObserver(this, Priority::Late);
        }
    };
    // The path is kept in the frame of the measurement's parent.
    followPlacementFrom(getParent());
    for (const auto& object : getMeasuredObjects()) {
        if (!object)
            continue;
        // A move to another folder reaches the object itself, with the rest of what moved.
        object->attr(MessageAttr).addObserver(this, Priority::Late);
        for (const auto& attribute : object->getAttributeList()) {
            if (attribute->getRole() == AttrRole::State)
                attribute->addObserver(this, Priority::Late);
        }
        followPlacementFrom(object->getParent());
    }
}

void MeasureObject::setMeasuredObjects(const ObjectList& objects)
{
    std::vector<String> uuids;
    // An empty entry keeps the place of a null object, because the second position decides whether
    // this is a distance to a plane or pipe.
    for (const auto& object : objects)
        uuids.push_back(object ? object->getUuid().toString() : String());
    const AllocMain lock;
    set(MeasuredObjects, uuids);
    set(Kind, BetweenObjects);
    followMeasuredObjects();
    updateFigures();
}

bool MeasureObject::isObjectToPlane() const
{
    const ObjectList objects = isObjectMeasurement() ? getMeasuredObjects() : ObjectList();
    // Only the second object can be the surface; with the plane first and a point second, the
    // distance runs between their positions.
    return objects.size() == 2 && isA<Plane>(objects[1]);
}

bool MeasureObject::isObjectToPipe() const
{
    const ObjectList objects = isObjectMeasurement() ? getMeasuredObjects() : ObjectList();
    return objects.size() == 2 && isA<Pipe>(objects[1]);
}

std::optional<MeasureLine> MeasureObject::getMeasureLine() const
{
    const int kind = get(LineKind);
    if (kind == NoMeasureLine)
        return std::nullopt;
    return MeasureLine{.frame = kind == MeasureLine::InPointSetFrame ? MeasureLine::InPointSetFrame
                                                                     : MeasureLine::InParentFrame,
                       .polygon = get(LinePolygon),
                       .pointStates = getPointStates()};
}

// Coordinates taken in one frame do not hold in another, so the line starts empty.
void MeasureObject::setMeasureLine(MeasureLine::Frame frame)
{
    set(LineKind, frame);
    set(LinePolygon, {});
    updateFigures();
}

void MeasureObject::setSimplePolygon3d(const std::vector<Vec3f>& points)
{
    Polygon3d polygon;
    // The points were picked in single precision: each keeps the figures that it was taken with.
    for (const Vec3f& point : points)
        polygon.emplace_back(asWritten(point));
    // A frame chosen earlier by setMeasureLine stays; only a measurement without a line gets the
    // parent's.
    if (get(LineKind) == NoMeasureLine)
        set(LineKind, MeasureLine::InParentFrame);
    set(LinePolygon, polygon);
    updateFigures();
}

void MeasureObject::removePolygonPoint()
{
    Polygon3d polygon = get(LinePolygon);
    if (polygon.empty())
        return;
    polygon.pop_back();
    set(LinePolygon, polygon);
    // The list may be shorter than the polygon, and missing entries count as no scan. Cutting it
    // keeps the next point added from inheriting the removed one's scan.
    if (std::vector<String> scans = get(PointScans); scans.size() > polygon.size()) {
        scans.resize(polygon.size());
        set(PointScans, scans);
    }
    updateFigures();
}

void MeasureObject::setPointScans(const std::vector<Uuid>& scans)
{
    std::vector<String> uuids;
    for (const Uuid& scan : scans)
        uuids.push_back(scan.isNil() ? String() : scan.toString());
    set(PointScans, uuids);
}

std::vector<Vec3d<double>> MeasureObject::getGlobalPoints() const
{
    std::vector<Vec3d<double>> points;
    if (get(LineKind) != NoMeasureLine) {
        const Mat4d<double> toGlobal = parentToGlobal(*this);
        for (const Vec3d<double>& point : get(LinePolygon))
            points.push_back(toGlobal.transformPoint(point));
        return points;
    }
    // Objects that are not found are left out here but keep an entry in getPointStates, so the two
    // lists match by index only when none is missing.
    for (const auto& object : getMeasuredObjects()) {
        if (object)
            points.push_back(globalPositionOf(*object));
    }
    return points;
}

std::vector<MeasureState> MeasureObject::getPointStates() const
{
    std::vector<MeasureState> states;
    if (get(LineKind) != NoMeasureLine) {
        RootObject* root = findRoot();
        const std::vector<String> scans = get(PointScans);
        const size_t count = get(LinePolygon).size();
        for (size_t i = 0; i < count; ++i)
            states.push_back(i < scans.size() ? stateOfScan(root, scans[i]) : MeasureState::Valid);
        return states;
    }
    for (const auto& object : getMeasuredObjects())
        states.push_back(object ? MeasureState::Valid : MeasureState::Invalid);
    return states;
}

// For an object measured to a plane or pipe, the second point is replaced by the surface point
// nearest to the first, which makes the distance the shortest one.
std::vector<Vec3d<double>> MeasureObject::getMeasuredPath() const
{
    std::vector<Vec3d<double>> points = getGlobalPoints();
    // The point may have left the model.
    if (points.size() != 2 || (!isObjectToPlane() && !isObjectToPipe()))
        return points;
    const auto surface = getMeasuredObjects()[1];
    const Mat4d<double> toGlobal = parentToGlobal(*surface);
    const auto* plane = dynamicCast<Plane>(surface.get());
    // A surface that is no plane must be a pipe, since the test above lets nothing else through;
    // the static_cast rests on that.
    points[1] = plane ? plane->calcShortestDistancePoint(points[0], &toGlobal)
                      : static_cast<const Pipe&>(*surface).calcShortestDistancePoint(points[0], &toGlobal);
    return points;
}

// The points (0,0,0), (3,4,0) and (3,4,2) give the distances 5 and 2, which getOverallDistance
// adds up to 7. Fewer than two points give none, and a sum of 0.
std::vector<double> MeasureObject::getSegmentDistances() const
{
    const std::vector<Vec3d<double>> path = getMeasuredPath();
    std::vector<double> distances;
    for (size_t i = 1; i < path.size(); ++i)
        distances.push_back((path[i] - path[i - 1]).length());
    return distances;
}

// A segment is as bad as its worse end: the point states Valid, Loading, Valid, Invalid give
// Loading, Loading, Invalid.
std::vector<MeasureState> MeasureObject::getSegmentStates() const
{
    const std::vector<MeasureState> points = getPointStates();
    std::vector<MeasureState> segments;
    for (size_t i = 1; i < points.size(); ++i)
        segments.push_back(worseOf(points[i - 1], points[i]));
    return segments;
}

MeasureState MeasureObject::getWorstSegmentState() const
{
    MeasureState worst = MeasureState::Valid;
    for (const MeasureState state : getSegmentStates())
        worst = worseOf(worst, state);
    return worst;
}

MeasureState MeasureObject::getFirstLastSegmentState() const
{
    const std::vector<MeasureState> points = getPointStates();
    return points.empty() ? MeasureState::Valid : worseOf(points.front(), points.back());
}

// Takes the straight line from the first point to the last and ignores those between: from (0,0,0)
// to (3,4,-2), horizontal is 5 and vertical is 2, without sign.
MeasurementDistances MeasureObject::getGlobalMeasurementDistances() const
{
    const std::vector<Vec3d<double>> points = getGlobalPoints();
    if (points.size() < 2 || isObjectToPlane() || isObjectToPipe())
        return {};
    const Vec3d<double> chord = points.back() - points.front();
    return {.horizontal = std::hypot(chord.x, chord.y), .vertical = std::abs(chord.z)};
}

double MeasureObject::getOverallDistance() const
{
    const std::vector<double> distances = getSegmentDistances();
    return std::accumulate(distances.begin(), distances.end(), 0.0);
}

void MeasureObject::updateFigures()
{
    // Between objects, the figures are kept for other readers of the file, which cannot follow the uuids; they are
    // left as they are while an object cannot be found, as in a measurement that is not in the model yet.
    if (isObjectMeasurement()) {
        const ObjectList objects = getMeasuredObjects();
        if (objects.size() < 2 || std::ranges::count(objects, nullptr) > 0)
            return;
        // The path comes in global coordinates and is stored in the parent's frame. It may be
        // written while LineKind says that there is no line; getGlobalPoints goes by LineKind and
        // does not take it for picked points.
        Mat4d<double> fromGlobal = parentToGlobal(*this);
        fromGlobal.invertRigid();
        Polygon3d path = getMeasuredPath();
        for (Vec3d<double>& point : path)
            point = fromGlobal.transformPoint(point);
        if (path != get(LinePolygon))
            set(LinePolygon, path);
    }
    if (const double distance = getOverallDistance(); distance != get(Distance))
        set(Distance, distance);
}

bool MeasureObject::attachToModel()
{
    const AllocMain lock;
    // Looked up before it is created, under the same lock: afterwards a folder made by this call
    // could not be told from one that was there already.
    const bool hadFolder = findMeasurementsFolder(false, nullptr) != nullptr;
    const auto folder = findMeasurementsFolder(true, nullptr);
    m_madeFolder = folder && !hadFolder;
    if (folder && folder->addChild(this)) {
        if (getName().isEmpty())
            takeFreeNameAmong(*folder);
        // Only in the model are the measured objects found.
        updateFigures();
        return true;
    }
    dropFolderMadeForIt();
    return false;
}

// Takes the highest index in use plus one and fills no gaps: beside Measurement2 and Measurement7
// the name is Measurement8, in an empty folder Measurement1.
void MeasureObject::takeFreeNameAmong(const Object& folder)
{
    constexpr std::wstring_view Kind = L"Measurement";
    // An index too long to count with is no index.
    constexpr size_t MaxDigits = 15;
    const AllocMain lock;
    long long highest = 0;
    for (const auto& child : folder.getChildren()) {
        const std::wstring_view name = child->getName().view();
        if (child.get() == this || !name.starts_with(Kind) || name.size() == Kind.size())
            continue;
        const std::wstring_view digits = name.substr(Kind.size());
        // At most 15 digits fit into a long long, so stoll cannot overflow.
        if (digits.size() <= MaxDigits && std::ranges::all_of(digits, [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
            highest = std::max(highest, std::stoll(std::wstring(digits)));
    }
    setName(String(std::wstring(Kind) + std::to_wstring(highest + 1)));
}

void MeasureObject::dropFolderMadeForIt()
{
    const AllocMain lock;
    // Clears the flag as it reads it, so a second call does nothing, even if the folder was kept
    // the first time.
    if (!std::exchange(m_madeFolder, false))
        return;
    const auto root = Models::theRoot();
    const auto folder = root ? root->getSpecialFolder(ObjName::Measurements, false) : nullptr;
    if (folder && folder->getNumChildren() == 0)
        root->rmChild(folder.get());
}

// Without a common parent, or with the root as such, this is the root's special folder; below
// another object it is a child found by name. Null when no root is found.
SmartPtr<Object> MeasureObject::findMeasurementsFolder(bool create, const Object* commonParent)
{
    const AllocMain lock;
    const SmartPtr<RootObject> root = commonParent ? commonParent->findRoot() : Models::theRoot().get();
    if (!root)
        return nullptr;
    if (!commonParent || isA<RootObject>(commonParent))
        return root->getSpecialFolder(ObjName::Measurements, create);
    const String& name = ObjNames::key(ObjName::Measurements);
    // A child of that name that is no Transform is passed over; with `create`, a new folder is
    // then added beside it.
    if (auto folder = commonParent->findChild(name); isA<Transform>(folder))
        return folder;
    if (!create)
        return nullptr;
    auto folder = make<Transform>();
    folder->setName(name);
    const_cast<Object*>(commonParent)->addChild(folder);
    return folder;
}

bool MeasureObject::isObjectLikePoint(const Object& object)
{
    return isA<Point3d>(&object) || isA<Sphere>(&object) || isA<Origin>(&object);
}

Vec3d<double> MeasureObject::globalPositionOf(const Object& object)
{
    const auto* placed = dynamicCast<Object2d>(&object);
    // The matrix starts from the object's own frame, so Position is read in that frame, not in the
    // parent's.
    return object.calcTrafoTo(nullptr).transformPoint(placed ? placed->get(Object2d::Position) : Vec3d<double>());
}

} // namespace Yx
