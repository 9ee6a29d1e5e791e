/*
 * Checks the triangle meshes of cones, pipes and spheres by their volume, the side their triangles
 * face, and the places and texture coordinates of chosen vertices. Most expected values belong to
 * few segments, where they can be followed by hand. The last test joins two meshes, the second one
 * turned and moved.
 */
#include "view3d/scene/MeshGenerators.h"
#include "view3d/scene/ShapeParts.h"

#include <gtest/gtest.h>

namespace Yx3d {
namespace {

using std::numbers::pi;

// The second type is not deduced, so callers can pass a braced list such as {1, -1, 0}.
template <class Vec>
bool isNear(const Vec& a, const std::type_identity_t<Vec>& b)
{
    return (a - b).length() < 1e-5;
}

/// Right only for a closed mesh whose triangles all face outward.
double volumeOf(const MeshArrays& mesh)
{
    double volume = 0;
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const auto corner = [&](size_t k) { return mesh.vertices.at(mesh.indices[i + k]); };
        // Twice the triangle's area, pointing outward. Its product with a corner is six times the
        // volume of the tetrahedron down to the origin, which must lie strictly behind each
        // triangle.
        const Vec3f outward = (corner(1) - corner(0)).cross(corner(2) - corner(0));
        EXPECT_GT(outward.dot(corner(0)), 0) << "triangle " << i / 3;
        EXPECT_GT(outward.dot(mesh.normals.at(mesh.indices[i])), 0) << "triangle " << i / 3;
        volume += outward.dot(corner(0)) / 6;
    }
    return volume;
}

TEST(MeshGenerators, MakeClosedSolidsThatFaceOutward)
{
    // Area of a regular hexagon of radius 1. The cone of radius 2 and height 3 holds hexagon * 4 *
    // 3 / 3, and the tapered pipe with end radii 2 and 4.5 follows the same h / 3 rule.
    const double hexagon = 1.5 * std::sqrt(3.0);
    EXPECT_NEAR(volumeOf(ConeMeshGenerator::generate(6, 3, 2)), hexagon * 4, 1e-4);
    EXPECT_NEAR(volumeOf(PipeMeshGenerator::generate(6, 3, 2)), hexagon * 4 * 3, 1e-4);
    EXPECT_NEAR(volumeOf(PipeMeshGenerator::generateTapered(6, 3, 3)), hexagon * (2 * 2 + 2 * 4.5 + 4.5 * 4.5), 1e-4);
    for (const int segments : {200, 201})
        EXPECT_NEAR(volumeOf(SphereMeshGenerator::generate(segments)), 4 * pi / 3, 0.002);
}

TEST(MeshGenerators, ConeHasVerticesOfItsOwnForEachFacet)
{
    const MeshArrays cone = ConeMeshGenerator::generate(6, 2, 1);
    // 6 facets of 3 corners and 6 base corners. Vertex 16 closes the ring at the place of vertex
    // 0.
    ASSERT_EQ(cone.vertices.size(), 24u);
    EXPECT_EQ(cone.vertices[0], Vec3f(0, -1, -1));
    EXPECT_TRUE(isNear(cone.vertices[1], {0.8660254f, -1, -0.5f}));
    EXPECT_EQ(cone.vertices[2], Vec3f(0, 1, 0));
    EXPECT_TRUE(isNear(cone.texCoords[2], {11.0f / 12, 1}));
    EXPECT_EQ(cone.vertices[16], cone.vertices[0]);
    EXPECT_EQ(cone.texCoords[16], Vec2f(0, 0));
    EXPECT_EQ(cone.texCoords[18], Vec2f(0.5f, 0));
}

TEST(MeshGenerators, PipeRepeatsOnlyItsSeamAndItsRims)
{
    const MeshArrays pipe = PipeMeshGenerator::generate(4, 2, 1);
    // Two rows of 5, whose fifth vertex repeats the seam, and two rims of 4.
    ASSERT_EQ(pipe.vertices.size(), 18u);
    EXPECT_TRUE(isNear(pipe.vertices[1], {1, -1, 0}));
    EXPECT_EQ(pipe.vertices[4], pipe.vertices[0]);
    EXPECT_EQ(pipe.vertices[14], Vec3f(0, 1, -1));
    EXPECT_EQ(pipe.texCoords[1], Vec2f(0.75f, 0));
    EXPECT_EQ(pipe.texCoords[10], Vec2f(0.5f, 0));
    EXPECT_EQ(pipe.texCoords[14], Vec2f(0.5f, 1));
    EXPECT_EQ(std::vector(pipe.indices.begin(), pipe.indices.begin() + 6), (std::vector<uint32_t>{0, 5, 1, 5, 6, 1}));
}

TEST(MeshGenerators, SphereGrowsFromTheEquatorToThePoles)
{
    // For 7 segments a row has 8 vertices, the seam's being doubled: 8 on the equator, then two
    // rows and a pole on either side, 8 + 2 * 17 = 42.
    for (const auto [segments, vertices, triangles] : {std::array{2, 5, 4}, {4, 17, 24}, {7, 42, 70}, {20, 401, 760}}) {
        const MeshArrays sphere = SphereMeshGenerator::generate(segments);
        EXPECT_EQ(int(sphere.vertices.size()), vertices);
        EXPECT_EQ(int(sphere.indices.size()), 3 * triangles);
    }

    const MeshArrays turned = SphereMeshGenerator::generate(4, float(pi / 2));
    EXPECT_TRUE(isNear(turned.vertices[0], {0, 1, 0}));
    EXPECT_EQ(turned.vertices[4], turned.vertices[0]);
    EXPECT_EQ(turned.texCoords[4], Vec2f(0, 0.5f));
    EXPECT_TRUE(isNear(turned.vertices[5], {0, 0.7071068f, -0.7071068f}));
    EXPECT_EQ(turned.texCoords[5], Vec2f(1, 0.75f));
}

TEST(MeshArrays, AppendedPartsAreTurnedOntoAnyDirectionAndMoved)
{
    const MeshArrays cone = ConeMeshGenerator::generate(6, 2, 1);
    // The second is exactly opposite to the cone's axis, where the two directions do not determine
    // an axis to turn about, and the third nearly so.
    for (const Vec3f direction : {Vec3f(0, 1, 0), Vec3f(0, -3, 0), Vec3f(1e-4f, -1, 0), Vec3f(2, 3, -6)}) {
        MeshArrays both = cone;
        both.append(cone, rotationOnto({0, 1, 0}, direction) * Mat4f::translation({5, 0, 0}));

        // Third index of the appended part; append must have shifted it past the vertices of the
        // first cone.
        const uint32_t apex = both.indices[cone.indices.size() + 2];
        EXPECT_TRUE(isNear(both.vertices[apex], Vec3f(5, 0, 0) + direction.normalized()));
        EXPECT_TRUE(isNear(both.normals.back(), -direction.normalized()));
    }
}

} // namespace
} // namespace Yx3d
