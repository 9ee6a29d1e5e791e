/*
 * Drives the delete, undo, redo and invert commands by name on a scanned wall and compares the
 * points shown before and after. The fixture adds the wall and clicks a rectangle into the view; a
 * test then runs commands on that selection. The model's modified flag and its undo and redo
 * stacks carry over from one command to the next within a test, so the order of the steps matters.
 * Other tests look at when the commands are enabled, at the colours in the views, and at a call
 * from a worker thread.
 */
#include "SelectionTest.h"

#include "model/Functors.h"
#include "storage/ModelStorage.h"
#include "view3d/selection/SelectPoly3dHandlerNew.h"

#include <thread>

namespace Yx3d {
namespace {

struct PointCommands : ScanUser {
    PointCommands() { near = addScan(wall({0, 0, 0}, 3, {200, 0, 0})); }

    /// Selects what a rectangle of the near wall covers, through the polygon tool.
    void selectRectangle(double left, double bottom, double right, double top)
    {
        const auto tool = useTool<SelectPoly3dHandlerNew>();
        // The corners go round the rectangle in order; with two of them swapped the outline would
        // cross itself.
        const std::vector<Vec3> corners{{left, 0, bottom}, {right, 0, bottom}, {right, 0, top}, {left, 0, top}};
        for (size_t i = 0; i < corners.size(); ++i) {
            const SVec2d<double> window = windowOf(corners[i]);
            const Vec2i pixel(int(std::lround(window.x)), int(std::lround(window.y)));
            // The double click on the last corner closes the polygon: with four corners, 0 to 2
            // are clicked and 3 is double-clicked.
            if (i + 1 < corners.size())
                click(pixel);
            else
                doubleClick(pixel);
        }
        // Escape comes after the polygon is closed, and the selection outlives it: the callers
        // find Delete enabled afterwards.
        tap(Yx::Key::Escape);
    }

    /// Of those between the two x, within a metre of the middle in z.
    static size_t countIn(const PointKeys& points, double left, double right)
    {
        // Keys count 10000 to the metre, so a left of -0.99 becomes -9900. Both bounds are strict,
        // and callers pass limits 0.01 inside the rectangle they selected, because rounding to
        // pixels decides which points right at its edge are taken.
        return std::ranges::count_if(points, [&](const auto& key) {
            return key[0] > left * 1e4 && key[0] < right * 1e4 && std::abs(key[2]) < 0.99e4;
        });
    }

    // Tests read this scan again after each command; one test puts another scan in its place.
    SmartPtr<Yx::PtSetObject> near;
};

TEST_F(PointCommands, DeletionsAreUndoneNewestFirstAndRedoneExactly)
{
    // Whole sets of keys are compared, not counts, so bringing back the right number of wrong
    // points would fail.
    const PointKeys original = shownPoints(*near);
    EXPECT_FALSE(isEnabled("Selected3d:Delete"));
    EXPECT_FALSE(isEnabled("Selected3d:UndoDelete"));

    selectRectangle(-1, -1, -0.5, 1);
    ASSERT_TRUE(isEnabled("Selected3d:Delete"));
    ASSERT_TRUE(run("Selected3d:Delete"));
    EXPECT_FALSE(currentFormula()) << "the selection is cleared";
    EXPECT_TRUE(context->isModified());
    const PointKeys afterA = shownPoints(*near);
    EXPECT_EQ(countIn(afterA, -0.99, -0.51), 0u);

    selectRectangle(0.5, -1, 1, 1);
    ASSERT_TRUE(run("Selected3d:Delete"));
    const PointKeys afterB = shownPoints(*near);
    EXPECT_EQ(countIn(afterB, 0.51, 0.99), 0u);
    // The first strip has to stay away while the second is deleted.
    EXPECT_EQ(countIn(afterB, -0.99, -0.51), 0u);

    ASSERT_TRUE(run("Selected3d:UndoDelete"));
    EXPECT_EQ(shownPoints(*near), afterA) << "B returns first";
    ASSERT_TRUE(run("Selected3d:UndoDelete"));
    EXPECT_EQ(shownPoints(*near), original);
    EXPECT_FALSE(isEnabled("Selected3d:UndoDelete"));
    EXPECT_TRUE(context->isModified()) << "an undo is a change of its own, even of every deletion";

    // Redo starts with the older deletion, the last one undone. The second is still waiting, which
    // keeps the command enabled.
    ASSERT_TRUE(run("Selected3d:RedoDelete"));
    EXPECT_EQ(shownPoints(*near), afterA);
    EXPECT_TRUE(isEnabled("Selected3d:RedoDelete"));

    // The second deletion can still be redone at this point, so the disabled command below is due
    // to the new deletion and not to a stack that was empty anyway.
    selectRectangle(-0.2, -0.2, 0.2, 0.2);
    ASSERT_TRUE(run("Selected3d:Delete"));
    EXPECT_FALSE(isEnabled("Selected3d:RedoDelete")) << "a new deletion empties the redo stack";
}

TEST_F(PointCommands, AnUndoOrARedoAfterASaveIsAChangeToSave)
{
    const Yx::TempFolder folder;
    const auto file = folder / "wall.Yxmod";
    selectRectangle(-1, -1, -0.5, 1);
    ASSERT_TRUE(run("Selected3d:Delete"));
    ASSERT_EQ(Yx::ModelStorage().save(file), Result::Ok);
    // Without a cleared flag here, the change made by the deletion would satisfy the check after
    // the undo.
    ASSERT_FALSE(context->isModified());

    ASSERT_TRUE(run("Selected3d:UndoDelete"));
    EXPECT_TRUE(context->isModified()) << "the points that came back are not in the file";
    // Saving again clears the flag, so the redo is judged by itself.
    ASSERT_EQ(Yx::ModelStorage().save(file), Result::Ok);
    ASSERT_TRUE(run("Selected3d:RedoDelete"));
    EXPECT_TRUE(context->isModified());
}

TEST_F(PointCommands, ALegacyOctreeDeletesAndGetsItsPointsBackToo)
{
    // The fixture's wall goes first, since the new one stands in the same place and its points
    // would mix with the old ones in the view.
    near->remove();
    near = addScan(wall({0, 0, 0}, 3, {200, 0, 0}), true);
    // Makes sure that the scan has the other kind of database; otherwise this would only repeat
    // the tests above.
    ASSERT_FALSE(near->getDataBase()->isPC2());
    const PointKeys original = shownPoints(*near);
    selectRectangle(-1, -1, -0.5, 1);
    ASSERT_TRUE(run("Selected3d:Delete"));
    EXPECT_EQ(countIn(shownPoints(*near), -0.99, -0.51), 0u);
    // The strip on the other side must keep its points, which rules out a deletion that empties
    // the scan.
    EXPECT_GT(countIn(shownPoints(*near), 0.51, 0.99), 1000u);
    ASSERT_TRUE(run("Selected3d:UndoDelete"));
    EXPECT_EQ(shownPoints(*near), original);
}

TEST_F(PointCommands, TheViewShowsTheSelectionAndThenTheDeletion)
{
    // Opened before the deletion, so this view has to follow a change made through another one.
    TestView other(Size);
    other.lookAt(Vec3(Start) + Vec3(0, 2, 0));
    const Vec3f left(-0.75f, 0, 0), right(0.75f, 0, 0);
    ASSERT_EQ(view.colorAt(left), (Rgba8{200, 0, 0, 255}));
    selectRectangle(-1, -1, -0.5, 1);
    const Rgba8 selected = view.colorAt(left);
    // The highlight is recognised by its proportions, not by an exact value: equal red and green
    // without blue is a yellow of some brightness. The wall's own 200, 0, 0 would fail.
    EXPECT_EQ(selected.r, selected.g);
    EXPECT_EQ(selected.b, 0);
    EXPECT_GT(selected.r, 0);
    EXPECT_EQ(view.colorAt(right), (Rgba8{200, 0, 0, 255}));

    ASSERT_TRUE(run("Selected3d:Delete"));
    EXPECT_TRUE(isBlack(view.colorAt(left)));
    EXPECT_TRUE(isBlack(other.colorAt(left))) << "every view";
    EXPECT_EQ(view.colorAt(right), (Rgba8{200, 0, 0, 255}));
    ASSERT_TRUE(run("Selected3d:UndoDelete"));
    EXPECT_EQ(view.colorAt(left), (Rgba8{200, 0, 0, 255}));
}

TEST_F(PointCommands, InvertGivesTheExactComplement)
{
    const PointKeys original = shownPoints(*near);
    EXPECT_FALSE(isEnabled("Selected3d:Invert"));
    selectRectangle(-1, -1, -0.5, 1);
    ASSERT_TRUE(run("Selected3d:Delete"));
    const PointKeys deleted = shownPoints(*near);
    ASSERT_TRUE(run("Selected3d:UndoDelete"));

    selectRectangle(-1, -1, -0.5, 1);
    ASSERT_TRUE(isEnabled("Selected3d:Invert"));
    ASSERT_TRUE(run("Selected3d:Invert"));
    ASSERT_TRUE(run("Selected3d:Delete"));
    PointKeys kept = shownPoints(*near), expected;
    // `deleted` holds what is left after the first deletion, so taking it from the original gives
    // the points of the rectangle. Those must remain once the inverted selection is deleted.
    // set_difference needs both ranges in ascending order.
    std::ranges::set_difference(original, deleted, std::inserter(expected, expected.end()));
    EXPECT_EQ(kept, expected);
}

TEST_F(PointCommands, AreDisabledForAScanWhosePointsHaveBeenReplaced)
{
    selectRectangle(-1, -1, -0.5, 1);
    ASSERT_TRUE(isEnabled("Selected3d:Delete"));
    // The new points lie where the old ones lay and differ only in colour, so it is the exchange
    // of the database that disables the command, not a change of shape.
    near->setOwnDataBase(
        make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, wall({0, 0, 0}, 3, {0, 0, 200}).octree()));
    Yx::SyncAll();
    EXPECT_FALSE(isEnabled("Selected3d:Delete"));
}

/// Runs something while its job manager is busy with it.
struct ProbeJob : Yx::JobObject {
    // Must be set before the job runs: calling an empty std::function throws.
    std::function<void()> during;
    Result perform() override
    {
        during();
        return Result::Ok;
    }
};

TEST_F(PointCommands, AreDisabledWhileAJobRunsAndOutsideAMainView)
{
    selectRectangle(-1, -1, -0.5, 1);
    ASSERT_TRUE(isEnabled("Selected3d:Delete") && isEnabled("Selected3d:Invert"));
    const auto probe = make<ProbeJob>();
    // Starts as true, so the test also fails if the probe is not run before the flag is read.
    bool enabledMeanwhile = true;
    probe->during = [&] { enabledMeanwhile = isEnabled("Selected3d:Delete") || isEnabled("Selected3d:Invert"); };
    Yx::JobManagerCompletion::of(context.get())->runJob(probe, false, nullptr);
    EXPECT_FALSE(enabledMeanwhile);

    TestView quick(Size, Yx::ViewerRole::QuickView);
    quick.host->makeActive();
    EXPECT_FALSE(isEnabled("Selected3d:Delete"));
    EXPECT_FALSE(isEnabled("Selected3d:Invert"));
    view.host->makeActive();
    EXPECT_TRUE(isEnabled("Selected3d:Delete"));
}

TEST_F(PointCommands, AQuickViewShowsNoOctreeAndUndoIsDisabledThere)
{
    EXPECT_EQ(Yx::getPointCloudVisualizationStatus(view.host.get(), false), Yx::PointCloudStatus::OctreeShown);
    EXPECT_EQ(Yx::getPointCloudVisualizationStatus(nullptr, false), Yx::PointCloudStatus::None);
    selectRectangle(-1, -1, -0.5, 1);
    ASSERT_TRUE(isEnabled("Selected3d:Delete"));
    ASSERT_TRUE(run("Selected3d:Delete"));
    // Undo is available in the main view first, so the quick view alone accounts for its being
    // disabled below.
    ASSERT_TRUE(isEnabled("Selected3d:UndoDelete"));
    // A quick view shows its scan as a picture, not the octree.
    TestView quick(Size, Yx::ViewerRole::QuickView);
    quick.host->makeActive();
    EXPECT_EQ(Yx::getPointCloudVisualizationStatus(quick.host.get(), false), Yx::PointCloudStatus::None);
    EXPECT_FALSE(isEnabled("Selected3d:UndoDelete"));
    view.host->makeActive();
    EXPECT_TRUE(isEnabled("Selected3d:UndoDelete"));
}

TEST_F(PointCommands, CalledOnAWorkerTheyRunOnTheUiThreadAndReturnWhenDone)
{
    selectRectangle(-1, -1, -0.5, 1);
    const size_t before = countLogged("to UI queue.");
    Yx::Command* remove = Yx::UIDispatcher::getCommand("Selected3d:Delete");
    // Taken here, before the worker starts, and handed to it by the lambda's capture.
    const Yx::StateContext state = Yx::StateContext::current();
    std::atomic<bool> done = false;
    std::thread worker([&] {
        remove->execute(state);
        done = true;
    });
    // The worker's call returns only when the command has run on this thread, so this thread has
    // to keep processing its queue. Joining straight away would leave each waiting for the other.
    while (!done)
        Yx::DelayedAppInterfaceOperations::processPending();
    worker.join();
    EXPECT_EQ(countLogged("to UI queue."), before + 1);
    EXPECT_EQ(countIn(shownPoints(*near), -0.99, -0.51), 0u);
}

} // namespace
} // namespace Yx3d
