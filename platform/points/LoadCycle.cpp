#include "points/LoadCycle.h"

#include "base/Log.h"

#include <malloc.h>

namespace Yx {

namespace {

/// A chunk that no pass has entered for this many ticks is free to go even if no camera has reported a move.
constexpr uint64_t StaleTicks = 2000;

bool intersect(const LoadCycle::Octrees& a, const LoadCycle::Octrees& b)
{
    return std::ranges::any_of(a, [&](const ChunkedOctree* octree) { return b.contains(octree); });
}

/// Evicted levels and outgrown lists leave holes in the heap that the next ones seldom fit. Unless those go back to the
/// system now and then, the process takes half as much again as the budget.
void trimHeapAfterLoading(size_t bytes)
{
    constexpr size_t BytesBetweenTrims = 32 << 20;
    thread_local size_t loaded = 0;
    if ((loaded += bytes) >= BytesBetweenTrims) {
        loaded = 0;
        malloc_trim(0);
    }
}

} // namespace

LoadCycle::LoadCycle(size_t budget, uint64_t cameraTick)
    : m_budget(budget), m_cameraTick(cameraTick), m_octrees(ChunkedOctree::allOpen())
{
    for (const auto& octree : m_octrees)
        m_usedBytes += octree->loadedBytes();
}

bool LoadCycle::couldNotServe(const Octrees& octrees) const
{
    return intersect(octrees, m_refused) && !hasServed(octrees);
}

bool LoadCycle::hasServed(const Octrees& octrees) const
{
    return intersect(octrees, m_served);
}

bool LoadCycle::serve(const Octrees* wanted, const std::atomic<bool>& interrupt)
{
    for (const Request& request : findRequests(wanted)) {
        if (interrupt)
            return false;
        (serve(request) ? m_served : m_refused).insert(request.chunk.octree);
    }
    if (interrupt)
        return false;
    // The budget may have shrunk, and then even what is on the screen has to give way.
    makeRoom(0, true);
    return true;
}

std::vector<LoadCycle::Request> LoadCycle::findRequests(const Octrees* wanted) const
{
    std::vector<Request> requests;
    for (const auto& octree : m_octrees) {
        if (wanted && !wanted->contains(octree.get()))
            continue;
        for (ChunkRef chunk{octree.get(), 0}; chunk.index < octree->chunkCount(); ++chunk.index) {
            if (chunk.entry().requestedLevel != pc2_ChunkTableEntry::NoRequest)
                requests.push_back({chunk, chunk.entry().requestedFootprint});
        }
    }
    std::ranges::stable_sort(requests, std::greater(), &Request::footprint);
    return requests;
}

bool LoadCycle::serve(const Request& request)
{
    const ChunkRef& chunk = request.chunk;
    pc2_ChunkTableEntry& entry = chunk.entry();
    entry.requestedFootprint = 0;
    // A pass that raced an earlier load asks for what is there by now.
    if (entry.requestedLevel.exchange(pc2_ChunkTableEntry::NoRequest) >= entry.loadedLevel)
        return true;

    if (!makeRoom(chunk.octree->nextLevelBytes(chunk.index)))
        return false;
    try {
        const size_t bytes = chunk.octree->nextLevelBytes(chunk.index);
        m_usedBytes += bytes;
        chunk.octree->loadNextLevel(chunk.index);
        trimHeapAfterLoading(bytes);
        return true;
    } catch (const std::exception& error) {
        log(LogLevel::Error, String("Points could not be loaded. ") + error.what());
        return false;
    }
}

bool LoadCycle::makeRoom(size_t bytes, bool evenInUse)
{
    while (m_usedBytes + bytes > m_budget) {
        if (!m_victims)
            m_victims = findVictims();
        if (m_victims->empty())
            return false;
        const Victim& victim = m_victims->back();
        // Trading what is on the screen for any other detail, however coarse that is, would load the whole view anew
        // after every small move, and a view of many scans would never come to rest.
        if (victim.inUse && !evenInUse)
            return false;
        const size_t freed = victim.chunk.octree->evictFinestLevel(victim.chunk.index);
        m_usedBytes -= std::min(freed, m_usedBytes);
        // A chunk in view may merely be further away now. It gives one level, and asks again if it does need that.
        if (freed == 0 || victim.inView)
            m_victims->pop_back();
    }
    return true;
}

std::vector<LoadCycle::Victim> LoadCycle::findVictims() const
{
    uint64_t latestPass = 0;
    for (const auto& octree : m_octrees)
        latestPass = std::max(latestPass, octree->records().lastPassTick.load());

    std::vector<Victim> victims;
    for (const auto& octree : m_octrees) {
        const uint64_t lastPass = octree->records().lastPassTick;
        for (ChunkRef chunk{octree.get(), 0}; chunk.index < octree->chunkCount(); ++chunk.index) {
            const uint64_t loadTick = octree->loadTick(chunk.index);
            const uint64_t lastUse = chunk.entry().lastUseTick;
            const bool isStale = lastUse + StaleTicks < latestPass;
            const bool isAsking = chunk.entry().requestedLevel != pc2_ChunkTableEntry::NoRequest;
            const bool inView = !isStale && lastUse >= lastPass;
            // A pass that is still going through the chunk has noted the levels of only the parts behind it.
            const bool isBeingDrawn = lastUse > lastPass;
            const bool inUse = inView && (isBeingDrawn || octree->usesFinestLevel(chunk.index));
            if (loadTick != 0 && (isStale || (loadTick <= m_cameraTick && !isAsking)))
                victims.push_back({chunk, inView, inUse, lastUse});
        }
    }
    std::ranges::sort(victims, std::greater(),
                      [](const Victim& v) { return std::tuple(v.inUse, v.inView, v.lastUse); });
    return victims;
}

} // namespace Yx
