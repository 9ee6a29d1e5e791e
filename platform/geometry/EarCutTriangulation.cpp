#include "geometry/EarCutTriangulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <utility>

namespace Yx {
namespace {

using Point = Vec3d<double>;
using Point2 = SVec2d<double>;

/// How far from flat a turn must be to count, relative to the size of the polygon and the lengths of the sides. Far
/// above the rounding of the coordinates, and far below any turn that a drawn outline makes.
constexpr double Flatness = 1e-12;

constexpr uint32_t Nobody = ~uint32_t(0);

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

double spanOf(const Point2& a, const Point2& b)
{
    return std::abs(b.x - a.x) + std::abs(b.y - a.y);
}

std::vector<uint32_t> fan(uint32_t numPoints)
{
    std::vector<uint32_t> indices;
    for (uint32_t i = 2; i < numPoints; ++i)
        indices.insert(indices.end(), {0, i - 1, i});
    return indices;
}

/// The corners that may spoil an ear, in a tree of boxes that follows where they lie, whether over an area or along a
/// line, so that the test of an ear looks only at those near it. Corners that go are forgotten on the way. Corners at
/// one place spoil the same ears, so the tree holds each place once, however often the outline comes back to it.
class DentTree {
public:
    DentTree(const std::vector<Point2>& at, std::vector<uint32_t> dents) : m_at(&at), m_members(std::move(dents))
    {
        const auto place = [&](uint32_t dent) { return std::pair(at[dent].x, at[dent].y); };
        std::ranges::sort(m_members, {}, place);
        for (uint32_t first = 0, end = 0; first < m_members.size(); first = end) {
            while (end < m_members.size() && place(m_members[end]) == place(m_members[first]))
                ++end;
            m_dents.push_back(uint32_t(m_spots.size()));
            m_spots.push_back({first, end});
        }
        if (!m_dents.empty())
            build(0, uint32_t(m_dents.size()));
    }

    /// The first corner that `spoils`, among those that the triangle holds, where `flat` is the turn by which a corner
    /// may lie beyond a side and still count. `isGone` tells of corners that stay gone.
    template <class Spoils, class IsGone>
    uint32_t find(const std::array<Point2, 3>& triangle, double flat, Spoils spoils, IsGone isGone)
    {
        if (m_nodes.empty())
            return Nobody;
        // A turn is the distance from a side times its length.
        double shortest = HUGE_VAL;
        for (size_t i = 0; i < 3; ++i)
            shortest = std::min(shortest, (triangle[(i + 1) % 3] - triangle[i]).length());
        const double margin = shortest > 0 ? flat / shortest : HUGE_VAL;
        Query<Spoils, IsGone> query{triangle, flat, spoils, isGone};
        for (const Point2& p : triangle) {
            query.low = {std::min(query.low.x, p.x - margin), std::min(query.low.y, p.y - margin)};
            query.high = {std::max(query.high.x, p.x + margin), std::max(query.high.y, p.y + margin)};
        }
        // Each side of a triangle that runs counter-clockwise has the triangle on its left.
        const bool counterClockwise = turn(triangle[0], triangle[1], triangle[2]) >= 0;
        for (size_t i = 0; i < 3; ++i) {
            const Point2 &p = triangle[i], &q = triangle[(i + 1) % 3];
            query.sides[i] = counterClockwise ? std::pair(p, q) : std::pair(q, p);
        }
        uint32_t found = Nobody;
        search(0, query, found);
        return found;
    }

private:
    static constexpr uint32_t LeafSize = 8;

    /// The corners at one place, in `m_members`: those from `first` on may still be there.
    struct Spot {
        uint32_t first, end;
    };

    struct Node {
        Point2 low, high;
        uint32_t begin, end; ///< In `m_dents`, which holds spots; a leaf's live ones are at its front.
        uint32_t live;
        uint32_t second = 0; ///< The second child; the first follows its parent. 0 in a leaf.
    };

    template <class Spoils, class IsGone>
    struct Query {
        const std::array<Point2, 3>& triangle;
        double flat;
        Spoils& spoils;
        IsGone& isGone;
        Point2 low{HUGE_VAL, HUGE_VAL}, high{-HUGE_VAL, -HUGE_VAL};
        std::array<std::pair<Point2, Point2>, 3> sides{};
    };

    void build(uint32_t begin, uint32_t end)
    {
        const size_t at = m_nodes.size();
        Node node{.low = placeOf(m_dents[begin]),
                  .high = placeOf(m_dents[begin]),
                  .begin = begin,
                  .end = end,
                  .live = end - begin};
        for (uint32_t k = begin; k < end; ++k) {
            const Point2& p = placeOf(m_dents[k]);
            node.low = {std::min(node.low.x, p.x), std::min(node.low.y, p.y)};
            node.high = {std::max(node.high.x, p.x), std::max(node.high.y, p.y)};
        }
        m_nodes.push_back(node);
        if (end - begin <= LeafSize)
            return;
        const bool alongX = node.high.x - node.low.x >= node.high.y - node.low.y;
        const uint32_t middle = begin + (end - begin) / 2;
        std::nth_element(
            m_dents.begin() + begin, m_dents.begin() + middle, m_dents.begin() + end,
            [&](uint32_t a, uint32_t b) { return alongX ? placeOf(a).x < placeOf(b).x : placeOf(a).y < placeOf(b).y; });
        build(begin, middle);
        m_nodes[at].second = uint32_t(m_nodes.size());
        build(middle, end);
    }

    /// Whether the box lies wholly outside the triangle, beyond one of its sides or its own box.
    template <class Query>
    static bool isApart(const Node& node, const Query& query)
    {
        if (node.high.x < query.low.x || node.high.y < query.low.y || node.low.x > query.high.x ||
            node.low.y > query.high.y)
            return true;
        return std::ranges::any_of(query.sides, [&](const auto& side) {
            const auto& [p, q] = side;
            // The corner of the box farthest to the left of the side.
            const Point2 farthest{q.y > p.y ? node.low.x : node.high.x, q.x > p.x ? node.high.y : node.low.y};
            return turn(p, q, farthest) < -2 * query.flat;
        });
    }

    /// Returns how many of the node's corners it found gone.
    template <class Query>
    uint32_t search(uint32_t at, Query& query, uint32_t& found)
    {
        Node& node = m_nodes[at];
        if (node.live == 0 || found != Nobody || isApart(node, query))
            return 0;
        uint32_t gone = 0;
        if (!node.second) {
            for (uint32_t k = node.begin; k < node.begin + node.live;) {
                Spot& spot = m_spots[m_dents[k]];
                while (spot.first < spot.end && query.isGone(m_members[spot.first]))
                    ++spot.first;
                if (spot.first == spot.end) {
                    std::swap(m_dents[k], m_dents[node.begin + node.live - 1]);
                    --node.live;
                    ++gone;
                    continue;
                }
                if (const uint32_t dent = m_members[spot.first]; query.spoils(dent)) {
                    found = dent;
                    break;
                }
                ++k;
            }
        } else {
            const uint32_t second = node.second;
            gone = search(at + 1, query, found) + search(second, query, found);
            m_nodes[at].live -= gone;
        }
        return gone;
    }

    const Point2& placeOf(uint32_t spot) const { return (*m_at)[m_members[m_spots[spot].first]]; }

    const std::vector<Point2>* m_at;
    std::vector<uint32_t> m_members;
    std::vector<Spot> m_spots;
    std::vector<uint32_t> m_dents;
    std::vector<Node> m_nodes;
};

/// What is left of the polygon, laid flat so that it runs counter-clockwise.
///
/// Corners wait in a queue to be tested as the tip of an ear. A corner that is no ear waits for what stopped it: a
/// change of its own neighbours, or the removal of the neighbour or the dent that spoils it; it is tested again only
/// then. So the work follows the corners, and not the corners times the rounds. Repeated points and outlines that
/// double back hold no area and go at once, wherever they appear, which keeps a face that runs round the same points
/// many times from stalling the search.
class Ring {
public:
    Ring(std::span<const Point> points, const Point& normal) : m_size(uint32_t(points.size()))
    {
        // Dropping a coordinate, unlike a rotation, keeps collinear points exactly collinear.
        const size_t dropped = std::ranges::max({0, 1, 2}, {}, [&](int axis) { return std::abs(normal[axis]); });
        const double mirror = normal[dropped] < 0 ? -1 : 1;
        m_corners.resize(m_size);
        m_at.resize(m_size);
        for (uint32_t i = 0; i < m_size; ++i) {
            const Point p = points[i] - points[0];
            m_at[i] = {p[(dropped + 1) % 3] * mirror, p[(dropped + 2) % 3]};
            m_corners[i] = {.previous = (i + m_size - 1) % m_size, .next = (i + 1) % m_size};
            m_extent = std::max({m_extent, std::abs(m_at[i].x), std::abs(m_at[i].y)});
        }
        std::vector<uint32_t> dents;
        for (uint32_t i = 0; i < m_size; ++i)
            if (!isConvex(i))
                dents.push_back(i);
        m_dents = DentTree(m_at, std::move(dents));
    }

    std::vector<uint32_t> cutEars()
    {
        for (uint32_t i = 0; i < m_corners.size(); ++i)
            m_waiting.push_back({i, 0});
        for (uint32_t i = 0; i < m_corners.size() && m_size >= 3; ++i) {
            if (!m_corners[i].dropped && isSpike(i)) {
                drop(i);
                settle();
            }
        }
        while (m_size >= 3) {
            if (m_waiting.empty()) {
                // No corner is an ear: only flat ones are left to go, or the outline crosses itself.
                if (!dropFlatCorners())
                    return {};
                continue;
            }
            const auto [tip, version] = m_waiting.front();
            m_waiting.pop_front();
            const Corner& corner = m_corners[tip];
            if (corner.dropped || corner.version != version)
                continue;
            if (const auto spoiler = whyNoEar(tip)) {
                if (*spoiler != Nobody)
                    m_corners[*spoiler].spoiled.push_back(tip);
                continue;
            }
            m_indices.insert(m_indices.end(), {corner.previous, tip, corner.next});
            drop(tip);
            settle();
        }
        return std::move(m_indices);
    }

private:
    struct Corner {
        uint32_t previous = 0, next = 0;
        uint32_t version = 0;
        bool dropped = false;
        /// The corners whose ears this one spoils, to be tested again once it has changed or gone.
        std::vector<uint32_t> spoiled{};
    };

    const Point2& at(uint32_t i) const { return m_at[i]; }
    double turnAt(uint32_t i) const
    {
        const Corner& corner = m_corners[i];
        return turn(at(corner.previous), at(i), at(corner.next));
    }
    double flatTurnAt(uint32_t i) const
    {
        const Corner& corner = m_corners[i];
        return Flatness * m_extent * (spanOf(at(corner.previous), at(i)) + spanOf(at(i), at(corner.next)));
    }
    bool isConvex(uint32_t i) const { return turnAt(i) > flatTurnAt(i); }
    bool isFlat(uint32_t i) const { return std::abs(turnAt(i)) <= flatTurnAt(i); }

    /// The tip of an outline that doubles back on itself, or a repeated point.
    bool isSpike(uint32_t i) const
    {
        const Corner& corner = m_corners[i];
        return isFlat(i) && (at(corner.previous) - at(i)).dot(at(corner.next) - at(i)) >= 0;
    }

    /// None for an ear. Otherwise the corner that spoils it, or Nobody when the tip itself is to blame.
    std::optional<uint32_t> whyNoEar(uint32_t i)
    {
        const Corner& tip = m_corners[i];
        if (!isConvex(i))
            return Nobody;
        for (const uint32_t neighbour : {tip.previous, tip.next})
            if (isSpike(neighbour))
                return neighbour;
        const Point2 a = at(tip.previous), b = at(i), c = at(tip.next);
        const double flat = Flatness * m_extent * (spanOf(a, b) + spanOf(b, c) + spanOf(c, a));
        const uint32_t inside = m_dents.find(
            {a, b, c}, flat,
            [&](uint32_t dent) {
                const Point2 p = at(dent);
                return p != a && p != b && p != c && turn(a, b, p) >= -flat && turn(b, c, p) >= -flat &&
                       turn(c, a, p) >= -flat;
            },
            // Cutting an ear narrows the corners on either side, so one that has turned convex stays so, and can no
            // longer reach into an ear.
            [&](uint32_t dent) { return m_corners[dent].dropped || isConvex(dent); });
        if (inside != Nobody)
            return inside;
        return std::nullopt;
    }

    void wait(uint32_t i)
    {
        Corner& corner = m_corners[i];
        m_waiting.push_back({i, ++corner.version});
    }
    /// Tests again the corners that `i` spoiled.
    void release(uint32_t i)
    {
        for (const uint32_t spoiled : std::exchange(m_corners[i].spoiled, {}))
            if (!m_corners[spoiled].dropped)
                wait(spoiled);
    }

    void drop(uint32_t i)
    {
        Corner& corner = m_corners[i];
        corner.dropped = true;
        m_corners[corner.previous].next = corner.next;
        m_corners[corner.next].previous = corner.previous;
        --m_size;
        release(i);
        m_check.push_back(corner.previous);
        m_check.push_back(corner.next);
    }

    /// Drops the spikes among the corners to check, and the spikes that this leaves, and queues the rest.
    void settle()
    {
        while (!m_check.empty()) {
            const uint32_t i = m_check.back();
            m_check.pop_back();
            if (m_corners[i].dropped || m_size < 3)
                continue;
            if (isSpike(i)) {
                drop(i);
                continue;
            }
            wait(i);
            release(i);
        }
    }

    /// Whether any went.
    bool dropFlatCorners()
    {
        bool dropped = false;
        for (uint32_t i = 0; i < m_corners.size() && m_size >= 3; ++i) {
            if (!m_corners[i].dropped && isFlat(i)) {
                drop(i);
                dropped = true;
            }
        }
        settle();
        return dropped;
    }

    std::vector<Corner> m_corners;
    std::vector<Point2> m_at;
    double m_extent = 0;
    DentTree m_dents{m_at, {}};
    std::deque<std::pair<uint32_t, uint32_t>> m_waiting; ///< Corners and the versions of their neighbours.
    std::vector<uint32_t> m_check;
    std::vector<uint32_t> m_indices;
    uint32_t m_size;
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
