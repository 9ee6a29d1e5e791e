#include "host/HostProcess.h"

#include "model/ClippingBox.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/PlyFile.h"
#include "points/scan/Ptx.h"
#include "storage/Files.h"
#include "storage/ImageIO.h"
#include "storage/ModelStorage.h"
#include "storage/StgFile.h"
#include "support/MemoryCloud.h"

#include <sys/stat.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gmock/gmock.h>

#include <sstream>

namespace Yx {
namespace {

/// The pixels of one colour on the screen.
struct Patch {
    int area = 0;
    Vec2i center;
};

/// The real program in its real window, on an X server of its own. It shows a green ball and a red one.
/// A client of the program's X server that hears the bell that any client rings.
class BellListener {
public:
    /// False when the server has no keyboard extension.
    bool listen(const std::string& displayName)
    {
        m_display.reset(XkbOpenDisplay(displayName.data(), &m_xkbEvents, nullptr, nullptr, nullptr, nullptr));
        if (!m_display)
            return false;
        XkbSelectEvents(m_display.get(), XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
        XSync(m_display.get(), False);
        return true;
    }

    /// Whether the bell has rung since the last call.
    bool rang()
    {
        bool rang = false;
        while (XPending(m_display.get()) > 0) {
            XkbEvent event;
            XNextEvent(m_display.get(), &event.core);
            rang |= event.type == m_xkbEvents && event.any.xkb_type == XkbBellNotify;
        }
        return rang;
    }

private:
    int m_xkbEvents = 0;
    std::unique_ptr<Display, decltype(&XCloseDisplay)> m_display{nullptr, XCloseDisplay};
};

class HostWindow : public testing::Test {
protected:
    static constexpr Vec2i ScreenSize{1000, 700};

    void SetUp() override
    {
        ASSERT_TRUE(eventually([&] { return m_server.out().ends_with('\n'); })) << m_server.err();
        m_displayName = ":" + std::to_string(std::stoi(m_server.out()));
        m_display.reset(XOpenDisplay(m_displayName.c_str()));
        ASSERT_TRUE(m_display);

        const std::string file = saveModel();
        host.emplace(m_folder, arguments(file), m_displayName, environment());
    }

    /// More variables for the program's environment.
    virtual Arguments environment() const { return {}; }

    virtual Arguments arguments(const std::string& file) const
    {
        return {HOST_PROGRAM, file, "--size", "480x360", "--look", "0,-10,0,0,0,0"};
    }

    /// Returns the file's name in the folder.
    virtual std::string saveModel()
    {
        saveBalls();
        return "balls.Yxmod";
    }

    std::string xdotool(std::initializer_list<String> words, bool mustSucceed = true)
    {
        Arguments command{"xdotool"};
        for (const String& word : words)
            command.push_back(word.utf8());
        Process tool(m_folder, command, m_displayName);
        const int status = tool.wait();
        if (mustSucceed) {
            EXPECT_EQ(status, 0) << tool.err();
        }
        return tool.out();
    }

    void moveMouse(Vec2i to) { xdotool({"mousemove", String() << to.x, String() << to.y}); }

    /// What a window manager sends when the user closes the window.
    void requestClose(const std::string& window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = std::stoul(window);
        event.xclient.message_type = XInternAtom(m_display.get(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(m_display.get(), "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display.get(), event.xclient.window, False, NoEventMask, &event);
        XSync(m_display.get(), False);
    }

    /// The first visible window whose name matches; empty when there is none.
    std::string windowNamed(const std::string& name)
    {
        const std::string found = xdotool({"search", "--onlyvisible", "--name", name}, false);
        return found.substr(0, found.find('\n'));
    }

    /// The ids of the visible windows whose names match, one a line.
    std::string windowsNamed(const std::string& name)
    {
        return xdotool({"search", "--onlyvisible", "--name", name}, false);
    }

    void focus(const std::string& windows) { xdotool({"windowfocus", windows.substr(0, windows.find('\n'))}); }

    /// The height of the first window of the list, in pixels.
    int heightOf(const std::string& windows)
    {
        const std::string shape = xdotool({"getwindowgeometry", "--shell", windows.substr(0, windows.find('\n'))});
        const size_t at = shape.find("HEIGHT=");
        return at == std::string::npos ? 0 : std::stoi(shape.substr(at + 7));
    }

    /// Gives the keyboard to whichever window is under the pointer, as an X server does that no window manager tells
    /// otherwise: no window of the program holds it then.
    void releaseKeyboard()
    {
        XSetInputFocus(m_display.get(), PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(m_display.get(), False);
    }

    /// The number of visible windows. A menu is a window of its own.
    long windows() { return std::ranges::count(xdotool({"search", "--onlyvisible", "--classname", "."}, false), '\n'); }

    /// Answers the program's message box with its default button.
    void dismissMessage()
    {
        focus(windowsNamed("^Yx3d$"));
        xdotool({"key", "Return"});
        ASSERT_TRUE(eventually([&] { return windowsNamed("^Yx3d$").empty(); }));
    }

    /// Quits with the keys, which asks nothing of a model without changes, and the program ends well.
    /// Under a heavy load the key may reach the window before the focus does, so it is given again until the program
    /// ends, for a while.
    void quitAskingNothing()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!host->hasEnded() && std::chrono::steady_clock::now() < deadline) {
            if (const std::string window = windowsNamed(" - Yx3d$"); !window.empty()) {
                focus(window);
                xdotool({"key", "ctrl+q"}, false);
            }
            for (int wait = 0; wait < 30 && !host->hasEnded(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(host->hasEnded()) << "Quit did not end the program: " << host->err();
        EXPECT_EQ(host->wait(), 0) << host->err();
    }

    /// Chooses File > Export Objects or Export Scans, and gives the dialog a name, with the type left as it is.
    void exportAs(const char* menuKey, const std::filesystem::path& file)
    {
        focus(windowsNamed(" - Yx3d$"));
        nameInFileDialog(menuKey, "Export", file);
    }

    /// Chooses the File menu's entry of `menuKey` in the window that has the focus, and names `file` in the dialog
    /// titled `title` that it opens.
    void nameInFileDialog(const char* menuKey, const std::string& title, const std::filesystem::path& file)
    {
        xdotool({"key", "alt+f"});
        xdotool({"key", menuKey});
        typeIntoFileDialog(title, file);
    }

    /// Names `file` in the dialog titled `title` once it is open.
    void typeIntoFileDialog(const std::string& title, const std::filesystem::path& file)
    {
        const std::string dialog = "^" + title + "$";
        ASSERT_TRUE(eventually([&] { return !(m_fileDialog = windowNamed(dialog)).empty(); })) << host->err();
        focus(m_fileDialog);
        xdotool({"type", file.string()});
        xdotool({"key", "Return"});
    }

    /// Says yes when the file dialog asks whether to replace the file, in a window of the same name.
    void agreeToReplace(const std::string& title) { answerToReplace(title, "alt+y"); }

    /// Answers with `key` the question whether to replace the file, in a window of the same name as the file
    /// dialog. The question takes the keys only once it holds the focus, which the program gives it some time after
    /// it shows: a key sent before would go to the file dialog under it.
    void answerToReplace(const std::string& title, const char* key)
    {
        std::string question;
        ASSERT_TRUE(eventually([&] {
            std::istringstream windows(windowsNamed("^" + title + "$"));
            for (std::string window; std::getline(windows, window);) {
                if (window != m_fileDialog)
                    question = window;
            }
            return !question.empty();
        })) << host->err();
        focus(question);
        xdotool({"key", key});
    }

    /// Leaves out what is thinner than twice the rim and a pixel, such as the compass.
    Patch find(const std::function<bool(int r, int g, int b)>& isWanted, int rim = 4,
               Rect within = {0, 0, ScreenSize.x, ScreenSize.y}) const
    {
        XImage* screen = XGetImage(m_display.get(), DefaultRootWindow(m_display.get()), 0, 0, ScreenSize.x,
                                   ScreenSize.y, AllPlanes, ZPixmap);
        const auto wantedAt = [&](int x, int y) {
            const auto pixel = XGetPixel(screen, x, y);
            return isWanted(pixel >> 16 & 255, pixel >> 8 & 255, pixel & 255);
        };
        Patch patch;
        for (int y = std::max(rim, within.top); y < std::min(ScreenSize.y - rim, within.bottom); ++y) {
            for (int x = std::max(rim, within.left); x < std::min(ScreenSize.x - rim, within.right); ++x) {
                if (wantedAt(x - rim, y) && wantedAt(x + rim, y) && wantedAt(x, y - rim) && wantedAt(x, y + rim))
                    patch = {patch.area + 1, patch.center + Vec2i(x, y)};
            }
        }
        XDestroyImage(screen);
        return {patch.area, patch.center / std::max(patch.area, 1)};
    }

    /// Where the entries of the tool bar stand, as the main window at the top left shows them.
    static constexpr Rect PreviousCameraButton{181, 25, 282, 42}, OrthographicButton{300, 25, 380, 42};
    static constexpr Rect FlyButton{462, 25, 495, 42}, WalkButton{503, 25, 540, 42};
    static constexpr Vec2i ViewAllButton{139, 33};

    /// The text of an entry of the tool bar is black while it can be chosen, grey while it cannot (a grey text has no
    /// pixel this dark; the shortest, "Fly", has about 19).
    bool offers(Rect button) const
    {
        return find([](int r, int g, int b) { return r < 60 && g < 60 && b < 60; }, 0, button).area > 10;
    }

    /// An entry that is switched on stands on a darker ground than the bar.
    bool isSwitchedOn(Rect button) const
    {
        return find([](int r, int g, int b) { return r > 205 && r < 232 && g == r && b == r; }, 2, button).area > 100;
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

protected:
    TempFolder m_folder;

private:
    Process m_server{m_folder, {"Xvfb", "-displayfd", "1", "-noreset", "-screen", "0", "1000x700x24"}};

protected:
    std::string m_displayName;

private:
    std::unique_ptr<Display, decltype(&XCloseDisplay)> m_display{nullptr, XCloseDisplay};

protected:
    std::optional<Process> host;

private:
    std::string m_fileDialog; ///< The window of the file dialog that was given a name last.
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

    // A click on the background gives the ball its own colour back. The small window's ball is the one of the picture
    // that showed it so: a later picture, grabbed while the view redraws, may lack it, and then the compass's green
    // dot would stand for it.
    moveMouse(center + Vec2i(0, -140));
    xdotool({"click", "1"});
    Patch small;
    ASSERT_TRUE(eventually([&] {
        small = green();
        return small.area > areaBefore && marked() < markedBefore + 1000;
    }));

    xdotool({"windowsize", window, "1000", "700"});
    ASSERT_TRUE(eventually([&] { return green().area > 2 * small.area && green().center.y > small.center.y + 80; }));

    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
}

/// A change of camera that the user makes in one go, after which the camera rests in a model without points, which
/// asks for no refinement frames.
struct CameraRest {
    const char* name;
    std::function<void()> make;
};

TEST_F(HostWindow, PreviousCameraIsOfferedExactlyWhileThereIsACameraToGoBackTo)
{
    ASSERT_TRUE(eventually([&] { return green().area > 2000; })) << host->err();
    const Patch start = green();
    const Vec2i ball = start.center, other = red().center;
    focus(windowsNamed("balls"));
    // The view keeps the camera that it opened with once that has stayed put for a moment; a key at once would fly
    // away from it before, and nothing shows when it is kept.
    xdotool({"sleep", std::to_string(Slowdown)});
    const auto key = [&](const char* name) { return [=, this] { xdotool({"key", name}); }; };
    const CameraRest rests[] = {
        {"StandardDirection", key("o")},
        {"Orthographic", key("p")},
        {"WalkStep", key("w")},
        {"TurnOnTheSpot", key("j")},
        {"Orbit",
         [&] {
             moveMouse(ball + Vec2i(-60, -100));
             xdotool({"mousedown", "1"});
             for (int x = -40; x <= 60; x += 20)
                 moveMouse(ball + Vec2i(x, -100));
             xdotool({"mouseup", "1"});
         }},
        // Onto the red ball, which the click selects, so that the green one keeps its colour.
        {"FlyToAPoint",
         [&] {
             moveMouse(other);
             xdotool({"click", "--repeat", "2", "1"});
         }},
        {"ViewAll",
         [&] {
             moveMouse(ViewAllButton);
             xdotool({"click", "1"});
         }},
    };
    ASSERT_FALSE(offers(PreviousCameraButton)) << "the view has not moved yet";
    for (const CameraRest& rest : rests) {
        SCOPED_TRACE(rest.name);
        rest.make();
        EXPECT_TRUE(eventually([&] { return offers(PreviousCameraButton); })) << host->err();

        // Back, and the ball is where it was; then there is no camera to go back to.
        focus(windowsNamed("balls"));
        xdotool({"key", "BackSpace"});
        EXPECT_TRUE(eventually([&] {
            const Patch shown = green();
            const Vec2i offset = shown.center - start.center;
            return !offers(PreviousCameraButton) && std::abs(shown.area - start.area) < start.area / 20 &&
                   std::abs(offset.x) < 3 && std::abs(offset.y) < 3;
        })) << host->err();
    }
    quitAskingNothing();
}

TEST_F(HostWindow, AnExportIsWrittenInTheFormatThatItsNameSays)
{
    ASSERT_TRUE(eventually([&] { return green().area > 2000; })) << host->err();
    // The list of types begins with VRML, and is left there: the typed extension decides.
    exportAs("e", m_folder / "typed.dxf");
    ASSERT_TRUE(eventually([&] { return readFile(m_folder / "typed.dxf").has_value(); })) << host->err();
    EXPECT_THAT(*readFile(m_folder / "typed.dxf"), testing::StartsWith("  0\nSECTION\n"));

    // A name without an extension gets the chosen type's.
    exportAs("e", m_folder / "plain");
    ASSERT_TRUE(eventually([&] { return readFile(m_folder / "plain.wrl").has_value(); })) << host->err();
    EXPECT_THAT(*readFile(m_folder / "plain.wrl"), testing::StartsWith("#VRML V2.0 utf8\n"));
    // Given again, the name stands for that file, which the dialog asks before it replaces.
    exportAs("e", m_folder / "plain");
    ASSERT_NO_FATAL_FAILURE(answerToReplace("Export", "alt+n"));
    ASSERT_TRUE(eventually([&] { return std::ranges::count(windowsNamed("^Export$"), '\n') == 1; }));
    focus(windowsNamed("^Export$"));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(eventually([&] { return windowsNamed("^Export$").empty(); }));

    // Any other extension is refused with a message, and the dialog asks again.
    exportAs("e", m_folder / "notes.txt");
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); }));
    focus(windowsNamed("^Yx3d$"));
    xdotool({"key", "Return"});
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Export$").empty(); }));
    focus(windowsNamed("^Export$"));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(eventually([&] { return windowsNamed("^Export$").empty(); }));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "notes.txt.wrl"));

    quitAskingNothing();
}

TEST_F(HostWindow, TheFlyButtonGivesTheKeysToTheViewAfterAClickInTheTree)
{
    ASSERT_TRUE(eventually([&] { return green().area > 2000; })) << host->err();
    xdotool({"windowfocus", std::to_string(std::stol(xdotool({"search", "--onlyvisible", "--name", "balls"})))});
    // The tree below its rows, and then the Fly button of the toolbar, which lies where its neighbours leave it.
    moveMouse({100, 300});
    xdotool({"click", "1"});
    moveMouse({480, 33});
    xdotool({"click", "1"});

    // W flies ahead, towards the ball and soon past it; in the tree it would look for a row that begins with it.
    const int areaBefore = green().area;
    xdotool({"keydown", "w"});
    EXPECT_TRUE(eventually([&] { return std::abs(green().area - areaBefore) > areaBefore / 3; })) << host->err();
    xdotool({"keyup", "w"});
}

TEST_F(HostWindow, TheKeysBelongToTheViewAgainOnceAMenuClosesAndSaveAsHasThePlatformsKey)
{
    ASSERT_TRUE(eventually([&] { return green().area > 2000; })) << host->err();
    focus(windowsNamed(" - Yx3d$"));
    xdotool({"key", "ctrl+shift+s"});
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Save As$").empty(); })) << host->err();
    focus(windowsNamed("^Save As$"));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(eventually([&] { return windowsNamed("^Save As$").empty(); })) << host->err();

    // Into the view, then the Camera menu opened with the mouse, and closed with Escape. A menu is a window of its own.
    focus(windowsNamed(" - Yx3d$"));
    const auto shown = windows();
    moveMouse({480, 250});
    xdotool({"click", "1"});
    moveMouse({111, 8});
    xdotool({"click", "1"});
    ASSERT_TRUE(eventually([&] { return windows() == shown + 1; })) << host->err();
    xdotool({"key", "Escape"});
    ASSERT_TRUE(eventually([&] { return windows() == shown; })) << host->err();

    // O turns the view to the next standard direction, where the menu bar would open the Object menu.
    const Patch before = green();
    xdotool({"key", "o"});
    EXPECT_TRUE(eventually([&] { return (green().center - before.center).length() > 20; })) << host->err();
    EXPECT_EQ(windows(), shown) << "a menu opened";
    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
}

/// A mode that moves or turns the selected object, run from the command line, the key that steps the object in it,
/// and where the user clicked last before the key.
struct ObjectModeKeysRow {
    const char* command;
    const char* key;
    bool clickedInTree;
};

void PrintTo(const ObjectModeKeysRow& row, std::ostream* out)
{
    *out << row.command << " " << row.key << (row.clickedInTree ? " after a click in the tree" : " in the view");
}

/// A folder whose ball lies beside its origin, so that a turn of the folder moves the ball too, selected.
class HostObjectModeKeys : public HostWindow, public testing::WithParamInterface<ObjectModeKeysRow> {
protected:
    /// The folder's row, the tree's first.
    static constexpr Vec2i FolderRow{150, 55};

    /// The ball, green or in the blue of the selection, in the view above the compass.
    Patch ball() const
    {
        return find([](int r, int g, int b) { return std::max({r, g, b}) > 140; }, 2, {240, 50, 714, 270});
    }

    std::string saveModel() override
    {
        const auto context = Models::the()->newContext();
        const CurrentModelScope current(context);
        const auto folder = make<Transform>();
        folder->setName("Pair");
        context->root()->addChild(folder);
        const auto ball = make<Sphere>();
        ball->set(Sphere::Position, {1.5, 0, 0});
        ball->set(Sphere::Radius, 0.5);
        const auto fit = make<ObjectFit>();
        fit->set(ObjectFit::State, FitState::Active | FitState::Fitted | FitState::Good);
        ball->addChild(fit);
        folder->addChild(ball);
        EXPECT_EQ(ModelStorage().save(m_folder / "pair.Yxmod"), Result::Ok);
        Models::the()->rmContext(context->getId());
        return "pair.Yxmod";
    }
    Arguments arguments(const std::string& file) const override
    {
        return {HOST_PROGRAM,    file,       "--size", "480x360",   "--look",
                "0,-10,0,0,0,0", "--select", "/Pair",  "--command", GetParam().command};
    }
};

TEST_P(HostObjectModeKeys, StepTheObjectWhereverTheUserClickedLastInTheWindow)
{
    ASSERT_TRUE(eventually([&] { return ball().area > 200; })) << host->err();
    focus(windowsNamed(" - Yx3d$"));
    if (GetParam().clickedInTree) {
        moveMouse(FolderRow);
        xdotool({"click", "1"});
    }
    // Once the view shows the selection.
    Patch before;
    ASSERT_TRUE(eventually([&] {
        const Patch previous = std::exchange(before, ball());
        return before.area > 200 && previous.area == before.area;
    }));
    xdotool({"keydown", GetParam().key});
    EXPECT_TRUE(eventually([&] { return (ball().center - before.center).length() > 15; })) << host->err();
    xdotool({"keyup", GetParam().key});
}

INSTANTIATE_TEST_SUITE_P(Rows, HostObjectModeKeys,
                         testing::Values(ObjectModeKeysRow{"View3d:ObjectTranslating", "Right", false},
                                         ObjectModeKeysRow{"View3d:ObjectTranslating", "Right", true},
                                         ObjectModeKeysRow{"View3d:ObjectTranslating", "Up", true},
                                         ObjectModeKeysRow{"View3d:ObjectRotating", "Right", false},
                                         ObjectModeKeysRow{"View3d:ObjectRotating", "Right", true},
                                         ObjectModeKeysRow{"View3d:ObjectRolling", "Left", false},
                                         ObjectModeKeysRow{"View3d:ObjectRolling", "Left", true}));

/// A file that asks for its import settings, opened or added through the file dialog while the balls are open, and
/// the settings cancelled.
struct CancelledImportRow {
    const char* file;
    const char* contents;
    const char* dialog;  ///< The title of its settings.
    const char* menuKey; ///< Of the File menu: Open or Add.
};

std::string nameOfCancelledImportRow(const testing::TestParamInfo<CancelledImportRow>& info)
{
    std::string name = std::string(info.param.menuKey) + "_" + info.param.file;
    std::ranges::replace(name, '.', '_');
    return name;
}

class HostCancelledImport : public HostWindow, public testing::WithParamInterface<CancelledImportRow> {};

TEST_P(HostCancelledImport, LeavesTheModelThatWasOpenAsItWasAndTheNextImportAsksAgain)
{
    const CancelledImportRow& row = GetParam();
    std::ofstream(m_folder / row.file) << row.contents;
    ASSERT_TRUE(eventually([&] { return green().area > 2000 && red().area > 2000; })) << host->err();
    const Patch before = green();
    focus(windowsNamed(" - Yx3d$"));
    ASSERT_NO_FATAL_FAILURE(nameInFileDialog(row.menuKey, "Open", m_folder / row.file));
    const std::string dialog = "^" + std::string(row.dialog);
    ASSERT_TRUE(eventually([&] { return !windowsNamed(dialog).empty(); })) << host->err();
    focus(windowsNamed(dialog));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(eventually([&] { return windowsNamed(dialog).empty(); })) << host->err();

    // The balls stay, in the view that the keys still turn, and in the title. The camera flies to the new direction
    // over several frames, in which the red ball may still be out of the view: only where it ends are both seen.
    focus(windowsNamed(" - Yx3d$"));
    moveMouse({480, 130});
    xdotool({"key", "o"});
    EXPECT_TRUE(eventually([&] { return (green().center - before.center).length() > 20 && red().area > 2000; }))
        << host->err();
    EXPECT_FALSE(windowsNamed("^balls.Yxmod - Yx3d$").empty()) << host->err();

    // The Cancel ended that import only: the same file asks again, and is read this time.
    ASSERT_NO_FATAL_FAILURE(nameInFileDialog(row.menuKey, "Open", m_folder / row.file));
    ASSERT_TRUE(eventually([&] { return !windowsNamed(dialog).empty(); })) << host->err();
    focus(windowsNamed(dialog));
    xdotool({"key", "Return"});
    ASSERT_TRUE(eventually([&] { return windowsNamed(dialog).empty(); })) << host->err();
    const std::string titled = std::string(row.menuKey) == "o" ? "^" + std::string(row.file) : "^balls.Yxmod";
    EXPECT_TRUE(eventually([&] { return !windowsNamed(titled + R"(\*? - Yx3d$)").empty(); })) << host->err();
    if (std::string(row.menuKey) == "o")
        quitAskingNothing();
}

constexpr const char* Square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";
constexpr const char* Box = "#VRML V2.0 utf8\nShape { geometry Box { size 1 1 1 } }\n";

INSTANTIATE_TEST_SUITE_P(Rows, HostCancelledImport,
                         testing::Values(CancelledImportRow{"square.obj", Square, "OBJ Import", "o"},
                                         CancelledImportRow{"box.wrl", Box, "VRML Import", "o"},
                                         CancelledImportRow{"square.obj", Square, "OBJ Import", "d"},
                                         CancelledImportRow{"box.wrl", Box, "VRML Import", "d"}),
                         nameOfCancelledImportRow);

/// The program started with a square of an OBJ file, a box of a VRML file and the balls' model, in that order.
class HostCancelledFirstImport : public HostWindow {
protected:
    std::string saveModel() override
    {
        m_folder.write("square.obj", Square);
        m_folder.write("box.wrl", Box);
        return HostWindow::saveModel();
    }

    Arguments arguments(const std::string& file) const override
    {
        return {HOST_PROGRAM, "square.obj", "box.wrl", file, "--size", "480x360", "--look", "0,-10,0,0,0,0"};
    }
};

TEST_F(HostCancelledFirstImport, PassesOverThatFileAndOpensTheOthers)
{
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^OBJ Import").empty(); })) << host->err();
    focus(windowsNamed("^OBJ Import"));
    xdotool({"key", "Escape"});

    // The next file still asks, and the balls after it are read without a question.
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^VRML Import").empty(); })) << host->err();
    focus(windowsNamed("^VRML Import"));
    xdotool({"key", "Return"});
    EXPECT_TRUE(eventually([&] { return !windowsNamed("^box.wrl - Yx3d$").empty(); })) << host->err();
    EXPECT_TRUE(eventually([&] { return green().area > 2000 && red().area > 2000; })) << host->err();
    quitAskingNothing();
}

/// The program with the balls, where no file may grow beyond half a kilobyte, as on a disk that is almost full.
class HostWindowWithSmallFiles : public HostWindow {
protected:
    Arguments arguments(const std::string& file) const override
    {
        // Writes past the limit fail once its signal is ignored; the shaders are not cached then. The log's errors
        // give the reason of a failed write.
        return {"sh", "-c",
                "trap '' XFSZ; ulimit -f 1; MESA_SHADER_CACHE_DISABLE=1 YX3D_LOG=1 exec '" HOST_PROGRAM "' " + file +
                    " --size 480x360 --look 0,-10,0,0,0,0"};
    }
};

TEST_F(HostWindowWithSmallFiles, AnExportThatFailsSaysWhyAndKeepsTheFileBeforeIt)
{
    std::ofstream(m_folder / "balls.dxf") << "previous\n";
    ASSERT_TRUE(eventually([&] { return green().area > 2000; })) << host->err();
    focus(windowsNamed("balls"));
    ASSERT_NO_FATAL_FAILURE(nameInFileDialog("e", "Export", m_folder / "balls.dxf"));
    ASSERT_NO_FATAL_FAILURE(agreeToReplace("Export"));

    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << host->err();
    EXPECT_THAT(host->err(), testing::HasSubstr("balls.dxf: File too large"));
    EXPECT_EQ(*readFile(m_folder / "balls.dxf"), "previous\n");

    dismissMessage();
    focus(windowsNamed("balls"));
    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

/// The program with a wall of scanned points, and no other object.
class HostWindowWithAScan : public HostWindow {
protected:
    std::string saveModel() override
    {
        MemoryCloud wall;
        wall.addWall({-1, 3, -1}, {0.02, 0, 0}, {0, 0, 0.02}, 100, {255, 0, 0});
        writeBinaryPly(wall, m_folder / "wall.ply", PlyPrecision::Double);
        return "wall.ply";
    }
};

TEST_F(HostWindowWithAScan, ExportObjectsSaysThatTheViewShowsNoneAndAsksForNoFile)
{
    ASSERT_TRUE(eventually([&] { return !windowsNamed(" - Yx3d$").empty(); })) << host->err();
    focus(windowsNamed(" - Yx3d$"));
    xdotool({"key", "alt+f"});
    xdotool({"key", "e"});
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << host->err();
    EXPECT_TRUE(windowsNamed("^Export$").empty());

    dismissMessage();
    quitAskingNothing();
}

TEST_F(HostWindowWithAScan, SaveAsTakesOnlyAModelsNameAndGivesOneWithoutAnExtensionItsOwn)
{
    ASSERT_TRUE(eventually([&] { return !windowsNamed(" - Yx3d$").empty(); })) << host->err();
    const auto scan = readFile(m_folder / "wall.ply");
    focus(windowsNamed(" - Yx3d$"));
    ASSERT_NO_FATAL_FAILURE(nameInFileDialog("a", "Save As", m_folder / "wall.ply"));
    // The name is refused before anything is asked.
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << host->err();
    EXPECT_EQ(std::ranges::count(windowsNamed("^Save As$"), '\n'), 1);
    dismissMessage();
    EXPECT_TRUE(readFile(m_folder / "wall.ply") == scan);

    // The dialog stays, and takes another name in place of the one refused.
    focus(windowsNamed("^Save As$"));
    xdotool({"key", "ctrl+a"});
    ASSERT_NO_FATAL_FAILURE(typeIntoFileDialog("Save As", m_folder / "plain"));
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^plain.Yxmod - Yx3d$").empty(); })) << host->err();
    EXPECT_EQ(StgFile::check(m_folder / "plain.Yxmod", "Model"), Result::Ok);
    EXPECT_TRUE(readFile(m_folder / "wall.ply") == scan);
    quitAskingNothing();
}

/// The program with a square of an OBJ file whose material wears a picture, and a model's name that leads to it.
class HostWindowWithATexturedMesh : public HostWindow {
protected:
    std::string saveModel() override
    {
        const Rgba8 red{255, 0, 0, 255};
        EXPECT_EQ(ImageIO::saveImage(Image(1, 1, ImageFormat::Color, &red), m_folder / "red.png"), Result::Ok);
        m_folder.write("quad.mtl", "newmtl red\nmap_Kd red.png\n");
        m_folder.write("quad.obj", "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                                   "vt 0 1\nusemtl red\nf 1/1 2/2 3/3 4/4\n");
        std::filesystem::create_symlink("red.png", m_folder / "red.Yxmod");
        return "quad.obj";
    }
};

TEST_F(HostWindowWithATexturedMesh, SaveAsThroughALinkToTheMeshesPictureLeavesThePictureAsItWas)
{
    // The import asks for the mesh's axes first.
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^OBJ Import").empty(); })) << host->err();
    focus(windowsNamed("^OBJ Import"));
    xdotool({"key", "Return"});
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^quad.obj - Yx3d$").empty(); })) << host->err();
    const auto picture = readFile(m_folder / "red.png");
    focus(windowsNamed(" - Yx3d$"));
    ASSERT_NO_FATAL_FAILURE(nameInFileDialog("a", "Save As", m_folder / "red.Yxmod"));
    // Refused before the dialog would ask whether to replace the file that the name leads to.
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << host->err();
    dismissMessage();
    focus(windowsNamed("^Save As$"));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(eventually([&] { return windowsNamed("^Save As$").empty(); })) << host->err();
    EXPECT_TRUE(readFile(m_folder / "red.png") == picture);
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder / "red.Yxmod"));
    // The window keeps its name.
    EXPECT_FALSE(windowsNamed("^quad.obj - Yx3d$").empty());
    quitAskingNothing();
}

/// A writer of the window that asks for its file, a name that it refuses and the name of a file that it may replace.
struct FileDialogRow {
    const char* writer;
    const char* menuKey; ///< Of the File menu.
    const char* dialog;  ///< The dialog's title, which its question to replace a file bears too.
    const char* refused;
    const char* replaced;
};

void PrintTo(const FileDialogRow& row, std::ostream* out)
{
    *out << row.writer << " onto " << row.refused;
}

/// The textured square with a scan beside it, links to what the model reads under names that each writer writes, a
/// link to a text under a model's name, a link in a folder of its own that leads up to the picture, and a file of each
/// writer's kind to replace.
class HostWithFilesToRefuse : public HostWindowWithATexturedMesh {
protected:
    std::string saveModel() override
    {
        MemoryCloud wall;
        wall.addWall({-1, 3, -1}, {0.02, 0, 0}, {0, 0, 0.02}, 100, {255, 0, 0});
        writeBinaryPly(wall, m_folder / "wall.ply", PlyPrecision::Double);
        std::filesystem::create_symlink("red.png", m_folder / "red.wrl");
        std::filesystem::create_symlink("wall.ply", m_folder / "wall.xyz");
        m_folder.write("notes.txt", "Notes of nothing that the model reads.\n");
        std::filesystem::create_symlink("notes.txt", m_folder / "notes.Yxmod");
        for (const char* name : {"old.Yxmod", "old.wrl", "old.xyz", "old.png"})
            m_folder.write(name, "");
        std::filesystem::create_directory(m_folder / "up");
        std::filesystem::create_symlink("../red.png", m_folder / "up" / "red.Yxmod");
        return HostWindowWithATexturedMesh::saveModel();
    }

    Arguments arguments(const std::string& file) const override
    {
        return {HOST_PROGRAM, file, "wall.ply", "--size", "480x360"};
    }

    /// Takes the import's axes as they are, and waits for the window.
    void openTheMesh()
    {
        ASSERT_TRUE(eventually([&] { return !windowsNamed("^OBJ Import").empty(); })) << host->err();
        focus(windowsNamed("^OBJ Import"));
        xdotool({"key", "Return"});
        ASSERT_TRUE(eventually([&] { return !windowsNamed(" - Yx3d$").empty(); })) << host->err();
    }
};

class HostFileDialog : public HostWithFilesToRefuse, public testing::WithParamInterface<FileDialogRow> {};

TEST_P(HostFileDialog, RefusesAFileBeforeItAsksToReplaceOneAndAsksOnlyForAFileThatIsWritten)
{
    const FileDialogRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(openTheMesh());
    const std::string dialog = "^" + std::string(row.dialog) + "$";
    const auto refused = readFile(m_folder / row.refused);
    focus(windowsNamed(" - Yx3d$"));
    ASSERT_NO_FATAL_FAILURE(nameInFileDialog(row.menuKey, row.dialog, m_folder / row.refused));

    // The refusal, or a question to replace the file beside the dialog.
    const auto asked = [&] { return std::ranges::count(windowsNamed(dialog), '\n') == 2; };
    ASSERT_TRUE(eventually([&] { return asked() || !windowsNamed("^Yx3d$").empty(); })) << host->err();
    EXPECT_FALSE(asked()) << row.writer << " asks to replace " << row.refused;
    if (asked())
        xdotool({"key", "alt+n"});
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << host->err();
    dismissMessage();
    EXPECT_TRUE(readFile(m_folder / row.refused) == refused) << row.writer;

    // The dialog stays open for another name, and asks before it replaces a file that it writes.
    focus(windowsNamed(dialog));
    xdotool({"key", "ctrl+a"});
    xdotool({"type", (m_folder / row.replaced).string()});
    xdotool({"key", "Return"});
    ASSERT_NO_FATAL_FAILURE(agreeToReplace(row.dialog));
    EXPECT_TRUE(eventually([&] { return !readFile(m_folder / row.replaced).value_or("").empty(); }))
        << row.writer << ": " << host->err();
    EXPECT_TRUE(readFile(m_folder / row.refused) == refused) << row.writer;
}

INSTANTIATE_TEST_SUITE_P(
    Writers, HostFileDialog,
    testing::Values(FileDialogRow{"SaveAs", "a", "Save As", "red.Yxmod", "old.Yxmod"},
                    FileDialogRow{"SaveAsOfAnImportedFile", "a", "Save As", "quad.obj", "old.Yxmod"},
                    FileDialogRow{"SaveAsThroughALinkToAText", "a", "Save As", "notes.Yxmod", "old.Yxmod"},
                    FileDialogRow{"SaveScreenshot", "c", "Save As", "red.png", "old.png"},
                    FileDialogRow{"ExportObjects", "e", "Export", "red.wrl", "old.wrl"},
                    FileDialogRow{"ExportScans", "n", "Export", "wall.xyz", "old.xyz"}),
    [](const testing::TestParamInfo<FileDialogRow>& info) { return info.param.writer; });

/// A name typed into a writer's dialog in its own folder, as the user types it, which the writer refuses.
struct RefusedNameRow {
    const char* writer;
    const char* menuKey;   ///< Of the File menu.
    const char* dialog;    ///< The dialog's title.
    const char* refused;   ///< Relative to the folder that the dialog shows.
    const char* extension; ///< Of the writer's files, which a name without one is given.
};

void PrintTo(const RefusedNameRow& row, std::ostream* out)
{
    *out << row.writer << " onto " << row.refused;
}

/// What the user types after the refusal. The name field holds the refused name as it was typed.
enum class NextName {
    Replaced,                 ///< All of the field selected, and a new name typed over it.
    ReplacedWithoutExtension, ///< The same, with a name that the dialog gives the writer's extension.
    Edited,                   ///< The refused name's extension taken back with the keys, and more typed at its end.
};

using RefusalThenName = std::tuple<RefusedNameRow, NextName>;

std::string nameOfRefusalThenName(const testing::TestParamInfo<RefusalThenName>& info)
{
    static constexpr const char* Typed[] = {"Replaced", "ReplacedWithoutExtension", "Edited"};
    return std::string(std::get<0>(info.param).writer) + "Then" + Typed[int(std::get<1>(info.param))];
}

class HostFileDialogAfterARefusal : public HostWithFilesToRefuse, public testing::WithParamInterface<RefusalThenName> {
protected:
    /// Types the next name into whatever holds the keyboard, and returns the file that it stands for.
    std::filesystem::path typeNextName(const RefusedNameRow& row, NextName next)
    {
        const std::filesystem::path refused(row.refused);
        if (next == NextName::Edited) {
            xdotool({"key", "End"});
            for (size_t typed = refused.extension().string().size(); typed > 0; --typed)
                xdotool({"key", "BackSpace"});
            xdotool({"type", "--", String("-copy") + row.extension});
            return m_folder / refused.parent_path() / (refused.stem().string() + "-copy" + row.extension);
        }
        xdotool({"key", "ctrl+a"});
        xdotool({"type", next == NextName::Replaced ? String("next") + row.extension : String("next")});
        return m_folder / (std::string("next") + row.extension);
    }
};

// After a refusal the dialog comes back with the keyboard in its name field, which holds the name as it was typed,
// and the next name typed is the one written; the list's highlight of the refused file has no say in it.
TEST_P(HostFileDialogAfterARefusal, WritesTheNextNameTyped)
{
    const auto& [row, next] = GetParam();
    ASSERT_NO_FATAL_FAILURE(openTheMesh());
    const auto refused = readFile(m_folder / row.refused);
    focus(windowsNamed(" - Yx3d$"));
    ASSERT_NO_FATAL_FAILURE(nameInFileDialog(row.menuKey, row.dialog, row.refused));
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << host->err();
    EXPECT_EQ(std::ranges::count(windowsNamed("^Yx3d$"), '\n'), 1) << "the refusal is said once";
    // Away from the dialog, where an X server without a window manager would give the pointer's window the keys.
    moveMouse({ScreenSize.x - 5, ScreenSize.y - 5});
    dismissMessage();

    const std::filesystem::path written = typeNextName(row, next);
    xdotool({"key", "Return"});
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(written); })) << written << ": " << host->err();
    EXPECT_TRUE(windowsNamed("^Yx3d$").empty()) << "refused again";
    EXPECT_TRUE(readFile(m_folder / row.refused) == refused);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, HostFileDialogAfterARefusal,
    testing::Combine(testing::Values(RefusedNameRow{"SaveAsOntoThePicture", "a", "Save As", "red.Yxmod", ".Yxmod"},
                                     RefusedNameRow{"SaveAsThroughALinkUp", "a", "Save As", "up/red.Yxmod", ".Yxmod"},
                                     RefusedNameRow{"SaveAsOntoAText", "a", "Save As", "notes.Yxmod", ".Yxmod"},
                                     RefusedNameRow{"SaveAsOntoTheScan", "a", "Save As", "wall.ply", ".Yxmod"},
                                     RefusedNameRow{"SaveAsOntoTheMesh", "a", "Save As", "quad.obj", ".Yxmod"},
                                     RefusedNameRow{"ExportOntoThePicture", "e", "Export", "red.wrl", ".wrl"},
                                     RefusedNameRow{"ExportOfAnotherKind", "e", "Export", "notes.txt", ".wrl"}),
                     testing::Values(NextName::Replaced, NextName::ReplacedWithoutExtension, NextName::Edited)),
    nameOfRefusalThenName);

/// The program with a wall of some millions of points and a change to save. Its export of the points to "wall.xyz"
/// stops at its first write until the test lets it go on, so that the test meets the program while it exports.
class HostExportingScans : public HostWindow {
protected:
    std::string saveModel() override
    {
        MemoryCloud wall;
        wall.addWall({-15, 3, -15}, {0.02, 0, 0}, {0, 0, 0.02}, 1500, {255, 0, 0});
        writeBinaryPly(wall, m_folder / "wall.ply", PlyPrecision::Float);
        return "wall.ply";
    }

    /// A grid that is stored is a change.
    Arguments arguments(const std::string& file) const override
    {
        return {HOST_PROGRAM, file, "--size", "480x360", "--command", "Overview:ShowGrid", "--command", "Grid3d:Store"};
    }

    Arguments environment() const override
    {
        // The address checker's own library would have to come first; the held write passes its calls on to it.
        const char* checkerOptions = std::getenv("ASAN_OPTIONS");
        return {"LD_PRELOAD=" HELD_WRITE_LIBRARY, "HELD_WRITE_TARGET=" + exported().string(),
                "ASAN_OPTIONS=" + std::string(checkerOptions ? checkerOptions : "") + ":verify_asan_link_order=0"};
    }

    std::filesystem::path exported() const { return m_folder / "wall.xyz"; }

    /// Exports the scans, and returns once the export has begun to write and waits.
    void startExport()
    {
        exportAs("n", exported());
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(exported().string() + ".held"); })) << host->err();
        // Until the file dialog has gone, it holds the keys that close the window.
        ASSERT_TRUE(eventually([&] { return windowsNamed("^Export$").empty(); }));
    }

    /// The export writes the rest of its points; a cancellation that came meanwhile stops it.
    void letTheExportGoOn() { std::ofstream(exported().string() + ".go"); }
};

TEST_F(HostExportingScans, ClosingWhileTheyAreExportedAsksFirstAndKeepingTheWindowLetsTheExportFinish)
{
    ASSERT_TRUE(eventually([&] { return !windowsNamed("\\* - Yx3d$").empty(); })) << host->err();
    startExport();
    focus(windowsNamed(" - Yx3d$"));
    xdotool({"key", "ctrl+q"});
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << host->err();
    const int askedWhileExporting = heightOf(windowsNamed("^Yx3d$"));

    // Cancel keeps the window, and the export goes on to its end.
    focus(windowsNamed("^Yx3d$"));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(eventually([&] { return windowsNamed("^Yx3d$").empty(); }));
    EXPECT_FALSE(std::filesystem::exists(exported()));
    letTheExportGoOn();
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(exported()); })) << host->err();
    EXPECT_FALSE(windowsNamed(" - Yx3d$").empty());
    EXPECT_THAT(host->err(), testing::Not(testing::HasSubstr("was stopped")));

    // Without a job the question is the save's alone; the one before said what closing would stop as well. The job
    // is over once the window has taken in its end, which may come a while after its file is in place, and until then
    // closing still asks about it.
    const auto heightOfTheQuestion = [&] {
        focus(windowsNamed(" - Yx3d$"));
        xdotool({"key", "ctrl+q"});
        EXPECT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << host->err();
        const int height = heightOf(windowsNamed("^Yx3d$"));
        focus(windowsNamed("^Yx3d$"));
        xdotool({"key", "Escape"});
        EXPECT_TRUE(eventually([&] { return windowsNamed("^Yx3d$").empty(); }));
        return height;
    };
    EXPECT_TRUE(eventually([&] {
        const int height = heightOfTheQuestion();
        return height > 0 && height < askedWhileExporting;
    })) << "closing still asks about the export";
}

/// The same with a model of its own, whose file is saved to on closing.
class HostExportingScansOfAModel : public HostExportingScans {
protected:
    std::string saveModel() override
    {
        HostExportingScans::saveModel();
        EXPECT_EQ(Process(m_folder, {HOST_PROGRAM, "wall.ply", "--save", "wall.Yxmod"}).wait(), 0);
        return "wall.Yxmod";
    }
};

TEST_F(HostExportingScansOfAModel, ASaveOnClosingThatFailsSaysThatItStoppedTheExport)
{
    ASSERT_TRUE(eventually([&] { return !windowsNamed("\\* - Yx3d$").empty(); })) << host->err();
    // Its name is taken by what is no file, so that it cannot be saved.
    std::filesystem::remove(m_folder / "wall.Yxmod");
    ASSERT_EQ(::mkfifo((m_folder / "wall.Yxmod").c_str(), 0600), 0);

    // Answers the message that is shown, and waits until it has gone.
    const auto answer = [&](const char* key) {
        focus(windowsNamed("^Yx3d$"));
        xdotool({"key", key});
        return eventually([&] { return windowsNamed("^Yx3d$").empty(); });
    };
    // Closes the window, saves, and waits for the save's failure. `meanwhile` runs once the question has gone, which
    // its failure may follow at once.
    const auto closeAndSave = [&](const std::function<void()>& meanwhile) {
        focus(windowsNamed(" - Yx3d$"));
        xdotool({"key", "ctrl+q"});
        ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << host->err();
        const std::string question = windowsNamed("^Yx3d$");
        focus(question);
        xdotool({"key", "Return"});
        ASSERT_TRUE(eventually([&] { return windowsNamed("^Yx3d$") != question; }));
        meanwhile();
        ASSERT_TRUE(eventually([&] {
            const std::string now = windowsNamed("^Yx3d$");
            return !now.empty() && now != question;
        })) << "the save did not fail";
    };

    // The save stops the export as it begins, before the export writes on.
    startExport();
    closeAndSave([&] { letTheExportGoOn(); });
    const int toldWithTheExport = heightOf(windowsNamed("^Yx3d$"));
    ASSERT_TRUE(answer("Return"));
    EXPECT_FALSE(windowsNamed(" - Yx3d$").empty());
    EXPECT_FALSE(std::filesystem::exists(exported()));

    // The same failure without a job says less.
    closeAndSave([] {});
    EXPECT_GT(toldWithTheExport, heightOf(windowsNamed("^Yx3d$")));
    ASSERT_TRUE(answer("Return"));
    EXPECT_FALSE(windowsNamed(" - Yx3d$").empty());
    EXPECT_FALSE(std::filesystem::exists(exported()));
    EXPECT_THAT(host->err(), testing::Not(testing::HasSubstr("was stopped")));
}

/// The program started with a scan whose file ends too soon.
class HostWindowWithATruncatedScan : public HostWindow {
protected:
    std::string saveModel() override
    {
        MemoryCloud wall;
        wall.addWall({-1, 3, -1}, {0.02, 0, 0}, {0, 0, 0.02}, 100, {255, 0, 0});
        writeBinaryPly(wall, m_folder / "truncated.ply", PlyPrecision::Double);
        std::filesystem::resize_file(m_folder / "truncated.ply",
                                     std::filesystem::file_size(m_folder / "truncated.ply") / 2);
        return "truncated.ply";
    }
};

TEST_F(HostWindowWithATruncatedScan, OpensTheWindowAndSaysThereWhyTheFileWasNotRead)
{
    // Until the window shows a model, it has the message's name too.
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Untitled - Yx3d$").empty(); })) << host->err();
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << host->err();
    dismissMessage();
    quitAskingNothing();
}

/// The program started with a file that is not there, the balls' model and a file that is no scan, in that order.
class HostWindowWithAMissingFile : public HostWindow {
protected:
    std::string saveModel() override
    {
        m_folder.write("garbage.ply", "no scan");
        return HostWindow::saveModel();
    }

    Arguments arguments(const std::string& file) const override
    {
        return {HOST_PROGRAM, "missing.ply", file, "garbage.ply", "--size", "480x360", "--look", "0,-10,0,0,0,0"};
    }
};

TEST_F(HostWindowWithAMissingFile, OpensTheOtherFilesAndSaysWhichWereNotRead)
{
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^balls.Yxmod - Yx3d$").empty(); })) << host->err();
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << host->err();
    dismissMessage();
    EXPECT_TRUE(eventually([&] { return green().area > 2000 && red().area > 2000; })) << host->err();
    quitAskingNothing();
}

/// The program started with a command that finds nothing to act on, and with two that would store a grid after it.
class HostWindowWithAFailingCommand : public HostWindow {
protected:
    Arguments arguments(const std::string& file) const override
    {
        return {HOST_PROGRAM,        file,        "--size",      "480x360", "--command", "_3Mesh:Merge", "--command",
                "Overview:ShowGrid", "--command", "Grid3d:Store"};
    }
};

TEST_F(HostWindowWithAFailingCommand, KeepsTheWindowAndSaysThereWhyTheCommandDidNotRun)
{
    // Until the window shows the model, it has the message's name too.
    ASSERT_TRUE(eventually([&] { return !windowsNamed(" - Yx3d$").empty(); })) << host->err();
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << host->err();
    dismissMessage();
    // The commands after it did not run: the model is as it was read, and quitting asks nothing.
    EXPECT_TRUE(windowsNamed("\\* - Yx3d$").empty());
    quitAskingNothing();
}

/// The program with one clipping box of edge 4 at the origin.
class HostWindowWithBox : public HostWindow {
protected:
    std::string saveModel() override
    {
        const auto context = Models::the()->newContext();
        {
            const CurrentModelScope current(context);
            const auto box = make<ClippingBox>();
            box->setDTrafoOut(Mat4d<double>::scaling({4, 4, 4}));
            context->root()->getSpecialFolder(ObjName::ClippingBoxes, true)->addChild(box);
            EXPECT_EQ(ModelStorage().save(m_folder / "box.Yxmod"), Result::Ok);
        }
        Models::the()->rmContext(context->getId());
        return "box.Yxmod";
    }

    /// The transformation of the stored box; nothing while the file cannot be read.
    std::optional<Mat4d<double>> savedTrafo()
    {
        const auto context = Models::the()->newContext();
        std::optional<Mat4d<double>> trafo;
        {
            const CurrentModelScope current(context);
            if (ModelStorage().load(m_folder / "box.Yxmod") == Result::Ok) {
                const auto boxes = context->root()->collect<ClippingBox>();
                if (!boxes.empty())
                    trafo = boxes.front()->getDTrafoOut();
            }
        }
        Models::the()->rmContext(context->getId());
        return trafo;
    }

    static bool isYellow(int r, int g, int b) { return r > 150 && g > 150 && b < 90; }
    static bool isGreen(int r, int g, int b) { return g > 2 * r + 40 && g > 2 * b + 40; }
};

/// The program showing a scan of a round room with coloured patches, and the quick view of that scan. The main view
/// looks the other way.
class HostQuickView : public HostWindow {
protected:
    /// Columns turn clockwise, one a degree; rows run down from 60° above the horizon.
    class Room : public ScanSource {
    public:
        Room() : ScanSource({"Room", 360, 120, {}}) {}

        void read(const Sink& sink) const override
        {
            std::vector<ScanPt> cells;
            for (int column = 0; column < 360; ++column) {
                for (int row = 0; row < 120; ++row) {
                    const double azimuth = toRadians(359.5 - column), elevation = toRadians(59.5 - row);
                    const Vec3d<double> ray(std::cos(azimuth) * std::cos(elevation),
                                            std::sin(azimuth) * std::cos(elevation), std::sin(elevation));
                    cells.push_back(ScanPt::withColor(Vec3f(ray * 4.0), colorOf(ray)));
                }
            }
            sink(0, cells);
        }
        std::string identity() const override { return "room for the quick view"; }

    private:
        static Rgb8 colorOf(const Vec3d<double>& ray)
        {
            const auto near = [&](double azimuth, double elevation) {
                const double a = toRadians(azimuth), e = toRadians(elevation);
                const Vec3d<double> patch(std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e));
                return ray.dot(patch) > std::cos(toRadians(6.0));
            };
            if (near(0, 0))
                return {255, 0, 0};
            if (near(20, 0))
                return {0, 255, 0};
            if (near(0, 15))
                return {0, 0, 255};
            return {128, 128, 128};
        }
    };

    std::string saveModel() override
    {
        writePtx(m_folder / "room.ptx", {std::make_shared<Room>()});
        return "room.ptx";
    }

    Arguments arguments(const std::string& file) const override
    {
        return {HOST_PROGRAM,   file,       "--size",         "480x360",   "--look",
                "0,0,0,-1,0,0", "--select", "/room.ptx/room", "--command", "Host:OpenQuickView"};
    }

    Patch blue() const
    {
        return find([](int r, int g, int b) { return b > 2 * r + 40 && b > 2 * g + 40; });
    }
};

TEST_F(HostQuickView, ShowsThePanoramaOfTheSelectedScanUprightAndUnmirrored)
{
    // Only the quick view looks at the patches: green lies left of red, blue above it.
    ASSERT_TRUE(eventually([&] { return red().area > 200 && green().area > 200 && blue().area > 200; }))
        << host->err() << " red " << red().area << " green " << green().area << " blue " << blue().area;
    const Vec2i center = red().center;
    EXPECT_LT(green().center.x, center.x - 40);
    EXPECT_NEAR(green().center.y, center.y, 8);
    EXPECT_LT(blue().center.y, center.y - 30);
    EXPECT_NEAR(blue().center.x, center.x, 8);

    // The main window quits.
    xdotool({"windowfocus", std::to_string(std::stol(xdotool({"search", "--onlyvisible", "--name", "room.ptx"})))});
    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
}

TEST_F(HostQuickView, TheProgramsOwnKeysWorkInTheQuickViewToo)
{
    ASSERT_TRUE(eventually([&] { return red().area > 200; })) << host->err();
    xdotool({"windowfocus", std::to_string(std::stol(xdotool({"search", "--onlyvisible", "--name", "^Quick View"})))});
    xdotool({"key", "ctrl+q"});
    ASSERT_TRUE(eventually([&] {
        return xdotool({"search", "--onlyvisible", "--name", "room.ptx"}, false).empty();
    })) << host->err();
    EXPECT_EQ(host->wait(), 0) << host->err();
}

TEST_F(HostQuickView, TheMainWindowInFrontOffersItsViewsCommandsAfterTheQuickViewWasUsed)
{
    ASSERT_TRUE(eventually([&] { return red().area > 200; })) << host->err();
    const std::string main = windowsNamed("room.ptx - Yx3d$");
    // The tree takes the keys in the main window; then a click into the quick view, below the main window.
    xdotool({"windowraise", main.substr(0, main.find('\n'))});
    focus(main);
    moveMouse({100, 300});
    xdotool({"click", "1"});
    moveMouse({700, 550});
    xdotool({"click", "1"});

    // The text of Orthographic on the tool bar is black while the entry can be chosen, grey while it cannot.
    const auto orthographicOffered = [&] {
        return find([](int r, int g, int b) { return r < 60 && g < 60 && b < 60; }, 0, {300, 25, 380, 42}).area > 20;
    };
    xdotool({"windowraise", main.substr(0, main.find('\n'))});
    focus(main);
    EXPECT_TRUE(eventually(orthographicOffered)) << host->err();
    quitAskingNothing();
}

TEST_F(HostQuickView, TheMainWindowsToolBarFollowsItsOwnViewWhileTheQuickViewIsUsed)
{
    ASSERT_TRUE(eventually([&] { return red().area > 200; })) << host->err();
    // Below the main window, where a click makes the quick view the view with the input.
    xdotool({"windowmove", windowNamed("^Quick View"), "300", "450"});
    moveMouse({650, 575});
    xdotool({"click", "1"});

    // A click on the main window's tool bar goes to the main window's view, which can be made orthographic, or flown
    // or walked through.
    EXPECT_TRUE(eventually([&] { return offers(OrthographicButton); })) << host->err();
    EXPECT_TRUE(offers(FlyButton));
    EXPECT_TRUE(offers(WalkButton));
    ASSERT_FALSE(isSwitchedOn(OrthographicButton));
    moveMouse({340, 33});
    xdotool({"click", "1"});
    moveMouse({650, 575});
    EXPECT_TRUE(eventually([&] { return isSwitchedOn(OrthographicButton); })) << host->err();
    quitAskingNothing();
}

/// How the quick view was used last: opened from the main window's View menu with the mouse, or given a tool from its
/// Quick View menu with the keys, while the object tree holds them.
enum class QuickViewUse { OpenedFromTheViewMenu, GivenATool };

class HostQuickViewUsed : public HostQuickView, public testing::WithParamInterface<QuickViewUse> {
protected:
    Arguments arguments(const std::string& file) const override
    {
        Arguments words = HostQuickView::arguments(file);
        if (GetParam() == QuickViewUse::OpenedFromTheViewMenu)
            words.resize(words.size() - 2);
        return words;
    }

    void choose(Vec2i menu, Vec2i entry)
    {
        const long shown = windows();
        moveMouse(menu);
        xdotool({"click", "1"});
        ASSERT_TRUE(eventually([&] { return windows() == shown + 1; })) << host->err();
        moveMouse(entry);
        xdotool({"click", "1"});
    }

    /// Moves the quick view to the bottom right, below the main window.
    void moveQuickViewAside()
    {
        ASSERT_TRUE(eventually([&] { return !windowNamed("^Quick View").empty(); })) << host->err();
        xdotool({"windowmove", windowNamed("^Quick View"), "300", "450"});
    }
};

TEST_P(HostQuickViewUsed, LeavesTheMainWindowInFrontOfferingItsViewsCommands)
{
    ASSERT_TRUE(eventually([&] { return !windowsNamed("room.ptx - Yx3d$").empty(); })) << host->err();
    focus(windowsNamed("room.ptx - Yx3d$"));
    if (GetParam() == QuickViewUse::OpenedFromTheViewMenu) {
        choose({59, 8}, {100, 525});
        moveQuickViewAside();
    } else {
        moveQuickViewAside();
        moveMouse({100, 300});
        xdotool({"click", "1"});
        xdotool({"key", "--delay", "300", "alt+q", "c"});
    }
    const auto orthographicOffered = [&] {
        return find([](int r, int g, int b) { return r < 60 && g < 60 && b < 60; }, 0, {300, 25, 380, 42}).area > 20;
    };
    EXPECT_TRUE(eventually(orthographicOffered)) << host->err();
    if (GetParam() == QuickViewUse::GivenATool) {
        // The tool went into the quick view, where a click selects points, which turn orange.
        moveMouse({650, 575});
        xdotool({"click", "1"});
        const auto orange = [](int r, int g, int b) { return r > 150 && g > 60 && g < 150 && b < 100; };
        EXPECT_TRUE(eventually([&] { return find(orange, 2, {300, 450, 1000, 700}).area > 50; })) << host->err();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HostQuickViewUsed,
                         testing::Values(QuickViewUse::OpenedFromTheViewMenu, QuickViewUse::GivenATool),
                         [](const testing::TestParamInfo<QuickViewUse>& info) {
                             return info.param == QuickViewUse::GivenATool ? "GivenATool" : "OpenedFromTheViewMenu";
                         });

/// The view that a tool from the Quick View menu should work in, and how a click there shows it.
enum class ToolShows {
    /// Identification in the quick view: its click opens a fit's dialog or says why there is none.
    AWindowAfterAClickInTheQuickView,
    /// Identification in the main view, which it may fit in too.
    AWindowAfterAClickInTheMainView,
    /// A selection shape, which only a quick view takes: its click selects points there, which turn orange.
    OrangePointsInTheQuickView,
};

/// Where the user clicked before choosing from the menu.
enum class LastClick {
    InTheQuickView,
    InTheMainView,
    /// Into the quick view, then the menu, which makes the main view active for the window's commands, then into
    /// the main view.
    InTheMainViewMadeActiveByAMenu,
};

struct ChosenToolRow {
    const char* name;
    /// The entry of the Quick View menu that sets what identification fits.
    const char* mode;
    const char* tool;
    LastClick click;
    ToolShows shows;
};

/// The Quick View menu's entries, one a line, as the main window at the top left shows them.
int quickViewEntryY(std::string_view entry)
{
    static const std::map<std::string_view, int> rows{
        {"Circle", 29}, {"Identify", 209}, {"Planes", 231}, {"Points", 253}, {"Spheres", 275}};
    return rows.at(entry);
}

class HostQuickViewTool : public HostQuickView, public testing::WithParamInterface<ChosenToolRow> {
protected:
    static constexpr Vec2i QuickViewMenu{382, 8};
    static constexpr Vec2i QuickViewWall{650, 575};
    static constexpr Vec2i MainViewWall{600, 150};

    /// Opens the Quick View menu with the mouse and clicks that entry.
    void chooseFromQuickViewMenu(std::string_view entry)
    {
        const long shown = windows();
        moveMouse(QuickViewMenu);
        xdotool({"click", "1"});
        ASSERT_TRUE(eventually([&] { return windows() == shown + 1; })) << host->err();
        moveMouse({QuickViewMenu.x + 40, quickViewEntryY(entry)});
        xdotool({"click", "1"});
        ASSERT_TRUE(eventually([&] { return windows() == shown; })) << host->err();
    }

    void clickAt(Vec2i pixel)
    {
        moveMouse(pixel);
        xdotool({"click", "1"});
    }
};

TEST_P(HostQuickViewTool, GoesToTheViewThatWasUsedLastAndTheMenuBeforeItDoesNotChangeThat)
{
    const ChosenToolRow& row = GetParam();
    // The panorama shows once its points are there to click on.
    ASSERT_TRUE(eventually([&] { return red().area > 200; })) << host->err();
    xdotool({"windowmove", windowNamed("^Quick View"), "300", "450"});
    const std::string main = windowNamed("room.ptx - Yx3d$");
    xdotool({"windowraise", main});
    focus(main);
    clickAt(row.click == LastClick::InTheMainView ? MainViewWall : QuickViewWall);
    if (row.click == LastClick::InTheMainViewMadeActiveByAMenu) {
        chooseFromQuickViewMenu(row.mode);
        clickAt(MainViewWall);
    }

    chooseFromQuickViewMenu(row.mode);
    chooseFromQuickViewMenu(row.tool);
    const long shown = windows();
    switch (row.shows) {
    case ToolShows::AWindowAfterAClickInTheQuickView:
        clickAt(QuickViewWall);
        EXPECT_TRUE(eventually([&] { return windows() == shown + 1; })) << host->err();
        break;
    case ToolShows::AWindowAfterAClickInTheMainView:
        clickAt(MainViewWall);
        EXPECT_TRUE(eventually([&] { return windows() == shown + 1; })) << host->err();
        break;
    case ToolShows::OrangePointsInTheQuickView:
        clickAt(QuickViewWall);
        const auto orange = [](int r, int g, int b) { return r > 150 && g > 60 && g < 150 && b < 100; };
        EXPECT_TRUE(eventually([&] { return find(orange, 2, {300, 450, 1000, 700}).area > 50; })) << host->err();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostQuickViewTool,
    testing::Values(ChosenToolRow{"PlanesIdentifyAfterTheQuickView", "Planes", "Identify", LastClick::InTheQuickView,
                                  ToolShows::AWindowAfterAClickInTheQuickView},
                    ChosenToolRow{"SpheresIdentifyAfterTheQuickView", "Spheres", "Identify", LastClick::InTheQuickView,
                                  ToolShows::AWindowAfterAClickInTheQuickView},
                    ChosenToolRow{"PointsIdentifyAfterTheQuickView", "Points", "Identify", LastClick::InTheQuickView,
                                  ToolShows::AWindowAfterAClickInTheQuickView},
                    ChosenToolRow{"PlanesIdentifyAfterTheMainView", "Planes", "Identify", LastClick::InTheMainView,
                                  ToolShows::AWindowAfterAClickInTheMainView},
                    ChosenToolRow{"SpheresIdentifyAfterTheMainView", "Spheres", "Identify", LastClick::InTheMainView,
                                  ToolShows::AWindowAfterAClickInTheMainView},
                    ChosenToolRow{"PointsIdentifyAfterTheMainView", "Points", "Identify", LastClick::InTheMainView,
                                  ToolShows::AWindowAfterAClickInTheMainView},
                    ChosenToolRow{"PlanesIdentifyAfterTheMainViewMadeActiveByAMenu", "Planes", "Identify",
                                  LastClick::InTheMainViewMadeActiveByAMenu,
                                  ToolShows::AWindowAfterAClickInTheMainView},
                    ChosenToolRow{"PlanesCircleAfterTheQuickView", "Planes", "Circle", LastClick::InTheQuickView,
                                  ToolShows::OrangePointsInTheQuickView},
                    ChosenToolRow{"PlanesCircleAfterTheMainView", "Planes", "Circle", LastClick::InTheMainView,
                                  ToolShows::OrangePointsInTheQuickView}),
    [](const testing::TestParamInfo<ChosenToolRow>& info) { return std::string(info.param.name); });

/// The quick view with its Ellipse selection, which a click begins and a second click completes; a client that hears
/// the bell.
class HostQuickViewEllipse : public HostQuickView {
protected:
    void SetUp() override
    {
        HostQuickView::SetUp();
        ASSERT_TRUE(m_bell.listen(m_displayName)) << "the server has no keyboard extension";
    }

    Arguments arguments(const std::string& file) const override
    {
        Arguments words = HostQuickView::arguments(file);
        words.insert(words.end(), {"--command", "Quickview:Ellipse"});
        return words;
    }

    BellListener m_bell;
};

TEST_F(HostQuickViewEllipse, SelectsAtItsSecondClickWithoutABeep)
{
    ASSERT_TRUE(eventually([&] { return red().area > 200; })) << host->err();
    xdotool({"windowmove", windowNamed("^Quick View"), "300", "450"});
    for (const Vec2i corner : {Vec2i(550, 560), Vec2i(700, 620)}) {
        moveMouse(corner);
        xdotool({"click", "1"});
    }
    const auto orange = [](int r, int g, int b) { return r > 150 && g > 60 && g < 150 && b < 100; };
    EXPECT_TRUE(eventually([&] { return find(orange, 2, {300, 450, 1000, 700}).area > 50; })) << host->err();
    // A bell would have been rung as the selection was taken, before it was drawn; this gives it time to arrive.
    constexpr auto BellsWay = std::chrono::milliseconds(500);
    std::this_thread::sleep_for(BellsWay);
    EXPECT_FALSE(m_bell.rang());
}

/// The same, where the quick view is then shown from the left: along +x, as it opened, towards the red patch.
class HostQuickViewFromTheLeft : public HostQuickView {
protected:
    Arguments arguments(const std::string& file) const override
    {
        Arguments words = HostQuickView::arguments(file);
        words.insert(words.end(), {"--command", "Overview:SetCamDirMode#Left"});
        return words;
    }
};

TEST_F(HostQuickViewFromTheLeft, TurnsAtTheStationAndKeepsShowingThePanorama)
{
    // The quick view's window, of 800 x 600, stands in the top left corner.
    ASSERT_TRUE(eventually([&] { return red().area > 200 && green().area > 200; }))
        << host->err() << " red " << red().area << " green " << green().area;
    EXPECT_NEAR(red().center.x, 400, 40);
    EXPECT_NEAR(red().center.y, 300, 40);
    EXPECT_LT(green().center.x, red().center.x - 40);
}

/// The program showing the sample site, saved as a model so that its scans load when a quick view asks for them; the
/// quick view of its first station is open.
class HostTwoQuickViews : public HostWindow {
protected:
    std::string saveModel() override
    {
        Process saving(m_folder, {HOST_PROGRAM, "--save", "site.Yxmod"});
        EXPECT_EQ(saving.wait(), 0) << saving.err();
        return "site.Yxmod";
    }

    Arguments arguments(const std::string& file) const override
    {
        return {HOST_PROGRAM,        file, "--size", "480x360", "--select", "/Sample site/Station 1", "--command",
                "Host:OpenQuickView"};
    }

    bool standsAt(const std::string& window, int x, int y)
    {
        const std::string geometry = xdotool({"getwindowgeometry", "--shell", window}, false);
        return geometry.find("X=" + std::to_string(x) + "\n") != std::string::npos &&
               geometry.find("Y=" + std::to_string(y) + "\n") != std::string::npos;
    }

    /// The share of the pixels there that are not black, which the view is where it shows nothing.
    double drawnShare(const Rect& area) const
    {
        const int all = (area.right - area.left) * (area.bottom - area.top);
        return double(find([](int r, int g, int b) { return r + g + b > 60; }, 0, area).area) / all;
    }
};

TEST_F(HostTwoQuickViews, TheSecondOpensWhileTheFirstStillLoadsAndBothShowTheirStation)
{
    ASSERT_TRUE(eventually([&] { return !windowNamed("^Quick View - Station 1$").empty(); })) << host->err();
    // The first covers the tree; out of the way, the second station's row is chosen and its quick view opened.
    const std::string first = windowNamed("^Quick View - Station 1$");
    xdotool({"windowmove", first, "500", "350"});
    // The click below would land on the quick view while it still covers the tree, which a loaded machine shows.
    ASSERT_TRUE(eventually([&] { return standsAt(first, 500, 350); }));
    const std::string main = windowNamed("Yx3d$");
    xdotool({"windowfocus", main});
    // The tree's first row is the site's; two rows down is the second station's.
    moveMouse({90, 56});
    xdotool({"click", "1"});
    xdotool({"key", "--delay", "100", "Down", "Down"});
    // By the item's letter: counted steps up from the menu's end landed on the item below it in about one run of two.
    xdotool({"key", "--delay", "300", "alt+v", "q"});
    ASSERT_TRUE(eventually([&] { return !windowNamed("^Quick View - Station 2$").empty(); })) << host->err();
    // Each looks along the horizon from its station, so the site fills the lower half of its window.
    const Rect lowerHalf{0, 300, 800, 600};
    EXPECT_TRUE(eventually([&] { return drawnShare(lowerHalf) > 0.4; })) << "the second draws its panorama";
    xdotool({"windowmove", windowNamed("^Quick View - Station 2$"), "500", "350"});
    xdotool({"windowmove", windowNamed("^Quick View - Station 1$"), "0", "0"});
    EXPECT_TRUE(eventually([&] { return drawnShare(lowerHalf) > 0.4; })) << "and so does the first";

    xdotool({"windowfocus", main});
    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
}

using HostQuickViewOfTheSite = HostTwoQuickViews;

TEST_F(HostQuickViewOfTheSite, ThatAnotherProgramDestroysClosesAndTheProgramGoesOn)
{
    std::string window;
    ASSERT_TRUE(eventually([&] { return !(window = windowNamed("^Quick View - Station 1$")).empty(); })) << host->err();
    // At once, while the view still sets itself up, and its scan loads.
    xdotool({"windowclose", window});
    // The quick view closes as if by hand, and the program goes on.
    ASSERT_TRUE(eventually([&] { return windowNamed("^Quick View - Station 1$").empty(); })) << host->err();

    xdotool({"windowfocus", windowNamed("Yx3d$")});
    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
}

/// The program showing a wall in the scripted headset, which draws until it is closed.
class HostInHeadset : public HostWindow {
protected:
    std::string saveModel() override
    {
        std::ofstream(m_folder / "headset.json")
            << R"({"frames": "frames", "steps": [{"select": "1b4e28ba-2fa1-11d2-883f-0016d3cca427"},
                                                 {"pose": {}, "frames": 3}]})";
        MemoryCloud wall;
        wall.addWall({0, 3, 0}, {0.01, 0, 0}, {0, 0, 0.01}, 100, {255, 0, 0});
        writeBinaryPly(wall, m_folder / "wall.ply", PlyPrecision::Double);
        return "wall.ply";
    }

    Arguments arguments(const std::string& file) const override
    {
        return {"YX3D_VR_HEADSET=headset.json", "YX3D_LOG=8", HOST_PROGRAM, file, "--size", "480x360", "--command",
                "View3d:ToggleVRView"};
    }
};

TEST_F(HostInHeadset, QuitsWhileTheHeadsetShowsTheView)
{
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(m_folder / "frames/frame-0004.png"); })) << host->err();
    xdotool({"windowfocus", std::to_string(std::stol(xdotool({"search", "--onlyvisible", "--name", "wall.ply"})))});
    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
    // What the headset tells the host goes to the log.
    EXPECT_THAT(host->err(), testing::HasSubstr("OnVrObjectSelected: {\n   \"Uuid\" : \"1b4e28ba"));
}

/// The same, started by hand in a second view.
class HostInHeadsetSecondView : public HostInHeadset {
protected:
    Arguments arguments(const std::string& file) const override
    {
        return {"YX3D_VR_HEADSET=headset.json", "YX3D_LOG=8", HOST_PROGRAM, file, "--size", "480x360"};
    }

    /// "VR View", the last entry of the View menu, for the view that has the focus.
    void toggleHeadset() { xdotool({"key", "--delay", "300", "alt+v", "Up", "Return"}); }

    size_t starts() const
    {
        size_t count = 0;
        for (size_t at = host->err().find("VR was started."); at != std::string::npos;
             at = host->err().find("VR was started.", at + 1))
            ++count;
        return count;
    }
};

TEST_F(HostInHeadsetSecondView, ClosingTheViewThatTheHeadsetShowsClosesTheHeadset)
{
    ASSERT_TRUE(eventually([&] { return red().area > 200; })) << host->err();
    const String window = std::to_string(std::stol(xdotool({"search", "--onlyvisible", "--name", "wall.ply"})));
    xdotool({"windowfocus", window});
    const int alone = red().area;
    xdotool({"key", "ctrl+t"});
    ASSERT_TRUE(eventually([&] { return red().area < alone * 9 / 10; })) << host->err();
    // Each view shows the wall, side by side, and smaller.
    moveMouse(red().center + Vec2i(60, 0));
    xdotool({"click", "1"});
    toggleHeadset();
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(m_folder / "frames/frame-0004.png"); })) << host->err();
    ASSERT_EQ(starts(), 1u) << host->err();

    // The view that remains may show the headset again, once it has the window to itself.
    xdotool({"key", "ctrl+t"});
    ASSERT_TRUE(eventually([&] { return red().area > alone * 9 / 10; })) << host->err();
    toggleHeadset();
    EXPECT_TRUE(eventually([&] { return starts() == 2; })) << host->err();
    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
}

/// The program with the measuring tool in its view, and a second client of its X server that hears the bell.
class HostMeasuring : public HostWindow {
protected:
    void SetUp() override
    {
        HostWindow::SetUp();
        ASSERT_TRUE(m_bell.listen(m_displayName)) << "the server has no keyboard extension";
    }

    Arguments arguments(const std::string& file) const override
    {
        return {HOST_PROGRAM, file, "--size", "480x360", "--look", "0,-10,0,0,0,0", "--command", "View3d:Measure"};
    }

    bool bellRang() { return m_bell.rang(); }

private:
    BellListener m_bell;
};

TEST_F(HostMeasuring, ReturnWithoutAMeasurementRingsTheBell)
{
    ASSERT_TRUE(eventually([&] { return green().area > 2000; })) << host->err();
    xdotool({"windowfocus", std::to_string(std::stol(xdotool({"search", "--onlyvisible", "--name", "balls"})))});
    moveMouse(green().center + Vec2i(0, -100));
    EXPECT_FALSE(bellRang());
    xdotool({"key", "Return"});
    EXPECT_TRUE(eventually([&] { return bellRang(); })) << host->err();
    // The tool has marked the model changed, so quitting would ask whether to save it; the fixture ends the program.
}

TEST_F(HostMeasuring, EscapeEndsTheToolAndGivesTheMouseBackToTheView)
{
    ASSERT_TRUE(eventually([&] { return green().area > 2000 && red().area > 2000; })) << host->err();
    xdotool({"windowfocus", std::to_string(std::stol(xdotool({"search", "--onlyvisible", "--name", "balls"})))});
    const Vec2i center = green().center;
    moveMouse(center + Vec2i(0, -100));
    xdotool({"key", "Escape"});

    // As in the first test, half the view's width is half an orbit, which brings the red ball to the left.
    moveMouse(center + Vec2i(-120, -100));
    xdotool({"mousedown", "1"});
    for (int x = -100; x <= 120; x += 20)
        moveMouse(center + Vec2i(x, -100));
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(eventually([&] { return red().area > 1000 && red().center.x < green().center.x - 80; })) << host->err();
}

/// Where the keys go: to the view; to the view after a menu opened with the mouse was closed with Escape, also once a
/// file was opened by its dialog; to a menu that is still open; or, with no window of the program holding the
/// keyboard, to the view under the pointer.
enum class KeysAt { View, ViewAfterAMenu, ViewAfterAFileDialogAndAMenu, OpenMenu, NoWindow };
enum class KeyEffect { TurnsTheView, OpensAFile, Quits, AsksToSave, KeepsTheTool };

struct KeyRow {
    KeysAt keysAt;
    const char* key;
    KeyEffect effect;
};

std::string nameOfKeyRow(const testing::TestParamInfo<KeyRow>& info)
{
    static const char* const places[] = {"View", "ViewAfterAMenu", "ViewAfterAFileDialogAndAMenu", "OpenMenu",
                                         "NoWindow"};
    static const char* const effects[] = {"TurnsTheView", "OpensAFile", "Quits", "AsksToSave", "KeepsTheTool"};
    return std::string(places[int(info.param.keysAt)]) + "_" + effects[int(info.param.effect)];
}

/// The program with the balls, where a key is pressed after the keys have gone somewhere. The measuring tool, which
/// marks the model changed and rings the bell on Return with nothing measured, runs for the rows that need it.
class HostKeys : public HostMeasuring, public testing::WithParamInterface<KeyRow> {
protected:
    static constexpr Vec2i AboveTheBalls{480, 130};
    static constexpr Vec2i CameraMenu{111, 8};

    Arguments arguments(const std::string& file) const override
    {
        Arguments words = HostWindow::arguments(file);
        if (GetParam().effect == KeyEffect::AsksToSave || GetParam().effect == KeyEffect::KeepsTheTool)
            words.insert(words.end(), {"--command", "View3d:Measure"});
        return words;
    }

    void sendKeysTo(KeysAt where)
    {
        if (where == KeysAt::NoWindow) {
            releaseKeyboard();
            return moveMouse(AboveTheBalls);
        }
        focus(windowsNamed(" - Yx3d$"));
        if (where == KeysAt::View)
            return moveMouse(AboveTheBalls);
        if (where == KeysAt::ViewAfterAFileDialogAndAMenu) {
            // The balls again, which the window shows once the dialog has gone, without being given the keyboard.
            xdotool({"key", "ctrl+o"});
            ASSERT_TRUE(eventually([&] { return !windowNamed("^Open$").empty(); })) << host->err();
            focus(windowNamed("^Open$"));
            xdotool({"type", (m_folder / "balls.Yxmod").string()});
            xdotool({"key", "Return"});
            ASSERT_TRUE(eventually([&] { return windowNamed("^Open$").empty() && green().area > 2000; }))
                << host->err();
        }
        const long shown = windows();
        moveMouse(CameraMenu);
        xdotool({"click", "1"});
        ASSERT_TRUE(eventually([&] { return windows() == shown + 1; })) << host->err();
        if (where == KeysAt::OpenMenu)
            return;
        xdotool({"key", "Escape"});
        ASSERT_TRUE(eventually([&] { return windows() == shown; })) << host->err();
        moveMouse(AboveTheBalls);
    }
};

TEST_P(HostKeys, DoWhatTheReadmeAndTheMenusSayWhereverTheKeysGo)
{
    const KeyRow& row = GetParam();
    ASSERT_TRUE(eventually([&] { return green().area > 2000 && red().area > 2000; })) << host->err();
    if (row.effect == KeyEffect::AsksToSave) {
        // A measurement from one ball to the other changes the model, as its title shows.
        sendKeysTo(KeysAt::View);
        for (const Vec2i end : {green().center, red().center}) {
            moveMouse(end);
            xdotool({"click", "1"});
        }
        xdotool({"key", "Return"});
        ASSERT_TRUE(eventually([&] { return !windowNamed("\\* - Yx3d$").empty(); })) << host->err();
    }
    sendKeysTo(row.keysAt);
    const long shown = windows();
    const Vec2i before = green().center;
    bellRang();
    xdotool({"key", row.key});
    switch (row.effect) {
    case KeyEffect::TurnsTheView:
        EXPECT_TRUE(eventually([&] { return (green().center - before).length() > 20; })) << host->err();
        EXPECT_EQ(windows(), shown) << "a menu opened";
        break;
    case KeyEffect::OpensAFile:
        ASSERT_TRUE(eventually([&] { return !windowNamed("^Open$").empty(); })) << host->err();
        focus(windowNamed("^Open$"));
        xdotool({"key", "Escape"});
        ASSERT_TRUE(eventually([&] { return windowNamed("^Open$").empty() && green().area > 2000; })) << host->err();
        EXPECT_LT((green().center - before).length(), 5) << "the letter of the key turned the view";
        break;
    case KeyEffect::Quits:
        ASSERT_TRUE(eventually([&] { return windowNamed(" - Yx3d$").empty(); })) << host->err();
        EXPECT_EQ(host->wait(), 0) << host->err();
        break;
    case KeyEffect::AsksToSave:
        EXPECT_TRUE(eventually([&] { return !windowNamed("^Yx3d$").empty(); })) << host->err();
        break;
    case KeyEffect::KeepsTheTool:
        EXPECT_TRUE(eventually([&] { return bellRang(); })) << "the tool has ended; " << host->err();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HostKeys,
                         testing::Values(KeyRow{KeysAt::View, "o", KeyEffect::TurnsTheView},
                                         KeyRow{KeysAt::View, "ctrl+o", KeyEffect::OpensAFile},
                                         KeyRow{KeysAt::View, "ctrl+q", KeyEffect::Quits},
                                         KeyRow{KeysAt::ViewAfterAMenu, "o", KeyEffect::TurnsTheView},
                                         KeyRow{KeysAt::ViewAfterAMenu, "ctrl+o", KeyEffect::OpensAFile},
                                         KeyRow{KeysAt::ViewAfterAMenu, "ctrl+q", KeyEffect::Quits},
                                         // Escape was the menu's, and leaves the view's tool running.
                                         KeyRow{KeysAt::ViewAfterAMenu, "Return", KeyEffect::KeepsTheTool},
                                         KeyRow{KeysAt::ViewAfterAFileDialogAndAMenu, "o", KeyEffect::TurnsTheView},
                                         KeyRow{KeysAt::OpenMenu, "ctrl+o", KeyEffect::OpensAFile},
                                         KeyRow{KeysAt::OpenMenu, "ctrl+q", KeyEffect::Quits},
                                         KeyRow{KeysAt::OpenMenu, "ctrl+q", KeyEffect::AsksToSave},
                                         KeyRow{KeysAt::NoWindow, "o", KeyEffect::TurnsTheView},
                                         KeyRow{KeysAt::NoWindow, "ctrl+o", KeyEffect::OpensAFile},
                                         KeyRow{KeysAt::NoWindow, "ctrl+q", KeyEffect::Quits}),
                         nameOfKeyRow);

/// The same, with the identification tool in the quick view, set to the kind of object that it fits.
class HostQuickViewIdentifying : public HostQuickView {
protected:
    virtual std::string objectType() const = 0;

    Arguments arguments(const std::string& file) const override
    {
        Arguments words = HostQuickView::arguments(file);
        words.insert(words.end(),
                     {"--command", "Quickview:ObjectType#" + objectType(), "--command", "Quickview:Identify"});
        return words;
    }
};

/// Points, which the tool marks.
class HostQuickViewIdentify : public HostQuickViewIdentifying {
protected:
    std::string objectType() const override { return "Point"; }
};

TEST_F(HostQuickViewIdentify, AClickMarksAPointShowsItsFitAndSavesTheMarkingBesideTheScanFile)
{
    ASSERT_TRUE(eventually([&] { return red().area > 200; })) << host->err();
    moveMouse(red().center);
    xdotool({"click", "1"});
    ASSERT_TRUE(eventually([&] {
        return !xdotool({"search", "--onlyvisible", "--name", "Point Fit Properties"}, false).empty();
    })) << host->err();
    // Half a minute later, by itself.
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(m_folder / "room.ptx.objects.Yxmod"); }))
        << host->err();
}

/// Planes: the quick view draws what the tool fits.
class HostQuickViewIdentifyPlanes : public HostQuickViewIdentifying {
protected:
    std::string objectType() const override { return "Plane"; }
};

TEST_F(HostQuickViewIdentifyPlanes, ClosingTheQuickViewAfterAFitLeavesTheProgramRunning)
{
    ASSERT_TRUE(eventually([&] { return red().area > 200; })) << host->err();
    moveMouse(red().center);
    xdotool({"click", "1"});
    ASSERT_TRUE(eventually([&] { return !windowNamed("^Plane Fit Properties$").empty(); })) << host->err();
    xdotool({"windowfocus", windowNamed("^Plane Fit Properties$")});
    xdotool({"key", "Return"});
    ASSERT_TRUE(eventually([&] { return windowNamed("^Plane Fit Properties$").empty(); })) << host->err();

    requestClose(windowNamed("^Quick View - room$"));
    ASSERT_TRUE(eventually([&] { return windowNamed("^Quick View - room$").empty(); })) << host->err();
    // Still there: quitting asks whether to keep the plane.
    xdotool({"windowfocus", windowNamed("room.ptx")});
    xdotool({"key", "ctrl+q"});
    EXPECT_TRUE(eventually([&] { return !windowNamed("^Yx3d$").empty(); })) << host->err();
}

TEST_F(HostWindowWithBox, DragsAHandleSavesTheMoveAndUndoesIt)
{
    const auto modified = [&] { return std::filesystem::last_write_time(m_folder / "box.Yxmod"); };
    const auto written = modified();
    ASSERT_TRUE(eventually([&] {
        return xdotool({"search", "--onlyvisible", "--name", "box"}, false).size() > 1;
    })) << host->err();
    const String window = std::to_string(std::stol(xdotool({"search", "--onlyvisible", "--name", "box"})));
    xdotool({"windowfocus", window});
    xdotool({"key", "Num_Lock"});
    xdotool({"key", "p"});

    // The view is what is dark but not black; the box stands in its middle. A click there selects it, and its edges
    // turn yellow.
    const auto yellow = [&] { return find(isYellow, 1); };
    const auto inViewColors = [](int r, int g, int b) { return r + g + b > 30 && std::max({r, g, b}) < 130; };
    ASSERT_TRUE(eventually([&] { return find(inViewColors).area > 100000; }));
    const Patch face = find(inViewColors);
    // Away from where the drag starts, so that the press makes no double click with it.
    moveMouse(face.center + Vec2i(-40, 40));
    xdotool({"click", "1"});
    ASSERT_TRUE(eventually([&] { return yellow().area > 200; }));

    // The scale handles of the z faces are blue. They show with no further input.
    const Rect nearBox{face.center.x - 120, face.center.y - 120, face.center.x + 200, face.center.y + 120};
    const auto scaleHandles = [&] {
        return find([](int r, int g, int b) { return b > 220 && g > 130 && g < 200 && r < 140; }, 1, nearBox).area;
    };
    ASSERT_TRUE(eventually([&] { return scaleHandles() > 50; }));

    // With Num Lock on, the keypad's 0 brings the rotation rings, and then the move handles.
    const auto patch = [&] { return find(isGreen, 1, nearBox); };
    xdotool({"key", "KP_0"});
    ASSERT_TRUE(eventually([&] { return patch().area > 500; }));
    xdotool({"key", "KP_0"});
    // Both bounds are read off one picture, and that picture gives the cross its place: two would be two frames.
    Patch start;
    ASSERT_TRUE(eventually([&] {
        start = patch();
        return start.area > 50 && start.area < 500;
    }));

    // The press is on the arm of the cross that points to the right.
    const Rect inView{240, 50, 710, 405};
    const auto gridLines = [&] {
        return find([](int r, int g, int b) { return r > 200 && g > 200 && b > 200; }, 0, inView).area;
    };
    const int linesBefore = gridLines();
    moveMouse(start.center + Vec2i(15, 0));
    xdotool({"mousedown", "1"});
    for (int x = 10; x <= 80; x += 10)
        moveMouse(start.center + Vec2i(15 + x, 0));
    EXPECT_TRUE(eventually([&] { return patch().center.x - start.center.x > 70 && gridLines() > linesBefore + 1000; }))
        << "the move plane's grid shows while the button is down";
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(eventually([&] { return gridLines() < linesBefore + 200; })) << host->err();
    EXPECT_NEAR(patch().center.x - start.center.x, 80, 2);

    // The box's 4 units on the screen give the scale.
    const int row = start.center.y + 40;
    int left = ScreenSize.x, right = 0;
    for (int x = inView.left; x < inView.right; ++x) {
        if (find(isYellow, 0, {x, row, x + 1, row + 1}).area > 0)
            left = std::min(left, x), right = std::max(right, x);
    }
    const double pixelsPerUnit = (right - left) / 4.0;
    ASSERT_GT(pixelsPerUnit, 20);

    const auto savedAfter = [&](std::filesystem::file_time_type before) {
        xdotool({"key", "ctrl+s"});
        EXPECT_TRUE(eventually([&] { return modified() != before; }));
        std::optional<Mat4d<double>> trafo;
        EXPECT_TRUE(eventually([&] { return (trafo = savedTrafo()).has_value(); }));
        return trafo.value_or(Mat4d<double>());
    };
    const Mat4d<double> moved = savedAfter(written);
    EXPECT_NEAR(moved.getTranslation().x, 80 / pixelsPerUnit, 0.01 * 80 / pixelsPerUnit);
    EXPECT_NEAR(moved.getTranslation().z, 0, 1e-6);

    // The return plays to its end; how long it takes is the animation's own test.
    xdotool({"key", "ctrl+z"});
    ASSERT_TRUE(eventually([&] { return std::abs(patch().center.x - start.center.x) <= 1; }));
    const Mat4d<double> back = savedAfter(modified());
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(back[i], Mat4d<double>::scaling({4, 4, 4})[i], 1e-6) << i;

    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
}

} // namespace
} // namespace Yx
