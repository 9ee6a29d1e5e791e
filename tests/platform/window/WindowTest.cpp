/*
 * Checks events, the off-screen surface, the input state and the desktop hook, in part with a
 * second thread at the other end. Held keys and PATH belong to the whole process, so the tests
 * that change them undo it, and a Desktop is installed for a scope only. Between threads, an event
 * or a join makes sure that results are complete before they are compared.
 */
#include "base/OnScopeExit.h"
#include "support/TempFolder.h"
#include "window/Desktop.h"
#include "window/InputState.h"
#include "window/OffscreenSurface.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Yx;
using namespace std::chrono_literals;

TEST(Event, AWaitConsumesOnlyTheFirstEventThatIsSet)
{
    Event task(Event::Reset::Manual), draw(Event::Reset::Auto);
    EXPECT_EQ(Event::waitAny({&task, &draw}, 0ms), std::nullopt);

    draw.set();
    task.set();
    // draw was set first, yet task is reported: the place in the list decides, not the order of
    // setting.
    EXPECT_EQ(Event::waitAny({&task, &draw}), 0u);
    EXPECT_EQ(Event::waitAny({&task, &draw}), 0u) << "a manual event stays set";
    task.reset();
    // draw is still set, because the waits that reported task left it alone. This wait consumes
    // it, so the next one times out.
    EXPECT_EQ(Event::waitAny({&task, &draw}), 1u);
    EXPECT_FALSE(draw.wait(1ms));
}

TEST(Event, NoSignalIsLostBetweenThreads)
{
    constexpr int Rounds = 2000;
    Event ping, pong, stop(Event::Reset::Manual);
    int answered = 0;
    std::jthread partner([&] {
        while (Event::waitAny({&stop, &ping}) == 1u) {
            ++answered;
            pong.set();
        }
    });
    for (int round = 0; round < Rounds; ++round) {
        ping.set();
        pong.wait();
    }
    // Ends partner's loop, which its destructor would otherwise wait for without end. The count is
    // final before that join, since the last increment precedes the last pong.
    stop.set();
    EXPECT_EQ(answered, Rounds);
}

TEST(Surface, MessagesAndCursorChangesReachTheOwner)
{
    const auto surface = make<OffscreenSurface>(Vec2i(40, 30));
    std::atomic<int> wakeUps = 0;
    surface->setWakeUp([&] { ++wakeUps; });
    {
        std::jthread view([&] {
            surface->postMessage(RefinementFrameMessage);
            surface->postMessage({7});
            surface->setCursor(CursorId::Cross);
            surface->setCursor(CursorId::Cross);
        });
        EXPECT_EQ(surface->takeMessage(Event::Forever), (WindowMessage{0x40A, 5, 6}));
    }
    EXPECT_EQ(surface->takeMessage(), WindowMessage{7});
    EXPECT_EQ(surface->takeMessage(), std::nullopt);
    EXPECT_EQ(surface->getCursor(), CursorId::Cross);
    // Two messages and one change of cursor make three; setting Cross again wakes nobody. The
    // thread was joined at the end of the inner scope.
    EXPECT_EQ(wakeUps, 3);
}

TEST(Surface, KnowsItsPlaceOnTheScreenAndNeverVanishes)
{
    const auto surface = make<OffscreenSurface>(Vec2i(40, 30), Vec2i(100, 200));
    EXPECT_EQ(surface->getWindowRect(), (Rect{100, 200, 140, 230}));
    // 105 - 100 = 5 and 207 - 200 = 7, measured from the surface's corner on the screen.
    EXPECT_EQ(surface->screenToClient({105, 207}), Vec2i(5, 7));
    surface->resize({0, -3});
    EXPECT_EQ(surface->getClientRect(), (Rect{0, 0, 1, 1}));
}

TEST(InputState, KeysAndMouseFlagsAgree)
{
    InputState::setMouseFlags(MouseFlag::MiddleButton | MouseFlag::Shift);
    InputState::setKeyDown(Key::Control, true);
    InputState::setKeyDown(0x1234, true);
    EXPECT_TRUE(InputState::isKeyDown(Key::MiddleButton) && InputState::isKeyDown(Key::Shift));
    EXPECT_FALSE(InputState::isKeyDown(0x1234));
    // Shift, Control and the middle button give three bits; the unknown key 0x1234 adds none.
    EXPECT_EQ(InputState::getMouseFlags(), 0x1Cu);
    InputState::releaseAll();
    EXPECT_EQ(InputState::getMouseFlags(), 0u);
}

TEST(Desktop, AnInstalledOneAnswersWhileItIsInstalled)
{
    struct Sharp : Desktop {
        Vec2i cursor;
        Vec2i getDpi() const override { return {192, 192}; }
        void moveCursor(Vec2i screen) override { cursor = screen; }
    } sharp;
    const auto surface = make<OffscreenSurface>(Vec2i(1, 1));
    {
        const Desktop::Installed installed(sharp);
        InputState::warpCursor({3, 4});
        EXPECT_EQ(surface->getDpi().y, 192);
    }
    EXPECT_EQ(sharp.cursor, Vec2i(3, 4));
    // The position outlasts the installed desktop, while the resolution falls back to 96.
    EXPECT_EQ(InputState::getCursorPos(), Vec2i(3, 4));
    EXPECT_EQ(surface->getDpi().y, 96);
}

TEST(Desktop, ALinkReachesTheOpenerAsOneArgumentThatIsNoOption)
{
    const TempFolder folder;
    const auto opener = folder.path() / "xdg-open", report = folder.path() / "report";
    // Writes the number of arguments and the first one. The relative name report lands in the
    // folder given to open, which must therefore be the script's working directory.
    std::ofstream(opener) << "#!/bin/sh\necho \"$#:$1\" > report\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // Opening a pipe for reading waits for a writer, so the test needs no polling for the script
    // to finish.
    ASSERT_EQ(mkfifo(report.c_str(), S_IRWXU), 0);
    // Copies the text first, since setenv may invalidate what getenv returned. It also runs when
    // an assertion ends the test early.
    const OnScopeExit restore([path = std::string(getenv("PATH"))] { setenv("PATH", path.c_str(), true); });

    setenv("PATH", folder.path().c_str(), true);
    ASSERT_TRUE(Desktop::the().open("--a b; $(c)", folder.path()));
    std::string arguments;
    std::getline(std::ifstream(report), arguments);
    // One argument despite the spaces, nothing expanded by a shell, and a leading ./ that keeps
    // the dashes from being read as an option.
    EXPECT_EQ(arguments, "1:./--a b; $(c)");

    std::filesystem::remove(opener);
    EXPECT_FALSE(Desktop::the().open("a", {}));
}
