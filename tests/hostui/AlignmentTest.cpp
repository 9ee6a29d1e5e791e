#include "Alignment.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/ScanImport.h"
#include "view3d/interaction/AlignmentHandler.h"
#include "view3d/interaction/SurfaceActions.h"
#include "view3d/interaction/User.h"

namespace Yx3d {
namespace {

/// Hands the mode's messages to the alignment, as the host's application does.
struct HostApp : Yx::AppInterface {
    bool hasMessageSink() const override { return true; }
    void sendMessage(const String& topic, const std::vector<uint8_t>& payload, const String&) override
    {
        Host::PointAlignment::the().receive(
            topic, std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
    }
};

/// Two sphere targets of a station at (10, 0, 5) and (10, 4, 5), seen from beside them.
class HostAlignment : public User {
protected:
    HostAlignment()
    {
        hostApp->init(CreateType(0), nullptr);
        Yx::Models::the()->setAppInterface(hostApp);
        Host::PointAlignment::the().onStatus = [this](const String& text) { told.push_back(text); };
        view.lookAt({20, 2, 5}, {10, 2, 5});
        station->setName("Station");
        add(station);
        for (const Vec3d<double>& centre : {Vec3d<double>(10, 0, 5), Vec3d<double>(10, 4, 5)}) {
            const auto ball = make<Yx::Sphere>();
            ball->set(Yx::Sphere::Position, centre);
            ball->set(Yx::Sphere::Radius, 0.3);
            add(ball, station.get());
            targets.push_back(ball);
        }
        view.frame();
    }
    ~HostAlignment() override
    {
        Host::PointAlignment::the().onStatus = nullptr;
        Yx::Models::the()->setAppInterface(app);
    }

    /// In global coordinates.
    static Vec3d<double> placeOf(const Yx::Sphere& target)
    {
        return target.getParent()->calcTrafoTo(nullptr).transformPoint(target.get(Yx::Sphere::Position));
    }
    bool isAligning() const { return dynamic_cast<AlignmentHandler*>(handler().get()) != nullptr; }
    bool modified() const { return Yx::Models::theContext()->isModified(); }

    void pick(const std::vector<Vec3d<double>>& points)
    {
        for (const auto& point : points)
            click(view.pixelOf(Vec3f(point)));
        Yx::SyncAll();
        view.frame();
    }

    const SmartPtr<HostApp> hostApp = make<HostApp>();
    const SmartPtr<Yx::Transform> station = make<Yx::Transform>();
    std::vector<SmartPtr<Yx::Sphere>> targets;
    std::vector<String> told;
};

TEST_F(HostAlignment, TwoPicksMoveTheSelectedObjectIntoTheFrameTheyDefineAndUndoPutsItBack)
{
    model->setSelection({station});
    String refusal;
    const auto object = Host::PointAlignment::target(refusal);
    ASSERT_EQ(object, station);
    Yx::Models::theContext()->setModified(false);
    Host::PointAlignment::the().start(*view.host, object, {.origin = {1, 2, 3}, .axes = {"ny", "py"}});
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told.back().utf8().find("(1, 2, 3)"), std::string::npos) << told.back().utf8();

    pick({{10, 0, 5}});
    EXPECT_EQ(Yx::StateContext::current().getFirstSelectionObject(), station) << "a pick leaves the selection alone";
    EXPECT_NE(told.back().utf8().find("-Y"), std::string::npos) << "what the second pick gives: " << told.back().utf8();
    EXPECT_FALSE(modified()) << "nothing moves before the last pick";
    EXPECT_LT((placeOf(*targets[0]) - Vec3d<double>(10, 0, 5)).length(), 1e-9);

    pick({{10, 4, 5}});
    // The first target gets the coordinates asked, the second lies 4 along -y from it, and up stays up.
    EXPECT_LT((placeOf(*targets[0]) - Vec3d<double>(1, 2, 3)).length(), 1e-6);
    EXPECT_LT((placeOf(*targets[1]) - Vec3d<double>(1, -2, 3)).length(), 1e-6);
    EXPECT_TRUE(modified());
    EXPECT_FALSE(isAligning()) << "the mode has ended";
    EXPECT_EQ(Yx::StateContext::current().getFirstSelectionObject(), station) << "the aligned object stays selected";
    EXPECT_NE(told.back().utf8().find("\"Station\""), std::string::npos) << told.back().utf8();

    ASSERT_TRUE(Host::PointAlignment::the().canUndo());
    Host::PointAlignment::the().undo();
    EXPECT_LT((placeOf(*targets[0]) - Vec3d<double>(10, 0, 5)).length(), 1e-9);
    EXPECT_LT((placeOf(*targets[1]) - Vec3d<double>(10, 4, 5)).length(), 1e-9);
    EXPECT_FALSE(Host::PointAlignment::the().canUndo());
}

TEST_F(HostAlignment, AnAlignmentIsUndoneOnlyInTheModelThatItMoved)
{
    const auto aligned = Yx::Models::theContext();
    Host::PointAlignment::the().start(*view.host, model, {.origin = {1, 2, 3}, .axes = {"px", "py"}});
    pick({{10, 0, 5}, {10, 4, 5}});
    const auto movedRoot = model->getDTrafoOut();
    ASSERT_TRUE(movedRoot);
    ASSERT_TRUE(Host::PointAlignment::the().canUndo());

    // A model opened after it, as File > Open makes one, has no alignment to undo, and Undo Alignment changes nothing.
    const auto opened = Yx::Models::the()->newContext();
    opened->makeCurrent();
    EXPECT_FALSE(Host::PointAlignment::the().canUndo());
    told.clear();
    Host::PointAlignment::the().undo();
    EXPECT_EQ(model->getDTrafoOut(), movedRoot);
    EXPECT_FALSE(opened->isModified());
    EXPECT_TRUE(told.empty());

    aligned->makeCurrent();
    ASSERT_TRUE(Host::PointAlignment::the().canUndo());
    Host::PointAlignment::the().undo();
    EXPECT_LT((placeOf(*targets[0]) - Vec3d<double>(10, 0, 5)).length(), 1e-9);
    Yx::Models::the()->rmContext(opened->getId());
}

TEST_F(HostAlignment, ThreePicksTurnTheModelWithNothingSelectedAndAnObjectThatCannotMoveIsRefused)
{
    String refusal;
    const auto object = Host::PointAlignment::target(refusal);
    ASSERT_EQ(object, SmartPtr<Yx::Transform>(model));
    Host::PointAlignment::the().start(*view.host, object,
                                      {.withPlane = true, .origin = {0, 0, 0}, .axes = {"px", "pz"}});
    const auto ball = make<Yx::Sphere>();
    ball->set(Yx::Sphere::Position, Vec3d<double>(10, 0, 7));
    ball->set(Yx::Sphere::Radius, 0.3);
    add(ball, station.get());
    view.frame();
    // The second pick gives +x, the third the side of +z, and +x becomes +y.
    pick({{10, 0, 5}, {10, 0, 7}});
    EXPECT_TRUE(isAligning()) << "one pick is still to come";
    pick({{10, 4, 5}});
    EXPECT_LT(placeOf(*targets[0]).length(), 1e-6);
    EXPECT_LT((placeOf(*ball) - Vec3d<double>(2, 0, 0)).length(), 1e-6);
    EXPECT_LT((placeOf(*targets[1]) - Vec3d<double>(0, 0, 4)).length(), 1e-6);
    Host::PointAlignment::the().undo();
    EXPECT_LT((placeOf(*ball) - Vec3d<double>(10, 0, 7)).length(), 1e-9);

    // A measurement has no place of its own to move.
    const auto distance = make<Yx::MeasureObject>();
    add(distance);
    model->setSelection({distance});
    EXPECT_FALSE(Host::PointAlignment::target(refusal));
    EXPECT_NE(refusal.utf8().find("cannot be aligned"), std::string::npos);
    // Two axes of one letter are refused before the mode starts.
    EXPECT_THROW(Host::PointAlignment::the().start(*view.host, station, {.withPlane = true, .axes = {"px", "nx"}}),
                 std::invalid_argument);
    EXPECT_FALSE(isAligning());
}

TEST_F(HostAlignment, APickThatGivesNoPointNoDirectionOrNoPlaneIsRefusedAndTheFirstPickGoesToTheOrigin)
{
    // The model's own origin lies away from the global one, and a first click lands beside everything.
    model->setDTrafoOut(Mat4d<double>::translation({1000, 2000, 0}));
    view.frame();
    Yx::Models::theContext()->setModified(false);
    String refusal;
    const auto object = Host::PointAlignment::target(refusal);
    ASSERT_EQ(object, SmartPtr<Yx::Transform>(model));
    Host::PointAlignment::the().start(*view.host, object, {.origin = {100, 200, 0}, .axes = {"px", "py"}});
    const String first = told.back();
    click({5, 5});
    EXPECT_NE(told.back().utf8().find("no point"), std::string::npos) << told.back().utf8();
    EXPECT_NE(told.back().utf8().find("(100, 200, 0)"), std::string::npos) << "it asks again: " << told.back().utf8();
    pick({{10, 0, 5}, {10, 0, 5}});
    EXPECT_NE(told.back().utf8().find("no direction"), std::string::npos) << told.back().utf8();
    EXPECT_FALSE(modified()) << "nothing has moved";
    EXPECT_TRUE(isAligning());
    pick({{10, 4, 5}});
    EXPECT_FALSE(isAligning());
    EXPECT_LT((placeOf(*targets[0]) - Vec3d<double>(100, 200, 0)).length(), 1e-6);
    EXPECT_LT((placeOf(*targets[1]) - Vec3d<double>(104, 200, 0)).length(), 1e-6);
    Host::PointAlignment::the().undo();

    // By three points, on one spot.
    const Mat4d<double> placed = *model->getDTrafoOut();
    Host::PointAlignment::the().start(*view.host, object, {.withPlane = true, .axes = {"px", "pz"}});
    pick({{10, 0, 5}, {10, 0, 5}});
    EXPECT_NE(told.back().utf8().find("no direction"), std::string::npos) << told.back().utf8();
    pick({{10, 4, 5}, {10, 4, 5}});
    EXPECT_NE(told.back().utf8().find("no plane"), std::string::npos) << told.back().utf8();
    EXPECT_TRUE(isAligning());
    EXPECT_EQ(*model->getDTrafoOut(), placed);
    tap(Yx::Key::Escape);
    EXPECT_FALSE(isAligning()) << "Escape leaves it";
    EXPECT_NE(told.back().utf8().find("nothing moved"), std::string::npos) << told.back().utf8();
    EXPECT_EQ(*model->getDTrafoOut(), placed);
}

/// Levels the view's object on a plane that the test chooses.
struct LevelOnPlane : AlignViewObjToPickedPointOneClickBehavior {
    using AlignViewObjToPickedPointOneClickBehavior::alignViewObjectToPlane;
    using AlignViewObjToPickedPointOneClickBehavior::AlignViewObjToPickedPointOneClickBehavior;
};

TEST_F(HostAlignment, LevellingSaysByHowMuchItTurnedTheModelAndUndoAlignmentPutsItBack)
{
    const auto level = make<ManipulatingHandler>(HandlerType::PickPoint);
    level->setTemporary(true);
    view.host->setEventHandler(level);
    LevelOnPlane behaviour(*level);
    behaviour.alignNormalDirection = true;
    behaviour.setOglViewer(&view.ogl());
    const Mat4d<double> placed = Mat4d<double>::translation({1, 2, 3});
    model->setDTrafoOut(placed);
    Yx::Models::theContext()->setModified(false);

    // A surface that faces the viewer, who looks down along -x, 36.87 degrees off level.
    view.lookAt({20, 2, 9}, {10, 2, 5});
    behaviour.alignViewObjectToPlane({0.6f, 0, 0.8f});
    Yx::SyncAll();
    EXPECT_NE(told.back().utf8().find("Levelled the model: it turned by 36.870°"), std::string::npos)
        << told.back().utf8();
    EXPECT_TRUE(modified());
    // The same surface, level now: what turns is rounding.
    const Mat4d<double> levelled = *model->getDTrafoOut();
    behaviour.alignViewObjectToPlane({0, 0, 1});
    Yx::SyncAll();
    EXPECT_NE(told.back().utf8().find("it turned by less than 0.001°"), std::string::npos) << told.back().utf8();
    Host::PointAlignment::the().undo();
    EXPECT_EQ(*model->getDTrafoOut(), levelled);
    Host::PointAlignment::the().undo();
    EXPECT_EQ(*model->getDTrafoOut(), placed);
    EXPECT_FALSE(Host::PointAlignment::the().canUndo());
    view.host->installDefaultHandler();
}

TEST_F(HostAlignment, AStationOfAProjectCloudIsRefusedAndAScanWithItsOwnPointsIsAligned)
{
    for (const bool project : {true, false}) {
        SCOPED_TRACE(project);
        const auto site = Yx::importSampleSite(*context, {.points = 3'000, .stations = 2}, {.projectCloud = project});
        const auto station = site->collect<Yx::PtSetObject>().at(0);
        model->setSelection({station});
        String refusal;
        const auto object = Host::PointAlignment::target(refusal);
        if (project) {
            EXPECT_FALSE(object);
            EXPECT_EQ(refusal, "\"" + station->getName() +
                                   "\" cannot be aligned: a station of a project cloud shares its points with the "
                                   "other stations and is placed only with them, by their folder.");
        } else {
            EXPECT_EQ(object, SmartPtr<Yx::Transform>(station));
        }
    }
}

} // namespace
} // namespace Yx3d
