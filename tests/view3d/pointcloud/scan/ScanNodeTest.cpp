/*
 * Tests how scans are drawn, refined, measured, picked and used as viewpoints. The first tests run
 * the subsampling rate on its own; the others load synthetic spherical scans into two views with
 * the same camera and compare whole frames, counts of lit pixels or single points. Since both
 * views show one model, a setting made in the left view alone can be checked against the right.
 * Scanner symbols are switched off at the start, so what is lit comes from the points until a test
 * asks a node for its symbol.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "model/Shapes.h"
#include "points/scan/PtReference.h"
#include "support/ProbeNodes.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/pointcloud/scan/SubsampleRate.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/PickDescriptor.h"

namespace Yx3d {
namespace {

// One SubsampleRate is kept for the whole run, with the level standing for the number of frames
// since the last movement. The base rate is set anew before each step.
std::vector<int> ratesOfRun(int baseRate, const ScanPointSettings& settings, int frames)
{
    SubsampleRate rate;
    std::vector<int> rates;
    for (int level = 0; level < frames; ++level) {
        rate.baseRate = baseRate;
        rate.computeSubsampleRate(level, settings);
        rates.push_back(rate.subsampleRate);
    }
    return rates;
}

using ScanRates = ModelTest;

TEST_F(ScanRates, ComeDownInStridesAndThenOneByOne)
{
    ScanPointSettings settings;
    // The root of 2,000,000 / 500,000 is 2, and one more makes 3.
    EXPECT_EQ(SubsampleRate::baseRateFor(2'000'000, 500'000), 3);
    // The rate is halved first, then falls by a tenth of the base down to 10, and from there by
    // one. At 1 it stays.
    EXPECT_EQ(ratesOfRun(100, settings, 16), (std::vector{100, 50, 40, 30, 20, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1}));
    settings.maxSubsampleRate = 5;
    EXPECT_EQ(ratesOfRun(100, settings, 6), (std::vector{5, 4, 3, 2, 1, 1}));
    // Without a budget there is nothing to refine, so even the first frame takes every point.
    settings.pointBudgetEnabled = false;
    EXPECT_EQ(ratesOfRun(100, settings, 2), (std::vector{1, 1}));
}

/// Notes how many points the nodes before it have drawn, in each frame since the last moving one.
class PointCounter : public _3Object {
public:
    int draw3d(Draw3dInfo& info) override
    {
        if (isVisible(info)) {
            // The index is the number of idle frames. In idle frame 3 the list is cut to three
            // entries and gets its fourth; a moving frame, number 0, empties it and starts again.
            // A second call in the same frame replaces the entry instead of adding one.
            counts.resize(info.getIdleDraw());
            counts.push_back(info.getCurStat().drawnPoints);
        }
        return Visit::Continue;
    }

    std::vector<int64_t> counts;

private:
    bool drawsScanPoints() const override { return true; }
};

class ScanNodes : public TwoViews {
protected:
    static constexpr int Cells = 360 * SphereScan::Rows;

    ScanNodes()
    {
        // Both views get the same camera, so that their frames can be compared pixel by pixel.
        for (TestView* view : {&left, &right}) {
            view->host->getVisibilityManager()->setPositionsVisible(false);
            view->lookAt({0, -14, 6});
        }
    }

    // Draws a new frame for each count. The condition is a plain function pointer, so a lambda
    // passed here can't capture anything.
    static size_t countLit(
        const TestView& view, bool (*wanted)(Rgba8) = [](Rgba8 color) { return !isBlack(color); })
    {
        return std::ranges::count_if(view.frame().pixels, wanted);
    }

    // Starts from the view's current settings, so changes from successive calls add up. The other
    // view keeps its own.
    static void changeSettings(TestView& view, const std::function<void(ScanPointSettings&)>& change)
    {
        ScanPointSettings settings = _3Models::context()->getScanPointSettings(&view.ogl());
        change(settings);
        _3Models::context()->setScanPointSettings(&view.ogl(), settings);
        view.ogl().update(true);
    }

    SmartPtr<_3PointSet> nodeOf(const Yx::PtSetObject* scan) { return dynamicCast<_3PointSet>(left.nodeOf(scan)); }
};

TEST_F(ScanNodes, RefineToAllPointsAndThenAskForNoMoreFrames)
{
    const auto scan = add(loadedScanAt({}));
    Yx::SyncAll();
    // The counter sees only what was drawn before it, so it has to be added after the scan.
    const auto counter = left.addNode(make<PointCounter>());
    left.frame();

    // A target of 2 points makes the base rate the root of 10,800, and one more.
    std::vector<int64_t> expected;
    // The root of 10,800 is 103.9, which is cut to 103 and raised to 104. Half of that is 52,
    // strides of 10 lead to 12, and from 10 on the rate falls by one. A rate thins rows and
    // columns alike, so the count goes down with its square: 104 leaves 2 points of 21,600 and 52
    // leaves 8.
    for (const int rate : {104, 52, 42, 32, 22, 12, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1})
        expected.push_back(std::lround(double(Cells) / rate / rate));
    {
        // The statistics are written under the view's write lock. Only the left view gets the tiny
        // target.
        const AllocScene lock(&left.ogl(), AllocScene::getWriteContext());
        left.ogl().getDraw3dInfo()->getAdvStatCache().totalPoints = 2;
    }
    // However coarse the start, the finished picture has to match that of the view without this
    // target. The equal lists below also show that no frame follows the one at rate 1.
    EXPECT_EQ(countDifferences(left.frame(), right.frame()), 0u);
    EXPECT_EQ(counter->counts, expected);

    // Neither the selection's tint nor a camera at the scanner may keep the rate from coming down.
    model->setSelection({scan});
    left.lookAt({0, -1, 0});
    left.frame();
    EXPECT_EQ(counter->counts, expected);
}

TEST_F(ScanNodes, ACellIsMeasuredAtThreeMetresAndSeenThere)
{
    // The cells span a degree each way.
    const auto scan = add(loadedScanAt({}));
    Yx::SyncAll();
    const auto node = nodeOf(scan);
    const double degree = std::numbers::pi / 180;
    const CellMetrics cell = node->getPhotoCellMetrics();
    EXPECT_EQ(cell.photoRefDistance, 3);
    EXPECT_NEAR(cell.photoCellWidth, 3 * degree, 1e-6);
    EXPECT_NEAR(cell.photoCellHeight, 3 * degree, 1e-6);

    left.frame();
    // The view's width in pixels, times the share that one cell takes of the width seen at a
    // distance of 3.
    const float across = float(left.ogl().getDraw3dInfo()->getViewSize().x * 3 * degree / left.camera()->getWidth(3));
    EXPECT_NEAR(node->getCellSight().cellPixelSize, across, 1e-3f * across);

    // A grid of one column has no cells to measure. The reference stays all the same.
    const auto thin = loadedScanAt({}, 0, 1);
    const auto reference = Yx::PtReference::toWholeScan(*thin->getPointSet());
    const auto lone = make<_3PointSet>();
    EXPECT_FALSE(lone->addRefObject(reference));
    EXPECT_EQ(lone->getRefObject(0), reference);
    const CellMetrics none = lone->getPhotoCellMetrics();
    // One sum checks that all three values are zero.
    EXPECT_EQ(none.photoRefDistance + none.photoCellWidth + none.photoCellHeight, 0);
}

TEST_F(ScanNodes, UnloadingRemovesThePixelsAndLoadingRestoresThem)
{
    const auto scan = add(loadedScanAt({1, 0, 0}));
    const Yx::Frame loaded = left.frame();
    // The middle of a cell of one degree lies half a degree off the axes, here at 5 from the
    // scanner, which stands at x = 1.
    const Vec3f first(1 + 5 * std::cos(toRadians(0.5f)), 5 * std::sin(toRadians(0.5f)), 5 * std::sin(toRadians(0.5f)));
    EXPECT_EQ(left.colorAt(first), (Rgba8{6, 6, 6, 255}));

    // The second round sends the requests while this thread holds the model lock. The lock ends
    // with each call of perform(), so the frames are drawn without it.
    for (const bool underModelLock : {false, true}) {
        const auto perform = [&](Yx::Message action) {
            std::optional<Yx::AllocMain> lock;
            if (underModelLock)
                lock.emplace();
            scan->request(action);
        };
        perform(Yx::Message::Unload);
        EXPECT_EQ(countLit(left) + countLit(right), 0u);
        // The node itself stays in the scene and only gives up its reference to the points.
        EXPECT_EQ(nodeOf(scan)->getNumRefObjects(), 0u);
        perform(Yx::Message::Load);
        EXPECT_EQ(countDifferences(left.frame(), loaded) + countDifferences(right.frame(), loaded), 0u);
    }
}

TEST_F(ScanNodes, TheObjectsOfAScanCanComeAndGoWithItsPoints)
{
    // Only the left view ties objects to the loaded state, so the right one must go on showing the
    // sphere.
    left.host->getVisibilityManager()->setWhenLoaded(true);
    const auto scan = add(loadedScanAt({}));
    const auto sphere = add(make<Yx::Sphere>(), scan);
    EXPECT_TRUE(left.nodeOf(sphere)->getVisibleFlg());
    scan->unload();
    EXPECT_FALSE(left.nodeOf(sphere)->getVisibleFlg());
    EXPECT_TRUE(right.nodeOf(sphere)->getVisibleFlg());
    scan->load();
    EXPECT_TRUE(left.nodeOf(sphere)->getVisibleFlg());
}

TEST_F(ScanNodes, KeptPointsFollowTintsColourModesAndClearView)
{
    const auto folder = add(make<Yx::PtSetFolder>());
    const auto scan = add(loadedScanAt({}), folder);
    const Yx::Frame plain = left.frame();
    const size_t all = countLit(left);

    // The folder is selected, not the scan, so the tint has to reach the points through their
    // parent. It shows as yellow: equal red and green, no blue.
    model->setSelection({folder});
    EXPECT_GT(countLit(left, [](Rgba8 c) { return c.r == c.g && c.g >= 76 && c.b == 0; }), all * 95 / 100);
    model->setSelection({});
    EXPECT_EQ(countDifferences(left.frame(), plain), 0u);

    nodeOf(scan)->setScanPtDrawColor({0, 0, 255});
    left.ogl().update(true);
    // An exact match with the first count means that recolouring has neither lost nor added a
    // pixel.
    EXPECT_EQ(countLit(left, [](Rgba8 c) { return c.r == 0 && c.b >= 76; }), all);
    nodeOf(scan)->resetScanPtDrawColor();

    changeSettings(left, [](auto& settings) { settings.forcedColorMode = PointColorMode::White; });
    EXPECT_EQ(countLit(left, [](Rgba8 c) { return c.r == 255 && c.b == 255; }), all);

    // The list of the frames before is replayed, and must be blended all the same.
    changeSettings(left, [](auto& settings) { settings.clearViewOn = true; });
    // The white mode is still on, so an unblended point would have a full red of 255. Blending
    // must leave none of these, while nearly all the pixels stay lit.
    EXPECT_EQ(countLit(left, [](Rgba8 c) { return c.r == 255; }), 0u);
    EXPECT_GT(countLit(left), all * 9 / 10);
}

TEST_F(ScanNodes, TheScannerIsShownAndPickedAsItsScan)
{
    const auto scan = add(loadedScanAt({2, 0, 0}));
    const auto node = nodeOf(scan);
    left.lookAt({2, -2, 0}, {2, 0, 0});
    const Vec2i pixel = left.pixelOf({2, 0, 0});
    const auto picked = [&] {
        left.frame();
        return left.ogl().pick(Yx::SelectionList{node}, pixel, false).hitObject;
    };
    EXPECT_EQ(picked(), nullptr);
    // The box is in the node's own coordinates: it is centred on zero although the scan stands at
    // x = 2.
    EXPECT_TRUE(isCloseTo(node->getBBox(), {{-1, -1, -1}, {1, 1, 1}}));

    // The node's own setting brings the symbol up although the fixture has switched positions off
    // for the view.
    node->set(_3PointSet::ShowPos, _3PointSet::ShowScanPosOnly);
    EXPECT_EQ(picked(), node);
    EXPECT_GT(countLit(left), 100u);
    // This place is 3 across and 4 deep from the scanner, thus 5 away, where the points would be.
    // They must not be drawn in this mode.
    EXPECT_TRUE(isBlack(left.colorAt({5, 4, 0})));
    EXPECT_GT(node->getBBox().getSize().z, node->getBBox().getSize().x) << "It stands upright";

    left.lookAt({2, -0.3, 0}, {2, 0, 0});
    EXPECT_EQ(countLit(left), 0u) << "From within it would only be in the way";
}

TEST_F(ScanNodes, TheScannerStaysOnAHiddenLayerAndShowsItsNameWhenAskedTo)
{
    const auto scan = loadedScanAt({});
    scan->setName("Station");
    // The layer is set before the scan is added; the test later hides it through the node.
    scan->setLayer(Yx::ObjName::ProjectPointCloud);
    const auto node = nodeOf(add(scan));
    node->set(_3PointSet::ShowPos, _3PointSet::ShowScanPosOnly);
    left.lookAt({0, -4.5, 0}, {0, 0, -1});
    const size_t symbolAlone = countLit(left);

    const auto visibility = left.host->getVisibilityManager();
    node->set(_3PointSet::ShowPos, _3PointSet::ShowScanPos);
    EXPECT_GT(countLit(left), 2 * symbolAlone);
    visibility->setVisibility(node->getLayer(), false);
    left.host->refresh();
    // The points go with their layer and the symbol stays, so the count falls back to exactly that
    // of the symbol alone.
    EXPECT_EQ(countLit(left), symbolAlone);

    // Names are black.
    left.ogl().getRenderer3D()->setBackgroundTopColor({1, 1, 1});
    left.ogl().update(true);
    const Yx::Frame nameless = left.frame();
    visibility->setNameVisibility(node->getLayer(), true);
    left.host->refresh();
    EXPECT_GT(countDifferences(left.frame(), nameless), 20u);
}

TEST_F(ScanNodes, TheScannersOfAViewShareOneSymbolAndEachIsPickedAndNamedAsItsScan)
{
    const auto first = loadedScanAt({-3, 0, 0}), second = loadedScanAt({3, 0, 0});
    // The names differ greatly in width, so a swap between the two scanners would show in the
    // count of changed pixels.
    first->setName("I");
    second->setName("WWWWWWWW");
    for (const auto& scan : {first, second})
        scan->setLayer(Yx::ObjName::ProjectPointCloud);
    const Yx::SelectionList scans{nodeOf(add(first)), nodeOf(add(second))};
    const auto nodes = std::array{nodeOf(first), nodeOf(second)};
    for (const auto& node : nodes)
        node->set(_3PointSet::ShowPos, _3PointSet::ShowScanPosOnly);
    left.lookAt({0, -12, -0.5}, {0, 0, -0.5});
    left.frame();

    ASSERT_TRUE(nodes[0]->getScanPosObject());
    EXPECT_EQ(nodes[0]->getScanPosObject(), nodes[1]->getScanPosObject());
    // The display mode belongs to a node, so the right view's node needs it as well.
    dynamicCast<_3PointSet>(right.nodeOf(first))->set(_3PointSet::ShowPos, _3PointSet::ShowScanPosOnly);
    right.frame();
    EXPECT_NE(dynamicCast<_3PointSet>(right.nodeOf(first))->getScanPosObject(), nodes[0]->getScanPosObject())
        << "Each view draws with its own";

    // The symbol is one object for both scanners, yet a hit on it has to be reported as the node
    // at that place.
    EXPECT_EQ(left.ogl().pick(scans, left.pixelOf({-3, 0, 0}), false).hitObject, nodes[0]);
    EXPECT_EQ(left.ogl().pick(scans, left.pixelOf({3, 0, 0}), false).hitObject, nodes[1]);

    // Names are black; each scanner has its own below it.
    left.ogl().getRenderer3D()->setBackgroundTopColor({1, 1, 1});
    left.ogl().update(true);
    const Yx::Frame nameless = left.frame();
    // Both scans are on the same layer, so one switch shows both names.
    left.host->getVisibilityManager()->setNameVisibility(nodes[0]->getLayer(), true);
    left.host->refresh();
    const Yx::Frame named = left.frame();
    std::array<size_t, 2> changedOnSide{};
    for (int y = 0; y < named.size.y; ++y) {
        for (int x = 0; x < named.size.x; ++x)
            changedOnSide[2 * x / named.size.x] += named.at(x, y) != nameless.at(x, y);
    }
    EXPECT_GT(changedOnSide[0], 0u);
    EXPECT_GT(changedOnSide[1], 3 * changedOnSide[0]) << "The longer name is on the right";
}

TEST_F(ScanNodes, AScanServesAsAViewpoint)
{
    const auto scan = add(loadedScanAt({3, 10, 1}));
    ASSERT_TRUE(left.scene().activateViewPoint(nodeOf(scan), Yx::ViewerRole::Main, false));
    EXPECT_TRUE(isCloseTo(left.camera()->getCamPos(), {3, 10, 1}, 0.5f));

    // Registering returns the function that was there before. Passing null is thus a way to get
    // hold of it, and the next line has to put it back, or the class would be left without one.
    const auto viewFromScan = _3Root::registerViewpointFunction(_3PointSet::Class(), nullptr, -1);
    _3Root::registerViewpointFunction(_3PointSet::Class(), viewFromScan, -1);
    // For a quick view the camera sits at the origin and looks along the scan's position, (3, 10,
    // 1) scaled to length 1. It sees twice the width of the camera passed in.
    const auto turned = viewFromScan(nodeOf(scan), &left.scene(), left.camera(), Yx::ViewerRole::QuickView);
    EXPECT_TRUE(isCloseTo(turned->getCamPos(), {}));
    EXPECT_TRUE(isCloseTo(turned->extractCamDir(), Vec3f(3, 10, 1).normalized()));
    EXPECT_NEAR(turned->getWidth(1), 2 * left.camera()->getWidth(1), 1e-4);
}

} // namespace
} // namespace Yx3d
