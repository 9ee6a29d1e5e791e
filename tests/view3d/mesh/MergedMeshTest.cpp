/*
 * Merges wall meshes seen from different origins and compares the triangle count of each pruned
 * copy with that of its input. The meshes are handed over one by one with merge_mesh, then
 * create_mesh_node gives a node with the copies below it, or null if nothing was merged. The
 * remaining tests look at single steps: splitting a mesh into kept and covered triangles, finding
 * the grid cells of a triangle and quantising distances.
 */
#include "view3d/mesh/Merged_mesh.h"
#include "view3d/mesh/MeshFixture.h"
#include "view3d/scene/_3Transform.h"

#include <numbers>

namespace Yx3d {
namespace {

/// A wall at x = 5 from y = -2 to 2 and z = -1 to 1, in squares of 0.2, in a frame whose origin is at `origin`.
SmartPtr<_3Mesh> wallSeenFrom(const Vec3f& origin)
{
    // The vertices are relative to the origin given, so a node that is moved by that origin puts
    // the wall back at x = 5. The wall has 20 * 10 * 2 = 400 triangles.
    MeshArrays wall;
    constexpr int Columns = 20, Rows = 10;
    for (int row = 0; row <= Rows; ++row) {
        for (int column = 0; column <= Columns; ++column)
            wall.addVertex(Vec3f(5, -2 + column * 0.2f, -1 + row * 0.2f) - origin, {-1, 0, 0}, {});
    }
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            // A row has one vertex more than it has squares, hence the step of Columns + 1.
            const auto at = [](int c, int r) { return uint32_t(r * (Columns + 1) + c); };
            wall.addTriangle(at(column, row), at(column + 1, row), at(column + 1, row + 1));
            wall.addTriangle(at(column, row), at(column + 1, row + 1), at(column, row + 1));
        }
    }
    return makeShape<_3Mesh>(nullptr, wall.toGeometry(), _3Appearance::withColor({1, 1, 1}));
}

size_t trianglesOf(const _3Object& mesh)
{
    return mesh.getGeometry()->getIndexBuffer()->getCount() / 3;
}

/// The pruned copies below the result, in the order of merging.
std::vector<SmartPtr<_3Mesh>> copiesIn(const _3Transform& result)
{
    // A copy may hang directly below the result or below a node in between, so two levels are
    // searched.
    std::vector<SmartPtr<_3Mesh>> copies;
    for (const auto& child : result.getChildren()) {
        if (const auto mesh = dynamicCast<_3Mesh>(child))
            copies.push_back(mesh);
        for (const auto& grandChild : child->getChildren())
            copies.push_back(dynamicCast<_3Mesh>(grandChild));
    }
    return copies;
}

class MergedMesh : public ModelTest {};

TEST_F(MergedMesh, AWallFromTwoOriginsKeepsOneLayerAndTheInputStays)
{
    // Scanner A stands straight in front of the wall, B far to the side: B sees it at a flatter angle.
    const auto atA = add(make<Yx::Transform>());
    const auto atB = add(make<Yx::Transform>());
    // The shift by 8 along y undoes the one in the vertices, so both walls lie in the same place.
    // From A the line of sight meets the wall at most about 24 degrees off its normal, from B at
    // least about 50.
    atB->setDTrafoOut(Mat4d<double>::translation({0, 8, 0}));
    const auto seenFromA = add(wallSeenFrom({}), atA.get());
    const auto seenFromB = add(wallSeenFrom({0, 8, 0}), atB.get());
    const size_t whole = trianglesOf(*seenFromA);

    const auto merger = make<Merged_mesh>();
    merger->merge_mesh(seenFromA);
    merger->merge_mesh(seenFromB);
    const auto result = merger->create_mesh_node();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getName(), "Merged_mesh");
    const auto copies = copiesIn(*result);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(trianglesOf(*copies[0]), whole) << "the direct view keeps its triangles";
    // The bound is 40 of the 400 triangles and not zero, so a few may remain uncovered.
    EXPECT_LT(trianglesOf(*copies[1]), whole / 10) << "the oblique one loses what the other covers";
    // Pruning must work on copies, and the meshes that were handed in keep their full count.
    EXPECT_EQ(trianglesOf(*seenFromA), whole);
    EXPECT_EQ(trianglesOf(*seenFromB), whole);
}

TEST_F(MergedMesh, OfTwoEqualMeshesTheEarlierIsPruned)
{
    const auto first = add(wallSeenFrom({}));
    const auto second = add(wallSeenFrom({}));
    const auto merger = make<Merged_mesh>();
    merger->merge_mesh(first);
    merger->merge_mesh(second);
    const auto copies = copiesIn(*merger->create_mesh_node());
    ASSERT_EQ(copies.size(), 2u);
    // Place and viewing angle are the same for both, so only the order decides: the mesh merged
    // first gives way to the later one.
    EXPECT_LT(trianglesOf(*copies[0]), trianglesOf(*first) / 10);
    EXPECT_EQ(trianglesOf(*copies[1]), trianglesOf(*second));

    EXPECT_FALSE(make<Merged_mesh>()->create_mesh_node()) << "nothing merged";
}

TEST_F(MergedMesh, FarMeshesAreNotCoveredWhereTheOtherHasNothing)
{
    // Beyond the maximum distance a triangle quantises to the value of an empty cell.
    const auto ahead = add(wallSeenFrom({-150, 0, 0}));
    const auto behind = add(wallSeenFrom({160, 0, 0}));
    const auto merger = make<Merged_mesh>();
    merger->merge_mesh(ahead);
    merger->merge_mesh(behind);
    const auto copies = copiesIn(*merger->create_mesh_node());
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(trianglesOf(*copies[0]), trianglesOf(*ahead));
    EXPECT_EQ(trianglesOf(*copies[1]), trianglesOf(*behind));
}

TEST_F(MergedMesh, ATestObjectShowsTheCoveredTrianglesInRedAndTheMeshKeepsTheRest)
{
    const auto mesh = wallSeenFrom({0, 0, 0});
    const size_t all = trianglesOf(*mesh);
    ASSERT_GE(all, 4u);
    // The numbers are positions in the index buffer where a triangle starts, not triangle numbers:
    // 0 and 3 are the first two triangles, 6 and 9 the next two.
    const std::vector<uint32_t> keep{0, 3}, covered{6, 9};
    const auto indices = mesh->getGeometry()->getIndexBuffer()->getElements<uint32_t>();
    // The indices are copied before the call, because createTestObject shortens the mesh it is
    // given.
    const std::vector<uint32_t> coveredIndices(indices.begin() + 6, indices.begin() + 12);

    const auto shown = Merged_mesh::createTestObject(*mesh, keep, covered);
    ASSERT_TRUE(shown && shown != mesh);
    // Of the input mesh just the two triangles in keep remain, so the call changes its argument.
    EXPECT_EQ(trianglesOf(*mesh), 2u);
    const auto shownIndices = shown->getGeometry()->getIndexBuffer()->getElements<uint32_t>();
    // The index values are unchanged, so the new object has to use the same vertex numbering as
    // the mesh.
    EXPECT_EQ(std::vector<uint32_t>(shownIndices.begin(), shownIndices.end()), coveredIndices);
    EXPECT_NE(shown->getGeometry(), mesh->getGeometry());
    const auto colours = shown->getGeometry()->getColorBuffer()->getElements<Rgb8>();
    // Each vertex gets a colour, also those that no covered triangle uses, because colours are
    // looked up by vertex index.
    EXPECT_EQ(colours.size(), mesh->getGeometry()->getVertexBuffer()->getCount());
    EXPECT_TRUE(std::ranges::all_of(colours, [](Rgb8 colour) { return colour == Rgb8{255, 0, 0}; }));
    // With a shared appearance, a change made to show the red object would also reach the mesh.
    EXPECT_NE(shown->getGeoContainer()->getAppearance(), mesh->getGeoContainer()->getAppearance());
}

TEST(MergedMeshGrid, ATriangleAcrossAzimuthZeroCoversOnlyItsOwnColumns)
{
    // Corners just below 2π, at 2π - 0.001 and just above 0.
    const auto at = [](double azimuth, double z) { return Vec3d<double>(std::cos(azimuth), std::sin(azimuth), z); };
    const double twoPi = 2 * std::numbers::pi;
    SVec2d<double> points[3];
    // The corners lie at -0.002, -0.001 and 0.002 when measured across the seam. Taken as plain
    // azimuths they would span almost the full circle, and the triangle would fill nearly all
    // columns.
    ASSERT_TRUE(Merged_mesh::map_to_angles(at(twoPi - 0.002, 0), at(twoPi - 0.001, 0.01), at(0.002, 0.005), points));
    std::vector<Vec2i> cells;
    Merged_mesh::set_bit_mask(points, 3, cells);
    // Without this check an empty result would pass, since the loop below would test nothing.
    ASSERT_FALSE(cells.empty());
    for (const Vec2i cell : cells)
        EXPECT_TRUE(cell.x < 10 || cell.x > Merged_mesh::GridSide - 10) << "column " << cell.x;
}

TEST(MergedMeshGrid, DistancesAreQuantisedToTheMaximum)
{
    const auto merger = make<Merged_mesh>();
    // Half of the maximum distance of 100 gives 65535 / 2 = 32767.5, cut down to 32767. Distances
    // above the maximum, such as 250, stay at 65535 and do not wrap round.
    EXPECT_EQ(merger->normalize_dist(50), 32767);
    EXPECT_EQ(merger->normalize_dist(250), 65535);
    // The corners are 10, 20 and 30 away from the origin and the triangle counts as 20. The
    // distance to its centroid would be only about 12.5.
    EXPECT_EQ(merger->get_dist({10, 0, 0}, {0, 20, 0}, {0, 0, 30}), merger->normalize_dist(20));
}

} // namespace
} // namespace Yx3d
