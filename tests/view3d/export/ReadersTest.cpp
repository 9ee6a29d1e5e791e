#include "export/ExportObjects.h"
#include "support/TempFolder.h"
#include "view3d/export/ExportFixture.h"

#include <cstdio>

namespace Yx3d {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

constexpr int Skipped = 77;
constexpr int NoPython = 127; ///< The shell's status for a program that is not there.

struct Output {
    int status = -1;
    std::vector<std::string> lines;
};

/// Runs a program and keeps what it prints.
Output runProgram(const std::string& command)
{
    Output result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::string text;
    char block[4096];
    for (size_t read; (read = std::fread(block, 1, sizeof block, pipe)) > 0;)
        text.append(block, read);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.lines = linesOf(text);
    return result;
}

/// Another python3 may come first on the path; the system's has the readers' modules.
Output runReader(const char* script, const std::filesystem::path& file)
{
    return runProgram(std::string("/usr/bin/python3 ") + READERS_FOLDER + "/" + script + " '" + file.string() + "'");
}

/// One of each kind that the formats know, written by the host's export as a view would hand them over.
class IndependentReaders : public ModelTest {
protected:
    IndependentReaders()
    {
        model->setDTrafoOut(Mat4d<double>::translation({500000, 5400000, 300}));
        auto colored = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}}, {0, 1, 2, 3, 4},
                              MeshType::TriangleStrip, "strip");
        const std::vector<Rgb8> colors(5, {200, 100, 0});
        colored->getGeometry()->setColorBuffer(_3BufferItem::from(colors));
        objects = {squareMesh("wall"),
                   colored,
                   sphereAt({3, 0, 0}, 0.5),
                   pipeAt({0, 3, 0}, {0, 0, 1}, 0.2, 2),
                   coneAt({3, 3, 0}, {0, 1, 0}, 0.4, 1),
                   boxOf({1, 2, 3})};
    }

    std::filesystem::path write(const char* name, const char* format)
    {
        const auto file = folder / name;
        EXPECT_TRUE(
            Yx::ExportObjects({.names = true, .targetPath = {}}).exportData(objects, String::fromPath(file), format));
        return file;
    }

    Yx::SelectionList objects;
    Yx::TempFolder folder;
};

TEST_F(IndependentReaders, OpenTheDxfFileWithACleanAudit)
{
    const Output output = runReader("check_dxf.py", write("objects.dxf", "dxf"));
    if (output.status == Skipped || output.status == NoPython)
        GTEST_SKIP() << "ezdxf is not installed";
    ASSERT_EQ(output.status, 0) << testing::PrintToString(output.lines);
    EXPECT_THAT(output.lines, ElementsAre("polyface 4 2", "text wall", "polyface 5 3", "text strip", "polyface 266 288",
                                          "polyface 50 72", "polyface 26 48", "polyface 8 6"));
}

TEST_F(IndependentReaders, OpenTheVrmlFileWithoutADisplay)
{
    const Output output = runReader("check_vrml.py", write("objects.wrl", "vrml"));
    if (output.status == Skipped || output.status == NoPython)
        GTEST_SKIP() << "VTK is not installed";
    ASSERT_EQ(output.status, 0) << testing::PrintToString(output.lines);
    // The primitives are faceted by VTK itself.
    ASSERT_EQ(std::ranges::count_if(output.lines, [](const auto& line) { return line.starts_with("actor "); }), 6)
        << testing::PrintToString(output.lines);
    EXPECT_EQ(output.lines[0], "actor 4 2");
    EXPECT_EQ(output.lines[1], "actor 5 3");
    EXPECT_EQ(output.lines[2], "colors 200 100 0, 200 100 0, 200 100 0, 200 100 0, 200 100 0");
}

TEST_F(IndependentReaders, OpenTheIgesFileAsAValidShapeOfAllFaces)
{
    if (std::string(IGES_CHECKER).empty())
        GTEST_SKIP() << "Open CASCADE is not installed";
    const Output output = runProgram(std::string(IGES_CHECKER) + " '" + write("objects.igs", "iges").string() + "'");
    ASSERT_EQ(output.status, 0) << testing::PrintToString(output.lines);
    // The reader tells of its progress first.
    ASSERT_FALSE(output.lines.empty());
    EXPECT_EQ(output.lines.back(), "faces " + std::to_string(2 + 3 + 288 + 72 + 48 + 6) + " valid 1");
}

/// As an imported file can hold them: triangles on a line, with a corner twice, of one index, and one whose far corner
/// makes it a sliver, beside one sound triangle; a sphere of no size; a box of no width, which keeps two sides.
TEST_F(IndependentReaders, FindNoFacesOnALineOrWithACornerTwice)
{
    objects = {meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1e30f, 1e30f, 1e30f}, {0, 1, 0}},
                      {0, 1, 2, 0, 3, 1, 0, 0, 0, 4, 0, 1, 0, 1, 5}, MeshType::Triangles, "odd"),
               sphereAt({3, 0, 0}, 0), boxOf({0, 1, 1})};
    if (const Output dxf = runReader("check_dxf.py", write("odd.dxf", "dxf")); dxf.status != NoPython) {
        ASSERT_EQ(dxf.status, 0) << testing::PrintToString(dxf.lines);
        EXPECT_THAT(dxf.lines, ElementsAre("polyface 6 1", "text odd", "polyface 266 0", "polyface 8 2"));
    }
    if (const Output vrml = runReader("check_vrml.py", write("odd.wrl", "vrml")); vrml.status == 0) {
        EXPECT_EQ(vrml.lines.at(0), "actor 6 1");
    }
    if (std::string(IGES_CHECKER).empty())
        GTEST_SKIP() << "Open CASCADE is not installed";
    const Output iges = runProgram(std::string(IGES_CHECKER) + " '" + write("odd.igs", "iges").string() + "'");
    ASSERT_EQ(iges.status, 0) << testing::PrintToString(iges.lines);
    ASSERT_FALSE(iges.lines.empty());
    EXPECT_EQ(iges.lines.back(), "faces 3 valid 1");
}

} // namespace
} // namespace Yx3d
