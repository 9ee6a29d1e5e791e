#pragma once

#include "points/ChunkedOctree.h"
#include "points/PointLoadHandler.h"

#include <optional>
#include <set>

namespace Yx {

/// One round of the point loader: serves the requests that stand in the chunk tables, largest footprint first, each
/// with as many levels as its footprint shows it to lack for certain. Lives on the loader's thread.
///
/// Above the least of its budget it evicts what no view has used of late; up to the most it keeps what the views
/// have been through, so that turning back loads nothing. It never evicts what was loaded for the picture at hand: a
/// view that needs more than the most settles on a coarser picture instead of loading for ever.
class LoadCycle {
public:
    using Octrees = std::set<const ChunkedOctree*>;
    using MemoryBudget = PointLoadHandler::MemoryBudget;

    /// `cameraTick` is when a camera last moved.
    LoadCycle(MemoryBudget budget, uint64_t cameraTick);

    /// `wanted` is null for all that are open. Once `interrupt` is true, it leaves the rest standing and returns false.
    bool serve(const Octrees* wanted, const std::atomic<bool>& interrupt);

    /// True when requests of these octrees were refused and none was served.
    bool couldNotServe(const Octrees& octrees) const;
    bool hasServed(const Octrees& octrees) const;
    /// True when a level of these octrees found no room that had not been refused just so before. Passes that ran
    /// before that did not draw the nodes that asked for it.
    bool hasRefusedAnew(const Octrees& octrees) const;

private:
    struct ChunkRef {
        ChunkedOctree* octree;
        size_t index;

        pc2_ChunkTableEntry& entry() const { return octree->records().chunkTable[index]; }
    };
    struct Request {
        ChunkRef chunk;
        int32_t footprint;
    };
    struct Serving {
        ChunkRef chunk;
        int32_t footprint;
        int levelsLeft;
        bool servedAny = false;
    };
    struct Victim {
        ChunkRef chunk;
        bool inView;
        bool inUse;  ///< The view shows its finest level.
        bool recent; ///< A view has used it of late.
        uint64_t lastUse;
    };

    std::vector<Request> findRequests(const Octrees* wanted) const;
    /// Puts a request that this cycle took back on the table, unless a pass has asked anew meanwhile.
    static void standAgain(const Serving& serving);
    /// Returns those that are to have another level.
    std::vector<Serving> serveOneLevel(std::vector<Serving>& pending, const std::atomic<bool>& interrupt);
    bool makeRoom(size_t bytes, bool evenInUse = false);
    std::vector<Victim> findVictims() const;

    const MemoryBudget m_budget;
    const uint64_t m_cameraTick;
    const std::vector<std::shared_ptr<ChunkedOctree>> m_octrees;
    size_t m_usedBytes = 0;
    std::optional<std::vector<Victim>> m_victims; ///< The next to go is last. Made when the budget is first reached.
    Octrees m_served, m_refused, m_refusedAnew;
    std::set<const pc2_ChunkTableEntry*> m_loading; ///< In the round at hand; none of them may make room.
};

} // namespace Yx
