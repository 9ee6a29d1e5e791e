/*
 * Gives out consecutive pick names while a frame is drawn and later turns GL hit records back into
 * objects. Only the last name of each run is stored, so `add` extends or opens a range and `find`
 * searches those ends, which ascend.
 */
#include "Renderer3D/PickNames.h"

#include "view3d/scene/_3Object.h"

namespace Yx3d {

PickNames::PickNames() = default;
PickNames::~PickNames() = default;

void PickNames::clear()
{
    m_ranges.clear();
    m_continuations = 0;
    m_continuationsOf.clear();
}

uint32_t PickNames::add(_3Object* object)
{
    const uint32_t name = m_ranges.empty() ? 0 : m_ranges.back().last + 1;
    // Naming A, A, B, A gives names 0, 1, 2, 3 and `skipped` 0, 1, 0 for the three ranges, so B's
    // index is 2 - 1 = 1.
    if (!m_ranges.empty() && m_ranges.back().object == object) {
        m_ranges.back().last = name;
        ++m_continuations;
        ++m_continuationsOf[object];
    } else {
        // The index does not count from 0. It only has to be the same when the name is given out and when it is hit.
        m_ranges.push_back({object, name, m_continuations - m_continuationsOf[object]});
    }
    return name;
}

PickNames::Owner PickNames::find(uint32_t name) const
{
    const auto range = std::ranges::lower_bound(m_ranges, name, {}, &Range::last);
    return range == m_ranges.end() ? Owner() : Owner{range->object, name - range->skipped};
}

std::vector<SelectionHit> PickNames::decodeHits(std::span<const uint32_t> buffer, size_t count) const
{
    enum RecordField { NameCount, MinDepth, MaxDepth, Names };

    std::vector<SelectionHit> hits;
    // Records vary in length; one whose names would run past the buffer ends the loop.
    while (hits.size() < count && buffer.size() >= Names && buffer.size() - Names >= buffer[NameCount]) {
        const auto names = buffer.subspan(Names, buffer[NameCount]);
        // The last name is the innermost on GL's name stack.
        const Owner owner = names.empty() ? Owner() : find(names.back());
        hits.push_back({owner.object, owner.index, buffer[MinDepth]});
        buffer = buffer.subspan(Names + names.size());
    }
    return hits;
}

} // namespace Yx3d
