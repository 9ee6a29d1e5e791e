/*
 * Runs the built program on a private X server, opens its dialogs from the command line and works
 * them with keys sent by xdotool. The tests judge it from outside, by the titles of visible
 * windows, the exit status and the error output. The fixture brings up the server first, and a
 * test then calls start(), waits for a title, focuses that window and sends keys. The order
 * matters because a key goes to whichever window has the focus, so a wait precedes each focus.
 * Most steps poll with eventually(), since another process shows its windows in its own time.
 */
#include "host/HostProcess.h"

namespace Yx {
namespace {

/// The real program on an X server of its own, told to open a view's properties from the command line.
class HostDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        // The server writes its display number to its output once it accepts clients. The closing
        // newline shows that the number is complete, so "1" is not read where "12" is still being
        // written.
        ASSERT_TRUE(eventually([&] { return m_server.out().ends_with('\n'); })) << m_server.err();
        // stoi drops the newline: "7\n" becomes the display ":7".
        m_displayName = ":" + std::to_string(std::stoi(m_server.out()));
    }

    // May be called again in one test: emplace destroys the previous Process, which stops a
    // program still running, before it starts the next.
    void start(const Arguments& arguments)
    {
        Arguments command{HOST_PROGRAM, "--size", "480x360"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        host.emplace(m_folder, command, m_displayName);
    }

    /// The ids of the visible windows with that name.
    std::string windowsNamed(const std::string& name)
    {
        // xdotool takes the name as a regular expression that may match anywhere in a title, so
        // "Yx3d" also finds "square.obj - Yx3d", while "^Yx3d$" finds only a window with exactly
        // that title.
        Process tool(m_folder, {"xdotool", "search", "--onlyvisible", "--name", name}, m_displayName);
        // The status is not checked: a search without a match is an ordinary answer here, and
        // gives an empty string.
        tool.wait();
        return tool.out();
    }

    // Runs one xdotool command to its end, so that consecutive calls send their input in order. A
    // failure is recorded but does not stop the test.
    void xdotool(const Arguments& words)
    {
        Arguments command{"xdotool"};
        command.insert(command.end(), words.begin(), words.end());
        Process tool(m_folder, command, m_displayName);
        EXPECT_EQ(tool.wait(), 0) << tool.err();
    }

    // Declared before the processes, which keep their output files in it, and so destroyed after
    // them.
    TempFolder m_folder;

private:
    // With -displayfd the server picks a free display itself and reports it on descriptor 1, its
    // output file. With -noreset it does not reset when its last client leaves, as each short
    // xdotool run may be.
    Process m_server{m_folder, {"Xvfb", "-displayfd", "1", "-noreset", "-screen", "0", "1000x700x24"}};
    std::string m_displayName;

protected:
    // Declared after the server, so the program is ended while its display still exists.
    std::optional<Process> host;
};

TEST_F(HostDialogs, TheCommandLineOpens3DPropertiesAndQuittingClosesItFirst)
{
    start({"--command", "View3d:Properties"});
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^3D Properties$").empty(); })) << host->err();
    ASSERT_TRUE(eventually([&] { return !windowsNamed("Yx3d").empty(); })) << host->err();
    const std::string main = windowsNamed("Yx3d");
    // The search gives one id a line, and the first is taken: "123\n456\n" gives "123".
    xdotool({"windowfocus", main.substr(0, main.find('\n'))});
    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
    EXPECT_TRUE(windowsNamed("^3D Properties$").empty());
}

TEST_F(HostDialogs, FitPropertiesOpensOnAFittedObjectOfTheSampleSite)
{
    start({"--select", "/Fitted objects/Floor", "--command", "_3Object:FitProperties"});
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Object Fit Properties$").empty(); })) << host->err();
    ASSERT_TRUE(eventually([&] { return !windowsNamed("Yx3d").empty(); })) << host->err();
    const std::string main = windowsNamed("Yx3d");
    xdotool({"windowfocus", main.substr(0, main.find('\n'))});
    // The properties dialog is still open here, so this also checks that quitting past it ends
    // with status 0.
    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
}

TEST_F(HostDialogs, PropertiesRunsOnlyForAnObjectThatHasADialog)
{
    // A clipping box has none: the entry is greyed, and asked for by name the window says why, and opens nothing.
    start({"--select", "/Clipping boxes/Cut-away", "--command", "_3Object:Properties"});
    // Until the window shows the model, it has the message's name too.
    ASSERT_TRUE(eventually([&] { return !windowsNamed(" - Yx3d$").empty(); })) << host->err();
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << "nothing said: " << host->err();
    // A properties dialog bears its object's name, as Floor's does below. Looking only after the
    // message has appeared gives the absence a meaning.
    EXPECT_TRUE(windowsNamed("^Cut-away$").empty());
    const std::string message = windowsNamed("^Yx3d$");
    xdotool({"windowfocus", message.substr(0, message.find('\n'))});
    xdotool({"key", "Return"});
    ASSERT_TRUE(eventually([&] { return windowsNamed("^Yx3d$").empty(); }));
    const std::string window = windowsNamed(" - Yx3d$");
    xdotool({"windowfocus", window.substr(0, window.find('\n'))});
    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();

    // The counterpart: the same command on an object that has a dialog. The first program has
    // already been waited for, so replacing it sends no signal.
    start({"--select", "/Fitted objects/Floor", "--command", "_3Object:Properties"});
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Floor$").empty(); })) << host->err();
    const std::string main = windowsNamed("Yx3d");
    xdotool({"windowfocus", main.substr(0, main.find('\n'))});
    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
}

TEST_F(HostDialogs, ReturnAcceptsTheImportSettingsAndEscapeCancelsThem)
{
    // The temporary stream closes the file at the end of the statement, before the program starts.
    // The program runs in this folder, so the bare file name is enough below.
    std::ofstream(m_folder / "square.obj") << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";
    for (const char* key : {"Return", "Escape"}) {
        start({"square.obj"});
        ASSERT_TRUE(eventually([&] { return !windowsNamed("^OBJ Import").empty(); })) << host->err();
        const std::string dialog = windowsNamed("^OBJ Import");
        xdotool({"windowfocus", dialog.substr(0, dialog.find('\n'))});
        xdotool({"key", key});
        // An expectation only, with the key in its message to tell which of the two rounds failed.
        EXPECT_TRUE(eventually([&] { return windowsNamed("^OBJ Import").empty(); })) << key;
        // Accepted, the mesh is the model.
        if (key == std::string("Return")) {
            EXPECT_TRUE(eventually([&] { return !windowsNamed("^square.obj - Yx3d$").empty(); })) << host->err();
        }
        // After Escape no model's title is expected, just that a main window is there to take the
        // quit key.
        ASSERT_TRUE(eventually([&] { return !windowsNamed("Yx3d").empty(); })) << key << host->err();
        const std::string main = windowsNamed("Yx3d");
        xdotool({"windowfocus", main.substr(0, main.find('\n'))});
        xdotool({"key", "ctrl+q"});
        EXPECT_EQ(host->wait(), 0) << host->err();
    }
}

TEST_F(HostDialogs, AlignByThreePointsAsksAgainAfterItRefusesTwoAxesAlongOneLine)
{
    start({"--command", "View3d:ThreePointAlignment"});
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Align by Three Points$").empty(); })) << host->err();
    const std::string dialog = windowsNamed("^Align by Three Points$");
    xdotool({"windowfocus", dialog.substr(0, dialog.find('\n'))});
    // From the origin's first field to the second axis, which goes from +Y up to -X, along the first axis +X.
    xdotool({"key", "Tab", "Tab", "Tab", "Tab", "Up", "Return"});
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Yx3d$").empty(); })) << "nothing said: " << host->err();
    const std::string message = windowsNamed("^Yx3d$");
    xdotool({"windowfocus", message.substr(0, message.find('\n'))});
    xdotool({"key", "Return"});
    ASSERT_TRUE(eventually([&] { return windowsNamed("^Yx3d$").empty(); }));
    // What was typed is asked for again, rather than lost with the dialog.
    ASSERT_TRUE(eventually([&] { return !windowsNamed("^Align by Three Points$").empty(); })) << host->err();
    // Looked up anew, as the dialog that comes back need not be the same window as before.
    const std::string again = windowsNamed("^Align by Three Points$");
    xdotool({"windowfocus", again.substr(0, again.find('\n'))});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(eventually([&] { return windowsNamed("^Align by Three Points$").empty(); }));
    // This loose pattern would match the message box too, which is why the test has waited for
    // that to go.
    const std::string main = windowsNamed("Yx3d");
    xdotool({"windowfocus", main.substr(0, main.find('\n'))});
    xdotool({"key", "ctrl+q"});
    EXPECT_EQ(host->wait(), 0) << host->err();
}

} // namespace
} // namespace Yx
