/*
 * Tests the Delaunay triangulation on integer grid points by properties that any correct result
 * has, instead of comparing faces with a stored list. A run begins with a large enclosing
 * triangle, registers rectangles, adds vertices, ends, may remove vertices, and then extracts
 * faces and fills the rectangles. Faces gathers the output and checks orientation and shared edges
 * while it sums the area, and that sum is compared with the area the points should cover.
 */
#include "geometry/Delaunay.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace Yx {
namespace {

using Cells = std::vector<Vec2i>;

// Twice the signed area of a, b, c: (0,0), (1,0), (0,1) gives 1, the reverse order gives -1, and
// points on one line give 0.
int64_t cross(Vec2i a, Vec2i b, Vec2i c)
{
    return int64_t(b.x - a.x) * (c.y - a.y) - int64_t(b.y - a.y) * (c.x - a.x);
}

/// Twice the area of the convex hull.
int64_t hullArea(Cells points)
{
    // The chains below rely on this order by x, then y. At least one point is needed, since each
    // pass takes its last point off again.
    std::ranges::sort(points, [](Vec2i a, Vec2i b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    Cells hull;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = hull.size();
        for (const Vec2i p : points) {
            // Counting from start keeps the second pass from eating into the first chain. Because
            // of <= 0, points in the middle of a straight side are dropped too.
            while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0)
                hull.pop_back();
            hull.push_back(p);
        }
        // The last point of one pass is the first of the next, so it would otherwise appear twice.
        hull.pop_back();
        std::ranges::reverse(points);
    }
    int64_t area = 0;
    // Shoelace sum, left undivided so that it stays a whole number and can be compared exactly. An
    // empty hull gives 0.
    for (size_t i = 0; i < hull.size(); ++i)
        area += int64_t(hull[i].x) * hull[(i + 1) % hull.size()].y - int64_t(hull[(i + 1) % hull.size()].x) * hull[i].y;
    return area;
}

// Three consecutive indices make a face, and each index is a position in cells.
struct Faces {
    std::vector<uint32_t> indices;
    Cells cells;

    Vec2i corner(size_t face, int k) const { return cells[indices[3 * face + size_t(k)]]; }
    size_t count() const { return indices.size() / 3; }

    /// Every face turns one way, and an edge is shared by at most two faces, which run along it in opposite
    /// directions: then no face overlaps another. Returns twice the area covered.
    int64_t checkedArea() const
    {
        std::map<std::pair<uint32_t, uint32_t>, int> directed;
        int64_t area = 0;
        for (size_t face = 0; face < count(); ++face) {
            const int64_t twice = cross(corner(face, 0), corner(face, 1), corner(face, 2));
            EXPECT_GT(twice, 0) << "face " << face;
            area += twice;
            for (int k = 0; k < 3; ++k) {
                // The remainder binds tighter than the sum: for k = 2 the edge runs from the
                // face's third corner back to 3 * face.
                const uint32_t from = indices[3 * face + size_t(k)], to = indices[3 * face + size_t(k + 1) % 3];
                // The direction is part of the key, so 4-7 in one face and 7-4 in its neighbour
                // count separately.
                EXPECT_EQ(++directed[std::pair(from, to)], 1) << "edge " << from << "-" << to << " runs one way twice";
            }
        }
        return area;
    }
};

/// The triangulation of the points, started in a triangle far around them.
Faces triangulate(const Cells& points, const std::vector<Rect>& rectangles = {}, const Cells& removed = {})
{
    Delaunay delaunay;
    delaunay.begin({-1000, -1000}, {3000, -1000}, {-1000, 3000});
    for (const Rect& rect : rectangles)
        delaunay.addRectangle(rect);
    for (const Vec2i p : points)
        delaunay.addVertex(p);
    delaunay.end();
    for (const Vec2i p : removed)
        delaunay.removeVertex(p.x, p.y);
    Faces faces;
    // One VertexOutput serves both extraction steps, so faces inside the rectangles refer to the
    // same numbering of cells as those outside.
    Delaunay::VertexOutput vertices{std::back_inserter(faces.cells), 0};
    delaunay.extractFaces(std::back_inserter(faces.indices), vertices);
    for (const Rect& rect : rectangles)
        delaunay.triangulateRect(rect, std::back_inserter(faces.indices), vertices);
    return faces;
}

TEST(Delaunay, RaggedGridPointsAreCoveredOnceWithEmptyCircles)
{
    // A fixed seed yields the same points in every run.
    std::mt19937 random(5);
    Cells points;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            if (random() % 3 != 0)
                points.push_back({x, y});
        }
    }
    const Faces faces = triangulate(points);
    // As the faces do not overlap, an area equal to that of the hull means there are no gaps
    // either.
    EXPECT_EQ(faces.checkedArea(), hullArea(points));
    EXPECT_EQ(faces.cells.size(), points.size());

    for (size_t face = 0; face < faces.count(); ++face) {
        const Vec2i a = faces.corner(face, 0), b = faces.corner(face, 1), c = faces.corner(face, 2);
        for (const Vec2i d : points) {
            const double ax = a.x - d.x, ay = a.y - d.y, bx = b.x - d.x, by = b.y - d.y, cx = c.x - d.x, cy = c.y - d.y;
            // The in-circle determinant is positive when d lies inside the circle of a
            // counterclockwise face, an orientation that checkedArea has checked. Zero is allowed:
            // d may be a corner itself, or the fourth corner of a grid square, where either
            // diagonal will do. With coordinates below 30 the doubles hold these whole numbers
            // exactly.
            const double det = ax * (by * (cx * cx + cy * cy) - (bx * bx + by * by) * cy) -
                               ay * (bx * (cx * cx + cy * cy) - (bx * bx + by * by) * cx) +
                               (ax * ax + ay * ay) * (bx * cy - by * cx);
            ASSERT_LE(det, 0) << "a point lies inside the circle of face " << face;
        }
    }
}

TEST(Delaunay, CollinearAndRepeatedPointsGiveNoFaces)
{
    EXPECT_EQ(triangulate({{0, 0}, {1, 1}, {2, 2}, {5, 5}}).count(), 0u);

    Delaunay delaunay;
    delaunay.begin({-100, -100}, {300, -100}, {-100, 300});
    EXPECT_TRUE(delaunay.addVertex({1, 1}));
    EXPECT_FALSE(delaunay.addVertex({1, 1}));
    // The slanted side of the enclosing triangle is x + y = 200, and this point has 1000.
    EXPECT_FALSE(delaunay.addVertex({500, 500})) << "outside the enclosing triangle";
    EXPECT_EQ(delaunay.getVertexCount(), 1u);
}

TEST(Delaunay, RectanglesAreLeftForTheirOwnTriangulation)
{
    // A block of 12 x 8 cells with a registered rectangle whose interior holds no vertex.
    const Rect rect{2, 2, 8, 6};
    Cells points;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Strict comparisons leave out just the interior, x 3 to 7 and y 3 to 5, so 15 of 96
            // points are missing and the border stays complete.
            if (!(x > rect.left && x < rect.right && y > rect.top && y < rect.bottom))
                points.push_back({x, y});
        }
    }

    Delaunay delaunay;
    delaunay.begin({-100, -100}, {300, -100}, {-100, 300});
    delaunay.addRectangle(rect);
    for (const Vec2i p : points)
        delaunay.addVertex(p);
    delaunay.end();
    Faces outside;
    Delaunay::VertexOutput vertices{std::back_inserter(outside.cells), 0};
    delaunay.extractFaces(std::back_inserter(outside.indices), vertices);
    // 12 x 8 points span 11 x 7 = 77 units; without the 24 of the rectangle 53 remain, doubled
    // 106.
    EXPECT_EQ(outside.checkedArea(), 2 * (11 * 7 - 6 * 4)) << "everything but the rectangle";
    EXPECT_EQ(delaunay.getIndexToVertex(rect.left, rect.top),
              int(std::ranges::find(outside.cells, Vec2i{2, 2}) - outside.cells.begin()));
    // No vertex was added at (4, 4), inside the rectangle.
    EXPECT_EQ(delaunay.getIndexToVertex(4, 4), -1);
    EXPECT_TRUE(delaunay.isOnEdge(rect.left + 1, rect.top));

    const size_t before = outside.cells.size();
    const int inside = delaunay.triangulateRect(rect, std::back_inserter(outside.indices), vertices);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside.cells.size(), before) << "the border's vertices are used again";
    // Checking all faces together also shows that those of the rectangle meet the outer ones along
    // the border in opposite directions.
    EXPECT_EQ(outside.checkedArea(), 2 * 11 * 7);
}

TEST(Delaunay, RemovedBorderVerticesLeaveNoCrack)
{
    // Two rectangles side by side fill a block; every vertex between the corners of their shared column goes.
    const Rect left{0, 0, 5, 6}, right{5, 0, 10, 6};
    Cells points, removed;
    for (int y = 0; y <= 6; ++y) {
        for (int x = 0; x <= 10; ++x) {
            const bool border = y == 0 || y == 6 || x == 0 || x == 5 || x == 10;
            if (border)
                points.push_back({x, y});
            // These are (5,1) to (5,5); the corners (5,0) and (5,6) stay.
            if (x == 5 && y > 0 && y < 6)
                removed.push_back({x, y});
        }
    }
    const Faces faces = triangulate(points, {left, right}, removed);
    EXPECT_EQ(faces.checkedArea(), 2 * 10 * 6);
    // The area alone would not reveal a vertex kept on just one side of the shared column, as such
    // a crack encloses nothing. So none of the removed cells may appear in the output.
    for (const Vec2i gone : removed)
        EXPECT_EQ(std::ranges::count(faces.cells, gone), 0);
}

} // namespace
} // namespace Yx
