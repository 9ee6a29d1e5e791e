/*
 * Runs the same command twice on a perspective view and checks that the first run switches to an
 * orthographic look from above and the second restores the earlier camera. The position and
 * directions are noted before the first run and compared after the second.
 */
#include "Commands.h"
#include "model/Shapes.h"
#include "support/ViewFixture.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Root.h"

namespace Yx3d {
namespace {

/// A view of two balls, looked at slantwise in perspective.
class OverviewMap : public OneView {
protected:
    OverviewMap()
    {
        for (const double x : {-2.0, 2.0}) {
            const auto ball = make<Yx::Sphere>();
            ball->set(Yx::Sphere::Position, {x, 0, 0});
            add(ball);
        }
        view.lookAt({3, -8, 4}, {0.5, 0, 0});
        view.frame();
        view.host->makeActive();
        view.host->makeInputViewer();
    }

    bool isOrthographic() const { return view.scene().get(_3Root::CameraMode) == _3Root::Orthographic; }
};

TEST_F(OverviewMap, UncheckingItGivesBackTheCameraThatTheViewHad)
{
    const auto camera = view.camera();
    // Copied as values before the command runs, so that later camera changes cannot alter what is
    // compared.
    const Vec3f position = camera->getCamPos(), direction = camera->extractCamDir(), up = camera->extractCamUpDir();
    ASSERT_FALSE(isOrthographic());

    Host::runCommand("View3d:ShowOverlays");
    ASSERT_TRUE(isOrthographic());
    ASSERT_LT(view.camera()->extractCamDir().z, -0.99f) << "it shows everything from above";

    Host::runCommand("View3d:ShowOverlays");
    EXPECT_FALSE(isOrthographic());
    const auto after = view.camera();
    EXPECT_LT((after->getCamPos() - position).length(), 1e-3f);
    // For unit vectors, a dot product above 0.9999 means less than about 0.8 degrees between them.
    EXPECT_GT(after->extractCamDir().dot(direction), 0.9999f);
    EXPECT_GT(after->extractCamUpDir().dot(up), 0.9999f);
}

} // namespace
} // namespace Yx3d
