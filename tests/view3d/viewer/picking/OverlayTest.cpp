/*
 * Drives the overlay buttons and the scale bar with simulated mouse events and a manual clock,
 * then checks opacity, the commands run and the pixels drawn. Recorder commands note their titles
 * in a list shared with the fixture, which takeCommands() empties, so each check sees what ran
 * since the last one. Fades move on when the test advances the clock.
 */
#include "model/Command.h"
#include "model/LengthConverter.h"
#include "support/ViewFixture.h"
#include "view3d/viewer/overlay/OverlayImagesManager.h"
#include "view3d/viewer/overlay/OverviewOverlays.h"
#include "view3d/viewer/overlay/ScaleOverlay.h"

#include <gmock/gmock.h>
#include <list>

namespace Yx3d {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Recorder : public Yx::Command {
public:
    Recorder(const String& name, std::vector<String>& ran) : Command("Overview:" + name, name), m_ran(ran) {}
    SmartPtr<Yx::Object> execute(const Yx::StateContext&) override
    {
        m_ran.push_back(getTitle());
        return nullptr;
    }

private:
    // A reference to the fixture's list, which therefore has to outlive the command.
    std::vector<String>& m_ran;
};

class Overlays : public OneView {
protected:
    Overlays()
    {
        for (const char* name : {"SetCamDirMode#Top", "SetCamDirMode#Left", "ShowGrid", "HideGrid", "ViewAll"})
            m_commands.emplace_back(name, m_ran);
    }

    template <class T, class... Args>
    SmartPtr<T> show(Args... args)
    {
        const auto overlay = make<T>(args...);
        view.ogl().addOverlay(overlay);
        view.ogl().update(true);
        return overlay;
    }

    /// The window's pixel for a point in a top-level overlay.
    static Vec2i pixelIn(const OverlayImage& overlay, Vec2i point)
    {
        // Overlay positions count from the bottom of the 240-pixel window, mouse positions from
        // the top, so y is flipped.
        return {overlay.getLocPosition().x + point.x, 240 - overlay.getLocPosition().y - point.y};
    }
    std::vector<String> takeCommands() { return std::exchange(m_ran, {}); }

    static constexpr Vec2i OnIcon{17, 17}, OnBorder{1, 1}, Away{-50, -50};
    Yx::ManualClock clock;
    OverlayImagesManager& manager = view.ogl().getOverlays();

private:
    std::vector<String> m_ran;
    // A list never moves its elements, so the commands keep their addresses as more are added. It
    // is declared after m_ran and so destroyed before it.
    std::list<Recorder> m_commands;
};

TEST_F(Overlays, AButtonFadesInWhenTheMouseIsNearAndOutAfterADelay)
{
    const auto button = show<OverviewGridOverlay>();
    const Vec2i icon = pixelIn(*button, OnIcon);
    const int faint = view.frame().at(icon.x, icon.y).b;

    manager.onMouseMove(0, pixelIn(*button, OnBorder));
    clock.advance(0.61);
    // Opacity goes from 0.2 to 1 in 1.5 seconds. At 0.61 it has the value for 0.6, which is 0.52,
    // so it moves in steps.
    EXPECT_NEAR(button->getAlpha(), 0.2 + 0.8 * 0.6 / 1.5, 1e-4);
    clock.advance(1);
    EXPECT_TRUE(manager.allFadedIn());
    EXPECT_FALSE(manager.isTimerActive());
    EXPECT_GT(faint, 0);
    // Full opacity is five times the faint 0.2, and so is the blue of the icon.
    EXPECT_NEAR(view.frame().at(icon.x, icon.y).b, 5 * faint, 5);

    manager.onMouseMove(0, pixelIn(*button, Away));
    clock.advance(0.99);
    EXPECT_EQ(button->getAlpha(), 1);
    clock.advance(0.62);
    // Of the 1.61 seconds since the mouse left, the first is the delay and 0.6 count for the fade.
    EXPECT_NEAR(button->getAlpha(), 1 - 0.8 * 0.6 / 1.5, 1e-4);
    clock.advance(1);
    EXPECT_TRUE(manager.allFadedOut());
    EXPECT_FALSE(manager.isTimerActive());
}

TEST_F(Overlays, AFadeThatIsReversedGoesOnFromWhereItIs)
{
    const auto button = show<OverviewGridOverlay>();
    manager.onMouseMove(0, pixelIn(*button, OnBorder));
    clock.advance(0.6001);
    manager.onMouseMove(0, pixelIn(*button, Away));
    clock.advance(0.9);
    // The fade in had reached 0.52, and the delay of one second holds it there. At 1.21 seconds,
    // 0.2 of fading out have passed.
    EXPECT_NEAR(button->getAlpha(), 0.52, 1e-3);
    clock.advance(0.31);
    EXPECT_NEAR(button->getAlpha(), 0.52 - 0.8 * 0.2 / 1.5, 1e-3);
}

TEST_F(Overlays, OnlyOpaquePixelsHoverAndClick)
{
    const auto button = show<OverviewGridOverlay>();
    // Adding the button already runs the command for its initial state.
    EXPECT_THAT(takeCommands(), ElementsAre("HideGrid"));
    const Vec2i transparentCorner = pixelIn(*button, {5, 5}), icon = pixelIn(*button, OnIcon);

    manager.onMouseMove(0, transparentCorner);
    manager.onLButtonDown(0, transparentCorner);
    EXPECT_EQ(button->getDisplayState(), OverlayImage::MOUSE_NEAR);
    EXPECT_FALSE(manager.isClickableAt(transparentCorner));
    EXPECT_THAT(takeCommands(), IsEmpty());

    manager.onMouseMove(0, icon);
    // On the icon itself the button is opaque at once, without the clock moving.
    EXPECT_EQ(button->getAlpha(), 1);
    EXPECT_FALSE(manager.onLButtonDown(0, icon));
    manager.onLButtonDown(0, icon);
    EXPECT_THAT(takeCommands(), ElementsAre("ShowGrid", "HideGrid"));
}

TEST_F(Overlays, TheCubesFacesAreRadioButtons)
{
    const auto cube = show<OverviewCameraDirectionModeOverlay>();
    const auto faces = cube->getChildren();
    std::vector<Vec2i> places;
    std::ranges::transform(faces, std::back_inserter(places), &OverlayImage::getLocPosition);
    EXPECT_EQ(cube->getSize(), Vec2i(82, 82));
    EXPECT_THAT(places, ElementsAre(Vec2i(29, 29), Vec2i(5, 35), Vec2i(53, 23), Vec2i(15, 9), Vec2i(43, 49)));
    EXPECT_THAT(takeCommands(), ElementsAre("SetCamDirMode#Top"));

    const Vec2i top = pixelIn(*cube, {41, 41}), left = pixelIn(*cube, {17, 47});
    manager.onMouseMove(0, left);
    EXPECT_TRUE(cube->isFadedIn());
    for (const Vec2i pixel : {top, left, left, top})
        manager.onLButtonDown(0, pixel);
    // Four clicks run two commands, because a click on the face that is active already does
    // nothing.
    EXPECT_THAT(takeCommands(), ElementsAre("SetCamDirMode#Left", "SetCamDirMode#Top"));
    EXPECT_EQ(faces[1]->getOperationState(), OverlayImage::DEACTIVATED);
}

TEST_F(Overlays, TheyKeepToTheirCorner)
{
    const auto button = show<OverviewViewAllOverlay>(OverlayImage::TOP_RIGHT, Vec2i(-40, -40));
    view.host->resize({200, 100});
    EXPECT_EQ(button->getLocPosition(), Vec2i(160, 60));
    // The icon's point (17, 17) from the corner (160, 60): x is 160 + 17, y is 100 - 60 - 17.
    EXPECT_TRUE(manager.isClickableAt({177, 23}));
    EXPECT_FALSE(isBlack(view.frame().at(177, 23)));
}

TEST_F(Overlays, TheScaleRoundsDownInTheUsersUnits)
{
    const ScaleOverlay scale({100, 30}, {}, OverlayImage::BOTTOM_LEFT);
    const auto barFor = [&](double metresPerPixel) {
        const auto bar = scale.barFor(metresPerPixel);
        return bar ? bar->label + ", " + std::to_string(bar->pixels) : "none";
    };
    // 20 m take 54.05 pixels, cut to 54; 50 m would take 135, more than the overlay's width of
    // 100.
    EXPECT_EQ(barFor(0.37), "20 m, 54");
    // 5 m would take 80 pixels, yet 2 m is expected, so the bar gets less than the full width.
    EXPECT_EQ(barFor(0.0625), "2 m, 32");
    EXPECT_EQ(barFor(0.01), "500 mm, 50");
    for (const double useless : {0.0, -1.0, double(NAN), double(INFINITY)})
        EXPECT_EQ(barFor(useless), "none");
    app->general().set(Yx::GeneralSettings::MainLengthUnit, int(Yx::LengthUnit::Foot));
    // 50 ft are 15.24 m, or 41 pixels.
    EXPECT_EQ(barFor(0.37), "50 ft, 41");
}

TEST_F(Overlays, TheScaleIsAsLongAsItSays)
{
    view.scene().set(_3Root::CameraMode, _3Root::Orthographic);
    // An orthographic view 320 * 0.37 wide on 320 pixels shows 0.37 m per pixel, the scale for
    // which the test above expects 54.
    view.camera()->setWidth(320 * 0.37f, 1);
    show<ScaleOverlay>(Vec2i(100, 30), Vec2i(0, 0), OverlayImage::BOTTOM_LEFT);

    const Yx::Frame frame = view.frame();
    int longestRow = 0;
    for (int y = 220; y < 230; ++y) {
        const auto row = std::span(frame.pixels).subspan(size_t(y) * 320, 110);
        // The bar is the longest run of lit pixels in these rows; the longest row keeps shorter
        // ones from counting.
        longestRow = std::max(longestRow, int(std::ranges::count_if(row, std::not_fn(isBlack))));
    }
    EXPECT_NEAR(longestRow, 54, 1);
    // A window smaller than the overlay must show none of it.
    view.host->resize({1, 1});
    EXPECT_TRUE(isBlack(view.frame().at(0, 0)));
}

} // namespace
} // namespace Yx3d
