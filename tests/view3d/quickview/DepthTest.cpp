#include "QuickViewFixture.h"

#include "model/Shapes.h"

namespace Yx3d {
namespace {

/// The program whose panoramas have depth.
class DepthApplication : public Yx::AppInterface {
public:
    String getApplicationName() const override { return "lattice STUDIO"; }
};

/// A ball of 0.3 m in the room, in front of the wall, behind it, and where the scanner saw nothing.
template <bool WithDepth>
class Balls : public QuickViewTest {
protected:
    Balls() : QuickViewTest(WithDepth ? SmartPtr<Yx::AppInterface>(make<DepthApplication>()) : make<Yx::AppInterface>())
    {}

    /// Whether a ball at that distance in that direction changes what the view shows there.
    bool showsBall(const Landmark& where, double distance)
    {
        look(where.azimuth, where.elevation);
        const Yx::Frame before = restingFrame();
        const auto ball = make<Yx::Sphere>();
        ball->set(Yx::Sphere::Radius, 0.3);
        ball->set(Yx::Sphere::Position, Vec3d<double>(where.direction()) * distance);
        add(ball, scan.get());
        const Yx::Frame after = restingFrame();
        ball->remove();
        const Rgba8 a = colorToward(before, where.direction()), b = colorToward(after, where.direction());
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
    }

    void SetUp() override
    {
        scan = importRoom();
        openQuickView(*scan);
        ASSERT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
        Yx::SyncAll();
    }

    SmartPtr<Yx::PtSetObject> scan;
};

using WithDepth = Balls<true>;
using WithoutDepth = Balls<false>;

// Below the lowest row, but beyond the neighbours that lend their distances and outside the logo's quad.
constexpr Landmark OnTheWall{10, -10, {}}, WhereNothingIs{0, -63.5, {}};

TEST_F(WithDepth, HidesABallBehindAScannedWall)
{
    EXPECT_TRUE(sphere->isDepthEnabled());
    EXPECT_TRUE(showsBall(OnTheWall, LandmarkRoom::Radius - 1));
    EXPECT_FALSE(showsBall(OnTheWall, LandmarkRoom::Radius + 2));
    // Where the scan has no distance, nothing hides the ball.
    EXPECT_TRUE(showsBall(WhereNothingIs, LandmarkRoom::Radius + 2));
}

TEST_F(WithoutDepth, ShowsEveryBall)
{
    EXPECT_FALSE(sphere->isDepthEnabled());
    EXPECT_TRUE(showsBall(OnTheWall, LandmarkRoom::Radius - 1));
    EXPECT_TRUE(showsBall(OnTheWall, LandmarkRoom::Radius + 2));
}

} // namespace
} // namespace Yx3d
