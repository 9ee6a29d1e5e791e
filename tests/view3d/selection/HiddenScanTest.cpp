/*
 * Checks that a scan hidden in the view is left alone by the polygon, the brush and the delete
 * command. The fixture writes two parallel walls into one PTX file, imports it, and hides the near
 * wall; the tests then edit through it and compare the point counts of both. One test also saves
 * the model and loads it into a second context to see that the counts survive.
 */
#include "SelectionTest.h"

#include "points/scan/ScanImport.h"
#include "storage/ModelStorage.h"
#include "view3d/selection/SelectBrush3dHandler.h"
#include "view3d/selection/SelectPoly3dHandlerNew.h"

#include <sstream>

namespace Yx3d {
namespace {

constexpr int WallPoints = 101; ///< Along each side: a metre at a point every centimetre.

/// One scan of a square metre of wall that faces -y, its points in global coordinates.
std::string ptxWall(double y, Rgb8 color)
{
    std::ostringstream scan;
    scan << WallPoints << '\n' << WallPoints << '\n';
    // Scanner position, axes and matrix are all the identity; any other pose would move the points
    // on import.
    scan << "0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    // Points are written column by column, as PTX orders them. Column 0 lies at x = -0.5 and
    // column 100 at 0.5.
    for (int column = 0; column < WallPoints; ++column) {
        for (int row = 0; row < WallPoints; ++row)
            scan << -0.5 + column * 0.01 << ' ' << y << ' ' << -0.5 + row * 0.01 << " 0.5 " << int(color.r) << ' '
                 << int(color.g) << ' ' << int(color.b) << '\n';
    }
    return scan.str();
}

size_t pointCount(const Yx::PtSetObject& scan)
{
    return Yx::globalPointsOf(*scan.getDataBase()).size();
}

/// Two scans of walls, the near one hidden in the view so that the far one behind it can be edited.
struct HiddenScan : ScanUser {
    HiddenScan()
    {
        // The near wall is written first, and the code below relies on that order when it takes
        // scan 0 as the near one.
        const auto file = folder.write("walls.ptx", ptxWall(-0.5, {200, 0, 0}) + ptxWall(0.5, {0, 200, 0}));
        const auto scans =
            Yx::importPtx(*context, file, {.octree = Yx::OctreeKind::Chunked})->collect<Yx::PtSetObject>();
        Yx::SyncAll();
        near = scans.at(0), far = scans.at(1);
        view.frame();
        view.host->setObjectsVisible({near}, false);
        view.frame();
    }

    /// A polygon over the middle of both walls.
    void selectMiddle()
    {
        useTool<SelectPoly3dHandlerNew>();
        // The corners lie at y = 0, halfway between the walls, so in perspective the polygon
        // covers more of the far wall than of the near one.
        const std::vector<Vec3> corners{{-0.3, 0, -0.3}, {0.3, 0, -0.3}, {0.3, 0, 0.3}, {-0.3, 0, 0.3}};
        for (size_t i = 0; i < corners.size(); ++i) {
            const SVec2d<double> window = windowOf(corners[i]);
            const Vec2i pixel(int(std::lround(window.x)), int(std::lround(window.y)));
            i + 1 < corners.size() ? click(pixel) : doubleClick(pixel);
        }
        tap(Yx::Key::Escape);
    }

    // 101 x 101 = 10201 points in a wall.
    const size_t all = size_t(WallPoints) * WallPoints;
    Yx::TempFolder folder;
    SmartPtr<Yx::PtSetObject> near, far;
};

TEST_F(HiddenScan, AreNeitherSelectedNorDeletedAndStayWholeWhenTheModelIsOpenedAgain)
{
    ASSERT_EQ(view.colorAt({0, 0.5f, 0}), (Rgba8{0, 200, 0, 255})) << "the far wall shows through";
    ASSERT_EQ(pointCount(*near), all);
    selectMiddle();
    ASSERT_TRUE(currentFormula());
    ASSERT_TRUE(run("Selected3d:Delete"));
    EXPECT_EQ(pointCount(*near), all);
    const size_t farKept = pointCount(*far);
    // At most 9200 points may be left, so losing a few at an edge is not enough.
    EXPECT_LT(farKept, all - 1000) << "the shown wall lost its middle";

    const auto file = folder / "walls.Yxmod";
    ASSERT_EQ(Yx::ModelStorage().save(file), Result::Ok);
    const auto reopened = Yx::Models::the()->newContext();
    {
        // Makes the second context current, so that the load goes there. The block ends before the
        // context is removed, so the scope does not outlast it.
        const Yx::CurrentModelScope current(reopened);
        ASSERT_EQ(Yx::ModelStorage().load(file), Result::Ok);
        const auto scans = reopened->root()->collect<Yx::PtSetObject>();
        ASSERT_EQ(scans.size(), 2u);
        EXPECT_EQ(pointCount(*scans[0]), all) << "the hidden wall";
        EXPECT_EQ(pointCount(*scans[1]), farKept);
    }
    Yx::Models::the()->rmContext(reopened->getId());
}

TEST_F(HiddenScan, AreLeftOutOfABrushStrokeAndOfTheCommandsState)
{
    useTool<SelectBrush3dHandler>()->setRadius(0.1f);
    const auto pixelAt = [&](const Vec3& point) {
        const SVec2d<double> window = windowOf(point);
        return Vec2i(int(std::lround(window.x)), int(std::lround(window.y)));
    };
    // The stroke begins at x = -0.2 before the button goes down, then takes ten steps of 0.04 to
    // reach 0.2 on the far wall.
    moveTo(pixelAt({-0.2, 0.5, 0}));
    press(Left);
    for (int step = 1; step <= 10; ++step)
        moveTo(pixelAt({-0.2 + 0.04 * step, 0.5, 0}));
    release(Left);
    ASSERT_TRUE(currentFormula());
    // Looks into the formula itself: the hidden scan may not even be listed among its input
    // states, whatever the deletion does later.
    EXPECT_FALSE(currentFormula()->getPointsInputForFirstRun()->getEvolutionStates().contains(near->getUuid()));
    ASSERT_TRUE(run("Selected3d:Delete"));
    EXPECT_EQ(pointCount(*near), all);
    EXPECT_LT(pointCount(*far), all);
}

} // namespace
} // namespace Yx3d
