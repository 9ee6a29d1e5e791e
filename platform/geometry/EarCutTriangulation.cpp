#include "geometry/EarCutTriangulation.h"

namespace Yx {
namespace {

using Point = Vec3d<double>;
using Point2 = SVec2d<double>;

/// Twice the area long, towards the side from which the polygon runs counter-clockwise.
Point areaNormal(std::span<const Point> points)
{
    Point sum;
    for (size_t i = 2; i < points.size(); ++i)
        sum += (points[i - 1] - points[0]).cross(points[i] - points[0]);
    return sum;
}

/// Positive when a, b, c run counter-clockwise.
double turn(const Point2& a, const Point2& b, const Point2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

std::vector<uint32_t> fan(uint32_t numPoints)
{
    std::vector<uint32_t> indices;
    for (uint32_t i = 2; i < numPoints; ++i)
        indices.insert(indices.end(), {0, i - 1, i});
    return indices;
}

/// What is left of the polygon, laid flat so that it runs counter-clockwise.
class Ring {
public:
    Ring(std::span<const Point> points, const Point& normal) : m_size(uint32_t(points.size()))
    {
        // Dropping a coordinate, unlike a rotation, keeps collinear points exactly collinear.
        const size_t dropped = std::ranges::max({0, 1, 2}, {}, [&](int axis) { return std::abs(normal[axis]); });
        const double mirror = normal[dropped] < 0 ? -1 : 1;
        for (uint32_t i = 0; i < m_size; ++i) {
            const Point p = points[i] - points[0];
            m_corners.push_back({.at = {p[(dropped + 1) % 3] * mirror, p[(dropped + 2) % 3]},
                                 .previous = (i + m_size - 1) % m_size,
                                 .next = (i + 1) % m_size});
        }
        m_flatTurn = std::abs(normal[dropped]) * 1e-13;
        for (uint32_t i = 0; i < m_size; ++i)
            if (!isConvex(i))
                m_dents.push_back(i);
    }

    /// Each round takes a corner away or gives up, so this ends whatever the points are.
    std::vector<uint32_t> cutEars()
    {
        std::vector<uint32_t> indices;
        while (m_size >= 3) {
            if (seek(&Ring::isEar))
                indices.insert(indices.end(), {m_corners[m_at].previous, m_at, m_corners[m_at].next});
            else if (!seek(&Ring::isFlat))
                return {};
            dropCorner();
        }
        return indices;
    }

private:
    struct Corner {
        Point2 at;
        uint32_t previous, next;
        bool dropped = false;
    };

    double turnAt(uint32_t i) const
    {
        const Corner& corner = m_corners[i];
        return turn(m_corners[corner.previous].at, corner.at, m_corners[corner.next].at);
    }
    bool isConvex(uint32_t i) const { return turnAt(i) > m_flatTurn; }
    bool isFlat(uint32_t i) const { return std::abs(turnAt(i)) <= m_flatTurn; }

    /// The tip of an outline that doubles back on itself, or a repeated point.
    bool isSpike(uint32_t i) const
    {
        const Corner& corner = m_corners[i];
        return isFlat(i) && (m_corners[corner.previous].at - corner.at).dot(m_corners[corner.next].at - corner.at) >= 0;
    }

    bool isEar(uint32_t i) const
    {
        const Corner& tip = m_corners[i];
        if (!isConvex(i) || isSpike(tip.previous) || isSpike(tip.next))
            return false;
        const Point2 a = m_corners[tip.previous].at, b = tip.at, c = m_corners[tip.next].at;
        return std::ranges::none_of(m_dents, [&](uint32_t dent) {
            const Point2 p = m_corners[dent].at;
            return !m_corners[dent].dropped && p != a && p != b && p != c && turn(a, b, p) >= -m_flatTurn &&
                   turn(b, c, p) >= -m_flatTurn && turn(c, a, p) >= -m_flatTurn;
        });
    }

    /// Goes once round to the next corner that passes the test.
    bool seek(bool (Ring::*test)(uint32_t) const)
    {
        for (uint32_t left = m_size; left > 0; --left, m_at = m_corners[m_at].next)
            if ((this->*test)(m_at))
                return true;
        return false;
    }

    void dropCorner()
    {
        Corner& corner = m_corners[m_at];
        corner.dropped = true;
        m_corners[corner.previous].next = corner.next;
        m_corners[corner.next].previous = corner.previous;
        --m_size;
        // Skipping a corner gives fewer slivers than a fan around one point.
        m_at = m_corners[corner.next].next;
    }

    std::vector<Corner> m_corners;
    std::vector<uint32_t> m_dents; ///< The corners that were not convex at first: only they can spoil an ear.
    uint32_t m_size;
    uint32_t m_at = 0;
    double m_flatTurn;
};

} // namespace

EarCutTriangulation::EarCutTriangulation(std::span<const Point> points, bool convex)
{
    const Point normal = areaNormal(points);
    if (normal.isFinite() && normal != Point())
        m_indices = convex ? fan(uint32_t(points.size())) : Ring(points, normal).cutEars();
}

EarCutTriangulation::EarCutTriangulation(std::span<const Point> points, const Point& normal, VertexOrder order,
                                         bool convex)
    : EarCutTriangulation(points, convex)
{
    const bool runsClockwise = areaNormal(points).dot(normal) < 0;
    if (runsClockwise != (order == VertexOrder::Clockwise))
        std::ranges::reverse(m_indices);
}

} // namespace Yx
