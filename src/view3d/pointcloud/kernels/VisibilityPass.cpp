#include "view3d/pointcloud/kernels/VisibilityPass.h"

#include "base/Parallel.h"
#include "base/Time.h"
#include "points/ShownLevels.h"
#include "view3d/pointcloud/kernels/TileTraversal.h"

#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include <numeric>
#include <utility>

namespace Yx3d {

namespace {

std::atomic<uint64_t>& passCounter()
{
    static std::atomic<uint64_t> passes = 0;
    return passes;
}

/// Lets the user interface go first. For workers only: a thread cannot take its priority back.
void lowerThreadPriority()
{
    constexpr int niceStep = 2;
    thread_local bool lowered = false;
    if (!std::exchange(lowered, true))
        setpriority(PRIO_PROCESS, id_t(gettid()), getpriority(PRIO_PROCESS, id_t(getpid())) + niceStep);
}

/// Calls `function` with `flag` as a compile-time constant.
template <class Function>
void withConstant(bool flag, Function function)
{
    flag ? function(std::true_type()) : function(std::false_type());
}

template <class Output>
void runKernel(PassState& pass, const Rect& tile, OccupancyMap& occupancy, Output& output)
{
    if (tile.width() == 0 || tile.height() == 0 || !pass.octree.rootNode)
        return;
    occupancy.reset(tile);
    withConstant(pass.selectionRoot != nullptr, [&]<bool Selection>(std::bool_constant<Selection>) {
        withConstant(pass.octree.solidLeaves, [&]<bool SolidLeaves>(std::bool_constant<SolidLeaves>) {
            withConstant(pass.context.accumulationBase != OctreeVisibilityContext::NoAccumulation,
                         [&]<bool Accumulation>(std::bool_constant<Accumulation>) {
                             constexpr KernelSwitches switches{Selection, SolidLeaves, Accumulation};
                             TileTraversal<Output, switches>(pass, tile, occupancy, output).traverseOctreeTile();
                         });
        });
    });
}

/// One of `side` x `side` parts, which cover the tile exactly once.
Rect partOf(const Rect& tile, int side, int part)
{
    const auto x = [&](int column) { return tile.left + tile.width() * column / side; };
    const auto y = [&](int row) { return tile.top + tile.height() * row / side; };
    return {x(part % side), y(part / side), x(part % side + 1), y(part / side + 1)};
}

/// Notes the samples of a list that an earlier pass made for the tile, where that pass landed them.
void placeAgain(const std::vector<pc2_RenderPoint>& list, const OctreeVisibilityContext& context, const Rect& tile,
                PlacedDepth& placed)
{
    // As TileTraversal projects them, from eye coordinates in world units.
    const double axisX = context.width * 0.5 + context.centreOffset.x + 0.5;
    const double axisY = context.height * 0.5 + context.centreOffset.y + 0.5;
    for (const pc2_RenderPoint& point : list) {
        const double depth = -double(point.z);
        const double pixelsPerUnit = context.perspective ? context.focalLength / depth : 1 / context.orthoScale;
        const int x = int(std::floor(point.x * pixelsPerUnit + axisX)),
                  y = int(std::floor(-point.y * pixelsPerUnit + axisY));
        placed.place({std::clamp(x, tile.left, tile.right - 1), std::clamp(y, tile.top, tile.bottom - 1)},
                     float(depth));
    }
}

/// The pass is about to write over what the views that hold the octree's levels read from its chunk table.
void settleShownLevels(const Yx::pc2_Octree& octree)
{
    if (octree.shownLevels)
        octree.shownLevels->settle();
}

/// `makeOutput(task, tile)` is called by each task, so that the outputs are emptied in parallel too.
template <class MakeOutput>
void runPass(OctreeVisibilityContext& context, Yx::pc2_Octree& octree, const Yx::selection_tree_node* selectionRoot,
             int partsPerSide, MakeOutput makeOutput)
{
    const double start = Time::now();
    settleShownLevels(octree);
    PassState pass{context, octree, selectionRoot, TileViewParams(context, octree.scale), {}, octree.nextTick()};
    for (const ClippingBoxRecord& box : context.clippingBoxes)
        pass.clipSets.emplace_back(pass.view, box);
    const auto parts = uint32_t(partsPerSide * partsPerSide);
    context.occupancy.resize(context.taskCount * parts);

    const std::thread::id caller = std::this_thread::get_id();
    const auto runTask = [&](uint32_t task) {
        if (std::this_thread::get_id() != caller)
            lowerThreadPriority();
        const Rect tile = partOf(context.computeTileRect(task / parts), partsPerSide, int(task % parts));
        auto output = makeOutput(task, tile);
        runKernel(pass, tile, context.occupancy[task], output);
    };
    parallelFor(context.occupancy.size(), runTask);

    passCounter().fetch_add(1, std::memory_order_relaxed);
    octree.lastPassTick = pass.tick;
    context.refinementRequested = pass.refinementRequested;
    context.aborted = pass.aborted;
    context.passDuration = (Time::now() - start + context.passDuration) * 0.5;
}

} // namespace

uint64_t countVisibilityPasses()
{
    return passCounter().load(std::memory_order_relaxed);
}

void determineVisiblePointsToGrid(OctreeVisibilityContext& context, Yx::pc2_Octree* octree, pc2_RenderPoint* cells,
                                  const Yx::selection_tree_node* selectionRoot)
{
    // Tiles differ much in cost. With only two for each core, most cores would wait for the last.
    constexpr int PartsPerSide = 2;
    runPass(context, *octree, selectionRoot, PartsPerSide, [&](uint32_t, const Rect& tile) {
        return GridOutput(cells, context.width, tile, octree->scale, context.accumulationBase);
    });
}

void determineVisiblePointsJointly(std::span<const JointPassMember> members, const std::optional<SampleSpread>& spread)
{
    // A quarter of a tile for each task: the octrees in it differ so much in cost that larger tasks would leave cores
    // waiting for the last one.
    constexpr int PartsPerSide = 2;
    constexpr uint32_t Parts = PartsPerSide * PartsPerSide;
    if (members.empty())
        return;
    const double start = Time::now();
    const OctreeVisibilityContext& layout = *members.front().context;
    const uint32_t tasks = layout.taskCount * Parts;
    // One tick for the job: the loader's clock must not run ahead by one for each octree.
    const uint64_t tick = Yx::pc2_Octree::nextTick();

    std::vector<std::unique_ptr<PassState>> passes;
    for (const JointPassMember& member : members) {
        if (!member.lists) {
            passes.emplace_back();
            continue;
        }
        Yx::pc2_Octree& octree = *member.octree;
        OctreeVisibilityContext& context = *member.context;
        settleShownLevels(octree);
        passes.emplace_back(new PassState{context,
                                          octree,
                                          member.selectionRoot,
                                          TileViewParams(context, octree.scale),
                                          {},
                                          tick,
                                          spread.value_or(SampleSpread())});
        for (const ClippingBoxRecord& box : context.clippingBoxes)
            passes.back()->clipSets.emplace_back(passes.back()->view, box);
        member.lists->limitTo(tasks);
    }
    // A member has lists only from its first to its last task with a sample: with thousands of scans of a few points
    // each, a list for every task of every scan would cost more than their samples. A task that finds the first
    // samples of a member outside its lists keeps them here, in its own slot, until the job ends.
    std::vector<std::vector<std::pair<size_t, std::vector<pc2_RenderPoint>>>> foundOutsideLists(tasks);

    // The tasks that took longest last time start first, so that none of them is left to run alone at the end. Each
    // call takes the next task in that order, whichever index it has.
    thread_local std::vector<double> callersDurations;
    std::vector<double>& lastDurations = callersDurations;
    if (lastDurations.size() != tasks)
        lastDurations.assign(tasks, 0);
    std::vector<uint32_t> order(tasks);
    std::iota(order.begin(), order.end(), 0u);
    std::ranges::stable_sort(order, std::ranges::greater(), [&](uint32_t task) { return lastDurations[task]; });
    std::atomic<uint32_t> next = 0;

    const std::thread::id caller = std::this_thread::get_id();
    parallelFor(tasks, [&](uint32_t) {
        const uint32_t task = order[next.fetch_add(1, std::memory_order_relaxed)];
        const double taskStart = Time::now();
        if (std::this_thread::get_id() != caller)
            lowerThreadPriority();
        const Rect tile = partOf(layout.computeTileRect(task / Parts), PartsPerSide, int(task % Parts));
        // Each worker keeps its maps for its next task; the octrees take the occupancy map in turn.
        thread_local OccupancyMap occupancy;
        thread_local PlacedDepth placed;
        PlacedDepth* const placedDepth = spread ? &placed : nullptr;
        if (placedDepth)
            placedDepth->reset(tile, {layout.width, layout.height});
        for (size_t index = 0; index < members.size(); ++index) {
            const JointPassMember& member = members[index];
            if (!member.lists) {
                if (placedDepth && member.keptLists->covers(task))
                    placeAgain(member.keptLists->of(task), *member.context, tile, *placedDepth);
                continue;
            }
            if (member.lists->covers(task)) {
                ListOutput output(member.lists->of(task), member.octree->scale, placedDepth);
                runKernel(*passes[index], tile, occupancy, output);
                continue;
            }
            std::vector<pc2_RenderPoint> found;
            {
                ListOutput output(found, member.octree->scale, placedDepth);
                runKernel(*passes[index], tile, occupancy, output);
            }
            if (!found.empty())
                foundOutsideLists[task].emplace_back(index, std::move(found));
        }
        lastDurations[task] = Time::now() - taskStart;
    });

    for (uint32_t task = 0; task < tasks; ++task) {
        for (auto& [index, found] : foundOutsideLists[task])
            members[index].lists->extendTo(task) = std::move(found);
    }

    const double duration = Time::now() - start;
    for (size_t index = 0; index < members.size(); ++index) {
        if (!passes[index])
            continue;
        OctreeVisibilityContext& context = *members[index].context;
        members[index].octree->lastPassTick = passes[index]->tick;
        context.refinementRequested = passes[index]->refinementRequested;
        context.aborted = passes[index]->aborted;
        context.passDuration = (duration + context.passDuration) * 0.5;
    }
    passCounter().fetch_add(size_t(std::ranges::count_if(passes, [](const auto& pass) { return pass != nullptr; })),
                            std::memory_order_relaxed);
}

void determineVisiblePointsToLists(OctreeVisibilityContext& context, Yx::pc2_Octree* octree, TaskLists* lists,
                                   const Yx::selection_tree_node* selectionRoot)
{
    // Each task writes a list of its own, so that there is one for every task from the first.
    lists->extendTo(0);
    lists->lists.resize(context.taskCount);
    runPass(context, *octree, selectionRoot, 1,
            [&](uint32_t task, const Rect&) { return ListOutput(lists->of(task), octree->scale); });
}

} // namespace Yx3d
