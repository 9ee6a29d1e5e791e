/*
 * Moves an object of the model by two or three picked points, and keeps what is needed to undo
 * that. `target` finds the object, and `start` checks the request and installs the picking mode in
 * a view. From then on the mode reports its steps as JSON to `receive`, which answers with prompts
 * and refusals and, after the last pick, posts the move to the UI thread. Levelling arrives by the
 * same way, but with the object already turned. Both record the earlier transformation for `undo`,
 * and one shared instance holds the running alignment and the steps.
 */
#include "Alignment.h"

#include "Commands.h"
#include "model/AllocMain.h"
#include "model/Command.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/ObjectNames.h"
#include "model/RootObject.h"
#include "points/scan/PtSetObject.h"
#include "view3d/Strings.h"
#include "view3d/embed/ModelView.h"
#include "view3d/interaction/AlignmentHandler.h"
#include "view3d/interaction/PointAlignmentBehaviours.h"
#include "view3d/interaction/SurfaceActions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <json/reader.h>
#include <json/value.h>
#include <numbers>

namespace Host {

using namespace Yx3d;

namespace {

constexpr const char* TwoPointTopic = TwoPointsAlignmentTraits::Topic;
constexpr const char* ThreePointTopic = ThreePointsAlignmentTraits::Topic;
// The step by which a mode tells that it has ended. The other steps are the number of picks taken
// so far.
constexpr int Finished = 255;

/// "+X" for "px".
String axisName(const String& axis)
{
    const std::string text = axis.utf8();
    // pickWanted names both axes even for two points, where the second one is not checked and may
    // be empty; such a text comes back unchanged.
    if (text.size() < 2)
        return axis;
    return String(text[0] == 'n' ? "-" : "+") + String(std::string(1, char(std::toupper(text[1]))));
}

// `digits` counts significant digits, not decimals: 1234.5678 with 6 gives 1234.57. With 17 a
// double survives the way through text exactly.
String number(double value, int digits)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return String(text);
}

/// "The model" for "the model"; a name in quotes stays as it is.
String capitalised(const String& text)
{
    std::string letters = text.utf8();
    if (!letters.empty())
        letters[0] = char(std::toupper(static_cast<unsigned char>(letters[0])));
    return String(letters);
}

String coordinates(const Vec3d<double>& point)
{
    return "(" + number(point.x, 6) + ", " + number(point.y, 6) + ", " + number(point.z, 6) + ")";
}

Mat4d<double> matrixOf(const Json::Value& elements)
{
    Mat4d<double> matrix;
    // Elements that the message lacks keep the value of a default matrix, and those after the
    // sixteenth are ignored.
    for (Json::ArrayIndex i = 0; i < 16 && elements.isArray() && i < elements.size(); ++i)
        matrix[i] = elements[i].asDouble();
    return matrix;
}

/// How far the rotation of one transformation lies from that of the other, in degrees.
double turnBetween(const Mat4d<double>& from, const Mat4d<double>& to)
{
    // Normalising the rows takes out any scale. The sum is then the trace of the rotation between
    // the two, 1 + 2 cos(angle): a quarter turn gives 1, and acos(0) is 90 degrees. The clamp
    // catches sums that rounding pushes just past the range, for which acos would return NaN.
    double trace = 0;
    for (size_t row = 0; row < 3; ++row)
        trace += from.getRow(row).normalized().dot(to.getRow(row).normalized());
    return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)) * 180 / std::numbers::pi;
}

SmartPtr<Yx::Transform> transformWithUuid(const Yx::Uuid& uuid)
{
    const auto root = Yx::Models::theRoot();
    if (!root || uuid.isNil())
        return nullptr;
    // The root is compared by itself, as the whole model can be aligned too. The result is null if
    // the object is gone or is no Transform.
    return root->getUuid() == uuid ? SmartPtr<Yx::Transform>(root) : dynamicCast<Yx::Transform>(root->findObject(uuid));
}

} // namespace

String PointAlignment::nameOf(const Yx::Object& object)
{
    return isA<Yx::RootObject>(&object) ? String("the model") : Yx::quotedName(object);
}

PointAlignment& PointAlignment::the()
{
    // Lives until the program ends, which the functions posted to the UI thread rely on: they hold
    // a bare `this`.
    static PointAlignment alignment;
    return alignment;
}

// With nothing selected, the whole model is the target. Of several selected objects the first
// counts. A null result comes with a reason in `refusal`, except when no model is open, so callers
// have to test the pointer and not the text.
SmartPtr<Yx::Transform> PointAlignment::target(String& refusal)
{
    const auto selected = Yx::StateContext::current().getFirstSelectionObject();
    if (!selected)
        return Yx::Models::theRoot();
    if (const auto station = dynamicCast<Yx::PtSetObject>(selected); station && station->isPlacedWithProjectCloud()) {
        refusal = nameOf(*station) + " cannot be aligned: " + Yx::PtSetObject::PlacedWithProjectCloud;
        return nullptr;
    }
    if (auto object = dynamicCast<Yx::Transform>(selected))
        return object;
    // A model read from a file that holds no Transform around its shapes is one of these, as is a measurement.
    refusal = nameOf(*selected) + " cannot be aligned: it has no place of its own to move";
    if (const auto holder = dynamicCast<Yx::Transform>(selected->retainParent()))
        refusal += "; align " + nameOf(*holder) + ", which holds it, instead";
    refusal += ".";
    return nullptr;
}

// Everything is checked before anything changes, so a request that throws for its axes leaves a
// running alignment as it was.
void PointAlignment::start(ModelView& view, SmartPtr<Yx::Transform> object, const AlignmentRequest& request)
{
    if (!object)
        throw std::invalid_argument("Nothing to align.");
    const char* const letters = request.withPlane ? "xyz" : "xy";
    const int axesUsed = request.withPlane ? 2 : 1;
    for (int i = 0; i < axesUsed; ++i) {
        const std::string axis = request.axes[i].utf8();
        // An axis is a sign, p or n, and a letter: "nz" passes with a plane but not without. The
        // last test is needed because strchr also finds the zero that ends `letters`.
        if (axis.size() != 2 || (axis[0] != 'p' && axis[0] != 'n') || !std::strchr(letters, axis[1]) || !axis[1])
            throw std::invalid_argument("The axis " + axis + " is not one of " +
                                        (request.withPlane ? "+X, -X, +Y, -Y, +Z, -Z." : "+X, -X, +Y, -Y."));
    }
    // Only the letters are compared, since +X and -X lie on one line and span no plane.
    if (request.withPlane && request.axes[0].utf8()[1] == request.axes[1].utf8()[1])
        throw std::invalid_argument("The two axes of an alignment by three points must be different axes.");

    AlignmentHandlerBehaviour::Settings settings{{"Object", object->getUuid().toString()},
                                                 {"x", number(request.origin.x, 17)},
                                                 {"y", number(request.origin.y, 17)},
                                                 {"z", number(request.origin.z, 17)},
                                                 {"step", "0"}};
    if (request.withPlane) {
        settings["axis1"] = request.axes[0];
        settings["axis2"] = request.axes[1];
    } else {
        settings["axis"] = request.axes[0];
    }
    std::shared_ptr<AlignmentHandlerBehaviour> behaviour;
    if (request.withPlane)
        behaviour = std::make_shared<ThreePointsAlignmentBehaviour>();
    else
        behaviour = std::make_shared<TwoPointsAlignmentBehaviour>();
    // An alignment that runs still ends here, and its end is not this one's.
    m_running = false;
    view.makeActive();
    const auto handler = installTemporary<AlignmentHandler>(view, std::move(behaviour));
    // Set before the mode is configured, so that a step it reports while configuring is not
    // dropped by `receive` and its prompt already names the right object and axes.
    m_request = request;
    m_objectName = nameOf(*object);
    m_view = &view;
    m_lastStep = 0;
    // The first report is step 0, the same as m_lastStep; without this flag it would be taken for
    // a refused pick.
    m_prompted = false;
    m_running = true;
    try {
        handler->configure(settings, view.ogl());
    } catch (const std::exception& error) {
        // Cleared before the mode leaves, so that its end is not also reported as an alignment
        // left early.
        m_running = false;
        handler->leave();
        throw std::invalid_argument(std::string("The alignment could not start: ") + error.what());
    }
}

String PointAlignment::prompt(int completed) const
{
    // Escape leaves the alignment at any pick, and nothing moves.
    return withEscapeClause(pickWanted(completed));
}

// `completed` is the number of picks taken: 0 asks for the origin, 1 for the direction, and 2,
// which occurs with a plane only, for the side.
String PointAlignment::pickWanted(int completed) const
{
    const String first = axisName(m_request.axes[0]), second = axisName(m_request.axes[1]);
    const String heading = "Aligning " + m_objectName + ": ";
    switch (completed) {
    case 0: return heading + "pick the point that gets the coordinates " + coordinates(m_request.origin) + ".";
    case 1:
        return heading + "pick a point in the direction of " + first +
               (m_request.withPlane ? String(".") : String(", the height does not count."));
    default:
        return heading + "pick a point on the side of " + second + " in the plane of " + first + " and " + second + ".";
    }
}

String PointAlignment::refusal(int completed) const
{
    const String heading = "Aligning " + m_objectName + ": ";
    // Cuts the heading off by its length to put the reason between the two, so the heading here
    // must stay the same as in pickWanted and at the start of the prompt.
    const String prompted = prompt(completed).utf8().substr(heading.utf8().size());
    const String reason = completed == 0   ? "there is no point there"
                          : completed == 1 ? "that pick gives no direction from the first"
                                           : "that pick gives no plane with the first two";
    return heading + reason + "; " + prompted;
}

void PointAlignment::tell(const String& text) const
{
    if (onStatus)
        onStatus(text);
}

void PointAlignment::tellAfterTheClick(const String& text) const
{
    // The tool that levels ends with the click that levelled; a sentence told before that would go with it.
    Yx::postToUiThread([this, text] { tell(text); });
}

// The result tells whether the topic belongs here, not whether the message was of use: one that
// cannot be parsed or comes too late is still taken, and has no effect.
bool PointAlignment::receive(const String& topic, std::string_view json)
{
    if (topic != TwoPointTopic && topic != ThreePointTopic && topic != LevelledTopic)
        return false;
    Json::Value message;
    if (!Json::Reader().parse(json.data(), json.data() + json.size(), message) || !message.isObject())
        return true;
    // Comes before the test for a running alignment, because levelling needs none.
    if (topic == LevelledTopic) {
        levelled(Yx::Uuid::fromString(String(message["Object"].asString())), matrixOf(message["Before"]),
                 matrixOf(message["Transformation"]));
        return true;
    }
    const int step = message["step"].asInt();
    if (!m_running)
        return true;
    if (step == Finished) {
        m_running = false;
        tell("The alignment of " + m_objectName + " was left before its last pick; nothing moved.");
        return true;
    }
    // Completion shows as a return to step 0 from the last pick: 0, 1, 0 for two points and 0, 1,
    // 2, 0 for three. A repeated number, as in 0, 1, 1, is a refused pick, and any other change
    // gets the prompt for the new step.
    const int lastPick = m_request.withPlane ? 2 : 1;
    const bool completed = step == 0 && m_lastStep == lastPick;
    // The mode reports the same step again for a pick that it did not take.
    const bool refused = std::exchange(m_prompted, true) && step == m_lastStep;
    m_lastStep = step;
    if (!completed) {
        tell(refused ? refusal(step) : prompt(step));
        return true;
    }
    const Mat4d<double> inDesired = matrixOf(message["Transformation"]);
    const Yx::Uuid uuid = Yx::Uuid::fromString(String(message["Object"].asString()));
    // The mode is in the middle of its own input: its end and the move come after it, the move last, so that what it
    // tells stays after the mode.
    Yx::postToUiThread([this, uuid, inDesired] {
        // Cleared first, because the end of the mode just below would otherwise be told as an
        // alignment left before its last pick.
        m_running = false;
        // By the time this runs the view may be closed, or another tool may have taken the
        // alignment's place. So the pointer is looked up among the known viewers before it is
        // used, and only an alignment handler is ended.
        if (m_view && Yx::BaseViewer::isKnownViewer(m_view)) {
            if (const auto handler = m_view->getEventHandler(); dynamic_cast<AlignmentHandler*>(handler.get()))
                handler->leave();
        }
        if (!uuid.isNil())
            apply(uuid, inDesired);
    });
    return true;
}

// An object's global frame is its own transformation times its parent's, so the inverse of the
// parent's takes that part out: under a parent moved by 10 along x, a desired x of 12 becomes 2.
// The root has no parent, and the default matrix stands in.
void PointAlignment::apply(const Yx::Uuid& uuid, const Mat4d<double>& inDesired)
{
    SmartPtr<Yx::Transform> object;
    Mat4d<double> before, parentToGlobal;
    {
        const Yx::AllocMain lock;
        object = transformWithUuid(uuid);
        if (!object)
            return;
        before = object->getDTrafoOut().value_or(Mat4d<double>());
        if (const Yx::Object* parent = object->getParent())
            parentToGlobal = parent->calcTrafoTo(nullptr);
    }
    // The message gives the object's frame in global coordinates; the object keeps it in its parent's.
    object->setDTrafoOut(inDesired * parentToGlobal.inverted());
    // Keeps the object's own earlier transformation, in its parent's frame, so that undoing needs
    // no conversion.
    remember({object, before});
    if (const auto context = Yx::Models::theContext())
        context->setModified(true);
    tell("Aligned " + nameOf(*object) + "; Undo Alignment puts it back.");
}

// Moves nothing itself: the tool has turned the object before its message arrives, so what is left
// is to record the step, mark the model as modified and tell the user.
void PointAlignment::levelled(const Yx::Uuid& uuid, const Mat4d<double>& before, const Mat4d<double>& after)
{
    SmartPtr<Yx::Transform> object;
    {
        const Yx::AllocMain lock;
        object = transformWithUuid(uuid);
    }
    if (!object)
        return;
    if (before == after) {
        tellAfterTheClick(capitalised(nameOf(*object)) + " is level on that surface already; nothing turned.");
        return;
    }
    remember({object, before});
    if (const auto context = Yx::Models::theContext())
        context->setModified(true);
    const double turn = turnBetween(before, after);
    char degrees[40];
    // Below 0.0005 three decimals would print 0.000 although the object did turn. The text chosen
    // then has no placeholder, and snprintf ignores the extra argument.
    std::snprintf(degrees, sizeof degrees, turn < 0.0005 ? "less than 0.001" : "%.3f", turn);
    tellAfterTheClick("Levelled " + nameOf(*object) + ": it turned by " + String(degrees) +
                      "°; Undo Alignment puts it back.");
}

void PointAlignment::remember(Step step)
{
    // Steps whose object no longer belongs to a model are dropped here. Until then a step keeps
    // its object alive, even after it has been removed from the model.
    std::erase_if(m_undo, [](const Step& kept) { return !kept.object->findRoot(); });
    m_undo.push_back(std::move(step));
}

std::vector<PointAlignment::Step>::const_iterator PointAlignment::latestOfCurrentModel() const
{
    // A model opened after an alignment, or shown beside the aligned one, has none of its steps.
    const auto root = Yx::Models::theRoot();
    // Searches from the newest step back. Of steps for the models A, B, A, the third is found
    // while A is current and the second while B is. Without a model none matches.
    const auto latest = std::ranges::find_if(m_undo.rbegin(), m_undo.rend(), [&](const Step& step) {
        return root && step.object->findRoot() == root.get();
    });
    // The base of a reverse iterator points one past its element, hence the step back.
    return latest == m_undo.rend() ? m_undo.end() : std::prev(latest.base());
}

bool PointAlignment::canUndo() const
{
    return latestOfCurrentModel() != m_undo.end();
}

void PointAlignment::undo()
{
    const auto latest = latestOfCurrentModel();
    if (latest == m_undo.end())
        return;
    // A copy, since erasing the step makes the iterator invalid. The step is gone afterwards, so
    // the next undo takes the one before it in the same model.
    const Step step = *latest;
    m_undo.erase(latest);
    // Sets the whole earlier transformation, so a move made in some other way since the alignment
    // is undone with it.
    step.object->setDTrafoOut(step.before);
    if (const auto context = Yx::Models::theContext())
        context->setModified(true);
    tell("The alignment of " + nameOf(*step.object) + " is undone.");
}

} // namespace Host
