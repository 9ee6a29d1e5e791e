#include "Telling.h"

#include <gmock/gmock.h>

namespace Host {
namespace {

/// A line of standard error goes on in lower case after the program's name, where the message begins with a word of
/// its sentence, and keeps a name that the message begins with: a tool's, a view's or a file's as it was typed.
TEST(MessageLines, GoOnInLowerCaseAfterTheProgramsNameAndKeepTheNameThatTheyBeginWith)
{
    setTypedNames({"Wall.ply"});
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"There are no points to export: both scans are hidden.", "there are no points to export: both"},
        {"The import of Wall.ply was cancelled.", "the import of Wall.ply was cancelled."},
        {"The texture of \"Red\" cannot be read: its entry is cut short.", "the texture of \"Red\" cannot"},
        {"Level on Surface: nothing is drawn where you clicked.", "Level on Surface: nothing"},
        {"Measure between Objects: click on a second object.", "Measure between Objects: click"},
        {"Select with Polygon: double-click to end.", "Select with Polygon: double-click"},
        {"Pipe Fit: Draw line along pipe axis.", "Pipe Fit: Draw"},
        {"The headset script is not a JSON object: Line 2, Column 1.", "the headset script is not a JSON object"},
        {"VR View cannot start: no VR headset is connected.", "VR View cannot start"},
        {"Wall.ply cannot be read: no such file or directory.", "Wall.ply cannot be read"},
    };
    for (const auto& [message, line] : rows)
        EXPECT_THAT(messageLine(message), testing::StartsWith("yx3d-host: " + std::string(line))) << message;
    setTypedNames({});
}

} // namespace
} // namespace Host
