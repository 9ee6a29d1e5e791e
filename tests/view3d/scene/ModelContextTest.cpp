/*
 * Checks the 3D extension that a model context carries: when it comes and goes with attach, detach
 * and the removal of a context, and what it keeps. Settings and call lists are kept per view,
 * textures under unique names. RecordingApp serves as the application and notes what it is told.
 * The start-up test runs in processes of its own, because its driver setting must come before the
 * library is attached.
 */
#include "model/Base2dViewer.h"
#include "support/Pictures.h"
#include "support/TempFolder.h"
#include "support/ViewFixture.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3ObjectFactory.h"
#include "view3d/scene/_3PtSetFolder.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;

class RecordingApp : public Yx::AppInterface {
public:
    AppType getAppType() const override { return type; }
    void reportException(const Yx::Exception& exception) override { reported.push_back(exception.getCode()); }
    void set3dAvailable(bool available) override { has3d = available; }
    void viewSettingsChanged() override { ++settingsChanges; }

    AppType type = AppType::Desktop;
    std::vector<Result> reported;
    // Starts true, so that false proves a call of set3dAvailable.
    bool has3d = true;
    int settingsChanges = 0;
};

class ModelContextTest : public ModelTest {
protected:
    ModelContextTest() : ModelTest(make<RecordingApp>()) {}

    RecordingApp& host = static_cast<RecordingApp&>(*app);
    SmartPtr<_3ModelContext> extension = _3Models::context();

    // Views serve only as keys.
    const OglViewer* const left = reinterpret_cast<const OglViewer*>(0x100);
    const OglViewer* const right = reinterpret_cast<const OglViewer*>(0x200);
};

TEST_F(ModelContextTest, EachModelHasItsOwnExtensionForAsLongAsItIsOpen)
{
    ASSERT_TRUE(extension);
    EXPECT_EQ(context->getExtension("3d").get(), extension.get());
    EXPECT_TRUE(Yx::Object::get3dAspectConstructor(Yx::Transform::Class()));
    EXPECT_EQ(_3Models::create3dExtension(context), Result::WrongKind);
    EXPECT_EQ(_3Models::create3dExtension(nullptr), Result::Missing);

    const auto second = Yx::Models::the()->newContext();
    second->makeCurrent();
    const auto secondExtension = _3Models::context();
    ASSERT_TRUE(secondExtension);
    EXPECT_NE(secondExtension.get(), extension.get());

    Yx::Models::the()->rmContext(second->getId());
    // The extension found last belonged to the removed model, so there is none to fall back on,
    // though the first model is still open.
    EXPECT_FALSE(_3Models::context());
    // The test's own pointer is the last; neither the model nor the lookup still holds the
    // extension.
    EXPECT_EQ(secondExtension->getRefCount(), 1u);
    context->makeCurrent();
    EXPECT_EQ(_3Models::context().get(), extension.get());
    EXPECT_TRUE(host.reported.empty());
}

TEST_F(ModelContextTest, WithoutACurrentModelTheLastExtensionIsFound)
{
    const auto second = Yx::Models::the()->newContext();
    second->makeCurrent();
    {
        const Yx::CurrentModelScope first(context);
        // Called for its effect: the lookup makes the first model's extension the last one found,
        // which is what remains when no model is current.
        _3Models::context();
    }
    Yx::Models::the()->rmContext(second->getId());
    ASSERT_FALSE(Yx::Models::theContext());
    EXPECT_EQ(_3Models::context().get(), extension.get());
}

TEST_F(ModelContextTest, AModelMadeWhileDetachedIsExtendedByTheNextAttach)
{
    detach();
    const auto second = Yx::Models::the()->newContext();
    EXPECT_FALSE(_3Models::contextOf(*second));
    EXPECT_FALSE(Yx::Object::get3dAspectConstructor(Yx::Transform::Class()));
    // Attaching must also serve models that are open already, and must not give the first one a
    // second factory.
    attach();
    EXPECT_TRUE(_3Models::contextOf(*second));
    EXPECT_EQ(context->getObjectFactories().size(), 1u);
    Yx::Models::the()->rmContext(second->getId());
}

TEST_F(ModelContextTest, DetachingClosesThe3dViewsStillOpenAndEndsTheirDrawing)
{
    const auto planar = Yx::Base2dViewer::open(model);
    {
        TestView shown;
        // A default id means that no thread draws, so here one must be running, and after
        // detaching none.
        ASSERT_NE(shown.ogl().getRenderThreadId(), std::thread::id());
        detach();
        EXPECT_FALSE(Yx::BaseViewer::isKnownViewer(shown.host));
        EXPECT_EQ(shown.ogl().getRenderThreadId(), std::thread::id());
    }
    // A planar view draws nothing of the library's.
    EXPECT_TRUE(Yx::BaseViewer::isKnownViewer(planar));
    planar->destroyWindow();
    // Leaves the library attached again, as the test found it.
    attach();
}

/// Exits with 0 when a model gets no extension and the application hears what it should.
void startWithAnOldDriver(Yx::AppInterface::AppType type, const std::vector<Result>& expected)
{
    // Mesa reads this when a GL context is made, so it has to be set before attach().
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3COMPAT", 1);
    const auto host = make<RecordingApp>();
    host->type = type;
    Yx::Models::the()->setAppInterface(host);
    attach();
    const auto model = Yx::Models::the()->newContext();
    const bool isRefused = !_3Models::contextOf(*model) && !host->has3d && model->root()->getExceptions().empty();
    // Ends at once with the verdict as exit code, without running destructors or exit handlers.
    std::_Exit(isRefused && host->reported == expected ? 0 : 1);
}

TEST(StartUpDeathTest, AnOldDriverGivesNoExtensionAndOnlyADesktopIsTold)
{
    // This style runs the test binary anew for the child, so it inherits none of this process's
    // threads or OpenGL state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using enum Yx::AppInterface::AppType;
    EXPECT_EXIT(startWithAnOldDriver(Desktop, {Result::OpenGlRequired}), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(startWithAnOldDriver(Batch, {}), testing::ExitedWithCode(0), "");
}

TEST_F(ModelContextTest, NodesHaveTheIconOfTheirNearestKnownClass)
{
    const auto factory = context->getObjectFactories().at(0);
    EXPECT_EQ(factory->getImageDesc(make<_3Transform>()), Vec3d(17, 0, 0));
    // The same icon number as that of _3Transform. A model object and null, being no nodes, give
    // -1 below.
    EXPECT_EQ(factory->getImageDesc(make<_3PtSetFolder>()).x, 17);
    EXPECT_EQ(factory->getImageDesc(make<_3Object>()).x, 32);
    EXPECT_EQ(factory->getImageDesc(model).x, -1);
    EXPECT_EQ(factory->getImageDesc(nullptr).x, -1);
}

TEST_F(ModelContextTest, ScanPointSettingsArePerViewAndOnlyAPointSizeIsAnnounced)
{
    app->set(Yx::AppInterface::PointSize, 3.0);
    app->set(Yx::AppInterface::ClearView, 1);
    ScanPointSettings settings;
    // New settings start from the application's options, which is why those are set first.
    EXPECT_TRUE(settings.pointSize == 3 && settings.clearViewOn && settings.clearView == 1);

    const ScanPointSettings shared = extension->getScanPointSettings(right);
    settings.forcedColorMode = PointColorMode::White;
    extension->setScanPointSettings(left, settings);
    EXPECT_EQ(host.settingsChanges, 1);
    // Edits the view's own settings in place: the budget changes, while the colour mode and the
    // count of announcements stay.
    extension->changeScanPointSettings(left, [](auto& own) { own.pointBudget = 5; });
    EXPECT_EQ(host.settingsChanges, 1);
    EXPECT_EQ(extension->getScanPointSettings(left).pointBudget, 5);
    EXPECT_EQ(extension->getScanPointSettings(left).forcedColorMode, PointColorMode::White);
    settings.physicalPointSize *= 2;
    extension->setScanPointSettings(left, settings);
    EXPECT_EQ(host.settingsChanges, 2);

    EXPECT_EQ(extension->getScanPointSettings(right), shared);
    // The right view never got settings of its own, so there is nothing to remove. Once the left's
    // are gone, that view reads the shared ones again.
    EXPECT_FALSE(extension->removeScanPointSettings(right));
    EXPECT_TRUE(extension->removeScanPointSettings(left));
    EXPECT_EQ(extension->getScanPointSettings(left), shared);
}

TEST_F(ModelContextTest, CallListsAreKeptPerView)
{
    // The id 7 is stored twice. Removing it for the other view does nothing, and for this view
    // takes the first one, leaving 8, 7.
    for (const unsigned id : {7u, 8u, 7u})
        extension->storeCallList(id, left);
    extension->removeCallList(7, right);
    extension->removeCallList(7, left);
    EXPECT_EQ(extension->getCallList(left, 0), 8u);
    EXPECT_EQ(extension->getCallList(left, 2), _3ModelContext::NoCallList);
    EXPECT_EQ(extension->getCallList(right, 0), _3ModelContext::NoCallList);
    EXPECT_THAT(extension->releaseCallListMap(left), ElementsAre(8, 7));
    EXPECT_EQ(extension->getCallListSize(left), 0u);
}

TEST_F(ModelContextTest, ATextureIsRegisteredOnceAndUnderAUniqueName)
{
    const auto image = plainImage({});
    const auto texture = textureOf(*image);
    EXPECT_EQ(extension->addTexture("Wall", texture, image)->getName(), "Wall");
    // Null for a texture that is registered already, and below for a missing image; neither adds a
    // descriptor.
    EXPECT_FALSE(extension->addTexture("Again", texture, image));
    EXPECT_FALSE(extension->addTexture("No image", textureOf(*image), nullptr));
    EXPECT_EQ(extension->addTexture("Wall", textureOf(*image), image)->getName(), "Wall 2");
    EXPECT_FALSE(extension->addTexture("", textureOf(*image), image)->getName().isEmpty());

    EXPECT_TRUE(extension->removeTexture(texture));
    EXPECT_FALSE(extension->removeTexture(texture));
    // Three were registered, Wall, Wall 2 and the one without a given name, and the first was
    // removed.
    EXPECT_EQ(extension->getTextureDescriptors()->getNumChildren(), 2u);
}

TEST_F(ModelContextTest, TheShippedPicturesAreFound)
{
    extension->generateColorTable();
    EXPECT_EQ(extension->getScanPointColors().size(), 32u);
    ASSERT_TRUE(extension->getLogoAppearance());
    EXPECT_TRUE(extension->getLogoAppearance()->getTexture()->getTextureHandle());
}

TEST_F(ModelContextTest, TheEnvironmentFollowsTheSettingOnlyWhenReloaded)
{
    const auto sizeOf = [](const _3Texture* texture) { return texture->getTextureHandle()->getLevelSize(); };
    const Yx::TempFolder folder;
    // No such file exists yet, so the environment map falls back to one of 4096 x 2048.
    app->set(Yx::AppInterface::EnvironmentMapFile, String::fromPath(folder / "hall.png"));
    EXPECT_EQ(sizeOf(extension->getEnvironmentMapTexture()), Vec2i(4096, 2048));

    ASSERT_EQ(Yx::ImageIO::saveImage(*plainImage({}, {8, 4}), folder / "hall.png"), Result::Ok);
    // The file is there by now, but the map in memory is kept until a reload is asked for, and the
    // reloaded one is kept in turn.
    EXPECT_EQ(sizeOf(extension->getEnvironmentMapTexture()), Vec2i(4096, 2048));
    EXPECT_EQ(sizeOf(extension->getEnvironmentMapTexture(true)), Vec2i(8, 4));
    EXPECT_EQ(extension->getEnvironmentMapTexture()->getName(), "hall.png");
}

} // namespace
} // namespace Yx3d
