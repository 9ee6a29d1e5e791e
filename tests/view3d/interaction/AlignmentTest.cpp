/*
 * Drives point alignment, in which picks in a 3D view build a frame and the model's transformation
 * into the desired one is sent to the host application as JSON. The fixture puts a recording host
 * in place of the usual one for as long as a test runs, so the tests that run the mode judge it by
 * the messages it sent, by the cursor and by the visual in the scene. Other tests call the frame,
 * the settings reader and the pick function directly, without a handler. A running mode is
 * installed and configured first, then clicked through, and ended by replacing its handler, by
 * Escape or by a configured step of -1.
 */
#include "view3d/selection/SelectionTest.h"

#include "model/RootObject.h"
#include "view3d/interaction/PointAlignmentBehaviours.h"
#include "view3d/scene/_3Root.h"

#include <json/reader.h>
#include <json/value.h>

namespace Yx3d {
namespace {

using Texts = AlignmentHandlerBehaviour::Settings;
using Two = TwoPointsAlignmentBehaviour;
using Three = ThreePointsAlignmentBehaviour;

struct Message {
    std::string topic, text, contentType;
};

/// A host that keeps what it is sent.
struct RecordingApp : Yx::AppInterface {
    bool hasMessageSink() const override { return true; }
    void sendMessage(const String& topic, const std::vector<uint8_t>& payload, const String& contentType) override
    {
        // The payload is taken byte for byte, so whatever ends the text, such as the newline that
        // a test looks for, is still there to be checked.
        messages.push_back({topic.utf8(), std::string(payload.begin(), payload.end()), contentType.utf8()});
    }
    std::vector<Message> messages;
};

Json::Value parsed(const std::string& text)
{
    Json::Value value;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    // After a text that does not parse, the test is marked as failed but runs on with whatever the
    // value holds.
    EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
    return value;
}

Mat4d<double> transformationOf(const Message& message)
{
    // Held as a copy, not as a reference, because the parsed document is a temporary that is gone
    // after this statement.
    const Json::Value elements = parsed(message.text)["Transformation"];
    Mat4d<double> matrix;
    // The sixteen numbers are taken in the order in which the matrix indexes its own elements.
    // Since the array is const, an element that is missing reads as null and so as 0, which then
    // shows up as a wrong transformation and not as an error here.
    for (Json::ArrayIndex i = 0; i < 16; ++i)
        matrix[i] = elements[i].asDouble();
    return matrix;
}

class Alignment : public ScanUser {
protected:
    Alignment()
    {
        recorder->init(CreateType(0), nullptr);
        Yx::Models::the()->setAppInterface(recorder);
    }
    // Puts the fixture's usual host back. The body of a destructor runs before the members are
    // destroyed, so the recorder is still alive when it is replaced.
    ~Alignment() override { Yx::Models::the()->setAppInterface(app); }

    // Valid settings for two points, which the tests change one entry at a time: the picked origin
    // is to land on (1, 2, 3), and the picked direction is to become the axis named. The tests for
    // three points erase "axis" and set "axis1" and "axis2" in its place.
    Texts settings(const char* axis = "px") const
    {
        return {{"x", "1"}, {"y", "2"}, {"z", "3"}, {"axis", axis}, {"Object", uuid()}, {"step", "0"}};
    }
    String uuid() const { return model->getUuid().toString(); }

    // Installs the handler before configuring it, so the first message, with step 0, is already
    // recorded when this returns. The behaviour belongs to the handler: the raw pointer that tests
    // get from getBehaviour() must not be used once the handler is gone.
    template <class Behaviour>
    SmartPtr<AlignmentHandler> start(Texts values)
    {
        auto handler = make<AlignmentHandler>(std::make_shared<Behaviour>());
        handler->setTemporary(true);
        view.host->setEventHandler(handler);
        handler->configure(values, view.ogl());
        return handler;
    }

    std::vector<int> steps() const
    {
        std::vector<int> found;
        for (const Message& message : recorder->messages)
            found.push_back(parsed(message.text)["step"].asInt());
        return found;
    }

    // Initialised before the constructor's body runs, which hands it to the models.
    const SmartPtr<RecordingApp> recorder = make<RecordingApp>();
};

// The picks lie 4 apart along y, and the desired axis is +x. So (10, 0, 5) must go to (1, 2, 3)
// and (10, 4, 5) to (1 + 4, 2, 3) = (5, 2, 3): a quarter turn about z and a shift, without
// scaling.
TEST_F(Alignment, TwoPicksOnSphereTargetsReportTheModelInTheNewFrame)
{
    view.lookAt({20, 2, 5}, {10, 2, 5});
    addBall({10, 0, 5}, 0.3);
    addBall({10, 4, 5}, 0.3);
    auto handler = start<Two>(settings());
    EXPECT_EQ(cursor(), Yx::CursorId::PickFirstPoint);
    click(view.pixelOf({10, 0, 5}));
    EXPECT_EQ(cursor(), Yx::CursorId::PickSecondPoint);
    click(view.pixelOf({10, 4, 5}));
    // The test gives up its own reference first, so that it does not keep the handler alive when
    // the host replaces it. The closing message is expected after that.
    handler.reset();
    view.host->installDefaultHandler();

    // In order: the configuration, the first pick, the second pick, which wraps round to step 0,
    // and the end of the mode, reported as 255.
    EXPECT_EQ(steps(), (std::vector<int>{0, 1, 0, 255}));
    for (const Message& message : recorder->messages) {
        EXPECT_EQ(message.topic, "TwoPointAlignment");
        EXPECT_EQ(message.contentType, "application/json");
        // The order of the keys is checked in the raw text, as a parsed Json::Value sorts its
        // members by name. With the three positions ascending and the last of them found, the
        // other two must have been found as well.
        const size_t object = message.text.find("\"Object\""), trafo = message.text.find("\"Transformation\""),
                     step = message.text.find("\"step\"");
        EXPECT_TRUE(object < trafo && trafo < step && step != std::string::npos) << message.text;
        EXPECT_EQ(parsed(message.text)["Object"].asString(), uuid().utf8());
        EXPECT_EQ(message.text.back(), '\n');
    }
    // Must stop the test on failure, since the next line indexes the third message, the one sent
    // after both picks.
    ASSERT_EQ(recorder->messages.size(), 4u);
    const Mat4d<double> trafo = transformationOf(recorder->messages[2]);
    EXPECT_LT((trafo.transformPoint({10, 0, 5}) - Vec3(1, 2, 3)).length(), 1e-9);
    EXPECT_LT((trafo.transformPoint({10, 4, 5}) - Vec3(5, 2, 3)).length(), 1e-9);
    // Two points leave the turn about their own line open; it is settled by keeping the model
    // upright, so z maps to z.
    EXPECT_LT((trafo.transformDirection({0, 0, 1}) - Vec3(0, 0, 1)).length(), 1e-9);
}

TEST_F(Alignment, TheVisualShowsTheAxesFromTheOriginAndLeavesWithTheMode)
{
    view.lookAt({20, 2, 5}, {10, 2, 5});
    addBall({10, 0, 5}, 0.3);
    addBall({10, 4, 5}, 0.3);
    auto handler = start<Two>(settings());
    click(view.pixelOf({10, 0, 5}));
    click(view.pixelOf({10, 4, 5}));
    auto* behaviour = static_cast<Two*>(handler->getBehaviour());
    const auto visual = behaviour->getRepresentation().visual;
    ASSERT_TRUE(visual);
    // The visual's points are relative to the scene's parent translation, which has to be added
    // before they can be compared with global coordinates. Directions, such as the axes below,
    // need no such shift.
    const Vec3 offset = view.scene().getParentTranslation();
    EXPECT_LT((visual->point(0) + offset - Vec3(10, 0, 5)).length(), 1e-4);
    EXPECT_LT((visual->point(1) + offset - Vec3(10, 4, 5)).length(), 1e-4);
    // The desired x axis lies along the picked direction, y turned a right angle from it about z.
    EXPECT_LT((visual->getXAxis() - Vec3(0, 1, 0)).length(), 1e-9);
    // The cross product of z and x: (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
    EXPECT_LT((visual->getYAxis() - Vec3(-1, 0, 0)).length(), 1e-9);
    // Writes a picture to look at only if the variable names a folder; no expectation depends on
    // it.
    if (const char* folder = std::getenv("YX3D_PICTURES"))
        Yx::ImageIO::saveImage(*view.host->takePicture(), std::filesystem::path(folder) / "alignment.png");

    // The step is back at the origin: the next pick moves it, and the direction's point moves along.
    addBall({10, 1, 6}, 0.3);
    click(view.pixelOf({10, 1, 6}));
    EXPECT_EQ(behaviour->getConfig().step, 1);
    EXPECT_LT((visual->point(0) + offset - Vec3(10, 1, 6)).length(), 1e-4);
    // The distance between the two points is kept from the earlier picks, so the second now stands
    // at (10, 5, 6), where nothing was clicked.
    EXPECT_LT((visual->point(1) - visual->point(0) - Vec3(0, 4, 0)).length(), 1e-4);
    EXPECT_LT((behaviour->getSelectedCS().origin - Vec3(10, 1, 6)).length(), 1e-4);
    EXPECT_TRUE(visual->getParent());
    handler.reset();
    view.host->installDefaultHandler();
    EXPECT_FALSE(visual->getParent());
}

// A refused pick still sends a message, but its step does not advance. The four messages are thus
// the configuration (0), the background (0 again), the origin (1) and the vertical direction (1
// again). From (10, 0, 5) to (10, 0, 7) the direction is (0, 0, 2), which has no horizontal part
// to turn the model by.
TEST_F(Alignment, APickOfNothingOrOfADirectionStraightAboveTheOriginIsRefusedAndReportedWithTheSameStep)
{
    // The camera looks along the x axis that the visual draws from the origin: the axis is no surface to pick.
    view.lookAt({20, 0, 6}, {10, 0, 6});
    addBall({10, 0, 5}, 0.3);
    addBall({10, 0, 7}, 0.3);
    auto handler = start<Two>(settings());
    auto* behaviour = static_cast<Two*>(handler->getBehaviour());
    click({5, 5});
    EXPECT_EQ(behaviour->getConfig().step, 0) << "the background gives no origin";
    click(view.pixelOf({10, 0, 5}));
    EXPECT_LT((behaviour->getSelectedCS().origin - Vec3(10, 0, 5)).length(), 1e-6);
    click(view.pixelOf({10, 0, 7}));
    EXPECT_EQ(behaviour->getSelectedCS().axis2, Vec3(1, 0, 0)) << "the direction stays as it was";
    EXPECT_EQ(behaviour->getConfig().step, 1) << "and is asked for again";
    EXPECT_EQ(steps(), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(cursor(), Yx::CursorId::PickSecondPoint);
    tap(Yx::Key::Escape);
    EXPECT_FALSE(dynamic_cast<AlignmentHandler*>(view.host->getEventHandler().get())) << "Escape ends the mode";
}

// Step 0 sets the origin, step 1 the first axis and step 2 the second. An update that returns
// false must leave the frame as it was; one that succeeds must leave both axes of unit length and
// at right angles.
TEST_F(Alignment, ThreePointsKeepAnOrthonormalFrameAndCycleThroughThreeSteps)
{
    using Frame = Three::SelectedCS;
    using Point = Three::Current;
    Frame frame;
    ASSERT_TRUE(frame.update(0, Point({1, 1, 1})));
    const Vec3 before = frame.axis1;
    EXPECT_FALSE(frame.update(1, Point({1, 1, 1}))) << "a first axis from the origin to itself";
    EXPECT_EQ(frame.axis1, before);
    // From the origin (1, 1, 1) the direction is (0, 2, 0), normalised to (0, 1, 0). The second
    // axis pointed that way, so it has to give way for the frame to stay orthonormal.
    EXPECT_TRUE(frame.update(1, Point({1, 3, 1}))) << "along the second axis as it was";
    EXPECT_EQ(frame.axis1, Vec3(0, 1, 0));
    for (const auto& [step, point] : {std::pair{1, Vec3(3, 2, 1.5)}, std::pair{2, Vec3(0, 4, -2)}}) {
        EXPECT_TRUE(frame.update(uint8_t(step), Point(point)));
        EXPECT_NEAR(frame.axis1.length(), 1, 1e-12);
        EXPECT_NEAR(frame.axis2.length(), 1, 1e-12);
        EXPECT_NEAR(frame.axis1.dot(frame.axis2), 0, 1e-12);
    }
    // The point is built from the origin (1, 1, 1), which the updates of the axes have not moved.
    // What remains of its direction at a right angle to the first axis is zero, so it gives no
    // second axis.
    EXPECT_FALSE(frame.update(2, Point(Vec3(1, 1, 1) + frame.axis1 * 3))) << "along the first axis";
    EXPECT_EQ(Three::cycle(0), 1);
    EXPECT_EQ(Three::cycle(1), 2);
    EXPECT_EQ(Three::cycle(2), 0);
    EXPECT_EQ(Two::cycle(0), 1);
    EXPECT_EQ(Two::cycle(1), 0);
}

TEST_F(Alignment, SettingsAreReadStrictlyAndAFailedReadChangesNothing)
{
    // What the reader lets pass: keys in any case, a blank before a number, and characters after
    // the two that name an axis. The step is cut to eight bits, so 256 becomes 0, just as -1
    // becomes 255 further down.
    Texts mixedCase{{"X", " 1.5"}, {"Y", "2"}, {"z", "3"}, {"AXIS", "pxq"}, {"object", uuid()}, {"Step", "256"}};
    const auto read = Two::Config::readConfig(mixedCase);
    EXPECT_EQ(read.x, 1.5);
    EXPECT_EQ(read.axes[0], Two::Config::PlusX);
    EXPECT_EQ(read.step, 0);
    EXPECT_EQ(read.object, model);

    // An object that exists but cannot be aligned: its id is refused with the same error as an id
    // that nobody has.
    const auto sphere = add(make<Yx::Sphere>());
    // Each row spoils a single entry of otherwise valid settings, so the error can only come from
    // that entry. A blank after a number is refused although one before it is not, and the value
    // of an axis, unlike its key, must be in lower case.
    const std::pair<Texts, std::string> failures[] = {
        {{{"x", "1.5 "}}, "Could not parse 'origin' for the configuration object."},
        {{{"x", "1.5m"}}, "Could not parse 'origin' for the configuration object."},
        {{{"x", ""}}, "Could not parse 'origin' for the configuration object."},
        // So far away that the frame's products overflow.
        {{{"x", "-1e308"}}, "Could not parse 'origin' for the configuration object."},
        {{{"z", "2e12"}}, "Could not parse 'origin' for the configuration object."},
        {{{"axis", "pz"}}, "Supplied wrong argument to TwoPointsAlignmentBehaviour::Axis readAxis"},
        {{{"axis", "Px"}}, "Supplied wrong argument to TwoPointsAlignmentBehaviour::Axis readAxis"},
        {{{"Object", Yx::Uuid::generate().toString()}}, "Could not find object passed in configuration."},
        {{{"Object", sphere->getUuid().toString()}}, "Could not find object passed in configuration."},
        {{{"Object", "nonsense"}}, "Could not parse 'Object' for the configuration object."},
        {{{"step", "x"}}, "Could not parse 'Step' for the configuration object."},
    };
    for (const auto& [change, error] : failures) {
        Texts values = settings();
        for (const auto& [key, value] : change)
            values[key] = value;
        try {
            Two::Config::readConfig(values);
            // Reached only if nothing was thrown. It records a failure without leaving the loop,
            // so the remaining rows are still tried.
            ADD_FAILURE() << "no error for " << change.begin()->second.utf8();
        } catch (const std::invalid_argument& thrown) {
            EXPECT_EQ(thrown.what(), error);
        }
    }
    Texts missing = settings();
    missing.erase("z");
    // A missing key is told apart from a malformed value by the type of the exception.
    EXPECT_THROW(Two::Config::readConfig(missing), std::out_of_range);
    EXPECT_THROW(Three::Config::readAxis("pw"), std::invalid_argument);
    EXPECT_EQ(Three::Config::readAxis("nz"), Three::Config::MinusZ);
    Texts farButSound = settings();
    // Just inside the range, with 2e12 refused above: large coordinates as such are no error.
    farButSound["x"] = "-1e12";
    EXPECT_EQ(Two::Config::readConfig(farButSound).x, -1e12);

    auto handler = start<Two>(settings());
    auto* behaviour = static_cast<Two*>(handler->getBehaviour());
    // The axis is valid and differs from the current one, while x is broken. Had the settings been
    // applied one by one, the axis could have become PlusY before the error.
    Texts bad = settings("py");
    bad["x"] = "oops";
    EXPECT_THROW(handler->configure(bad, view.ogl()), std::invalid_argument);
    EXPECT_EQ(behaviour->getConfig().axes[0], Two::Config::PlusX);
    EXPECT_EQ(behaviour->getConfig().x, 1);

    const size_t sent = recorder->messages.size();
    Texts finish = settings();
    finish["step"] = "-1";
    handler->configure(finish, view.ogl());
    EXPECT_EQ(behaviour->getConfig().step, 255);
    EXPECT_EQ(recorder->messages.size(), sent) << "the end of the mode is not reported by the configuration";
    EXPECT_NE(view.host->getEventHandler(), handler);
}

TEST_F(Alignment, TwoAxesAlongOneLineAreRefusedAsAWrongAxis)
{
    // Swaps the single axis of the valid settings for the two that three points need.
    const auto threePoints = [&](const char* first, const char* second) {
        Texts values = settings();
        values.erase("axis");
        values["axis1"] = first;
        values["axis2"] = second;
        return values;
    };
    // The same axis twice, and opposite ones in either order: neither pair spans a plane, so no
    // frame follows from it.
    for (const auto& [first, second] : {std::pair{"px", "px"}, {"px", "nx"}, {"nz", "pz"}}) {
        try {
            Three::Config::readConfig(threePoints(first, second));
            ADD_FAILURE() << "no error for " << first << " and " << second;
        } catch (const std::invalid_argument& thrown) {
            EXPECT_STREQ(thrown.what(), "Supplied wrong argument to ThreePointsAlignmentBehaviour::Axis readAxis");
        }
    }
    const auto sound = Three::Config::readConfig(threePoints("nz", "py"));
    EXPECT_EQ(sound.axes[0], Three::Config::MinusZ);
    EXPECT_EQ(sound.axes[1], Three::Config::PlusY);
}

TEST_F(Alignment, ASphereInFrontOfTheScanGivesItsCentreAndAPlaneIsNoTarget)
{
    // The wall lies at y = 0 and the ball's front at -0.3 - 0.2 = -0.5, facing the camera. The
    // click meets that front, yet the result must be the centre, 0.2 behind it.
    addScan(wall({0, 0, 0}, 3, {200, 0, 0}));
    addBall({0, -0.3, 0}, 0.2);
    const auto onSphere = pickAlignmentPoint(view.pixelOf({0, -0.5, 0}), &view.ogl());
    ASSERT_TRUE(onSphere.hit);
    EXPECT_LT((onSphere.point - Vec3(0, -0.3, 0)).length(), 1e-6);

    const auto plane = make<Yx::Plane>();
    plane->set(Yx::Plane::Position, Vec3(0.8, -0.5, 0.8));
    plane->set(Yx::Plane::Normal, Vec3(0, -1, 0));
    add(plane);
    view.frame();
    // The click is 0.1 off the plane's position in both x and z, about 0.14 away. A pick that
    // snapped to the position would give a distance of 0 and fail the check against 0.05.
    const auto onPlane = pickAlignmentPoint(view.pixelOf({0.9, -0.5, 0.9}), &view.ogl());
    ASSERT_TRUE(onPlane.hit);
    EXPECT_GT((onPlane.point - Vec3(0.8, -0.5, 0.8)).length(), 0.05) << "a surface, not the plane's origin";

    // Turns the camera away from everything in the scene, so there is neither a target nor a
    // surface under the pixel.
    view.lookAt({0, -10, 0}, {0, -20, 0});
    view.frame();
    EXPECT_FALSE(pickAlignmentPoint(Middle, &view.ogl()).hit);
}

TEST_F(Alignment, ATargetFartherThanTheSurfaceLosesToIt)
{
    // The camera looks down +y at a wall of scan points at y = 0; the balls stand half out of it, behind.
    addScan(wall({0, 0, 0}, 3, {200, 0, 0}));
    // Its centre, one radius nearer, is 0.01 behind the surface: within the margin, so the ball wins.
    addBall({-0.6, 0.21, 0}, 0.2);
    // 0.08 behind: the surface wins.
    addBall({0.6, 0.28, 0}, 0.2);
    const auto near = pickAlignmentPoint(view.pixelOf({-0.6, 0, 0}), &view.ogl());
    ASSERT_TRUE(near.hit);
    EXPECT_LT((near.point - Vec3(-0.6, 0.21, 0)).length(), 1e-6);
    const auto far = pickAlignmentPoint(view.pixelOf({0.6, 0, 0}), &view.ogl());
    ASSERT_TRUE(far.hit);
    // The centre lies at y = 0.28, far outside this tolerance, so taking it by mistake cannot
    // pass. Together the two balls place the margin between 0.01 and 0.08.
    EXPECT_NEAR(far.point.y, 0, 0.02) << "the surface's point, not the centre behind it";
    EXPECT_LT((far.point - Vec3(0.6, 0, 0)).length(), 0.05);
}

// Does without start(), which installs before it configures. Here the message goes out at once,
// while the visual has to wait for the activation and is then made from the settings stored
// before.
TEST_F(Alignment, ConfiguredBeforeItIsActivatedItReportsAndShowsItsFrameOnActivation)
{
    auto handler = make<AlignmentHandler>(std::make_shared<Three>());
    Texts values = settings();
    values.erase("axis");
    values["axis1"] = "px";
    values["axis2"] = "nz";
    handler->configure(values, view.ogl());
    EXPECT_EQ(steps(), std::vector<int>{0});
    EXPECT_EQ(recorder->messages[0].topic, "ThreePointAlignment");
    auto* behaviour = static_cast<Three*>(handler->getBehaviour());
    EXPECT_FALSE(behaviour->getRepresentation().visual);
    handler->setTemporary(true);
    view.host->setEventHandler(handler);
    ASSERT_TRUE(behaviour->getRepresentation().visual);
    EXPECT_EQ(behaviour->getRepresentation().visual->getParent(), &view.scene());
}

} // namespace
} // namespace Yx3d
