#include "export/ExportObjects.h"
#include "geometry/Tessellation.h"
#include "storage/Files.h"
#include "support/TempFolder.h"
#include "view3d/export/ExportFixture.h"

#include <limits>

namespace Yx {
namespace {

using Point = Vec3d<double>;

TEST(SoundFaces, AreThoseWithAWidthAndEveryCornerInAPlaceOfItsOwn)
{
    const Point far(500000, 5400000, 300);
    const struct {
        std::vector<Point> corners;
        bool sound;
        const char* what;
    } cases[]{
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true, "a triangle"},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true, "a quad"},
        {{far, far + Point(0.01, 0, 0), far + Point(0, 0.01, 0)}, true, "a centimetre, far from the origin"},
        {{{0, 0, 0}, {1000, 0, 0}, {500, 0.001, 0}}, true, "a kilometre long and a millimetre wide"},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, "corners on a line"},
        {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, false, "a corner twice"},
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false, "a quad with a corner twice, which still has an area"},
        {{{1e30, 1e30, 1e30}, {0, 0, 0}, {1, 0, 0}}, false, "a sliver"},
        {{{0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<double>::infinity(), 0}}, false, "a corner at infinity"},
        {{{0, 0, 0}, {1, 0, 0}}, false, "two corners"},
    };
    for (const auto& [corners, sound, what] : cases)
        EXPECT_EQ(isSoundFace(corners), sound) << what;
}

} // namespace
} // namespace Yx

namespace Yx3d {
namespace {

using testing::ElementsAre;

/// The faces that each format writes of a mesh, as the corners that it numbers, counted from 0.
class SoundFacesOfAMesh : public ModelTest {
protected:
    std::string write(const SmartPtr<_3Mesh>& mesh, const char* format)
    {
        const auto file = folder / (std::string("mesh.") + format);
        EXPECT_TRUE(
            Yx::ExportObjects({.names = false, .targetPath = {}}).exportData({mesh}, String::fromPath(file), format));
        return Yx::readFile(file).value_or("");
    }

    /// Groups 71 to 74 of each face record, which count from 1.
    std::vector<std::string> dxfFaces(const SmartPtr<_3Mesh>& mesh)
    {
        const auto lines = linesOf(write(mesh, "dxf"));
        std::vector<std::string> faces;
        for (size_t i = 0; i + 1 < lines.size(); i += 2) {
            if (lines[i] == " 70" && lines[i + 1] == "128")
                faces.emplace_back();
            else if (lines[i] >= " 71" && lines[i] <= " 74" && !faces.empty())
                faces.back() += (faces.back().empty() ? "" : " ") + std::to_string(std::stoi(lines[i + 1]) - 1);
        }
        return faces;
    }

    /// The planar faces, each a trimmed surface in the directory, whose entries take two lines.
    size_t igesFaces(const SmartPtr<_3Mesh>& mesh)
    {
        constexpr size_t SectionColumn = 72, FieldWidth = 8;
        constexpr int TrimmedSurface = 144;
        size_t faces = 0, directoryLine = 0;
        for (const std::string& line : linesOf(write(mesh, "iges"))) {
            const bool inDirectory = line.size() > SectionColumn && line[SectionColumn] == 'D';
            if (inDirectory && directoryLine++ % 2 == 0 && std::stoi(line.substr(0, FieldWidth)) == TrimmedSurface)
                ++faces;
        }
        return faces;
    }

    std::vector<std::string> vrmlFaces(const SmartPtr<_3Mesh>& mesh)
    {
        const auto lines = linesOf(write(mesh, "vrml"));
        std::vector<std::string> faces;
        auto line = std::ranges::find(lines, "\t\t\tcoordIndex [");
        for (; line != lines.end() && *line != "\t\t\t]"; ++line) {
            if (const size_t end = line->find(" -1"); end != std::string::npos)
                faces.push_back(line->substr(line->find_first_not_of('\t'), end - line->find_first_not_of('\t')));
        }
        return faces;
    }

    Yx::TempFolder folder;
};

TEST_F(SoundFacesOfAMesh, AreTheSameTrianglesInEachFormatWhereAQuadHasOneDegenerateHalf)
{
    // Its first three corners lie on a line; the half from the third to the first is a sound triangle.
    const std::vector<Vec3f> vertices{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0},
                                      {0, 2, 0}, {1, 2, 0}, {1, 3, 0}, {0, 3, 0}};
    const auto mesh = meshOf(vertices, {0, 1, 2, 3, 4, 5, 6, 7}, MeshType::Quads);

    EXPECT_THAT(dxfFaces(mesh), ElementsAre("2 3 0", "4 5 6", "6 7 4"));
    EXPECT_EQ(igesFaces(mesh), 3u);
    // A sound quad stays one face, as it always was.
    EXPECT_THAT(vrmlFaces(mesh), ElementsAre("2 3 0", "4 5 6 7"));

    // With a corner twice one half still has an area; with both halves on a line nothing is left.
    const auto twice = meshOf(vertices, {0, 1, 1, 3, 0, 1, 2, 1}, MeshType::Quads);
    EXPECT_THAT(dxfFaces(twice), ElementsAre("1 3 0"));
    EXPECT_EQ(igesFaces(twice), 1u);
    EXPECT_THAT(vrmlFaces(twice), ElementsAre("1 3 0"));
}

} // namespace
} // namespace Yx3d
