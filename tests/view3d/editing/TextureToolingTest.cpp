// What the texture tool does to the textures and texture coordinates of the nodes below an object.

#include "view3d/editing/TextureTooling.h"
#include "Renderer3D/_3BufferItem.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/ViewFixture.h"
#include "view3d/material/Texture2dMapping.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/viewer/AllocScene.h"

#include <algorithm>
#include <future>
#include <thread>

namespace Yx3d {
namespace {

TEST(TextureNames, AreWhatFollowsTheLastBackslashSlashOrColon)
{
    // The separators of both path styles count on any platform, a drive colon is enough by itself,
    // and a path that ends in a separator has an empty name.
    for (const auto& [path, name] : {std::pair<const char*, const char*>{"C:\\img\\wood.png", "wood.png"},
                                     {"/img/wood.png", "wood.png"},
                                     {"C:wood.png", "wood.png"},
                                     {"wood.png", "wood.png"},
                                     {"img/", ""}})
        EXPECT_EQ(textureNameFromPath(path), name) << path;
}

// Gives a view into the node's first set of texture coordinates, empty if it has none. The span
// does not own the data and an apply can replace the buffer, so it has to be fetched again after
// each apply.
std::span<const Vec2f> coordinatesOf(const _3Object& node)
{
    const _3BufferItem* item = node.getGeometry()->getTexCoordBuffer(0);
    return item ? item->getElements<Vec2f>() : std::span<const Vec2f>();
}

// Provides a view with a single box below a moved folder. The tests open the tool on the box's
// parent, so that it has to find the box itself and the folder's translation takes part.
class TextureToolInView : public OneView {
protected:
    TextureToolInView() { view.lookAt({4, -6, 5}); }

    /// A box of 2 m edges about (3, 0, 0), under a folder that the tool is opened on.
    SmartPtr<_3Box2> boxInFolder()
    {
        const auto box = make<_3Box2>();
        box->getBoxAttrContainer()->set(_3BoxAttrContainer2::Size, {2, 2, 2});
        const auto folder = make<_3Transform>();
        folder->getTransformData()->setTrafoOut(Mat4d<float>::translation({3, 0, 0}));
        folder->addChild(box);
        view.addNode(folder);
        return box;
    }

    // A picture of one colour is enough, since the tests ask only which texture a node has and not
    // how it looks.
    SmartPtr<_3Texture> checker = textureOf(*plainImage({255, 0, 0, 255}));
};

TEST_F(TextureToolInView, CubeCoordinatesCoverEveryFaceOnceAndScaleTwoHalvesTheRepetition)
{
    const auto box = boxInFolder();
    TextureTooling tool(dynamicCast<_3Object>(box->getParent()));
    const _3Geometry& geometry = *box->getGeometry();
    // The check goes primitive by primitive, which works for triangles too: three corners of a
    // square already span its full width and height.
    const size_t corners = geometry.getMeshType() == MeshType::Quads ? 4 : 3;
    const auto indices = geometry.getIndexBuffer()->getElements<uint32_t>();
    // The scale is the size of the texture's repetition: at 1 the 2 m edge spans 1.0 in texture
    // coordinates, at 2 it spans 0.5.
    for (const auto& [scale, span] : {std::pair{1.0, 1.0f}, {2.0, 0.5f}}) {
        tool.apply(checker, TextureCoordinateMode::Cube, {.scaleX = scale, .scaleY = scale});
        EXPECT_EQ(box->getAppearance()->getTexture(), checker.get());
        const auto coordinates = coordinatesOf(*box);
        // There is one coordinate for each vertex, so the vertex indices below can be used for the
        // coordinates as well.
        ASSERT_EQ(coordinates.size(), geometry.getVertexBuffer()->getCount());
        // Each face of the 2 m box runs over the texture once, or half of it, whichever way it faces; the box
        // stands at x = 3, which the global coordinates show as an offset of 1.5 in u.
        for (size_t first = 0; first + corners <= indices.size(); first += corners) {
            // The start values lie well outside the coordinates expected here, so the first corner
            // replaces all four of them.
            float lowU = 9, highU = -9, lowV = 9, highV = -9;
            for (size_t corner = first; corner < first + corners; ++corner) {
                const Vec2f uv = coordinates[indices[corner]];
                lowU = std::min(lowU, uv.x), highU = std::max(highU, uv.x);
                lowV = std::min(lowV, uv.y), highV = std::max(highV, uv.y);
            }
            EXPECT_FLOAT_EQ(highU - lowU, span);
            EXPECT_FLOAT_EQ(highV - lowV, span);
        }
    }
}

TEST_F(TextureToolInView, OriginalCoordinatesComeBackAndNoneTakesTheTexturesAway)
{
    const auto box = boxInFolder();
    box->getGeoContainer()->setAppearance(make<_3Appearance>());
    box->getAppearance()->setTexture(checker);
    // Gives the box coordinates before the tool is opened, so that there is something original to
    // save.
    box->addDefaultTextureCoordinates(nullptr);
    // The smart pointer keeps the buffer alive while the geometry uses another one, so that an
    // equal address later really means the same buffer.
    const SmartPtr<_3BufferItem> original = box->getGeometry()->getTexCoordBuffer(0);
    ASSERT_TRUE(original);

    TextureTooling tool(dynamicCast<_3Object>(box->getParent()));
    // Has to come before the first apply, because the Cube mode puts a new buffer in the place of
    // the original one.
    ASSERT_TRUE(tool.saveOriginal());
    tool.apply(checker, TextureCoordinateMode::Cube, {});
    EXPECT_NE(box->getGeometry()->getTexCoordBuffer(0), original.get());
    tool.apply(checker, TextureCoordinateMode::Original, {});
    EXPECT_EQ(box->getGeometry()->getTexCoordBuffer(0), original.get());

    // A null texture removes the texture that the node had.
    tool.apply(nullptr, TextureCoordinateMode::Object, {});
    EXPECT_FALSE(box->getAppearance()->getTexture());
}

TEST_F(TextureToolInView, AScaleOfZeroLeavesTheCoordinatesAsTheyWere)
{
    const auto box = boxInFolder();
    TextureTooling tool(dynamicCast<_3Object>(box->getParent()));
    tool.apply(checker, TextureCoordinateMode::Cube, {});
    // The first apply has given the box usable coordinates. Keeping their buffer lets the loop
    // show that a refused scale puts no new one in its place.
    const SmartPtr<_3BufferItem> before = box->getGeometry()->getTexCoordBuffer(0);
    for (const TextureCoordinateMode mode : {TextureCoordinateMode::Cube, TextureCoordinateMode::Object}) {
        // One factor of zero is enough to leave the coordinates alone, although scaleY keeps its
        // default. Dividing by it would give values that are not finite.
        tool.apply(checker, mode, {.scaleX = 0});
        EXPECT_EQ(box->getGeometry()->getTexCoordBuffer(0), before.get());
        for (const Vec2f uv : coordinatesOf(*box))
            ASSERT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y));
    }
}

TEST_F(TextureToolInView, AnApplyWaitsForAFrameThatTheViewIsDrawing)
{
    const auto box = boxInFolder();
    TextureTooling tool(dynamicCast<_3Object>(box->getParent()));
    // A frame holds the view's lock while it reads the nodes.
    std::promise<void> frameStarted, frameDone;
    // Plays the part of a frame: it takes the lock for reading, reports that it holds it, and
    // keeps it until frameDone is set.
    std::jthread frame([&] {
        const AllocScene drawing(&view.ogl(), AllocScene::getReadContext());
        frameStarted.set_value();
        frameDone.get_future().wait();
    });
    // The apply may start only once the lock is held, or it could finish before the frame begins.
    frameStarted.get_future().wait();
    // The flag has to be clear now, so that finding it set later can be put down to the waiting
    // apply.
    ASSERT_FALSE(view.ogl().isIdleDrawDisabled());
    // Atomic because the applying thread writes it while this thread polls it.
    std::atomic<bool> applied = false;
    // The apply needs a thread of its own, since it blocks until the frame has ended and this
    // thread is the one that ends it.
    std::jthread applying([&] {
        tool.apply(checker, TextureCoordinateMode::Cube, {});
        applied = true;
    });
    // A thread that waits for a view's lock keeps the view from refining meanwhile.
    for (const auto end = Yx::patienceEnds();
         !view.ogl().isIdleDrawDisabled() && !applied && std::chrono::steady_clock::now() < end;)
        std::this_thread::yield();
    EXPECT_TRUE(view.ogl().isIdleDrawDisabled() || applied) << "the apply neither waited for the view nor ended";
    EXPECT_FALSE(applied) << "the apply did not wait for the frame";
    EXPECT_FALSE(box->getAppearance() && box->getAppearance()->getTexture()) << "the box changed under the frame";
    // The frame has to be let go before the join, as the apply cannot end while the frame holds
    // the lock. After the join the box can be read without a race.
    frameDone.set_value();
    applying.join();
    EXPECT_EQ(box->getAppearance()->getTexture(), checker.get());
}

TEST(TextureCoordinates, WithoutIndicesAreZeroAndOtherPrimitivesGetNone)
{
    const auto geometry = make<_3Geometry>();
    geometry->setVertexBuffer(_3BufferItem::from(std::vector<Vec3f>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    // Three vertices but no index, so no triangle gives any vertex a direction to map along. The
    // coordinates are still made, one for each vertex, and are all zero.
    geometry->setIndexBuffer(_3BufferItem::from(std::vector<uint32_t>{}, BufferKind::SingleIndex));
    const auto cube = make<Texture2dCubeMapping>();
    ASSERT_TRUE(setTextureCoordinates(*geometry, *cube, {}));
    EXPECT_EQ(geometry->getTexCoordBuffer(0)->getCount(), 3u);
    for (const Vec2f uv : geometry->getTexCoordBuffer(0)->getElements<Vec2f>())
        EXPECT_EQ(uv, Vec2f(0, 0));

    geometry->setMeshType(MeshType::TriangleStrip);
    // The coordinates from above are removed first, so that the last check shows that the refused
    // call wrote none.
    geometry->setTexCoordBuffer(nullptr, 0);
    EXPECT_FALSE(setTextureCoordinates(*geometry, *cube, {}));
    EXPECT_FALSE(geometry->getTexCoordBuffer(0));
}

} // namespace
} // namespace Yx3d
