/*
 * Drives the quick view's selection tools with mouse events and checks which grid cells end up
 * selected. A test installs a tool with use(), then sends presses, moves and releases straight to
 * the view's event handler, at pixels that pixelToward computes from the camera. Each selection
 * the tool makes reaches the recorder's entries, where it is turned into a set of cells and
 * compared with cellToward for the same directions. The helpers share one view and camera, so a
 * tool has to be installed before the first click, and a pixel is good only while the camera stays
 * where it was.
 */
#include "QuickViewFixture.h"
#include "Recorder.h"
#include "model/Timer.h"
#include "view3d/quickview/_3QuickviewSelectionHandlers.h"
#include "view3d/shapes/_3Line.h"
#include "window/Keys.h"

namespace Yx3d {
namespace {

using Cells = std::set<std::pair<int, int>>;

// The right and bottom edges are exclusive, and each cell of the rectangle is asked for
// separately, because a polygon or circle fills only part of its bounds. Columns are not wrapped
// at the seam; they stay as the entry's rectangle counts them.
Cells cellsOf(const Yx::SelectionEntry& entry)
{
    Cells cells;
    const Rect rect = entry.getRect();
    for (int column = rect.left; column < rect.right; ++column)
        for (int row = rect.top; row < rect.bottom; ++row)
            if (entry.isSelected({column, row}))
                cells.emplace(column, row);
    return cells;
}

/// Somebody with a tool in a quick view of the landmark room. Directions count from where the user looks, a quarter
/// of a turn away from the scan's seam.
class QuickviewShapes : public QuickViewTest {
protected:
    // The static cast holds because the base class is given a RecordingApp to keep as app. The
    // camera has to be turned before a test asks for pixels, since pixelToward projects through
    // it.
    QuickviewShapes() : QuickViewTest(make<RecordingApp>())
    {
        recorder = static_cast<RecordingApp*>(app.get());
        scan = importRoom();
        openQuickView(*scan);
        view->makeActive();
        sphere->updateSkySphere(view->getViewSettings(), false);
        look(Ahead, 0);
        restingFrame();
    }

    // The view holds the new handler, so the reference is good only while the view or somebody
    // else keeps it. A test that looks at a tool after the view has dropped it needs a pointer of
    // its own.
    template <class Handler>
    Handler& use()
    {
        view->setEventHandler(make<Handler>());
        return static_cast<Handler&>(*view->getEventHandler());
    }
    Yx::EventHandler& tool() const { return *view->getEventHandler(); }

    /// Where the direction is seen, counted from the top left.
    static constexpr double Ahead = 90;

    // Projects a point two units along the direction. The projected y counts from the bottom and
    // mouse positions from the top, so it is taken from the height: in a view 600 high, 450
    // becomes 150.
    Vec2i pixelToward(double azimuth, double elevation) const
    {
        const Vec2i size = surface->getSize();
        const Vec3f window = view->camera()->fromWorldToClipSpace(
            Landmark{Ahead + azimuth, elevation, {}}.direction() * 2.0f, size.x, size.y);
        return {int(std::lround(window.x)), size.y - int(std::lround(window.y))};
    }
    // Adds Ahead just as pixelToward does, so that one pair of angles names both a pixel to click
    // and the cell expected there: azimuth 5 is 95 in the scan for both.
    std::pair<int, int> cellToward(double azimuth, double elevation) const
    {
        const Vec2i cell =
            scan->getScanDataInterf()->directionToCell(Landmark{Ahead + azimuth, elevation, {}}.direction());
        return {cell.x, cell.y};
    }

    // The move comes first, as with a real mouse, so the tool knows the position before the press.
    // This makes single clicks only; a test that needs a double click sends its events itself.
    void click(Vec2i pixel)
    {
        tool().OnMouseMove(0, pixel);
        tool().OnLButtonDown(Yx::MouseFlag::LeftButton, pixel);
        tool().OnLButtonUp(0, pixel);
        clock.advance(0.2);
    }

    Yx::ManualClock clock;
    // Borrowed from app, which owns it.
    RecordingApp* recorder = nullptr;
    SmartPtr<Yx::PtSetObject> scan;
};

TEST_F(QuickviewShapes, APolygonSelectsTheCellsWithinItAndItsDoubleClickClearsIt)
{
    auto& polygon = use<Quickview3dPolygonSelectionHandler>();
    // Three corners of a square from -8 to 8 degrees both ways; the fourth comes with the double
    // click.
    for (const auto& [azimuth, elevation] : {std::pair{8.0, 8.0}, {-8.0, 8.0}, {-8.0, -8.0}})
        click(pixelToward(azimuth, elevation));
    EXPECT_EQ(polygon.getCorners().size(), 3u);
    ASSERT_TRUE(polygon.getCurrentLine());
    EXPECT_EQ(polygon.getLineCopies().size(), 1u);
    EXPECT_TRUE(recorder->entries.empty());
    tool().OnMouseMove(0, pixelToward(8, -8));
    save(restingFrame(), "quickview-polygon.png");

    const Vec2i last = pixelToward(8, -8);
    // A double click arrives as press, release, double click, release, so the tool sees an
    // ordinary click at the last corner before it is told to finish.
    tool().OnLButtonDown(Yx::MouseFlag::LeftButton, last);
    tool().OnLButtonUp(0, last);
    tool().OnLButtonDblClk(Yx::MouseFlag::LeftButton, last);
    tool().OnLButtonUp(0, last);
    // Stops the test here if nothing was selected, since entries[0] is read next.
    ASSERT_EQ(recorder->entries.size(), 1u);
    const Cells cells = cellsOf(*recorder->entries[0]);
    EXPECT_TRUE(cells.contains(cellToward(0, 0)));
    EXPECT_TRUE(cells.contains(cellToward(6, 6)) && cells.contains(cellToward(-6, -6)));
    // Eleven degrees is three beyond the square's edge at 8, far enough that rounding to pixels
    // and cells cannot matter.
    EXPECT_FALSE(cells.contains(cellToward(11, 0)) || cells.contains(cellToward(0, -11)));
    // About 16 by 16 degrees, a cell a degree.
    EXPECT_NEAR(double(cells.size()), 16.0 * 16.0, 40);
    // The model has to hold the very entry that was recorded, not merely an equal one.
    EXPECT_EQ(model->getSelectedPoints2d(), recorder->entries[0]);

    // The polygon and its line are gone; the release after the double click did nothing more.
    EXPECT_TRUE(polygon.getCorners().empty());
    EXPECT_FALSE(polygon.getCurrentLine());
    EXPECT_EQ(recorder->entries.size(), 1u);
}

TEST_F(QuickviewShapes, APolygonWhoseSelectionIsRefusedBeepsAndStays)
{
    auto& polygon = use<Quickview3dPolygonSelectionHandler>();
    recorder->refusesSelections = true;
    for (const auto& [azimuth, elevation] : {std::pair{8.0, 8.0}, {-8.0, 8.0}, {-8.0, -8.0}})
        click(pixelToward(azimuth, elevation));
    // Counted after the three clicks, so that only the refusal's beep makes the difference.
    const int beeps = recorder->beeps;
    const Vec2i last = pixelToward(8, -8);
    tool().OnLButtonDown(Yx::MouseFlag::LeftButton, last);
    tool().OnLButtonUp(0, last);
    tool().OnLButtonDblClk(Yx::MouseFlag::LeftButton, last);
    tool().OnLButtonUp(0, last);
    // A refused selection is recorded too, so this counts attempts; that the model has no
    // selection shows it was not taken.
    EXPECT_EQ(recorder->entries.size(), 1u);
    EXPECT_EQ(recorder->beeps, beeps + 1);
    EXPECT_FALSE(model->getSelectedPoints2d());
    // The three clicks left three corners, and the double click's events added two more at the
    // fourth: 3 + 2 = 5. A refusal takes none of them back.
    EXPECT_EQ(polygon.getCorners().size(), 5u);
    EXPECT_TRUE(polygon.getCurrentLine());
}

TEST_F(QuickviewShapes, ARectangleSelectsWhatItSpansUnlessReleasedWhereItWasPressed)
{
    use<Quickview3dRectSelectionHandler>();
    const Vec2i from = pixelToward(10, 5), to = pixelToward(-10, -5);
    tool().OnLButtonDown(Yx::MouseFlag::LeftButton, from);
    tool().OnMouseMove(Yx::MouseFlag::LeftButton, to);
    tool().OnLButtonUp(0, to);
    ASSERT_EQ(recorder->entries.size(), 1u);
    const Cells cells = cellsOf(*recorder->entries[0]);
    // The cell toward (9, 4) lies one degree inside the pressed corner at (10, 5); those toward
    // (12, 0) and (0, 7) lie two degrees outside.
    EXPECT_TRUE(cells.contains(cellToward(0, 0)) && cells.contains(cellToward(9, 4)));
    EXPECT_FALSE(cells.contains(cellToward(12, 0)) || cells.contains(cellToward(0, 7)));

    tool().OnLButtonDown(Yx::MouseFlag::LeftButton, from);
    tool().OnLButtonUp(0, from);
    EXPECT_EQ(recorder->entries.size(), 1u);
}

TEST_F(QuickviewShapes, ACircleSelectsAroundWhereItIsClicked)
{
    auto& circle = use<Quickview3dCircleSelectionHandler>();
    const Vec2i middle = pixelToward(0, 0);
    // Moving the mouse is enough to show the circle, before any click.
    tool().OnMouseMove(0, middle);
    ASSERT_TRUE(circle.getCurrentLine());
    click(middle);
    ASSERT_EQ(recorder->entries.size(), 1u);
    // The circle of 0.25 lies 5 away: 2.9 degrees.
    const Cells cells = cellsOf(*recorder->entries[0]);
    EXPECT_TRUE(cells.contains(cellToward(0, 0)) && cells.contains(cellToward(2, 0)) &&
                cells.contains(cellToward(0, -2)));
    EXPECT_FALSE(cells.contains(cellToward(4, 0)) || cells.contains(cellToward(0, 4)));
    // It is gone until the next click, which makes it follow the mouse again.
    EXPECT_FALSE(circle.getCurrentLine());
    click(middle);
    EXPECT_TRUE(circle.getCurrentLine());
    EXPECT_EQ(recorder->entries.size(), 1u);
}

// The line that follows the mouse from a tool's last click is dashed yellow over black, so that it shows on walls of
// any colour, the yellow of a pipe too.
TEST_F(QuickviewShapes, TheLineThatFollowsTheMouseShowsInYellowAndBlack)
{
    const struct {
        const char* tool;
        std::function<void()> install;
    } tools[] = {
        {"Pipe Fit", [&] { use<QuickviewSelectPipeHandler>(); }},
        {"Line Selection", [&] { use<QuickviewLineSelectionHandler>(); }},
        {"Polygon Selection", [&] { use<Quickview3dPolygonSelectionHandler>(); }},
    };
    const auto isYellow = [](Rgba8 p) { return p.r > 200 && p.g > 200 && p.b < 80; };
    const auto isBlack = [](Rgba8 p) { return p.r < 40 && p.g < 40 && p.b < 40; };
    // Both ends have elevation 0, so the line runs level and the three rows around from.y are
    // enough to find it.
    const Vec2i from = pixelToward(-10, 0), to = pixelToward(10, 0);
    for (const auto& [name, install] : tools) {
        SCOPED_TRACE(name);
        install();
        // Taken with the tool installed but before its first click, so that what differs later is
        // what the tool drew.
        const Yx::Frame plain = restingFrame();
        click(from);
        tool().OnMouseMove(0, to);
        const Yx::Frame drawn = restingFrame();
        int yellow = 0, black = 0;
        const int left = std::min(from.x, to.x), right = std::max(from.x, to.x), length = right - left;
        ASSERT_GT(length, 40);
        for (int x = left + 2; x < right - 2; ++x) {
            for (int y = from.y - 1; y <= from.y + 1; ++y) {
                // Pixels the line left alone do not count, or a wall that is yellow or black
                // itself would pass for the line.
                if (drawn.at(x, y) == plain.at(x, y))
                    continue;
                yellow += isYellow(drawn.at(x, y));
                black += isBlack(drawn.at(x, y));
            }
        }
        // With a length of 100, 96 columns of three rows are looked at, and more than 25 pixels of
        // each colour are needed.
        EXPECT_GT(yellow, length / 4);
        EXPECT_GT(black, length / 4);
        // Ends this tool before the next one's plain frame is taken.
        tool().leave();
    }
}

// The bell tells of a click that a shape could not take, as a refused polygon's; the click that begins a shape and the
// one that completes it are taken, and so are quiet.
TEST_F(QuickviewShapes, TheClicksThatBeginAndCompleteAShapeAreQuiet)
{
    const struct {
        const char* shape;
        std::function<void()> use;
        std::vector<std::pair<double, double>> clicks; ///< Azimuth and elevation of each, the last completing it.
    } rows[] = {
        {"circle", [&] { use<Quickview3dCircleSelectionHandler>(); }, {{0, 0}}},
        {"ellipse", [&] { use<Quickview3dEllipseSelectionHandler>(); }, {{-6, 0}, {6, 0}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shape);
        row.use();
        // The recorder keeps counting from row to row, so each row compares with its own start:
        // the ellipse goes from 1 selection to 2.
        const size_t selections = recorder->entries.size();
        const int beeps = recorder->beeps;
        for (const auto& [azimuth, elevation] : row.clicks)
            click(pixelToward(azimuth, elevation));
        EXPECT_EQ(recorder->entries.size(), selections + 1);
        EXPECT_EQ(recorder->beeps, beeps);
    }
}

TEST_F(QuickviewShapes, ALineShowsInEveryQuickViewOfItsScanAndGoesWithTheTool)
{
    auto second = ModelView::open(make<Yx::OffscreenSurface>(Vec2i(200, 150)), Yx::ViewerRole::QuickView, scan);
    // The second view has just been opened; the first is made active again before the tool starts
    // in it.
    view->makeActive();
    auto& line = use<QuickviewLineSelectionHandler>();
    click(pixelToward(5, 0));
    // One copy for each of the two quick views of the scan; a parent shows that a copy hangs in a
    // scene.
    ASSERT_EQ(line.getLineCopies().size(), 2u);
    for (const auto& copy : line.getLineCopies())
        EXPECT_TRUE(copy->getParent());

    tool().OnRButtonUp(0, {10, 10});
    EXPECT_TRUE(line.getLineCopies().empty());
    second->destroyWindow();
}

TEST_F(QuickviewShapes, AShapeStaysInTheQuickViewsOfItsScanAndTheToolLeavesForAnyOtherKindOfView)
{
    const auto small = [] { return make<Yx::OffscreenSurface>(Vec2i(200, 150)); };
    auto same = ModelView::open(small(), Yx::ViewerRole::QuickView, scan);
    auto other = ModelView::open(small(), Yx::ViewerRole::QuickView, importRoom({36, 12}));
    auto main = ModelView::open(small(), Yx::ViewerRole::Main);
    // Kept in a pointer here, because the tool is examined after the view has let go of it.
    const auto polygon = make<Quickview3dPolygonSelectionHandler>();
    polygon->setTemporary(true);
    view->setEventHandler(polygon);
    click(pixelToward(5, 0));
    ASSERT_TRUE(polygon->getCurrentLine());
    // As the application tells the tool that the user went to another view.
    const auto activate = [&](ModelView& shown) {
        shown.makeActive();
        polygon->OnActiveViewChanged();
    };

    activate(*same);
    EXPECT_TRUE(polygon->getCurrentLine());
    EXPECT_EQ(polygon->getCorners().size(), 1u);
    EXPECT_EQ(polygon->getHandlerViewer(), same.get());
    // A quick view of another scan costs the tool its shape, but it stays the handler of the view
    // it was installed in. Only the main view makes it leave.
    activate(*other);
    EXPECT_FALSE(polygon->getCurrentLine());
    EXPECT_TRUE(polygon->getCorners().empty());
    EXPECT_EQ(view->getEventHandler(), SmartPtr<Yx::EventHandler>(polygon));
    activate(*main);
    EXPECT_NE(view->getEventHandler(), SmartPtr<Yx::EventHandler>(polygon));
    EXPECT_FALSE(polygon->getHandlerViewer());
    for (const auto& shown : {same, other, main})
        shown->destroyWindow();
}

} // namespace
} // namespace Yx3d
