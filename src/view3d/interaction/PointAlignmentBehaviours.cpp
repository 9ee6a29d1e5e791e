/*
 * Turns mouse picks into a frame and tells the host how the configured object lies in it. A press,
 * drag or release goes through processPoint, which offers the picked point to SelectedCS for the
 * current step and redraws the visual when the point is taken. The release then moves the step on
 * and sends a message. Settings from the host come in through reconfigure, which replaces the
 * configuration and may drop the picks. Matrices multiply row vectors, so in a plain matrix
 * product the left factor applies first. The model is read under AllocMain, and the scene's
 * children change under AllocScene.
 */
#include "view3d/interaction/PointAlignmentBehaviours.h"

#include "base/Log.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/BaseViewer.h"
#include "model/JSONWriter.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "window/Keys.h"

#include <json/value.h>
#include <json/writer.h>

#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Yx3d {

using namespace AlignmentHandlerMath;
using CS = AlignmentHandlerBehaviour::CS;

namespace {

/// The whole text, blanks in front allowed, in the "C" locale.
template <class Number>
bool parse(const String& text, Number& value)
{
    std::istringstream stream(text.stringAnsi());
    stream.imbue(std::locale::classic());
    stream >> value;
    // Only eofbit means that a number was read and nothing was left. "12" ends in eofbit; "12mm"
    // and "12 " stop early with no bit set; an empty or overflowing text sets failbit as well. All
    // but the first are refused.
    return stream.rdstate() == std::ios_base::eofbit;
}

/// Beyond this a double no longer holds a tenth of a millimetre, and the frame's products come near overflow.
constexpr double MostOriginCoordinate = 1e12;

// The limit is tested as a negated "within", so that a NaN, for which every comparison is false,
// is refused too.
double readOrigin(const AlignmentHandlerBehaviour::Settings& settings, const char* key)
{
    double value = 0;
    if (!parse(settings.at(key), value) || !(std::abs(value) <= MostOriginCoordinate))
        throw std::invalid_argument("Could not parse 'origin' for the configuration object.");
    return value;
}

/// The scene's root takes its children, the visual among them, into the view's coordinates.
Mat4d<double> rootToView(OglViewer& view)
{
    const _3Root* root = view.getSceneRoot();
    const auto trafo = root ? root->getDTrafoOut() : std::nullopt;
    return trafo.value_or(Mat4d<double>());
}

// The visual is a child of the root, so what is known in view coordinates must go back through the
// root's transformation before the visual can take it.
Vec3d<double> viewToRootPoint(OglViewer& view, const Vec3d<double>& point)
{
    Mat4d<double> inverse = rootToView(view);
    inverse.invert();
    return inverse.transformPoint(point);
}

Vec3d<double> viewToRootDirection(OglViewer& view, const Vec3d<double>& direction)
{
    Mat4d<double> inverse = rootToView(view);
    inverse.invert();
    return inverse.transformDirection(direction);
}

} // namespace

// Settings

template <class Traits>
auto PointAlignmentBehaviour<Traits>::Config::readAxis(const String& text) -> Axis
{
    const std::string letters = text.utf8();
    // strchr also finds the terminating zero, so a zero as second character would pass for a
    // letter; the last test below keeps it out.
    const char* axisLetter = letters.size() >= 2 ? std::strchr(Traits::AxisLetters, letters[1]) : nullptr;
    if (letters.size() < 2 || (letters[0] != 'p' && letters[0] != 'n') || !axisLetter || !letters[1])
        throw std::invalid_argument(Traits::AxisError);
    // The place in AxisLetters plus one is the Axis value, and the sign holds the direction. For
    // "ny", 'y' is at 1, so the value is 2 and the result -2, MinusY.
    const int value = int(axisLetter - Traits::AxisLetters) + 1;
    return Axis(letters[0] == 'p' ? value : -value);
}

template <class Traits>
Vec3d<double> PointAlignmentBehaviour<Traits>::Config::axisVector(int axis)
{
    // The value -3 gives index 2 and the vector (0, 0, -1). Zero, which is no axis, gives index -1
    // and throws.
    const int index = std::abs(axis) - 1;
    if (index < 0 || index > 2)
        throw std::logic_error("Unexpected axis setting.");
    Vec3d<double> unit;
    unit[size_t(index)] = axis > 0 ? 1 : -1;
    return unit;
}

template <class Traits>
auto PointAlignmentBehaviour<Traits>::Config::readConfig(const Settings& settings) -> Config
{
    // Everything is read into a local Config, so a throw on the way leaves the running
    // configuration untouched.
    Config config;
    config.object = Yx::Models::theRoot();
    config.x = readOrigin(settings, "x");
    config.y = readOrigin(settings, "y");
    config.z = readOrigin(settings, "z");
    for (size_t i = 0; i < Traits::NumAxes; ++i)
        config.axes[i] = readAxis(settings.at(Traits::AxisKeys[i]));
    // Two axes along one line span no frame.
    for (size_t i = 1; i < Traits::NumAxes; ++i) {
        // The sign is left out of the comparison: "px" with "nx" is refused just as "px" with "px"
        // is.
        if (std::abs(config.axes[i]) == std::abs(config.axes[i - 1]))
            throw std::invalid_argument(Traits::AxisError);
    }

    const Yx::Uuid id = Yx::Uuid::fromString(settings.at("Object"));
    if (id.isNil())
        throw std::invalid_argument("Could not parse 'Object' for the configuration object.");
    {
        // The lookup runs under the model's lock. The id may name the root itself or an object
        // that findObject finds from it, but it must be a Transform.
        const Yx::AllocMain lock;
        const auto root = Yx::Models::theRoot();
        auto found = root ? (root->getUuid() == id ? SmartPtr<Yx::Object>(root) : root->findObject(id)) : nullptr;
        if (!isA<Yx::Transform>(found.get()))
            throw std::invalid_argument("Could not find object passed in configuration.");
        config.object = std::move(found);
    }

    // Read as an int because a stream extracts a uint8_t as a single character: "2" would give 50.
    // The value 255 is Finished and makes reconfigure end the mode.
    int step = 0;
    if (!parse(settings.at("step"), step))
        throw std::invalid_argument("Could not parse 'Step' for the configuration object.");
    config.step = uint8_t(step);
    return config;
}

// The picked frame

template <class Traits>
std::pair<bool, Vec3d<double>> PointAlignmentBehaviour<Traits>::SelectedCS::computeAxis1(const Current& point) const
{
    const Vec3d<double> d = point - origin;
    // The limit is on the squared length, so a pick nearer than 1e-4 to the origin gives no
    // direction.
    if (d.squaredLength() < 1e-8)
        return {false, {}};
    return {true, d / d.length()};
}

template <class Traits>
std::pair<bool, Vec3d<double>> PointAlignmentBehaviour<Traits>::SelectedCS::computeAxis2(const Current& point) const
{
    const Vec3d<double> d = point - origin;
    const double s = d.dot(axis1);
    // Taking away the part of d along axis1 leaves the part at a right angle to it, which becomes
    // the second axis once scaled to length one.
    const Vec3d<double> across = d - axis1 * s;
    const double squared = across.squaredLength();
    // The sum on the right has twice the part along axis1, so a pick is refused when its distance
    // across is under about 0.02 of its distance along. With axis1 = (1, 0, 0), d = (100, 1, 0)
    // gives 1 < 1e-4 * 40001 and is refused; d = (100, 3, 0) gives 9 against 4.0009 and is taken.
    if (squared < 1e-8 || squared < 1e-4 * (d + axis1 * s).squaredLength())
        return {false, {}};
    return {true, across / std::sqrt(squared)};
}

template <class Traits>
bool PointAlignmentBehaviour<Traits>::SelectedCS::update(uint8_t step, const Current& point)
{
    // Writes axis2 only for a valid result, so a refused pick leaves it as it was.
    const auto takeAxis2 = [&](const Current& through) {
        const auto [valid, axis] = computeAxis2(through);
        if (valid)
            axis2 = axis;
        return valid;
    };
    // A new origin is taken without a test and keeps both axes, so the frame moves without
    // turning.
    if (step == Origin) {
        origin = point;
        return true;
    }
    // With two points axis1 stays at its default, global Z. Taking the part across it makes axis2
    // level, however high the second pick lies.
    if constexpr (Traits::NumPoints == 2) {
        return step == FirstDirection && takeAxis2(point);
    } else {
        if (step == Plane)
            return takeAxis2(point);
        const auto [valid, axis] = computeAxis1(point);
        if (step != FirstDirection || !valid)
            return false;
        // axis1 must be set before the loop, since computeAxis2 measures against it. If the new
        // axis1 is (0, 1, 0) and axis2 was the same, the first try leaves nothing across, and the
        // next gives axis2 = (1, 0, 0). X and Y cannot both lie along axis1.
        const Vec3d<double> before = axis1;
        axis1 = axis;
        // Where the second axis lay along the new first one, another axis gives it its right angle.
        for (const Vec3d<double>& other : {axis2, Vec3d<double>(1, 0, 0), Vec3d<double>(0, 1, 0)}) {
            if (takeAxis2(Current(origin + other)))
                return true;
        }
        // A refused pick must leave the whole frame unchanged, so the first axis goes back as
        // well.
        axis1 = before;
        return false;
    }
}

template <class Traits>
uint8_t PointAlignmentBehaviour<Traits>::cycle(uint8_t step)
{
    // Two points alternate: 0 gives -1 & 1 = 1, and 1 gives 0. Three points run 0, 1, 2, 0. After
    // the last pick the next one sets a new origin.
    if constexpr (Traits::NumPoints == 2)
        return uint8_t((step - 1) & 1);
    else
        return uint8_t((step + 1) % 3);
}

template <class Traits>
Mat4d<double> PointAlignmentBehaviour<Traits>::computeAxisPermutation(const Config& config)
{
    Vec3d<double> first, second;
    // The order must match SelectedCS: with two points its first axis is the fixed Z, so the one
    // configured axis goes second.
    if constexpr (Traits::NumAxes == 1) {
        first = {0, 0, 1};
        second = Config::axisVector(config.axes[0]);
    } else {
        first = Config::axisVector(config.axes[0]);
        second = Config::axisVector(config.axes[1]);
    }
    // The cross product makes the third axis complete a right-handed frame, so the matrix is a
    // pure rotation, as rigidInverse needs. Inverted, it takes the configured axes to X and Y,
    // which the picked frame then takes to axis1 and axis2.
    return rigidInverse(Mat4d<double>::fromAxes(first, second, first.cross(second)));
}

template <class Traits>
auto PointAlignmentBehaviour<Traits>::globalToLocalTransformation(const Config& config) const -> LocalToGlobal
{
    const Mat4d<double> picked = Mat4d<double>::fromAxes(m_selected.axis1, m_selected.axis2,
                                                         m_selected.axis1.cross(m_selected.axis2), m_selected.origin);
    // With x = 10 and y = z = 0, the point (10, 0, 0) goes to zero here, stays there in the
    // permutation and lands on the picked origin. The origin thus gets the configured coordinates.
    const Mat4d<double> toOrigin = Mat4d<double>::translation({-config.x, -config.y, -config.z});
    // Row vectors: the translation applies first, the picked frame last.
    return {toOrigin * computeAxisPermutation(config) * picked};
}

template <class Traits>
Trafo<CS::local, CS::desired> PointAlignmentBehaviour<Traits>::globalToGlobalTransformation(const Config& config) const
{
    const Yx::AllocMain lock;
    const Trafo<CS::local, CS::current> objectToGlobal{config.object ? config.object->calcTrafoTo(nullptr)
                                                                     : Mat4d<double>()};
    // Trafo products read the other way round from the matrix products above: the right factor
    // applies first, from local to current, then the inverse, from current to desired.
    return globalToLocalTransformation(config).inverse() * objectToGlobal;
}

// The visual

template <class Traits>
void PointAlignmentBehaviour<Traits>::Representation::addToScene(const LocalToGlobal& trafo, OglViewer& view)
{
    // A second call does nothing while a visual is set. Without a scene root none is made, and the
    // update methods then return at once.
    if (visual)
        return;
    _3Root* root = view.getSceneRoot();
    if (!root)
        return;
    visual = make<typename Traits::Visual>();
    {
        const AllocScene lock(&view, AllocScene::getWriteContext());
        root->addChild(visual);
    }
    update(Current(), view, trafo, Origin);
}

template <class Traits>
void PointAlignmentBehaviour<Traits>::Representation::removeFromScene(OglViewer& view) const
{
    if (!visual)
        return;
    // Hidden first, so that it is out of sight even when the view has no viewer and the child is
    // not detached. The pointer stays set, so addToScene would not make another visual afterwards.
    visual->setVisible(false);
    if (!Yx::BaseViewer::getViewer(&view))
        return;
    const AllocScene lock(&view, AllocScene::getWriteContext());
    if (_3Root* root = view.getSceneRoot())
        root->rmChild(visual.get());
}

template <class Traits>
void PointAlignmentBehaviour<Traits>::Representation::update(OglViewer& view, const Trafo<CS::desired, CS::view>& trafo)
{
    if (!visual)
        return;
    visual->setVisible(false);
    // The columns of interest are the X and Y directions of the frame being defined, turned into
    // the root's coordinates.
    visual->xAxis(viewToRootDirection(view, trafo.matrix.transformDirection({1, 0, 0})));
    visual->yAxis(viewToRootDirection(view, trafo.matrix.transformDirection({0, 1, 0})));
    visual->setVisible(true);
    view.update(true);
}

template <class Traits>
void PointAlignmentBehaviour<Traits>::Representation::update(const Current& point, OglViewer& view,
                                                             const LocalToGlobal& trafo, uint8_t step)
{
    if (!visual)
        return;
    // processPoint gets here only after SelectedCS took the pick, which it does for steps below
    // NumPoints alone.
    if (step >= Traits::NumPoints)
        throw std::logic_error("Unexpected step");
    visual->setVisible(false);
    const Vec3d<double> shown = viewToRootPoint(view, toViewPoint(point, &view));
    if (step == Origin) {
        // The other points move along with the origin, as the axes in SelectedCS do. If the origin
        // goes from (0, 0, 0) to (5, 0, 0), a point at (1, 0, 0) goes to (6, 0, 0). The old origin
        // is copied because it is overwritten below.
        const Vec3d<double> before = visual->point(0);
        for (size_t i = 1; i < visual->getNumPoints(); ++i)
            visual->point(i) = visual->point(i) - before + shown;
    }
    visual->point(step) = shown;
    visual->setVisible(true);
    update(view, toViewTrafo(trafo, &view));
}

// Messages

template <class Traits>
void PointAlignmentBehaviour<Traits>::Notification::send() const
{
    const auto app = Yx::Models::the()->getAppInterface();
    if (!app || !app->hasMessageSink())
        return;
    Json::Value message(Json::objectValue);
    message["step"] = Json::UInt(step);
    message["Object"] = object.toString().utf8();
    Yx::JSONWriter::write(message, "Transformation", transformation);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Its layout is the one that hosts read: keys in order, indented by three, a line feed at the end.
    const std::string text = Json::StyledWriter().write(message);
#pragma GCC diagnostic pop
    app->sendMessage(Traits::Topic, std::vector<uint8_t>(text.begin(), text.end()), "application/json");
}

template <class Traits>
void PointAlignmentBehaviour<Traits>::sendNotification() const
{
    Notification notification;
    notification.step = m_config.step;
    notification.object = m_config.object ? m_config.object->getUuid() : Yx::Uuid();
    notification.transformation = globalToGlobalTransformation(m_config).matrix;
    notification.send();
}

// The mode

template <class Traits>
PointAlignmentBehaviour<Traits>::PointAlignmentBehaviour()
{
    m_config.object = Yx::Models::theRoot();
}

template <class Traits>
PointAlignmentBehaviour<Traits>::~PointAlignmentBehaviour()
{
    // An exception that left a destructor would end the program, so it is logged instead. Finished
    // is set before sending, so the last message carries 255 as its step.
    try {
        if (m_viewer)
            m_representation.removeFromScene(*m_viewer);
        m_config.step = Finished;
        sendNotification();
    } catch (const std::exception& error) {
        log(LogLevel::Error, String("The alignment could not report its end: ") + error.what());
    }
}

template <class Traits>
void PointAlignmentBehaviour<Traits>::addToScene(OglViewer& view)
{
    m_representation.addToScene(globalToLocalTransformation(m_config), view);
}

template <class Traits>
void PointAlignmentBehaviour<Traits>::reconfigure(const Settings& settings, OglViewer& view)
{
    reconfigure(Config::readConfig(settings), view);
}

template <class Traits>
void PointAlignmentBehaviour<Traits>::reconfigure(Config config, OglViewer& view)
{
    if (!config.object)
        config.object = Yx::Models::theRoot();
    // Compared before m_config is replaced. Picks are dropped only for another object; new axes or
    // origin coordinates for the same object apply to the picks already made.
    if (config.object != m_config.object)
        m_selected = SelectedCS();
    m_config = std::move(config);
    // No message is sent here for Finished; the destructor sends it.
    if (m_config.step == Finished) {
        if (m_handler)
            m_handler->leave();
        return;
    }
    m_representation.update(view, toViewTrafo(globalToLocalTransformation(m_config), &view));
    sendNotification();
}

template <class Traits>
void PointAlignmentBehaviour<Traits>::processPoint(const Vec2i& cursor)
{
    if (!m_viewer)
        return;
    const AlignmentPick pick = pickAlignmentPoint(cursor, m_viewer.get());
    // The frame takes the point before its transformation is computed, so the visual shows the new
    // state. While dragging, each point taken replaces the one before it for the same step.
    if (pick.hit && m_selected.update(m_config.step, pick.point)) {
        m_pickTaken = true;
        m_representation.update(pick.point, *m_viewer, globalToLocalTransformation(m_config), m_config.step);
    }
}

template <class Traits>
void PointAlignmentBehaviour<Traits>::processLButtonDown(unsigned, Vec2i cursor)
{
    m_pickTaken = false;
    processPoint(cursor);
}

template <class Traits>
void PointAlignmentBehaviour<Traits>::processLButtonMove(unsigned, Vec2i& current, Vec2i)
{
    processPoint(current);
}

template <class Traits>
void PointAlignmentBehaviour<Traits>::processLButtonUp(unsigned, Vec2i cursor)
{
    processPoint(cursor);
    // A pick that gave no point, or no direction or plane with the picks before it, is asked for again.
    if (std::exchange(m_pickTaken, false))
        m_config.step = cycle(m_config.step);
    // Sent after the step has moved on, so the message names the step that the next pick will
    // serve.
    sendNotification();
}

template <class Traits>
bool PointAlignmentBehaviour<Traits>::processKeyUp(unsigned key)
{
    // The base class still handles the key after this request, so the behaviour must outlive the
    // call.
    if (key == Yx::Key::Escape && m_handler)
        m_handler->requestDeletion();
    return AlignmentHandlerBehaviour::processKeyUp(key);
}

template <class Traits>
Yx::CursorShape PointAlignmentBehaviour<Traits>::getCursorShapeUp() const
{
    switch (m_config.step) {
    case Origin: return Yx::CursorId::PickFirstPoint;
    case FirstDirection: return Yx::CursorId::PickSecondPoint;
    case Plane:
        if (Traits::NumPoints == 3)
            return Yx::CursorId::PickThirdPoint;
        break;
    default: break;
    }
    return getCursorShapeDown();
}

// The member templates are defined in this source file, so other sources can link only against the
// traits instantiated here. A new kind of alignment needs its own line.
template class PointAlignmentBehaviour<TwoPointsAlignmentTraits>;
template class PointAlignmentBehaviour<ThreePointsAlignmentTraits>;

} // namespace Yx3d
