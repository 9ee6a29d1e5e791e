#include "view3d/selection/SelectionTest.h"

#include "view3d/interaction/AlignmentHandler.h"
#include "view3d/interaction/MeasureObject3dHandler.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/DepthBufferSelector.h"

#include <numbers>

namespace Yx3d {
namespace {

/// A wall of scan points that the camera sees square on, or turned about the vertical.
struct Wall {
    double distance;
    double spacing;
    double turn = 0; ///< Radians.
};

struct ScanDepthPick : ScanUser {
    /// Adds the wall's scan; returns a unit normal of its plane and a point on it.
    std::pair<Vec3, Vec3> addWall(const Wall& wall)
    {
        const Vec3 centre(0, Start.y + wall.distance, 0);
        const double edge = 0.3 * wall.distance;
        const Vec3 across(std::cos(wall.turn), std::sin(wall.turn), 0), up(0, 0, 1);
        const int count = int(edge / wall.spacing) + 1;
        const Vec3 corner = centre - across * (edge / 2) - up * (edge / 2);
        addScan(Yx::MemoryCloud().addWall(corner, across * wall.spacing, up * wall.spacing, count, {200, 0, 0}));
        return {across.cross(up).normalized(), centre};
    }

    /// Picks, settled on the scan, where the wall's middle point shows, and tells how far the pick lies from the
    /// wall's plane and from that point. Unsettled, a drawn point lies up to half its octree cell off the plane: 16 mm
    /// at 10 m.
    struct Pick {
        double fromPlane, fromPoint;
    };
    Pick pickNearTheMiddle(const Wall& wall)
    {
        const auto [normal, onPlane] = addWall(wall);
        DepthBufferSelector selector;
        selector.beginUsage(&view.ogl(), false);
        view.frame();
        // The point straight ahead lies on the middle pixel's ray.
        const Vec3 known = onPlane;
        const SVec2d<double> window = windowOf(known);
        selector.readPixelsFromBuffer({int(window.x), int(window.y)}, 0);
        EXPECT_TRUE(selector.hasSelectedPoint());
        EXPECT_TRUE(selector.settleOnScanSurface());
        const Vec3 picked = selector.getSelectedPointInGlobalCS();
        return {std::abs((picked - onPlane).dot(normal)), (picked - known).length()};
    }
};

TEST_F(ScanDepthPick, ASettledPickLiesOnTheScannedSurfaceNearAndFar)
{
    const std::pair<Wall, double> table[] = {
        {{1, 0.005}, 0.001},
        {{10, 0.005}, 0.002},
        {{10, 0.01}, 0.002},
        {{10, 0.03}, 0.002},
        {{50, 0.03}, 0.002},
        {{10, 0.01, std::numbers::pi / 4}, 0.002},
        {{10, 0.03, std::numbers::pi / 3}, 0.002},
    };
    for (const auto& [wall, tolerance] : table) {
        SCOPED_TRACE(testing::Message() << wall.distance << " m away, points " << wall.spacing << " apart, turned by "
                                        << wall.turn);
        const Pick pick = pickNearTheMiddle(wall);
        EXPECT_LT(pick.fromPlane, tolerance);
        EXPECT_LT(pick.fromPoint, tolerance + wall.distance * 0.002) << "within a pixel of the point";
        for (const auto& scan : model->collect<Yx::PtSetObject>())
            scan->remove();
        Yx::SyncAll();
    }
}

/// A wall of points 1 cm apart at y = 0, 10 m ahead, scanned from 10.5 m away: too far for the measuring tool to
/// snap to its points.
struct ScanDepthPickByTools : ScanDepthPick {
    ScanDepthPickByTools()
    {
        const Vec3 scanner(0, -10.5, 0);
        const auto scan = make<Yx::PtSetObject>();
        scan->setDTrafoOut(Mat4d<double>::translation(scanner));
        const auto dataBase = make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan,
                                                             wall(Vec3() - scanner, 3, {200, 0, 0}).octree());
        // A database without a grid keeps the placement that it was given.
        dataBase->setTrafoToGlobal(Mat4d<double>::translation(scanner));
        scan->setOwnDataBase(dataBase);
        add(scan);
        Yx::SyncAll();
        view.frame();
    }

    Vec2i pixelAt(const Vec3& point) const
    {
        const SVec2d<double> window = windowOf(point);
        return {int(window.x), int(window.y)};
    }
};

TEST_F(ScanDepthPickByTools, AMeasurementStoresItsPointsOnTheWall)
{
    const auto measuring = make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false);
    view.host->setEventHandler(measuring);
    click(pixelAt({0, 0, 0}));
    click(pixelAt({0.5, 0, 0.5}));
    ASSERT_EQ(measuring->getMeasuredPoints().size(), 2u);
    for (const Vec3f& point : measuring->getMeasuredPoints())
        EXPECT_NEAR(point.y, 0, 0.002) << point.x << ", " << point.z;
}

TEST_F(ScanDepthPickByTools, AnAlignmentPointIsPickedOnTheWall)
{
    const auto [hit, point] = pickAlignmentPoint(pixelAt({0.3, 0, -0.2}), &view.ogl());
    ASSERT_TRUE(hit);
    EXPECT_NEAR(point.y, 0, 0.002);
}

TEST_F(ScanDepthPick, AMeasurementBetweenTheLargePointsOfASparseObliqueWallStaysOnIt)
{
    _3Models::context()->changeScanPointSettings(&view.ogl(), [](ScanPointSettings& settings) {
        settings.pointSizeMode = PointSizeMode::Physical;
        settings.physicalPointSize = 0.5f;
    });
    const Wall sparse{10, 0.3, std::numbers::pi / 3};
    const auto [normal, onPlane] = addWall(sparse);
    const auto measuring = make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false);
    view.host->setEventHandler(measuring);
    // Halfway between two points along the wall, where only their discs are drawn.
    const Vec3 across(std::cos(sparse.turn), std::sin(sparse.turn), 0);
    for (const Vec3 between : {onPlane + across * 0.15, onPlane - across * 0.45 + Vec3(0, 0, 0.3)}) {
        const SVec2d<double> window = windowOf(between);
        click({int(std::lround(window.x)), int(std::lround(window.y))});
    }
    ASSERT_EQ(measuring->getMeasuredPoints().size(), 2u);
    for (const Vec3f& point : measuring->getMeasuredPoints())
        EXPECT_LT(std::abs((Vec3(point) - onPlane).dot(normal)), 0.01) << point.x << ", " << point.y << ", " << point.z;
}

/// The corner of a hall as three scanners see it from near the middle: a floor 1.6 m below the eye and a wall 12 m
/// ahead, points 3 cm apart across the view and, on the floor, 20 cm apart along it, shared out among the scans.
struct HallCorner : ScanUser {
    static constexpr double Across = 0.03, Along = 0.2, Floor = -1.6, Wall = 2;

    HallCorner()
    {
        std::array<Yx::MemoryCloud, 3> scans;
        int next = 0;
        const auto share = [&](const Vec3& point, Rgb8 color) {
            scans[size_t(next++ % 3)].points.push_back({point, color});
        };
        for (double x = -4; x <= 4; x += Across) {
            for (double y = Wall - 10; y < Wall; y += Along)
                share({x, y, Floor}, {0, 0, 200});
            for (double z = Floor; z <= Floor + 4; z += Across)
                share({x, Wall, z}, {200, 0, 0});
        }
        // Scanned from where the camera stands, too far for the measuring tool to snap to the corner's points.
        const Vec3 scanner(Start);
        for (auto& cloud : scans) {
            for (auto& point : cloud.points)
                point.position -= scanner;
            const auto scan = make<Yx::PtSetObject>();
            scan->setDTrafoOut(Mat4d<double>::translation(scanner));
            const auto dataBase = make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, cloud.octree());
            dataBase->setTrafoToGlobal(Mat4d<double>::translation(scanner));
            scan->setOwnDataBase(dataBase);
            add(scan);
        }
        Yx::SyncAll();
        view.frame();
    }

    /// How far the point lies from the scanned surfaces.
    static double offTheScan(const Vec3f& point)
    {
        const double fromFloor = std::hypot(point.z - Floor, std::max(0.0, point.y - Wall));
        const double fromWall = std::hypot(point.y - Wall, std::max(0.0, Floor - point.z));
        return std::min(fromFloor, fromWall);
    }
};

TEST_F(HallCorner, AMeasurementOnTheEdgeOfTheFloorFindsScanPointsWhateverTheEffect)
{
    const SVec2d<double> corner = windowOf({0.3, Wall, Floor});
    for (const bool clearView : {false, true}) {
        SCOPED_TRACE(clearView ? "clear view" : "no effect");
        view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, clearView);
        view.frame();
        const auto measuring = make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false);
        view.host->setEventHandler(measuring);
        // Up two slants from the floor in front of the wall to the wall above it.
        for (const int column : {0, 3}) {
            for (int row = -4; row <= 4; ++row)
                click({int(corner.x) + column + row, int(corner.y) + row});
        }
        for (const Vec3f& point : measuring->getMeasuredPoints())
            EXPECT_LT(offTheScan(point), 0.002) << point.x << ", " << point.y << ", " << point.z;
        EXPECT_GE(measuring->getMeasuredPoints().size(), 12u);
        tap(Yx::Key::Escape);
    }
}

} // namespace
} // namespace Yx3d
