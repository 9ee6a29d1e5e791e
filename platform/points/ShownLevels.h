#pragma once

#include "points/Pc2Octree.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace Yx {

/// What the views show of one octree: of each chunk that a view's latest pass went through, the finest level that the
/// pass read. The loader evicts none of those levels for as long as the view holds them, however long ago the pass ran
/// and however much other views load meanwhile. Any thread.
///
/// A hold reads the marks that its pass left in the chunk table until another pass is about to write over them, and
/// only then takes a copy. A view that is alone with an octree never copies anything, since it lets go of its hold
/// before its own next pass. Where the passes of two views over one octree overlap in time, each may take some of the
/// other's marks, in the chunks that both go through, for its own.
class ShownLevels {
public:
    using Hold = std::shared_ptr<const void>;
    static constexpr uint8_t NotShown = 0xFF;

    explicit ShownLevels(std::span<const pc2_ChunkTableEntry> chunks) : m_chunks(chunks) {}
    ShownLevels(const ShownLevels&) = delete;

    /// Right after a pass that took its tick at `since` or later: what it went through stays shown while the hold
    /// lives.
    Hold hold(uint64_t since);
    /// Before a pass: the holds that still read the chunk table take a copy of what they show.
    void settle();
    /// For each chunk, the finest level that a view shows; NotShown where none does.
    std::vector<uint8_t> finestLevels() const;
    /// Grows whenever a view lets go of what it showed of any octree, which may leave room that another view waits for.
    static uint64_t timesLetGo() { return s_timesLetGo; }

private:
    struct ShownChunk {
        uint32_t chunk;
        uint8_t level;
    };
    struct Held {
        uint64_t since;
        std::optional<std::vector<ShownChunk>> copy;
    };

    std::vector<ShownChunk> readTable(uint64_t since) const;
    /// Drops those that no view holds any more.
    std::vector<std::shared_ptr<Held>> liveHolds() const;

    static inline std::atomic<uint64_t> s_timesLetGo = 0;

    const std::span<const pc2_ChunkTableEntry> m_chunks;
    mutable std::mutex m_lock;
    mutable std::vector<std::weak_ptr<Held>> m_holds;
};

} // namespace Yx
