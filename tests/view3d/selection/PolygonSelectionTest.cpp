/*
 * Draws polygons over a scanned wall with simulated mouse and key input and checks which points
 * they select. Scene corners are projected to whole pixels and clicked, and a double click on the
 * last one closes the outline. The selection is mostly judged by its effect: the delete command
 * removes the selected points, and the points shown before and after are compared with an even-odd
 * test of the same polygon in window pixels. The camera must therefore stay put from projecting
 * the corners until the result has been checked.
 */
#include "SelectionTest.h"

#include "view3d/selection/SelectPoly3dHandlerNew.h"
#include "view3d/shapes/_3Polygon2d.h"

namespace Yx3d {
namespace {

using Polygon = std::vector<SVec2d<double>>;

/// A U on the near wall: its notch reaches down from the top.
const std::vector<Vec3> UCorners{{-1, 0, -1},    {1, 0, -1},      {1, 0, 1},    {0.4, 0, 1},
                                 {0.4, 0, -0.2}, {-0.4, 0, -0.2}, {-0.4, 0, 1}, {-1, 0, 1}};

struct PolygonSelection : ScanUser {
    PolygonSelection()
    {
        near = addScan(wall({0, 0, 0}, 3, {200, 0, 0}));
        useTool<SelectPoly3dHandlerNew>();
    }

    // Clicks land on whole pixels, so rounding moves a projected corner by up to half a pixel
    // along x and y. Comparisons against these pixels need a margin for that.
    std::vector<Vec2i> pixelsOf(const std::vector<Vec3>& corners) const
    {
        std::vector<Vec2i> pixels;
        for (const Vec3& corner : corners) {
            const SVec2d<double> window = windowOf(corner);
            pixels.push_back({int(std::lround(window.x)), int(std::lround(window.y))});
        }
        return pixels;
    }

    /// Clicks the corners and closes the polygon with a double click on the last.
    void clickPolygon(const std::vector<Vec2i>& corners)
    {
        // The last corner is left to the double click, which both adds it and closes the polygon.
        // The list must not be empty, since back() needs an element.
        for (size_t i = 0; i + 1 < corners.size(); ++i)
            click(corners[i]);
        doubleClick(corners.back());
    }

    /// Deletes what is selected and tells which points of the near wall went, checked against the polygon wherever
    /// a point lies clear of its edges. The scene lies `offset` from the global coordinates.
    PointKeys deleteAndCheck(const std::vector<Vec2i>& corners, const Vec3& offset = {})
    {
        Polygon polygon;
        for (Vec2i corner : corners)
            polygon.emplace_back(corner.x, corner.y);
        const PointKeys before = shownPoints(*near);
        EXPECT_TRUE(run("Selected3d:Delete"));
        const PointKeys after = shownPoints(*near);
        size_t checked = 0, inside = 0;
        for (const auto& key : before) {
            // Keys count tenths of a millimetre in global coordinates, so 12345 means 1.2345 m.
            // windowOf expects scene coordinates, hence the subtraction of the offset.
            const Vec3 point = Vec3(key[0] * 1e-4, key[1] * 1e-4, key[2] * 1e-4) - offset;
            const SVec2d<double> window = windowOf(point);
            if (edgeDistance(polygon, window) < 1.5)
                continue;
            ++checked;
            const bool selected = isInside(polygon, window);
            inside += selected;
            EXPECT_EQ(after.contains(key), !selected) << point.x << ", " << point.z;
            // One mismatch is enough: the wall has 301 x 301 points, and a wrong selection could
            // otherwise report thousands of them.
            if (after.contains(key) == selected)
                break;
        }
        // Without these counts the test would also pass if the polygon missed the wall or the
        // margin left nothing to compare.
        EXPECT_GT(checked, before.size() / 2);
        EXPECT_GT(inside, 1000u);
        PointKeys gone;
        std::ranges::set_difference(before, after, std::inserter(gone, gone.end()));
        return gone;
    }

    // The cast is unchecked, so this may be called only while the polygon tool is the view's
    // handler. After the Escape that leaves the tool, the handler has to be asked for its type
    // instead.
    SelectPoly3dHandlerNew& tool() const { return static_cast<SelectPoly3dHandlerNew&>(*handler()); }

    SmartPtr<Yx::PtSetObject> near;
};

TEST_F(PolygonSelection, AConcaveOneSelectsTheSamePointsEitherWayRoundAndNoneInItsNotch)
{
    const std::vector<Vec2i> corners = pixelsOf(UCorners);
    clickPolygon(corners);
    ASSERT_TRUE(currentFormula());
    const PointKeys clockwise = deleteAndCheck(corners);
    // In key units this is |x| < 0.3 m and z > 0, which keeps 0.1 m from the notch's sides at 0.4
    // and 0.2 m from its floor at -0.2.
    EXPECT_TRUE(std::ranges::none_of(clockwise, [](const auto& key) { return std::abs(key[0]) < 3000 && key[2] > 0; }))
        << "the notch is kept";

    // Brings the points back, so that the second round starts from the same cloud and its result
    // can be compared with the first.
    ASSERT_TRUE(run("Selected3d:UndoDelete"));
    const std::vector<Vec2i> reversed(corners.rbegin(), corners.rend());
    clickPolygon(reversed);
    EXPECT_EQ(deleteAndCheck(reversed), clockwise);
}

TEST_F(PolygonSelection, SelectsWhatItShowsInAModelFarFromTheMapsOrigin)
{
    // Single precision holds 5,000,000.5 and 5,000,001.0, which would shift the selection by 0.2.
    const Vec3 offset(5'000'000.7, 5'000'000.7, 5'000'000.7);
    // Model and scan get the same translation, which the scene then carries as its parent
    // translation. UCorners thus remain valid scene coordinates, while the shown points come back
    // 5,000,000.7 further along x, y and z.
    model->setDTrafoOut(Mat4d<double>::translation(offset));
    near->getDataBase()->setTrafoToGlobal(Mat4d<double>::translation(offset));
    Yx::SyncAll();
    view.frame();
    ASSERT_EQ(view.scene().getParentTranslation(), offset);
    const std::vector<Vec2i> corners = pixelsOf(UCorners);
    clickPolygon(corners);
    ASSERT_TRUE(currentFormula());
    deleteAndCheck(corners, offset);
}

TEST_F(PolygonSelection, TwoDistinctCornersSelectNothingAndTheDoubleClicksReleaseAddsNoCorner)
{
    const std::vector<Vec2i> corners = pixelsOf(UCorners);
    click(corners[0]);
    doubleClick(corners[1]);
    ASSERT_TRUE(currentFormula());
    // A line encloses no area, so closing it still yields a formula, but one with an empty
    // selection. Three corners further down make a triangle that does hold points.
    EXPECT_TRUE(currentFormula()->getSelection()->isEmpty());
    EXPECT_TRUE(tool().getCorners().empty());

    click(corners[0]);
    click(corners[1]);
    doubleClick(corners[2]);
    EXPECT_TRUE(tool().getCorners().empty());
    EXPECT_FALSE(currentFormula()->getSelection()->isEmpty());
}

TEST_F(PolygonSelection, EscapeFirstEmptiesThePolygonAndThenLeaves)
{
    const std::vector<Vec2i> corners = pixelsOf(UCorners);
    click(corners[0]);
    click(corners[1]);
    // Moving on after two clicks brings up the overlay without adding a third corner.
    moveTo(corners[2]);
    ASSERT_EQ(tool().getCorners().size(), 2u);
    ASSERT_TRUE(tool().getOverlay()->getVisibleFlg());

    tap(Yx::Key::Escape);
    ASSERT_TRUE(isA<SelectPoly3dHandlerNew>(handler().get()));
    EXPECT_TRUE(tool().getCorners().empty());
    EXPECT_FALSE(tool().getOverlay()->getVisibleFlg());
    tap(Yx::Key::Escape);
    EXPECT_FALSE(isA<SelectPoly3dHandlerNew>(handler().get()));
    EXPECT_FALSE(currentFormula());
}

TEST_F(PolygonSelection, ACameraTurnKeepsTheCornersOnTheirScenePoints)
{
    const std::vector<Vec2i> corners = pixelsOf(UCorners);
    click(corners[0]);
    click(corners[1]);
    click(corners[2]);
    view.lookAt(Vec3(Start), {0.5, 0, 0.3});
    Yx::SyncAll();
    ASSERT_EQ(tool().getCorners().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const SVec2d<double> now = windowOf(UCorners[i]), corner = tool().getCorners()[i];
        EXPECT_NEAR(corner.x, now.x, 1.5);
        EXPECT_NEAR(corner.y, now.y, 1.5);
    }
    // Corners left at their old pixels would pass the loop above if the view had not changed, so a
    // shift of more than 10 pixels is required.
    EXPECT_GT(std::abs(tool().getCorners()[0].x - corners[0].x), 10) << "the camera has turned";
}

} // namespace
} // namespace Yx3d
