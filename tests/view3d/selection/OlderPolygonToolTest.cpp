/*
 * Exercises the polygon tool whose right click opens a menu and deletes inside or outside the
 * outline. Scans come from grids computed in memory, and the fixture replaces the popup menu with
 * a presenter that returns a preset answer, so a test draws a polygon, sets the answer and then
 * right-clicks. Results are read from the grid, from the points shown out of the database, or from
 * the view's pixels. Some tests run the deleting visitors directly, and others cover undo,
 * reloading, progress and a lock held by another thread.
 */
#include "SelectionTest.h"

#include "points/OctreeCache.h"
#include "points/scan/PointSet.h"
#include "points/scan/ScanSource.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/_3Root.h"
#include "view3d/selection/Delete3dPtVisitor.h"
#include "view3d/selection/SelectPoly3dHandler.h"
#include "view3d/selection/SelectPoly3dHandlerNew.h"
#include "view3d/shapes/_3Polygon2d.h"
#include "window/PopupMenu.h"

#include <future>
#include <random>
#include <thread>

namespace Yx3d {
namespace {

using testing::Contains;
using testing::ElementsAre;

/// A gridded scan of a wall at y = `y`, one point every 2 cm, columns along x.
class WallGrid : public Yx::ScanSource {
public:
    explicit WallGrid(double y, int count = 101)
        : ScanSource({"wall", count, count, Mat4d<double>()}), m_y(y), m_count(count)
    {}

    void read(const Sink& sink) const override
    {
        // The cells carry no indices of their own, so their order has to match the grid: column
        // after column, rows within each.
        std::vector<Yx::ScanPt> cells;
        for (int column = 0; column < m_count; ++column)
            for (int row = 0; row < m_count; ++row)
                cells.push_back(Yx::ScanPt::withColor(position(column, row), {200, 0, 0}));
        sink(0, cells);
    }
    // Walls at different y get different names, such as "wall grid at 0.000000" and "wall grid at
    // -1.000000".
    std::string identity() const override { return "wall grid at " + std::to_string(m_y); }

    Vec3f position(int column, int row) const
    {
        // With 101 points a side, half is 0.02 * 100 / 2 = 1, so columns run from x = -1 to 1. Row
        // 0 is the top one, at z = 1, and z falls as the row grows.
        const float spacing = 0.02f, half = spacing * (m_count - 1) / 2;
        return {column * spacing - half, float(m_y), half - row * spacing};
    }

private:
    double m_y;
    int m_count;
};

/// Points strewn through a box around the origin, some of them just in front of a camera at Start; a few cells empty.
class StrewnGrid : public Yx::ScanSource {
public:
    static constexpr int Size = 200;
    explicit StrewnGrid(const Vec3f& camera) : ScanSource({"strewn", Size, Size, Mat4d<double>()}), m_camera(camera) {}

    void read(const Sink& sink) const override
    {
        // Seeded anew with the same number on each call, so reading the source again gives the
        // same points.
        std::mt19937 random(17);
        std::uniform_real_distribution<float> across(-1.2f, 1.2f), depth(-0.4f, 0.4f);
        std::vector<Yx::ScanPt> cells;
        for (int column = 0; column < Size; ++column) {
            for (int row = 0; row < Size; ++row) {
                // Neighbouring cells lie near each other, as in a scan, with some scatter.
                Vec3f position(column * 2.4f / Size - 1.2f + across(random) / 20, depth(random),
                               1.2f - row * 2.4f / Size + across(random) / 20);
                // These 400 cells move to between 0.05 and 0.088 in front of the camera, before
                // the near plane, where neither kind of deletion may take them.
                if (column < 20 && row < 20)
                    position = m_camera + Vec3f(across(random) / 10, 0.05f + (column + row) * 0.001f, 0);
                // Empties about one cell in eleven. It comes last, so it also clears some of the
                // cells just placed before the camera.
                if ((column * 7 + row * 3) % 11 == 0)
                    position = {};
                cells.push_back(Yx::ScanPt::withColor(position, {0, 0, 200}));
            }
        }
        sink(0, cells);
    }
    std::string identity() const override { return "strewn grid"; }

private:
    Vec3f m_camera;
};

/// Counts the points that came whole with their block.
template <class Visitor>
struct CountingWhole : Visitor {
    using Visitor::Visitor;
    // Counts and then hands the block on unchanged, so the visitor under test deletes as it would
    // without the counting. Empty cells in the block are not counted.
    int visitWholeColumn(Vec2i first, std::span<const Yx::ScanPt> cells) override
    {
        whole += int(std::ranges::count_if(cells, [](const Yx::ScanPt& point) { return point.isValid(); }));
        return Visitor::visitWholeColumn(first, cells);
    }
    int whole = 0;
};

/// Keeps what the tools say in the status bar.
struct StatusApp : Yx::AppInterface {
    void showStatusText(const String& text) override { said.push_back(text.utf8()); }
    std::vector<std::string> said;
};

struct OlderTool : ScanUser {
    OlderTool() : ScanUser(make<StatusApp>())
    {
        // Takes the user's place at the menu: each call is counted and gets whatever `answer`
        // holds at that moment.
        Yx::PopupMenu::setPresenter([this](const Yx::PopupMenu& menu, Vec2i) {
            ++menusShown;
            EXPECT_EQ(menu.getItems().size(), 3u);
            return answer;
        });
    }
    // The presenter is set for the whole program and captures this fixture, so it must go before
    // the fixture does.
    ~OlderTool() override { Yx::PopupMenu::setPresenter(nullptr); }

    // Without a database the scan has only its grid. With `loaded` false the grid stays out of
    // memory and the scan is shown from its octree.
    SmartPtr<Yx::PtSetObject> addGridScan(double y, bool withDataBase = true, bool loaded = true)
    {
        const auto source = std::make_shared<const WallGrid>(y);
        const auto scan = make<Yx::PtSetObject>();
        scan->setPointSet(make<Yx::ScanDataXYZ>(source));
        // Octree and grid are made from the same source, so their point counts can be compared
        // directly.
        if (withDataBase)
            scan->setOwnDataBase(make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan,
                                                                Yx::openOctree(Yx::ScanPointSource(source))));
        add(scan);
        if (loaded) {
            EXPECT_EQ(scan->load(), Result::Ok);
        }
        Yx::SyncAll();
        view.frame();
        return scan;
    }

    void deleteWith(unsigned command)
    {
        // The answer has to be in place before the click, because the menu asks for it while the
        // click is handled. Syncing and drawing a frame afterwards lets callers read points and
        // colours at once.
        answer = command;
        handler()->OnRButtonUp(0, middlePixel());
        Yx::SyncAll();
        view.frame();
    }

    // Counts the points of the grid, whereas shownPoints reads the database; comparing the two
    // shows whether one follows the other.
    static size_t gridPoints(const Yx::PtSetObject& scan)
    {
        Yx::MeanPointVisitor counter;
        scan.getPointSet()->runVisitor(counter);
        return counter.getNumPoints();
    }

    /// A closed polygon around the wall's middle, clicked from these wall points.
    void drawPolygon(const std::vector<Vec3>& corners)
    {
        for (size_t i = 0; i < corners.size(); ++i) {
            const SVec2d<double> window = windowOf(corners[i]);
            const Vec2i pixel(int(std::lround(window.x)), int(std::lround(window.y)));
            if (i + 1 < corners.size())
                click(pixel);
            else
                doubleClick(pixel);
        }
    }

    Vec2i middlePixel() const
    {
        // Cutting off the fraction is enough here, since a click in the middle of a polygon can be
        // a pixel off.
        const SVec2d<double> window = windowOf({0, 0, 0});
        return {int(window.x), int(window.y)};
    }

    // The cast is not checked, so call this only while the older tool is active, not after Escape
    // or a right click has left it.
    SelectPoly3dHandler& tool() const { return static_cast<SelectPoly3dHandler&>(*handler()); }

    // Stays set after a menu has used it, so a later right click gets the same answer unless the
    // test changes it.
    std::optional<unsigned> answer;
    int menusShown = 0;
    // One metre across. At a spacing of 2 cm that is 51 points along each side, both edges
    // included.
    const std::vector<Vec3> square{{-0.5, 0, -0.5}, {0.5, 0, -0.5}, {0.5, 0, 0.5}, {-0.5, 0, 0.5}};
};

TEST_F(OlderTool, SaysWhatItWaitsForAndWhereItsDeletionsAre)
{
    addGridScan(0);
    const auto& said = static_cast<StatusApp&>(*app).said;
    useTool<SelectPoly3dHandler>();
    ASSERT_FALSE(said.empty());
    EXPECT_THAT(said.back(), testing::HasSubstr("corners"));
    drawPolygon(square);
    EXPECT_THAT(said.back(), testing::HasSubstr("right-click inside"));
    // "Clear Selection" takes the polygon away, and the tool waits for corners again.
    answer = SelectPoly3dHandler::ID_REM_SEL;
    handler()->OnRButtonUp(0, middlePixel());
    EXPECT_THAT(said.back(), testing::HasSubstr("corners"));
    // The polygon has been cleared, so a single Escape is enough to leave the tool.
    tap(Yx::Key::Escape);
    EXPECT_FALSE(isA<SelectPoly3dHandler>(handler().get()));
    EXPECT_EQ(said.back(), "Ready");
}

TEST_F(OlderTool, InsideAndOutsideSplitAScanUnderBothKindsOfCamera)
{
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        if (ortho) {
            view.scene().set(_3Root::CameraMode, _3Root::Orthographic);
            view.lookAt(Vec3(Start), {});
        }
        // Lives outside the inner loop because the second command is compared with the first.
        // Deleting inside therefore has to come first.
        size_t deletedInside = 0;
        for (unsigned command : {SelectPoly3dHandler::ID_DEL_INS_SEL, SelectPoly3dHandler::ID_DEL_OUT_SEL}) {
            // Each command gets a whole scan of its own, which is removed at the end of the round
            // so that the next polygon meets just one.
            const auto scan = addGridScan(0);
            const size_t all = gridPoints(*scan);
            useTool<SelectPoly3dHandler>();
            drawPolygon(square);
            answer = command;
            handler()->OnRButtonUp(0, middlePixel());
            const size_t kept = gridPoints(*scan);
            EXPECT_EQ(shownPoints(*scan).size(), kept) << "the database follows the grid";
            if (command == SelectPoly3dHandler::ID_DEL_INS_SEL) {
                deletedInside = all - kept;
                // The 51 x 51 points within the square; its edges fall to a pixel, which is half a spacing wide.
                EXPECT_NEAR(double(deletedInside), 51 * 51, 4 * 51);
            } else {
                EXPECT_EQ(kept, deletedInside) << "outside keeps what inside deleted";
            }
            tap(Yx::Key::Escape);
            tap(Yx::Key::Escape);
            scan->remove();
        }
    }
}

TEST_F(OlderTool, DeletesInEveryKindOfScanAndIsUndoneAndDoneAgainAsOtherDeletions)
{
    // A scan shown from its octree, whose grid is not in memory, and a cloud that has no grid at all.
    const std::vector<std::pair<const char*, std::function<SmartPtr<Yx::PtSetObject>()>>> kinds{
        {"grid not loaded", [&] { return addGridScan(0, true, false); }},
        {"cloud",
         [&] {
             return addScan(wall({0, 0, 0}, 2, {0, 200, 0}));
         }},
    };
    for (const auto& [kind, addOne] : kinds) {
        SCOPED_TRACE(kind);
        const auto scan = addOne();
        const PointKeys all = shownPoints(*scan);
        // 5000 in key units is half a metre. Points exactly on the edge are left out here, while
        // the polygon may take them, hence the tolerance of a tenth below.
        const size_t inSquare = std::ranges::count_if(
            all, [](const auto& key) { return std::abs(key[0]) < 5000 && std::abs(key[2]) < 5000; });
        // Adding the scan may have changed the model already; clearing the flag ties the later
        // check to the deletion.
        Yx::Models::theContext()->setModified(false);
        useTool<SelectPoly3dHandler>();
        drawPolygon(square);
        // Holds in the second round too, because each round undoes all that it deletes.
        EXPECT_FALSE(isEnabled("Selected3d:UndoDelete"));
        deleteWith(SelectPoly3dHandler::ID_DEL_INS_SEL);
        const PointKeys kept = shownPoints(*scan);
        EXPECT_NEAR(double(all.size() - kept.size()), double(inSquare), 0.1 * double(inSquare));
        EXPECT_TRUE(Yx::Models::theContext()->isModified());
        EXPECT_EQ(scan->isLoaded(), false) << "the grid stays where it was";

        ASSERT_TRUE(isEnabled("Selected3d:UndoDelete"));
        ASSERT_TRUE(run("Selected3d:UndoDelete"));
        EXPECT_EQ(shownPoints(*scan), all);
        ASSERT_TRUE(run("Selected3d:RedoDelete"));
        EXPECT_EQ(shownPoints(*scan), kept);
        // Brings the scan back to its full set, so that deleting outside starts from the same
        // points as deleting inside did.
        ASSERT_TRUE(run("Selected3d:UndoDelete"));

        // The polygon went with the points inside it; the same one is drawn again.
        drawPolygon(square);
        deleteWith(SelectPoly3dHandler::ID_DEL_OUT_SEL);
        EXPECT_EQ(shownPoints(*scan).size(), all.size() - kept.size()) << "outside keeps what inside deleted";
        ASSERT_TRUE(run("Selected3d:UndoDelete"));
        EXPECT_EQ(shownPoints(*scan), all);
        tap(Yx::Key::Escape);
        tap(Yx::Key::Escape);
        scan->remove();
        Yx::SyncAll();
    }
}

TEST_F(OlderTool, TheMenuOpensOnlyOnAFinishedPolygonInsideItsHull)
{
    const auto scan = addGridScan(0);
    const size_t all = gridPoints(*scan);
    useTool<SelectPoly3dHandler>();
    // A deleting answer is chosen on purpose: should the menu open by mistake, the points would go
    // and the count below would show it.
    answer = SelectPoly3dHandler::ID_DEL_OUT_SEL;
    // A right click on the fresh tool leaves it, and deletes nothing.
    EXPECT_FALSE(handler()->OnRButtonUp(0, middlePixel()));
    EXPECT_EQ(menusShown, 0);
    EXPECT_EQ(gridPoints(*scan), all);

    // The right click above left the tool, so it has to be chosen again.
    useTool<SelectPoly3dHandler>();
    drawPolygon(square);
    EXPECT_TRUE(tool().getSelPolygon()->getParent()) << "drawn in the overlay";
    EXPECT_FALSE(handler()->OnRButtonUp(0, {5, 5})) << "outside the hull";
    EXPECT_EQ(menusShown, 0);

    // The second call replaces a tool that is already active. The new tool's polygon must still
    // end up in the overlay when the old one is taken down.
    useTool<SelectPoly3dHandler>();
    useTool<SelectPoly3dHandler>();
    drawPolygon(square);
    EXPECT_TRUE(tool().getSelPolygon()->getParent()) << "one tool after another";
    answer = SelectPoly3dHandler::ID_REM_SEL;
    EXPECT_TRUE(handler()->OnRButtonUp(0, middlePixel()));
    EXPECT_EQ(menusShown, 1);
    EXPECT_FALSE(tool().getSelPolygon()->getVisibleFlg());
    view.lookAt(Vec3(Start), {0.3, 0, 0.2});
    Yx::SyncAll();
    // Clearing hides the polygon only until the camera moves. After a deletion inside, it stays
    // hidden; the next test checks that.
    EXPECT_TRUE(tool().getSelPolygon()->getVisibleFlg()) << "a camera move shows it again";
    EXPECT_EQ(gridPoints(*scan), all);
}

TEST_F(OlderTool, AfterDeletingInsideTheHoleShowsWithoutThePolygonAndTheToolGoesOn)
{
    const auto scan = addGridScan(0);
    const size_t all = gridPoints(*scan);
    const Vec3f middle(0, 0, 0), besideIt(0.8f, 0, 0);
    const Rgba8 wallColor = view.colorAt(middle);
    ASSERT_EQ(wallColor.r, 200);
    useTool<SelectPoly3dHandler>();
    drawPolygon(square);
    deleteWith(SelectPoly3dHandler::ID_DEL_INS_SEL);
    // The square holds about 2601 points, so more than 2000 must go whatever rounding does at its
    // edges.
    ASSERT_LT(gridPoints(*scan), all - 2000);
    EXPECT_TRUE(isBlack(view.colorAt(middle))) << "the hole, with no polygon over it";
    EXPECT_EQ(view.colorAt(besideIt), wallColor);
    // A slight turn that leaves the middle of the wall well within the hole, so the pixel must
    // still be black.
    view.lookAt(Vec3(Start), {0.05, 0, 0.05});
    Yx::SyncAll();
    EXPECT_FALSE(tool().getSelPolygon()->getVisibleFlg()) << "a camera move does not bring it back";
    EXPECT_TRUE(isBlack(view.colorAt(middle)));

    // The tool is ready for the next polygon, which deletes as the first did.
    view.lookAt(Vec3(Start), {});
    Yx::SyncAll();
    const size_t kept = gridPoints(*scan);
    // Lies beside the first hole, which ends at x = 0.5, so there are still points to delete.
    drawPolygon({{0.6, 0, -0.2}, {0.9, 0, -0.2}, {0.9, 0, 0.2}, {0.6, 0, 0.2}});
    EXPECT_TRUE(tool().getSelPolygon()->getVisibleFlg());
    answer = SelectPoly3dHandler::ID_DEL_INS_SEL;
    // Clicks within the new polygon; the middle pixel used elsewhere lies outside its hull and
    // would not open the menu.
    EXPECT_TRUE(handler()->OnRButtonUp(0, Vec2i(windowOf({0.75, 0, 0}).x, windowOf({0.75, 0, 0}).y)));
    EXPECT_EQ(menusShown, 2);
    EXPECT_LT(gridPoints(*scan), kept);

    // Deleting outside leaves the polygon over the points that stay.
    useTool<SelectPoly3dHandler>();
    drawPolygon(square);
    deleteWith(SelectPoly3dHandler::ID_DEL_OUT_SEL);
    EXPECT_TRUE(tool().getSelPolygon()->getVisibleFlg());
}

TEST_F(OlderTool, PointsBeforeTheNearPlaneSurviveBothAndWithoutATriangleNothingIsDeleted)
{
    const auto scan = addGridScan(0);
    useTool<SelectPoly3dHandler>();
    drawPolygon(square);
    const auto node = view.scene().collect<_3PointSet>().at(0);
    const float zNear = view.camera()->getZNear();
    // Half the near distance in front of the eye, on the line to the wall's middle. Seen from the
    // camera it falls within the polygon, so only the near plane keeps it from being deleted
    // inside.
    const Yx::ScanPt beforeNear = Yx::ScanPt::withColor(Vec3f(Start) + Vec3f(0, zNear / 2, 0), {});
    const Yx::ScanPt onWall = Yx::ScanPt::withColor({0, 0, 0}, {});
    const Yx::ScanPt beside = Yx::ScanPt::withColor({2, 0, 0}, {});

    Delete3dPtVisitor inside(tool().getSelPolygon(), &view.ogl(), node);
    DeleteOutsideSel3dPtVisitor outside(tool().getSelPolygon(), &view.ogl(), node);
    for (const auto& point : {beforeNear, onWall, beside}) {
        inside.visit(point);
        outside.visit(point);
    }
    // Of the three points each visitor takes one, and the point before the near plane is taken by
    // neither.
    EXPECT_EQ(inside.getNumDeleted(), 1) << "only the point on the wall";
    EXPECT_EQ(outside.getNumDeleted(), 1) << "only the point beside the polygon";
    for (const Vec3d<double> position : {Vec3d<double>(0, 0, 0), Vec3d<double>(2, 0, 0)}) {
        EXPECT_EQ(inside.visitDouble({position, {}, false}), Visit::Continue);
        EXPECT_EQ(outside.visitDouble({position, {}, false}), Visit::Continue);
    }
    EXPECT_EQ(inside.getNumDeleted() + outside.getNumDeleted(), 2) << "points in double precision stay";

    // Taken literally, everything is outside a polygon without area. The visitor must delete
    // nothing in that case rather than the whole scan.
    const auto empty = make<_3Polygon2d>();
    DeleteOutsideSel3dPtVisitor none(empty, &view.ogl(), node);
    EXPECT_FALSE(none.hasTriangles());
    none.visit(onWall);
    none.visit(beside);
    EXPECT_EQ(none.getNumDeleted(), 0);
}

TEST_F(OlderTool, BlocksTakenOrSkippedWholeDeleteWhatTheTestOfEachPointDeletes)
{
    const auto scan = make<Yx::PtSetObject>();
    scan->setPointSet(make<Yx::ScanDataXYZ>(std::make_shared<const StrewnGrid>(Start)));
    add(scan);
    ASSERT_EQ(scan->load(), Result::Ok);
    Yx::SyncAll();
    view.frame();
    // A concave polygon: a square with a notch from above.
    const std::vector<Vec3> notched{{-0.8, 0, -0.8}, {0.8, 0, -0.8}, {0.8, 0, 0.8}, {0.2, 0, 0.8},
                                    {0, 0, -0.2},    {-0.2, 0, 0.8}, {-0.8, 0, 0.8}};
    const Yx::PointSet& points = *scan->getPointSet();
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        if (ortho) {
            view.scene().set(_3Root::CameraMode, _3Root::Orthographic);
            view.lookAt(Vec3(Start), {});
        }
        useTool<SelectPoly3dHandler>();
        drawPolygon(notched);
        const auto node = view.scene().collect<_3PointSet>().at(0);
        // The first pair is run by the point set, which may offer whole blocks; the second pair is
        // fed point by point below. Both must doom the same cells.
        CountingWhole<Delete3dPtVisitor> inside(tool().getSelPolygon(), &view.ogl(), node);
        CountingWhole<DeleteOutsideSel3dPtVisitor> outside(tool().getSelPolygon(), &view.ogl(), node);
        Delete3dPtVisitor insideEach(tool().getSelPolygon(), &view.ogl(), node);
        DeleteOutsideSel3dPtVisitor outsideEach(tool().getSelPolygon(), &view.ogl(), node);
        points.runVisitor(inside);
        points.runVisitor(outside);
        size_t visited = 0;
        for (int column = 0; column < points.sizeCols(); ++column) {
            for (int row = 0; row < points.sizeRows(); ++row) {
                const size_t index = points.hitTest({column, row});
                // An empty cell has no point to test, so it is not counted as visited either.
                if (index == Yx::PtDataScan::NoPoint)
                    continue;
                ++visited;
                // runVisitor does not drive these two visitors, so the cell has to be set by hand
                // before each visit; it is what the visitor records for a doomed point.
                insideEach.cell = outsideEach.cell = {column, row};
                insideEach.visit(points.getScanPt(index));
                outsideEach.visit(points.getScanPt(index));
            }
        }
        const auto cellsOf = [](const Yx::DeletePtVisitor& visitor) {
            std::set<std::pair<int, int>> cells;
            for (const Vec2i& cell : visitor.getDoomedCells())
                cells.emplace(cell.x, cell.y);
            return cells;
        };
        EXPECT_EQ(cellsOf(inside), cellsOf(insideEach));
        EXPECT_EQ(cellsOf(outside), cellsOf(outsideEach));
        // The set drops duplicates, so equal sizes mean that no cell was recorded twice.
        EXPECT_EQ(inside.getDoomedCells().size(), cellsOf(inside).size()) << "each point once";
        // Both ways of a block were taken, and points were also tested one by one.
        EXPECT_GT(inside.whole, 0);
        EXPECT_GT(outside.whole, 0);
        // Fewer points came in whole blocks than were deleted, so some were decided one by one.
        EXPECT_LT(inside.whole, inside.getNumDeleted());
        EXPECT_LT(size_t(inside.getNumDeleted() + outside.getNumDeleted()), visited)
            << "the points in front of the near plane are in neither";
        tap(Yx::Key::Escape);
        tap(Yx::Key::Escape);
    }
}

TEST_F(OlderTool, ALoadedGridFollowsTheDeletionsOfItsDataBase)
{
    const auto scan = addGridScan(0);
    const size_t all = gridPoints(*scan);
    // The newer tool only selects, and the command then deletes in the database. The loaded grid
    // has to follow without being touched by either directly.
    useTool<SelectPoly3dHandlerNew>();
    drawPolygon(square);
    tap(Yx::Key::Escape);
    ASSERT_TRUE(run("Selected3d:Delete"));
    const size_t kept = gridPoints(*scan);
    EXPECT_LT(kept, all - 2000);
    EXPECT_EQ(kept, shownPoints(*scan).size());

    // Reading the source again yields the full wall, so the deletions must be applied anew on
    // loading. The undo below then has to reach a grid that was not in memory when the deletion
    // was made.
    scan->unload();
    Yx::SyncAll();
    ASSERT_EQ(scan->load(), Result::Ok);
    EXPECT_EQ(gridPoints(*scan), kept) << "also when it is loaded again";
    ASSERT_TRUE(run("Selected3d:UndoDelete"));
    EXPECT_EQ(gridPoints(*scan), all);
}

TEST_F(OlderTool, AGridWithoutADataBaseKeepsItsDeletionsWhenItIsLoadedAgain)
{
    // With no database to remember the deletion, the scan has to carry it through unloading by
    // itself, for the source still gives all its points.
    const auto scan = addGridScan(0, false);
    const size_t all = gridPoints(*scan);
    useTool<SelectPoly3dHandler>();
    drawPolygon(square);
    answer = SelectPoly3dHandler::ID_DEL_INS_SEL;
    handler()->OnRButtonUp(0, middlePixel());
    const size_t kept = gridPoints(*scan);
    ASSERT_LT(kept, all - 2000);
    scan->unload();
    Yx::SyncAll();
    ASSERT_EQ(scan->load(), Result::Ok);
    EXPECT_EQ(gridPoints(*scan), kept);
}

/// Writes down the progress that it is shown.
struct ProgressLog : Yx::AppInterface {
    void showProgress(const String& task, double fraction) override { shown.emplace_back(task, fraction); }
    std::vector<std::pair<String, double>> shown;
};

TEST_F(OlderTool, EachScanShowsItsProgressWithinTheWholeRun)
{
    // The log receives progress only during this one deletion. Afterwards the fixture's own
    // interface is put back, so that drawing and choosing tools do not add entries.
    const auto deleteInside = [&] {
        const auto log = make<ProgressLog>();
        Yx::Models::the()->setAppInterface(log);
        answer = SelectPoly3dHandler::ID_DEL_INS_SEL;
        handler()->OnRButtonUp(0, middlePixel());
        Yx::Models::the()->setAppInterface(app);
        return log->shown;
    };
    // With two scans each takes half of the bar, so the second begins at 0.5.
    const std::pair<String, double> started{"Deleting points...", 0}, halfway{"Deleting points...", 0.5},
        ended{"Deleting points...", 1};

    // One scan has only its own bar.
    const auto first = addGridScan(0, false);
    const size_t firstAll = gridPoints(*first);
    useTool<SelectPoly3dHandler>();
    drawPolygon(square);
    EXPECT_THAT(deleteInside(), ElementsAre(started, ended));
    const size_t firstKept = gridPoints(*first);
    EXPECT_LT(firstKept, firstAll);

    // With two, the second scan's bar starts where the first one's step ends.
    const auto second = addGridScan(-1, false);
    const size_t secondAll = gridPoints(*second);
    useTool<SelectPoly3dHandler>();
    drawPolygon(square);
    const auto shown = deleteInside();
    EXPECT_THAT(shown, Contains(halfway));
    EXPECT_EQ(shown.front(), started);
    EXPECT_EQ(shown.back(), ended);
    // The fractions may repeat but not fall: the bar does not jump back when the second scan
    // begins.
    EXPECT_TRUE(std::ranges::is_sorted(shown, {}, &std::pair<String, double>::second));
    EXPECT_LT(gridPoints(*second), secondAll);
}

TEST_F(OlderTool, ALockThatCannotBeHadEndsTheRunAndLeavesTheRestWhole)
{
    const auto first = addGridScan(0, false), second = addGridScan(-1, false);
    const size_t firstAll = gridPoints(*first), secondAll = gridPoints(*second);
    useTool<SelectPoly3dHandler>();
    drawPolygon(square);

    // `locked` tells this thread that the lock is held, and `done` tells the holder to let go.
    std::promise<void> locked, done;
    std::thread holder([&] {
        Yx::PtDataAccessLock lock(first->getPointSet()->getAccess(), Yx::PtDataAccessLock::Strategy::Wait,
                                  Yx::PtDataAccessLock::Mode::Write);
        lock.lock();
        locked.set_value();
        done.get_future().wait();
    });
    // Without this wait the deletion could start before the other thread has its lock, and would
    // then succeed.
    locked.get_future().wait();
    answer = SelectPoly3dHandler::ID_DEL_INS_SEL;
    // The holder lets go only after this call returns, so a tool that waited for the lock without
    // limit would hang here. It has to give up on the first scan and end the run.
    handler()->OnRButtonUp(0, middlePixel());
    // Must come before the join, because the holder waits for it before it ends.
    done.set_value();
    holder.join();
    EXPECT_EQ(gridPoints(*first), firstAll);
    EXPECT_EQ(gridPoints(*second), secondAll) << "the run ended before it";
}

} // namespace
} // namespace Yx3d
