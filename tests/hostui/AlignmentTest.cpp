#include "Alignment.h"
#include "ObjectTree.h"
#include "model/ClippingBox.h"
#include "model/DataManager.h"
#include "model/Mesh.h"
#include "model/MeshImportDialog.h"
#include "model/ObjectNames.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/ScanImport.h"
#include "support/TempFolder.h"
#include "view3d/annotation/_3MeasureObject.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/grid/_3GridContainers.h"
#include "view3d/interaction/AlignmentHandler.h"
#include "view3d/interaction/CreateDocumentationObjectHandler.h"
#include "view3d/interaction/MeasureObject3dHandler.h"
#include "view3d/interaction/ObjectManipulationHandler.h"
#include "view3d/interaction/PickPointHandler.h"
#include "view3d/interaction/SurfaceActions.h"
#include "view3d/interaction/User.h"
#include "view3d/mesh/MeshCompiler.h"
#include "view3d/mesh/MeshFixture.h"
#include "view3d/selection/SelectionTest.h"

#include <functional>
#include <numbers>
#include <sstream>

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
    // Escape leaves it at each pick, and each sentence says so.
    EXPECT_TRUE(first.utf8().ends_with("(100, 200, 0); Escape ends.")) << first.utf8();
    click({5, 5});
    EXPECT_NE(told.back().utf8().find("no point"), std::string::npos) << told.back().utf8();
    EXPECT_NE(told.back().utf8().find("(100, 200, 0)"), std::string::npos) << "it asks again: " << told.back().utf8();
    pick({{10, 0, 5}, {10, 0, 5}});
    EXPECT_NE(told.back().utf8().find("no direction"), std::string::npos) << told.back().utf8();
    EXPECT_TRUE(told.back().utf8().ends_with("the height does not count; Escape ends.")) << told.back().utf8();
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
    EXPECT_TRUE(told.back().utf8().ends_with("; Escape ends.")) << told.back().utf8();
    EXPECT_TRUE(isAligning());
    EXPECT_EQ(*model->getDTrafoOut(), placed);
    tap(Yx::Key::Escape);
    EXPECT_FALSE(isAligning()) << "Escape leaves it";
    EXPECT_NE(told.back().utf8().find("nothing moved"), std::string::npos) << told.back().utf8();
    EXPECT_EQ(*model->getDTrafoOut(), placed);
}

/// Each sentence that names an object names it as the tree shows it: by its name, by its kind in words where it has
/// none, and by its place among siblings that share its name.
TEST_F(HostAlignment, EachSentenceNamesTheObjectAsTheTreeShowsIt)
{
    const auto box = add(make<Yx::ClippingBox>());
    const auto folder = add(make<Yx::Transform>());
    folder->setName("Station 2");
    const auto file = add(make<Yx::Transform>());
    file->setName("two.wrl");
    std::vector<SmartPtr<Yx::Transform>> shapes;
    for (int i = 0; i < 3; ++i) {
        shapes.push_back(add(make<Yx::Transform>(), file.get()));
        shapes.back()->setName("Shape");
    }
    Yx::SyncAll();
    Host::ObjectTree tree;
    tree.showModel(model);

    struct Sentence {
        const char* what;
        std::function<String(const SmartPtr<Yx::Transform>&)> say;
    };
    const Sentence sentences[] = {
        {"the alignment's prompt",
         [&](const SmartPtr<Yx::Transform>& object) {
             Host::PointAlignment::the().start(*view.host, object, {});
             return told.back();
         }},
        {"the alignment left before its last pick",
         [&](const SmartPtr<Yx::Transform>&) {
             tap(Yx::Key::Escape);
             return told.back();
         }},
        {"the levelling", [](const auto& object) { return "Levelled " + Host::PointAlignment::nameOf(*object); }},
        {"Merge Meshes' refusal", [](const auto& object) { return MeshCompiler::whyNothingMerges(object.get()); }},
    };
    struct Object {
        SmartPtr<Yx::Transform> object;
        const char* treeShows;
        const char* named;
    };
    const Object objects[] = {
        {box, "Clipping Box", "\"Clipping Box\""},
        {folder, "Station 2", "\"Station 2\""},
        {shapes[1], "Shape", "\"Shape\" (2 of 3 in \"two.wrl\")"},
    };
    for (const Object& row : objects) {
        EXPECT_FALSE(tree.findItems(row.treeShows, Qt::MatchExactly | Qt::MatchRecursive).isEmpty()) << row.treeShows;
        for (const Sentence& sentence : sentences) {
            const std::string said = sentence.say(row.object).utf8();
            EXPECT_NE(said.find(row.named), std::string::npos) << sentence.what << ": " << said;
        }
    }
}

// A VRML file of shapes without a Transform around them gives a model that has no place of its own, and shapes of
// two kinds that the tree shows under one name.
TEST_F(HostAlignment, AModelWithoutAPlaceSaysSoAndItsShapesAreCountedAsTheTreeShowsThem)
{
    const Yx::TempFolder folder;
    const std::string triangle = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] "
                                 "} coordIndex [ 0 1 2 ] } }\n";
    const auto file = folder.write("three.wrl", "#VRML V2.0 utf8\n" + triangle + triangle +
                                                    "Shape { geometry Sphere { radius 0.5 } }\n");
    Yx::theApp()->meshImport().set(Yx::MeshImportSettings::SuppressDialog, true);
    const auto imported = Yx::DataManager::the().importFile(file);
    ASSERT_EQ(imported.result, Result::Ok) << imported.failure;
    const SmartPtr<Yx::Object> three = imported.object;
    ASSERT_EQ(three->getDisplayName(), "three.wrl");
    Yx::SyncAll();
    Host::ObjectTree tree;
    tree.showModel(model);
    ASSERT_EQ(tree.findItems("Shape", Qt::MatchExactly | Qt::MatchRecursive).size(), 3);

    model->setSelection({three});
    String refusal;
    EXPECT_FALSE(Host::PointAlignment::target(refusal));
    EXPECT_EQ(refusal, "\"three.wrl\" cannot be aligned: it has no place of its own to move; align \"Models\", which "
                       "holds it, instead.");
    const auto distance = make<Yx::MeasureObject>();
    add(distance);
    model->setSelection({distance});
    EXPECT_FALSE(Host::PointAlignment::target(refusal));
    EXPECT_EQ(refusal, Yx::quotedName(*distance) +
                           " cannot be aligned: it has no place of its own to move; align the model, which holds it, "
                           "instead.");

    const Yx::AllocMain lock;
    std::vector<std::string> named;
    for (const auto& child : three->getChildren())
        named.push_back(Yx::quotedName(*child).utf8());
    EXPECT_EQ(named,
              (std::vector<std::string>{"\"Shape\" (1 of 3 in \"three.wrl\")", "\"Shape\" (2 of 3 in \"three.wrl\")",
                                        "\"Shape\" (3 of 3 in \"three.wrl\")"}));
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

/// A model of one of each kind of object, on a scanned slope of 28.3°, and a view that looks down at it. Each
/// alignment moves the model as a whole; everything in it moves with it once, in the model and in the view, and the
/// view's own grid, which lies in the model's frame, too.
class WhatAnAlignmentMoves : public ScanUser {
protected:
    using Frame = Mat4d<double>;
    using Points = std::vector<Vec3d<double>>;
    /// Where an object is, in global coordinates: points of it, or of its frame.
    using Reading = std::function<Points()>;
    struct Row {
        std::string kind;
        std::vector<std::pair<std::string, Reading>> readings;
    };

    static constexpr double Slope = 28.3 * std::numbers::pi / 180;

    WhatAnAlignmentMoves() : ScanUser(make<HostApp>())
    {
        app->init(CreateType(0), nullptr);
        Host::PointAlignment::the().onStatus = [this](const String& text) { told.push_back(text); };
        view.lookAt({0, -8, 5}, {0, 0, 0});
        model->setDTrafoOut(Mat4d<double>::translation({100, 200, 30}));
        Yx::SyncAll();
        addScan(Yx::MemoryCloud().addWall(-(across + up) * 2, across * 0.01, up * 0.01, 401, {180, 180, 180}));

        const auto station = add(make<Yx::Transform>());
        station->setDTrafoOut(Mat4d<double>::translation({-6, 4, 1}));
        ball = add(make<Yx::Sphere>(), station.get());
        ball->set(Yx::Sphere::Position, Vec3d<double>(1, 0, 0));
        ball->set(Yx::Sphere::Radius, 0.3);
        mesh = add(make<Yx::Mesh>(), station.get());
        mesh->set3dAspect(squareMesh());
        storedGrid = make<_3Grid>();
        storedGrid->init(CreateType::New, nullptr);
        storedGrid->setVisible(true);
        add(storedGrid, station.get());
        storedGrid->getGridAttrContainer()->set(_3GridAttrContainer::Position, Vec3f(0, 3, 0));
        storedGrid->getGridAttrContainer()->set(_3GridAttrContainer::Normal, Vec3f(1, 0, 0));
        box = add(make<Yx::ClippingBox>(), model->getSpecialFolder(Yx::ObjName::ClippingBoxes));
        box->setDTrafoOut(Mat4d<double>::translation({6, 4, 0}));
        box->setBoxVisible(true);
        box->enableClippingBox(false);
        note = add(make<Yx::DocumentationObject>());
        note->set(Yx::DocumentationObject::Position, Vec3d<double>(-5, 6, 2));
        measurement = add(make<Yx::MeasureObject>());
        measurement->setMeasureLine(Yx::MeasureLine::InParentFrame);
        measurement->setSimplePolygon3d({{5, 6, 2}, {5, 8, 2}});
        {
            // Made and hidden again, so that the picks see the slope alone.
            const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
            _3Grid::setDefaultInstanceVisible(&view.scene(), true);
            _3Grid::getDefaultInstance(&view.scene(), false)->attachGridToSurface({0, 0, 0.5f}, {0, 0.6f, 0.8f}, true);
            _3Grid::setDefaultInstanceVisible(&view.scene(), false);
        }
        Yx::SyncAll();
        view.frame();
    }
    ~WhatAnAlignmentMoves() override
    {
        Host::PointAlignment::the().onStatus = nullptr;
        view.host->installDefaultHandler();
    }

    /// The object's node in the view; the view's own grid is one.
    SmartPtr<_3Object> nodeFor(const Yx::Object* object) const
    {
        auto* node = dynamicCast<_3Object>(const_cast<Yx::Object*>(object));
        return node && node->isIn3Tree() ? SmartPtr<_3Object>(node) : view.nodeOf(object);
    }
    /// The frame in which the view draws the node: the transformations from it up to its scene root, which the root
    /// draws without the offset of the model.
    Frame drawnFrame(const Yx::Object* object) const
    {
        const SmartPtr<_3Object> node = nodeFor(object);
        const Yx::AllocMain lock;
        Frame frame;
        for (const Yx::Object* at = node.get(); at; at = isA<_3Root>(at) ? nullptr : at->getParent())
            frame *= at->getDTrafoOut().value_or(Frame());
        return frame * Frame::translation(view.scene().getParentTranslation());
    }
    /// The frame in which the property pages show the node's place in global coordinates.
    Frame pagesFrame(const Yx::Object* object) const
    {
        const SmartPtr<_3Object> node = nodeFor(object);
        const Yx::AllocMain lock;
        return view.host->getObjectMatrix(*node);
    }
    static Frame modelFrame(const Yx::Object& object)
    {
        const Yx::AllocMain lock;
        return object.calcTrafoTo(nullptr);
    }
    /// Its origin and the ends of its x and z axes.
    static Points pointsOf(const Frame& frame)
    {
        return {frame.transformPoint({0, 0, 0}), frame.transformPoint({1, 0, 0}), frame.transformPoint({0, 0, 1})};
    }
    /// The ends of the measurement: as the model keeps them, and as the view draws them.
    Points modelEnds() const
    {
        const Yx::AllocMain lock;
        Points ends;
        const std::optional<Yx::MeasureLine> line = measurement->getMeasureLine();
        for (const auto& end : line->polygon)
            ends.push_back(measurement->getParent()->calcTrafoTo(nullptr).transformPoint(end));
        return ends;
    }
    Points drawnEnds() const
    {
        view.frame();
        const auto node = dynamicCast<_3MeasureObject>(view.nodeOf(measurement));
        Points ends;
        for (const Vec3f& end : node->getMeasurePoints())
            ends.push_back(Vec3d<double>(end) + view.scene().getParentTranslation());
        return ends;
    }

    std::vector<Row> rows()
    {
        const auto inModelAndView = [this](const std::string& kind, const Yx::Object& object) {
            return Row{kind,
                       {{"model", [&object] { return pointsOf(modelFrame(object)); }},
                        {"drawn", [this, &object] { return pointsOf(drawnFrame(&object)); }},
                        {"pages", [this, &object] { return pointsOf(pagesFrame(&object)); }}}};
        };
        _3Grid* shown = _3Grid::getDefaultInstance(&view.scene(), false);
        return {
            inModelAndView("scan", *model->collect<Yx::PtSetObject>().at(0)),
            inModelAndView("mesh", *mesh),
            inModelAndView("shape", *ball),
            inModelAndView("stored grid", *storedGrid),
            {"shown grid",
             {{"drawn", [this, shown] { return pointsOf(drawnFrame(shown)); }},
              {"pages", [this, shown] { return pointsOf(pagesFrame(shown)); }}}},
            inModelAndView("clipping box", *box),
            inModelAndView("note", *note),
            {"measurement", {{"model", [this] { return modelEnds(); }}, {"drawn", [this] { return drawnEnds(); }}}}};
    }

    void pick(const std::vector<Vec3d<double>>& points)
    {
        for (const auto& point : points)
            click(view.pixelOf(Vec3f(point)));
        Yx::SyncAll();
        view.frame();
    }

    /// On the slope, in the model's frame as it was made.
    const Vec3d<double> across{1, 0, 0}, up{0, std::cos(Slope), std::sin(Slope)};
    SmartPtr<Yx::Sphere> ball;
    SmartPtr<Yx::Mesh> mesh;
    SmartPtr<_3Grid> storedGrid;
    SmartPtr<Yx::ClippingBox> box;
    SmartPtr<Yx::DocumentationObject> note;
    SmartPtr<Yx::MeasureObject> measurement;
    std::vector<String> told;
};

/// "" when each point lies within 0.1 mm of the one wanted, else what lies where.
std::string misplaced(const std::vector<Vec3d<double>>& points, const std::vector<Vec3d<double>>& wanted)
{
    std::ostringstream text;
    text.precision(4);
    text << std::fixed;
    const auto print = [&](const std::vector<Vec3d<double>>& list, size_t i) {
        if (i < list.size())
            text << "(" << list[i].x << ", " << list[i].y << ", " << list[i].z << ")";
        else
            text << "nothing";
    };
    for (size_t i = 0; i < std::max(points.size(), wanted.size()); ++i) {
        if (i < points.size() && i < wanted.size() && (points[i] - wanted[i]).length() < 1e-4)
            continue;
        text << " point " << i << " at ";
        print(points, i);
        text << " for ";
        print(wanted, i);
        text << ";";
    }
    return text.str();
}

/// In degrees.
double turnBetween(const Mat4d<double>& a, const Mat4d<double>& b)
{
    double worst = 0;
    for (const Vec3d<double>& axis : {Vec3d<double>(1, 0, 0), Vec3d<double>(0, 0, 1)})
        worst = std::max(worst, a.transformDirection(axis).angle(b.transformDirection(axis)));
    return worst * 180 / std::numbers::pi;
}

TEST_F(WhatAnAlignmentMoves, EachAlignmentMovesEverythingInTheModelOnceAndUndoAlignmentPutsItBack)
{
    // The picks as the user makes them, on the slope, whose corners are at 2 across and up from its centre.
    const Points onSlope{-across, across, up};
    const std::pair<std::string, std::function<void()>> alignments[] = {
        {"Level on Surface",
         [&] {
             const auto level = make<PickPointHandler>(PickPointHandler::LevelViewObjectOneClick);
             level->setTemporary(true);
             view.host->setEventHandler(level);
             pick({{0.3, 0, 0}});
         }},
        {"Level on Surface (3 Points)",
         [&] {
             pickTriangle<AlignViewObjToPickedTriangleBehavior>(true);
             pick(onSlope);
         }},
        {"Align by Two Points",
         [&] {
             Host::PointAlignment::the().start(*view.host, model, {.origin = {1, 2, 3}, .axes = {"py", "py"}});
             pick({onSlope[0], onSlope[1]});
         }},
        {"Align by Three Points",
         [&] {
             Host::PointAlignment::the().start(*view.host, model,
                                               {.withPlane = true, .origin = {0, 0, 0}, .axes = {"px", "pz"}});
             pick(onSlope);
         }},
    };
    const auto table = rows();
    const auto readAll = [&] {
        std::vector<std::vector<Points>> all;
        for (const Row& row : table) {
            all.emplace_back();
            for (const auto& reading : row.readings)
                all.back().push_back(reading.second());
        }
        return all;
    };
    const auto expectAll = [&](const std::vector<std::vector<Points>>& wanted, const std::string& when) {
        const auto now = readAll();
        for (size_t row = 0; row < table.size(); ++row) {
            for (size_t reading = 0; reading < table[row].readings.size(); ++reading)
                EXPECT_EQ(misplaced(now[row][reading], wanted[row][reading]), "")
                    << when << ": " << table[row].kind << ", " << table[row].readings[reading].first;
        }
    };

    for (const auto& [alignment, align] : alignments) {
        SCOPED_TRACE(alignment);
        const Mat4d<double> before = *model->getDTrafoOut();
        const auto was = readAll();
        align();
        const Mat4d<double> after = *model->getDTrafoOut();
        ASSERT_GT(turnBetween(before, after), 1) << "the model did not turn";
        // Everything goes where the model takes the place that it had.
        const Mat4d<double> moved = before.inverted() * after;
        auto wanted = was;
        for (auto& row : wanted) {
            for (auto& points : row) {
                for (auto& point : points)
                    point = moved.transformPoint(point);
            }
        }
        expectAll(wanted, "moved");
        ASSERT_TRUE(Host::PointAlignment::the().canUndo());
        Host::PointAlignment::the().undo();
        Yx::SyncAll();
        expectAll(was, "undone");
    }
}

/// A scan in its station folder, on the slope of 28.3°, with what a user makes on its points: a measurement between
/// two of them and a note on one. Aligning the scan or its folder, by points or by levelling, moves each of them as
/// the place that it is kept in moves.
class WhatAnAlignmentOfAPartMoves : public WhatAnAlignmentMoves {
protected:
    WhatAnAlignmentOfAPartMoves()
    {
        scanFolder = add(make<Yx::PtSetFolder>());
        scan = make<Yx::PtSetObject>();
        const Yx::MemoryCloud cloud = Yx::MemoryCloud().addWall(corner(), across * 0.01, up * 0.01, 201, {0, 0, 255});
        const auto points = make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, cloud.octree());
        // A database without a grid keeps the placement that it is given: that of the scan in the folder.
        points->setTrafoToGlobal(modelFrame(*model));
        scan->setOwnDataBase(points);
        add(scan, scanFolder.get());
        Yx::SyncAll();
        view.frame();

        view.host->setEventHandler(make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false));
        for (const Vec3d<double>& end : {onScan(0.3, 0.5), onScan(1.5, 1.2)})
            click(view.pixelOf(Vec3f(end)));
        tap(Yx::Key::Return);
        Yx::SyncAll();
        for (const auto& made : model->collect<Yx::MeasureObject>())
            if (made != measurement)
                scanMeasurement = made;

        const auto placing = make<CreateDocumentationObjectHandler>();
        placing->setTemporary(true);
        view.host->setEventHandler(placing);
        click(view.pixelOf(Vec3f(onScan(1, 1))));
        Yx::SyncAll();
        for (const auto& made : model->collect<Yx::DocumentationObject>())
            if (made != note)
                scanNote = made;
        view.host->installDefaultHandler();
        view.frame();
    }

    /// Beside the slope and in its plane, so that the picks on the slope move it as they move the slope.
    Vec3d<double> corner() const { return across * 2.2 - up; }
    /// A point of the scan's wall, `a` across and `b` up from its first corner.
    Vec3d<double> onScan(double a, double b) const { return corner() + across * a + up * b; }

    /// The ends of the scan's measurement as the model keeps them, which is what a save writes.
    Points scanMeasurementEnds() const
    {
        const Yx::AllocMain lock;
        Points ends;
        const std::optional<Yx::MeasureLine> line = scanMeasurement->getMeasureLine();
        for (const auto& end : line->polygon)
            ends.push_back(scanMeasurement->getParent()->calcTrafoTo(nullptr).transformPoint(end));
        return ends;
    }
    Points scanNotePlace() const
    {
        const Yx::AllocMain lock;
        return {scanNote->calcTrafoTo(nullptr).transformPoint(scanNote->get(Yx::DocumentationObject::Position))};
    }

    SmartPtr<Yx::PtSetFolder> scanFolder;
    SmartPtr<Yx::PtSetObject> scan;
    SmartPtr<Yx::MeasureObject> scanMeasurement;
    SmartPtr<Yx::DocumentationObject> scanNote;
};

TEST_F(WhatAnAlignmentOfAPartMoves, EachAlignmentOfAScanOrItsFolderMovesWhatWasMadeOnItsPointsAsTheirPlaceMoves)
{
    ASSERT_TRUE(scanMeasurement) << "the measurement on the scan was not made";
    ASSERT_TRUE(scanNote) << "the note on the scan was not placed";
    // Within a few pixels of the clicks, of some 3.7 cm each, and far from the other scan: a click takes the nearest
    // of the pixels closest to it, up to two pixels from it, through that pixel's centre.
    const Points clicked{onScan(0.3, 0.5), onScan(1.5, 1.2)};
    for (size_t end = 0; end < clicked.size(); ++end)
        ASSERT_LT((scanMeasurementEnds().at(end) - modelFrame(*model).transformPoint(clicked[end])).length(), 0.12)
            << "the measurement was not taken on the scan's points";
    const Points onSlope{-across, across, up};
    const std::pair<std::string, std::function<void(SmartPtr<Yx::Transform>)>> alignments[] = {
        {"Level on Surface",
         [&](SmartPtr<Yx::Transform>) {
             const auto level = make<PickPointHandler>(PickPointHandler::LevelViewObjectOneClick);
             level->setTemporary(true);
             view.host->setEventHandler(level);
             pick({{0.3, 0, 0}});
         }},
        {"Align by Two Points",
         [&](SmartPtr<Yx::Transform> object) {
             Host::PointAlignment::the().start(*view.host, object, {.origin = {1, 2, 3}, .axes = {"py", "py"}});
             pick({onSlope[0], onSlope[1]});
         }},
        {"Align by Three Points",
         [&](SmartPtr<Yx::Transform> object) {
             Host::PointAlignment::the().start(*view.host, object,
                                               {.withPlane = true, .origin = {0, 0, 0}, .axes = {"px", "pz"}});
             pick(onSlope);
         }},
    };
    const std::pair<std::string, SmartPtr<Yx::Transform>> selections[] = {{"scan", scan}, {"folder", scanFolder}};
    for (const auto& [selected, object] : selections) {
        for (const auto& [alignment, align] : alignments) {
            SCOPED_TRACE(alignment + " of the selected " + selected);
            model->setSelection({object});
            String refusal;
            const auto target = Host::PointAlignment::target(refusal);
            ASSERT_EQ(target, object) << refusal;
            // Levelling turns what the view shows, the model; the others what is selected.
            const SmartPtr<Yx::Transform> moving =
                alignment == "Level on Surface" ? SmartPtr<Yx::Transform>(model) : object;
            const Frame before = modelFrame(*moving);
            const Points measured = scanMeasurementEnds(), noted = scanNotePlace();
            const Points scanWas = pointsOf(modelFrame(*scan));
            align(target);
            const Frame moved = before.inverted() * modelFrame(*moving);
            ASSERT_GT(turnBetween(before, modelFrame(*moving)), 1) << "nothing turned";
            const auto movedAll = [&](Points points) {
                for (auto& point : points)
                    point = moved.transformPoint(point);
                return points;
            };
            EXPECT_EQ(misplaced(pointsOf(modelFrame(*scan)), movedAll(scanWas)), "") << "the scan";
            // The measurement stands on the scan's points and is kept beside the scan, in its folder.
            const bool measurementMoves = moving != scan;
            EXPECT_EQ(misplaced(scanMeasurementEnds(), measurementMoves ? movedAll(measured) : measured), "")
                << "the measurement";
            // A note placed in a view of the model is kept with the model's notes.
            EXPECT_EQ(misplaced(scanNotePlace(), moving == model ? movedAll(noted) : noted), "") << "the note";
            ASSERT_TRUE(Host::PointAlignment::the().canUndo());
            Host::PointAlignment::the().undo();
            Yx::SyncAll();
            EXPECT_EQ(misplaced(scanMeasurementEnds(), measured), "") << "undone: the measurement";
        }
    }
}

/// A measurement from a point beside the slope to an object of each kind that one can be tied to, kept in a folder of
/// its own in front of the slope: a point, a ball, an origin, a plane facing along x and a pipe running up z.
class WhatAMeasurementBetweenObjectsFollows : public WhatAnAlignmentMoves {
protected:
    struct Kind {
        const char* name;
        std::function<SmartPtr<Yx::Object3d>()> make;
        bool isSurface;
    };
    static std::vector<Kind> kinds()
    {
        return {
            {"point", [] { return SmartPtr<Yx::Object3d>(make<Yx::Point3d>()); }, false},
            {"sphere",
             [] {
                 auto ball = make<Yx::Sphere>();
                 ball->set(Yx::Sphere::Radius, 0.2);
                 return SmartPtr<Yx::Object3d>(ball);
             },
             false},
            {"origin", [] { return SmartPtr<Yx::Object3d>(make<Yx::Origin>()); }, false},
            {"plane",
             [] {
                 auto plane = make<Yx::Plane>();
                 plane->set(Yx::Plane::Normal, {1, 0, 0});
                 return SmartPtr<Yx::Object3d>(plane);
             },
             true},
            {"pipe",
             [] {
                 auto pipe = make<Yx::Pipe>();
                 pipe->set(Yx::Pipe::Axis, {0, 0, 1});
                 pipe->set(Yx::Pipe::Radius, 0.2);
                 pipe->set(Yx::Pipe::Length, 1.0);
                 return SmartPtr<Yx::Object3d>(pipe);
             },
             true},
        };
    }

    /// In global coordinates.
    static Vec3d<double> placeOf(const Yx::Object3d& object)
    {
        return object.getParent()->calcTrafoTo(nullptr).transformPoint(object.get(Yx::Object2d::Position));
    }
    /// From the fixed point to the object, worked out from where each stands: to a point-like object's centre, to a
    /// plane along its normal, to a pipe's surface square to its axis.
    double distanceByGeometry(const Yx::Object3d& object) const
    {
        const Yx::AllocMain lock;
        const Vec3d<double> from = placeOf(*fixed), centre = placeOf(object);
        const Mat4d<double> frame = object.getParent()->calcTrafoTo(nullptr);
        if (const auto* plane = dynamic_cast<const Yx::Plane*>(&object))
            return std::abs((from - centre).dot(frame.transformDirection(plane->get(Yx::Plane::Normal)).normalized()));
        if (const auto* pipe = dynamic_cast<const Yx::Pipe*>(&object)) {
            // Beyond an end, to the rim there.
            const Vec3d<double> axis = frame.transformDirection(pipe->get(Yx::Pipe::Axis)).normalized();
            const double along = (from - centre).dot(axis), halfLength = pipe->get(Yx::Pipe::Length) / 2;
            const double beyond = std::max(0.0, std::abs(along) - halfLength);
            const double across = ((from - centre) - axis * along).length() - pipe->get(Yx::Pipe::Radius);
            return std::hypot(beyond, across);
        }
        return (from - centre).length();
    }
    /// What a save writes, the stored distance and ends, against what the objects give now.
    void expectStoredFollows(const Yx::MeasureObject& made, const Yx::Object3d& object, const std::string& when) const
    {
        SCOPED_TRACE(when);
        const Yx::AllocMain lock;
        const double distance = distanceByGeometry(object);
        EXPECT_NEAR(made.get(Yx::MeasureObject::Distance), distance, 1e-6);
        // The ends are kept in the frame of the measurement's folder; the path that the objects give is global.
        const Mat4d<double> toGlobal = made.getParent()->calcTrafoTo(nullptr);
        const Yx::Polygon3d stored = made.get(Yx::MeasureObject::LinePolygon), now = made.getMeasuredPath();
        ASSERT_EQ(stored.size(), 2u);
        ASSERT_EQ(now.size(), 2u);
        for (size_t end = 0; end < 2; ++end)
            EXPECT_LT((toGlobal.transformPoint(stored[end]) - now[end]).length(), 1e-6) << "end " << end;
        EXPECT_NEAR((stored[1] - stored[0]).length(), distance, 1e-6);
    }

    SmartPtr<Yx::Transform> newSite(const Kind& kind, SmartPtr<Yx::Object3d>& object)
    {
        auto site = add(make<Yx::Transform>());
        site->setName(String("Site of the ") + kind.name);
        site->setDTrafoOut(Mat4d<double>::translation({-1.5, -2.5, 1}));
        object = add(kind.make(), site.get());
        object->set(Yx::Object2d::Position, {0.3, 0.4, 0});
        return site;
    }
    SmartPtr<Yx::MeasureObject> measureTo(const Kind& kind, const SmartPtr<Yx::Object3d>& object)
    {
        auto made = make<Yx::MeasureObject>();
        made->setMeasuredObjects(kind.isSurface ? Yx::ObjectList{fixed, object} : Yx::ObjectList{object, fixed});
        EXPECT_TRUE(made->attachToModel());
        return made;
    }
    /// Move Object's press on the object and its drag to the right and down, with the button still held.
    void startMoving(const SmartPtr<Yx::Object3d>& object)
    {
        model->setSelection({object});
        view.frame();
        const auto mover = make<ObjectTranslatingHandler>();
        mover->setTemporary(true);
        view.host->setEventHandler(mover);
        const Vec2i from = view.pixelOf(Vec3f(placeOf(*object) - modelOffset()));
        moveTo(from);
        press(Left);
        for (int step = 1; step <= 4; ++step)
            moveTo(from + Vec2i(10 * step, 5 * step));
        Yx::SyncAll();
    }
    void stopMoving()
    {
        release(Left);
        clock.advance(1);
        Yx::SyncAll();
        view.host->installDefaultHandler();
        view.frame();
    }
    /// Align by Two Points of the folder, on the slope, as the host runs it.
    void alignByTwoPoints(const SmartPtr<Yx::Transform>& folder)
    {
        model->setSelection({folder});
        Host::PointAlignment::the().start(*view.host, folder, {.origin = {1, 2, 3}, .axes = {"py", "py"}});
        pick({-across, across});
    }
    /// Level on Surface of the model by one click on the slope.
    void levelOnSurface()
    {
        model->setSelection({});
        const auto level = make<PickPointHandler>(PickPointHandler::LevelViewObjectOneClick);
        level->setTemporary(true);
        view.host->setEventHandler(level);
        pick({{0.3, 0, 0}});
    }
    void undoAlignment()
    {
        ASSERT_TRUE(Host::PointAlignment::the().canUndo());
        Host::PointAlignment::the().undo();
        Yx::SyncAll();
        view.frame();
    }
    Vec3d<double> modelOffset() const { return view.scene().getParentTranslation(); }

    SmartPtr<Yx::Point3d> fixed = [this] {
        auto point = add(make<Yx::Point3d>());
        point->set(Yx::Object2d::Position, {1.5, -2.5, 1});
        return point;
    }();
};

TEST_F(WhatAMeasurementBetweenObjectsFollows, ItsStoredDistanceAndEndsFollowEachMoveAlignmentAndUndo)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        SmartPtr<Yx::Object3d> object;
        const auto site = newSite(kind, object);
        const auto made = measureTo(kind, object);
        expectStoredFollows(*made, *object, "made");
        const Vec3d<double> placed = placeOf(*object);
        const auto expectMoved = [&](const Vec3d<double>& from, const char* what) {
            EXPECT_GT((placeOf(*object) - from).length(), 0.05) << what << " did not move it";
        };

        // Escape puts back what the drag has moved, which Move Object keeps no other undo of.
        startMoving(object);
        expectMoved(placed, "Move Object");
        expectStoredFollows(*made, *object, "while moved");
        tap(Yx::Key::Escape);
        Yx::SyncAll();
        EXPECT_LT((placeOf(*object) - placed).length(), 1e-6) << "Escape";
        expectStoredFollows(*made, *object, "the drag put back");
        stopMoving();

        startMoving(object);
        stopMoving();
        expectMoved(placed, "Move Object");
        expectStoredFollows(*made, *object, "moved");
        const Vec3d<double> moved = placeOf(*object);

        for (const auto& [alignment, align] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
                 {"the site aligned by two points", [&] { alignByTwoPoints(site); }},
                 {"the model levelled", [&] { levelOnSurface(); }}}) {
            align();
            expectMoved(moved, alignment);
            expectStoredFollows(*made, *object, alignment);
            undoAlignment();
            EXPECT_LT((placeOf(*object) - moved).length(), 1e-6) << "Undo Alignment";
            expectStoredFollows(*made, *object, std::string(alignment) + ", undone");
        }

        // Made after an alignment that is then undone, it stores the place that the object returns to.
        alignByTwoPoints(site);
        const auto later = measureTo(kind, object);
        undoAlignment();
        expectStoredFollows(*later, *object, "made while aligned, the alignment undone");

        {
            const Yx::AllocMain lock;
            for (const auto& measurement : {made, later})
                measurement->getParent()->rmChild(measurement.get());
            model->rmChild(site.get());
        }
        view.frame();
    }
}

} // namespace
} // namespace Yx3d
