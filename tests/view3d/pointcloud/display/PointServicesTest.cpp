// What stands around the octree display: its bookkeeping, the search, the loader's context and the commands.

#include "CloudTest.h"
#include "model/Command.h"
#include "points/PointLoadHandler.h"
#include "view3d/pointcloud/ClippingBoxCollector.h"
#include "view3d/pointcloud/PC2PointSearch.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;

TEST_F(CloudTest, TheSearchAsksForMoreUntilItCanAnswerInEyeCoordinates)
{
    // The wall spans x from -4 to 4 and the matrix moves it by 10, so its right edge is at 14 and
    // the eye at 13 stands 1 m inside it. The search has to apply this matrix for the expected box
    // to come out.
    const auto dataBase = makeDataBase(wall({}, 8, Red), DataBase::Kind::Project);
    dataBase->setTrafoToGlobal(Mat4d<double>::translation({10, 0, 0}));
    PC2PointSearch search(dataBase, context, false);
    search.setResolution({200, 100});
    search.activatePerspectiveCamera(std::numbers::pi / 2);

    Point3dRGBA* points = nullptr;
    size_t count = 0;
    bool done = false;
    int queries = 0;
    // Each query may ask for nodes that are not loaded yet, so the loader must come to rest before
    // the next one. The limit of 20 lets a search that never finishes fail the test instead of
    // hanging it.
    for (; !done && queries < 20; ++queries) {
        search.queryVisiblePoints({13, -2, 0}, {0, 0, 1}, {0, -1, 0}, &points, count, done);
        ASSERT_TRUE(context->getPointLoadHandler()->waitUntilIdle());
    }
    EXPECT_TRUE(done);
    EXPECT_GT(queries, 1);

    // The view spans 4 m by 2 m of the wall, whose right edge lies 1 m from the axis.
    Yx::Box seen;
    for (const Point3dRGBA& point : std::span(points, count))
        seen.add({point.x, point.y, point.z});
    // In eye coordinates the view looks along -z, so the wall 2 m away has z = -2. On the left it
    // fills the view to x = -2, on the right it ends at x = 1.
    EXPECT_LT((seen.min - Vec3f(-2, -1, -2)).length(), 0.1f);
    EXPECT_LT((seen.max - Vec3f(1, 1, -2)).length(), 0.1f);
    // With 200 pixels for 4 m, the 3 m of wall cover 150 columns of all 100 rows, at about one
    // point a pixel.
    EXPECT_NEAR(double(count), 150 * 100, 500);

    // The third vector points from the scene back to the eye. Reversed, it turns the view away
    // from the wall, and an empty answer must also reset the pointer left from the query before.
    search.queryVisiblePoints({13, -2, 0}, {0, 0, 1}, {0, 1, 0}, &points, count, done);
    EXPECT_TRUE(done && count == 0 && !points);
}

TEST_F(CloudTest, TheLoadContextKnowsTheDatabasesAndTheCameraUntilItIsUnregistered)
{
    // Both databases share one octree, so the checks below hold only if the context tells
    // databases apart and not octrees.
    const auto shown = makeDataBase(wall({}, 0.1, Red), DataBase::Kind::Scan),
               other = shown->shareOctree(shown->getKind());
    const auto loads = make<OglViewerPointLoadContext>(context->getPointLoadHandler(), &view.ogl());
    const auto wanted = [&](const SmartPtr<DataBase>& dataBase) {
        Yx::PointLoadPreferenceVisitor visitor;
        Yx::PointLoadAdvice advice{dataBase};
        loads->runLoadPreferenceVisitor(&visitor, &advice);
        return advice.wanted;
    };
    EXPECT_TRUE(wanted(shown) && wanted(other));
    loads->setRelevantDataBases({shown});
    EXPECT_TRUE(wanted(shown) && !wanted(other));
    // Clearing is not the same as never having set a list: before the first call every database
    // asked about is wanted, after clearing not even the one listed last.
    loads->clearRelevantDataBases();
    EXPECT_FALSE(wanted(shown));

    loads->attachToCamera(view.camera());
    view.lookAt({1, -2, 3});
    view.frame();
    const Mat4f known = view.camera()->getMatOut();
    EXPECT_EQ(loads->getCurrentCameraState().viewMatrix, known);
    // After this the context must keep the last matrix it saw, although the camera moves and draws
    // another frame.
    loads->unregister();
    view.lookAt({3, -2, 1});
    view.frame();
    EXPECT_EQ(loads->getCurrentCameraState().viewMatrix, known);
}

TEST_F(CloudTest, DatabasesAreSortedByUrgency)
{
    const auto chunked = makeDataBase(wall({}, 0.1, Red), DataBase::Kind::Scan);
    const auto item = [](SmartPtr<DataBase> dataBase, bool needsUpdate, double lastPassTime, double score) {
        const auto made = std::make_shared<OctDBSortItem>(dataBase, nullptr);
        std::tie(made->needsUpdate, made->lastPassTime, made->score) = std::tie(needsUpdate, lastPassTime, score);
        return made;
    };
    constexpr double Never = OctDBSortItem::Never;
    // Needing an update outweighs any score, and a database that never had a pass comes before
    // those that had one. At time 10, a wait of 9 with score 1 beats a wait of 1 with score 5. The
    // last two entries show that even a score of 100 does not lift them above a chunked scan.
    const SortItems expected{item(chunked, true, Never, 2),
                             item(chunked, true, Never, 1),
                             item(chunked, true, 1, 1),
                             item(chunked, true, 9, 5),
                             item(chunked, false, 1, 100),
                             item(chunked->shareOctree(DataBase::Kind::Project), true, Never, 100),
                             item(makeDataBase(wall({}, 0.1, Red), DataBase::Kind::Scan, true), true, Never, 100)};
    // The input is the exact reverse, so a sort that leaves its items alone cannot pass.
    SortItems items(expected.rbegin(), expected.rend());
    sortByUrgency(items, 10);
    EXPECT_EQ(items, expected);
}

TEST_F(CloudTest, SamplesAreFreedAfterTwoSecondsOutOfView)
{
    OctDBSortItem item(makeDataBase(wall({}, 1, Red), DataBase::Kind::Scan), nullptr);
    loadCompletely(*item.dataBase->getChunkedOctree());
    OctreeVisibilityContext passes(1, 1, 1, 0, 1, 0, false);
    // The axes are right, up and backward, followed by the eye's position: it stands 2 m before
    // the wall and looks along +y.
    const PassSettings settings{.cameraToDataBase =
                                    Mat4d<double>::fromAxes({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, -2, 0}),
                                .size = {64, 64},
                                .extent = 1,
                                .nearDistance = 0.1,
                                .farDistance = 10};
    item.fullRate.update(pc2_MultiplePointCloudsVisibilityResult::Form::Lists, settings, passes,
                         *item.dataBase->getPC2Octree());

    // The score of 1 at 11.9 counts as being in view and starts the wait anew. Without that, the
    // samples would be gone at 12.0 or 13.9, two seconds and more after 10.0.
    for (const auto& [now, score] : {std::pair{10.0, 0}, {11.9, 1}, {12.0, 0}, {13.9, 0}}) {
        item.score = score;
        item.expireCaches(now);
        EXPECT_GT(item.fullRate.getPointCount(), 0u) << now;
    }
    item.expireCaches(14.1);
    // The memory itself is given back, not just the point count. The lists must also stop matching
    // their settings, or an unchanged view would take the freed lists for up to date.
    EXPECT_EQ(item.fullRate.getReservedBytes(), 0u);
    EXPECT_FALSE(item.fullRate.isFor(settings));
}

TEST_F(CloudTest, AScanKeepsNoEmptyListsAfterItsLastSample)
{
    // An edge of 0 leaves a wall of a single point, so at most one task can find a sample.
    OctDBSortItem item(makeDataBase(wall({}, 0, Red), DataBase::Kind::Scan), nullptr);
    loadCompletely(*item.dataBase->getChunkedOctree());
    OctreeVisibilityContext passes(64, 64, 1, 0.1, 10, 8, false);
    // With a single task there could be no empty list behind the sample's, and the test would
    // prove nothing.
    ASSERT_GT(passes.taskCount, 1u);
    const auto listsLookingAlong = [&](const Vec3d<double>& forward) {
        const PassSettings settings{.cameraToDataBase =
                                        Mat4d<double>::fromAxes({1, 0, 0}, {0, 0, 1}, -forward, {0, -2, 0}),
                                    .size = {64, 64},
                                    .extent = 1,
                                    .nearDistance = 0.1,
                                    .farDistance = 10};
        item.fullRate.update(pc2_MultiplePointCloudsVisibilityResult::Form::Lists, settings, passes,
                             *item.dataBase->getPC2Octree());
        // The lambda's deduced return type drops any reference, so `seen` keeps its own size while
        // later passes replace the item's lists.
        return item.fullRate.getLists();
    };

    const RenderPointLists seen = listsLookingAlong({0, 1, 0});
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(seen.size(), size_t(passes.taskCount));
    // Lists before the sample's may be empty, but the last one has to hold it.
    EXPECT_EQ(seen.back().size(), 1u);
    EXPECT_EQ(item.fullRate.getPointCount(), 1u);

    EXPECT_TRUE(listsLookingAlong({0, -1, 0}).empty());
    EXPECT_EQ(item.fullRate.getReservedBytes(), 0u);
    // A pass that found nothing must not keep the next one from filling the lists again.
    EXPECT_EQ(listsLookingAlong({0, 1, 0}).size(), seen.size());
}

TEST_F(CloudTest, LegacySubsamplingKeepsTheBudgetAndRefinesToAllPoints)
{
    view.frame();
    Draw3dInfo info;
    info.setRenderer3D(view.ogl().getRenderer3D());
    DrawPtInfo state;
    // Plays one frame per idle level and feeds back the points such a frame would have drawn,
    // which the next update reads. `state` outlives the calls, so each sequence starts from where
    // the one before ended.
    const auto factorsOf = [&](std::initializer_list<int> idleLevels, int64_t allPoints) {
        std::vector<int> factors;
        for (const int level : idleLevels) {
            info.prepareRedraw(level);
            state.update(info, {});
            state.lastFramePoints = allPoints / state.subsample;
            factors.push_back(state.subsample);
        }
        return factors;
    };
    app->set(Yx::AppInterface::PointBudget, 1'000'000);
    // The first frame has no earlier count to go by and starts at 100. While idle, the factor
    // steps down from 4 to 1, which shows all points whatever the budget.
    EXPECT_THAT(factorsOf({0, 1, 2, 3, 4}, 10'000'000), ElementsAre(100, 4, 3, 2, 1));
    EXPECT_THAT(factorsOf({0, 0}, 10'000'000), ElementsAre(20, 20));
    // The first 20 still rests on the 500,000 points of the sequence before. Then 40,000,000 / 20
    // = 2,000,000 exceeds the budget of 1,000,000 and the factor rises to 21; 40,000,000 / 21 is
    // still too many, so it rises to 22.
    EXPECT_THAT(factorsOf({0, 0, 0}, 40'000'000), ElementsAre(20, 21, 22));

    // A negative budget means no limit: moving frames draw every point too, and the scale raised
    // above falls back to 1.
    app->set(Yx::AppInterface::PointBudget, -1);
    EXPECT_THAT(factorsOf({0, 0}, 40'000'000), ElementsAre(1, 1));
    EXPECT_EQ(state.subsampleScale, 1);
}

class ClippingBoxes : public ModelTest {
protected:
    // The flag is set before the box joins its parent, so an observer sees it in its final state
    // on joining.
    SmartPtr<Yx::ClippingBox> boxIn(Yx::Object& parent, bool enabled = true)
    {
        const auto box = make<Yx::ClippingBox>();
        box->set(Yx::ClippingBox::Enabled, enabled);
        parent.addChild(box);
        return box;
    }

    const SmartPtr<ClippingBoxCollector> collector = make<ClippingBoxCollector>();
};

TEST_F(ClippingBoxes, AllBoxesBelowTheRootAreListedEnabledOrNotWhileClippingIsOn)
{
    const auto folder = add(make<Yx::Transform>());
    const auto enabled = boxIn(*folder), disabled = boxIn(*folder, false);
    // This box lies beside the folder, not below it, and must stay out of the list.
    boxIn(*model);
    // Observing the model is what lets the collector notice the box that joins later, without a
    // new call of `setSubtreeRoot`.
    collector->addEventObserver(model);
    collector->setSubtreeRoot(folder);
    EXPECT_THAT(collector->getClippingBoxes(), ElementsAre(enabled, disabled));

    // Without a new root the old one stays, and so does the list until a box joins below that.
    collector->setSubtreeRoot(nullptr);
    EXPECT_THAT(collector->getClippingBoxes(), ElementsAre(enabled, disabled));
    const auto joining = boxIn(*folder);
    EXPECT_THAT(collector->getClippingBoxes(), ElementsAre(enabled, disabled, joining));

    app->set(Yx::AppInterface::GlobalClipping, false);
    EXPECT_TRUE(collector->getClippingBoxes().empty());
    app->set(Yx::AppInterface::GlobalClipping, true);
    EXPECT_EQ(collector->getClippingBoxes().size(), 3u);
}

TEST_F(ClippingBoxes, MovingABoxRenewsTheTimeButCollectsNothing)
{
    // Outside the model no box that joins is announced.
    const auto detached = make<Yx::Transform>();
    const auto box = boxIn(*detached);
    collector->setSubtreeRoot(detached);
    const double collected = collector->getLastUpdateTime();
    // This box serves as a probe: the collector does not hear of it, so it enters the list only
    // when something makes the collector gather the boxes again.
    boxIn(*detached);

    box->setDTrafoOut(Mat4d<double>::translation({1, 0, 0}));
    const double moved = collector->getLastUpdateTime();
    EXPECT_GT(moved, collected);
    // Still one box, so the move renewed the time without a new search. The change of mode below
    // does gather again, and then the probe is found.
    EXPECT_EQ(collector->getClippingBoxes().size(), 1u);

    box->set(Yx::ClippingBox::Mode, Yx::ClippingBox::RemoveInside);
    EXPECT_GT(collector->getLastUpdateTime(), moved);
    EXPECT_EQ(collector->getClippingBoxes().size(), 2u);
}

Yx::CommandState stateOf(const String& id, const TestView& view)
{
    return Yx::UIDispatcher::getCommand(id)->evaluate({view.host});
}

TEST_F(CloudTest, PointSizeCommandsSizeAPointAndShowWhichIsOn)
{
    const auto scan = make<Yx::PtSetObject>();
    const Yx::MemoryCloud onePoint({{{0.1, 0, 0.1}, Red}});
    scan->setOwnDataBase(
        make<DataBase>(DataBase::Kind::Scan, onePoint.octree({.leaves = Yx::LeafKind::OctantPath, .progress = {}})));
    add(scan);

    // The map is walked in the order of its names, so `PointSize:Two` comes last and leaves the 2
    // that is checked at the end. A name sorted after it would change that value.
    const std::map<String, int> widths{
        {"PointSize:One", 1}, {"PointSize:Two", 2}, {"PointSize:Three", 3}, {"PointSize:Distance", 1}};
    for (const auto& [chosen, width] : widths) {
        ASSERT_TRUE(Yx::UIDispatcher::run(chosen, {view.host}));
        EXPECT_EQ(Yx::inkBounds(view.frame()).width(), width) << chosen;
        // Checks all four commands after each choice, so that switching one on also has to switch
        // the previous one off.
        for (const auto& [id, ignored] : widths)
            EXPECT_EQ(stateOf(id, view).switchability, Yx::switchedOn(id == chosen)) << id;
    }
    EXPECT_EQ(app->get(Yx::AppInterface::PointSize), 2);
}

TEST_F(CloudTest, PointSizeCommandsKeepWhatTheBaseSaysInAModelWithout3dData)
{
    const ScanPointSettings before = _3Models::context()->getScanPointSettings(&view.ogl());
    {
        // The other model is current only inside this block. The settings are compared after it,
        // when the first model is current again, to show that running the commands left them
        // alone.
        const Yx::CurrentModelScope elsewhere(make<Yx::ModelContext>(Yx::ModelId(1'000'000)));
        ASSERT_FALSE(_3Models::context());
        for (const String id : {"PointSize:One", "PointSize:Two", "PointSize:Three", "PointSize:Distance"}) {
            const Yx::CommandState state = stateOf(id, view);
            EXPECT_EQ(state.accessibility, Yx::Accessibility::Enabled) << id;
            EXPECT_EQ(state.switchability, Yx::Switchability::Off) << id;
            ASSERT_TRUE(Yx::UIDispatcher::run(id, {view.host}));
        }
        EXPECT_EQ(stateOf("GapFiller:Toggle", view).accessibility, Yx::Accessibility::Enabled);
    }
    EXPECT_TRUE(_3Models::context()->getScanPointSettings(&view.ogl()) == before);
}

TEST_F(CloudTest, EffectCommandsToggleAndAreDisabledInAQuickView)
{
    addScan(wall({}, 1, Red));
    const TestView quickView({64, 48}, Yx::ViewerRole::QuickView);
    for (const String id : {"GapFiller:Toggle", "SuperSampling:Toggle"}) {
        // The first run switches the effect on and the second off again, so the next command
        // starts from the same state. The wall's colour must survive both.
        for (const bool on : {true, false}) {
            ASSERT_TRUE(Yx::UIDispatcher::run(id, {view.host}));
            EXPECT_EQ(stateOf(id, view).switchability, Yx::switchedOn(on)) << id;
            EXPECT_EQ(colorAt({0.2f, 0, 0.2f}), Red) << id;
        }
        EXPECT_EQ(stateOf(id, quickView).accessibility, Yx::Accessibility::Disabled);
        // Without any view the command is hidden, whereas a quick view only disables it.
        EXPECT_EQ(Yx::UIDispatcher::getCommand(id)->evaluate({}).accessibility, Yx::Accessibility::Hidden);
    }
}

} // namespace
} // namespace Yx3d
