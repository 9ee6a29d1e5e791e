/*
 * Checks the highlight that follows the mouse over a scanned wall: the depth pixels inside a
 * sphere around the point under the cursor, and a circle that outlines the sphere. A bare handler
 * is installed as the view's tool, moves are sent through the view or straight to OnMouseMove, and
 * the brush visual is read back. The wall is added and a frame drawn before the tool starts,
 * because the highlight is made from depths that have already been drawn.
 */
#include "SelectionTest.h"

#include "model/ModelContext.h"
#include "points/PointLoadHandler.h"
#include "view3d/selection/SphereHighlightHandler.h"
#include "view3d/selection/_3BrushSelectionVis.h"
#include "view3d/viewer/DepthBufferSelector.h"

namespace Yx3d {
namespace {

constexpr float Radius = 0.5f;

/// Highlights and does nothing else.
struct Highlighter : SphereHighlightHandler {
    // The radius is set before the tool is installed, so the first move already uses it. The using
    // declarations make the sphere's centre and the overlay's state and switches reachable from
    // the tests.
    Highlighter() : SphereHighlightHandler(99) { setRadius(Radius); }
    using SphereHighlightHandler::initOverlay;
    using SphereHighlightHandler::m_centre;
    using SphereHighlightHandler::m_overlayUp;
    using SphereHighlightHandler::removeOverlay;
};

class Highlight : public ScanUser {
protected:
    Highlight() { addScan(wall({0, 0, 0}, 3, {200, 0, 0})); }

    // Camera or viewer settings that the tool should find at its start have to be made before this
    // call.
    SmartPtr<Highlighter> start() { return useTool<Highlighter>(); }
    std::vector<Vec3f> shown(const Highlighter& tool) const { return tool.getBrushVisual()->getPoints(); }
};

TEST_F(Highlight, TheDepthPixelsWithinTheSphereAreShownInScanOrderWithACircleOfItsSize)
{
    const auto tool = start();
    moveTo(Middle);
    const Vec3f centre = tool->m_centre;
    EXPECT_NEAR(centre.y, 0, 0.02);
    const std::vector<Vec3f> points = shown(*tool);
    ASSERT_GT(points.size(), 200u);

    // The same depths, read another way: every pixel of a square that holds the sphere.
    const auto reader = make<DepthBufferSelector>();
    reader->beginUsage(SmartPtr(&view.ogl()), true);
    std::vector<Vec3f> expected = reader->readPixelsFromBuffer(Middle, 100);
    // Keeps what lies within the radius of the tool's own centre. Squared lengths are compared,
    // here against 0.25, which spares a root per pixel.
    std::erase_if(expected, [&](const Vec3f& p) { return (p - centre).squaredLength() > Radius * Radius; });
    // Equal counts and a close partner for the shown points together rule out both missing pixels
    // and stray ones.
    ASSERT_EQ(points.size(), expected.size());
    for (const Vec3f& p : points) {
        const auto nearest = std::ranges::min(expected, {}, [&](const Vec3f& e) { return (e - p).squaredLength(); });
        ASSERT_LT((nearest - p).length(), 0.03f) << "within a pixel of a depth read the other way";
    }
    // Rows from the bottom up, each from left to right.
    for (size_t i = 1; i < points.size(); ++i) {
        // windowOf counts y from the top, so going up the view means that y falls. Half a pixel of
        // tolerance decides whether two points share a row, and within a row x must strictly grow.
        const SVec2d<double> before = windowOf(Vec3(points[i - 1])), now = windowOf(Vec3(points[i]));
        ASSERT_LE(now.y, before.y + 0.5) << i;
        if (std::abs(now.y - before.y) < 0.5) {
            ASSERT_GT(now.x, before.x) << i;
        }
    }

    EXPECT_EQ(tool->getBrushVisual()->getPointsColor(), (Rgba8{255, 255, 0, 160}));
    EXPECT_TRUE(tool->getBrushVisual()->isDrawingCursor());
    double widest = 0;
    for (const Vec3f& p : points)
        widest = std::max(widest, (windowOf(Vec3(p)) - SVec2d<double>(Middle.x, Middle.y)).length());
    // The shown point farthest from the mouse, measured in pixels, is what the circle should just
    // enclose.
    EXPECT_NEAR(double(tool->getCursorRadius()), widest, 2.5);

    if (const char* folder = std::getenv("YX3D_PICTURES"))
        Yx::ImageIO::saveImage(*view.host->takePicture(), std::filesystem::path(folder) / "highlight.png");

    // No wall lies under this corner pixel, so there is no centre for a sphere: circle and points
    // vanish, yet the move still counts as handled.
    moveTo({2, 2});
    EXPECT_FALSE(tool->getBrushVisual()->isDrawingCursor()) << "the background";
    EXPECT_TRUE(shown(*tool).empty());
    EXPECT_TRUE(tool->OnMouseMove(0, {3, 3}));
}

TEST_F(Highlight, ASphereAtTheEdgeReadsOnlyThePixelsInsideTheView)
{
    // The wall fills the view.
    view.lookAt({0, -2, 0}, {0, 0, 0});
    view.frame();
    const auto tool = start();
    // Near the bottom left corner a large part of the sphere falls outside the view. The bounds
    // below allow one pixel of projection error.
    moveTo({1, Size.y - 2});
    const std::vector<Vec3f> points = shown(*tool);
    ASSERT_GT(points.size(), 100u);
    for (const Vec3f& p : points) {
        const SVec2d<double> window = windowOf(Vec3(p));
        ASSERT_TRUE(window.x > -1 && window.x < Size.x + 1 && window.y > -1 && window.y < Size.y + 1);
    }
}

TEST_F(Highlight, WithTheEyeInsideTheSphereThereIsNoOutlineAndNothingIsRead)
{
    const auto tool = start();
    // The eye is 10 m from the wall, so a sphere of 20 m around a wall point contains it and has
    // no outline on the screen.
    tool->setRadius(20);
    EXPECT_TRUE(tool->OnMouseMove(0, Middle));
    EXPECT_EQ(tool->getCursorRadius(), SphereHighlightHandler::UnknownRadius);
    EXPECT_TRUE(shown(*tool).empty());
}

TEST_F(Highlight, WithTheLeftButtonHeldTheMoveIsThePaintersToAnswer)
{
    const auto tool = start();
    EXPECT_TRUE(tool->OnMouseMove(0, Middle));
    // Returning false leaves a move with the button down to a handler derived from this one.
    EXPECT_FALSE(tool->OnMouseMove(Yx::MouseFlag::LeftButton, Middle));
}

TEST_F(Highlight, WithoutHighlightingInTheViewerNothingIsShown)
{
    view.host->setHighlightingEnabled(false);
    const auto tool = start();
    EXPECT_FALSE(tool->OnMouseMove(0, Middle));
    EXPECT_EQ(tool->getBrushVisual()->getNumPoints(), 0u);
}

TEST_F(Highlight, InOverlayModeAMoveDrawsOnlyTheOverlay)
{
    const auto tool = start();
    ASSERT_TRUE(tool->m_overlayUp);
    moveTo(Middle);
    // Draws what the first move left to draw, so that it cannot be mistaken for a full frame asked
    // for by the second.
    view.frame();
    context->getPointLoadHandler()->setDisplayMode(Yx::PointLoadHandler::OverlayOnly);
    moveTo(Middle + Vec2i(3, 0));
    EXPECT_FALSE(view.ogl().isFrameDirty()) << "no full frame";
    context->getPointLoadHandler()->setDisplayMode(Yx::PointLoadHandler::Progressive);
}

TEST_F(Highlight, TheOverlayIsQueuedUnderTheModelLockAndRebuiltAtANewSize)
{
    const auto tool = start();
    tool->removeOverlay();
    ASSERT_FALSE(tool->m_overlayUp);
    const size_t before = countLogged("to UI queue.");
    {
        // While this lock is held the overlay is not built, only queued, which the log line
        // confirms. The scope releases the lock before SyncAll works through the queue.
        const Yx::AllocMain lock;
        tool->initOverlay();
    }
    EXPECT_FALSE(tool->m_overlayUp);
    EXPECT_EQ(countLogged("to UI queue."), before + 1);
    Yx::SyncAll();
    EXPECT_TRUE(tool->m_overlayUp);

    view.host->resize({300, 200});
    tool->OnSize({300, 200});
    // Without the lock the overlay is up again at once, with no SyncAll in between.
    EXPECT_TRUE(tool->m_overlayUp);
    // The move reads the depths of a frame at the new size, for which a tool waits only so long.
    view.frame();
    moveTo({150, 100});
    EXPECT_GT(shown(*tool).size(), 100u);
}

} // namespace
} // namespace Yx3d
