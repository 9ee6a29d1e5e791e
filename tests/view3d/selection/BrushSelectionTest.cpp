#include "SelectionTest.h"

#include "view3d/selection/SelectBrush3dHandler.h"
#include "view3d/selection/_3BrushSelectionVis.h"

#include <numbers>

namespace Yx3d {
namespace {

constexpr Rgb8 NearRed{200, 0, 0}, FarGreen{0, 200, 0};

struct Brush : ScanUser {
    Brush()
    {
        near = addScan(wall({0, 0, 0}, 3, NearRed));
        far = addScan(wall({0, 1, 0}, 6, FarGreen));
        // Whatever an earlier brush of this process left, each test starts with the first brush's radius.
        make<SelectBrush3dHandler>()->setRadius(0.1f);
    }

    /// The pixel that shows the point.
    Vec2i pixelAt(const Vec3& point) const
    {
        const SVec2d<double> window = windowOf(point);
        return {int(std::floor(window.x)), int(std::floor(window.y))};
    }

    /// Paints from one point of the near wall to another, in small steps.
    void stroke(const Vec3& from, const Vec3& to, int steps = 20, bool moveFirst = true)
    {
        if (moveFirst)
            moveTo(pixelAt(from));
        press(Left);
        for (int step = 1; step <= steps; ++step)
            moveTo(pixelAt(from + (to - from) * (double(step) / steps)));
        release(Left);
    }

    /// How far a point of the near wall lies from the segment.
    static double distanceToSegment(const Vec3& p, const Vec3& a, const Vec3& b)
    {
        const Vec3 along = b - a;
        const double t = std::clamp((p - a).dot(along) / along.squaredLength(), 0.0, 1.0);
        return (p - (a + along * t)).length();
    }

    SelectBrush3dHandler& brush() const { return static_cast<SelectBrush3dHandler&>(*handler()); }

    Yx::Frame paintAcross(Vec2i from, Vec2i to, int spacing);
    static std::vector<double> goneAlong(const PointKeys& before, const PointKeys& after, const Vec3& from,
                                         const Vec3& to, double core);

    /// Deletes a stroke across the near wall and checks what went; the scene lies `offset` from the global origin.
    void strokeAndCheck(const Vec3& offset);

    SmartPtr<Yx::PtSetObject> near, far;
};

TEST_F(Brush, AStrokeSelectsThePointsWithinItsRadiusOfThePathAndNoneBehind)
{
    // Single precision holds 5,000,000.5 and 5,000,001.0, which would shift the stroke by 0.2.
    for (const Vec3 offset : {Vec3(), Vec3(5'000'000.7, 5'000'000.7, 5'000'000.7)}) {
        SCOPED_TRACE(testing::Message() << "the scene " << offset.x << " from the global origin on each axis");
        model->setDTrafoOut(Mat4d<double>::translation(offset));
        near->getDataBase()->setTrafoToGlobal(Mat4d<double>::translation(offset));
        far->getDataBase()->setTrafoToGlobal(Mat4d<double>::translation(offset));
        Yx::SyncAll();
        view.frame();
        ASSERT_EQ(view.scene().getParentTranslation(), offset);
        strokeAndCheck(offset);
        ASSERT_TRUE(run("Selected3d:UndoDelete"));
    }
}

void Brush::strokeAndCheck(const Vec3& offset)
{
    useTool<SelectBrush3dHandler>();
    const Vec3 from(-0.5, 0, 0), to(0.5, 0, 0);
    const PointKeys nearBefore = shownPoints(*near), farBefore = shownPoints(*far);
    stroke(from, to);
    ASSERT_TRUE(currentFormula());
    ASSERT_TRUE(run("Selected3d:Delete"));

    const PointKeys nearAfter = shownPoints(*near);
    EXPECT_EQ(shownPoints(*far), farBefore);
    // The stroke runs through the centres of the pixels that show its ends, which lie up to half a pixel's diagonal
    // from them.
    const double halfDiagonal = view.camera()->getWidth(float(-Start.y)) / Size.x * std::numbers::sqrt2 / 2;
    size_t inCore = 0, keptInCore = 0;
    for (const auto& key : nearBefore) {
        const Vec3 point = Vec3(key[0] * 1e-4, key[1] * 1e-4, key[2] * 1e-4) - offset;
        const double distance = distanceToSegment(point, from, to);
        if (!nearAfter.contains(key)) {
            ASSERT_LE(distance, 0.1 + halfDiagonal) << point.x << ", " << point.z;
        }
        if (distance < 0.08 && std::abs(point.x) < 0.45)
            ++inCore, keptInCore += nearAfter.contains(key);
    }
    EXPECT_GT(inCore, 1000u);
    EXPECT_LT(keptInCore, inCore / 20) << "nearly all points well inside the stroke are selected";
}

/// A hand's stroke: mouse events so many pixels apart, each of them after the view has shown the last. Returns what
/// the view showed before the button went up.
Yx::Frame Brush::paintAcross(Vec2i from, Vec2i to, int spacing)
{
    moveTo(from);
    view.frame();
    press(Left);
    const int length = int(std::lround((to - from).length()));
    for (int done = spacing; done < length + spacing; done += spacing) {
        const double t = std::min(1.0, double(done) / length);
        moveTo({int(std::lround(from.x + (to.x - from.x) * t)), int(std::lround(from.y + (to.y - from.y) * t))});
        view.frame();
    }
    Yx::Frame shown = view.frame();
    release(Left);
    return shown;
}

/// The share of the near wall's points within `core` of the segment that are gone, in bins of 5 cm along it.
std::vector<double> Brush::goneAlong(const PointKeys& before, const PointKeys& after, const Vec3& from, const Vec3& to,
                                     double core)
{
    constexpr double Bin = 0.05;
    const Vec3 along = to - from;
    const size_t bins = size_t(std::floor(along.length() / Bin));
    std::vector<int> all(bins), gone(bins);
    for (const auto& key : before) {
        const Vec3 point(key[0] * 1e-4, key[1] * 1e-4, key[2] * 1e-4);
        const double t = (point - from).dot(along) / along.squaredLength();
        if (t < 0 || t >= 1 || distanceToSegment(point, from, to) > core)
            continue;
        const size_t bin = std::min(bins - 1, size_t(t * along.length() / Bin));
        ++all[bin], gone[bin] += !after.contains(key);
    }
    std::vector<double> shares;
    for (size_t bin = 0; bin < bins; ++bin)
        shares.push_back(all[bin] ? double(gone[bin]) / all[bin] : 0.0);
    return shares;
}

TEST_F(Brush, AStrokeSelectsAnUnbrokenBandWhateverTheSpeedOfTheMouse)
{
    const Vec3 from(-1, 0, 0.3), to(1, 0, 0.3);
    const PointKeys nearBefore = shownPoints(*near), farBefore = shownPoints(*far);
    for (const int spacing : {1, 4, 20}) {
        SCOPED_TRACE(testing::Message() << "mouse events " << spacing << " px apart");
        useTool<SelectBrush3dHandler>();
        const Vec2i start = pixelAt(from), end = pixelAt(to);
        const Yx::Frame shown = paintAcross(start, end, spacing);
        // The red wall under the highlight's (255, 255, 0) at 0.6.
        std::vector<int> unmarked;
        for (int x = start.x; x <= end.x; ++x) {
            if (shown.at(x, start.y).g < 120)
                unmarked.push_back(x - start.x);
        }
        EXPECT_THAT(unmarked, testing::IsEmpty()) << "pixels along the stroke that show no selection";
        ASSERT_TRUE(currentFormula());
        ASSERT_TRUE(run("Selected3d:Delete"));
        const PointKeys nearAfter = shownPoints(*near);
        EXPECT_EQ(shownPoints(*far), farBefore);
        // The ends lie half a bin inside, as the pixels of the events round them.
        const auto shares = goneAlong(nearBefore, nearAfter, from + Vec3(0.025, 0, 0), to - Vec3(0.025, 0, 0), 0.05);
        for (size_t bin = 0; bin < shares.size(); ++bin)
            EXPECT_GT(shares[bin], 0.9) << "at " << from.x + 0.025 + 0.05 * double(bin) << " m";
        for (const auto& key : nearBefore) {
            const Vec3 point(key[0] * 1e-4, key[1] * 1e-4, key[2] * 1e-4);
            if (!nearAfter.contains(key)) {
                ASSERT_LE(distanceToSegment(point, from, to), 0.1 + 0.02) << point.x << ", " << point.z;
            }
        }
        ASSERT_TRUE(run("Selected3d:UndoDelete"));
    }
}

TEST_F(Brush, AStrokeOverTheEdgeOfASurfaceStopsAtItAndSelectsNothingOfTheWallBehind)
{
    // The near wall ends at x = 1.5; the far one, a metre behind, goes on to 3.
    const Vec3 from(0.6, 0, -0.4), to(2.6, 0, -0.4);
    const PointKeys nearBefore = shownPoints(*near), farBefore = shownPoints(*far);
    for (const int spacing : {1, 4, 20}) {
        SCOPED_TRACE(testing::Message() << "mouse events " << spacing << " px apart");
        useTool<SelectBrush3dHandler>();
        paintAcross(pixelAt(from), pixelAt(to), spacing);
        ASSERT_TRUE(currentFormula());
        ASSERT_TRUE(run("Selected3d:Delete"));
        EXPECT_EQ(shownPoints(*far), farBefore) << "the stroke went on over the wall behind";
        const auto shares =
            goneAlong(nearBefore, shownPoints(*near), from + Vec3(0.025, 0, 0), {1.425, 0, from.z}, 0.05);
        for (size_t bin = 0; bin < shares.size(); ++bin)
            EXPECT_GT(shares[bin], 0.9) << "at " << from.x + 0.025 + 0.05 * double(bin) << " m";
        ASSERT_TRUE(run("Selected3d:UndoDelete"));
    }
}

TEST_F(Brush, APressBeforeAnySurfaceWasUnderTheCursorStillStartsAStroke)
{
    const Vec3 from(-0.3, 0, 0.2), to(0.3, 0, 0.2);
    Yx::InputState::setCursorPos(view.surface->clientToScreen(pixelAt(from)));
    useTool<SelectBrush3dHandler>();
    ASSERT_EQ(brush().getCursorRadius(), SphereHighlightHandler::UnknownRadius);
    stroke(from, to, 12, false);
    ASSERT_TRUE(currentFormula());
    EXPECT_FALSE(currentFormula()->getSelection()->isEmpty());
}

TEST_F(Brush, TheRadiusStepsByTheWheelWithinItsLimitsAndCarriesOverToTheNextBrush)
{
    const float start = SelectBrush3dHandler::getLastRadius();
    {
        const auto tool = useTool<SelectBrush3dHandler>();
        moveTo(Middle);
        EXPECT_FLOAT_EQ(tool->getRadius(), start);
        turnWheel(120);
        EXPECT_NEAR(tool->getRadius(), start + 0.001f, 1e-6);
        press(Yx::Key::Shift);
        turnWheel(-120);
        release(Yx::Key::Shift);
        EXPECT_NEAR(tool->getRadius(), start - 0.049f, 1e-6);
        const unsigned small = tool->getCursorRadius();
        for (int notch = 0; notch < 60; ++notch)
            turnWheel(-120);
        EXPECT_FLOAT_EQ(tool->getRadius(), 0.001f);
        EXPECT_LT(tool->getCursorRadius(), small);

        press(Left);
        turnWheel(120);
        EXPECT_FLOAT_EQ(tool->getRadius(), 0.001f) << "a notch while painting changes nothing";
        release(Left);
        for (int notch = 0; notch < 30; ++notch) {
            press(Yx::Key::Shift);
            turnWheel(120);
            release(Yx::Key::Shift);
        }
        EXPECT_FLOAT_EQ(tool->getRadius(), 1.0f);
        turnWheel(-120);
        tap(Yx::Key::Escape);
        EXPECT_FALSE(isA<SelectBrush3dHandler>(handler().get()));
    }
    Yx::SyncAll();
    EXPECT_NEAR(make<SelectBrush3dHandler>()->getRadius(), 0.999f, 1e-6);
}

TEST_F(Brush, TheHighlightTakesTheColourOfTheSelectionMode)
{
    const auto tool = useTool<SelectBrush3dHandler>();
    const std::pair<Yx::SelectionMode, Rgba8> table[] = {
        {Yx::SelectionMode::New, {255, 255, 0, 160}},       {Yx::SelectionMode::Replace, {255, 255, 0, 160}},
        {Yx::SelectionMode::Add, {0, 255, 128, 160}},       {Yx::SelectionMode::Remove, {255, 128, 0, 160}},
        {Yx::SelectionMode::Intersect, {0, 128, 255, 160}},
    };
    for (const auto& [mode, color] : table) {
        app->setCurrentSelectionMode(mode);
        moveTo(Middle + Vec2i(int(mode), 0));
        EXPECT_EQ(tool->getHighlightColor(), color) << int(mode);
    }
    app->setCurrentSelectionMode(Yx::SelectionMode::New);
}

TEST_F(Brush, TheHoveredPointsAndTheCursorAreDrawnOverTheFrozenPicture)
{
    app->setCurrentSelectionMode(Yx::SelectionMode::Remove);
    const auto tool = useTool<SelectBrush3dHandler>();
    const Vec2i spot = pixelAt({0.2, 0, 0.2});
    moveTo(spot);
    // A pixel of the depths holds the point nearest to the eye: the wall's 1 cm are a quarter of a pixel here.
    ASSERT_GT(tool->getBrushVisual()->getNumPoints(), 10u);
    const Rgba8 shown = view.frame().at(spot.x, spot.y);
    // The points in (255, 128, 0) at 0.4 over the wall, then the red disc at 0.1 over that.
    const auto blend = [](double under, double over, double alpha) { return under * (1 - alpha) + over * alpha; };
    EXPECT_NEAR(shown.r, blend(blend(NearRed.r, 255, 0.4), 255, 0.1), 3);
    EXPECT_NEAR(shown.g, blend(blend(NearRed.g, 128, 0.4), 0, 0.1), 3);
    EXPECT_NEAR(shown.b, 0, 3);

    moveTo({5, 5});
    EXPECT_FALSE(tool->getBrushVisual()->isDrawingCursor()) << "no surface under the cursor";
    EXPECT_EQ(tool->getBrushVisual()->getNumPoints(), 0u);
    app->setCurrentSelectionMode(Yx::SelectionMode::New);
}

TEST_F(Brush, AMiddleClickClearsTheSelectionAndWithoutOneReportsFalse)
{
    useTool<SelectBrush3dHandler>();
    moveTo(Middle);
    EXPECT_FALSE(handler()->OnMButtonDown(0, Middle));
    stroke({-0.2, 0, 0}, {0.2, 0, 0}, 8);
    ASSERT_TRUE(currentFormula());
    EXPECT_TRUE(handler()->OnMButtonDown(0, Middle));
    EXPECT_FALSE(currentFormula());
}

} // namespace
} // namespace Yx3d
