#include "export/ExportObjects.h"
#include "support/TempFolder.h"
#include "view3d/export/ExportFixture.h"

#include <cstdio>

namespace Yx3d {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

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

/// A script that reads a file with a library of another project, and the python3 that imports it, which the build
/// found when it was configured.
struct Reader {
    const char* python;
    const char* script;
    const char* library;

    /// Why it cannot run here; empty when it can.
    std::string missing() const
    {
        return std::string_view(python).empty()
                   ? std::string("No python3 imports ") + library + "; ./check installs it, then configures again."
                   : std::string();
    }
    Output read(const std::filesystem::path& file) const
    {
        return runProgram(std::string(python) + ' ' + READERS_FOLDER + '/' + script + " '" + file.string() + "'");
    }
};

const Reader DxfReader{DXF_READER_PYTHON, "check_dxf.py", "ezdxf"};
const Reader VrmlReader{VRML_READER_PYTHON, "check_vrml.py", "vtk"};

std::string igesCheckerMissing()
{
    return std::string_view(IGES_CHECKER).empty() ? "Open CASCADE is not installed" : "";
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
        const auto named = [](const SmartPtr<_3Object>& shape, const char* name) {
            shape->setName(name);
            return shape;
        };
        objects = {squareMesh("wall"),
                   colored,
                   named(sphereAt({3, 0, 0}, 0.5), "Target 1"),
                   named(pipeAt({0, 3, 0}, {0, 0, 1}, 0.2, 2), "Cold main"),
                   named(coneAt({3, 3, 0}, {0, 1, 0}, 0.4, 1), "Hopper"),
                   named(boxOf({1, 2, 3}), "Cabinet")};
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
    if (const std::string missing = DxfReader.missing(); !missing.empty())
        GTEST_SKIP() << missing;
    const Output output = DxfReader.read(write("objects.dxf", "dxf"));
    ASSERT_EQ(output.status, 0) << testing::PrintToString(output.lines);
    // A mesh lies on layer 0, its label and each shape on the layer of its object.
    EXPECT_THAT(output.lines, ElementsAre("polyface 4 2 0", "text wall wall", "polyface 5 3 0", "text strip strip",
                                          "polyface 266 288 Target_1", "polyface 50 72 Cold_main",
                                          "polyface 26 48 Hopper", "polyface 8 6 Cabinet"));
}

TEST_F(IndependentReaders, OpenTheVrmlFileWithoutADisplay)
{
    if (const std::string missing = VrmlReader.missing(); !missing.empty())
        GTEST_SKIP() << missing;
    const Output output = VrmlReader.read(write("objects.wrl", "vrml"));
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
    if (const std::string missing = igesCheckerMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    const Output output = runProgram(std::string(IGES_CHECKER) + " '" + write("objects.igs", "iges").string() + "'");
    ASSERT_EQ(output.status, 0) << testing::PrintToString(output.lines);
    // The reader tells of its progress first.
    ASSERT_FALSE(output.lines.empty());
    EXPECT_EQ(output.lines.back(), "faces " + std::to_string(2 + 3 + 288 + 72 + 48 + 6) + " valid 1");
}

/// As an imported file can hold them: triangles on a line, with a corner twice, of one index, and one whose far corner
/// makes it a sliver, beside one sound triangle; a sphere of no size, which is left out; a box of no width, which keeps
/// two sides.
class IndependentReadersOfOddShapes : public IndependentReaders {
protected:
    IndependentReadersOfOddShapes()
    {
        objects = {meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1e30f, 1e30f, 1e30f}, {0, 1, 0}},
                          {0, 1, 2, 0, 3, 1, 0, 0, 0, 4, 0, 1, 0, 1, 5}, MeshType::Triangles, "odd"),
                   sphereAt({3, 0, 0}, 0), boxOf({0, 1, 1})};
        objects.back()->setName("Flat");
    }
};

TEST_F(IndependentReadersOfOddShapes, FindNoDxfFacesOnALineOrWithACornerTwice)
{
    if (const std::string missing = DxfReader.missing(); !missing.empty())
        GTEST_SKIP() << missing;
    const Output dxf = DxfReader.read(write("odd.dxf", "dxf"));
    ASSERT_EQ(dxf.status, 0) << testing::PrintToString(dxf.lines);
    EXPECT_THAT(dxf.lines, ElementsAre("polyface 6 1 0", "text odd odd", "polyface 8 2 Flat"));
}

TEST_F(IndependentReadersOfOddShapes, FindNoVrmlFacesOnALineOrWithACornerTwice)
{
    if (const std::string missing = VrmlReader.missing(); !missing.empty())
        GTEST_SKIP() << missing;
    const Output vrml = VrmlReader.read(write("odd.wrl", "vrml"));
    ASSERT_EQ(vrml.status, 0) << testing::PrintToString(vrml.lines);
    ASSERT_FALSE(vrml.lines.empty());
    EXPECT_EQ(vrml.lines[0], "actor 6 1");
}

TEST_F(IndependentReadersOfOddShapes, FindNoIgesFacesOnALineOrWithACornerTwice)
{
    if (const std::string missing = igesCheckerMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    const Output iges = runProgram(std::string(IGES_CHECKER) + " '" + write("odd.igs", "iges").string() + "'");
    ASSERT_EQ(iges.status, 0) << testing::PrintToString(iges.lines);
    ASSERT_FALSE(iges.lines.empty());
    EXPECT_EQ(iges.lines.back(), "faces 3 valid 1");
}

} // namespace
} // namespace Yx3d
