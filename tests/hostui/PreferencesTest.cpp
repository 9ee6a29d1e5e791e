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

namespace Yx3d {
namespace {

using App = Yx::AppInterface;
using Effect = OglViewer::ShaderEffect;

/// The program's settings file lives in a folder of the test's own.
class HostPreferences : public ModelTest {
protected:
    HostPreferences()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.path().string()));
    }

    /// What a new run of the program starts with.
    SmartPtr<App> nextRun()
    {
        auto next = make<App>();
        Host::Preferences::load(*next);
        Yx::Models::the()->setAppInterface(next);
        return next;
    }

    Yx::TempFolder folder;
};

TEST_F(HostPreferences, TheEffectsAndPointSizesThatTheUserChoseAreWhereTheNextRunBegins)
{
    {
        TestView view;
        view.ogl().setEnableEffect(Effect::GapFilling, true);
        view.ogl().setEnableEffect(Effect::SuperSampling, true);
        Host::setOcclusion(*view.host, OcclusionMode::EyeDomeLighting);
        ASSERT_TRUE(Yx::UIDispatcher::run("PointSize:Three", {view.host}));
        Host::Preferences::keepFrom(*view.host);
    }

    const auto next = nextRun();
    EXPECT_TRUE(next->get(App::GapFilling));
    EXPECT_EQ(next->get(App::SuperSamplingLevel), 1);
    EXPECT_EQ(next->get(App::PointSize), 3.0);
    EXPECT_EQ(next->get(App::PointSizeMode), int(PointSizeMode::Fixed));
    EXPECT_EQ(next->get(App::ClearView), 0);

    TestView view;
    Host::Preferences::applyTo(*view.host);
    EXPECT_TRUE(view.ogl().getGapFillingPostProcessingEnabled());
    EXPECT_TRUE(view.ogl().getRenderer3D()->isSuperSampling());
    EXPECT_EQ(view.ogl().getOcclusionPostProcessingMode(), OcclusionMode::EyeDomeLighting);
    EXPECT_EQ(_3Models::context()->getScanPointSettings(&view.ogl()).pointSize, 3.f);

    // Clear view and points sized by distance, which the run after that begins with, and nothing else.
    view.ogl().setEnableEffect(Effect::ClearView, true);
    view.ogl().setEnableEffect(Effect::SuperSampling, false);
    Host::setOcclusion(*view.host, OcclusionMode::Off);
    ASSERT_TRUE(Yx::UIDispatcher::run("PointSize:Distance", {view.host}));
    Host::Preferences::keepFrom(*view.host);
    nextRun();
    TestView last;
    Host::Preferences::applyTo(*last.host);
    const ScanPointSettings points = _3Models::context()->getScanPointSettings(&last.ogl());
    EXPECT_TRUE(points.clearViewOn);
    EXPECT_EQ(points.pointSizeMode, PointSizeMode::Physical);
    EXPECT_FALSE(last.ogl().getGapFillingPostProcessingEnabled());
    EXPECT_FALSE(last.ogl().getRenderer3D()->isSuperSampling());
    EXPECT_EQ(last.ogl().getOcclusionPostProcessingMode(), OcclusionMode::Off);
}

TEST_F(HostPreferences, AStoredValueThatNoSettingTakesIsPassedOver)
{
    {
        QSettings file(QSettings::IniFormat, QSettings::UserScope, "yx3d", "yx3d-host");
        file.setValue("PointSize", 100);
        file.setValue("PointSizeMode", "large");
        file.setValue("GapFilling", "maybe");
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
    ASSERT_EQ(view.ogl().getOcclusionPostProcessingMode(), OcclusionMode::EyeDomeLighting);

    // The other run turns eye-dome lighting off; this one then turns on gap filling.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "yx3d", "yx3d-host")
        .setValue("Occlusion", int(OcclusionMode::Off));
    view.ogl().setEnableEffect(Effect::GapFilling, true);
    Host::Preferences::keepFrom(*view.host);

    const QSettings file(QSettings::IniFormat, QSettings::UserScope, "yx3d", "yx3d-host");
    EXPECT_EQ(file.value("Occlusion").toInt(), int(OcclusionMode::Off));
    EXPECT_EQ(file.value("GapFilling").toString(), "true");
    EXPECT_FALSE(file.contains("PointSize")) << "nothing else changed";
}

TEST_F(HostPreferences, AFolderOfSettingsThatCannotBeWrittenSaysOnceThatTheChoicesCannotBeKept)
{
    // Where a file stands in the way of the folder.
    std::ofstream(folder.path() / "blocked") << "a file";
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString((folder.path() / "blocked" / "settings").string()));
    const auto app = make<AnsweringApp>();
    Yx::Models::the()->setAppInterface(app);
    TestView view;
    for (const bool on : {true, false}) {
        view.ogl().setEnableEffect(Effect::GapFilling, on);
        Host::Preferences::keepFrom(*view.host);
    }
    ASSERT_EQ(app->told.size(), 1u);
    EXPECT_TRUE(app->told.front().contains("cannot be kept")) << app->told.front().utf8();
}

} // namespace
} // namespace Yx3d
