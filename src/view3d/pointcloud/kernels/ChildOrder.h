#pragma once

#include "points/Pc2Octree.h"

#include <array>

namespace Yx3d {

/// The eight steps through a node's octants, front to back: the nearest, its face neighbours, its edge neighbours and
/// its opposite. No child hides one that comes before it.
constexpr unsigned octantAtStep(unsigned nearest, unsigned step)
{
    return nearest ^ (0x76534210u >> 4 * step & 7);
}

/// The children of a node in that order.
struct ChildSequence {
    uint32_t steps : 8 = 0;  ///< A bit for each step that meets a child.
    uint32_t ranks : 24 = 0; ///< Three bits a step: that child's place among its siblings.

    unsigned rankAt(unsigned step) const { return ranks >> 3 * step & 7; }
};

constexpr auto buildChildOrderTable()
{
    std::array<std::array<ChildSequence, 256>, 8> table;
    for (unsigned nearest = 0; nearest < 8; ++nearest) {
        for (unsigned mask = 0; mask < 256; ++mask) {
            for (unsigned step = 0; step < 8; ++step) {
                const unsigned octant = octantAtStep(nearest, step);
                table[nearest][mask].steps |= (mask >> octant & 1) << step;
                table[nearest][mask].ranks |= Yx::childRank(uint8_t(mask), octant) << 3 * step;
            }
        }
    }
    return table;
}

/// Indexed by the octant nearest to the eye, then by the child mask.
inline constexpr auto childOrder = buildChildOrderTable();

} // namespace Yx3d
