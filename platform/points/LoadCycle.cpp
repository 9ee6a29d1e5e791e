#include "points/LoadCycle.h"

#include "base/Log.h"
#include "base/Parallel.h"
#include "model/Exception.h"

#include <malloc.h>

namespace Yx {

namespace {

/// A chunk that no pass has entered for this many ticks is free to go even if no camera has reported a move.
constexpr uint64_t StaleTicks = 2000;
/// Above the least of the budget, what no pass has entered for this many ticks goes first. A view that turns or walks
/// back and forth within this time finds what it has been through still loaded.
constexpr uint64_t RecentTicks = 30'000;

bool intersect(const LoadCycle::Octrees& a, const LoadCycle::Octrees& b)
{
    return std::ranges::any_of(a, [&](const ChunkedOctree* octree) { return b.contains(octree); });
}

/// Evicted levels and outgrown lists leave holes in the heap that the next ones seldom fit. Unless those go back to the
/// system now and then, the process takes half as much again as the budget. On the loader's thread.
void trimHeapAfterLoading(size_t bytes)
{
    constexpr size_t BytesBetweenTrims = 32 << 20;
    thread_local size_t loaded = 0;
    if ((loaded += bytes) >= BytesBetweenTrims) {
        loaded = 0;
        malloc_trim(0);
    }
}

/// The views go on without the points that could not be read, and the user hears of it once for each octree: the
/// picture lacks them. The file is gone by then, so the next open builds it again.
void reportDamage(ChunkedOctree& octree, const PointDataError& error)
{
    const String text = String("Points could not be loaded. ") + error.what();
    log(LogLevel::Error, text);
    if (octree.isFirstDamage())
        ExceptionManager::addException(Exception(
            Result::StreamError, {}, text + " Its points are missing from the view until the scan is opened again."));
}

/// A node of the finest loaded level that is `footprint` points wide is split at least this many times more before its
/// parts are as small as a point, and each level that a cycle leaves for the next costs the views another pass. A
/// footprint is rounded outwards, so the whole part of its logarithm never loads more than those passes would.
int levelsFor(int32_t footprint)
{
    return footprint > 1 ? std::bit_width(uint32_t(footprint)) - 1 : 1;
}

} // namespace

LoadCycle::LoadCycle(MemoryBudget budget, uint64_t cameraTick)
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

bool LoadCycle::hasRefusedAnew(const Octrees& octrees) const
{
    return intersect(octrees, m_refusedAnew);
}

bool LoadCycle::serve(const Octrees* wanted, const std::atomic<bool>& interrupt)
{
    std::vector<Serving> pending;
    for (const Request& request : findRequests(wanted)) {
        pc2_ChunkTableEntry& entry = request.chunk.entry();
        entry.requestedFootprint = 0;
        // A pass that raced an earlier load asks for what is there by now.
        if (entry.requestedLevel.exchange(pc2_ChunkTableEntry::NoRequest) >= entry.loadedLevel)
            m_served.insert(request.chunk.octree);
        else
            pending.push_back({request.chunk, request.footprint, levelsFor(request.footprint)});
    }
    // Each round gives every request one more level, the largest footprint first, as long as there is room.
    while (!pending.empty() && !interrupt)
        pending = serveOneLevel(pending, interrupt);
    if (interrupt) {
        std::ranges::for_each(pending, standAgain);
        return false;
    }
    // What the views no longer use goes back to the least. The budget may have shrunk, and then even what is on the
    // screen has to give way.
    makeRoom(0, true);
    return true;
}

std::vector<LoadCycle::Serving> LoadCycle::serveOneLevel(std::vector<Serving>& pending,
                                                         const std::atomic<bool>& interrupt)
{
    std::vector<Serving*> loading;
    size_t bytes = 0;
    for (Serving& serving : pending) {
        const ChunkRef& chunk = serving.chunk;
        const size_t levelBytes = chunk.octree->nextLevelBytes(chunk.index);
        if (levelBytes == 0) {
            m_served.insert(chunk.octree);
        } else if (makeRoom(levelBytes)) {
            m_usedBytes += levelBytes;
            bytes += levelBytes;
            m_loading.insert(&chunk.entry());
            loading.push_back(&serving);
        } else {
            const auto level = uint8_t(chunk.entry().loadedLevel - 1);
            if (chunk.entry().refusedLevel.exchange(level) != level)
                m_refusedAnew.insert(chunk.octree);
            if (serving.servedAny) {
                m_served.insert(chunk.octree);
            } else {
                // What made it wait may be gone by the next cycle: the view that showed the level may close, or the
                // pass that went through it may no longer be the latest. The view that asked sleeps until then and
                // asks for nothing more, so the request has to outlast this cycle.
                standAgain(serving);
                m_refused.insert(chunk.octree);
            }
        }
    }

    // Reading and checking a level takes the time, and the chunks are independent. The views' frames go first.
    parallelForInBackground(loading.size(), [&](size_t index) {
        Serving& serving = *loading[index];
        if (interrupt)
            return;
        try {
            serving.chunk.octree->loadNextLevel(serving.chunk.index);
            serving.servedAny = true;
        } catch (const PointDataError& error) {
            reportDamage(*serving.chunk.octree, error);
            serving.levelsLeft = 0;
        } catch (const std::exception& error) {
            log(LogLevel::Error, String("Points could not be loaded. ") + error.what());
            serving.levelsLeft = 0;
        }
    });
    m_loading.clear();
    trimHeapAfterLoading(bytes);

    std::vector<Serving> next;
    for (Serving* serving : loading) {
        // Interrupted before its level came: it stands for the next cycle.
        if (interrupt && !serving->servedAny && serving->levelsLeft > 0)
            next.push_back(*serving);
        else if (--serving->levelsLeft > 0)
            next.push_back(*serving);
        else
            (serving->servedAny ? m_served : m_refused).insert(serving->chunk.octree);
    }
    return next;
}

void LoadCycle::standAgain(const Serving& serving)
{
    pc2_ChunkTableEntry& entry = serving.chunk.entry();
    uint8_t none = pc2_ChunkTableEntry::NoRequest;
    if (entry.requestedLevel.compare_exchange_strong(none, uint8_t(entry.loadedLevel - 1))) {
        int32_t largest = entry.requestedFootprint.load();
        while (largest < serving.footprint &&
               !entry.requestedFootprint.compare_exchange_weak(largest, serving.footprint)) {
        }
    }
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

bool LoadCycle::makeRoom(size_t bytes, bool evenInUse)
{
    while (m_usedBytes + bytes > m_budget.least) {
        const bool fits = m_usedBytes + bytes <= m_budget.most;
        if (!m_victims)
            m_victims = findVictims();
        if (m_victims->empty())
            return fits;
        const Victim& victim = m_victims->back();
        if (m_loading.contains(&victim.chunk.entry())) {
            m_victims->pop_back();
            continue;
        }
        if (fits && (victim.inUse || victim.recent))
            return true;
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
        const uint64_t keptSince = octree->records().keptUsesSince(lastPass);
        const std::vector<uint8_t> shownLevels = octree->records().shownLevels->finestLevels();
        for (ChunkRef chunk{octree.get(), 0}; chunk.index < octree->chunkCount(); ++chunk.index) {
            const uint64_t loadTick = octree->loadTick(chunk.index);
            // What a view shows again without a pass is as much in use as what the latest pass went through.
            const uint64_t usedAt = chunk.entry().lastUseTick;
            const uint64_t lastUse = usedAt >= keptSince ? std::max(usedAt, lastPass) : usedAt;
            const bool isStale = lastUse + StaleTicks < latestPass;
            const bool isRecent = lastUse + RecentTicks >= latestPass;
            const bool isAsking = chunk.entry().requestedLevel != pc2_ChunkTableEntry::NoRequest;
            const bool inLatestPass = !isStale && lastUse >= lastPass;
            // A pass that is still going through the chunk has noted the levels of only the parts behind it.
            const bool isBeingDrawn = lastUse > lastPass;
            // A view at rest makes no passes, and another's may have been through the chunk since; it still shows it.
            const uint8_t shownLevel = shownLevels[chunk.index];
            const bool isShown = shownLevel != ShownLevels::NotShown;
            const bool inView = inLatestPass || isShown;
            const bool inUse = (inLatestPass && (isBeingDrawn || octree->usesFinestLevel(chunk.index))) ||
                               (isShown && octree->readsFinestLevel(chunk.index, shownLevel));
            if (loadTick != 0 && (isStale || (loadTick <= m_cameraTick && !isAsking)))
                victims.push_back({chunk, inView, inUse, isRecent, lastUse});
        }
    }
    std::ranges::sort(victims, std::greater(),
                      [](const Victim& v) { return std::tuple(v.inUse, v.inView, v.lastUse); });
    return victims;
}

} // namespace Yx
