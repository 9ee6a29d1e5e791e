/*
 * Tests the search for the point of a surface that is nearest to a query point. Spheres, pipes,
 * cones and boxes are checked against answers worked out by hand, meshes against a plain search
 * through all their triangles and against a few small cases. The finder holds both the query and
 * its last answer: a search returns whether it succeeded, and the answer is read afterwards. Each
 * mesh is wrapped in a tree that is built before it is searched.
 */
#include "support/ProbeNodes.h"
#include "view3d/fitting/NearestPointOnObject.h"
#include "view3d/mesh/PolygonTree.h"

#include <random>

namespace Yx3d {
namespace {

// Selects which of the finder's searches a case runs.
enum class Shape { Sphere, Pipe, Cone, Box };

// One row of the tables below. The refused shapes leave the query and the answer empty, as neither
// is read for them.
struct Case {
    Shape shape;
    Vec3f size; ///< Radius and length, or the box's sides.
    Vec3f query, nearest;
};

// Passes on only the sizes that the shape has: x for a sphere, x and y for a pipe or cone, all
// three for a box.
bool search(NearestPointOnObject& finder, const Case& c)
{
    switch (c.shape) {
    case Shape::Sphere: return finder.findNearestPointOnSphere(c.size.x);
    case Shape::Pipe: return finder.findNearestPointOnPipe(c.size.x, c.size.y);
    case Shape::Cone: return finder.findNearestPointOnCone(c.size.x, c.size.y);
    // Stands for the box, and as the default it gives every path a return value.
    default: return finder.findNearestPointOnBox(c.size);
    }
}

TEST(NearestPoint, OfEachPrimitive)
{
    // The shapes are centred on the origin with their axis along y: the pipe of length 4 ends at y
    // = 2 and -2, and the cone of length 2 has its tip at y = 1 and its base at y = -1. From the
    // centre of the sphere all its points are equally far, and the answer is expected on the
    // positive x side. The last box has one side of 0 and still counts as a shape, a flat plate.
    const Case cases[] = {
        {Shape::Sphere, {2, 0, 0}, {0, 0, 0}, {2, 0, 0}},
        {Shape::Sphere, {2, 0, 0}, {0, -5, 0}, {0, -2, 0}},
        // Inside, the cap is nearer than the wall.
        {Shape::Pipe, {1, 4, 0}, {0.1f, 1.9f, 0}, {0.1f, 2, 0}},
        {Shape::Pipe, {1, 4, 0}, {0.2f, 0.5f, 0}, {1, 0.5f, 0}},
        {Shape::Pipe, {1, 4, 0}, {0, 1, 3}, {0, 1, 1}},
        {Shape::Pipe, {1, 4, 0}, {3, 5, 0}, {1, 2, 0}},
        {Shape::Pipe, {1, 4, 0}, {0.5f, -7, 0}, {0.5f, -2, 0}},
        {Shape::Cone, {1, 2, 0}, {0, 5, 0}, {0, 1, 0}},
        {Shape::Cone, {1, 2, 0}, {0.2f, -3, 0}, {0.2f, -1, 0}},
        {Shape::Cone, {1, 2, 0}, {3, -0.99f, 0}, {1, -1, 0}},
        {Shape::Cone, {1, 2, 0}, {0.1f, -0.9f, 0}, {0.1f, -1, 0}},
        // On the slant, halfway up, and a little outside it along its normal (2, 1, 0)/√5.
        {Shape::Cone, {1, 2, 0}, {0.5f + 0.2f, 0.1f, 0}, {0.5f, 0, 0}},
        {Shape::Box, {2, 2, 2}, {0, 0, 0.5f}, {0, 0, 1}},
        {Shape::Box, {2, 2, 2}, {5, 5, 5}, {1, 1, 1}},
        {Shape::Box, {2, 2, 2}, {-5, 0, 0}, {-1, 0, 0}},
        {Shape::Box, {2, 2, 2}, {3, 0.5f, 0}, {1, 0.5f, 0}},
        {Shape::Box, {2, 2, 2}, {0, 3, 3}, {0, 1, 1}},
        {Shape::Box, {2, 4, 0}, {0.5f, 1, 3}, {0.5f, 1, 0}},
    };
    for (const Case& c : cases) {
        // A new finder for each case, so that no earlier answer can pass for this one.
        NearestPointOnObject finder(c.query);
        EXPECT_TRUE(search(finder, c));
        EXPECT_TRUE(isCloseTo(finder.getNearestPoint(), c.nearest, 1e-5f))
            << int(c.shape) << " at " << c.query.x << ", " << c.query.y << ", " << c.query.z;
    }
}

TEST(NearestPoint, RefusesShapesWithoutSizeAndKeepsItsLastAnswer)
{
    // A radius or length of 0 is refused, and so is a negative size. For the box it is the
    // negative side that counts, since a side of 0 is accepted above.
    const Case refused[] = {
        {Shape::Sphere, {0, 0, 0}, {}, {}}, {Shape::Pipe, {1, 0, 0}, {}, {}}, {Shape::Pipe, {-1, 2, 0}, {}, {}},
        {Shape::Cone, {0, 2, 0}, {}, {}},   {Shape::Box, {2, -1, 2}, {}, {}},
    };
    NearestPointOnObject finder({3, 0, 0});
    // Gives the finder a known answer first: from (3, 0, 0) the unit sphere is nearest at (1, 0,
    // 0). Each refusal below must leave it unchanged.
    ASSERT_TRUE(finder.findNearestPointOnSphere(1));
    for (const Case& c : refused) {
        EXPECT_FALSE(search(finder, c)) << int(c.shape);
        EXPECT_EQ(finder.getNearestPoint(), Vec3f(1, 0, 0));
    }

    // Only two vertices, so the one triangle has to name vertex 1 twice.
    const auto twoVertices = make<PolygonTree>(
        make<_3TriangleMesh>(std::vector<Vec3f>{{0, 0, 0}, {1, 0, 0}}, std::vector<uint32_t>{0, 1, 1}));
    twoVertices->build();
    EXPECT_FALSE(finder.findNearestPointOnMesh(twoVertices));
    EXPECT_FALSE(finder.findNearestPointOnMesh(nullptr));
    EXPECT_EQ(finder.getNearestPoint(), Vec3f(1, 0, 0));
}

/// The exact distance to a triangle, or to the segments of one that has no area.
double distanceToTriangle(const Vec3d<double>& p, const Vec3d<double>& a, const Vec3d<double>& b,
                          const Vec3d<double>& c)
{
    // Distance from the query to one edge, found by projecting the query onto the edge's line and
    // keeping the foot between the two ends.
    const auto toSegment = [&](const Vec3d<double>& from, const Vec3d<double>& to) {
        const Vec3d<double> along = to - from;
        const double squared = along.squaredLength();
        // The share of the way along the edge. For an edge from 0 to 2 on the x axis and a query
        // at x = 3 it is 6 / 4 = 1.5, cut to 1, the far end. An edge of length 0 takes 0, which
        // avoids dividing by zero.
        const double s = squared > 0 ? std::clamp((p - from).dot(along) / squared, 0.0, 1.0) : 0.0;
        return (from + along * s - p).length();
    };
    const double onEdges = std::min({toSegment(a, b), toSegment(b, c), toSegment(c, a)});
    const Vec3d<double> normal = (b - a).cross(c - a);
    // The normal is twice as long as the triangle's area is large. Near 0 it gives no usable
    // direction, and the edges alone decide.
    if (normal.squaredLength() < 1e-24)
        return onEdges;
    // The query's foot lies inside when it is on the inner side of all three edges.
    const Vec3d<double> unit = normal / normal.length();
    const Vec3d<double> foot = p - unit * (p - a).dot(unit);
    const auto inside = [&](const Vec3d<double>& from, const Vec3d<double>& to) {
        // The normal comes from the same order of corners, so the sign is right for either
        // winding. A foot exactly on an edge counts as inside.
        return (to - from).cross(foot - from).dot(normal) >= 0;
    };
    if (inside(a, b) && inside(b, c) && inside(c, a))
        return std::abs((p - a).dot(unit));
    // With the foot outside the triangle, its nearest point lies on the border.
    return onEdges;
}

TEST(NearestPoint, OnAMeshAgreesWithASearchOfEveryTriangle)
{
    // The fixed seed repeats the same triangles and queries, so a failing query can be looked at
    // again.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    const auto point = [&](float scale) { return Vec3f(unit(random), unit(random), unit(random)) * scale; };
    std::vector<Vec3f> vertices;
    std::vector<uint32_t> indices;
    constexpr int Triangles = 20'000;
    // Of every 50 triangles three have no area, one of each kind, which makes 1200 of the 20,000.
    for (int t = 0; t < Triangles; ++t) {
        const Vec3f corner = point(10);
        Vec3f second = corner + point(0.4f) - Vec3f(0.2f, 0.2f, 0.2f),
              third = corner + point(0.4f) - Vec3f(0.2f, 0.2f, 0.2f);
        if (t % 50 == 0)
            second = third = corner; // A point
        else if (t % 50 == 1)
            third = corner + (second - corner) * 2; // A line, with every edge long
        else if (t % 50 == 2)
            third = second; // A line with one edge of length 0
        // No vertices are shared: each triangle adds its own three, and the index is taken before
        // the vertex is appended.
        for (const Vec3f& v : {corner, second, third}) {
            indices.push_back(uint32_t(vertices.size()));
            vertices.push_back(v);
        }
    }
    const auto tree = make<PolygonTree>(make<_3TriangleMesh>(vertices, indices));
    tree->build();

    NearestPointOnObject finder;
    for (int query = 0; query < 1000; ++query) {
        // Queries range from -1 to 11 on each axis while the corners lie between 0 and 10, so some
        // fall outside the mesh.
        const Vec3f p = point(12) - Vec3f(1, 1, 1);
        finder.setPoint(p);
        ASSERT_TRUE(finder.findNearestPointOnMesh(tree));
        double expected = HUGE_VAL;
        for (int t = 0; t < Triangles; ++t) {
            const auto corner = [&](int i) { return Vec3d<double>(vertices[indices[3 * t + i]]); };
            expected = std::min(expected, distanceToTriangle(Vec3d<double>(p), corner(0), corner(1), corner(2)));
        }
        // Compares distances and not points, because two triangles can be equally near. The
        // tolerance allows for a search on float vertices against a reference in double.
        ASSERT_NEAR((finder.getNearestPoint() - p).length(), expected, 1e-4) << query;
    }
}

TEST(NearestPoint, OnAMeshAVertexOfNoTriangleIsNoPartOfTheSurface)
{
    // As a mesh is after its smallest triangles were dropped: the first vertex is left over, near the query.
    const auto tree = make<PolygonTree>(make<_3TriangleMesh>(
        std::vector<Vec3f>{{0, 0, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, std::vector<uint32_t>{1, 2, 3}));
    tree->build();
    NearestPointOnObject finder({0.1f, 0, 0});
    ASSERT_TRUE(finder.findNearestPointOnMesh(tree));
    // The unused vertex is only 0.1 from the query and this corner 4.9, so a search over vertices
    // instead of triangles would give the wrong one.
    EXPECT_EQ(finder.getNearestPoint(), Vec3f(5, 0, 0));
}

TEST(NearestPoint, OnAMeshTriangleItsOwnPlaneIsAtNoDistance)
{
    const auto tree = make<PolygonTree>(
        make<_3TriangleMesh>(std::vector<Vec3f>{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, std::vector<uint32_t>{0, 1, 2}));
    tree->build();
    // Lies in the plane and inside the triangle, since 1 + 1 is below 4, so the query is its own
    // answer.
    NearestPointOnObject finder({1, 1, 0});
    ASSERT_TRUE(finder.findNearestPointOnMesh(tree));
    EXPECT_EQ(finder.getNearestPoint(), Vec3f(1, 1, 0));
    // The foot (3, 3, 0) is beyond the long edge, where x + y = 4. The nearest point is therefore
    // the middle of that edge, (2, 2, 0).
    finder.setPoint({3, 3, 2});
    ASSERT_TRUE(finder.findNearestPointOnMesh(tree));
    EXPECT_TRUE(isCloseTo(finder.getNearestPoint(), {2, 2, 0}));
}

} // namespace
} // namespace Yx3d
