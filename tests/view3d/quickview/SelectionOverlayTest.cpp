#include "QuickViewFixture.h"
#include "points/scan/PtDataAccess.h"
#include "points/selection/GridSelections.h"

#include <future>
#include <thread>

namespace Yx3d {
namespace {

/// The direction of the middle of a cell of the room.
Landmark cellAt(double column, double row)
{
    return {359.5 - column, 59.5 - row, {}};
}

class SelectionOverlay : public QuickViewTest {
protected:
    void SetUp() override
    {
        scan = importRoom();
        openQuickView(*scan);
        ASSERT_EQ(sphere->updateSkySphere(view->getViewSettings(), false), Result::Ok);
        look(-2, 20);
        plain = restingFrame();
    }

    bool isTinted(const Yx::Frame& shown, const Landmark& where) const
    {
        const Rgba8 a = colorToward(plain, where.direction()), b = colorToward(shown, where.direction());
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
    }

    SmartPtr<Yx::RectSelection> cells(const Rect& rect) const
    {
        return make<Yx::RectSelection>(*scan->getPointSet(), rect);
    }

    SmartPtr<Yx::PtSetObject> scan;
    Yx::Frame plain;
};

TEST_F(SelectionOverlay, TintsExactlyTheCellsOfARectangleAtTheSeam)
{
    // Column 0 lies just clockwise of +x, column 359 just before it.
    app->applySelectionEntry(cells({0, 30, 5, 50}));
    const Yx::Frame shown = restingFrame();
    save(shown, "selection-seam.png");
    for (const auto& [column, row] : {std::pair{0, 30}, {4, 30}, {0, 49}, {4, 49}, {2, 40}})
        EXPECT_TRUE(isTinted(shown, cellAt(column, row))) << column << " " << row;
    // The overlay reaches almost a whole step beyond the middle of each outer cell, short of its neighbour's middle.
    for (const auto& [column, row] : {std::pair{359.0, 40.0}, {5.0, 40.0}, {2.0, 29.0}, {2.0, 50.0}}) {
        const double beyond = 0.25;
        const double outwardColumn = column == 359 ? -beyond : column == 5 ? beyond : 0;
        const double outwardRow = row == 29 ? -beyond : row == 50 ? beyond : 0;
        EXPECT_FALSE(isTinted(shown, cellAt(column + outwardColumn, row + outwardRow))) << column << " " << row;
    }
    EXPECT_FALSE(isTinted(shown, cellAt(7, 40)));
}

TEST_F(SelectionOverlay, OfTheWholeScanTintsEverything)
{
    app->applySelectionEntry(make<Yx::RectSelection>(*scan->getPointSet()));
    const Yx::Frame shown = restingFrame();
    for (const auto& [column, row] : {std::pair{0, 40}, {10, 40}, {8, 30}, {355, 45}})
        EXPECT_TRUE(isTinted(shown, cellAt(column, row))) << column << " " << row;
}

TEST_F(SelectionOverlay, OfEveryRowAcrossTheSeamTintsOnlyItsColumns)
{
    // Its rectangle is every column of the grid; its span, five columns on either side of the seam.
    app->applySelectionEntry(cells({-5, 0, 5, 120}));
    const Yx::Frame shown = restingFrame();
    for (const auto& [column, row] : {std::pair{0, 40}, {3, 30}, {356, 40}, {359, 45}})
        EXPECT_TRUE(isTinted(shown, cellAt(column, row))) << column << " " << row;
    for (const auto& [column, row] : {std::pair{10, 40}, {7, 30}, {352, 40}})
        EXPECT_FALSE(isTinted(shown, cellAt(column, row))) << column << " " << row;
}

TEST_F(SelectionOverlay, OfAShapeAsLargeAsTheScanTintsOnlyItsCells)
{
    look(0, -40);
    plain = restingFrame();
    // A triangle over the upper left half of the grid, whose bounds are the whole grid.
    const auto triangle = make<Yx::PolySelection>(*scan->getPointSet());
    triangle->setPolygon({{0, 0}, {360, 0}, {0, 120}}, true);
    ASSERT_EQ(triangle->getRect(), (Rect{0, 0, 360, 120}));
    app->applySelectionEntry(triangle);
    const Yx::Frame shown = restingFrame();
    EXPECT_TRUE(isTinted(shown, cellAt(10, 100)));
    EXPECT_FALSE(isTinted(shown, cellAt(350, 100)));
}

TEST_F(SelectionOverlay, StaysAsItWasWhenTheScansPointsAreHeldTooLong)
{
    app->applySelectionEntry(cells({0, 30, 5, 50}));
    ASSERT_TRUE(isTinted(restingFrame(), cellAt(2, 40)));
    // Another thread holds the points for writing until the new selection has been given up.
    std::promise<void> held, done;
    std::thread writer([&] {
        const Yx::PtDataAccessLock points(scan->getPointSet()->getAccess(), Yx::PtDataAccessLock::Strategy::Wait,
                                          Yx::PtDataAccessLock::Mode::Write);
        held.set_value();
        done.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_NO_THROW(app->applySelectionEntry(cells({8, 30, 12, 50})));
    Yx::SyncAll();
    done.set_value();
    writer.join();

    const Yx::Frame shown = restingFrame();
    EXPECT_TRUE(isTinted(shown, cellAt(2, 40)));
    EXPECT_FALSE(isTinted(shown, cellAt(10, 40)));
}

TEST_F(SelectionOverlay, FollowsTheSelectionModeAndGoesOnlyWithTheSelection)
{
    app->applySelectionEntry(cells({0, 30, 3, 50}));
    app->setCurrentSelectionMode(Yx::SelectionMode::Add);
    app->applySelectionEntry(cells({350, 30, 352, 50}));
    Yx::Frame shown = restingFrame();
    EXPECT_TRUE(isTinted(shown, cellAt(1, 40)));
    EXPECT_TRUE(isTinted(shown, cellAt(351, 40)));
    EXPECT_FALSE(isTinted(shown, cellAt(355, 40)));

    // A selection in another scan leaves this one's overlay as it is.
    const auto other = importRoom({36, 12});
    app->setCurrentSelectionMode(Yx::SelectionMode::New);
    app->applySelectionEntry(make<Yx::RectSelection>(*other->getPointSet()));
    shown = restingFrame();
    EXPECT_TRUE(isTinted(shown, cellAt(1, 40)));

    app->applySelectionEntry(nullptr);
    shown = restingFrame();
    EXPECT_FALSE(isTinted(shown, cellAt(1, 40)));
    EXPECT_FALSE(isTinted(shown, cellAt(351, 40)));
}

} // namespace
} // namespace Yx3d
