#include "host/HostProcess.h"

#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "storage/ModelStorage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Yx {
namespace {

/// Another process gives no events to wait for, so this asks again and again.
bool eventually(const std::function<bool()>& condition)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

/// The pixels of one colour on the screen.
struct Patch {
    int area = 0;
    Vec2i center;
};

/// The real program in its real window, on an X server of its own. It shows a green ball and a red one.
class HostWindow : public testing::Test {
protected:
    static constexpr Vec2i ScreenSize{1000, 700};

    void SetUp() override
    {
        ASSERT_TRUE(eventually([&] { return m_server.out().ends_with('\n'); })) << m_server.err();
        m_displayName = ":" + std::to_string(std::stoi(m_server.out()));
        m_display.reset(XOpenDisplay(m_displayName.c_str()));
        ASSERT_TRUE(m_display);

        saveBalls();
        host.emplace(m_folder, Arguments{HOST_PROGRAM, "balls.Yxmod", "--size", "480x360", "--look", "0,-10,0,0,0,0"},
                     m_displayName);
    }

    std::string xdotool(std::initializer_list<String> words)
    {
        Arguments command{"xdotool"};
        for (const String& word : words)
            command.push_back(word.utf8());
        Process tool(m_folder, command, m_displayName);
        EXPECT_EQ(tool.wait(), 0) << tool.err();
        return tool.out();
    }

    void moveMouse(Vec2i to) { xdotool({"mousemove", String() << to.x, String() << to.y}); }

    /// Leaves out what is thin, such as the compass.
    Patch find(const std::function<bool(int r, int g, int b)>& isWanted) const
    {
        XImage* screen = XGetImage(m_display.get(), DefaultRootWindow(m_display.get()), 0, 0, ScreenSize.x,
                                   ScreenSize.y, AllPlanes, ZPixmap);
        const auto wantedAt = [&](int x, int y) {
            const auto pixel = XGetPixel(screen, x, y);
            return isWanted(pixel >> 16 & 255, pixel >> 8 & 255, pixel & 255);
        };
        constexpr int rim = 4;
        Patch patch;
        for (int y = rim; y < ScreenSize.y - rim; ++y) {
            for (int x = rim; x < ScreenSize.x - rim; ++x) {
                if (wantedAt(x - rim, y) && wantedAt(x + rim, y) && wantedAt(x, y - rim) && wantedAt(x, y + rim))
                    patch = {patch.area + 1, patch.center + Vec2i(x, y)};
            }
        }
        XDestroyImage(screen);
        return {patch.area, patch.center / std::max(patch.area, 1)};
    }

    Patch green() const
    {
        return find([](int r, int g, int b) { return g > 2 * r + 40 && g > 2 * b + 40; });
    }
    Patch red() const
    {
        return find([](int r, int g, int b) { return r > 2 * g + 40 && r > 2 * b + 40; });
    }

private:
    void saveBalls()
    {
        const auto context = Models::the()->newContext();
        const CurrentModelScope current(context);
        for (const auto& [x, grade] : {std::pair(0.0, FitState::Good), std::pair(4.0, FitState::Poor)}) {
            const auto ball = make<Sphere>();
            ball->set(Sphere::Position, {x, 0, 0});
            const auto fit = make<ObjectFit>();
            fit->set(ObjectFit::State, FitState::Active | FitState::Fitted | grade);
            ball->addChild(fit);
            context->root()->addChild(ball);
        }
        EXPECT_EQ(ModelStorage().save(m_folder / "balls.Yxmod"), Result::Ok);
        Models::the()->rmContext(context->getId());
    }

    TempFolder m_folder;
    Process m_server{m_folder, {"Xvfb", "-displayfd", "1", "-noreset", "-screen", "0", "1000x700x24"}};
    std::string m_displayName;
    std::unique_ptr<Display, decltype(&XCloseDisplay)> m_display{nullptr, XCloseDisplay};

protected:
    std::optional<Process> host;
};

TEST_F(HostWindow, IsDraggedZoomedClickedResizedAndClosed)
{
    // A ball of radius 1, 10 away, covers a disc of 32 pixels' radius in this view; the other lies 128 to its right.
    ASSERT_TRUE(eventually([&] { return green().area > 2000 && red().area > 2000; })) << host->err();
    const Vec2i center = green().center;
    EXPECT_NEAR(red().center.x - center.x, 128, 10);
    const String window = std::to_string(std::stol(xdotool({"search", "--onlyvisible", "--name", "balls"})));
    xdotool({"windowfocus", window});

    // Half the view's width is half an orbit, which brings the red ball to the left.
    moveMouse(center + Vec2i(-120, -100));
    xdotool({"mousedown", "1"});
    for (int x = -100; x <= 120; x += 20)
        moveMouse(center + Vec2i(x, -100));
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(eventually([&] { return red().area > 1000 && red().center.x < green().center.x - 80; }));

    const int areaBefore = green().area;
    moveMouse(green().center);
    xdotool({"click", "--repeat", "5", "4"});
    ASSERT_TRUE(eventually([&] { return green().area > 1.4 * areaBefore; }));

    // The click selects the ball, and the object tree marks its row in the style's blue.
    const auto marked = [&] {
        return find([](int r, int g, int b) { return b > 180 && g > r + 60 && b > g + 30; }).area;
    };
    const int markedBefore = marked();
    xdotool({"click", "1"});
    ASSERT_TRUE(eventually([&] { return marked() > markedBefore + 1000; }));

    // A click on the background gives the ball its own colour back.
    moveMouse(center + Vec2i(0, -140));
    xdotool({"click", "1"});
    ASSERT_TRUE(eventually([&] { return green().area > areaBefore && marked() < markedBefore + 1000; }));

    const Patch small = green();
    xdotool({"windowsize", window, "1000", "700"});
    ASSERT_TRUE(eventually([&] { return green().area > 2 * small.area && green().center.y > small.center.y + 80; }));

    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
}

} // namespace
} // namespace Yx
