/*
 * These tests render a small scene and measure the pixels. Most take a picture, change one thing,
 * take another and compare the two, so the camera has to stay put in between. Looking straight
 * down at the plane z = 0 makes it possible to predict which pixel belongs to which point. The
 * expected values allow a pixel or more of play for rasterizing.
 */
#include "Tile.h"
#include "support/ViewFixture.h"
#include "view3d/scene/_3StencilClipper.h"

namespace Yx3d {
namespace {

/// The smallest rectangle around the pixels in which two frames differ.
Rect changedArea(const Yx::Frame& before, Yx::Frame after)
{
    // Equal pixels are blanked and different ones get one fixed value, so inkBounds sees just the
    // difference. The second frame is taken by value, which leaves the caller's picture intact.
    // Both frames must have the same size, since one index serves both.
    for (size_t i = 0; i < after.pixels.size(); ++i)
        after.pixels[i] = after.pixels[i] == before.pixels[i] ? Rgba8() : Rgba8{255};
    return Yx::inkBounds(after);
}

class NodeLooks : public OneView {
protected:
    /// Faces the plane z = 0 squarely.
    void lookDown(const Vec3f& eye)
    {
        const auto camera = view.camera();
        {
            // The lock covers all three changes and is released before the update below.
            const AllocCamera lock(camera);
            camera->setCamPos(eye);
            camera->setRotXVal(0);
            camera->setRotZVal(0);
        }
        view.ogl().update(true);
    }
};

TEST_F(NodeLooks, ASelectedFolderGetsABoxATenthLarger)
{
    const auto folder = add(make<Yx::Transform>());
    add(Tile::create(), folder);
    folder->setDTrafoOut(Mat4d<double>::translation({10, 0, 0}));
    // With the same grey at top and bottom, the pixel at (0, 0) can stand for the background
    // everywhere in the check of the corner.
    view.ogl().getRenderer3D()->setBackgroundTopColor({0.5f, 0.5f, 0.5f});
    view.ogl().getRenderer3D()->setBackgroundBottomColor({0.5f, 0.5f, 0.5f});
    // The tile is 2 by 2 and its folder is moved by 10, so it covers x from 10 to 12 and y from 0
    // to 2. The eye is above its middle.
    lookDown({11, 1, 2.5f});
    const Yx::Frame plain = view.frame();

    model->setSelection({folder});
    const Rect marked = changedArea(plain, view.frame());
    // A tenth of the size 2 is 0.2, half of it on each side: x from 9.9 to 12.1 and y from -0.1 to
    // 2.1. Since y points up in the picture, the top left corner has the larger y.
    const Vec2i topLeft = view.pixelOf({9.9f, 2.1f, 0}), bottomRight = view.pixelOf({12.1f, -0.1f, 0});
    EXPECT_NEAR(marked.left, topLeft.x, 1);
    EXPECT_NEAR(marked.top, topLeft.y, 1);
    // The right and bottom of the rectangle lie one past the last marked pixel.
    EXPECT_NEAR(marked.right - 1, bottomRight.x, 1);
    EXPECT_NEAR(marked.bottom - 1, bottomRight.y, 1);

    // The axes reach as far, but not into this corner.
    const Yx::Frame shown = view.frame();
    // Looks for the box's right edge three rows below its top, with one column of play to either
    // side.
    const auto isMarked = [&](int dx) { return shown.at(bottomRight.x + dx, topLeft.y + 3) != plain.at(0, 0); };
    EXPECT_TRUE(isMarked(-1) || isMarked(0) || isMarked(1));
}

TEST_F(NodeLooks, ALabelKeepsItsWidthUntilItIsFarAway)
{
    struct Caption : _3Object {
        int draw3d(Draw3dInfo& info) override
        {
            if (isVisible(info))
                drawText(info, info.getMatrixStack().top().getTranslation(), "HHHHHHHHHH");
            return Visit::Continue;
        }
    };
    view.addNode(make<Caption>())->setHighlighted(true);
    const auto inkFrom = [&](float distance) {
        lookDown({0, 0, distance});
        Yx::Frame frame = view.frame();
        // Blanks everything but two neighbouring shades of red, so that inkBounds measures the
        // text alone.
        for (Rgba8& pixel : frame.pixels)
            pixel = pixel == Rgba8{255, 25, 25, 255} || pixel == Rgba8{255, 26, 26, 255} ? pixel : Rgba8();
        return Yx::inkBounds(frame);
    };

    // Ten letters take 120 pixels, 12 each, although the second distance is eight times the first.
    // The text is centred on its point horizontally and hangs below it, so its top is at row 120.
    for (const float distance : {0.5f, 4.f}) {
        const Rect ink = inkFrom(distance);
        EXPECT_NEAR(ink.width(), 120, 4) << distance;
        EXPECT_NEAR(ink.left + ink.width() / 2, 160, 2);
        EXPECT_NEAR(ink.top, 120, 2);
    }
    // Farther out the text shrinks in proportion to the distance: twice as far away it is half as
    // wide.
    const int far = inkFrom(10).width(), twiceAsFar = inkFrom(20).width();
    EXPECT_LT(far, 100);
    EXPECT_NEAR(twiceAsFar, far / 2, 2);
}

TEST_F(NodeLooks, ANameLiesAcrossItsObject)
{
    const int layer = context->getLayerManager().addLayer("Tiles");
    const auto tile = Tile::create();
    tile->setName("HHHHHH");
    tile->setLayer(layer);
    add(tile);
    lookDown({1, 1, 2.5f});
    const Yx::Frame plain = view.frame();

    view.host->getVisibilityManager()->setNameVisibility(layer, true);
    view.host->refresh();
    const Rect name = changedArea(plain, view.frame());
    // Six letters of 12 pixels make 72. The camera is above the tile's middle, (1, 1), so the name
    // has to be centred on the picture both ways.
    EXPECT_NEAR(name.width(), 72, 4);
    EXPECT_NEAR(name.left + name.width() / 2, 160, 2);
    EXPECT_NEAR(name.top + name.height() / 2, 120, 2);
    // Showing the name must leave the depth mode in the tile's own appearance as it was.
    EXPECT_EQ(view.nodeOf(tile)->getAppearance()->getZBufMode(), ZBufMode::Less);
}

TEST_F(NodeLooks, AClippersMaskCutsAHoleIntoItsChildren)
{
    const auto clipper = make<_3StencilClipper>();
    const auto tile = TileNode::create();
    tile->setVisible(true);
    clipper->addChild(tile);
    view.addNode(clipper);
    lookDown({1, 1, 4});
    // Taken while the clipper has no mask yet. If the tile were not drawn at all, the comparisons
    // below would mean nothing, hence the assertion.
    const Rgba8 tileColor = view.colorAt({0.3f, 0.3f, 0});
    ASSERT_FALSE(isBlack(tileColor));

    const auto container = make<_3GeoContainer>();
    // The new container takes over the clipper's transform data, so exchanging the data changes
    // the mask but not its place.
    container->setAttributes(clipper->getTransformData());
    container->setGeometry(makeSquare());
    // The mask covers only x and y from 0 to 1, just above the tile, which reaches to 2. So (0.3,
    // 0.3) lies in the hole and (1.5, 1.5) outside it. The four corners still fit the square's
    // indices.
    container->getGeometry()->setVertexBuffer(
        _3BufferItem::from(std::vector<Vec3f>{{0, 0, 0.01f}, {1, 0, 0.01f}, {1, 1, 0.01f}, {0, 1, 0.01f}}));
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        clipper->setData(container);
    }
    EXPECT_NE(view.colorAt({0.3f, 0.3f, 0}), tileColor);
    EXPECT_EQ(view.colorAt({1.5f, 1.5f, 0}), tileColor);
}

} // namespace
} // namespace Yx3d
