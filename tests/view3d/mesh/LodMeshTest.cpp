/*
 * Reduces triangle meshes by collapsing short edges and checks what is left by counting triangles,
 * vertices and border edges. Flat patches with known spacing go straight through the reducer, in
 * the order mesh, texture coordinates, edge limit, removal and building of buffers. The last test
 * takes the longer way from a scan through MeshCreator.
 */
#include "view3d/mesh/GridScan.h"
#include "view3d/mesh/MeshCreator.h"
#include "view3d/mesh/MeshFixture.h"
#include "view3d/mesh/_3LODMesh.h"

namespace Yx3d {
namespace {

/// A grid of n × n vertices, `dx` apart along x and `dy` along y, two triangles a square; u and v follow x and y.
struct Patch {
    std::vector<Vec3f> vertices;
    // The coordinates count grid steps and are not scaled to 0 to 1, so a merged vertex can be
    // recognised by its half step.
    std::vector<Vec2f> uv;
    std::vector<uint32_t> indices;

    Patch(int n, float dx, float dy)
    {
        // Vertices are stored row by row, which the index j * n + i below relies on.
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                vertices.push_back({x * dx, y * dy, 0});
                uv.push_back({float(x), float(y)});
            }
        }
        for (int y = 0; y + 1 < n; ++y) {
            for (int x = 0; x + 1 < n; ++x) {
                const auto at = [n](int i, int j) { return uint32_t(j * n + i); };
                // Both triangles of a square share the diagonal from (x, y) to (x + 1, y + 1) and
                // wind the same way, so that diagonal is an inner edge with exactly two faces.
                indices.insert(indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
                indices.insert(indices.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
            }
        }
    }
};

struct Reduced {
    std::vector<Vec3f> vertices;
    std::vector<Vec2f> uv;
    std::vector<uint32_t> indices;
    // Counts triangles, not edges: collapsing one inner edge takes away two.
    int removed = 0;
};

// The default limit of 0.04 lets patches with a spacing of 0.01 or 0.02 shrink and holds those
// with 0.05.
Reduced reduce(const Patch& patch, int count, double maxEdge = 0.04)
{
    const auto lod = make<_3LODMesh>();
    EXPECT_TRUE(
        lod->setMesh(_3BufferItem::from(patch.indices, BufferKind::SingleIndex), _3BufferItem::from(patch.vertices)));
    EXPECT_TRUE(lod->setTexCoords(_3BufferItem::from(patch.uv)));
    lod->setMaxEdgeLength(maxEdge);
    Reduced result;
    result.removed = lod->removeTriangles(count);
    // The buffers are read back only after this call, so that they show the mesh as it is after
    // the removal.
    lod->buildBuffers();
    result.vertices = contentsOf<Vec3f>(lod->getVertexBuffer());
    result.uv = contentsOf<Vec2f>(lod->getTexCoordBuffer());
    result.indices = contentsOf<uint32_t>(lod->getIndexBuffer());
    return result;
}

TEST(LodMesh, TheShortestInnerEdgeGoesFirstAndItsEndsMeetHalfway)
{
    // Rows lie twice as far apart as columns: the two inner edges along x are the shortest, and the one met first
    // in the triangle table goes.
    const Patch patch(4, 0.01f, 0.02f);
    // The patch has 16 vertices and 3 * 3 * 2 = 18 triangles. One collapse removes two triangles
    // and one vertex, which leaves 16 and 15.
    const Reduced result = reduce(patch, 2);
    EXPECT_EQ(result.removed, 2);
    EXPECT_EQ(result.indices.size(), 3u * 16u);
    ASSERT_EQ(result.vertices.size(), 15u);
    // The ends at x = 0.01 and x = 0.02 must meet at 0.015. The tolerance allows for float
    // rounding, far below the spacing of the grid.
    const auto merged = std::ranges::find_if(result.vertices, [](const Vec3f& v) {
        return std::abs(v.x - 0.015f) < 1e-6f && std::abs(v.y - 0.02f) < 1e-6f;
    });
    ASSERT_NE(merged, result.vertices.end()) << "vertices (1, 1) and (2, 1) became one";
    EXPECT_EQ(result.uv[size_t(merged - result.vertices.begin())], (Vec2f{1.5f, 1.0f}));
    const MeshCheck check = checkUnorientedSurface(result.indices);
    EXPECT_TRUE(check.consistent);
    // Four sides of three edges each: the outline has not lost any.
    EXPECT_EQ(check.borderEdges, 12u);

    // The first triangle stays first, its corners numbered by first use.
    EXPECT_EQ(result.vertices[result.indices[0]], patch.vertices[0]);
    EXPECT_EQ(result.vertices[result.indices[1]], patch.vertices[1]);
}

TEST(LodMesh, BordersLongEdgesAndNoTargetKeepEveryTriangle)
{
    struct Case {
        const char* what;
        Patch patch;
        int count;
    };
    // Each case has one reason to keep its triangles. The 3 by 3 patch has a single inner vertex,
    // so each of its edges has at least one end on the border, where vertices must not move.
    const Case cases[] = {
        {"no target", Patch(5, 0.01f, 0.01f), 0},
        {"edges longer than the limit", Patch(5, 0.05f, 0.05f), 10},
        {"every vertex on the border", Patch(3, 0.01f, 0.01f), 10},
    };
    for (const Case& c : cases) {
        const Reduced result = reduce(c.patch, c.count);
        EXPECT_EQ(result.removed, 0) << c.what;
        EXPECT_EQ(result.indices.size(), c.patch.indices.size()) << c.what;
    }
    const auto lod = make<_3LODMesh>();
    // A mesh without indices is refused, and the reducer must then still answer a removal with 0.
    EXPECT_FALSE(lod->setMesh(nullptr, _3BufferItem::from(Patch(2, 1, 1).vertices)));
    EXPECT_EQ(lod->removeTriangles(5), 0);
}

TEST_F(ModelTest, AFineScanCollapsesInnerEdgesAndKeepsItsBorder)
{
    const auto scan = loadedGridScan(10, 10, flatWall(0.01));
    add(scan);
    const auto creator = make<MeshCreator>();
    ASSERT_EQ(creator->createMesh(referenceTo(*scan)), Result::Ok);

    const auto vertices = contentsOf<Vec3f>(creator->getVertexBuffer());
    const auto indices = contentsOf<uint32_t>(creator->getIndexBuffer());
    // Ten by ten cells make 9 * 9 * 2 = 162 triangles before reduction, so fewer than that proves
    // that edges were collapsed.
    EXPECT_LT(indices.size() / 3, 162u);
    const MeshCheck check = checkUnorientedSurface(indices);
    EXPECT_TRUE(check.consistent);
    EXPECT_EQ(check.borderEdges, 36u) << "the outline keeps all its edges";
    int border = 0;
    for (const Vec3f& v : vertices) {
        const int column = int(std::lround(v.x / 0.01f)), row = int(std::lround(-v.z / 0.01f));
        // A merged vertex lies between grid points and must not count as a border cell. One at x =
        // 0.015, for example, is 0.005 away from the column it rounds to.
        const bool onGrid = std::abs(v.x - column * 0.01f) < 1e-6f && std::abs(v.z + row * 0.01f) < 1e-6f;
        border += onGrid && (column == 0 || column == 9 || row == 0 || row == 9);
    }
    // The outline of the grid has 100 - 64 = 36 cells, and each must still have its vertex in the
    // original place.
    EXPECT_EQ(border, 36);
}

} // namespace
} // namespace Yx3d
