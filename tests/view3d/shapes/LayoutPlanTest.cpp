/*
 * Draws layout plans from picture files and checks the tiles, the shared textures and the pixels
 * that come out. The fixture writes a picture into a temporary folder, makes a plan that refers to
 * it and finds the plan's node in a view. Tiles and textures are read after a frame has been
 * drawn. Views of the same plan share one texture entry with a count of users, which several tests
 * follow through loading, unloading and closing a view. Exceptions go to an app interface that
 * stores them under a lock.
 */
#include "Renderer3D/iRender3D.h"
#include "gl/Gl.h"
#include "model/Shapes.h"
#include "support/TempFolder.h"
#include "support/ViewFixture.h"
#include "view3d/shapes/_3LayoutPlan.h"

namespace Yx3d {
namespace {

constexpr Rgba8 Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255}, White{255, 255, 255, 255};

// Alpha is left out, so a pixel read back from the view is judged by its visible colour.
bool same(Rgba8 a, Rgba8 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

/// Keeps what is reported.
class Reports : public Yx::AppInterface {
public:
    void reportException(const Yx::Exception& exception) override
    {
        // Pairs with the lock in reported(), so a report from another thread can't change the
        // vector while it is being copied.
        const std::scoped_lock lock(mutex);
        reported.push_back(exception);
    }

    std::mutex mutex;
    std::vector<Yx::Exception> reported;
};

class LayoutPlans : public ModelTest {
protected:
    // reported() casts the app back to Reports without a check, which holds because this
    // constructor passes one in.
    LayoutPlans() : ModelTest(make<Reports>()) {}

    /// A picture of four quadrants: red and green at the top, blue and white at the bottom.
    std::filesystem::path quadrants(Vec2i size, const char* name = "plan.png") const
    {
        Yx::Image image(size.x, size.y, Yx::ImageFormat::Color);
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                // Row 0 is the top. With an odd size the middle column or row goes to the right or
                // lower half, since the division rounds down.
                const bool left = x < size.x / 2, top = y < size.y / 2;
                image.setColor(x, y, top ? (left ? Red : Green) : (left ? Blue : White));
            }
        }
        const auto file = folder / name;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns a path.
        EXPECT_EQ(Yx::ImageIO::saveImage(image, file), Result::Ok);
        return file;
    }

    SmartPtr<Yx::LayoutPlan> plan(const std::filesystem::path& file)
    {
        auto plan = make<Yx::LayoutPlan>();
        // The name turns up in the message that the test of the missing picture expects.
        plan->setName("Floor");
        plan->set(Yx::LayoutPlan::PictureFile, String::fromPath(file));
        return add(plan);
    }

    static SmartPtr<_3LayoutPlan> nodeIn(const TestView& view, const Yx::Object* plan)
    {
        return dynamicCast<_3LayoutPlan>(view.nodeOf(plan));
    }

    std::vector<Yx::Exception> reported() const
    {
        auto& reports = static_cast<Reports&>(*app);
        const std::scoped_lock lock(reports.mutex);
        // The copy is made before the lock is released, so callers can read it freely.
        return reports.reported;
    }

    Yx::TempFolder folder;
};

TEST_F(LayoutPlans, APictureIsCutColumnByColumnIntoTilesThatStandUprightOnTheUnitSquare)
{
    TestView view;
    view.lookAt({0, -0.3, 1.6});
    const auto floor = plan(quadrants({1024, 600}));
    const auto node = nodeIn(view, floor);
    ASSERT_TRUE(node);
    const Yx::Frame frame = view.frame();

    const std::vector<_3LayoutPlan::Tile> tiles = node->getTiles();
    ASSERT_EQ(tiles.size(), 4);
    // The upper tiles take 512 of the 600 rows and the lower ones the remaining 88. The picture's
    // top is at y 0.5, so the cut is at about -0.353.
    const float split = 0.5f - 512 / 600.f;
    using Tile = _3LayoutPlan::Tile;
    // Corners run from lower left to upper left, upper right and lower right. Tiles 0 and 1 are
    // the left column from top to bottom, 2 and 3 the right one.
    EXPECT_EQ(tiles[0], (Tile{Vec3f(-0.5f, split, 0), {-0.5f, 0.5f, 0}, {0, 0.5f, 0}, {0, split, 0}}));
    EXPECT_EQ(tiles[1], (Tile{Vec3f(-0.5f, -0.5f, 0), {-0.5f, split, 0}, {0, split, 0}, {0, -0.5f, 0}}));
    EXPECT_EQ(tiles[2], (Tile{Vec3f(0, split, 0), {0, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, split, 0}}));
    EXPECT_EQ(tiles[3], (Tile{Vec3f(0, -0.5f, 0), {0, split, 0}, {0.5f, split, 0}, {0.5f, -0.5f, 0}}));
    EXPECT_EQ(node->getTextureInfo().users, 1);
    EXPECT_EQ(node->getTextureInfo().textures.size(), 4);

    const auto colorAt = [&](float x, float y) {
        const Vec2i pixel = view.pixelOf({x, y, 0});
        return frame.at(pixel.x, pixel.y);
    };
    EXPECT_TRUE(same(colorAt(-0.25f, 0.25f), Red));
    EXPECT_TRUE(same(colorAt(0.25f, 0.25f), Green));
    // At y -0.4 the point is below the cut, so this and the next check read the lower tiles.
    EXPECT_TRUE(same(colorAt(-0.25f, -0.4f), Blue));
    EXPECT_TRUE(same(colorAt(0.25f, -0.4f), White));
}

TEST_F(LayoutPlans, AnOddWidthShowsNoShear)
{
    TestView view;
    view.lookAt({0, -0.3, 1.6});
    // A red stripe in the second column of tiles, which is 511 pixels wide.
    Yx::Image image(1023, 600, Yx::ImageFormat::Color);
    // The stripe covers x 0.184 to 0.282 on the plan, since 700 / 1023 - 0.5 = 0.184. The probes
    // at 0.15, 0.233 and 0.32 fall near columns 665, 750 and 839: before, in and after it.
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 1023; ++x)
            image.setColor(x, y, x >= 700 && x < 800 ? Red : Green);
    }
    ASSERT_EQ(Yx::ImageIO::saveImage(image, folder / "odd.png"), Result::Ok);
    plan(folder / "odd.png");
    const Yx::Frame frame = view.frame();
    // A shear shifts every row a little further than the last, so the stripe has to be in place
    // near both the top and the bottom.
    for (const float y : {0.45f, -0.45f}) {
        for (const auto& [x, color] : {std::pair{0.15f, Green}, {0.233f, Red}, {0.32f, Green}}) {
            const Vec2i pixel = view.pixelOf({x, y, 0});
            EXPECT_TRUE(same(frame.at(pixel.x, pixel.y), color)) << x << ", " << y;
        }
    }
}

TEST_F(LayoutPlans, ViewsShareTheTilesAndTheLastToLetGoDeletesThem)
{
    TestView left;
    left.lookAt({0, -0.3, 1.6});
    const auto floor = plan(quadrants({1024, 600}));
    const auto leftNode = nodeIn(left, floor);
    left.frame();
    // A copy of the texture names; finding the same ones in the second view shows that it reuses
    // them.
    const auto textures = leftNode->getTextureInfo().textures;
    {
        TestView right;
        const auto rightNode = nodeIn(right, floor);
        right.frame();
        EXPECT_EQ(rightNode->getTextureInfo().users, 2);
        EXPECT_EQ(rightNode->getTextureInfo().textures, textures) << "nothing new was uploaded";
    }
    // The second view went with the block above, which has to give back its share without deleting
    // the textures.
    EXPECT_EQ(leftNode->getTextureInfo().users, 1);
    left.ogl().update(true);
    const Vec2i pixel = left.pixelOf({-0.25f, 0.25f, 0});
    EXPECT_TRUE(same(left.frame().at(pixel.x, pixel.y), Red)) << "the other view keeps its picture";

    leftNode->doUnloadTextures();
    const Yx::Frame unloaded = left.frame();
    EXPECT_FALSE(leftNode->isTextured());
    EXPECT_EQ(leftNode->getTextureInfo().users, 0) << "the entry is gone";
    EXPECT_FALSE(same(unloaded.at(pixel.x, pixel.y), Red));
}

TEST_F(LayoutPlans, LoadingAgainCountsOnceAndFollowsASmallerPicture)
{
    TestView view;
    view.lookAt({0, -0.3, 1.6});
    const auto floor = plan(quadrants({1024, 600}));
    const auto node = nodeIn(view, floor);
    view.frame();
    // The same node loads a second time and must still count as one user, or a single unload would
    // no longer bring the count to zero.
    node->doLoadTextures();
    view.frame();
    EXPECT_EQ(node->getTiles().size(), 4);
    EXPECT_EQ(node->getTextureInfo().users, 1);

    // A picture of 512 by 512 fits into one tile, so the four old ones must go and the new one
    // spans the whole unit square.
    floor->set(Yx::LayoutPlan::PictureFile, String::fromPath(quadrants({512, 512}, "small.png")));
    node->doLoadTextures();
    view.frame();
    ASSERT_EQ(node->getTiles().size(), 1);
    EXPECT_EQ(node->getTiles()[0][1], Vec3f(-0.5f, 0.5f, 0));
    EXPECT_EQ(node->getTiles()[0][3], Vec3f(0.5f, -0.5f, 0));
    EXPECT_EQ(node->getTextureInfo().users, 1);
}

TEST_F(LayoutPlans, TilesHaveMipmapsWhileTheViewUsesThem)
{
    TestView view;
    view.lookAt({0, -0.3, 1.6});
    const auto floor = plan(quadrants({1024, 600}));
    const auto node = nodeIn(view, floor);
    view.frame();
    const auto secondLevelWidth = [&] {
        GLint width = 0;
        const unsigned first = node->getTextureInfo().textures.at(0);
        // GL calls need the thread that has the context. The lambda writes to a local variable, so
        // this relies on the call waiting until it has run.
        view.ogl().runOnRenderThread([&] {
            glBindTexture(GL_TEXTURE_2D, first);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
            glBindTexture(GL_TEXTURE_2D, 0);
            return Result::Ok;
        });
        return width;
    };
    // Level 1 is half as wide as the tile of 512 pixels. A level that doesn't exist reports width
    // 0, which is what the check after switching mipmaps off expects.
    EXPECT_EQ(secondLevelWidth(), 256);

    view.ogl().getRenderer3D()->setUseMipmaps(false);
    // The switch is followed by a new load, because mipmaps belong to the textures already made.
    node->doLoadTextures();
    view.frame();
    EXPECT_EQ(secondLevelWidth(), 0);
}

TEST_F(LayoutPlans, APlanWithoutAPictureIsReportedAndDrawsItsBox)
{
    TestView view;
    view.lookAt({0, -0.3, 1.6});
    const auto floor = plan(folder / "missing.png");
    const auto node = nodeIn(view, floor);
    const Yx::Frame frame = view.frame();
    const auto exceptions = reported();
    ASSERT_EQ(exceptions.size(), 1);
    EXPECT_EQ(exceptions[0].getCode(), Result::Missing);
    EXPECT_EQ(exceptions[0].getInfo(), "Texture for layout plan Floor could not be created!");
    EXPECT_FALSE(node->isTextured());
    EXPECT_EQ(floor->get(Yx::LayoutPlan::PictureFile), String::fromPath(folder / "missing.png"));
    EXPECT_EQ(std::ranges::count_if(frame.pixels, [](Rgba8 pixel) { return !isBlack(pixel); }), 0);
    EXPECT_TRUE(view.nodeOf(floor)) << "the box stays, and shows nothing while its faces are clear";
}

TEST(LayoutPlanHandles, TheyGoFromScalingToRotatingToMovingAndRoundAgain)
{
    using Handles = _3LayoutPlan::HandleSet;
    // The first number of each result is the argument of the next call, so the three lines close
    // the circle: 0x1100, 0x10, 0x1 and back to 0x1100. Zero has no successor.
    EXPECT_EQ(_3LayoutPlan::nextHandles(0x1100), (Handles{0x10, 0x222}));
    EXPECT_EQ(_3LayoutPlan::nextHandles(0x10), (Handles{0x1, 0x111000}));
    EXPECT_EQ(_3LayoutPlan::nextHandles(0x1), (Handles{0x1100, 0x4044}));
    EXPECT_FALSE(_3LayoutPlan::nextHandles(0));
}

} // namespace
} // namespace Yx3d
