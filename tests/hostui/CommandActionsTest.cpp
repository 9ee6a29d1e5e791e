#include "CommandActions.h"
#include "Commands.h"
#include "StatusLine.h"
#include "model/Command.h"
#include "model/Shapes.h"
#include "support/ViewFixture.h"
#include "view3d/Strings.h"
#include "view3d/interaction/ManipulatingHandler.h"
#include "view3d/mesh/GridScan.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/OglViewer.h"
#include "window/OffscreenSurface.h"

#include <QActionGroup>
#include <QMenu>
#include <QRegularExpression>

namespace Yx3d {
namespace {

/// The menus of the program's commands, without its window.
class Menus : public ModelTest {
protected:
    Menus() { actions.addTo(bar); }

    /// The entries of the menu with that title.
    QList<QAction*> entriesOf(const QString& title) const
    {
        for (QAction* menu : bar.actions()) {
            if (menu->text() == title)
                return menu->menu()->actions();
        }
        return {};
    }

    /// The action of the owner that the keys start.
    QAction* keyAction(const QKeySequence& keys) const
    {
        for (QAction* action : owner.actions()) {
            if (action->shortcut() == keys)
                return action;
        }
        return nullptr;
    }

    QWidget owner;
    std::vector<String> ran;
    Host::CommandActions actions{owner, [this](Yx::Command& command) { ran.push_back(command.getId()); }};
    QMenuBar bar;
};

TEST_F(Menus, EntriesAndTheStatusBarShowNamesForPeople)
{
    QStringList grid;
    for (const QAction* entry : entriesOf("&Grid"))
        grid.push_back(entry->text());
    EXPECT_TRUE(grid.contains("Polar") && grid.contains("Regular")) << grid.join(", ").toStdString();

    int entries = 0;
    for (QAction* menu : bar.actions()) {
        for (const QAction* entry : menu->menu()->actions()) {
            if (entry->isSeparator())
                continue;
            ++entries;
            // An id has a colon between two words, as a title such as "Selection Mode: Add" has not, and a style's
            // class name its mark.
            const QRegularExpression id("\\w:\\w");
            EXPECT_FALSE(entry->text().contains(id) || entry->text().startsWith("_3")) << entry->text().toStdString();
            EXPECT_FALSE(entry->statusTip().contains(id)) << entry->statusTip().toStdString();
            EXPECT_FALSE(entry->statusTip().isEmpty()) << entry->text().toStdString();
        }
    }
    EXPECT_GT(entries, 50);
    for (const QAction* entry : entriesOf("&Camera")) {
        if (entry->text() == "View All") {
            EXPECT_EQ(entry->statusTip(), "View All");
        }
    }
}

TEST_F(Menus, TheDeleteKeyDeletesTheSelectedObjectsWhereNoPointsAreSelected)
{
    const QList<QAction*> object = entriesOf("&Object");
    ASSERT_FALSE(object.empty());
    EXPECT_EQ(object.back()->text(), "Delete Selected Objects\tDel");
    QAction* key = keyAction(QKeySequence::Delete);
    ASSERT_TRUE(key);

    key->trigger();
    EXPECT_TRUE(ran.empty()) << "nothing is selected";
    TestView view;
    view.host->makeActive();
    model->setSelection({add(make<Yx::Plane>())});
    key->trigger();
    EXPECT_EQ(ran, std::vector<String>{"Host:DeleteObjects"});
}

TEST_F(Menus, TheKindsThatIdentificationFitsAreOneChoice)
{
    actions.updateStates();
    std::vector<const QAction*> kinds;
    for (const QAction* entry : entriesOf("&Quick View")) {
        if (entry->text().remove('&') == "Spheres" || entry->text().remove('&') == "Planes" ||
            entry->text().remove('&') == "Points")
            kinds.push_back(entry);
    }
    ASSERT_EQ(kinds.size(), 3u);
    const QActionGroup* group = kinds.front()->actionGroup();
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->isExclusive());
    EXPECT_EQ(std::ranges::count_if(kinds, [&](const QAction* kind) { return kind->actionGroup() == group; }), 3);
    EXPECT_EQ(std::ranges::count_if(kinds, &QAction::isChecked), 1);
    EXPECT_EQ(group->actions().size(), 3) << "and no other entry";
}

/// Keeps what the status bar was given last.
class StatusRecorder : public Yx::AppInterface {
public:
    void showStatusText(const String& text) override { status = text; }

    String status;
};

class Effects : public ModelTest {
protected:
    Effects() : ModelTest(make<StatusRecorder>()) {}

    const String& status() const { return static_cast<StatusRecorder&>(*app).status; }
    bool isClearViewOn() const { return _3Models::context()->getScanPointSettings(&view.ogl()).clearViewOn; }

    TestView view;
};

TEST_F(Effects, ClearViewTurnsFillGapsOffAndSaysSo)
{
    view.ogl().setEnableEffect(OglViewer::ShaderEffect::GapFilling, true);
    ASSERT_TRUE(view.ogl().getGapFillingPostProcessingEnabled());
    ASSERT_TRUE(Yx::UIDispatcher::run("View3d:ToggleTomograph", {view.host}));
    EXPECT_TRUE(isClearViewOn());
    EXPECT_FALSE(view.ogl().getGapFillingPostProcessingEnabled());
    EXPECT_EQ(status(), String("Clear View is on, and Fill Gaps is off: the two are not drawn together."));

    // Off again, it leaves Fill Gaps off; on without Fill Gaps, it has nothing to say.
    static_cast<StatusRecorder&>(*app).status = {};
    for (const bool on : {false, true}) {
        ASSERT_TRUE(Yx::UIDispatcher::run("View3d:ToggleTomograph", {view.host}));
        EXPECT_EQ(isClearViewOn(), on);
        EXPECT_FALSE(view.ogl().getGapFillingPostProcessingEnabled());
    }
    EXPECT_EQ(status(), String());
}

TEST_F(Menus, TheQuickViewsToolIsMarkedInItsMenuWhileItIsTheViewsTool)
{
    const auto scan = add(loadedGridScan(4, 3, flatWall(0.1), "Wall"));
    const auto quickView =
        ModelView::open(make<Yx::OffscreenSurface>(Vec2i(160, 120)), Yx::ViewerRole::QuickView, scan);
    quickView->makeActive();
    const auto entry = [&](const char* text) {
        const QList<QAction*> entries = entriesOf("&Quick View");
        const auto found = std::ranges::find_if(entries, [&](QAction* e) { return e->text().remove('&') == text; });
        return found == entries.end() ? nullptr : *found;
    };
    const auto marked = [&] {
        QStringList names;
        for (const QAction* e : entriesOf("&Quick View"))
            if (e->isChecked() && !e->actionGroup())
                names.push_back(e->text().remove('&'));
        return names.join(", ").toStdString();
    };
    actions.updateStates();
    EXPECT_EQ(marked(), "");

    // The line tool is a kind of polygon tool, which stays unmarked meanwhile.
    for (const auto& [id, text] : {std::pair{"Quickview:Line", "Line Selection"},
                                   {"Quickview:Polygon", "Polygon Selection"},
                                   {"Quickview:Measure", "Measure"},
                                   {"Quickview:Pipe", "Pipe Fit"}}) {
        const auto command = Yx::UIDispatcher::getCommand(id);
        ASSERT_TRUE(command && entry(text)) << id;
        command->execute(Yx::StateContext::current());
        actions.updateStates();
        EXPECT_EQ(marked(), text);
    }
    quickView->getEventHandler()->leave();
    actions.updateStates();
    EXPECT_EQ(marked(), "");
    quickView->destroyWindow();
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

/// Keeps what the status bar is told.
struct StatusBar : Yx::AppInterface {
    void showStatusText(const String& text) override { texts.push_back(text); }
    std::vector<String> texts;
};

class IdentifyKinds : public ModelTest {
protected:
    IdentifyKinds() : ModelTest(make<StatusBar>()) {}
    const StatusBar& statusBar() const { return dynamic_cast<const StatusBar&>(*app); }
};

TEST_F(IdentifyKinds, ARunningIdentificationNamesTheKindChosenFromTheMenuAtOnce)
{
    const auto scan = add(loadedGridScan(4, 3, flatWall(0.1), "Wall"));
    const auto quickView =
        ModelView::open(make<Yx::OffscreenSurface>(Vec2i(160, 120)), Yx::ViewerRole::QuickView, scan);
    quickView->makeActive();
    const auto run = [](const char* id) {
        const auto command = Yx::UIDispatcher::getCommand(id);
        ASSERT_TRUE(command) << id;
        command->execute(Yx::StateContext::current());
    };
    run("Quickview:ObjectType#Plane");
    run("Quickview:Identify");
    ASSERT_FALSE(statusBar().texts.empty());
    EXPECT_EQ(statusBar().texts.back(), toolPrompt(StringId::IdentifyPlanes));

    // No cursor moves between: the menu is still where the mouse is.
    for (const auto& [id, prompt] : {std::pair{"Quickview:ObjectType#Sphere", StringId::IdentifySpheres},
                                     {"Quickview:ObjectType#Point", StringId::IdentifyPoints}}) {
        run(id);
        EXPECT_EQ(statusBar().texts.back(), toolPrompt(prompt)) << id;
    }
    quickView->getEventHandler()->leave();
    quickView->destroyWindow();
}

// A tool of the main view, started while a quick view's tool runs, tells its own sentence in the main window; the foot
// of the quick view keeps telling what its own tool waits for.
} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

/// Hands what the tools say to a status line, as the host's application does.
struct StatusLineApp : Yx::AppInterface {
    void showStatusText(const String& text) override { line.show(text, Host::StatusLine::currentTool()); }
    void showStatusTextOf(const Yx::BaseViewer& teller, const String& text) override
    {
        line.show(text, Host::StatusLine::toolOf(teller));
    }
    void eventHandlerChanged(Yx::BaseViewer&) override { line.toolChanged(); }
    Host::StatusLine line;
};

class QuickViewPrompts : public ModelTest {
protected:
    QuickViewPrompts() : ModelTest(make<StatusLineApp>()) {}
    ~QuickViewPrompts() override
    {
        quickView->destroyWindow();
        main->destroyWindow();
    }
    const String& shown() const { return dynamic_cast<const StatusLineApp&>(*app).line.text(); }

    /// Starts a tool of the quick view with a plane selected, as its menu does: the user worked in the quick view, and
    /// the main window takes the input back as its menu closes.
    void startInTheQuickView(const char* id)
    {
        quickView->makeActive();
        model->setSelection({plane});
        Host::noteViewerUsed(*quickView);
        main->makeInputViewer();
        const auto command = Yx::UIDispatcher::getCommand(id);
        ASSERT_TRUE(command);
        command->execute(Yx::StateContext::current());
    }

    const SmartPtr<Yx::Object> scan = add(loadedGridScan(4, 3, flatWall(0.1), "Wall"));
    const SmartPtr<Yx::Plane> plane = add(make<Yx::Plane>());
    const SmartPtr<ModelView> main = ModelView::open(make<Yx::OffscreenSurface>(Vec2i(160, 120)), Yx::ViewerRole::Main);
    const SmartPtr<ModelView> quickView =
        ModelView::open(make<Yx::OffscreenSurface>(Vec2i(160, 120)), Yx::ViewerRole::QuickView, scan);
};

// A quick view's tool, chosen in the main window's menu, says what it waits for while it runs in its view, whichever
// view has the input meanwhile and whatever tool comes and goes in the main view.
TEST_F(QuickViewPrompts, AQuickViewToolsPromptGoesWithTheViewInWhichItRuns)
{
    const std::pair<const char*, StringId> tools[] = {
        {"Quickview:IntersectionPoint", StringId::IntersectionClick},
        {"Quickview:Pipe", StringId::PipeFitStart},
        {"Quickview:Circle", StringId::CircleStart},
        {"Quickview:Polygon", StringId::PolygonStart},
        {"Quickview:Measure", StringId::MeasureStart},
    };
    for (const auto& [id, promptId] : tools) {
        SCOPED_TRACE(id);
        ASSERT_NO_FATAL_FAILURE(startInTheQuickView(id));
        const String prompt = toolPrompt(promptId);
        EXPECT_EQ(shown(), prompt);
        for (const auto& input : {main, quickView, main}) {
            input->makeInputViewer();
            Host::installTemporary<ManipulatingHandler>(*main, HandlerType::PickPoint);
            main->installDefaultHandler();
            EXPECT_EQ(shown(), prompt);
        }
        quickView->getEventHandler()->leave();
        EXPECT_NE(shown(), prompt);
    }
}

// A tool of the main view, started while a quick view's tool runs, tells its own sentence in the main window; the foot
// of the quick view keeps telling what its own tool waits for.
TEST_F(QuickViewPrompts, AQuickViewKeepsItsToolsPromptWhileTheMainViewRunsAToolOfItsOwn)
{
    const auto& line = dynamic_cast<const StatusLineApp&>(*app).line;
    const std::pair<const char*, StringId> quickTools[] = {
        {"Quickview:IntersectionPoint", StringId::IntersectionClick},
        {"Quickview:Pipe", StringId::PipeFitStart},
        {"Quickview:Circle", StringId::CircleStart},
        {"Quickview:Measure", StringId::MeasureStart},
    };
    const std::pair<const char*, const char*> mainTools[] = {
        {"View3d:Measure", "Measurement: Click to start"},
        {"View3d:LevelViewObjectOneClick", "Level on Surface: click on a surface"},
        {"View3d:ObjectTranslating", "Move Object: nothing is selected"},
    };
    for (const auto& [quickId, promptId] : quickTools) {
        for (const auto& [mainId, mainSays] : mainTools) {
            SCOPED_TRACE(testing::Message() << quickId << ", then " << mainId);
            ASSERT_NO_FATAL_FAILURE(startInTheQuickView(quickId));
            const String prompt = toolPrompt(promptId);
            ASSERT_EQ(line.textFor(quickView->getUuid()), prompt);

            model->setSelection({});
            main->makeActive();
            main->makeInputViewer();
            Host::runCommand(mainId);
            EXPECT_TRUE(line.textFor(main->getUuid()).contains(mainSays)) << line.textFor(main->getUuid()).utf8();
            EXPECT_TRUE(line.text().contains(mainSays)) << line.text().utf8();
            EXPECT_EQ(line.textFor(quickView->getUuid()), prompt);

            // The main view's tool ends; the quick view's runs on and still says so. Then it ends too.
            main->installDefaultHandler();
            EXPECT_TRUE(line.textFor(main->getUuid()).isEmpty()) << line.textFor(main->getUuid()).utf8();
            EXPECT_EQ(line.textFor(quickView->getUuid()), prompt);
            quickView->getEventHandler()->leave();
            EXPECT_NE(line.textFor(quickView->getUuid()), prompt) << line.textFor(quickView->getUuid()).utf8();
        }
    }
}

} // namespace
} // namespace Yx3d
