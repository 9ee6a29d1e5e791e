/*
 * Checks the sky dome's geometry and that it shows when drawn. The first test builds a whole dome
 * under a bare transform and reads back each face's buffers, the second calls the generator for
 * single planes and looks at the arrays it fills, and the last adds a dome to a live scene and
 * compares frames before and after.
 */
#include "QuickViewFixture.h"

#include "view3d/material/_3Appearance.h"
#include "view3d/quickview/SkyDome.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"

namespace Yx3d {
namespace {

using SkyDome = OneView;

// A missing buffer counts as 0, so it fails the expectation instead of crashing the test.
size_t countOf(const _3BufferItem* buffer)
{
    return buffer ? buffer->getCount() : 0;
}

TEST_F(SkyDome, IsFiveFacesOfALargeCubeAndASmallerFloor)
{
    const auto parent = make<_3Transform>();
    const auto generator = make<SkyDomeGenerator>();
    generator->createSkyDome(parent, Mat4f());
    const auto faces = parent->collect<_3SkyDome>(1, 1);
    ASSERT_EQ(faces.size(), 6u);

    std::vector<float> lowest, highest;
    for (size_t i = 0; i < faces.size(); ++i) {
        const _3Geometry* geometry = faces[i]->getGeometry();
        ASSERT_TRUE(geometry);
        const bool floor = i == 5;
        // A face is a grid of 17 by 17 = 289 vertices with 16 by 16 quads of four indices, 1024 in
        // all; the floor is a single quad.
        EXPECT_EQ(countOf(geometry->getVertexBuffer()), floor ? 4u : 289u);
        EXPECT_EQ(countOf(geometry->getIndexBuffer()), floor ? 4u : 1024u);
        EXPECT_EQ(countOf(geometry->getTexCoordBuffer(0)), floor ? 4u : 289u);
        EXPECT_EQ(geometry->getMeshType(), MeshType::Quads);
        EXPECT_EQ(faces[i]->isTextureAnimated(), !floor);
        // The five faces share the generator's appearance, while the floor has another.
        EXPECT_EQ(faces[i]->getAppearance() == generator->getAppearance().get(), !floor);
        const auto vertices = geometry->getVertexBuffer()->getElements<Vec3f>();
        const auto [low, high] = std::ranges::minmax(vertices, {}, &Vec3f::y);
        lowest.push_back(low.y);
        highest.push_back(high.y);
    }
    // No face closes the box at y = -4000: the floor does, further up and smaller.
    EXPECT_EQ(std::ranges::count(lowest, -4000.0f), 4);
    // The fifth face is the top: its lowest vertex is already at 4000. The floor's height is -4000
    // / 7.
    EXPECT_EQ(lowest[4], 4000.0f);
    EXPECT_EQ(lowest[5], -571.4286f);
    EXPECT_EQ(highest[5], -571.4286f);
    const auto floorVertices = faces[5]->getGeometry()->getVertexBuffer()->getElements<Vec3f>();
    EXPECT_EQ(floorVertices[0], Vec3f(-2000, -571.4286f, -2000));
    EXPECT_EQ(floorVertices[2], Vec3f(2000, -571.4286f, 2000));
}

TEST_F(SkyDome, MapsTheTextureFromStraightUp)
{
    SkyDomeGenerator generator;
    generator.createSkyDomePlane(4, {-4000, 4000, -4000}, {4000, 4000, 4000});
    // The middle of the top face lies straight above the centre.
    EXPECT_EQ(generator.getVertices()[8 * 17 + 8], Vec3f(0, 4000, 0));
    EXPECT_EQ(generator.getTexCoords()[8 * 17 + 8], Vec2f(0, 0));
    EXPECT_EQ(generator.getIndices().size(), 1024u);
    // The first quad goes round through the next row, which starts at 17. Plane 1 below lists the
    // same four corners in reverse.
    EXPECT_THAT(std::vector(generator.getIndices().begin(), generator.getIndices().begin() + 4),
                testing::ElementsAre(0, 1, 18, 17));
    generator.createSkyDomePlane(1, {-4000, -4000, -4000}, {-4000, 4000, 4000});
    EXPECT_THAT(std::vector(generator.getIndices().begin(), generator.getIndices().begin() + 4),
                testing::ElementsAre(17, 18, 1, 0));
    // There is no plane 7, and asking for it also clears the indices of the call before.
    generator.createSkyDomePlane(7, {}, {1, 1, 1});
    EXPECT_TRUE(generator.getIndices().empty());
}

TEST_F(SkyDome, SurroundsTheViewUnderItsRoot)
{
    view.lookAt({0, 0, 0}, {1, 0, 0});
    {
        // The faces lie 4000 away.
        const AllocCamera lock(view.camera());
        view.camera()->setZFar(10000);
    }
    // Taken after the far plane was moved, so that the dome alone makes the difference.
    const Yx::Frame empty = view.frame();
    const auto generator = make<SkyDomeGenerator>();
    {
        // The scene is locked for writing while the faces are added, and released before the
        // update.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        generator->createSkyDome(&view.scene(), Mat4f());
    }
    view.ogl().update(true);
    const Yx::Frame shown = view.frame();
    EXPECT_GT(countDifferences(empty, shown), shown.pixels.size() / 2);
}

} // namespace
} // namespace Yx3d
