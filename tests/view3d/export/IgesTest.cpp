/*
 * Checks IGES export at two levels. The first tests send meshes through the exporter into a
 * recording helper and compare the faces and calls it kept, so no file format is involved. The
 * last test gives the exporter the real host helper, which writes to a string stream, and then
 * takes the text apart by fixed columns to see that its sections refer to each other correctly.
 */
#include "export/ExportHelperIges.h"
#include "view3d/export/ExportFixture.h"

#include <fmt/format.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;

class Iges : public ExporterTest {
protected:
    // Every call adds to the same helper, so a test that writes twice must clear the recorded
    // faces in between. Success is expected even of a mesh that yields no face.
    void write(const SmartPtr<_3Object>& object, const Mat4d<double>* transform = nullptr)
    {
        EXPECT_TRUE(iges().exportData(object.get(), transform, &helper));
    }

    RecordingHelper helper{{.names = true, .targetPath = {}}};
};

TEST_F(Iges, EachTriangleIsAClosedPlanarFaceAndTheLabelSitsAtTheFirstIndex)
{
    const auto moved = Mat4d<double>::translation({0, 0, 5});
    write(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {1, 2, 3, 3, 0, 1}, MeshType::Triangles, ""), &moved);
    ASSERT_EQ(helper.faces.size(), 2u);
    // The first triangle uses indices 1, 2, 3, so the outline starts at vertex 1, moved up by 5,
    // and repeats that corner to close.
    EXPECT_THAT(helper.faces[0].outline, ElementsAre(Point(1, 0, 5), Point(1, 1, 5), Point(0, 1, 5), Point(1, 0, 5)));
    EXPECT_THAT(helper.faces[1].outline, ElementsAre(Point(0, 1, 5), Point(0, 0, 5), Point(1, 0, 5), Point(0, 1, 5)));
    EXPECT_EQ(helper.faces[0].point, Point(1, 0, 5));
    EXPECT_EQ(helper.faces[1].normal, Point(0, 0, 1));
    // Also without a name.
    ASSERT_EQ(helper.calls.size(), 1u);
    EXPECT_EQ(helper.calls[0].kind, "text");
    EXPECT_EQ(helper.calls[0].position, Point(1, 0, 5));
    EXPECT_EQ(helper.calls[0].name, "");
}

TEST_F(Iges, DegenerateAndMissingTrianglesAndOtherKinds)
{
    write(meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}));
    ASSERT_EQ(helper.faces.size(), 1u);
    // The exporter still hands over a triangle on a line, with the x axis standing in for the
    // normal that its corners cannot give.
    EXPECT_EQ(helper.faces[0].normal, Point(1, 0, 0));

    helper.faces.clear();
    write(meshOf({{0, 0, 0}, {1, 0, 0}}, {0, 1}));
    write(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3}, MeshType::Lines));
    write(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 2}, MeshType::Points));
    const auto withoutVertices = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 2});
    withoutVertices->getGeometry()->setVertexBuffer(nullptr);
    write(withoutVertices);
    EXPECT_TRUE(helper.faces.empty());

    write(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3}, MeshType::Quads));
    ASSERT_EQ(helper.faces.size(), 2u);
    // The quad's second triangle has vertex 3 as its second corner, which shows that the fourth
    // index is used.
    EXPECT_EQ(helper.faces[1].outline.at(1), Point(0, 1, 0));
}

TEST_F(Iges, TheHostsFileHasItsSectionsInEightyColumns)
{
    std::ostringstream out;
    {
        Yx::ExportHelperIges host(out, {.names = true, .targetPath = "/out/site.igs"});
        host.start();
        EXPECT_TRUE(iges().exportData(squareMesh("wall").get(), nullptr, &host));
        // A face on a line has no plane.
        EXPECT_TRUE(iges().exportData(meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}).get(), nullptr, &host));
        host.exportBox({}, {1, 0, 0, 0}, {1, 1, 1}, "box");
        // A text longer than a line goes on over the next.
        host.exportText({1, 2, 3}, String(std::string(100, 'x')));
        host.finish();
    }
    const auto lines = linesOf(out.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::ranges::all_of(lines, [](const std::string& line) { return line.size() == 80; }));
    std::map<char, int> sections;
    for (const auto& line : lines)
        ++sections[line[72]];
    EXPECT_EQ(sections['S'], 1);
    EXPECT_EQ(sections['T'], 1);
    EXPECT_EQ(sections['D'] % 2, 0);
    // An entry's two directory lines both begin with the type, but only the first has a nonzero
    // second field, so each entry counts once. The section letter is tested first because stoi
    // throws on text that is not a number.
    const auto count = [&](const char* type) {
        return std::ranges::count_if(lines, [&](const std::string& line) {
            return line[72] == 'D' && std::stoi(line.substr(0, 8)) == std::stoi(type) &&
                   line.substr(8, 8) != "       0";
        });
    };
    // Two triangles of the square and six sides of the box; the triangle on a line adds none.
    EXPECT_EQ(count("144"), 8);
    EXPECT_EQ(count("212"), 3);
    EXPECT_EQ(lines.back().substr(0, 32),
              fmt::format("S{:7d}G{:7d}D{:7d}P{:7d}", 1, sections['G'], sections['D'], sections['P']));

    // Each pair of directory lines names the run of parameter lines that belongs to it, and those point back to it.
    std::vector<std::string> directory, parameters;
    for (const auto& line : lines) {
        if (line[72] == 'D')
            directory.push_back(line);
        else if (line[72] == 'P')
            parameters.push_back(line);
    }
    // Fields are numbered from 1 and are eight columns wide: field 2 starts at index 8.
    const auto field = [](const std::string& line, int number) { return std::stoi(line.substr(8 * (number - 1), 8)); };
    // Runs must follow one another without gap or overlap, so after the last entry this is one
    // past the number of parameter lines.
    int nextParameter = 1;
    for (size_t entry = 0; entry + 1 < directory.size(); entry += 2) {
        const std::string &first = directory[entry], &second = directory[entry + 1];
        const int sequence = int(entry) + 1;
        ASSERT_EQ(std::stoi(first.substr(73)), sequence);
        EXPECT_EQ(field(second, 1), field(first, 1));
        const int start = field(first, 2), count = field(second, 4);
        EXPECT_EQ(start, nextParameter) << sequence;
        ASSERT_GE(count, 1);
        ASSERT_LE(start + count - 1, int(parameters.size()));
        EXPECT_TRUE(parameters[size_t(start - 1)].starts_with(std::to_string(field(first, 1)) + ","));
        for (int line = start; line < start + count; ++line) {
            EXPECT_EQ(std::stoi(parameters[size_t(line - 1)].substr(64, 8)), sequence) << line;
            EXPECT_EQ(std::stoi(parameters[size_t(line - 1)].substr(73)), line);
        }
        EXPECT_NE(parameters[size_t(start + count - 2)].find(';'), std::string::npos) << sequence;
        nextParameter = start + count;
    }
    EXPECT_EQ(nextParameter - 1, int(parameters.size()));
    EXPECT_EQ(Yx::ExportHelperIges::real(1), "1.0");
    EXPECT_EQ(Yx::ExportHelperIges::real(1.5e-7), "1.5E-07");
    // A float, as it was read; a double, such as a mapped vertex, in full.
    EXPECT_EQ(Yx::ExportHelperIges::real(0.2f), "0.2");
    EXPECT_EQ(Yx::ExportHelperIges::real(10 + double(0.2f)), "10.200000002980232");
}

} // namespace
} // namespace Yx3d
