#include "view3d/pointcloud/kernels/VisibilityPass.h"

#include "HandMadeOctree.h"

#include <gtest/gtest.h>

using namespace Yx3d;
using namespace Yx;

namespace {

using Vec = Vec3d<double>;
using Voxels = std::vector<Voxel>;
using BoxMode = ClippingBoxRecord::Mode;

constexpr Rgb8 Red{200, 0, 0}, Green{0, 200, 0}, Blue{0, 0, 200}, Nothing{};
constexpr uint8_t Depth = 7, ChunkLevel = 4;
constexpr int Size = 1 << Depth;
constexpr double Scale = 0.01;

Voxels wall(int z, Rgb8 color, int from = 0, int to = Size)
{
    Voxels voxels;
    for (int y = from; y < to; ++y)
        for (int x = from; x < to; ++x)
            voxels.push_back({{x, y, z}, color});
    return voxels;
}

Voxels operator+(Voxels a, const Voxels& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// An octree seen along +z, a voxel to a pixel: cell (x, y) of the grid shows the voxels (x, y, z).
struct Scene {
    explicit Scene(const Voxels& voxels) : octree(voxels, Depth, ChunkLevel)
    {
        octree.scale = Scale;
        context.perspective = false;
        context.setFieldOfView(Scale);
        // Half a pixel aside, so that no voxel's footprint begins exactly on a pixel's edge.
        look({Size / 2 - 0.5, Size / 2 - 0.5, -10}, {0, 0, 1});
    }

    /// `eye` is in octree units.
    void look(const Vec& eye, const Vec& direction)
    {
        const Vec forward = direction.normalized(), right = Vec(0, 1, 0).cross(forward).normalized();
        context.setCameraFrame(eye * Scale, right, forward.cross(right), forward);
    }

    void usePerspective(double angle)
    {
        context.perspective = true;
        context.setFieldOfView(angle);
    }

    void addBox(const Vec& low, const Vec& high, BoxMode mode)
    {
        const Vec half = (high - low) * (Scale / 2);
        context.addClippingBox(
            ClippingBoxRecord::fromHalfAxes(low * Scale + half, {half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}, mode));
    }

    void drawGrid(const selection_tree_node* selection = nullptr)
    {
        grid.assign(size_t(context.width * context.height), {1, 2, 3, {4, 5, 6, 7}});
        determineVisiblePointsToGrid(context, &octree, grid.data(), selection);
    }

    std::vector<pc2_RenderPoint> drawLists()
    {
        determineVisiblePointsToLists(context, &octree, &lists, nullptr);
        std::vector<pc2_RenderPoint> points;
        for (const auto& list : lists.lists)
            points.insert(points.end(), list.begin(), list.end());
        return points;
    }

    const pc2_RenderPoint& cell(int x, int y) const { return grid[size_t(y * context.width + x)]; }
    Rgb8 colorAt(int x, int y) const { return {cell(x, y).color.r, cell(x, y).color.g, cell(x, y).color.b}; }

    int count(Rgb8 color) const
    {
        int found = 0;
        for (int y = 0; y < context.height; ++y)
            for (int x = 0; x < context.width; ++x)
                found += colorAt(x, y) == color;
        return found;
    }

    bool allChunksReleased() const
    {
        return std::ranges::all_of(octree.chunks, [](auto& chunk) { return chunk.useCount == 0; });
    }

    HandMadeOctree octree;
    OctreeVisibilityContext context{Size, Size, 1, 0.01, 100, 8, false};
    std::vector<pc2_RenderPoint> grid;
    TaskLists lists;
};

/// The nearest depth of each pixel, 0 where there is none.
struct DepthImage {
    explicit DepthImage(const OctreeVisibilityContext& context)
        : context(context), depths(size_t(context.width * context.height))
    {}

    /// `p` is in camera coordinates: right, down, forward.
    void plot(const Vec& p)
    {
        const double factor = context.perspective ? context.focalLength / p.z : 1 / context.orthoScale;
        const Vec2i pixel(int(std::floor(p.x * factor + context.width / 2.0)),
                          int(std::floor(p.y * factor + context.height / 2.0)));
        if (p.z < context.nearDistance || !Rect{0, 0, context.width, context.height}.contains(pixel))
            return;
        double& depth = depths[size_t(pixel.y * context.width + pixel.x)];
        depth = depth == 0 ? p.z : std::min(depth, p.z);
    }

    /// The pixels of this image whose depth is not found within a pixel of the same place in `other`.
    int countMissingIn(const DepthImage& other, double tolerance) const
    {
        int missing = 0;
        for (int y = 1; y < context.height - 1; ++y) {
            for (int x = 1; x < context.width - 1; ++x) {
                bool found = at(x, y) == 0;
                for (int i = 0; i < 9; ++i)
                    found |= std::abs(other.at(x + i % 3 - 1, y + i / 3 - 1) - at(x, y)) < tolerance;
                missing += !found;
            }
        }
        return missing;
    }

    double at(int x, int y) const { return depths[size_t(y * context.width + x)]; }

    const OctreeVisibilityContext& context;
    std::vector<double> depths;
};

TEST(VisibilityContext, TilesCoverEveryPixelOnce)
{
    for (auto [tasks, width, height] :
         {std::tuple(1u, 5, 5), {8, 1001, 701}, {62, 640, 480}, {32, 20, 20}, {32, 3, 2}}) {
        OctreeVisibilityContext context(uint16_t(width), uint16_t(height), 1, 1, 2, 0, false);
        context.taskCount = tasks;
        std::vector<int> owners(size_t(width * height));
        for (uint32_t task = 0; task < tasks; ++task) {
            const Rect tile = context.computeTileRect(task);
            for (int y = tile.top; y < tile.bottom; ++y)
                for (int x = tile.left; x < tile.right; ++x)
                    ++owners.at(size_t(y * width + x));
        }
        EXPECT_EQ(std::ranges::count(owners, 1), width * height) << tasks << " tasks on " << width;
        if (tasks == 8) {
            EXPECT_EQ(context.computeTileRect(7), (Rect{750, 350, 1001, 701}));
        }
    }
}

TEST(VisibilityPass, NearWallHidesTheFarOneWhichGoesUnvisited)
{
    for (const bool fromBehind : {false, true}) {
        for (const bool perspective : {false, true}) {
            const int nearZ = fromBehind ? 120 : 7, farZ = fromBehind ? 7 : 120;
            Scene scene(wall(nearZ, Red) + wall(farZ, Blue, 32, 96));
            scene.look({63.5, 63.5, nearZ + (fromBehind ? 100.5 : -99.5)}, {0, 0, fromBehind ? -1.0 : 1.0});
            if (perspective)
                scene.usePerspective(1);
            else
                scene.context.setFieldOfView(Scale * 0.9);
            scene.drawGrid();

            EXPECT_EQ(scene.count(Red), Size * Size);
            EXPECT_EQ(scene.cell(70, 9).x, 70);
            EXPECT_EQ(scene.cell(70, 9).y, 9);
            EXPECT_FLOAT_EQ(scene.cell(70, 9).z, 1);
            EXPECT_EQ(scene.cell(70, 9).color.a, 255);
            EXPECT_EQ(scene.octree.chunkAt({64, 64, nearZ}).lastUseTick, scene.octree.lastPassTick);
            EXPECT_EQ(scene.octree.chunkAt({64, 64, farZ}).lastUseTick, 0u);
        }
    }
}

TEST(VisibilityPass, TilesLeaveNoSeamsAndListNoPointTwice)
{
    Scene scene(wall(60, Red));
    scene.context.setViewportSize(1001, 701);
    scene.usePerspective(0.6);
    scene.look({40, 50, -40}, {0.2, 0.1, 1});
    std::set<size_t> listed;
    for (const uint32_t tasks : {1, 8, 32}) {
        scene.context.taskCount = tasks;
        scene.drawGrid();
        EXPECT_EQ(scene.count(Red), 1001 * 701) << tasks << " tasks";
        listed.insert(scene.drawLists().size());
    }
    EXPECT_EQ(listed.size(), 1u);
}

TEST(VisibilityPass, AgreesWithAPlainProjectionOfThePoints)
{
    Voxels voxels = wall(120, Blue);
    for (int x = -31; x <= 31; ++x)
        for (int y = -31; y <= 31; ++y)
            for (int z = -31; z <= 31; ++z)
                if (const int squared = x * x + y * y + z * z; squared >= 28 * 28 && squared < 30 * 30)
                    voxels.push_back({{x + 50, y + 60, z + 50}, Red});
    // Alone in its chunk, and alone in a node above the chunks.
    voxels = voxels + Voxels{{{85, 101, 70}, Green}, {{107, 99, 21}, Green}};
    Scene scene(voxels);
    scene.context.setViewportSize(101, 83);
    scene.look({-20, 10, -190}, {0.33, 0.2, 1});

    for (const bool perspective : {false, true}) {
        scene.context.perspective = perspective;
        scene.context.setFieldOfView(perspective ? 0.75 : 1.7 * Scale);
        const OctreeVisibilityContext& context = scene.context;
        DepthImage plain(context), fromGrid(context), fromLists(context);
        for (const Voxel& voxel : voxels) {
            const Vec p = voxel.centre() * Scale - context.eye;
            plain.plot({context.axisX.dot(p), context.axisY.dot(p), context.axisZ.dot(p)});
        }
        scene.drawGrid();
        std::ranges::transform(scene.grid, fromGrid.depths.begin(), &pc2_RenderPoint::z);
        const auto points = scene.drawLists();
        for (const pc2_RenderPoint& point : points)
            fromLists.plot({point.x, -point.y, -point.z});

        // The depth changes quickly at the ball's rim; the surfaces are several times as far apart.
        constexpr double tolerance = 12 * Scale;
        EXPECT_GE(scene.count(Green), 2);
        EXPECT_LE(scene.count(Green), 8);
        EXPECT_GT(points.size(), 2000u);
        EXPECT_LE(points.size(), plain.depths.size());
        for (const DepthImage* image : {&fromGrid, &fromLists}) {
            SCOPED_TRACE(testing::Message() << "perspective " << perspective << ", grid " << (image == &fromGrid));
            EXPECT_EQ(plain.countMissingIn(*image, tolerance), 0);
            EXPECT_EQ(image->countMissingIn(plain, tolerance), 0);
        }
    }
}

TEST(VisibilityPass, NearAndFarPlanesCutTheCloud)
{
    for (const bool perspective : {false, true}) {
        Scene scene(wall(66, Red) + wall(75, Green, 62, 66) + wall(100, Blue));
        scene.look({63.5, 63.5, 60}, {0, 0, 1});
        if (perspective)
            scene.usePerspective(1);
        scene.context.setNear(10 * Scale);
        scene.context.setFar(30 * Scale);
        scene.drawGrid();
        EXPECT_EQ(scene.colorAt(64, 64), Green);
        EXPECT_EQ(scene.count(Red) + scene.count(Blue), 0);
    }
}

TEST(VisibilityPass, PartlyLoadedCloudSharpensAndLeavesHiddenChunksAlone)
{
    Voxels chequers = wall(7, Red);
    for (Voxel& voxel : chequers)
        if ((voxel.cell.x + voxel.cell.y) % 2)
            voxel.color = Green;
    Scene scene(chequers + wall(120, Blue, 32, 96));
    scene.drawGrid();
    const int greenWhenLoaded = scene.count(Green);
    ASSERT_GT(greenWhenLoaded, 0);

    scene.octree.loadDownTo(ChunkLevel);
    scene.drawGrid();
    EXPECT_EQ(scene.count(Green), 0);
    EXPECT_EQ(scene.octree.chunkAt({64, 64, 7}).requestedLevel, ChunkLevel - 1);
    EXPECT_GE(scene.octree.chunkAt({64, 64, 7}).requestedFootprint, 1 << ChunkLevel);
    for (int level = ChunkLevel; level > 0; --level) {
        EXPECT_TRUE(scene.context.refinementRequested);
        EXPECT_TRUE(scene.allChunksReleased());
        scene.octree.serveRequests();
        scene.drawGrid();
    }
    EXPECT_FALSE(scene.context.refinementRequested);
    EXPECT_EQ(scene.count(Green), greenWhenLoaded);

    scene.octree.chunkAt({64, 64, 120}).loadedLevel = ChunkLevel;
    scene.drawGrid();
    EXPECT_FALSE(scene.context.refinementRequested);
}

TEST(VisibilityPass, StopsOnlyWhenBothFlagsAreSet)
{
    Scene scene(wall(7, Red));
    std::atomic<int> idleLevel, blockers;
    scene.context.stopFlagA = &idleLevel;
    scene.context.stopFlagB = &blockers;
    for (auto [level, blocked] : {std::pair(1, 0), {2, 1}, {0, 1}}) {
        idleLevel = level;
        blockers = blocked;
        scene.drawGrid();
        const bool stops = level != 0 && blocked != 0;
        EXPECT_EQ(scene.context.aborted, stops);
        EXPECT_EQ(scene.count(stops ? Nothing : Red), Size * Size);
        EXPECT_TRUE(scene.allChunksReleased());
    }
}

TEST(VisibilityPass, AJointPassOfManyOctreesTakesOneTickOfTheLoadersClock)
{
    // The loader ages what a pass has not entered by this clock; a tick for each octree would run it ahead of time.
    constexpr int Walls = 3;
    std::vector<std::unique_ptr<Scene>> scenes;
    std::vector<TaskLists> lists(Walls);
    std::vector<JointPassMember> members;
    for (int index = 0; index < Walls; ++index) {
        scenes.push_back(std::make_unique<Scene>(wall(20 + 30 * index, Red)));
        members.push_back({&scenes.back()->context, &scenes.back()->octree, &lists[size_t(index)], nullptr});
    }
    uint64_t previous = 0;
    for (int job = 0; job < 2; ++job) {
        determineVisiblePointsJointly(members, std::nullopt);
        const uint64_t tick = scenes[0]->octree.lastPassTick;
        EXPECT_GT(tick, previous);
        for (int index = 0; index < Walls; ++index) {
            HandMadeOctree& octree = scenes[size_t(index)]->octree;
            EXPECT_EQ(octree.lastPassTick, tick) << index;
            EXPECT_EQ(octree.chunkAt({64, 64, 20 + 30 * index}).lastUseTick, tick) << index;
        }
        previous = tick;
    }
}

TEST(VisibilityPass, AJointPassGivesAnOctreeListsOnlyFromItsFirstToItsLastTaskWithASample)
{
    // One octree fills the view, the other has four voxels in the middle of it.
    Scene full(wall(20, Red)), patch(wall(50, Blue, Size / 2, Size / 2 + 2));
    const size_t fullAlone = full.drawLists().size(), patchAlone = patch.drawLists().size();
    ASSERT_EQ(patchAlone, 4u);

    // The patch's lists start at the last task, after its samples.
    const size_t tasks = 4 * full.context.taskCount;
    std::vector<TaskLists> lists{{}, {.lists = RenderPointLists(1), .firstTask = tasks - 1}};
    const std::vector<JointPassMember> members{{&full.context, &full.octree, &lists[0], nullptr},
                                               {&patch.context, &patch.octree, &lists[1], nullptr}};
    const auto pointsIn = [](const TaskLists& of) {
        size_t count = 0;
        for (const auto& list : of.lists)
            count += list.size();
        return count;
    };
    // The first job finds every sample outside the lists; the second fills the lists that the first left.
    for (int job = 0; job < 2; ++job) {
        determineVisiblePointsJointly(members, std::nullopt);
        EXPECT_EQ(pointsIn(lists[0]), fullAlone) << job;
        EXPECT_EQ(pointsIn(lists[1]), patchAlone) << job;
        EXPECT_EQ(lists[1].firstTask + lists[1].lists.size(), tasks) << job;
        ASSERT_FALSE(lists[1].lists.empty());
        EXPECT_FALSE(lists[1].lists.front().empty()) << job;
    }
    lists[1].trim();
    EXPECT_EQ(pointsIn(lists[1]), patchAlone);
    EXPECT_GT(lists[1].firstTask, 0u);
    EXPECT_FALSE(lists[1].lists.back().empty());
    EXPECT_LT(lists[1].lists.size(), tasks / 4);
    determineVisiblePointsJointly(members, std::nullopt);
    EXPECT_EQ(pointsIn(lists[1]), patchAlone) << "after the trim";
}

TEST(VisibilityPass, TheLastClippingBoxThatHoldsAPointDecides)
{
    const Rect first{20, 30, 90, 100}, second{61, 51, 111, 121};
    for (const BoxMode firstMode : {BoxMode::KeepInside, BoxMode::RemoveInside}) {
        for (const BoxMode secondMode : {BoxMode::KeepInside, BoxMode::RemoveInside}) {
            Scene scene(wall(7, Red));
            // The faces run through the voxels just outside each rectangle.
            for (auto [r, mode] : {std::pair(first, firstMode), {second, secondMode}})
                scene.addBox({r.left - 0.1, r.top - 0.1, 1}, {r.right + 0.1, r.bottom + 0.1, 30}, mode);
            std::set<Vec2i> shown;
            for (const pc2_RenderPoint& point : scene.drawLists())
                shown.emplace(int(point.x / Scale + 63.5), int(-point.y / Scale + 63.5));

            const auto onFace = [](const Rect& r, Vec2i p) {
                return Rect{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}.contains(p) && !r.contains(p);
            };
            int wrong = 0;
            for (const Voxel& voxel : wall(7, Red, 0, Size - 1)) {
                const Vec2i p(voxel.cell.x, voxel.cell.y);
                const bool expected = second.contains(p) ? secondMode == BoxMode::KeepInside
                                                         : first.contains(p) == (firstMode == BoxMode::KeepInside);
                wrong += !onFace(first, p) && !onFace(second, p) && shown.contains(p) != expected;
            }
            EXPECT_EQ(wrong, 0) << "modes " << int(firstMode) << ", " << int(secondMode);
        }
    }
}

TEST(VisibilityPass, AccumulationAveragesAndCountsLayers)
{
    for (auto [base, expected] : {std::pair(180, Rgba8{66, 66, 66, 183}), {253, Rgba8{100, 100, 0, 255}}}) {
        Scene scene(wall(10, Red) + wall(50, Green) + wall(90, Blue));
        scene.context.accumulationBase = uint8_t(base);
        // A voxel is 0.55 pixels wide, and only this column of them reaches the cell.
        scene.context.setViewportSize(4, 4);
        scene.look({64.5, 64.5, -1e6}, {0, 0, 1});
        scene.context.setFar(2e6 * Scale);
        scene.usePerspective(2 * std::atan(2 / 0.55e6));
        scene.addBox({63.9, 63.9, -1}, {65.1, 65.1, 200}, BoxMode::KeepInside);
        scene.drawGrid();
        EXPECT_EQ(scene.cell(1, 1).color, expected);
        EXPECT_FLOAT_EQ(scene.cell(1, 1).z, float((1e6 + 10.5) * Scale));
        EXPECT_EQ(scene.count(Nothing), 15);
        EXPECT_EQ(scene.drawLists().size(), 3u);
    }
}

TEST(VisibilityPass, HiddenNodesVanishAndSelectedOnesTurnYellow)
{
    for (const uint8_t base : {uint8_t(OctreeVisibilityContext::NoAccumulation), uint8_t(180)}) {
        Scene scene(wall(7, Green, 0, 64) + wall(7, Blue, 64, 128) + Voxels{{{100, 20, 7}, Red}});
        scene.context.accumulationBase = base;
        scene.octree.nodeAt({32, 32, 7}, 5).flags = pc2_OctreeNode::Hidden;
        const selection_tree_node octants[] = {{nullptr, 0, 0}, {nullptr, 0, 0}};
        const selection_tree_node root{octants, 0b1001, selection_tree_node::Unselected};
        scene.drawGrid(&root);
        EXPECT_EQ(scene.colorAt(10, 10), (Rgb8{118, 118, 0}));
        EXPECT_EQ(scene.colorAt(100, 100), (Rgb8{76, 76, 0}));
        EXPECT_EQ(scene.colorAt(100, 20), Red);
        EXPECT_EQ(scene.colorAt(48, 48), Nothing);
    }
}

TEST(VisibilityPass, PointSizeLodLimitAndSolidLeavesWidenAPoint)
{
    Scene scene({{{37, 37, 5}, Red}, {{42, 42, 5}, Blue}});
    const auto redWidth = [&] {
        scene.drawGrid();
        return std::sqrt(scene.count(Red));
    };
    EXPECT_LE(redWidth(), 2);

    scene.context.setPointSize(4);
    EXPECT_EQ(redWidth(), 4);
    scene.context.setPointSize(1);

    scene.context.setLodLimit(16);
    EXPECT_NEAR(redWidth(), 17, 1);
    EXPECT_EQ(scene.drawLists().size(), 2u) << "lists have no limit";
    scene.context.setLodLimit(0);

    scene.octree.solidLeaves = true;
    EXPECT_NEAR(redWidth(), 8.5, 1);
}

} // namespace
