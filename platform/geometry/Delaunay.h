#pragma once

#include "base/Vec.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Yx {

/// A Delaunay triangulation of grid points, built one point at a time inside an enclosing triangle. The tests are
/// exact, so cocircular grid points need no care. Rectangles that are registered stay uncovered by `extractFaces`;
/// their triangles come from `triangulateRect`. One thread at a time.
class Delaunay {
public:
    using Point = Vec2i;
    /// Where triangles go: three vertex numbers each.
    using IndexOutput = std::back_insert_iterator<std::vector<uint32_t>>;
    /// Where new vertices go, and the number that the next one receives.
    struct VertexOutput {
        std::back_insert_iterator<std::vector<Point>> cells;
        uint32_t next = 0;
    };

    /// Counter-clockwise or not, the corners must enclose every point that follows.
    void begin(Point a, Point b, Point c);
    /// Inclusive of the right column and bottom row.
    void addRectangle(const Rect& inclusive);
    /// False for a point that is there already.
    bool addVertex(Point point);
    void end();

    /// Of the current triangulation, for reserving room.
    size_t getTriangleCount() const;
    size_t getVertexCount() const;

    /// Appends the faces that touch no enclosing corner and lie in no rectangle, and the vertices they use. Returns
    /// the number of faces.
    int extractFaces(IndexOutput indices, VertexOutput& vertices);
    /// Appends the faces that lie in the rectangle, which the border vertices left there bound. Vertices that
    /// `extractFaces` has given out are used again. Returns the number of faces.
    int triangulateRect(const Rect& inclusive, IndexOutput indices, VertexOutput& vertices);
    /// The output number of the vertex at a cell, once it has been given out; −1 otherwise.
    int getIndexToVertex(int x, int y) const;

    /// Whether the vertex at the cell has a face that touches no enclosing corner and lies in no rectangle.
    bool isOnEdge(int x, int y);
    /// The triangulation is made again without it when faces are next asked for.
    void removeVertex(int x, int y);

private:
    struct Triangle {
        int32_t vertex[3];
        int32_t neighbour[3]; ///< Across the edge that faces the vertex of the same number; −1 at the hull.
        bool alive() const { return vertex[0] >= 0; }
    };

    void rebuildWithoutRemoved();
    void insertIntoTriangulation(int32_t vertex);
    int32_t locate(Point point) const;
    int32_t newTriangle(int32_t a, int32_t b, int32_t c);
    bool isExtracted(const Triangle& triangle) const;
    bool touchesCorner(const Triangle& triangle) const
    {
        return triangle.vertex[0] < 3 || triangle.vertex[1] < 3 || triangle.vertex[2] < 3;
    }
    /// The number of the rectangle that holds the face's centroid, or −1.
    int rectangleOf(const Triangle& triangle) const;
    void sortRectangles();
    void sortFaces();
    int32_t findVertex(Point cell) const;
    uint32_t outputIndexOf(int32_t vertex, VertexOutput& vertices);
    void markOnEdge();

    std::array<Point, 3> m_enclosing; ///< As given; the corners in use lie farther out.
    std::vector<Point> m_points;      ///< The three corners first, then the vertices in order of insertion.
    std::vector<bool> m_removed;
    std::vector<Triangle> m_triangles;
    std::vector<int32_t> m_freeTriangles;
    std::vector<Rect> m_rectangles;
    /// The rectangles that meet each bucket of a coarse grid over them, so that a face is tested against a few.
    std::vector<std::vector<int32_t>> m_buckets;
    Rect m_bucketArea;
    Vec2i m_bucketSize{1, 1}, m_bucketCount;
    /// The faces of each rectangle, then those of none; valid while the triangulation stays as it is.
    std::vector<std::vector<int32_t>> m_facesOfRect;
    bool m_facesSorted = false;
    std::vector<std::pair<int64_t, int32_t>> m_byCell; ///< Sorted once the points are all in.
    std::vector<int32_t> m_output;                     ///< The output number of each vertex, or −1.
    std::vector<bool> m_onEdge;
    bool m_onEdgeKnown = false;
    bool m_hasRemoved = false;
    int32_t m_last = -1; ///< Where the walk to the next point starts.
    std::vector<int32_t> m_cavity, m_stack;
    std::vector<uint8_t> m_inCavity;
};

} // namespace Yx
