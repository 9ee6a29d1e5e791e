#include "VRML/VRMLCreaseSums.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace Yx3d {
namespace {

constexpr double ExactStep = 1 << 30;
constexpr double Pi = std::numbers::pi;
constexpr double Infinity = std::numeric_limits<double>::infinity();
/// Up to this many groups, each is tested with each.
constexpr size_t Few = 48;
/// The rows hold normals whose squared length is 1 to within this, and give each the place of its direction. The dot
/// product of two such normals is that of their directions to within a tenth of `Margin`.
constexpr double UnitSlack = 1e-6;
/// Decisions for many normals at once keep this far from the cosine, so that no normal they take or pass over could
/// have gone the other way by its own test.
constexpr double Margin = 1e-5;
/// Normals within this sine of a pole of the rows' frame stand apart: near a pole the longitude of a normal says
/// little of where it lies, and the bounds of a row grow without limit.
constexpr double PoleSine = 1e-3;
/// A row closes before its entries times its height pass this. Its entries near the edge of a query's cone are tested
/// one by one, as many as its height times their number; and each row that a cone reaches costs a few steps.
constexpr double RowWeight = 10;

double dot(const Vec3f& a, const Vec3f& b)
{
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

void add(ExactSum& sum, const ExactSum& term)
{
    for (size_t axis = 0; axis < 3; ++axis)
        sum[axis] += term[axis];
}

/// The turn of a place in a row of `size` entries laid out from one turn before to one after: -1, 0, 1 or 2 (the end).
int64_t turnOf(int64_t place, int64_t size)
{
    return place < 0 ? -1 : place < size ? 0 : place < 2 * size ? 1 : 2;
}

/// The bucket of a longitude in [-3π, 3π), among 2^`bits` to a turn, counted from -3π.
int64_t bucketOf(double longitude, int bits)
{
    return int64_t((longitude + 3 * Pi) * (double(int64_t(1) << bits) / (2 * Pi)));
}

/// Normals of heights z and w (their components along the frame's axis) and longitudes λ and μ meet at the cosine
/// w z + ρ(w) ρ(z) cos(λ - μ), where ρ(x) = sqrt(1 - x²); so the one joins the other where cos(λ - μ) exceeds
/// t = (cosine - w z) / (ρ(w) ρ(z)). These are the least and the greatest t for z in [z0, z1] and w in [w0, w1],
/// heights all within (-1, 1). Along an edge of that rectangle t has one extreme, where z = w / cosine (or w = z /
/// cosine), and inside it none but at (0, 0).
std::pair<double, double> boundsOfT(double cosine, double z0, double z1, double w0, double w1)
{
    double least = Infinity, most = -Infinity;
    const auto at = [&](double z, double w) {
        const double t = (cosine - w * z) / (std::sqrt(1 - w * w) * std::sqrt(1 - z * z));
        least = std::min(least, t);
        most = std::max(most, t);
    };
    for (const double z : {z0, z1})
        for (const double w : {w0, w1})
            at(z, w);
    if (cosine != 0) {
        for (const double w : {w0, w1})
            if (const double z = w / cosine; z > z0 && z < z1)
                at(z, w);
        for (const double z : {z0, z1})
            if (const double w = z / cosine; w > w0 && w < w1)
                at(z, w);
    }
    if (z0 < 0 && z1 > 0 && w0 < 0 && w1 > 0)
        at(0, 0);
    return {least, most};
}

} // namespace

ExactSum exactly(const Vec3f& normal)
{
    // A face too large for floats has no direction to add; it is left out of every sum.
    if (!normal.isFinite())
        return {};
    return {std::llround(double(normal.x) * ExactStep), std::llround(double(normal.y) * ExactStep),
            std::llround(double(normal.z) * ExactStep)};
}

Vec3f toFloats(const ExactSum& sum)
{
    return {float(double(sum[0]) / ExactStep), float(double(sum[1]) / ExactStep), float(double(sum[2]) / ExactStep)};
}

CreaseSums::CreaseSums(float creaseAngle) : m_cosine(std::cos(double(creaseAngle))), m_faceted(creaseAngle <= 0) {}

bool CreaseSums::joins(const Vec3f& normal, const Vec3f& other) const
{
    return dot(normal, other) > m_cosine;
}

void CreaseSums::sum(std::span<const Vec3f> normals, std::vector<ExactSum>& sums)
{
    gather(normals);
    std::vector<ExactSum> groupSums(m_groups.size());
    for (size_t g = 0; g < m_groups.size(); ++g)
        groupSums[g] = m_groups[g].total;
    if (!m_faceted && m_groups.size() <= Few)
        sumEachWithEach(groupSums);
    else if (!m_faceted)
        sumByRows(groupSums);
    sums.resize(normals.size());
    for (size_t i = 0; i < normals.size(); ++i)
        sums[i] = groupSums[m_groupOf[i]];
}

/// Groups the corners by their normals, in the order of first appearance.
void CreaseSums::gather(std::span<const Vec3f> normals)
{
    const auto bitsOf = [](const Vec3f& n) {
        // Zero and minus zero are one direction.
        return std::array{std::bit_cast<uint32_t>(n.x + 0.0f), std::bit_cast<uint32_t>(n.y + 0.0f),
                          std::bit_cast<uint32_t>(n.z + 0.0f)};
    };
    m_order.resize(normals.size());
    std::iota(m_order.begin(), m_order.end(), 0u);
    std::ranges::stable_sort(m_order, {}, [&](uint32_t i) { return bitsOf(normals[i]); });
    m_groups.clear();
    m_groupOf.resize(normals.size());
    for (size_t k = 0; k < m_order.size(); ++k) {
        const uint32_t i = m_order[k];
        if (k == 0 || bitsOf(normals[i]) != bitsOf(normals[m_order[k - 1]]))
            m_groups.push_back({normals[i], {}});
        m_groupOf[i] = uint32_t(m_groups.size() - 1);
        add(m_groups.back().total, exactly(normals[i]));
    }
}

void CreaseSums::sumEachWithEach(std::vector<ExactSum>& groupSums) const
{
    for (size_t g = 0; g < m_groups.size(); ++g) {
        if (!m_groups[g].normal.isFinite())
            continue;
        for (size_t h = 0; h < m_groups.size(); ++h)
            if (h != g && joins(m_groups[g].normal, m_groups[h].normal))
                add(groupSums[g], m_groups[h].total);
    }
}

/// The groups stand in rows of height along one axis, and each row in the order of longitude about it, with the sums
/// of its first entries. A query's cone takes a run of a row's longitudes whole, passes over those beyond another,
/// and tests only the entries between; so a query costs a few steps for each row that its cone reaches, and the
/// entries near the cone's edge, not all those inside it. A normal joins another exactly where the other joins it, so
/// each pair of rows is met once, and gives to both.
void CreaseSums::sumByRows(std::vector<ExactSum>& groupSums)
{
    buildRows();
    m_sums.assign(m_entries.size(), {});
    m_spread.assign(m_entries.size() + m_rows.size(), {});
    m_whole.assign(m_rows.size(), {});
    for (size_t query = 0; query < m_rows.size(); ++query)
        for (size_t r = query; r < m_rows.size(); ++r)
            meet(query, r);
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const Row& row = m_rows[r];
        ExactSum spread = m_whole[r];
        for (uint32_t k = row.begin; k < row.end; ++k) {
            add(spread, m_spread[k + r]);
            const Entry& entry = m_entries[k];
            ExactSum& total = m_sums[k];
            add(total, spread);
            for (const uint32_t g : m_apart)
                if (joins(entry.normal, m_groups[g].normal))
                    add(total, m_groups[g].total);
            // The group itself counts once, whether or not its normal meets itself within the angle, which rounding
            // decides.
            if (!joins(entry.normal, entry.normal))
                add(total, entry.total);
            groupSums[entry.group] = total;
        }
    }
    for (const uint32_t g : m_apart) {
        ExactSum& total = groupSums[g];
        for (size_t h = 0; h < m_groups.size(); ++h)
            if (h != g && joins(m_groups[g].normal, m_groups[h].normal))
                add(total, m_groups[h].total);
    }
}

void CreaseSums::buildRows()
{
    struct Place {
        uint32_t group;
        Vec3d<double> direction;
    };
    std::vector<Place> places;
    m_apart.clear();
    for (uint32_t g = 0; g < m_groups.size(); ++g) {
        const Vec3f& n = m_groups[g].normal;
        if (!n.isFinite())
            continue;
        const Vec3d<double> normal(n);
        const double squared = normal.squaredLength();
        if (std::abs(squared - 1) <= UnitSlack)
            places.push_back({g, normal / std::sqrt(squared)});
        else
            m_apart.push_back(g);
    }
    // The axis along which the directions spread least, among those with the fewest at a pole: the directions of a
    // cone's faces then stand in one row.
    const double poleHeight = std::sqrt(1 - PoleSine * PoleSine);
    size_t axis = 0;
    std::pair<size_t, double> best{SIZE_MAX, 0};
    for (size_t a = 0; a < 3; ++a) {
        size_t atPoles = 0;
        double low = 1, high = -1;
        for (const Place& place : places) {
            atPoles += std::abs(place.direction[a]) > poleHeight;
            low = std::min(low, place.direction[a]);
            high = std::max(high, place.direction[a]);
        }
        if (const std::pair score{atPoles, high - low}; score < best) {
            best = score;
            axis = a;
        }
    }
    struct Placed {
        uint32_t group;
        double height, longitude;
    };
    std::vector<Placed> placed;
    placed.reserve(places.size());
    for (const Place& place : places) {
        const Vec3d<double>& d = place.direction;
        const double height = d[axis];
        if (std::abs(height) > poleHeight) {
            m_apart.push_back(place.group);
            continue;
        }
        double longitude = std::atan2(d[(axis + 2) % 3], d[(axis + 1) % 3]);
        // Longitudes run over [-π, π), so that one direction has one.
        if (longitude >= Pi)
            longitude -= 2 * Pi;
        placed.push_back({place.group, height, longitude});
    }
    std::ranges::sort(placed, {}, &Placed::height);

    m_rows.clear();
    m_entries.clear();
    m_longitudes.clear();
    m_prefix.clear();
    m_bucketStarts.clear();
    for (size_t begin = 0; begin < placed.size();) {
        size_t end = begin + 1;
        while (end < placed.size() &&
               double(end + 1 - begin) * (placed[end].height - placed[begin].height) <= RowWeight)
            ++end;
        Row row{.begin = uint32_t(begin),
                .end = uint32_t(end),
                .low = placed[begin].height,
                .high = placed[end - 1].height};
        std::sort(placed.begin() + ptrdiff_t(begin), placed.begin() + ptrdiff_t(end),
                  [](const Placed& a, const Placed& b) { return a.longitude < b.longitude; });
        m_prefix.push_back({});
        row.bits = std::bit_width(std::bit_ceil(2 * (end - begin))) - 1;
        row.buckets = uint32_t(m_bucketStarts.size());
        const int64_t buckets = int64_t(1) << row.bits;
        int64_t bucket = 0;
        for (size_t k = begin; k < end; ++k)
            for (const int64_t last = std::min(bucketOf(placed[k].longitude, row.bits) - buckets, buckets - 1);
                 bucket <= last;)
                m_bucketStarts.push_back(uint32_t(k - begin)), ++bucket;
        while (bucket++ <= buckets)
            m_bucketStarts.push_back(uint32_t(end - begin));
        for (size_t k = begin; k < end; ++k) {
            const Group& group = m_groups[placed[k].group];
            m_entries.push_back({group.normal, placed[k].group, group.total});
            m_longitudes.push_back(placed[k].longitude);
            add(row.total, group.total);
            m_prefix.push_back(row.total);
        }
        m_rows.push_back(row);
        begin = end;
    }
}

/// What the entries of two rows give each other.
void CreaseSums::meet(size_t query, size_t r)
{
    const Row &queries = m_rows[query], &row = m_rows[r];
    const double surely = m_cosine + Margin, possibly = m_cosine - Margin;
    const double most = surely >= 1 ? Infinity : boundsOfT(surely, row.low, row.high, queries.low, queries.high).second;
    const double least =
        possibly <= -1 ? -Infinity : boundsOfT(possibly, row.low, row.high, queries.low, queries.high).first;
    if (least >= 1)
        return;
    if (most < -1) {
        add(m_whole[query], row.total);
        if (r != query)
            add(m_whole[r], queries.total);
        return;
    }
    sweep(queries, r, most >= 1 ? 0 : std::acos(most), least <= -1 ? Pi : std::acos(least), least <= -1);
}

/// Adds to the sums of the queries what one row gives each: its entries within `reach` of the query's longitude, of
/// which those within `sure` join for certain, found by the buckets of the edges; and, for another row, the query to
/// the sums of those entries that it joins. The row's places run from one turn before to one turn after its own, so
/// that a run may cross the turn from π to -π.
void CreaseSums::sweep(const Row& queries, size_t r, double sure, double reach, bool reachesAll)
{
    const Row& row = m_rows[r];
    const auto size = int64_t(row.end - row.begin);
    const ExactSum* prefix = &m_prefix[row.begin + r];
    const Entry* entries = &m_entries[row.begin];
    const uint32_t* starts = &m_bucketStarts[row.buckets];
    const int64_t inTurn = (int64_t(1) << row.bits) - 1;
    // The first place in the bucket of `longitude`, or in the one after it: the places of longitudes before the
    // bucket lie before it, and those after it after it.
    const auto placeOf = [&](double longitude, int64_t after) {
        const int64_t bucket = bucketOf(longitude, row.bits) + after;
        return ((bucket >> row.bits) - 1) * size + starts[bucket & inTurn];
    };
    const auto addBetween = [&](int64_t from, int64_t to, ExactSum& total) {
        const int64_t fromTurns = turnOf(from, size), toTurns = turnOf(to, size);
        const ExactSum &upper = prefix[to - toTurns * size], &lower = prefix[from - fromTurns * size];
        for (size_t axis = 0; axis < 3; ++axis)
            total[axis] += upper[axis] - lower[axis] + (toTurns - fromTurns) * row.total[axis];
    };
    const bool both = &queries != &row;
    ExactSum* sums = &m_sums[row.begin];
    ExactSum* spread = &m_spread[row.begin + r];
    // The run of places from `from` to `to` takes `term`, by its two ends.
    const auto spreadOver = [&](int64_t from, int64_t to, const ExactSum& term) {
        if (from >= to)
            return;
        const int64_t turns = turnOf(from, size);
        from -= turns * size;
        to -= turns * size;
        for (size_t axis = 0; axis < 3; ++axis) {
            spread[from][axis] += term[axis];
            if (to > size) {
                spread[size][axis] -= term[axis];
                spread[0][axis] += term[axis];
                spread[to - size][axis] -= term[axis];
            } else {
                spread[to][axis] -= term[axis];
            }
        }
    };
    const auto test = [&]<bool Both>(std::bool_constant<Both>, const Entry& query, int64_t from, int64_t to,
                                     ExactSum& total) {
        const double x = query.normal.x, y = query.normal.y, z = query.normal.z;
        int64_t sumX = 0, sumY = 0, sumZ = 0;
        while (from < to) {
            const int64_t turns = turnOf(from, size), stop = std::min(to, (turns + 1) * size);
            const int64_t first = from - turns * size;
            // Without a branch: about half of these join, at random.
            for (int64_t k = first; k < first + (stop - from); ++k) {
                const Entry& other = entries[k];
                const double product = x * other.normal.x + y * other.normal.y + z * other.normal.z;
                const int64_t joined = -int64_t(product > m_cosine);
                sumX += other.total[0] & joined;
                sumY += other.total[1] & joined;
                sumZ += other.total[2] & joined;
                if constexpr (Both) {
                    sums[k][0] += query.total[0] & joined;
                    sums[k][1] += query.total[1] & joined;
                    sums[k][2] += query.total[2] & joined;
                }
            }
            from = stop;
        }
        total[0] += sumX;
        total[1] += sumY;
        total[2] += sumZ;
    };
    for (uint32_t k = queries.begin; k < queries.end; ++k) {
        const double longitude = m_longitudes[k];
        // The sure run keeps to the buckets wholly within it, the tested ones reach over the buckets of their edges;
        // the places lie within one turn, each entry at most once.
        const int64_t fromReach = placeOf(longitude - reach, 0);
        int64_t fromSure = placeOf(longitude - sure, 1), toSure = placeOf(longitude + sure, 0);
        const int64_t toReach =
            reachesAll ? fromReach + size : std::min(placeOf(longitude + reach, 1), fromReach + size);
        toSure = std::min(toSure, toReach);
        fromSure = std::min(fromSure, toSure);
        ExactSum& total = m_sums[k];
        const Entry& query = m_entries[k];
        addBetween(fromSure, toSure, total);
        if (both) {
            spreadOver(fromSure, toSure, query.total);
            test(std::true_type(), query, fromReach, fromSure, total);
            test(std::true_type(), query, toSure, toReach, total);
        } else {
            test(std::false_type(), query, fromReach, fromSure, total);
            test(std::false_type(), query, toSure, toReach, total);
        }
    }
}

} // namespace Yx3d
