#include "StatusLine.h"
#include "Commands.h"
#include "PromptLabel.h"
#include "model/ClippingBox.h"
#include "model/DlgBase.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/PtSetObject.h"
#include "support/MemoryCloud.h"
#include "view3d/interaction/ManipulatingHandler.h"
#include "view3d/interaction/PickPointHandler.h"
#include "view3d/interaction/User.h"
#include "view3d/selection/SelectBrush3dHandler.h"
#include "view3d/selection/SelectPoly3dHandler.h"
#include "view3d/selection/SelectPoly3dHandlerNew.h"
#include "window/Keys.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <gmock/gmock.h>

namespace Yx3d {
namespace {

/// Hands what the tools say to a status line, and tells it when a tool changes, as the host's application does.
struct StatusApp : Yx::AppInterface {
    void showStatusText(const String& text) override { line.show(text, Host::StatusLine::currentTool()); }
    void eventHandlerChanged(Yx::BaseViewer&) override { line.toolChanged(); }

    Host::StatusLine line;
};

/// A wall fills the view, so that every click lands on a surface.
class ToolSentences : public User {
protected:
    ToolSentences() : User(Yx::ViewerRole::Main, make<StatusApp>()) { addWall(); }

    String shown() const { return static_cast<StatusApp&>(*app).line.text(); }
    bool shows(const char* text) const { return shown().contains(text); }

    /// A tool that waits for a click without a word.
    static constexpr const char* Silent = "a tool that says nothing";
    /// The pick of the centre that the view turns about, which no command of the host's starts.
    static constexpr const char* RotationPoint = "a pick of the rotation point";

    /// As the host runs a command: on the view that had the last input.
    void run(const char* command, TestView* in = nullptr)
    {
        TestView& at = in ? *in : view;
        at.host->makeActive();
        at.host->makeInputViewer();
        // The polygon and brush tools, whose commands belong with the others of points, and Fly to Point, whose
        // command belongs with the ways of moving.
        if (command == std::string_view(Silent))
            Host::installTemporary<ManipulatingHandler>(*at.host, HandlerType::PickPoint);
        else if (command == std::string_view(RotationPoint))
            Host::installTemporary<PickPointHandler>(*at.host, PickPointHandler::SetRotationPt);
        else if (command == std::string_view("Fly to Point"))
            Host::installTemporary<PickPointHandler>(*at.host, PickPointHandler::SetCameraPosToPt);
        else if (command == std::string_view("Select with Brush"))
            Host::installTemporary<SelectBrush3dHandler>(*at.host, HandlerType::Flying);
        else if (command == std::string_view("Select with Polygon"))
            Host::installTemporary<SelectPoly3dHandlerNew>(*at.host, HandlerType::Flying);
        else if (command == std::string_view("Delete in Polygon"))
            Host::installTemporary<SelectPoly3dHandler>(*at.host, HandlerType::Flying);
        else
            Host::runCommand(command);
    }
    /// A click that a tool of the view takes, at a spot of the wall of its own.
    void clickWall(int index) { click(Middle + Vec2i(30 * index - 30, 20 * (index % 2))); }
    /// As `click` does, in any view.
    void clickIn(TestView& at, Vec2i pixel)
    {
        Yx::InputState::setCursorPos(at.surface->clientToScreen(pixel));
        Yx::InputState::setKeyDown(Left, true);
        at.host->getEventHandler()->OnLButtonDown(flags(), pixel);
        Yx::InputState::setKeyDown(Left, false);
        at.host->getEventHandler()->OnLButtonUp(flags(), pixel);
    }
};

enum class Ending {
    Escape,
    AnotherTool,   ///< One that says nothing itself.
    ItsWork,       ///< The click, or the third, that the tool waits for.
    ItsViewCloses, ///< As when another file is opened.
};

TEST_F(ToolSentences, EachToolsSentenceGoesWithTheTool)
{
    const struct {
        const char* command;
        const char* says;
        int clicksOfItsWork = 0; ///< 0 for a tool that goes on after its clicks.
        bool pressFirst = false; ///< What it says comes with a press.
    } tools[] = {
        {"View3d:LevelViewObjectOneClick", "Level on Surface: click on a surface to level by it", 1},
        {"View3d:AlignCamToPlaneNormalOneClick", "Look at Surface: click on a surface", 1},
        {"View3d:AttachGridToSurfaceOneClick", "Grid on Surface: click on a surface", 1},
        {"View3d:CreateClippingBoxOnSurfaceOneClick", "Clipping Box on Surface: click on a surface", 1},
        {"View3d:LevelViewObject", "Level on Surface (3 Points): click the first of three points", 3},
        {"View3d:AlignCamToPlaneNormal", "Look at Surface (3 Points): click the first of three points", 3},
        {"View3d:AttachGridToSurface", "Grid on Surface (3 Points): click the first of three points", 3},
        {"View3d:CreateClippingBoxOnSurface", "Clipping Box on Surface (3 Points): click the first", 3},
        {"View3d:SetReferencePoint", "Set Reference Points: click"},
        {"View3d:CreateDocumentationObject", "Place Documentation: click where the documentation goes", 1},
        {"Select with Brush", "Select with Brush: drag over the points"},
        {"Select with Polygon", "Select with Polygon: click the corners"},
        {"Delete in Polygon", "Delete in Polygon: click the corners"},
        {"View3d:Measure", "Measurement: Click to start"},
        {"View3d:MeasureObjects", "Measurement: Click a point, a sphere or an origin to start"},
        {"View3d:ObjectTranslating", "Move Object: nothing is selected"},
        {"View3d:ObjectRotating", "Turn Object: nothing is selected"},
        {"View3d:ObjectRolling", "Roll Object: nothing is selected"},
        {"View3d:ObjectRotatingX", "Turn Object about X: nothing is selected"},
        {"View3d:ObjectRotatingY", "Turn Object about Y: nothing is selected"},
        {"View3d:ObjectRotatingZ", "Turn Object about Z: nothing is selected"},
        {"View3d:PlaceGrid", "Place Grid at Point: click where the grid's origin goes", 1},
        {"Fly to Point", "Fly to Point: click the point to fly to", 1},
        {RotationPoint, "Rotation Point: click the point for the view to turn about", 1},
    };
    for (const auto& tool : tools) {
        for (const Ending ending : {Ending::Escape, Ending::AnotherTool, Ending::ItsWork, Ending::ItsViewCloses}) {
            if (ending == Ending::ItsWork && !tool.clicksOfItsWork)
                continue;
            SCOPED_TRACE(testing::Message() << tool.command << ", ending " << int(ending));
            // The wall faces the camera again, after a levelling or a look at it.
            model->setDTrafoOut(Mat4d<double>());
            view.lookAt(Vec3d<double>(Start));
            // A clipping box on the surface is selected as it is made.
            model->setSelection({});
            std::optional<TestView> other;
            if (ending == Ending::ItsViewCloses)
                other.emplace(Size);
            // A grid to place, in the view that the tool runs in.
            run("Overview:ShowGrid", other ? &*other : nullptr);
            run(tool.command, other ? &*other : nullptr);
            if (tool.pressFirst)
                clickIn(other ? *other : view, Middle);
            ASSERT_TRUE(shows(tool.says)) << shown().utf8();
            EXPECT_TRUE(shown().utf8().ends_with("; Escape ends.")) << shown().utf8();

            switch (ending) {
            case Ending::Escape: tap(Yx::Key::Escape); break;
            case Ending::AnotherTool: run(Silent); break;
            case Ending::ItsWork:
                for (int pick = 0; pick < tool.clicksOfItsWork; ++pick)
                    clickWall(pick);
                Yx::SyncAll();
                break;
            case Ending::ItsViewCloses: other->host->destroyWindow(); break;
            }
            EXPECT_FALSE(shows(tool.says)) << shown().utf8();
            if (ending != Ending::ItsViewCloses) {
                EXPECT_EQ(handler() != view.host->getNavigationHandler(), ending == Ending::AnotherTool);
                // Back to the navigation that a view has from its start, but for a rotation point that has been
                // picked, which the view examines about from then on.
                const bool examinesAboutThePick = tool.command == RotationPoint && ending == Ending::ItsWork;
                if (ending != Ending::AnotherTool) {
                    EXPECT_EQ(view.host->getEventHandlerType(),
                              examinesAboutThePick ? HandlerType::Examining : HandlerType::ExaminingAndFlying);
                }
            }

            // Nothing brings it back: neither the end of the next tool nor another view.
            view.host->makeActive();
            view.host->installDefaultHandler();
            const TestView another(Size);
            EXPECT_FALSE(shows(tool.says)) << shown().utf8();
        }
    }
}

// The foot of a quick view tells what its own tool waits for, and nothing of the tools of the other views.
TEST_F(ToolSentences, AViewsOwnToolsSentenceIsTheOnlyOneForThatView)
{
    const auto& line = static_cast<StatusApp&>(*app).line;
    TestView other(Size);
    const Yx::Uuid here = view.host->getUuid(), there = other.host->getUuid();

    run("View3d:LevelViewObjectOneClick");
    EXPECT_TRUE(line.textFor(here).contains("Level on Surface: click on a surface")) << line.textFor(here).utf8();
    EXPECT_TRUE(line.textFor(there).isEmpty()) << line.textFor(there).utf8();
    tap(Yx::Key::Escape);

    run("View3d:LevelViewObjectOneClick", &other);
    EXPECT_TRUE(line.textFor(there).contains("Level on Surface: click on a surface")) << line.textFor(there).utf8();
    EXPECT_TRUE(line.textFor(here).isEmpty()) << line.textFor(here).utf8();

    // A sentence of no view's tool, such as the alignment's, is for the main window alone: the other view's foot
    // keeps what its own tool, still running, waits for.
    static_cast<StatusApp&>(*app).line.show("Aligned the model", {});
    EXPECT_TRUE(line.textFor(here).isEmpty()) << line.textFor(here).utf8();
    EXPECT_TRUE(line.textFor(there).contains("Level on Surface: click on a surface")) << line.textFor(there).utf8();
}

TEST_F(ToolSentences, APickOfThreePointsSaysWhichComesNext)
{
    for (const char* command : {"View3d:LevelViewObject", "View3d:AlignCamToPlaneNormal", "View3d:AttachGridToSurface",
                                "View3d:CreateClippingBoxOnSurface"}) {
        SCOPED_TRACE(command);
        run(command);
        EXPECT_TRUE(shows("click the first of three points on a surface")) << shown().utf8();
        clickWall(0);
        EXPECT_TRUE(shows("click the second of three points on a surface")) << shown().utf8();
        EXPECT_TRUE(shows("; Escape ends.")) << shown().utf8();
        clickWall(1);
        EXPECT_TRUE(shows("click the third of three points on a surface")) << shown().utf8();
        tap(Yx::Key::Escape);
    }
}

// Escape clears what a tool has begun where it has something to clear, and else ends the tool; at every step the
// prompt says which the next Escape does.
TEST_F(ToolSentences, EachPromptSaysWhatTheNextEscapeDoes)
{
    constexpr const char* Ends = "; Escape ends.";
    constexpr const char* StartsOver = "; Escape starts over.";
    const struct {
        const char* command;
        int clicks;
        bool closes; ///< A double click follows the clicks.
        const char* then;
        bool goesOn; ///< The tool still runs after the Escape.
    } steps[] = {
        {"Select with Polygon", 1, false, StartsOver, true},
        {"Select with Polygon", 2, false, StartsOver, true},
        {"Select with Polygon", 2, true, Ends, false},
        {"Delete in Polygon", 1, false, StartsOver, true},
        {"Delete in Polygon", 2, false, StartsOver, true},
        {"Delete in Polygon", 2, true, Ends, false},
        {"View3d:Measure", 1, false, Ends, false},
        {"View3d:LevelViewObject", 1, false, Ends, false},
        {"View3d:CreateClippingBoxOnSurface", 2, false, Ends, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.command << ", " << step.clicks << " clicks"
                                        << (step.closes ? ", closed" : ""));
        run(step.command);
        const std::string title = shown().utf8().substr(0, shown().utf8().find(':'));
        EXPECT_THAT(shown().utf8(), testing::EndsWith(Ends));
        for (int index = 0; index < step.clicks; ++index)
            clickWall(index);
        if (step.closes)
            doubleClick(Middle + Vec2i(0, 60));
        EXPECT_THAT(shown().utf8(), testing::StartsWith(title + ":"));
        EXPECT_THAT(shown().utf8(), testing::EndsWith(step.then));
        tap(Yx::Key::Escape);
        EXPECT_EQ(handler() != view.host->getNavigationHandler(), step.goesOn);
        if (step.goesOn) {
            EXPECT_THAT(shown().utf8(), testing::StartsWith(title + ":"));
            EXPECT_THAT(shown().utf8(), testing::EndsWith(Ends));
            tap(Yx::Key::Escape);
            EXPECT_EQ(handler(), view.host->getNavigationHandler()) << "a second Escape ends the tool";
        }
    }
}

TEST_F(ToolSentences, AClickOfASurfaceToolWhereNothingIsDrawnSaysWhyNothingHappened)
{
    // Away from the wall nothing is drawn. Beside that way, also away from the wall, stands a scanned wall, which a
    // clipping box at the origin that keeps what is inside it cuts away.
    const Vec3d<double> away = Vec3d<double>(Start) * 2.0, toTheScan{-8, -15, 0};
    const auto scan = make<Yx::PtSetObject>();
    const Yx::MemoryCloud cloud =
        Yx::MemoryCloud().addWall({-11, -15, -3}, {0.02, 0, 0}, {0, 0, 0.02}, 301, {0, 200, 0});
    scan->setOwnDataBase(make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, cloud.octree()));
    add(scan);
    const auto box = add(make<Yx::ClippingBox>(), model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true));
    app->set(Yx::AppInterface::GlobalClipping, true);
    const auto look = [&](const Vec3d<double>& target, bool clipping) {
        box->enableClippingBox(clipping);
        model->setSelection({});
        Yx::SyncAll();
        view.frame();
        view.lookAt(Vec3d<double>(Start), target);
        view.frame();
    };
    const struct {
        const char* where;
        Vec3d<double> target;
    } places[] = {
        {"nothing in the view", away},
        {"nothing in the view, a clipping box on", away},
        {"a clipping box has cut the scan away", toTheScan},
    };
    for (const auto& place : places) {
        const bool clipping = place.target == toTheScan || std::string_view(place.where).ends_with("box on");
        for (const char* command :
             {"View3d:LevelViewObjectOneClick", "View3d:AttachGridToSurfaceOneClick",
              "View3d:AlignCamToPlaneNormalOneClick", "View3d:CreateClippingBoxOnSurfaceOneClick",
              "View3d:LevelViewObject", "View3d:AttachGridToSurface", "View3d:AlignCamToPlaneNormal",
              "View3d:CreateClippingBoxOnSurface", "View3d:PlaceGrid", "Fly to Point", RotationPoint}) {
            SCOPED_TRACE(testing::Message() << command << ", " << place.where);
            look(place.target, clipping);
            run("Overview:ShowGrid");
            run(command);
            const std::string title = shown().utf8().substr(0, shown().utf8().find(':'));
            click(Middle);
            EXPECT_TRUE(shows((title + ": nothing is drawn where you clicked").c_str())) << shown().utf8();
            EXPECT_EQ(shows("a clipping box may have cut the points away"), clipping) << shown().utf8();
            EXPECT_TRUE(shows("; Escape ends.")) << shown().utf8();
            EXPECT_NE(handler(), view.host->getNavigationHandler()) << "the tool waits for another click";
            tap(Yx::Key::Escape);
        }
    }
    // Without the box the scan is under the click, and the tool takes it.
    look(toTheScan, false);
    run("View3d:AlignCamToPlaneNormalOneClick");
    click(Middle);
    EXPECT_FALSE(shows("nothing is drawn")) << shown().utf8();
    tap(Yx::Key::Escape);
}

TEST_F(ToolSentences, ASentenceToldAfterItsToolHasEndedIsNotShown)
{
    run("View3d:LevelViewObjectOneClick");
    const Host::StatusLine::Tool teller = Host::StatusLine::currentTool();
    tap(Yx::Key::Escape);
    auto& line = static_cast<StatusApp&>(*app).line;
    line.show("Level on Surface: click on a surface to level by it; Escape ends.", teller);
    EXPECT_FALSE(shows("Level on Surface")) << shown().utf8();
}

// A window narrower than the sentence shows its start with a sign that it goes on, and the whole in the tip; the
// sentence does not make the window wider.
TEST(PromptLabel, ShowsThePromptWholeWhereItFitsAndElseCutWithTheWholeInItsTip)
{
    Host::PromptLabel label;
    const QString prompt = "Select with Polygon: click the corners around the points, and double click the last one "
                           "to select the points inside; Escape ends.";
    label.setPrompt(prompt);
    label.show();
    const int whole = label.fontMetrics().horizontalAdvance(prompt) + 2 * label.margin() + 10;
    for (const int width : {whole, whole / 3, whole}) {
        SCOPED_TRACE(width);
        label.resize(width, label.sizeHint().height());
        QCoreApplication::processEvents();
        const bool fits = width == whole;
        EXPECT_EQ(label.text() == prompt, fits) << label.text().toStdString();
        EXPECT_EQ(label.toolTip(), fits ? QString() : prompt);
        if (!fits) {
            EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
            EXPECT_TRUE(prompt.startsWith(label.text().chopped(1))) << label.text().toStdString();
        }
    }
    EXPECT_EQ(label.minimumSizeHint().width(), 0);
    // A new sentence fits the width that the label has.
    label.resize(whole / 3, label.sizeHint().height());
    QCoreApplication::processEvents();
    label.setPrompt("Ready");
    EXPECT_EQ(label.text(), "Ready");
    EXPECT_TRUE(label.toolTip().isEmpty());
}

/// What a command chosen while an object mode runs does to the mode.
enum class ForTheMode {
    Ends,    ///< It takes the view's clicks, or gives them to another way of moving: the mode ends first.
    Keeps,   ///< It changes what the view draws, or where from, and the mode goes on.
    NotHere, ///< It is not offered in this view with a ball selected, or not in each row.
};

/// The object modes by their switches, with the title that their prompts begin with.
constexpr std::pair<const char*, const char*> ObjectModes[] = {
    {"View3d:ObjectTranslating", "Move Object:"},       {"View3d:ObjectRotating", "Turn Object:"},
    {"View3d:ObjectRolling", "Roll Object:"},           {"View3d:ObjectRotatingX", "Turn Object about X:"},
    {"View3d:ObjectRotatingY", "Turn Object about Y:"}, {"View3d:ObjectRotatingZ", "Turn Object about Z:"},
};

/// A scanned wall behind the ball, so that the commands of points are offered too.
class CommandsInAnObjectMode : public ToolSentences {
protected:
    CommandsInAnObjectMode()
    {
        const Yx::MemoryCloud cloud =
            Yx::MemoryCloud().addWall({-3, 2, -3}, {0.05, 0, 0}, {0, 0, 0.05}, 121, {0, 200, 0});
        scan->setOwnDataBase(make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, cloud.octree()));
        add(scan);
        model->setSelection({ball});
        run("Quickview:ObjectType#Sphere");
    }

    bool runsObjectMode() const
    {
        const auto mode = dynamicCast<ManipulatingHandler>(view.host->getNavigationHandler());
        return mode && mode->isObjectMode() && handler() == mode;
    }
    bool isEnabled(const char* command) const
    {
        const Yx::Command* found = Yx::UIDispatcher::getCommand(command);
        return found && found->evaluate(Host::commandContext(*found, view.host)).isEnabled();
    }

    const SmartPtr<Yx::Sphere> ball = addBall({0, -3, 0}, 0.5);
    const SmartPtr<Yx::PtSetObject> scan = make<Yx::PtSetObject>();
};

// Every command of the menus and the tool bar, chosen in an object mode: those that take the view's clicks for a tool
// of their own or another way of moving end the mode, and their own sentence shows; those that change only how the
// view draws, its projection or where its camera stands leave the mode running, and its prompt stays.
TEST_F(CommandsInAnObjectMode, OnlyACommandThatTakesTheClicksEndsTheMode)
{
    using enum ForTheMode;
    const struct {
        const char* command;
        ForTheMode mode;
        const char* says = nullptr; ///< What shows after it, where that is not the mode's prompt.
        bool onTheModel = false;    ///< Chosen with nothing selected, so that it works on the whole model.
        bool afterAMove = false;    ///< Chosen once the camera has moved and come to rest.
    } commands[] = {
        // View
        {"View3d:ShowOverlays", Keeps},
        {"Overview:SetNavigationMode#FollowMe", NotHere},
        {"Overview:SetNavigationMode#Navigate", Keeps},
        {"View3d:Examine", Ends},
        {"View3d:ToggleNavigationMode", Ends},
        {"View3d:ToggleWalkMode", Ends},
        {"View3d:Measure", Ends, "Measurement: Click to start"},
        {"View3d:MeasureObjects", Ends, "Measurement: Click a point, a sphere or an origin to start"},
        {"View3d:CreateDocumentationObject", Ends, "Place Documentation: click where the documentation goes"},
        {"View3d:AlignCamToPlaneNormal", Ends, "Look at Surface (3 Points): click the first of three points"},
        {"View3d:AlignCamToPlaneNormalOneClick", Ends, "Look at Surface: click on a surface"},
        {"View3d:LevelViewObject", Ends, "Level on Surface (3 Points): click the first of three points"},
        {"View3d:LevelViewObjectOneClick", Ends, "Level on Surface: click on a surface"},
        {"View3d:AttachGridToSurface", Ends, "Grid on Surface (3 Points): click the first of three points"},
        {"View3d:AttachGridToSurfaceOneClick", Ends, "Grid on Surface: click on a surface"},
        {"View3d:CreateClippingBoxOnSurface", Ends, "Clipping Box on Surface (3 Points): click the first"},
        {"View3d:CreateClippingBoxOnSurfaceOneClick", Ends, "Clipping Box on Surface: click on a surface"},
        {"View3d:TwoPointAlignment", Ends, nullptr, true},
        {"View3d:ThreePointAlignment", Ends, nullptr, true},
        {"Host:UndoAlignment", NotHere},
        {"View3d:Properties", Keeps},
        {"Host:OpenQuickView", NotHere},
        // Camera
        {"View3d:ViewAll", Keeps},
        {"View3d:CameraUndoMove", Keeps, nullptr, false, true},
        {"View3d:CameraAttachToPt", Ends, "Fly to Point: click the point to fly to"},
        {"Camera3d:ToggleCameraPerspOrtho", Keeps},
        {"Overview:SetCamDirMode#Top", Keeps},
        {"Overview:SetCamDirMode#Front", Keeps},
        {"Overview:SetCamDirMode#Back", Keeps},
        {"Overview:SetCamDirMode#Left", Keeps},
        {"Overview:SetCamDirMode#Right", Keeps},
        {"Camera3d:ActivateNextViewingDirection", Keeps},
        {"Camera3d:ActivatePrevViewingDirection", Keeps},
        {"Overview:ViewAll", Keeps},
        // Points
        {"PointSize:One", Keeps},
        {"PointSize:Two", Keeps},
        {"PointSize:Three", Keeps},
        {"PointSize:Distance", Keeps},
        {"GapFiller:Toggle", Keeps},
        {"SuperSampling:Toggle", Keeps},
        {"Points:SelectBrush", Ends, "Select with Brush: drag over the points"},
        {"Points:SelectPolygon", Ends, "Select with Polygon: click the corners"},
        {"Points:DeletePolygon", Ends, "Delete in Polygon: click the corners"},
        {"Points:SelectionMode#New", Keeps},
        {"Points:SelectionMode#Add", Keeps},
        {"Points:SelectionMode#Remove", Keeps},
        {"Points:SelectionMode#Intersect", Keeps},
        {"Selected3d:Delete", NotHere},
        {"Selected3d:Invert", NotHere},
        {"Selected3d:UndoDelete", NotHere},
        {"Selected3d:RedoDelete", NotHere},
        // Effects
        {"Effect:EyeDome", Keeps},
        {"Effect:AmbientOcclusion", Keeps},
        {"Effect:ColorByHeight", Keeps},
        {"View3d:ToggleTomograph", Keeps},
        // Object
        {"_3Object:ToggleVisible", Keeps},
        {"View3d:ToggleBetweenManipulators", NotHere},
        {"Object3D:ManipulatorUndo", NotHere},
        {"Object3D:ManipulatorRedo", NotHere},
        {"Object3D:ManipulatorUndoAll", NotHere},
        {"Object3D:ManipulatorScaleUp", NotHere},
        {"Object3D:ManipulatorScaleDown", NotHere},
        {"_3Mesh:Merge", NotHere},
        {"_3Mesh:ToggleWireFrame", NotHere},
        {"_3MeshFit:Match", NotHere},
        {"_3MeshFit:MatchAll", NotHere},
        {"_3Object:Properties", Keeps},
        {"_3Object:FitProperties", NotHere},
        {"_3Object:Material", Keeps},
        {"Object:MatchObject", NotHere},
        {"_3Object:TextureTool", Keeps},
        {"ClippingBox:CreateAlongAxis", NotHere},
        // Grid
        {"Grid3d:Show", Keeps},
        {"Grid3d:_3RasterGridStyle", Keeps},
        {"Grid3d:_3DistanceGridStyle", Keeps},
        {"Grid3d:Finer", Keeps},
        {"Grid3d:Coarse", Keeps},
        {"Grid3d:Layer", Keeps},
        {"Grid3d:AttachToCamera", Keeps},
        {"Grid3d:AttachToObject", Keeps},
        {"Grid3d:Detach", Keeps},
        {"Grid3d:Properties", Keeps},
        {"Grid3d:Store", Keeps},
        {"View3d:PlaceGrid", Ends, "Place Grid at Point: click where the grid's origin goes"},
        {"Overview:ShowGrid", Keeps},
        {"Overview:HideGrid", Keeps},
        {"_3Grid:Create", Keeps},
        {"_3Grid:ToggleVisible", NotHere},
        {"_3DistanceGrid:Create", Keeps},
        {"_3DistanceGrid:Properties", Keeps},
        {"_3DistanceGrid:Remove", Keeps},
        {"View3d:SetReferencePoint", Ends, "Set Reference Points: click"},
        // Quick View, whose identification of spheres takes clicks in any view
        {"Quickview:Identify", Ends},
        // What belongs to a scan's own view is not offered in this one.
        {"Quickview:Circle", NotHere},
        {"Quickview:Ellipse", NotHere},
        {"Quickview:Rectangle", NotHere},
        {"Quickview:Polygon", NotHere},
        {"Quickview:Line", NotHere},
        {"Quickview:Measure", NotHere},
        {"Quickview:Pipe", NotHere},
        {"Quickview:IntersectionPoint", NotHere},
        {"View3d:ManualWhiteBalancing", NotHere},
        {"Host:DeleteObjects", Keeps},
    };
    // Every command is in the table, but for the modes' own switches, which the table of ways to end a mode tries, and
    // those that no menu shows: the manipulator's tools that float beside the tree, and Quick View's choices.
    for (const Yx::Command* command : Yx::UIDispatcher::getCommands()) {
        const std::string id = command->getId().utf8();
        const bool listed = std::ranges::any_of(commands, [&](const auto& row) { return id == row.command; });
        const bool aModesSwitch = std::ranges::any_of(ObjectModes, [&](const auto& mode) { return id == mode.first; });
        const bool withoutEntry = id.starts_with("Quickview:ObjectType") || id.starts_with("Host:HideFloating") ||
                                  id.starts_with("Host:ShowFloating");
        EXPECT_TRUE(listed || aModesSwitch || withoutEntry) << id << " is in no row";
    }

    // The table for Move Object; for the other modes, a command of each kind.
    const std::string_view eachKind[] = {"View3d:LevelViewObjectOneClick",  "Points:SelectBrush",
                                         "View3d:ToggleWalkMode",           "Effect:EyeDome",
                                         "Camera3d:ToggleCameraPerspOrtho", "View3d:ViewAll"};
    for (const auto& [mode, title] : ObjectModes) {
        for (const auto& row : commands) {
            if (mode != ObjectModes[0].first && !std::ranges::count(eachKind, row.command))
                continue;
            SCOPED_TRACE(std::string(mode) + " then " + row.command);
            model->setSelection(row.onTheModel ? Yx::SelectionList() : Yx::SelectionList{ball});
            view.host->installDefaultHandler();
            run("Overview:ShowGrid");
            if (row.afterAMove) {
                view.frame();
                view.lookAt(Vec3d<double>(Start) * 1.5);
                view.frame();
            }
            run(mode);
            ASSERT_TRUE(runsObjectMode());
            if (row.mode == NotHere)
                continue;
            ASSERT_TRUE(isEnabled(row.command));
            // The alignments ask for their settings first, which are taken as they stand.
            QTimer::singleShot(0, [] {
                if (auto* asking = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    asking->accept();
            });
            run(row.command);
            QCoreApplication::processEvents();
            EXPECT_EQ(runsObjectMode(), row.mode == Keeps);
            if (row.says) {
                EXPECT_TRUE(shows(row.says)) << "shows: " << shown().utf8();
            } else if (row.mode == Keeps) {
                EXPECT_THAT(shown().utf8(), testing::StartsWith(title));
            } else {
                EXPECT_FALSE(shows(title)) << "the mode's prompt is gone: " << shown().utf8();
            }
            for (const auto& dialog : Yx::DlgBase::getDlgList())
                dialog->closeWindow();
            // The next row finds the view and the ball as this one did.
            if (const Yx::Command* command = Yx::UIDispatcher::getCommand(row.command);
                row.mode == Keeps &&
                command->evaluate(Host::commandContext(*command, view.host)).switchability == Yx::Switchability::On)
                run(row.command);
            if (!ball->retainParent())
                add(ball);
        }
    }
}

enum class Navigation { Examining, Flying, Walking };

// The view examines, flies or walks as it did before the mode, however the mode ends: Escape, a tool and that
// tool's end, the mode's own switch, or another mode and then its Escape.
TEST_F(CommandsInAnObjectMode, TheModesEndGivesBackTheNavigationFromBeforeIt)
{
    const struct {
        Navigation before;
        const char* choose; ///< Null for the navigation of the view's start.
        int type;
    } navigations[] = {
        {Navigation::Examining, nullptr, HandlerType::ExaminingAndFlying},
        {Navigation::Flying, "View3d:ToggleNavigationMode", HandlerType::Flying},
        {Navigation::Walking, "View3d:ToggleWalkMode", HandlerType::Walking},
    };
    const struct {
        const char* way;
        std::function<void(const char* mode)> end;
    } endings[] = {
        {"Escape", [&](const char*) { tap(Yx::Key::Escape); }},
        {"a tool, and its Escape",
         [&](const char*) {
             run("View3d:LevelViewObjectOneClick");
             tap(Yx::Key::Escape);
         }},
        {"the Measure tool, and its own switch",
         [&](const char*) {
             run("View3d:Measure");
             run("View3d:Measure");
         }},
        {"its own switch", [&](const char* mode) { run(mode); }},
        {"another mode, and its Escape",
         [&](const char* mode) {
             run(mode == std::string_view("View3d:ObjectRotating") ? "View3d:ObjectTranslating"
                                                                   : "View3d:ObjectRotating");
             ASSERT_TRUE(runsObjectMode());
             tap(Yx::Key::Escape);
         }},
    };
    for (const auto& navigation : navigations) {
        for (const auto& ending : endings) {
            for (const auto& [mode, title] : ObjectModes) {
                SCOPED_TRACE(testing::Message()
                             << int(navigation.before) << ", " << mode << ", ended by " << ending.way);
                view.host->installDefaultHandler();
                if (navigation.choose)
                    run(navigation.choose);
                ASSERT_EQ(view.host->getNavigationHandler()->getType(), navigation.type);
                run(mode);
                ASSERT_TRUE(runsObjectMode());
                ending.end(mode);
                EXPECT_EQ(handler(), view.host->getNavigationHandler());
                EXPECT_EQ(view.host->getNavigationHandler()->getType(), navigation.type);
                EXPECT_FALSE(shows(title)) << shown().utf8();
            }
        }
    }
}

} // namespace
} // namespace Yx3d
