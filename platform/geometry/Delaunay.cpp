/*
 * Builds a Delaunay triangulation of integer points by adding them one at a time, and hands out
 * its faces grouped by registered rectangles. `begin` makes one large triangle of points 0 to 2,
 * so the real vertices start at index 3, and faces that touch those corners are kept out of the
 * output. `addVertex` replaces the triangles around a point. `end` has to follow the last point,
 * since the lookups by cell search the table that it sorts. Faces are assigned to rectangles only
 * when asked for, with flags telling whether that work, a removal or the edge marks are
 * outstanding.
 */
#include "geometry/Delaunay.h"

#include <algorithm>

namespace Yx {
namespace {

using Wide = __int128;

/// Twice the signed area: positive when a, b, c turn counter-clockwise (with y upwards).
int64_t orientation(Vec2i a, Vec2i b, Vec2i c)
{
    // Widening before subtracting keeps the differences from overflowing. The points (0,0), (4,0),
    // (0,3) give 4 * 3 - 0 = 12, twice the area of 6.
    return (int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(c.x) - a.x);
}

/// Positive when d lies strictly inside the circle through the counter-clockwise a, b, c.
Wide inCircle(Vec2i a, Vec2i b, Vec2i c, Vec2i d)
{
    const int64_t adx = int64_t(a.x) - d.x, ady = int64_t(a.y) - d.y;
    const int64_t bdx = int64_t(b.x) - d.x, bdy = int64_t(b.y) - d.y;
    const int64_t cdx = int64_t(c.x) - d.x, cdy = int64_t(c.y) - d.y;
    const Wide ad = Wide(adx) * adx + Wide(ady) * ady;
    const Wide bd = Wide(bdx) * bdx + Wide(bdy) * bdy;
    const Wide cd = Wide(cdx) * cdx + Wide(cdy) * cdy;
    // For (0,0), (2,0), (0,2) the point (1,1) gives 8, and (2,2), which is on the circle, gives
    // exactly 0. Integer arithmetic leaves no rounding to blur that case.
    return Wide(adx) * (Wide(bdy) * cd - bd * cdy) - Wide(ady) * (Wide(bdx) * cd - bd * cdx) +
           ad * (Wide(bdx) * cdy - Wide(bdy) * cdx);
}

int64_t keyOf(Vec2i cell)
{
    // The row fills the upper half; without the unsigned cast a negative x would set all the bits
    // there.
    return int64_t(cell.y) << 32 | uint32_t(cell.x);
}

constexpr int BucketsPerSide = 64;
/// With coordinates below this, the products of the in-circle test stay within 128 bits.
constexpr double FarCorner = double(1 << 28);

} // namespace

void Delaunay::begin(Point a, Point b, Point c)
{
    // The walk and the in-circle test both rely on counter-clockwise triangles. Corners on one
    // line are not pushed out below, and `addVertex` then refuses every point.
    if (orientation(a, b, c) < 0)
        std::swap(b, c);
    // Corners near the points would take the place of faces along the hull, so they are pushed far out along the
    // rays from the centre; as far as the exact tests allow.
    const double centreX = (double(a.x) + b.x + c.x) / 3, centreY = (double(a.y) + b.y + c.y) / 3;
    const auto pushed = [&](Point corner) {
        const double dx = corner.x - centreX, dy = corner.y - centreY;
        // The larger offset becomes FarCorner: offsets of 100 and 50 go to 2^28 and 2^27. The 1.0
        // keeps a corner at the centre from dividing by zero.
        const double scale = FarCorner / std::max({std::abs(dx), std::abs(dy), 1.0});
        return Point{int(centreX + dx * scale), int(centreY + dy * scale)};
    };
    m_enclosing = {a, b, c};
    if (std::abs(centreX) < FarCorner / 4 && std::abs(centreY) < FarCorner / 4 && orientation(a, b, c) > 0) {
        a = pushed(a);
        b = pushed(b);
        c = pushed(c);
    }
    m_points = {a, b, c};
    m_removed.assign(3, false);
    m_rectangles.clear();
    m_byCell.clear();
    m_output.clear();
    m_hasRemoved = false;
    m_onEdgeKnown = false;
    m_facesSorted = false;
    m_triangles.clear();
    m_freeTriangles.clear();
    m_last = newTriangle(0, 1, 2);
}

void Delaunay::addRectangle(const Rect& inclusive)
{
    m_rectangles.push_back(inclusive);
    m_facesSorted = false;
    m_onEdgeKnown = false;
}

bool Delaunay::addVertex(Point point)
{
    if (m_triangles.empty())
        return false;
    // Checked against the corners as they were given, not as they were pushed out; a point on an
    // edge counts as outside.
    for (int corner = 0; corner < 3; ++corner) {
        if (orientation(m_enclosing[size_t(corner)], m_enclosing[size_t((corner + 1) % 3)], point) <= 0)
            return false;
    }
    // The walk ends in a triangle that contains the point, so an equal vertex in the triangulation
    // is one of its three corners and no full search is needed.
    const int32_t triangle = locate(point);
    for (const int32_t corner : m_triangles[size_t(triangle)].vertex) {
        if (m_points[size_t(corner)] == point)
            return false;
    }
    const auto vertex = int32_t(m_points.size());
    m_points.push_back(point);
    m_removed.push_back(false);
    insertIntoTriangulation(vertex);
    m_facesSorted = false;
    m_onEdgeKnown = false;
    return true;
}

void Delaunay::end()
{
    m_byCell.clear();
    m_byCell.reserve(m_points.size() - std::min<size_t>(m_points.size(), 3));
    for (size_t vertex = 3; vertex < m_points.size(); ++vertex)
        m_byCell.emplace_back(keyOf(m_points[vertex]), int32_t(vertex));
    std::ranges::sort(m_byCell);
    m_output.assign(m_points.size(), -1);
}

size_t Delaunay::getTriangleCount() const
{
    // Triangles at the far corners count too: there is one after `begin` and there are three after
    // the first point.
    return m_triangles.size() - m_freeTriangles.size();
}

size_t Delaunay::getVertexCount() const
{
    const auto removed = size_t(std::ranges::count(m_removed, true));
    return m_points.size() - std::min(m_points.size(), removed + 3);
}

int32_t Delaunay::newTriangle(int32_t a, int32_t b, int32_t c)
{
    // `neighbour[k]` lies across the edge opposite `vertex[k]`, and is -1 where there is none.
    const Triangle triangle{{a, b, c}, {-1, -1, -1}};
    if (!m_freeTriangles.empty()) {
        const int32_t slot = m_freeTriangles.back();
        m_freeTriangles.pop_back();
        m_triangles[size_t(slot)] = triangle;
        return slot;
    }
    m_triangles.push_back(triangle);
    // Grows along with `m_triangles`, so that a slot indexes both; a reused slot had its flag
    // cleared when it was freed.
    m_inCavity.push_back(0);
    return int32_t(m_triangles.size() - 1);
}

int32_t Delaunay::locate(Point point) const
{
    // Starting where the last point went in keeps the walk short when successive points are close
    // together. At least one triangle must be alive.
    int32_t current = m_last >= 0 && m_triangles[size_t(m_last)].alive() ? m_last : -1;
    if (current < 0) {
        for (size_t i = 0; i < m_triangles.size() && current < 0; ++i) {
            if (m_triangles[i].alive())
                current = int32_t(i);
        }
    }
    // Starting each test at another edge keeps the walk from circling.
    unsigned turn = 0;
    for (;;) {
        const Triangle& triangle = m_triangles[size_t(current)];
        int32_t next = -1;
        for (unsigned k = 0; k < 3 && next < 0; ++k) {
            const unsigned edge = (k + turn) % 3;
            const Point a = m_points[size_t(triangle.vertex[(edge + 1) % 3])];
            const Point b = m_points[size_t(triangle.vertex[(edge + 2) % 3])];
            // Zero does not move the walk on, so a point on an edge stays in the triangle that was
            // reached first.
            if (orientation(a, b, point) < 0)
                next = triangle.neighbour[edge];
        }
        ++turn;
        if (next < 0)
            return current;
        current = next;
    }
}

void Delaunay::insertIntoTriangulation(int32_t vertex)
{
    const Point point = m_points[size_t(vertex)];
    const int32_t first = locate(point);

    m_cavity.clear();
    m_stack.assign(1, first);
    m_inCavity[size_t(first)] = 1;
    while (!m_stack.empty()) {
        const int32_t current = m_stack.back();
        m_stack.pop_back();
        m_cavity.push_back(current);
        for (const int32_t neighbour : m_triangles[size_t(current)].neighbour) {
            if (neighbour < 0 || m_inCavity[size_t(neighbour)])
                continue;
            const Triangle& other = m_triangles[size_t(neighbour)];
            // The triangles whose circle holds the point are connected, so spreading from the
            // first finds them all. A point on an edge is strictly inside the circle of the
            // triangle beyond, so both are taken and no flat triangle arises.
            if (inCircle(m_points[size_t(other.vertex[0])], m_points[size_t(other.vertex[1])],
                         m_points[size_t(other.vertex[2])], point) > 0) {
                m_inCavity[size_t(neighbour)] = 1;
                m_stack.push_back(neighbour);
            }
        }
    }

    struct BorderEdge {
        int32_t from, to, outside, oldTriangle;
    };
    // Collected by value first, because `newTriangle` may move the storage of `m_triangles`.
    std::vector<BorderEdge> border;
    for (const int32_t current : m_cavity) {
        const Triangle& triangle = m_triangles[size_t(current)];
        for (int edge = 0; edge < 3; ++edge) {
            const int32_t neighbour = triangle.neighbour[edge];
            if (neighbour >= 0 && m_inCavity[size_t(neighbour)])
                continue;
            border.push_back({triangle.vertex[(edge + 1) % 3], triangle.vertex[(edge + 2) % 3], neighbour, current});
        }
    }
    std::vector<int32_t> made(border.size());
    for (size_t i = 0; i < border.size(); ++i) {
        const BorderEdge& edge = border[i];
        // The edge keeps its direction, so the new triangle turns counter-clockwise too. The outer
        // neighbour lies opposite the new vertex, hence at index 2.
        made[i] = newTriangle(edge.from, edge.to, vertex);
        m_triangles[size_t(made[i])].neighbour[2] = edge.outside;
        if (edge.outside >= 0) {
            for (int32_t& back : m_triangles[size_t(edge.outside)].neighbour) {
                if (back == edge.oldTriangle)
                    back = made[i];
            }
        }
    }
    // Around the new vertex, the triangle on edge (a, b) meets the one that starts at b and the one that ends at a.
    for (size_t i = 0; i < border.size(); ++i) {
        // With edges 1-2, 2-3 and 3-1 around vertex 7, triangle (1,2,7) gets (2,3,7) as neighbour
        // 0 and (3,1,7) as neighbour 1.
        for (size_t j = 0; j < border.size(); ++j) {
            if (border[j].from == border[i].to)
                m_triangles[size_t(made[i])].neighbour[0] = made[j];
            if (border[j].to == border[i].from)
                m_triangles[size_t(made[i])].neighbour[1] = made[j];
        }
    }
    // Only now may the cavity's slots be used again: until the links are made, an outside triangle points to them.
    for (const int32_t current : m_cavity) {
        m_inCavity[size_t(current)] = 0;
        m_triangles[size_t(current)].vertex[0] = -1;
        m_freeTriangles.push_back(current);
    }
    m_last = made.empty() ? -1 : made.front();
}

void Delaunay::rebuildWithoutRemoved()
{
    // The points keep their indices, so the cell table and the output indices still fit. Each
    // remaining vertex is inserted again, so several removals gathered beforehand cost one
    // rebuild.
    m_triangles.clear();
    m_freeTriangles.clear();
    m_inCavity.clear();
    m_last = newTriangle(0, 1, 2);
    for (size_t vertex = 3; vertex < m_points.size(); ++vertex) {
        if (!m_removed[vertex])
            insertIntoTriangulation(int32_t(vertex));
    }
    m_hasRemoved = false;
    m_facesSorted = false;
}

void Delaunay::sortRectangles()
{
    m_buckets.clear();
    if (m_rectangles.empty())
        return;
    m_bucketArea = {m_rectangles[0].left, m_rectangles[0].top, m_rectangles[0].right, m_rectangles[0].bottom};
    for (const Rect& rect : m_rectangles) {
        m_bucketArea.left = std::min(m_bucketArea.left, rect.left);
        m_bucketArea.top = std::min(m_bucketArea.top, rect.top);
        m_bucketArea.right = std::max(m_bucketArea.right, rect.right);
        m_bucketArea.bottom = std::max(m_bucketArea.bottom, rect.bottom);
    }
    // No more than 64 buckets a side: a width of 200 gives buckets of (200 + 64) / 64 = 4, and 200
    // / 4 + 1 = 51 of them.
    m_bucketSize = {std::max(1, (m_bucketArea.width() + BucketsPerSide) / BucketsPerSide),
                    std::max(1, (m_bucketArea.height() + BucketsPerSide) / BucketsPerSide)};
    m_bucketCount = {m_bucketArea.width() / m_bucketSize.x + 1, m_bucketArea.height() / m_bucketSize.y + 1};
    m_buckets.assign(size_t(m_bucketCount.x) * size_t(m_bucketCount.y), {});
    for (size_t i = 0; i < m_rectangles.size(); ++i) {
        const Rect& rect = m_rectangles[i];
        // A rectangle is entered in each bucket it touches, borders included, so looking into one
        // bucket finds every candidate.
        for (int y = (rect.top - m_bucketArea.top) / m_bucketSize.y;
             y <= (rect.bottom - m_bucketArea.top) / m_bucketSize.y; ++y) {
            for (int x = (rect.left - m_bucketArea.left) / m_bucketSize.x;
                 x <= (rect.right - m_bucketArea.left) / m_bucketSize.x; ++x)
                m_buckets[size_t(y) * size_t(m_bucketCount.x) + size_t(x)].push_back(int32_t(i));
        }
    }
}

int Delaunay::rectangleOf(const Triangle& triangle) const
{
    if (m_buckets.empty())
        return -1;
    int64_t sumX = 0, sumY = 0;
    for (const int32_t vertex : triangle.vertex) {
        sumX += m_points[size_t(vertex)].x;
        sumY += m_points[size_t(vertex)].y;
    }
    // The truncated centroid only picks the bucket; the test below compares sums with tripled
    // borders. A sum of 10 lies right of a border at 3, as 10 > 9, though 10 / 3 truncates to 3.
    const int64_t x = sumX / 3 - m_bucketArea.left, y = sumY / 3 - m_bucketArea.top;
    if (x < 0 || y < 0 || x >= int64_t(m_bucketCount.x) * m_bucketSize.x ||
        y >= int64_t(m_bucketCount.y) * m_bucketSize.y)
        return -1;
    const auto& bucket = m_buckets[size_t(y / m_bucketSize.y) * size_t(m_bucketCount.x) + size_t(x / m_bucketSize.x)];
    for (const int32_t i : bucket) {
        // The centroid lies strictly inside: a face on a border line belongs to no rectangle.
        const Rect& rect = m_rectangles[size_t(i)];
        if (sumX > 3 * int64_t(rect.left) && sumX < 3 * int64_t(rect.right) && sumY > 3 * int64_t(rect.top) &&
            sumY < 3 * int64_t(rect.bottom))
            return i;
    }
    return -1;
}

void Delaunay::sortFaces()
{
    // Rebuilding comes first, as it replaces the triangles and lowers `m_facesSorted`.
    if (m_hasRemoved)
        rebuildWithoutRemoved();
    if (m_facesSorted)
        return;
    sortRectangles();
    // The extra list at the end takes the faces that lie in no rectangle.
    m_facesOfRect.assign(m_rectangles.size() + 1, {});
    for (size_t i = 0; i < m_triangles.size(); ++i) {
        const Triangle& triangle = m_triangles[i];
        if (!triangle.alive() || touchesCorner(triangle))
            continue;
        const int rect = rectangleOf(triangle);
        m_facesOfRect[rect < 0 ? m_rectangles.size() : size_t(rect)].push_back(int32_t(i));
    }
    m_facesSorted = true;
}

uint32_t Delaunay::outputIndexOf(int32_t vertex, VertexOutput& vertices)
{
    if (m_output.size() < m_points.size())
        m_output.resize(m_points.size(), -1);
    int32_t& index = m_output[size_t(vertex)];
    // A vertex is written out at its first use and keeps that index until `end` resets it, so
    // calls that share vertices have to go on with the same `vertices`.
    if (index < 0) {
        index = int32_t(vertices.next++);
        *vertices.cells++ = m_points[size_t(vertex)];
    }
    return uint32_t(index);
}

int Delaunay::extractFaces(IndexOutput indices, VertexOutput& vertices)
{
    sortFaces();
    const auto& faces = m_facesOfRect.back();
    for (const int32_t face : faces) {
        for (const int32_t vertex : m_triangles[size_t(face)].vertex)
            *indices++ = outputIndexOf(vertex, vertices);
    }
    return int(faces.size());
}

// The rectangle must equal a registered one; any other gives no faces. If it was registered twice,
// its faces are in the first entry, where the search stops.
int Delaunay::triangulateRect(const Rect& inclusive, IndexOutput indices, VertexOutput& vertices)
{
    sortFaces();
    const auto registered = std::ranges::find(m_rectangles, inclusive);
    if (registered == m_rectangles.end())
        return 0;
    const auto& faces = m_facesOfRect[size_t(registered - m_rectangles.begin())];
    for (const int32_t face : faces) {
        for (const int32_t vertex : m_triangles[size_t(face)].vertex)
            *indices++ = outputIndexOf(vertex, vertices);
    }
    return int(faces.size());
}

int32_t Delaunay::findVertex(Point cell) const
{
    // Index 0 sorts before every entry with the same key, as real vertices start at 3.
    const auto found = std::ranges::lower_bound(m_byCell, std::pair(keyOf(cell), int32_t(0)));
    return found != m_byCell.end() && found->first == keyOf(cell) ? found->second : -1;
}

int Delaunay::getIndexToVertex(int x, int y) const
{
    const int32_t vertex = findVertex({x, y});
    return vertex < 0 || size_t(vertex) >= m_output.size() || m_removed[size_t(vertex)] ? -1 : m_output[size_t(vertex)];
}

void Delaunay::markOnEdge()
{
    m_onEdge.assign(m_points.size(), false);
    sortRectangles();
    for (const Triangle& triangle : m_triangles) {
        // A face in no rectangle marks its three vertices, so a vertex is on the edge where the
        // registered area borders on other faces.
        if (!triangle.alive() || touchesCorner(triangle) || rectangleOf(triangle) >= 0)
            continue;
        for (const int32_t vertex : triangle.vertex)
            m_onEdge[size_t(vertex)] = true;
    }
    m_onEdgeKnown = true;
}

bool Delaunay::isOnEdge(int x, int y)
{
    const int32_t vertex = findVertex({x, y});
    if (vertex < 0 || m_removed[size_t(vertex)])
        return false;
    if (!m_onEdgeKnown)
        markOnEdge();
    return m_onEdge[size_t(vertex)];
}

void Delaunay::removeVertex(int x, int y)
{
    const int32_t vertex = findVertex({x, y});
    // Below 3 covers the -1 of an unknown cell. The vertex is only marked here and stays in the
    // triangles until faces are next sorted.
    if (vertex < 3 || m_removed[size_t(vertex)])
        return;
    m_removed[size_t(vertex)] = true;
    m_hasRemoved = true;
}

} // namespace Yx
