/*
 * Tracks the holds of views through weak references, so a hold ends when its view drops it. The
 * methods that use liveHolds lock m_lock first, as it rewrites the list of holds and does not lock
 * by itself.
 */
#include "points/ShownLevels.h"

namespace Yx {

ShownLevels::Hold ShownLevels::hold(uint64_t since)
{
    const std::shared_ptr<Held> held(new Held{since}, [](const Held* held) {
        ++s_timesLetGo;
        delete held;
    });
    std::scoped_lock lock(m_lock);
    liveHolds();
    m_holds.push_back(held);
    return held;
}

void ShownLevels::settle()
{
    std::scoped_lock lock(m_lock);
    for (const std::shared_ptr<Held>& held : liveHolds()) {
        // Copies once only: by a later call the table may carry the marks of newer passes.
        if (!held->copy)
            held->copy = readTable(held->since);
    }
}

std::vector<uint8_t> ShownLevels::finestLevels() const
{
    std::vector<uint8_t> levels(m_chunks.size(), NotShown);
    std::scoped_lock lock(m_lock);
    for (const std::shared_ptr<Held>& held : liveHolds()) {
        // NotShown is the largest uint8_t, so the minimum lets any shown level win; of levels 3
        // and 1 it keeps 1.
        for (const ShownChunk& shown : held->copy ? *held->copy : readTable(held->since))
            levels[shown.chunk] = std::min(levels[shown.chunk], shown.level);
    }
    return levels;
}

std::vector<ShownLevels::ShownChunk> ShownLevels::readTable(uint64_t since) const
{
    std::vector<ShownChunk> shown;
    for (size_t chunk = 0; chunk < m_chunks.size(); ++chunk) {
        const pc2_ChunkTableEntry::FinestUse use = m_chunks[chunk].latestFinestUse();
        if (use.tick >= since)
            shown.push_back({uint32_t(chunk), use.level});
    }
    return shown;
}

std::vector<std::shared_ptr<ShownLevels::Held>> ShownLevels::liveHolds() const
{
    std::vector<std::shared_ptr<Held>> live;
    for (const std::weak_ptr<Held>& hold : m_holds) {
        if (auto held = hold.lock())
            live.push_back(std::move(held));
    }
    m_holds.assign(live.begin(), live.end());
    return live;
}

} // namespace Yx
