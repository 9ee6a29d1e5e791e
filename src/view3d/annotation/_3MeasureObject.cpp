/*
 * Turns a measurement of the data model into line geometry in scene coordinates, and gives the
 * node its placement and bounding boxes. Positions come either from the measurement's stored
 * polygon or from the measured points, and extractPolygon3d brings both into the scene's frame.
 * From them initPositions builds the segments, the two axes and the visibility flags, and
 * publishes them as one guarded value. Placement and boxes do not use that value but extract the
 * points anew. Changes of the measurement or of the display mode only ask the views for an update.
 */
#include "view3d/annotation/_3MeasureObject.h"

#include "model/AllocMain.h"
#include "model/RootObject.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3LabelObject.h"

namespace Yx3d {
namespace {

using Yx::MeasureState;

bool isFinite(const Vec3d<double>& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

/// The corner where the horizontal and the vertical part of the chord from `first` to `last` meet.
Vec3d<double> cornerOf(const Vec3d<double>& first, const Vec3d<double>& last)
{
    return {last.x, last.y, first.z};
}

/// From global coordinates to those of the scene of `root`, in which its camera works. Under the model lock.
Mat4d<double> sceneFromGlobal(const _3Root& root)
{
    const Yx::Object* shown = root.getRefRootObject();
    // A view of the whole model keeps global coordinates less its root's translation, which can be of a map's size.
    if (!shown || isA<Yx::RootObject>(shown))
        return Mat4d<double>::translation(-root.getParentTranslation());
    // A view of a part, such as a scan's own view, keeps the frame of that part.
    return shown->calcTrafoTo(nullptr).inverted();
}

} // namespace

Yx::ExecReturn _3MeasureObjectAttrContainer::changedNotify(const Yx::Notification& change)
{
    // The mode decides which lines are shown, so its change has to reach the views. Other
    // attributes take the usual way.
    if (change.container != this || change.token != Mode)
        return Base::changedNotify(change);
    updateViews(true);
    return Yx::ExecReturn::Done;
}

// Invalid and Loading have colours of their own; every other state gets the normal one. The spot
// and text colours follow the same scheme.
Vec3f _3MeasureObject::getLineColorByState(MeasureState state)
{
    return state == MeasureState::Invalid   ? COLOR_LINE_INVALID
           : state == MeasureState::Loading ? COLOR_LINE_UNLOADED
                                            : COLOR_LINE;
}

Vec3f _3MeasureObject::getSpotColorByState(MeasureState state)
{
    return state == MeasureState::Invalid   ? COLOR_SPOT_INVALID
           : state == MeasureState::Loading ? COLOR_SPOT_UNLOADED
                                            : COLOR_SPOT;
}

Vec3f _3MeasureObject::getTextColorByState(MeasureState state)
{
    return state == MeasureState::Invalid   ? COLOR_LABEL_TEXT_INVALID
           : state == MeasureState::Loading ? COLOR_LABEL_TEXT_UNLOADED
                                            : COLOR_LABEL_TEXT;
}

_3MeasureObject::_3MeasureObject() = default;

_3MeasureObject::~_3MeasureObject() = default;

// Subscribes to the attributes that decide the shape and progress of the measurement. Their
// notifications arrive in changedNotify, which requests a redraw.
void _3MeasureObject::follow(Yx::MeasureObject& measurement)
{
    using Yx::MeasureObject;
    const std::initializer_list<Yx::Attribute*> changes{
        &measurement.attr(MeasureObject::LinePolygon), &measurement.attr(MeasureObject::LineKind),
        &measurement.attr(MeasureObject::PointScans), &measurement.attr(MeasureObject::MeasuredObjects),
        &measurement.attr(MeasureObject::Finished)};
    for (Yx::Attribute* attribute : changes)
        attribute->addObserver(this);
}

Yx::ExecReturn _3MeasureObject::changedNotify(const Yx::Notification& change)
{
    // Only attributes with the State role of a measurement count here; its other notifications go
    // to the base class.
    if (!isA<Yx::MeasureObject>(change.container) || change.attribute->getRole() != Yx::AttrRole::State)
        return Base::changedNotify(change);
    update3dViewer(true);
    return Yx::ExecReturn::Done;
}

_3MeasureObjectAttrContainer* _3MeasureObject::getMeasureObjectAttrContainer() const
{
    return dynamicCast<_3MeasureObjectAttrContainer>(getAttrContainer());
}

int _3MeasureObject::getDistanceMode() const
{
    const auto* attributes = getMeasureObjectAttrContainer();
    // Without a container the mode has no flag set, so initPositions switches off the main line
    // and both axes.
    return attributes ? attributes->getDistanceMode() : 0;
}

unsigned _3MeasureObject::numberOfMeasurePoints() const
{
    // Segments hold two vertices per line, and neighbouring lines share a point. Four points give
    // three lines and six vertices, and (6 + 2) / 2 is 4 again. For an object measured to a
    // surface the foot point is counted too.
    const size_t vertices = m_geometry.load().segments.size();
    return vertices ? unsigned(vertices + 2) / 2 : 0;
}

std::vector<Vec3f> _3MeasureObject::getMeasurePoints() const
{
    const std::vector<Vec3f> segments = m_geometry.load().segments;
    std::vector<Vec3f> points;
    if (segments.empty())
        return points;
    // The first vertex, then the end of each line: of six vertices those at 0, 1, 3 and 5. The
    // starts at 2 and 4 repeat the end before them.
    points.push_back(segments.front());
    for (size_t end = 1; end < segments.size(); end += 2)
        points.push_back(segments[end]);
    return points;
}

SmartPtr<Yx::MeasureObject> _3MeasureObject::getMeasurement() const
{
    return dynamicCast<Yx::MeasureObject>(getCorrespondingYXObject());
}

Vec3d<double> _3MeasureObject::getWorldPos(const _3Root* root, const Yx::Object2d* point)
{
    const Yx::AllocMain lock;
    // A point without a node in this scene yields a default position that cannot be told from a
    // real one. Callers that need the difference must do the lookup first, as extractPolygon3d
    // does.
    if (!root || !point || !root->lookupMatchToObject(point))
        return {};
    return sceneFromGlobal(*root).transformPoint(Yx::MeasureObject::globalPositionOf(*point));
}

Mat4d<double> _3MeasureObject::getPointSetTransform() const
{
    // The points are in the frame of the measurement's parent, whatever frame they came in.
    const auto measurement = getMeasurement();
    const _3Root* root = find3Root();
    if (!measurement || !root)
        return {};
    const Yx::Object* parent = measurement->getParent();
    const Mat4d<double> toGlobal = parent ? parent->calcTrafoTo(nullptr) : Mat4d<double>();
    // The left factor applies first: from the parent's frame to global, then into the scene. A
    // measurement without a parent is already global.
    return toGlobal * sceneFromGlobal(*root);
}

// Returns true only for at least two points, all of them finite. On false the contents of the list
// are not to be used, since it may have been filled in part.
bool _3MeasureObject::extractPolygon3d(const _3Root& root, std::vector<Vec3d<double>>& points) const
{
    const Yx::AllocMain lock;
    const auto measurement = getMeasurement();
    if (!measurement)
        return false;
    points.clear();
    // A stored line takes precedence. If it has fewer than two points the call fails and does not
    // fall back on the measured objects.
    if (const auto line = measurement->getMeasureLine()) {
        if (line->polygon.size() < 2)
            return false;
        const Mat4d<double> toWorld = getPointSetTransform();
        for (const Vec3d<double>& point : line->polygon)
            points.push_back(toWorld.transformPoint(point));
    } else {
        // Measured objects that are not points, such as a plane, and points without a node in this
        // scene are left out, so the list can be shorter than that of the objects.
        for (const auto& object : measurement->getMeasuredObjects()) {
            if (const auto* point = dynamicCast<Yx::Object2d>(object.get()); point && root.lookupMatchToObject(point))
                points.push_back(getWorldPos(&root, point));
        }
    }
    return points.size() >= 2 && std::ranges::all_of(points, isFinite);
}

bool _3MeasureObject::initPositions(const _3Root& root)
{
    std::vector<Vec3d<double>> points;
    if (!extractPolygon3d(root, points))
        return false;

    const Yx::AllocMain lock;
    // The lock was released between the extraction and here, so the measurement is fetched and
    // checked again.
    const auto measurement = getMeasurement();
    if (!measurement)
        return false;
    // All work is done on a copy that is stored at the very end. A return of false on the way
    // leaves the last complete geometry in place for drawing.
    Geometry geometry = m_geometry;
    const int mode = getDistanceMode();
    if (const auto line = measurement->getMeasureLine())
        geometry.pointStates = line->pointStates;
    geometry.toObject = measurement->isObjectToPlane() || measurement->isObjectToPipe();

    geometry.segments.clear();
    geometry.segments.reserve(2 * points.size() - 2);
    const auto addLine = [&](const Vec3d<double>& from, const Vec3d<double>& to) {
        geometry.segments.emplace_back(from);
        geometry.segments.emplace_back(to);
    };
    if (!geometry.toObject) {
        for (size_t i = 1; i < points.size(); ++i)
            addLine(points[i - 1], points[i]);
        // The axes span the whole chain from its first to its last point, whatever lies between.
        // They meet at the corner, the horizontal one starting at the first point and the vertical
        // one at the last.
        const Vec3d<double> corner = cornerOf(points.front(), points.back());
        if (mode & _3MeasureObjectAttrContainer::ShowHorizontal)
            geometry.horizontalAxis = {Vec3f(points.front()), Vec3f(corner)};
        if (mode & _3MeasureObjectAttrContainer::ShowVertical)
            geometry.verticalAxis = {Vec3f(points.back()), Vec3f(corner)};
    } else {
        // In a measurement to a plane or pipe, the second measured object is the surface.
        const auto surface = measurement->getMeasuredObjects().at(1);
        const Yx::Object* parent = surface ? surface->getParent() : nullptr;
        const Mat4d<double> toGlobal = parent ? parent->calcTrafoTo(nullptr) : Mat4d<double>();
        const Mat4d<double> toScene = sceneFromGlobal(root);
        // The shortest-distance calculation is given the surface's way to global, so the start
        // point has to be global as well. Its result is brought back into the scene afterwards.
        const Vec3d<double> start = toScene.inverted().transformPoint(points.front());
        Vec3d<double> foot;
        if (const auto* plane = dynamicCast<Yx::Plane>(surface.get()))
            foot = toScene.transformPoint(plane->calcShortestDistancePoint(start, &toGlobal));
        else if (const auto* pipe = dynamicCast<Yx::Pipe>(surface.get()))
            foot = toScene.transformPoint(pipe->calcShortestDistancePoint(start, &toGlobal));
        else
            return false;
        // Two lines arise: from the measured point to its foot on the surface, and from there to
        // the second point.
        addLine(points[0], foot);
        addLine(foot, points[1]);
    }
    geometry.showMain = mode & _3MeasureObjectAttrContainer::ShowDistance;
    // The axes are filled only for chains of points, so for a surface measurement their flags stay
    // off whatever the mode says.
    geometry.showHorizontal = (mode & _3MeasureObjectAttrContainer::ShowHorizontal) && !geometry.toObject;
    geometry.showVertical = (mode & _3MeasureObjectAttrContainer::ShowVertical) && !geometry.toObject;
    m_geometry = std::move(geometry);
    return true;
}

// Gives the first point in the frame of this node's parent, where the node's own translation is
// defined. Empty without a root or without a usable polygon.
std::optional<Vec3d<double>> _3MeasureObject::extractTrafoPosition() const
{
    const _3Root* root = find3Root();
    std::vector<Vec3d<double>> points;
    if (!root || !extractPolygon3d(*root, points))
        return std::nullopt;
    const Yx::Object* parent = getParent();
    Mat4d<double> toParent = parent ? parent->calcTrafoTo(root->getParent()) : Mat4d<double>();
    toParent.invertRigid();
    return toParent.transformPoint(points.front());
}

// This and getDTrafoIn are opposite translations by the same position and must change together.
// Without a position both are the identity.
std::optional<Mat4d<double>> _3MeasureObject::getDTrafoOut() const
{
    return Mat4d<double>::translation(extractTrafoPosition().value_or(Vec3d<double>()));
}

std::optional<Mat4d<double>> _3MeasureObject::getDTrafoIn() const
{
    return Mat4d<double>::translation(-extractTrafoPosition().value_or(Vec3d<double>()));
}

Yx::Box _3MeasureObject::getBBox() const
{
    // A cube with edges of 2 around the first point, not around the whole measurement. When there
    // are no points it stays around the node's own origin.
    Yx::Box box(Vec3f(-1, -1, -1), Vec3f(1, 1, 1));
    const _3Root* root = find3Root();
    std::vector<Vec3d<double>> points;
    if (!root || !extractPolygon3d(*root, points))
        return box;
    box.setCenter(Vec3f(points.front()));
    Mat4d<double> fromWorld = calcTrafoTo(root->getParent());
    fromWorld.invertRigid();
    return box.transform(Mat4f(fromWorld));
}

Yx::Box _3MeasureObject::getSceneBBox() const
{
    const _3Root* root = find3Root();
    std::vector<Vec3d<double>> points;
    if (!root || !extractPolygon3d(*root, points))
        return getBBox();
    Mat4d<double> fromWorld = calcTrafoTo(root->getParent());
    fromWorld.invertRigid();
    Yx::Box box;
    // Covers every point in the node's own frame. Each is transformed in double and rounded to
    // float only afterwards, which keeps precision when the scene coordinates are large.
    for (const Vec3d<double>& point : points)
        box.add(Vec3f(fromWorld.transformPoint(point)));
    return box;
}

} // namespace Yx3d
