/*
 * Checks in a whole view what the coordinate colouring takes from a scene or a clipping box, and
 * how the clear-view node treats faint points. Small test nodes supply an extent and a red
 * rectangle, so the expected numbers can be worked out by hand. The colouring tests drive a
 * CoordinateColorizer directly and read its coding back, while the clear-view test redraws the
 * view and reads pixels.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "Renderer3D/postprocess/CoordinateColorizer.h"
#include "Renderer3D/postprocess/_3PostProcessClearView.h"
#include "model/ClippingBox.h"
#include "model/Visibility.h"
#include "support/ViewFixture.h"

namespace Yx3d {
namespace {

/// A node that is nothing but an extent.
class Extent : public _3Object {
    KW_CLASS(Extent, _3Object)
public:
    // The centre is (3, 4, 4) and the half sizes are 2, 2 and 1, so half the diagonal is sqrt(4 +
    // 4 + 1) = 3.
    Yx::Box getBBox() const override { return {{1, 2, 3}, {5, 6, 5}}; }
};

using Colorizer = OneView;

TEST_F(Colorizer, TheDefaultFitsTheSceneAndAnEmptyOneResetsAllButTheMap)
{
    CoordinateColorizer colorizer;
    colorizer.edit([](ColorCoding& coding) { coding = {.x = {1, 2}, .colormap = Colormap::ColdHot}; });
    colorizer.initDefaultFromScene(view.ogl(), true);
    EXPECT_EQ(colorizer.getCoding().x.max, 10);
    EXPECT_EQ(colorizer.getCoding().colormap, Colormap::ColdHot);

    view.addNode(make<Extent>());
    // With false the reference point moves to the scene's centre but x keeps its 10; the call with
    // true further down fits the ranges too.
    colorizer.initDefaultFromScene(view.ogl(), false);
    EXPECT_EQ(colorizer.getCoding().referencePoint, Vec3f(3, 4, 4));
    EXPECT_EQ(colorizer.getCoding().x.max, 10);

    colorizer.initDefaultFromScene(view.ogl(), true);
    const ColorCoding coding = colorizer.getCoding();
    EXPECT_EQ(coding.z.min, -1);
    EXPECT_EQ(coding.distance.max, 3);
    EXPECT_EQ(coding.name, String(ColorCoding::DefaultName));
}

TEST_F(Colorizer, FollowsAClippingBoxUntilItIsDetached)
{
    using Matrix = Mat4d<double>;
    const auto box = make<Yx::ClippingBox>();
    const auto node = make<_3Object>();
    node->setCorrespondingYXObject(box);
    view.addNode(node);

    CoordinateColorizer colorizer;
    colorizer.attachClippingBox(node);
    EXPECT_EQ(colorizer.getCoding().x.max, 0.5);

    // The axes are 4, 2 and 1 long, so the ranges reach 2, 1 and 0.5 to either side and the
    // distance sqrt(4 + 1 + 0.25). The pose keeps the directions at length 1. Resetting the box
    // after detaching must no longer change the coding.
    box->setDTrafoOut(Matrix::fromAxes({0, 4, 0}, {-2, 0, 0}, {0, 0, 1}, {7, 8, 9}));
    colorizer.detachClippingBox();
    box->setDTrafoOut({});

    const ColorCoding coding = colorizer.getCoding();
    EXPECT_EQ(coding.referencePoint, Vec3f(7, 8, 9));
    EXPECT_EQ(coding.referencePose, Mat4f::fromAxes({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(Vec3d<double>(coding.x.max, coding.y.min, coding.z.max), Vec3d<double>(2, -1, 0.5));
    EXPECT_DOUBLE_EQ(coding.distance.max, std::sqrt(5.25));
}

/// Stands for points: covers the left half of the view in half-transparent red, without blending.
class FaintPoints : public _3Object {
    KW_CLASS(FaintPoints, _3Object)
public:
    int draw3d(Draw3dInfo& info) override
    {
        if (info.getVisibilityManager()->renderScanPoints()) {
            iRender3D& renderer = *info.getRenderer3D();
            const ScopedAttribs attribs(renderer);
            const PixelSpace pixels(renderer);
            renderer.setLighting(false);
            glColor4f(1, 0, 0, 0.5f);
            glRecti(0, 0, info.getViewSizeX() / 2, info.getViewSizeY());
        }
        return Visit::Continue;
    }
};

using ClearViewNode = OneView;

TEST_F(ClearViewNode, PutsTheBackgroundBehindFaintPointsWhileClearViewIsOn)
{
    iRender3D& renderer = *view.ogl().getRenderer3D();
    renderer.setBackgroundMode(BackgroundMode::Uniform);
    renderer.setBackgroundTopColor({0, 0, 1});
    view.pretendPointClouds(1);
    view.addNode(make<FaintPoints>());
    const auto node = view.addNode(make<_3PostProcessClearView>());
    const auto blueAt = [&](int x) {
        view.ogl().update(true);
        return +view.frame().at(x, 20).b;
    };

    // Unblended red hides the blue background. With clear view half of it shows through, 0.5 * 255
    // = 128, and column 300 lies right of the points.
    EXPECT_EQ(blueAt(100), 0);
    view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, true);
    EXPECT_NEAR(blueAt(100), 128, 2);
    EXPECT_EQ(blueAt(300), 255);
    node->disable();
    EXPECT_EQ(blueAt(100), 0);
}

} // namespace
} // namespace Yx3d
