/*
 * Plays several runs of the program against one settings file and checks which choices reach the
 * next run. A run begins when nextRun() loads the file into a fresh AppInterface and installs it;
 * applyTo() then brings a view to those settings, see() is told which views are open, and
 * keepFrom() stores what changed in a view. The tests also write to the file directly, as a second
 * run would, to show that a run leaves alone what its user did not change.
 */
#include "Preferences.h"
#include "Commands.h"
#include "Renderer3D/iRender3D.h"
#include "model/Command.h"
#include "support/AnsweringApp.h"
#include "support/TempFolder.h"
#include "support/ViewFixture.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/OglViewer.h"

#include <QSettings>

#include <fstream>
#include <functional>

/// So that a failure shows the text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace Yx3d {
namespace {

using App = Yx::AppInterface;
using Effect = OglViewer::ShaderEffect;

/// The program's settings file lives in a folder of the test's own.
class HostPreferences : public ModelTest {
protected:
    HostPreferences()
    {
        // The path holds for the whole process, but only for QSettings objects made after this
        // call, so it has to be set before a test reads or writes settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.path().string()));
    }

    /// What a new run of the program starts with.
    SmartPtr<App> nextRun()
    {
        // A new AppInterface starts from its initial values and the Preferences are reset, so
        // nothing but the file can carry a choice over. The values are loaded before the interface
        // is installed for the rest of the program.
        auto next = make<App>();
        preferences = {};
        preferences.load(*next);
        Yx::Models::the()->setAppInterface(next);
        return next;
    }

    /// What the window does after each command: keeps what the user changed in the active view.
    void keep(ModelView& active, const std::vector<ModelView*>& open)
    {
        // Only the active view is searched for changes, while see() gets every open view,
        // including those that the command did not touch.
        preferences.keepFrom(active);
        preferences.see(open);
    }

    Yx::TempFolder folder;
    /// Of the run that the test plays.
    Host::Preferences preferences;
};

TEST_F(HostPreferences, TheEffectsAndPointSizesThatTheUserChoseAreWhereTheNextRunBegins)
{
    {
        // This view ends with its block, before the next run begins, so the second view cannot
        // take over anything from it.
        TestView view;
        preferences.see({view.host.get()});
        view.ogl().setEnableEffect(Effect::GapFilling, true);
        view.ogl().setEnableEffect(Effect::SuperSampling, true);
        Host::setOcclusion(*view.host, OcclusionMode::EyeDomeLighting);
        ASSERT_TRUE(Yx::UIDispatcher::run("PointSize:Three", {view.host}));
        preferences.keepFrom(*view.host);
    }

    const auto next = nextRun();
    EXPECT_TRUE(next->get(App::GapFilling));
    // The switch for super sampling is kept as a level: turned on, it becomes 1.
    EXPECT_EQ(next->get(App::SuperSamplingLevel), 1);
    EXPECT_EQ(next->get(App::PointSize), 3.0);
    EXPECT_EQ(next->get(App::PointSizeMode), int(PointSizeMode::Fixed));
    EXPECT_EQ(next->get(App::ClearView), 0);

    TestView view;
    Host::Preferences::applyTo(*view.host);
    preferences.see({view.host.get()});
    EXPECT_TRUE(view.ogl().getGapFillingPostProcessingEnabled());
    EXPECT_TRUE(view.ogl().getRenderer3D()->isSuperSampling());
    // Occlusion is not among the values read from the AppInterface above, so it is checked only
    // here, on the view after applyTo().
    EXPECT_EQ(view.ogl().getOcclusionPostProcessingMode(), OcclusionMode::EyeDomeLighting);
    EXPECT_EQ(_3Models::context()->getScanPointSettings(&view.ogl()).pointSize, 3.f);

    // Clear view and points sized by distance, which the run after that begins with, and nothing else.
    view.ogl().setEnableEffect(Effect::ClearView, true);
    view.ogl().setEnableEffect(Effect::SuperSampling, false);
    Host::setOcclusion(*view.host, OcclusionMode::Off);
    ASSERT_TRUE(Yx::UIDispatcher::run("PointSize:Distance", {view.host}));
    preferences.keepFrom(*view.host);
    nextRun();
    TestView last;
    Host::Preferences::applyTo(*last.host);
    const ScanPointSettings points = _3Models::context()->getScanPointSettings(&last.ogl());
    EXPECT_TRUE(points.clearViewOn);
    EXPECT_EQ(points.pointSizeMode, PointSizeMode::Physical);
    // Gap filling was on in the view before and was not turned off by hand; once clear view is
    // chosen, the next run has to begin without it.
    EXPECT_FALSE(last.ogl().getGapFillingPostProcessingEnabled());
    EXPECT_FALSE(last.ogl().getRenderer3D()->isSuperSampling());
    EXPECT_EQ(last.ogl().getOcclusionPostProcessingMode(), OcclusionMode::Off);
}

TEST_F(HostPreferences, AStoredValueThatNoSettingTakesIsPassedOver)
{
    {
        // The block matters: the QSettings destructor writes pending values to disk, and nextRun()
        // has to find them there.
        QSettings file(QSettings::IniFormat, QSettings::UserScope, "yx3d", "yx3d-host");
        file.setValue("PointSize", 100);
        file.setValue("PointSizeMode", "large");
        file.setValue("GapFilling", "maybe");
        // The one acceptable value among the bad ones. It has to be taken over as 2, which shows
        // that a bad entry is passed over singly and does not spoil the rest.
        file.setValue("SuperSamplingLevel", 2);
        file.setValue("Occlusion", 9);
    }
    const auto next = nextRun();
    EXPECT_EQ(next->get(App::PointSize), App::PointSize.initial);
    EXPECT_EQ(next->get(App::PointSizeMode), App::PointSizeMode.initial);
    EXPECT_FALSE(next->get(App::GapFilling));
    EXPECT_EQ(next->get(App::SuperSamplingLevel), 2);
    TestView view;
    Host::Preferences::applyTo(*view.host);
    EXPECT_EQ(view.ogl().getOcclusionPostProcessingMode(), OcclusionMode::Off);
}

TEST_F(HostPreferences, TwoRunsThatShareTheFileKeepEachOthersLaterChoices)
{
    {
        QSettings file(QSettings::IniFormat, QSettings::UserScope, "yx3d", "yx3d-host");
        file.setValue("Occlusion", int(OcclusionMode::EyeDomeLighting));
    }
    nextRun();
    TestView view;
    Host::Preferences::applyTo(*view.host);
    preferences.see({view.host.get()});
    // This run has now taken eye-dome lighting from the file, so its view goes on holding a value
    // that the file is about to lose.
    ASSERT_EQ(view.ogl().getOcclusionPostProcessingMode(), OcclusionMode::EyeDomeLighting);

    // The other run turns eye-dome lighting off; this one then turns on gap filling.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "yx3d", "yx3d-host")
        .setValue("Occlusion", int(OcclusionMode::Off));
    view.ogl().setEnableEffect(Effect::GapFilling, true);
    // Only gap filling changed in this view. Were all its settings written, its old eye-dome
    // lighting would overwrite the Off that the other run stored.
    preferences.keepFrom(*view.host);

    const QSettings file(QSettings::IniFormat, QSettings::UserScope, "yx3d", "yx3d-host");
    EXPECT_EQ(file.value("Occlusion").toInt(), int(OcclusionMode::Off));
    EXPECT_EQ(file.value("GapFilling").toString(), "true");
    EXPECT_FALSE(file.contains("PointSize")) << "nothing else changed";
}

TEST_F(HostPreferences, AFolderOfSettingsThatCannotBeWrittenSaysOnceThatTheChoicesCannotBeKept)
{
    // Where a file stands in the way of the folder.
    std::ofstream(folder.path() / "blocked") << "a file";
    // Replaces the path from the constructor. A folder cannot be created below a regular file, so
    // every attempt to write the settings has to fail.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString((folder.path() / "blocked" / "settings").string()));
    const auto app = make<AnsweringApp>();
    Yx::Models::the()->setAppInterface(app);
    TestView view;
    // Two different states make two changes to keep, and so two failures, of which only the first
    // may be reported.
    for (const bool on : {true, false}) {
        view.ogl().setEnableEffect(Effect::GapFilling, on);
        preferences.keepFrom(*view.host);
    }
    // Has to stop the test on failure, as front() on an empty list is undefined.
    ASSERT_EQ(app->told.size(), 1u);
    EXPECT_TRUE(app->told.front().contains("cannot be kept")) << app->told.front().utf8();
    // With the reason, as every writer gives it.
    EXPECT_TRUE(app->told.front().utf8().ends_with(" cannot be written: " + (folder.path() / "blocked").string() +
                                                   " is not a folder."))
        << app->told.front().utf8();
}

/// One choice of the user, made in the left view (0) or the right one (1).
struct Choice {
    // Used directly as an index into the test's array of two views.
    int view;
    std::function<void(TestView&)> make;
};

/// The file holds the user's latest choice of each setting, and a run writes only what the user changed.
struct KeepingRow {
    const char* name;
    // Made in this order, with keep() called after each one for the view in which it was made.
    std::vector<Choice> choices;
    /// The whole file afterwards.
    std::map<QString, QString> file;
};

void PrintTo(const KeepingRow& row, std::ostream* out)
{
    *out << row.name;
}

// Stands for a command that changes no setting. keep() still runs after it, which shows whether a
// view's older values get written back.
void nothing(TestView&) {}

void largePoints(TestView& view)
{
    ASSERT_TRUE(Yx::UIDispatcher::run("PointSize:Three", {view.host}));
}
void smallPoints(TestView& view)
{
    ASSERT_TRUE(Yx::UIDispatcher::run("PointSize:One", {view.host}));
}
void eyeDomeLighting(TestView& view)
{
    Host::setOcclusion(*view.host, OcclusionMode::EyeDomeLighting);
}
void gapFilling(TestView& view)
{
    view.ogl().setEnableEffect(Effect::GapFilling, true);
}
void superSampling(TestView& view)
{
    view.ogl().setEnableEffect(Effect::SuperSampling, true);
}
void twoMillimetrePoints(TestView& view)
{
    // Takes the whole set, changes one member and puts it back, so that the other point settings
    // of the view stay as they were.
    ScanPointSettings points = _3Models::context()->getScanPointSettings(&view.ogl());
    // As a float this is about 0.00200000009, yet the file is expected to hold "0.002", so the
    // extra digits must not get into it.
    points.physicalPointSize = 0.002f;
    _3Models::context()->setScanPointSettings(&view.ogl(), points);
}

/// What another run chose after this one had read the file.
const char* const OthersSize = "0.005";
// Text, because the file is compared as text. It has to stand above the table, which copies it at
// start-up: such variables are initialised in the order of their definition.
const QString EyeDome = QString::number(int(OcclusionMode::EyeDomeLighting));

// In the second row the left view chooses 3, the right one then 1, and the left one runs a command
// that changes nothing; the file has to keep 1, although the left view still has 3. The other
// run's 0.005 survives in every row but the last, where the user changes that same setting.
const KeepingRow keepingRows[] = {
    {"TwoViewsChangingDifferentSettings",
     {{0, largePoints}, {1, eyeDomeLighting}, {0, nothing}},
     {{"PointSize", "3"}, {"Occlusion", EyeDome}, {"PhysicalPointSize", OthersSize}}},
    {"TwoViewsChangingTheSameSetting",
     {{0, largePoints}, {1, smallPoints}, {0, nothing}},
     {{"PointSize", "1"}, {"PhysicalPointSize", OthersSize}}},
    {"ACommandThatChangesNothing", {{0, nothing}, {1, nothing}}, {{"PhysicalPointSize", OthersSize}}},
    {"ASwitchAndALevel",
     {{0, gapFilling}, {1, superSampling}, {0, nothing}, {1, nothing}},
     {{"GapFilling", "true"}, {"SuperSamplingLevel", "1"}, {"PhysicalPointSize", OthersSize}}},
    {"ASizeThatTheViewKeepsLessExactly", {{1, twoMillimetrePoints}, {0, nothing}}, {{"PhysicalPointSize", "0.002"}}},
};

class KeptChoices : public HostPreferences, public testing::WithParamInterface<KeepingRow> {};

TEST_P(KeptChoices, AreTheLatestOfEachSettingAndNothingElse)
{
    nextRun();
    TestView views[2];
    for (TestView& view : views)
        Host::Preferences::applyTo(*view.host);
    preferences.see({views[0].host.get(), views[1].host.get()});
    // Written after nextRun() has read the file, so this run does not know the value. The
    // temporary object is destroyed at the end of the statement, which puts the value on disk
    // before the first choice.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "yx3d", "yx3d-host").setValue("PhysicalPointSize", 0.005);

    for (const Choice& choice : GetParam().choices) {
        choice.make(views[choice.view]);
        keep(*views[choice.view].host, {views[0].host.get(), views[1].host.get()});
    }

    const QSettings file(QSettings::IniFormat, QSettings::UserScope, "yx3d", "yx3d-host");
    std::map<QString, QString> held;
    // Collects every key in the file, so that a setting written without need fails the comparison
    // just as a missing one does.
    for (const QString& key : file.allKeys())
        held[key] = file.value(key).toString();
    EXPECT_EQ(held, GetParam().file);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(HostPreferences, KeptChoices, testing::ValuesIn(keepingRows),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace Yx3d
