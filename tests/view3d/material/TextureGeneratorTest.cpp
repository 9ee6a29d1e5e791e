/*
 * Turns the point sets of grid scans and of a photo into textures and reads the bytes back from
 * the texture handle. The scans come from a function of column and row, so the expected pixel of
 * each cell is known. The photo case goes on to the helper that maps between picture and space,
 * whose plane depends on whether the depth source is already in the model.
 */
#include "view3d/material/TextureGenerator.h"
#include "Renderer3D/iTextureManager.h"
#include "model/Shapes.h"
#include "support/ViewFixture.h"
#include "view3d/material/_3Texture.h"
#include "view3d/mesh/GridScan.h"

namespace Yx3d {
namespace {

class TextureGeneration : public ModelTest {
protected:
    /// The four bytes of each pixel of unit 0, bottom row first.
    static std::vector<Rgba8> pixelsOf(const _3Texture& texture)
    {
        const auto handle = texture.getTextureHandle();
        EXPECT_TRUE(handle);
        // With another component count the bytes could not be read as Rgba8. The empty result then
        // fails the size check of the caller before a pixel is touched.
        if (!handle || handle->getComponentCount() != 4)
            return {};
        const auto bytes = handle->getLevelData();
        return {reinterpret_cast<const Rgba8*>(bytes.data()),
                reinterpret_cast<const Rgba8*>(bytes.data()) + bytes.size() / 4};
    }

    TestView view; ///< So that textures are made as a view needs them.
};

TEST_F(TextureGeneration, AnEmptyCellIsLeftOutWhenDrawn)
{
    // The missing cell at column 2, row 0 is pixel 0 * 4 + 2 = 2, since the texture runs row by
    // row although the scan delivers its cells column by column.
    const auto scan = loadedGridScan(4, 3, [](int column, int row) -> std::optional<Yx::ScanPt> {
        if (column == 2 && row == 0)
            return {};
        return Yx::ScanPt::withColor({1, float(column), float(row)}, {10, 20, 30});
    });
    const auto generator = make<TextureGenerator>(scan->getPointSet());
    const auto texture = generator->createTexture({}, nullptr, TextureFlag::NoMipmaps);
    ASSERT_TRUE(texture);
    // The texture itself must ask for pixels to be discarded, or the empty cell would be drawn in
    // black.
    EXPECT_TRUE(texture->discardAlphaPixels());
    const auto pixels = pixelsOf(*texture);
    ASSERT_EQ(pixels.size(), 12u);
    EXPECT_EQ(pixels[2], (Rgba8{0, 0, 0, 255})) << "row 0 comes first";
    // Alpha runs as transparency here: a cell with a point has 0, and the empty one above has 255.
    EXPECT_EQ(pixels[1], (Rgba8{10, 20, 30, 0}));

    const auto full = loadedGridScan(4, 3, flatWall(0.1));
    const auto plain = make<TextureGenerator>(full->getPointSet())->createTexture({}, nullptr, TextureFlag::NoMipmaps);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->discardAlphaPixels());
}

TEST_F(TextureGeneration, AWideGridIsScaledToTheLimit)
{
    const auto scan = loadedGridScan(100, 50, flatWall(0.01));
    const auto generator = make<TextureGenerator>(scan->getPointSet());
    // A limit of 0 leaves that direction alone, and the sides are scaled independently: 100
    // columns become 64 while all 50 rows stay.
    const auto limited = generator->createTexture({64, 0}, nullptr, TextureFlag::NoMipmaps);
    ASSERT_TRUE(limited && limited->getTextureHandle());
    EXPECT_EQ(limited->getTextureHandle()->getLevelSize(), Vec2i(64, 50));
    const auto whole = generator->createTexture({}, nullptr, TextureFlag::NoMipmaps);
    EXPECT_EQ(whole->getTextureHandle()->getLevelSize(), Vec2i(100, 50));
}

TEST_F(TextureGeneration, APhotoIsShownInItsOwnColoursAndProjectedOntoItsPlane)
{
    const auto image = make<Yx::Image>(20, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x)
            image->setColor(x, y, {200, 100, 50, 255});
    }
    const auto lens = make<Yx::PhotoCamera>();
    const auto photo = make<Yx::PhotoData>(image, lens);
    const auto scan = make<Yx::PtSetObject>();
    scan->setPointSet(photo);
    ASSERT_EQ(scan->load(), Result::Ok);
    add(scan);

    // The colour map is passed in just to show that it is ignored, as the pixel must keep 200,
    // 100, 50.
    const Yx::MapColor dark(4000, 4095);
    const auto texture = make<TextureGenerator>(photo)->createTexture({}, &dark, TextureFlag::NoMipmaps);
    ASSERT_TRUE(texture);
    const auto bytes = texture->getTextureHandle()->getLevelData();
    // Three bytes are enough for the comparison, whether a pixel has three components or four.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(Rgb8(uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2])), (Rgb8{200, 100, 50}))
        << "a colour map does not apply to a photo";

    // The photo looks along +x; a fitted plane at x = 5 faces it.
    const auto folder = make<Yx::Transform>();
    const auto reference = Yx::PtReference::toWholeScan(*photo);
    const auto plane = make<Yx::Plane>();
    plane->set(Yx::Plane::Position, {5, 0, 0});
    plane->set(Yx::Plane::Normal, {-1, 0, 0});
    reference->addChild(plane);
    folder->addChild(reference);
    // The source is set before the folder joins the model. The helper made next must therefore
    // fall back to the picture's own plane at x = 3.
    lens->setDepthSource(folder);
    EXPECT_NEAR(PhotoDrawhelper::create(photo)->unproject({10, 5}).x, 3, 1e-9)
        << "on the picture's own plane while the source is not in the model";
    add(folder);
    // A new helper is made now that the folder is in the model, and this one must find the fitted
    // plane.
    const auto helper = PhotoDrawhelper::create(photo);
    ASSERT_TRUE(helper);
    // Pixel (10, 5) is the middle of the 20 by 10 picture, so its ray runs straight along x and
    // meets the plane at x = 5.
    EXPECT_NEAR(helper->unproject({10, 5}).x, 5, 1e-9);
    EXPECT_FALSE(lens->getInternalDepthSource()) << "only the helper's copy of the lens has the plane";

    // Without a projector both directions give a zero vector instead of failing, and a null photo
    // gives no helper at all.
    helper->setProjector(nullptr);
    EXPECT_EQ(helper->unproject({10, 5}), Vec3d<double>());
    EXPECT_EQ(helper->project({5, 0, 0}), SVec2d<double>());
    EXPECT_FALSE(PhotoDrawhelper::create(nullptr));
    // The folder holds a reference to the photo, which holds the lens; the lens does not hold the folder, so the
    // leak check finds nothing left over.
}

} // namespace
} // namespace Yx3d
