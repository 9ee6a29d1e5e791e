/*
 * Saves a small sky image, makes it the environment map and samples the background in two view
 * directions. The camera stands far from the origin, so a panorama that followed its position
 * would show other colours.
 */
#include "RendererTest.h"
#include "base/OnScopeExit.h"
#include "model/AppInterface.h"
#include "model/Models.h"
#include "storage/ImageIO.h"
#include "support/TempFolder.h"
#include "view3d/Library.h"
#include "view3d/camera/Camera.h"

using namespace Yx3d;

TEST_F(RendererTest, ThePanoramaTurnsWithTheCameraButDoesNotMove)
{
    // A black ground, and a sky whose quarters run clockwise from +x.
    const std::array texels{Black, Black, Black, Black, Red, Green, Blue, White};
    const Yx::TempFolder folder;
    ASSERT_EQ(Yx::ImageIO::saveImage({4, 2, Yx::ImageFormat::Color, texels.data()}, folder / "sky.png"), Result::Ok);
    Yx::theApp()->set(Yx::AppInterface::EnvironmentMapFile, String::fromPath(folder / "sky.png"));
    attach();
    const auto model = Yx::Models::the()->newContext();
    // Declared after the folder, so the context is removed and detached before the image file
    // goes.
    const Yx::OnScopeExit closeModel([&] {
        Yx::Models::the()->rmContext(model->getId());
        detach();
    });
    model->makeCurrent();
    renderer->updateEnvironmentMapTexture();
    renderer->setBackgroundMode(BackgroundMode::Environment);

    const auto camera = make<PerspCamera>();
    camera->setCamPos({500, -300, 900});
    info->setCamera(camera);
    const auto skyTowards = [&](const Vec3f& direction) {
        camera->setCamDir(direction);
        renderer->drawBackground();
        EXPECT_EQ(colorAt(32, 20), (Rgba8{0, 0, 0, 0}));
        return std::array{colorAt(20, 44), colorAt(44, 44)};
    };
    // Facing -y, the left half looks towards +x (red) and the right towards -x (green). A quarter
    // turn to the right moves each sample on by one colour.
    EXPECT_THAT(skyTowards({0, -1, 0}), testing::ElementsAre(Rgba8{255, 0, 0, 0}, Rgba8{0, 255, 0, 0}));
    EXPECT_THAT(skyTowards({-1, 0, 0}), testing::ElementsAre(Rgba8{0, 255, 0, 0}, Rgba8{0, 0, 255, 0}));
}
