/*
 * Checks scans whose points lie in a grid of directions, and photos shown as such scans. The
 * fixture imports one station without an octree, and the tests go back and forth between cells,
 * directions and points, walk selections with visitors, and handle the seam where the grid closes.
 * Others cover loading, unloading and locking, where a reader must meet either the whole scan or
 * none of it. The photo test builds its own scan from an image.
 */
#include "ScanModelTest.h"
#include "points/scan/PhotoData.h"
#include "points/scan/PtReference.h"
#include "storage/ImageIO.h"

#include <future>

namespace Yx {
namespace {

using testing::ElementsAre;
using Strategy = PtDataAccessLock::Strategy;

class GriddedScan : public ScanModelTest {
protected:
    GriddedScan()
    {
        importSampleSite(*model, {.points = 20'000, .stations = 1}, {.octree = OctreeKind::None});
        scan = scans().front();
        points = scan->getPointSet();
    }

    SmartPtr<PtSetObject> scan;
    SmartPtr<PointSet> points;
};

struct CellList : ScanPtVisitor {
    std::vector<Vec2i> cells;
    // Compared with the total in `cells`, which is not cleared between walks. A limit that the
    // list has already reached therefore stops nothing.
    size_t limit = SIZE_MAX;

    int visit(const ScanPt&) override
    {
        cells.push_back(cell);
        return cells.size() == limit ? Visit::Stop : Visit::Continue;
    }
};

TEST_F(GriddedScan, EveryPointIsFoundAgainByItsDirection)
{
    EXPECT_NEAR(points->getAngles().horizontalSpan, -2 * std::numbers::pi, 1e-4);
    CellList all;
    points->runVisitor(all);
    EXPECT_NEAR(double(all.cells.size()), 20'000, 500);
    for (Vec2i cell : all.cells) {
        const Vec3f position = points->getScanPt(points->hitTest(cell)).position;
        ASSERT_EQ(points->directionToCell(position), cell);
        ASSERT_LT((points->cellToDirection(cell) - position.normalized()).length(), 1e-4);
    }
    EXPECT_EQ(points->directionToCell({0, 0, -1}), PointSet::NoCell);
}

TEST_F(GriddedScan, ASelectionIsWalkedInStridesUntilTheVisitorStops)
{
    // The lowest rows all meet the floor.
    const int rows = points->sizeRows();
    // The right and bottom edges are exclusive and the rectangle is cut off at the grid's end, so
    // 5 columns by 4 rows remain. Relative cell {1, 1} is {11, rows - 3} in the grid, while
    // relative column 5 would be column 15 and lies outside.
    const auto selection = make<RectSelection>(*points, Rect{10, rows - 4, 15, rows + 100});
    EXPECT_EQ(selection->size(), 20u);
    EXPECT_EQ(selection->hitTestRel({1, 1}), points->hitTest({11, rows - 3}));
    EXPECT_EQ(selection->hitTestRel({5, 1}), PtDataScan::NoPoint);

    CellList visitor;
    visitor.setSteps(3);
    EXPECT_EQ(selection->runVisitor(visitor), Visit::Continue);
    EXPECT_THAT(visitor.cells,
                ElementsAre(Vec2i(10, rows - 4), Vec2i(10, rows - 1), Vec2i(13, rows - 4), Vec2i(13, rows - 1)));
    // The first walk left four cells in the list, so the second stops at its first cell.
    visitor.limit = 5;
    EXPECT_EQ(selection->runVisitor(visitor), Visit::Stop);
    EXPECT_EQ(visitor.cells.size(), 5u);
}

TEST_F(GriddedScan, AnAreaAcrossTheSeamStartsLeftOfTheGrid)
{
    const int columns = points->sizeCols();
    // Two corners alone leave open which way round the area goes. A direction on either side of
    // the seam picks the short way across it, so column `columns - 5` becomes -5 and the right
    // edge is 7 + 1 = 8.
    for (int inside : {1, columns - 1}) {
        ScanAreaCheck check(*points);
        check.setInsideVect(points->cellToDirection({inside, 20}));
        check.addPt(points->cellToDirection({columns - 5, 10}));
        check.addPt(points->cellToDirection({7, 30}));
        EXPECT_EQ(check.extractArea(), (Rect{-5, 10, 8, 31}));
    }
}

TEST_F(GriddedScan, AGridThatMakesAWholeTurnCoversTheSliverItsAnglesLeaveAtTheSeam)
{
    const int columns = points->sizeCols();
    const auto anglesShortBy = [&](double missingColumns) {
        const double span = 2 * std::numbers::pi * (1 - missingColumns / columns);
        return ScanAngles{0, -span, std::numbers::pi / 4, std::numbers::pi / 2};
    };
    const int middleRow = points->sizeRows() / 2;
    // The added 0.5 aims at the middle of the row, so rounding cannot tip the result into a
    // neighbour.
    const double middleRowTheta = std::numbers::pi / 4 + (middleRow + 0.5) * std::numbers::pi / 2 / points->sizeRows();
    const auto cellToward = [&](const ScanAngles& angles, double azimuth) {
        return points->cellInDirection(angles, Vec3f(Polar3d<double>{1, azimuth, middleRowTheta}.toCartesian()));
    };
    const double step = 2 * std::numbers::pi / columns;
    // Column 0 starts at azimuth 0 and the columns turn clockwise; the gap lies between azimuth 0 and the end of the
    // last column.
    struct Case {
        double missingColumns, azimuthInSteps;
        int column;
    };
    // With 0.2 columns missing, the gap covers azimuths from 0 to 0.2 steps and is split between
    // its neighbours: 0.05 goes to column 0 and 0.15 to the last one. With -0.2 the columns
    // overlap, and 0.1 lies in the last. A grid short by 0.7 is no whole turn, so 0.35 inside its
    // gap finds no column, while 0.75 is already past the gap.
    for (const Case& c : {Case{0.2, -0.5, 0},
                          {0.2, 0.5, columns - 1},
                          {0.2, 0.05, 0},
                          {0.2, 0.15, columns - 1},
                          {0.0, 0.0, 0},
                          {-0.2, 0.1, columns - 1},
                          {0.7, 0.35, -1},
                          {0.7, 0.75, columns - 1}}) {
        const Vec2i cell = cellToward(anglesShortBy(c.missingColumns), c.azimuthInSteps * step);
        EXPECT_EQ(cell.x, c.column) << c.missingColumns << " " << c.azimuthInSteps;
        if (c.column >= 0) {
            EXPECT_EQ(cell.y, middleRow) << c.missingColumns << " " << c.azimuthInSteps;
        }
    }
}

TEST_F(GriddedScan, ObserversHearOfAnUnloadWhileThePointsAreStillThere)
{
    MessageLog log;
    log.listenTo(*scan);
    log.onMessage = [&](Message) { EXPECT_TRUE(points->isAvailable()); };
    scan->unload();
    EXPECT_FALSE(scan->isLoaded());
    EXPECT_EQ(points->hitTest({0, points->sizeRows() - 1}), PtDataScan::NoPoint);

    // The handler demands available points for the unload only, so it is taken off before the load
    // is requested.
    log.onMessage = {};
    scan->request(Message::Load);
    EXPECT_EQ(scan->load(), Result::Ok);
    EXPECT_TRUE(scan->isLoaded());
    EXPECT_THAT(log.actions, ElementsAre(Message::Unload, Message::Load));
    EXPECT_THAT(log.messages, ElementsAre(Message::Unload, Message::Loaded));
}

TEST_F(GriddedScan, AReferenceOutlivesItsScanAndACopyStandsAlone)
{
    const auto reference = PtReference::toWholeScan(*points);
    const auto copy = duplicateOf(*scan);
    EXPECT_EQ(reference->getPointSet()->getContainer(), scan);
    scan->remove();
    // The fixture's own pointer must go too, or it would keep the scan alive. `points` still holds
    // the point set, whose way back to its container must now be null.
    scan = nullptr;
    EXPECT_EQ(reference->getPointSet()->getContainer(), nullptr);
    EXPECT_TRUE(copy->isLoaded());
    EXPECT_EQ(copy->getPointSet()->getContainer(), copy);
}

TEST_F(GriddedScan, ReadersShareTheLockAndAWriterKeepsThemOut)
{
    // The attempt runs on a thread of its own and gives up its lock before returning, so one
    // attempt cannot affect the next.
    const auto tryElsewhere = [&] {
        return std::async(std::launch::async,
                          [&] { return PtDataAccessLock(points->getAccess(), Strategy::TryOnce).getStatus(); })
            .get();
    };
    {
        const PtDataAccessLock reading(points->getAccess(), Strategy::TryThenTimeout);
        EXPECT_EQ(tryElsewhere(), PtDataAccessLock::Status::Ok);
    }
    // The read lock above has left its scope by now; otherwise this thread would wait for itself.
    const PtDataAccessLock writing(points->getAccess(), Strategy::Wait, PtDataAccessLock::Mode::Write);
    EXPECT_EQ(tryElsewhere(), PtDataAccessLock::Status::Failed);
    EXPECT_EQ(tryElsewhere(), PtDataAccessLock::Status::Failed);
}

TEST_F(GriddedScan, AWalkSeesAllPointsOrNoneWhileAnotherThreadUnloads)
{
    const auto count = [&] {
        // One lock spans the whole walk. If it were taken per point, an unload could fall in
        // between and leave a partial count.
        const PtDataAccessLock lock(points->getAccess(), Strategy::Wait);
        MeanPointVisitor visitor;
        points->runVisitor(visitor);
        return visitor.getNumPoints();
    };
    const size_t all = count();
    // The full count is taken before this thread starts. The jthread joins when it leaves scope,
    // even after a failed ASSERT, so it cannot outlive the scan it uses.
    const std::jthread other([&] {
        for (int i = 0; i < 20; ++i) {
            scan->unload();
            scan->load();
        }
    });
    for (int i = 0; i < 200; ++i)
        ASSERT_THAT(count(), testing::AnyOf(0u, all));
}

TEST_F(ScanModelTest, APhotoHangsUprightInFrontOfItsCameraAndFollowsIt)
{
    Image image(40, 20);
    image.fill({9, 9, 9, 255});
    image.setColor(0, 0, {255, 0, 0, 255});
    // A pixel of the default color {} gives no point, as the hit test of {1, 0} checks below.
    image.setColor(1, 0, {});
    ASSERT_EQ(ImageIO::saveImage(image, folder / "photo.png"), Result::Ok);
    const auto scan = importPhoto(*model, folder / "photo.png");
    const auto photo = dynamicCast<PhotoData>(scan->getPointSet());

    // The top left pixel: 19.5 and 9.5 pixels off the centre, at 40 pixels and 3 m from the camera.
    const auto corner = [&] { return photo->getScanPt(photo->hitTest({0, 0})); };
    // The camera looks along x, with y to the left and z up. Scaled by 3 / 40, the corner lies at
    // (3, 1.4625, 0.7125).
    EXPECT_LT((corner().position - Vec3f(40, 19.5, 9.5) * (3.f / 40)).length(), 1e-5);
    EXPECT_EQ(corner().color, (Rgb8{255, 0, 0}));
    EXPECT_EQ(photo->hitTest({1, 0}), PtDataScan::NoPoint);
    EXPECT_EQ(photo->directionToCell({-1, 0, 0}), PointSet::NoCell);

    MessageLog log;
    log.listenTo(*scan);
    photo->getPhotoCamera()->set(PhotoCamera::Distortion, 0.3);
    // `corner` looks the point up anew, so it sees the distortion move y outwards from 1.4625. The
    // projector must undo that and return to the pixel's centre at (0.5, 0.5).
    EXPECT_GT(corner().position.y, 1.55);
    EXPECT_LT((photo->createProjector()->project(Vec3d<double>(corner().position)) - SVec2d(0.5, 0.5)).length(), 1e-4);
    scan->unload();
    EXPECT_THAT(log.messages, ElementsAre(Message::PointsChanged, Message::PhotosReleased, Message::Unload));
}

} // namespace
} // namespace Yx
