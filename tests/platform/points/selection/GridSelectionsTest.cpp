/*
 * Checks which grid cells the outline, ellipse, line and rectangle selections take, by comparing
 * them with sets of column and row pairs. The fixture imports one station with its grid, and
 * outlines are built from cell corners turned into points in space, which the converters must turn
 * back into the same cells. The later tests follow a selection onwards: into an image, through a
 * walk over the grid's points and through a formula that reads points of the model.
 */
#include "points/selection/GridSelections.h"
#include "fits/ObjectFits.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/ScanImport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

using Cell2d = SVec2d<double>;

// Tries each cell of the entry's rectangle, whose right and bottom are exclusive. A cell that
// isSelected accepts outside getRect goes unnoticed here.
std::set<std::pair<int, int>> selectedCells(const SelectionEntry& entry)
{
    std::set<std::pair<int, int>> cells;
    const Rect rect = entry.getRect();
    for (int column = rect.left; column < rect.right; ++column)
        for (int row = rect.top; row < rect.bottom; ++row)
            if (entry.isSelected({column, row}))
                cells.emplace(column, row);
    return cells;
}

// Right and bottom are exclusive, as in Rect: block(10, 20, 20, 30) holds columns 10 to 19 and
// rows 20 to 29, 100 cells.
std::set<std::pair<int, int>> block(int left, int right, int top, int bottom)
{
    std::set<std::pair<int, int>> cells;
    for (int column = left; column < right; ++column)
        for (int row = top; row < bottom; ++row)
            cells.emplace(column, row);
    return cells;
}

/// One station of the sample site, loaded, which covers a whole turn.
class StationGrid : public testing::Test {
protected:
    StationGrid()
    {
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        model->makeCurrent();
        importSampleSite(*model, {.points = 600'000, .stations = 1}, {.loadGrids = true});
        scan = model->root()->collect<PtSetObject>()[0];
        grid = scan->getPointSet();
    }
    ~StationGrid() override { Models::the()->rmContext(model->getId()); }

    /// Five metres out from the scanner, through a corner of cells.
    Vec3f outlinePoint(Cell2d corner) const
    {
        // The corners are doubles, so this is a fraction of the grid: a whole number is the edge
        // between two cells, and a half is the middle of one. A column beyond sizeCols gives a
        // fraction above 1, which continues past the seam.
        const ScanAngles angles = grid->getAngles();
        return angles.toDirection({corner.x / grid->sizeCols(), corner.y / grid->sizeRows()}) * 5.0f;
    }
    std::vector<Vec3f> outline(std::initializer_list<Cell2d> corners) const
    {
        std::vector<Vec3f> points;
        for (const Cell2d& corner : corners)
            points.push_back(outlinePoint(corner));
        return points;
    }

    TempFolder cache;
    SmartPtr<ModelContext> model = Models::the()->newContext();
    SmartPtr<PtSetObject> scan;
    SmartPtr<PointSet> grid;
};

TEST_F(StationGrid, AnOutlineSelectsTheCellsWithinIt)
{
    ASSERT_TRUE(scan->isLoaded() && grid->getAngles().isKnown());
    const PolySelection3d2dConverter converter(*grid, true);
    // This outline repeats its first corner at the end and the one below doesn't; both must give
    // the same cells.
    const auto entry = converter.convertSelection(outline({{10, 20}, {10, 30}, {20, 30}, {20, 20}, {10, 20}}), {});
    ASSERT_TRUE(entry);
    EXPECT_EQ(selectedCells(*entry), block(10, 20, 20, 30));

    // The same outline, given in another frame.
    Mat4d<float> shift;
    // The points are raised by 1 and the matrix lowers them by 1, so it has to lead from the
    // outline's frame to the scan's.
    shift.setTranslation({0, 0, -1});
    std::vector<Vec3f> raised = outline({{10, 20}, {10, 30}, {20, 30}, {20, 20}});
    for (Vec3f& point : raised)
        point.z += 1;
    EXPECT_EQ(selectedCells(*converter.convertSelection(raised, shift)), block(10, 20, 20, 30));

    EXPECT_FALSE(converter.convertSelection({outlinePoint({3, 3})}, {}));
}

TEST_F(StationGrid, AnOutlineAcrossTheSeamSelectsBothSides)
{
    const int columns = grid->sizeCols();
    // Columns at both ends of the grid are neighbours only if it covers a full turn, to within one
    // column.
    ASSERT_NEAR(grid->getAngles().turn(), 1.0, 1.0 / columns);
    const auto entry =
        PolySelection3d2dConverter(*grid, true)
            .convertSelection(
                outline({{columns - 4.0, 40}, {columns + 3.0, 40}, {columns + 3.0, 50}, {columns - 4.0, 50}}), {});
    ASSERT_TRUE(entry);
    // With 1000 columns the outline would run from 996 to 1003: columns 996 to 999 at the right
    // end, then 0 to 2 at the left, 7 columns by 10 rows.
    auto expected = block(columns - 4, columns, 40, 50);
    expected.merge(block(0, 3, 40, 50));
    EXPECT_EQ(selectedCells(*entry), expected);

    // Its span starts left of the grid and takes those columns, give or take the rounding of its corners, and no
    // others; a rectangle of that span selects its cells on both sides.
    const Rect span = entry->getSpan();
    EXPECT_TRUE(span.left >= -5 && span.left <= -4 && span.right >= 3 && span.right <= 4 && span.top >= 39 &&
                span.top <= 40 && span.bottom >= 50 && span.bottom <= 51)
        << span.left << " " << span.top << " " << span.right << " " << span.bottom;
    // A plain rectangle can't wrap, so one that holds both sides has to take the full width; only
    // the span keeps the columns together.
    EXPECT_EQ(entry->getRect(), (Rect{0, span.top, columns, span.bottom}));
    EXPECT_EQ(entry->cellOfSpan({-4, 40}), (Vec2i{columns - 4, 40}));
    const auto rectangle = make<RectSelection>(*grid, span);
    EXPECT_EQ(rectangle->getSpan(), span);
    // span.left is negative here: -4 of 1000 columns stands for column 996.
    auto spanned = block(columns + span.left, columns, span.top, span.bottom);
    spanned.merge(block(0, span.right, span.top, span.bottom));
    EXPECT_EQ(selectedCells(*rectangle), spanned);
}

TEST_F(StationGrid, EllipsesAndLinesSelectAroundTheirCells)
{
    // The sizes are full widths, not radii. With a half width of 2.5, the cell 2 across and 1 down
    // is inside (4 + 1 < 6.25) and the one 2 across and 2 down is outside (4 + 4 > 6.25).
    const EllipseSelection round(*grid, 100, 60, 5.0, 5.0, 0.0);
    const auto cells = selectedCells(round);
    // Five by five, without the corners.
    EXPECT_EQ(cells.size(), 21u);
    EXPECT_TRUE(cells.contains({98, 60}) && cells.contains({102, 60}) && cells.contains({100, 58}));
    EXPECT_FALSE(cells.contains({98, 58}) || cells.contains({103, 60}));

    const EllipseSelection flat(*grid, 100, 60, 9.0, 1.0, 0.0);
    EXPECT_EQ(selectedCells(flat), block(96, 105, 60, 61));

    // The corners lie in the middle of cells, away from rounding at the edges. The two strokes of
    // 6 and 4 cells share cell (15, 20), which the set holds once, so 9 remain.
    const auto line = LineSelection3d2dConverter(*grid, true)
                          .convertSelection(outline({{10.5, 20.5}, {15.5, 20.5}, {15.5, 23.5}}), {});
    ASSERT_TRUE(line);
    auto expected = block(10, 16, 20, 21);
    expected.merge(block(15, 16, 20, 24));
    EXPECT_EQ(selectedCells(*line), expected);
}

TEST_F(StationGrid, APaintedSelectionStaysWithinItsImage)
{
    auto image = make<Image>(4, 3);
    SelectionImagePaintVisitor painter(SelectionImagePaintVisitor::defaultSelectionColor);
    painter.setImage(image);
    // An area of 10000 by 7 cells shrinks to 4 by 3 pixels: cell (9999, 6) lands on 9999 * 4 /
    // 10000 = 3 and 6 * 3 / 7 = 2, the last pixel, and (5000, 3) on (2, 1).
    painter.setArea({0, 0, 10000, 7});
    for (const Vec2i cell : {Vec2i(0, 0), Vec2i(9999, 6), Vec2i(5000, 3)}) {
        painter.cell = cell;
        painter.visit({});
    }
    // The grid's top row is the first in memory.
    const auto at = [&](int x, int y) { return image->getImageData()[y * 4 + x]; };
    EXPECT_EQ(at(0, 0), SelectionImagePaintVisitor::defaultSelectionColor);
    EXPECT_EQ(at(3, 2), SelectionImagePaintVisitor::defaultSelectionColor);
    EXPECT_EQ(at(2, 1), SelectionImagePaintVisitor::defaultSelectionColor);
    EXPECT_EQ(at(1, 0), Rgba8{});

    // A walk over the grid visits the selected cells only.
    // Low down, where the floor fills every column.
    const EllipseSelection round(*grid, grid->sizeCols() / 3, grid->sizeRows() * 9 / 10, 5.0, 5.0, 0.0);
    struct Counter : ScanPtVisitor {
        std::set<std::pair<int, int>> cells;
        // The cell comes from the visitor's own member, not from the point. The set counts a cell
        // once however often it is visited.
        int visit(const ScanPt&) override { return cells.emplace(cell.x, cell.y), Visit::Continue; }
    } counter;
    round.runVisitor(counter);
    for (const auto& cell : counter.cells)
        EXPECT_TRUE(round.isSelected({cell.first, cell.second}));
    // An ellipse of this size has 21 cells, so a few may go without a visit.
    EXPECT_GT(counter.cells.size(), 15u);
}

TEST_F(StationGrid, AWrapperFormulaSelectsTheCellsPointsInTheOctree)
{
    const int column = grid->sizeCols() / 3, row = grid->sizeRows() * 9 / 10;
    const auto entry = make<RectSelection>(*grid, Rect{column, row, column + 30, row + 20});
    size_t measured = 0;
    {
        // The lock covers just the counting of cells with a measured point; it is released before
        // the formula reads the points.
        PtDataAccessLock lock(grid->getAccess(), PtDataAccessLock::Strategy::Wait);
        for (const auto& [column, row] : selectedCells(*entry))
            measured += grid->hitTest({column, row}) != PtDataScan::NoPoint;
    }
    // With too few points the tolerance of 2 percent below would mean little: 500 measured cells
    // allow a difference of 10 points.
    ASSERT_GT(measured, 100u);
    const auto formula = entry->createWrapperFormula(false);
    EXPECT_EQ(wrappedEntryOf(formula.get()), SmartPtr<SelectionEntry>(entry));

    const auto points = readSelectedPoints(*formula, *model->root());
    EXPECT_NEAR(double(points.size()), double(measured), 0.02 * double(measured));
    // The points come back in the frame that calcTrafoTo(nullptr) leads to, so the inverse takes
    // them to the scan's frame, where their direction gives the cell.
    const Mat4d<double> toScan = scan->calcTrafoTo(nullptr).inverted();
    for (const auto& point : points)
        ASSERT_TRUE(entry->isSelected(grid->directionToCell(Vec3f(toScan.transformPoint(point)))));
}

} // namespace
} // namespace Yx
