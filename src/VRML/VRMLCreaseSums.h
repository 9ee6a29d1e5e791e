#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Yx3d {

/// A sum of normals that is exact, whatever the order of its terms, in steps of 2^-30: far finer than a float's
/// step near 1, and room for 2^32 normals.
using ExactSum = std::array<int64_t, 3>;

/// The normal in steps of the sum; one that is not finite adds nothing.
ExactSum exactly(const Vec3f& normal);
Vec3f toFloats(const ExactSum& sum);

/// The smoothed normals of the corners that share one coordinate. Each corner gets the normal of its face and those of
/// the other faces there that meet it at less than the crease angle, each face once for each of its triangles there.
/// Faces of the same normal always join, and with no crease angle only they do. A normal joins another where their
/// dot product, in doubles of the floats as they stand, is greater than the cosine of the crease angle; the sums are
/// exactly those of that rule, whatever the number of faces. One object serves the coordinates of a face set in turn,
/// on the thread that translates it.
class CreaseSums {
public:
    explicit CreaseSums(float creaseAngle);

    /// `sums[i]` becomes the sum for the corner of `normals[i]`.
    void sum(std::span<const Vec3f> normals, std::vector<ExactSum>& sums);

private:
    struct Group {
        Vec3f normal;
        ExactSum total;
    };
    /// A group among the rows: its normal as it stands, for the test of the rule, and its sum.
    struct Entry {
        Vec3f normal;
        uint32_t group;
        ExactSum total;
    };
    /// Entries side by side, in the order of their longitudes, whose heights lie between `low` and `high`. Its turn of
    /// longitude is cut into 2^`bits` equal buckets, and the first entry of each, and the end, stand in
    /// `m_bucketStarts` from `buckets` on.
    struct Row {
        uint32_t begin = 0, end = 0;
        double low = 0, high = 0;
        ExactSum total{};
        uint32_t buckets = 0;
        int bits = 0;
    };

    bool joins(const Vec3f& normal, const Vec3f& other) const;
    void gather(std::span<const Vec3f> normals);
    void sumEachWithEach(std::vector<ExactSum>& groupSums) const;
    void sumByRows(std::vector<ExactSum>& groupSums);
    void buildRows();
    void meet(size_t query, size_t r);
    void sweep(const Row& queries, size_t r, double sure, double reach, bool reachesAll);

    const double m_cosine;
    const bool m_faceted;
    std::vector<uint32_t> m_order, m_groupOf;
    std::vector<Group> m_groups;
    /// Finite groups that the rows do not hold: those without a length of 1, and those at a pole of the rows' frame.
    std::vector<uint32_t> m_apart;
    std::vector<Row> m_rows;
    std::vector<Entry> m_entries;
    std::vector<double> m_longitudes;
    std::vector<uint32_t> m_bucketStarts;
    /// For each row, the sums of its first 0, 1, ... entries, at the row's begin plus its index.
    std::vector<ExactSum> m_prefix;
    /// The sums of the entries; what runs of each row take, by the ends of the runs, at the row's begin plus its index;
    /// and what each row takes whole.
    std::vector<ExactSum> m_sums, m_spread, m_whole;
};

} // namespace Yx3d
