// What tells the user where things are: the compass, origins and bounds.

#include "model/Shapes.h"
#include "support/ViewFixture.h"
#include "view3d/shapes/_3Bounds.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Origin.h"
#include "view3d/viewer/PickDescriptor.h"

namespace Yx3d {
namespace {

// A channel leads when it passes 60 and is more than twice each of the others: (200, 90, 90) is
// red, (200, 100, 100) is not.
bool isRed(Rgba8 color)
{
    return color.r > 60 && color.r > 2 * color.g && color.r > 2 * color.b;
}

bool isGreen(Rgba8 color)
{
    return color.g > 60 && color.g > 2 * color.r && color.g > 2 * color.b;
}

class Compass : public OneView {
protected:
    Compass()
    {
        view.camera()->setCamDir({0, 0, -1}, {0, 1, 0});
        _3Compass::setDefaultInstanceVisible(&view.scene(), true);
    }

    /// The last pixel of that colour on the way out from `centre`. Pixels count from the lower left corner.
    Vec2i tipOf(Vec2i centre, Vec2i step, bool (*hasColor)(Rgba8), int reach = 100) const
    {
        const Yx::Frame frame = view.frame();
        Vec2i tip = centre + step * reach;
        // Walking inwards finds the outermost match, so gaps nearer the centre don't matter;
        // without a match the result is the centre. Frame rows count from the top: height 58 in a
        // picture 240 high is row 181.
        while (tip != centre && !hasColor(frame.at(tip.x, frame.size.y - 1 - tip.y)))
            tip = tip - step;
        return tip;
    }

    // Bound before the constructor body runs. With false, a bare root gives null, as a later test
    // shows, so the view must already have its compass here.
    _3Compass& compass = *_3Compass::getDefaultInstance(&view.scene(), false);
};

TEST_F(Compass, PointsAlongTheAxesInFrontOfAnyScene)
{
    const auto wall = make<_3Box2>();
    wall->getAttrContainer()->set(_3BoxAttrContainer2::Size, {100, 100, 0.01f});
    // Puts the wall just beyond the near plane, so that the compass has to show in front of
    // something very close to the eye.
    view.camera()->setCamPos({0, 0, view.camera()->getZNear() * 1.2f + 0.01f});
    view.addNode(wall);
    ASSERT_FALSE(isBlack(view.frame().at(200, 100)));

    EXPECT_NEAR(tipOf({58, 58}, {1, 0}, isRed).x, 108, 1);
    // Starts at y 110, two pixels past the expected tip, so that the letter beyond it isn't taken
    // for the tip.
    constexpr int UpToTheLetter = 52;
    EXPECT_NEAR(tipOf({58, 58}, {0, 1}, isGreen, UpToTheLetter).y, 108, 1);
    const Rgba8 towardsTheEye = view.frame().at(61, 239 - 61);
    EXPECT_TRUE(towardsTheEye.r == 0 && towardsTheEye.g > 0 && towardsTheEye.g == towardsTheEye.b);
}

TEST_F(Compass, TurnsWithTheCameraAndMovesToAnotherCorner)
{
    compass.setAlignment(_3Compass::UpperRight);
    compass.setScaleFactor(1.5f);
    compass.setDesignMode(_3Compass::PlainShafts);
    // Seen from behind, x points left. The centre is at (320 - 88.1, 240 - 88.1 - 20).
    view.lookAt({0, 10, 0});
    // The arm of 50 pixels grows to 75 at scale 1.5, which puts the tip at 156.9.
    EXPECT_NEAR(tipOf({231, 131}, {-1, 0}, isRed).x, 231.9 - 75, 1.5);

    const auto copy = Yx::duplicateOf(compass);
    EXPECT_EQ(copy->getAlignment(), _3Compass::UpperRight);
    EXPECT_EQ(copy->getScaleFactor(), 1.5f);
    // Unlike the corner and the scale, the design mode isn't carried over: the source has plain
    // shafts.
    EXPECT_EQ(copy->getDesignMode(), _3Compass::TaperedShafts);
}

TEST_F(Compass, IsOnePerSceneSurvivesANewCameraAndCannotBePicked)
{
    view.scene().set(_3Root::CameraMode, _3Root::Orthographic);
    view.frame();
    EXPECT_EQ(_3Compass::getDefaultInstance(&view.scene(), true), &compass);
    EXPECT_EQ(compass.getName(), "Default_3Compass");
    EXPECT_EQ(_3Compass::getDefaultInstance(make<_3Root>(), false), nullptr);
    // The compass itself is the candidate, so a null hit means that it can't be picked, not that
    // it was left out of the search.
    EXPECT_EQ(view.ogl().pick({&compass}, {80, 239 - 58}, false).hitObject, nullptr);
}

TEST_F(Compass, HiddenItLeavesTheFrameRate)
{
    view.scene().setDrawFPS(true);
    _3Compass::setDefaultInstanceVisible(&view.scene(), false);
    const Yx::Frame frame = view.frame();
    // The text gets the first 20 rows; the rest, including the compass's corner, has to be black.
    const auto belowText = frame.pixels.begin() + 20 * frame.size.x;
    EXPECT_TRUE(std::all_of(belowText, frame.pixels.end(), isBlack));
    EXPECT_GT(std::count_if(frame.pixels.begin(), belowText, isRed), 50);
}

class Origins : public OneView {
protected:
    Origins()
    {
        view.lookAt({1, -6, 0}, {1, 0, 0});
        origin->set(Yx::Origin::Position, {1, 0, 0});
    }

    const SmartPtr<Yx::Origin> origin = make<Yx::Origin>();
};

TEST_F(Origins, ShowTheirSymbolAsLargeAsTheRadiusAndOnlyWhileVisible)
{
    const Yx::Frame empty = view.frame();
    // The box is in the node's own frame: it is centred on zero although the origin lies at x 1.
    EXPECT_EQ(dynamicCast<_3Origin>(origin->create3dAspect(nullptr))->getBBox(), Yx::Box({-1, -1, -1}, {1, 1, 1}));
    add(origin);
    // The symbol is centred at x 1, so 1.8 is 0.8 along its arm, within radius 1, while 2.6 is 1.6
    // along and needs radius 2.
    EXPECT_TRUE(isRed(view.colorAt({1.8f, 0, 0})));
    EXPECT_TRUE(isBlack(view.colorAt({2.6f, 0, 0})));

    origin->set(Yx::Origin::Radius, 2);
    EXPECT_TRUE(isRed(view.colorAt({2.6f, 0, 0})));
    EXPECT_NEAR(view.nodeOf(origin)->getBBox().max.x, 2, 1e-5);

    origin->set(Yx::Origin::Radius, -1);
    EXPECT_EQ(countDifferences(view.frame(), empty), 0u);
    // A valid radius again, so that the empty picture below is due to hiding alone.
    origin->set(Yx::Origin::Radius, 1);
    origin->request(Yx::Message::Hide);
    EXPECT_EQ(countDifferences(view.frame(), empty), 0u);
}

TEST_F(Origins, ArePickedByAnyPart)
{
    add(origin);
    view.frame();
    const auto node = view.nodeOf(origin);
    for (const Vec3f part : {Vec3f(1, 0, 0), Vec3f(1.8f, 0, 0), Vec3f(1, 0, 0.8f)})
        EXPECT_EQ(view.ogl().pick({node}, view.pixelOf(part), false).hitObject, node);
    // This point lies between the x and z arms, so the gaps of the symbol don't count as a hit.
    EXPECT_EQ(view.ogl().pick({node}, view.pixelOf({1.6f, 0, 0.6f}), false).hitObject, nullptr);
    EXPECT_EQ(node->matchPickResult(&view.scene(), 0), nullptr);
}

TEST_F(Origins, ServeAsViewpoints)
{
    const auto turned = add(make<Yx::Transform>());
    // The quarter turn takes the direction (0, 1, 0) to (-1, 0, 0). The position would become (0,
    // 1, 0) if it were turned as well.
    turned->setDTrafoOut(Mat4d<double>::rotation({0, 0, 1}, std::numbers::pi / 2));
    origin->set(Yx::Origin::Direction, {0, 1, 0});
    add(origin, turned);

    ASSERT_TRUE(view.scene().activateViewPoint(view.nodeOf(origin), Yx::ViewerRole::Main, false));
    EXPECT_LT((view.camera()->extractCamDir() - Vec3f(-1, 0, 0)).length(), 1e-5);
    EXPECT_EQ(view.camera()->getCamPos(), Vec3f(1, 0, 0)) << "the position stays in the parent's frame";
}

using Bounds = OneView;

TEST_F(Bounds, OnlyAFallbackGetsANodeWhichIsFramedAndKeepsItsFirstBox)
{
    view.lookAt({0, -20, 0});
    const Yx::Frame empty = view.frame();
    const auto plain = add(make<Yx::Bounds>());
    EXPECT_EQ(plain->get3dAspect(), nullptr);

    const auto bounds = make<Yx::BoundsFallbackObject>();
    bounds->set(Yx::Bounds::BoundMin, {-1, -2, -3});
    bounds->set(Yx::Bounds::BoundMax, {4, 5, 6});
    const auto node = view.nodeOf(add(bounds));
    EXPECT_GT(countDifferences(view.frame(), empty), 300u);
    EXPECT_TRUE(node->isHighlighted());

    bounds->set(Yx::Bounds::BoundMax, {9, 9, 9});
    // Neither the model's attribute nor the node's own changes the box once the node exists.
    node->set(_3Bounds::BoundMax, {9, 9, 9});
    EXPECT_EQ(node->getBBox(), Yx::Box({-1, -2, -3}, {4, 5, 6}));
}

} // namespace
} // namespace Yx3d
