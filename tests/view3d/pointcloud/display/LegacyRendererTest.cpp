/*
 * Checks the renderer for legacy octree leaves by counting points and pixels, along with the leaf
 * selection and the scan filters that go with it. Most tests build a leaf by hand from a regular
 * pattern and draw it through a PointPainter, between start() and finish() of a renderer. The
 * refinement tests leave the painter in the scene over several frames, since what they check is
 * the count of drawn points kept from one frame to the next. Painters refer to local variables of
 * a test and are taken out of the scene before these go.
 */
#include "CloudTest.h"
#include "Renderer3D/PC1Renderer.h"
#include "Renderer3D/RenderedLeaves.h"
#include "points/legacy/OctreeLeafSelection.h"

#include <numeric>

namespace Yx3d {
namespace {

using Points = std::vector<Yx::CompactScanPt>;

/// Rows of 16 points on the plane y = 0 of a leaf's box, from the bottom left.
Points pattern(unsigned count, uint8_t alpha = 255)
{
    // Coordinates are 16-bit steps across the leaf's box, from -30000 to 30000: point 17 lies at x
    // = z = -26000. After 256 points the positions repeat, so larger patterns are useful for
    // counts but not for counting pixels.
    Points points;
    for (unsigned i = 0; i < count; ++i)
        points.push_back(
            {int16_t(i % 16 * 4000 - 30'000), 0, int16_t(i / 16 % 16 * 4000 - 30'000), {0, 200, 0, alpha}});
    return points;
}

/// A cube of 1 m with the points of one scan.
SmartPtr<Yx::OctreeLeaf> leafAt(const Vec3& centre, Points points, bool grouped = true, double surface = 1e9)
{
    Yx::LeafScanInfo scans;
    // The size is read here because `points` is moved away below.
    scans.addScan(0, unsigned(points.size()));
    const Vec3 half(0.5, 0.5, 0.5);
    return make<Yx::OctreeLeaf>(Yx::OctreeBaseNode::Place{.root = nullptr, .path = {}, .size = 1},
                                Yx::BoundingBoxTemplate<double>{centre - half, centre + half},
                                make<Yx::OctreeLeafPointData>(std::move(points), scans, grouped), surface,
                                std::make_shared<std::vector<Yx::ScanDataOctInterf>>(1));
}

class LegacyRenderer : public CloudTest {
protected:
    /// The picture in which `steps` has used a renderer for a scan's database with that pose.
    Yx::Frame paint(const std::function<void(PC1Renderer&)>& steps, const PC1RenderOptions& options = {},
                    const Mat4d<double>& pose = {})
    {
        // The tree of this database is empty; what is drawn comes from `steps` alone. A frame may
        // run `steps` more than once, so those that collect results have to reset them first.
        const auto dataBase = make<DataBase>(DataBase::Kind::Scan, make<Yx::OctreeBaseNode>());
        const auto painter = view.addNode(make<PointPainter>([&](Draw3dInfo& info) {
            PC1Renderer renderer(info, *dataBase, pose, options);
            renderer.start();
            steps(renderer);
            renderer.finish();
        }));
        const Yx::Frame frame = view.frame();
        // The scene may be changed only under its write lock. The painter has to go before
        // returning, as it holds references to the arguments and to `dataBase`.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        view.scene().rmChild(painter);
        return frame;
    }

    // A point covers four pixels in these pictures, so callers compare with four times the number
    // of points.
    static size_t countLit(const Yx::Frame& frame)
    {
        return frame.pixels.size() - std::ranges::count_if(frame.pixels, isBlack);
    }
};

TEST_F(LegacyRenderer, BatchedAndDirectPointsLieAlikeAlsoAfterAFlushAndDeletedOnesNowhere)
{
    const auto pose = Mat4d<double>::rotation({0, 0, 1}, 0.3) * Mat4d<double>::translation({0.513, 0, 0.207});
    Points hundred = pattern(100);
    // An even alpha marks a deleted point. The leaf thus has 100 points, enough to be drawn
    // directly, but shows the same 99 as the batched one.
    hundred.back().color.a = 254;
    const auto batched = leafAt({}, pattern(99)), direct = leafAt({}, hundred);
    const auto unseen = leafAt({0, 0, 100}, pattern(99));

    const auto pictureOf = [&](const Yx::OctreeLeaf& leaf, size_t pointsBefore) {
        const auto steps = [&](PC1Renderer& renderer) {
            // Fills the batch with points outside the picture. The loop ends only because
            // renderLeaf counts points that are off screen as well.
            for (size_t count = 0; count < pointsBefore;)
                count += renderer.renderLeaf(*unseen, false, false);
            renderer.renderLeaf(leaf, false, false);
        };
        // An even alpha must not be taken for the mark of a deleted point.
        return paint(steps, {.pointAlpha = 204}, pose);
    };
    const Yx::Frame expected = pictureOf(*batched, 0);
    EXPECT_EQ(countLit(expected), 99u * 4);
    // The box is 1 m wide and 65534 steps stand for its width, so -30000 lies about 0.458 m from
    // the centre. The pose then takes the point to its place in the world.
    const Vec2i first = view.pixelOf(Vec3f(pose.transformPoint({-30'000.0 / 65'534, 0, -30'000.0 / 65'534})));
    EXPECT_EQ(expected.at(first.x, first.y).g, 200);

    EXPECT_EQ(countDifferences(expected, pictureOf(*direct, 0)), 0u);
    EXPECT_EQ(countDifferences(expected, pictureOf(*direct, PC1Renderer::BatchSize)), 0u);
    // Whole leaves of 99 leave between BatchSize - 99 and BatchSize - 1 points in front, so the
    // visible leaf is the one that reaches or passes the limit.
    EXPECT_EQ(countDifferences(expected, pictureOf(*batched, PC1Renderer::BatchSize - 99)), 0u);
    EXPECT_EQ(countLit(pictureOf(*leafAt({}, pattern(99, 254)), 0)), 0u);
}

TEST_F(LegacyRenderer, SubsamplingThinsLeavesOutWithTheirDistance)
{
    // The database stands 10 m along x, and so the camera at (-10, -4, 0) in its frame.
    const auto pose = Mat4d<double>::translation({10, 0, 0});
    for (const bool grouped : {true, false}) {
        for (const auto& [distance, expected] : {std::pair(0.2, 2400), {1.0, 800}, {5.0, 300}}) {
            // The near face of the box lies at y = distance - 4, exactly `distance` in front of
            // the camera. If the renderer ignored the pose, it would take the camera to be 10 m
            // off to the side and thin out far more.
            const auto leaf = leafAt({-10, distance - 3.5, 0}, pattern(2400), grouped);
            int drawn = 0;
            paint([&](PC1Renderer& renderer) { drawn = renderer.renderLeaf(*leaf, true, false); },
                  {.subsampleFactor = 4}, pose);
            EXPECT_NEAR(drawn, expected, 1) << distance;
        }
    }
}

TEST_F(LegacyRenderer, ClearViewMakesUpForThePointsThatTheLevelOfDetailLeavesOut)
{
    changeSettings([](ScanPointSettings& settings) { settings.clearView = settings.clearViewOn = true; });
    // Without any surface, 16 points are enough: a quarter of these.
    const auto leaf = leafAt({}, pattern(64), true, 0);
    std::vector<int> alphas;
    paint(
        [&](PC1Renderer& renderer) {
            // Keeps the values of the last run only, should the painter be drawn again.
            alphas.clear();
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(renderer.renderLeaf(*leaf, true, false), 16);
                alphas.push_back(renderer.getPointAlpha());
            }
        },
        {.pointAlpha = 100});
    // The same leaf gives 200 first and 204 the second time, so the alpha carries over from one
    // leaf to the next within a renderer.
    EXPECT_EQ(alphas, (std::vector{200, 204}));
}

/// Draws every second point of the leaf first, then in two refinement frames the rest in white, noting each frame's
/// total of drawn points at the index of its refinement level.
SmartPtr<PointPainter> refiningPainter(const Yx::OctreeLeaf& leaf, const DataBase& dataBase, std::vector<int>& totals)
{
    // The leaf, the database and the totals are held by reference and have to outlive the painter.
    return make<PointPainter>([&leaf, &dataBase, &totals](Draw3dInfo& info) {
        const int level = info.getIdleDraw();
        PC1Renderer renderer(info, dataBase, {}, {.subsampleFactor = level == 0 ? 2 : 1});
        renderer.start();
        if (level != 0)
            renderer.setUniqueColor(PC1Renderer::White);
        // Cuts off the totals of this level and later ones, so a sequence that starts over
        // replaces the old numbers: level 0 empties the list, level 1 keeps one entry.
        totals.resize(level);
        totals.push_back(renderer.renderLeaf(leaf, true, false));
        renderer.finish();
        // Asks for two more frames at level 0, one at level 1 and none at level 2, which ends the
        // refinement.
        info.requestNumRedraw(2 - level);
    });
}

TEST_F(LegacyRenderer, ARefinementAddsToAShuffledLeafOnlyWhatIsMissing)
{
    // Refinement frames are drawn only in the leading view, so this one has to be active.
    view.host->makeActive();
    const auto leaf = leafAt({}, pattern(256), false);
    const auto dataBase = make<DataBase>(DataBase::Kind::Scan, make<Yx::OctreeBaseNode>());
    std::vector<int> totals;
    const auto painter = view.addNode(refiningPainter(*leaf, *dataBase, totals));

    const Yx::Frame frame = view.frame();
    // Totals include earlier frames: 64 points first, 192 more in the second frame and nothing new
    // in the third, which accounts for the single log entry below.
    EXPECT_EQ(totals, (std::vector{64, 256, 256}));
    // The first 64 points must stay green. Had the refinement drawn them again, they would be
    // white.
    EXPECT_EQ(std::ranges::count(frame.pixels, 200, &Rgba8::g), 64 * 4);
    EXPECT_EQ(std::ranges::count(frame.pixels, 255, &Rgba8::g), 192 * 4);
    EXPECT_EQ(countLogged("numPointsToRender <= prevRenderedPointCount!"), 1u);
    EXPECT_EQ(view.ogl().renderedLegacyLeaves().of(*leaf->getPointData()).drawn, 256u);
    const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
    view.scene().rmChild(painter);
}

/// A second view of the model, which does not lead and so never adds to its picture.
class LegacyRendererInTwoViews : public LegacyRenderer {
protected:
    LegacyRendererInTwoViews() { other.lookAt({0, -4, 0}); }

    TestView other;
};

TEST_F(LegacyRendererInTwoViews, ARefinementAddsWhatItsOwnPictureLacksWhateverAnotherViewDrewMeanwhile)
{
    view.host->makeActive();
    const auto leaf = leafAt({}, pattern(256), false);
    const auto dataBase = make<DataBase>(DataBase::Kind::Scan, make<Yx::OctreeBaseNode>());
    std::vector<int> totals;
    const auto lead = view.addNode(refiningPainter(*leaf, *dataBase, totals));
    const auto all = other.addNode(make<PointPainter>([&](Draw3dInfo& info) {
        PC1Renderer renderer(info, *dataBase, {});
        renderer.start();
        renderer.renderLeaf(*leaf, true, false);
        renderer.finish();
    }));
    {
        // The other view draws all points after the leading one's first frame and before its refinement.
        const BlockIdleDraw noRefinement(&view.ogl());
        // While refinement is blocked the leading view stops after its 64 points. It goes on at
        // the next frame() after this scope, when the other view has already drawn all 256.
        view.ogl().update(true);
        view.frame();
        other.ogl().update(true);
        other.frame();
    }

    const Yx::Frame frame = view.frame();
    // The same totals as with a single view. With a count shared between views, the 256 points of
    // the other one would pass for drawn and the 192 white points would be missing here.
    EXPECT_EQ(totals, (std::vector{64, 256, 256}));
    EXPECT_EQ(std::ranges::count(frame.pixels, 200, &Rgba8::g), 64 * 4);
    EXPECT_EQ(std::ranges::count(frame.pixels, 255, &Rgba8::g), 192 * 4);
    EXPECT_EQ(std::ranges::count(other.frame().pixels, 200, &Rgba8::g), 256 * 4);
    // Each painter is removed under the lock of its own view.
    for (auto [into, painter] : {std::pair(&view, lead.get()), {&other, all.get()}}) {
        const AllocScene lock(&into->ogl(), AllocScene::getWriteContext());
        into->scene().rmChild(painter);
    }
}

TEST(LegacyRefinement, DrawsTheEndOfTheWindowAgainAndGoesOnAfterWhatWasDrawn)
{
    const auto range = [](uint32_t first, uint32_t end) {
        std::vector<uint32_t> numbers(end - first);
        std::iota(numbers.begin(), numbers.end(), first);
        return numbers;
    };
    const auto joined = [](std::vector<uint32_t> front, const std::vector<uint32_t>& back) {
        front.insert(front.end(), back.begin(), back.end());
        return front;
    };
    // The result has `added` indices: first the last min(added, window) of the window, then those
    // from `earlier` plus that number on. With 1000, 2000 and 500 these are 0 to 499 and 1500 to
    // 2999. With 1000, 300 and 800 the window covers everything, from 800 - 300 = 500 on.
    const struct {
        unsigned earlier, added, window, offset;
        std::vector<uint32_t> indices;
    } cases[] = {{1000, 2000, 500, 0, joined(range(0, 500), range(1500, 3000))},
                 {1000, 300, 800, 500, range(500, 800)},
                 {1000, 20, 0, 0, range(1000, 1020)}};
    for (const auto& [earlier, added, window, offset, indices] : cases) {
        // A start value that no case expects, so an offset that is never written shows up as a
        // failure.
        unsigned begins = ~0u;
        EXPECT_EQ(PC1Renderer::refinementIndices(earlier, added, window, begins), indices) << window;
        EXPECT_EQ(begins, offset) << window;
    }
}

TEST_F(LegacyRenderer, ASelectionCoversExactlyItsPointsInGroupedAndShuffledLeaves)
{
    const auto left = wall({-0.3, 0, 0}, 0.5, Red), right = wall({0.3, 0, 0}, 0.5, Green);
    const std::array scans{Yx::LegacyOctreeInput{&left, {}}, Yx::LegacyOctreeInput{&right, {}}};
    // Both walls together have 5202 points, well under 20000, whereas a limit of 90 forces the
    // tree to divide them among many leaves.
    for (const auto& [grouped, maxLeafPoints] : {std::pair(true, 20'000u), {false, 20'000u}, {true, 90u}}) {
        const auto root = buildLegacyOctree(scans, {grouped, maxLeafPoints});
        Yx::PtSelectionOctreePC1 selection;
        selection.select(*root, [](const Vec3& point) { return point.z > 0.1 || point.x < -0.4; });
        std::vector<Yx::OctreeLeaf*> leaves;
        root->collectLeaves(leaves);

        uint64_t selected = 0;
        const Yx::Frame frame = paint([&](PC1Renderer& renderer) {
            for (const Yx::OctreeLeaf* leaf : leaves)
                renderer.renderLeaf(*leaf, false, false);
            renderer.setUniqueColor(PC1Renderer::Yellow);
            // The selection repeats points already drawn at the same depth, which a test for
            // strictly nearer ones would reject.
            const ScopedDepthMode overThemselves(*view.ogl().getRenderer3D(), ZBufMode::Always);
            selected = 0;
            for (const Yx::OctreeLeaf* leaf : selection.getLeaves())
                selected += renderer.renderLeafSelection(*selection.getLeafSelection(leaf), false, false);
        });
        EXPECT_EQ(selected, selection.getNumSelected());

        // Red and green alike and no blue tells the selection from the walls, which are pure red
        // or pure green, even when the yellow is darkened.
        const auto isYellow = [&](const Vec3f& point) {
            const Rgba8 color = frame.at(view.pixelOf(point).x, view.pixelOf(point).y);
            return color.r == color.g && color.g >= 76 && color.b == 0;
        };
        for (const float x : {-0.5f, -0.3f, -0.15f, 0.15f, 0.3f, 0.5f}) {
            EXPECT_TRUE(isYellow({x, 0, 0.2f})) << x;
            // At z = -0.1 only the condition on x can select, so of the six places just x = -0.5
            // is yellow.
            EXPECT_EQ(isYellow({x, 0, -0.1f}), x < -0.4f) << x;
        }
    }
}

TEST(LegacyFilters, LeaveOutTheScansThatOthersSawBetter)
{
    const auto leafSeenFrom = [](const std::vector<Vec3>& scanners, unsigned pointsOfFirst = 100) {
        const auto table = std::make_shared<std::vector<Yx::ScanDataOctInterf>>();
        Yx::LeafScanInfo scans;
        for (const Vec3& position : scanners) {
            // The size of the table before the push is the number of the scan, which keeps scans
            // and scanner positions in step. `pointsOfFirst` applies only while the table is
            // empty.
            scans.addScan(unsigned(table->size()), table->empty() ? pointsOfFirst : 100);
            table->push_back({position});
        }
        // The end of the last scan is the total number of points, so at least one scanner is
        // needed.
        const unsigned count = scans.getScanEndIndexByIndex(scans.getNumScans() - 1);
        return make<Yx::OctreeLeaf>(Yx::OctreeBaseNode::Place{.root = nullptr, .path = {}, .size = 1},
                                    Yx::BoundingBoxTemplate<double>{{-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}},
                                    make<Yx::OctreeLeafPointData>(pattern(count), scans, true), 1, table);
    };
    constexpr PC1FilterSwitches All{true, true, true, true};

    const auto inLine = leafSeenFrom({{5, 0, 0}, {3, 0.5, 0}, {4, 0, 0.5}, {0, 9, 0}});
    // Scanners 0, 1 and 2 look from nearly the same direction, and 1 is the nearest at about 3.04.
    // Scanner 3 is the farthest but sees another side, so its scan stays.
    EXPECT_EQ(PC1LeafFilters(*inLine, All).getScansToSkip(), (std::set{0u, 2u}));
    EXPECT_FALSE(PC1LeafFilters(*inLine, {false, true, true, true}).skips(0));

    const auto below = leafSeenFrom({{3, 0, 0}, {0, 0, 2}}, 5), fartherBelow = leafSeenFrom({{3, 0, 0}, {0, 0, 3}}, 5);
    EXPECT_TRUE(PC1LeafFilters(*below, All).isNodeBelowNearScanner());
    // With a scanner 2 m above the leaf, scan 0 is kept despite its 5 points against 100. With
    // that scanner at 3 m, the filters below do apply to it.
    EXPECT_FALSE(PC1LeafFilters(*below, All).skips(0));
    EXPECT_TRUE(PC1LeafFilters(*fartherBelow, All).filterDistance(0));
    EXPECT_TRUE(PC1LeafFilters(*fartherBelow, All).filterSignificance(0));
    EXPECT_FALSE(PC1LeafFilters(*fartherBelow, All).filterSignificance(1));
}

} // namespace
} // namespace Yx3d
