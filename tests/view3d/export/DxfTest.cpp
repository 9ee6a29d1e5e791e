/*
 * Checks the DXF export from two sides: what the exporter hands to a helper that records it, and
 * the text that Yx::ExportHelperDxf makes as the host. Meshes are written as polyfaces straight
 * into the helper's text, while primitives and labels go to the helper as calls, which the host
 * turns into entities. The text is split into lines and read as pairs, a group code and then its
 * value, so most readers step by two. For a whole file the host is told the expected objects,
 * started, given each object's name before its entities, and finished.
 */
#include "export/ExportHelperDxf.h"
#include "view3d/export/ExportFixture.h"

namespace Yx3d {
namespace {

using testing::ElementsAre;

// The helper lives as long as one test, so its text and its recorded calls add up over several
// exports.
class Dxf : public ExporterTest {
protected:
    // Returns everything in the helper's text and not only what this call added. A test that wants
    // one export by itself empties the text first. Each call also expects the export to report
    // success, even where nothing is written.
    std::vector<std::string> write(_3Object& object, const Mat4d<double>* transform = nullptr)
    {
        EXPECT_TRUE(dxf().exportData(&object, transform, &helper));
        return linesOf(helper.text.str());
    }

    /// The values of a group code, in order.
    static std::vector<std::string> valuesOf(const std::vector<std::string>& lines, const std::string& code)
    {
        std::vector<std::string> values;
        // Even lines are codes and odd ones values, so a value that happens to look like a code is
        // not taken for one. The codes are compared with their leading blanks, as in " 70".
        for (size_t i = 0; i + 1 < lines.size(); i += 2) {
            if (lines[i] == code)
                values.push_back(lines[i + 1]);
        }
        return values;
    }

    // Names are asked for, without which the exporter gives no labels.
    RecordingHelper helper{{.names = true, .targetPath = {}}};
};

TEST_F(Dxf, AMeshIsAPolyfaceOfItsMappedVerticesAndOneBasedFaces)
{
    Yx::prepareExportStream(helper.text);
    const auto moved = Mat4d<double>::translation({10, 0, 0});
    const auto lines = write(*squareMesh(), &moved);
    ASSERT_GE(lines.size(), 12u);
    // The polyline's head: 66 says that vertices follow, 70 with 64 makes it a polyface mesh, 71
    // counts its vertices and 72 its faces.
    EXPECT_THAT(std::vector(lines.begin(), lines.begin() + 12),
                ElementsAre("  0", "POLYLINE", "  8", "0", " 66", "1", " 70", "64", " 71", "4", " 72", "2"));
    // After the head's 64 come four corners with 192, which is 128 + 64, and two face records with
    // 128 alone.
    EXPECT_THAT(valuesOf(lines, " 70"), ElementsAre("64", "192", "192", "192", "192", "128", "128"));
    // The x values 0, 1, 1, 0 are moved by 10. The two zeros at the end belong to the face
    // records, which have a position without meaning.
    EXPECT_THAT(valuesOf(lines, " 10"), ElementsAre("10", "11", "11", "10", "0", "0"));
    // Groups 71 to 73 read together: after the head's counts 4 and 2 come the faces (1, 2, 3) and
    // (3, 4, 1), which are the indices 0, 1, 2 and 2, 3, 0 plus one.
    EXPECT_THAT(valuesOf(lines, " 71"), ElementsAre("4", "1", "3"));
    EXPECT_THAT(valuesOf(lines, " 72"), ElementsAre("2", "2", "4"));
    EXPECT_THAT(valuesOf(lines, " 73"), ElementsAre("3", "1"));
    EXPECT_EQ(lines.at(lines.size() - 1), "SEQEND");
    ASSERT_EQ(helper.calls.size(), 1u);
    EXPECT_EQ(helper.calls[0].kind, "text");
    EXPECT_EQ(helper.calls[0].position, Point(10, 0, 0));
    EXPECT_EQ(helper.calls[0].name, "square");
}

TEST_F(Dxf, AVertexThatNoTransformMovedIsWrittenAsTheFloatThatItIs)
{
    Yx::prepareExportStream(helper.text);
    // As a double, 0.2f is about 0.200000003. Without a transform the short form 0.2 is written
    // and not those extra digits.
    const auto lines = write(*meshOf({{0.2f, 0.1f, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
    // Three vertices and then the zero of the single face record.
    EXPECT_THAT(valuesOf(lines, " 10"), ElementsAre("0.2", "1", "0", "0"));
    EXPECT_THAT(valuesOf(lines, " 20"), ElementsAre("0.1", "0", "1", "0"));
}

TEST_F(Dxf, FacesFollowTheKindOfTheMesh)
{
    const std::vector<Vec3f> five{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    struct Case {
        MeshType type;
        std::vector<uint32_t> indices;
        std::vector<std::string> firstCorners; ///< Group 71 of each face record.
    };
    // The seventh index of the first case makes no whole triangle and is dropped. A quad becomes
    // two triangles. The second triangle of a strip starts from its last corner, 4, so that it
    // faces the same way as its neighbours, and both triangles of a fan start at corner 1. Index 9
    // is beyond the five vertices, so that face is left out while the polyface is still written,
    // with 0 faces.
    const Case cases[] = {
        {MeshType::Triangles, {0, 1, 2, 2, 3, 0, 4}, {"1", "3"}},
        {MeshType::Quads, {0, 1, 2, 3}, {"1", "3"}},
        {MeshType::TriangleStrip, {0, 1, 2, 3, 4}, {"1", "4", "3"}},
        {MeshType::TriangleFan, {0, 1, 2, 3}, {"1", "1"}},
        {MeshType::Triangles, {0, 1, 9}, {}},
    };
    for (const Case& test : cases) {
        helper.text.str({});
        const auto lines = write(*meshOf(five, test.indices, test.type));
        auto corners = valuesOf(lines, " 71");
        // The first 71 is the vertex count in the polyline's head and not a corner.
        corners.erase(corners.begin());
        EXPECT_EQ(corners, test.firstCorners) << int(test.type);
        EXPECT_EQ(valuesOf(lines, " 72").at(0), std::to_string(test.firstCorners.size()));
    }
    // Points and lines have no faces, so not even an empty polyface is written for them.
    for (const MeshType noFaces : {MeshType::Points, MeshType::Lines, MeshType::LineStrip}) {
        helper.text.str({});
        EXPECT_TRUE(write(*meshOf(five, {0, 1, 2, 3}, noFaces)).empty()) << int(noFaces);
    }
    // A mesh without vertices or indices is no polyface.
    helper.text.str({});
    const auto withoutVertices = meshOf(five, {0, 1, 2}), withoutIndices = meshOf(five, {0, 1, 2});
    withoutVertices->getGeometry()->setVertexBuffer(nullptr);
    withoutIndices->getGeometry()->setIndexBuffer(nullptr);
    EXPECT_TRUE(write(*withoutVertices).empty());
    EXPECT_TRUE(write(*withoutIndices).empty());
}

TEST_F(Dxf, AMeshWithoutNameOrWithoutTheFlagHasNoLabel)
{
    // The helper asks for names, but an empty name gives no label.
    write(*squareMesh(""));
    helper.text.str({});
    // The opposite case: the mesh has a name, but a helper with default options does not ask for
    // it.
    RecordingHelper unnamed;
    EXPECT_TRUE(dxf().exportData(squareMesh("named").get(), nullptr, &unnamed));
    EXPECT_TRUE(helper.calls.empty());
    EXPECT_TRUE(unnamed.calls.empty());
    // Only the host's format 1 takes meshes.
    unnamed.format = 2;
    // Emptied of the mesh from above, so that the text stays empty only if format 2 writes
    // nothing.
    unnamed.text.str({});
    EXPECT_TRUE(dxf().exportData(squareMesh().get(), nullptr, &unnamed));
    EXPECT_TRUE(unnamed.text.str().empty());
}

TEST_F(Dxf, PrimitivesGoToTheHostMappedAndThoseBelowTheResolutionAreLeftOut)
{
    // The left factor acts first: (1, 0, 0) is turned to (0, 1, 0) and then moved to (100, 1, 0).
    const Mat4d<double> turned =
        Mat4d<double>::rotation({0, 0, 1}, std::numbers::pi / 2) * Mat4d<double>::translation({100, 0, 0});
    write(*sphereAt({1, 0, 0}, 2), &turned);
    // The limit lies between the two radii: 0.5e-5 is still exported and 0.4e-5 is not. A length
    // of 0.4e-5 is left out in the same way, as is the box without any size, so eight exports make
    // five calls.
    write(*pipeAt({1, 0, 0}, {1, 0, 0}, 0.5e-5, 3), &turned);
    write(*pipeAt({1, 0, 0}, {1, 0, 0}, 0.4e-5, 3), &turned);
    write(*pipeAt({1, 0, 0}, {1, 0, 0}, 1, 0.4e-5), &turned);
    write(*coneAt({0, 1, 0}, {0, 1, 0}, 1, 2), &turned);
    write(*boxOf({1, 2, 3}));
    write(*boxOf({1, 2, 3}), &turned);
    write(*boxOf({0, 0, 0}));

    ASSERT_EQ(helper.calls.size(), 5u);
    // The cosine of a quarter turn is not exactly zero in floating point, so turned points are
    // compared with a tolerance.
    const auto near = [](const Point& a, const Point& b) { return (a - b).length() < 1e-12; };
    EXPECT_EQ(helper.calls[0].kind, "sphere");
    EXPECT_TRUE(near(helper.calls[0].position, {100, 1, 0}));
    EXPECT_EQ(helper.calls[0].radius, 2);
    EXPECT_EQ(helper.calls[1].kind, "pipe");
    EXPECT_EQ(helper.calls[1].radius, 0.5e-5);
    EXPECT_TRUE(near(helper.calls[1].axis, {0, 1, 0}));
    EXPECT_EQ(helper.calls[2].kind, "cone");
    // The position is turned and moved, (0, 1, 0) to (-1, 0, 0) to (99, 0, 0), while the axis is a
    // direction and is only turned.
    EXPECT_TRUE(near(helper.calls[2].position, {99, 0, 0}));
    EXPECT_TRUE(near(helper.calls[2].axis, {-1, 0, 0}));
    EXPECT_EQ(helper.calls[3].kind, "box");
    EXPECT_EQ(helper.calls[3].position, Point());
    // A rotation is an axis with the angle in w, so a box without a transform has the angle 0
    // about x.
    EXPECT_EQ(helper.calls[3].rotation, Vec4d<double>(1, 0, 0, 0));
    // For a box the recorded axis holds its edge lengths.
    EXPECT_EQ(helper.calls[3].axis, Point(1, 2, 3));
    EXPECT_TRUE(near(helper.calls[4].position, {100, 0, 0}));
    EXPECT_TRUE(near(helper.calls[4].rotation.xyz(), {0, 0, 1}));
    EXPECT_NEAR(helper.calls[4].rotation.w, std::numbers::pi / 2, 1e-12);
}

TEST_F(Dxf, TheHostsFileHasTheFrameAndPolyfacesForPrimitives)
{
    std::ostringstream out;
    Yx::ExportHelperDxf host(out, {});
    host.start();
    EXPECT_TRUE(dxf().exportData(squareMesh().get(), nullptr, &host));
    host.exportBox({}, {1, 0, 0, 0}, {1, 1, 1}, "box");
    host.exportText({1, 2, 3}, "two\nlines");
    host.finish();
    const auto lines = linesOf(out.str());
    EXPECT_THAT(std::vector(lines.begin(), lines.begin() + 10),
                ElementsAre("  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1009", "  0", "ENDSEC"));
    EXPECT_THAT(std::vector(lines.end() - 4, lines.end()), ElementsAre("  0", "ENDSEC", "  0", "EOF"));
    // One for the mesh that the exporter wrote itself and one for the box that the host made into
    // a polyface.
    EXPECT_EQ(std::ranges::count(lines, "POLYLINE"), 2);
    // A line feed in the name would have ended the text's value.
    const auto text = std::ranges::find(lines, "TEXT");
    // The slice below reaches 13 lines past the entity's name, so that many have to be there.
    ASSERT_GE(lines.end() - text, 13);
    EXPECT_THAT(std::vector(text - 1, text + 13), ElementsAre("  0", "TEXT", "  8", "0", " 10", "1", " 20", "2", " 30",
                                                              "3", " 40", "0.1", "  1", "two lines"));
}

/// The layer of each entity, and the layers of the file's table, in order.
struct Layers {
    std::vector<std::string> ofEntities, inTable;
};

// Looks at two pairs at a time. A LAYER followed by group 2 is an entry of the table. Behind the
// line ENTITIES, each entity followed by group 8 gives its layer, except VERTEX and SEQEND, which
// are parts of a polyline and would count it several times.
Layers layersOf(const std::vector<std::string>& lines)
{
    Layers layers;
    const auto entities = std::ranges::find(lines, "ENTITIES");
    for (auto line = lines.begin(); line + 3 < lines.end(); line += 2) {
        if (line[0] == "  0" && line[1] == "LAYER" && line[2] == "  2")
            layers.inTable.push_back(line[3]);
        else if (line > entities && line[0] == "  0" && line[1] != "VERTEX" && line[1] != "SEQEND" && line[2] == "  8")
            layers.ofEntities.push_back(line[3]);
    }
    return layers;
}

// A layer of each object, so that a pipe can be told from a tank, named as release 12 takes it: letters, digits, "$",
// "-" and "_", at most 31 of them, in which letter case makes no difference. A mesh of the library's stays on layer 0,
// as does what is of no object that the host expected.
TEST_F(Dxf, TheHostsEntitiesLieOnTheLayersOfTheirObjects)
{
    std::ostringstream out;
    Yx::ExportHelperDxf host(out, {.names = true, .targetPath = {}});
    // Told before the start, because the layer table stands ahead of the entities in the file.
    // Names that differ only in letter case share a layer, but "COLD-MAIN" has a hyphen where
    // "Cold_main" has an underscore and gets its own. The two bytes of the accented letter become
    // a single "_". That literal is split because the hexadecimal escape would otherwise swallow
    // the "be" that follows it.
    host.expectObjects({"Cold main", "Cold main", "COLD-MAIN", "cold main",
                        "\xC3\x9C"
                        "bersicht",
                        "a/b:c*d", "", "0", "wall", "A name that is longer than the thirty-one characters of a layer"});
    host.start();
    // The object is named first, since the host puts whatever follows on that object's layer.
    const auto write = [&](const char* object, auto&& entity) {
        host.beginObject(object);
        entity();
    };
    write("Cold main", [&] { host.exportPipe({0, 0, 0}, {0, 0, 1}, 0.1, 1, ""); });
    // Finds the layer of "Cold main" in spite of the capitals and is written with the spelling in
    // the table. The name "other" passed with the cone does not choose the layer.
    write("COLD MAIN", [&] { host.exportCone({0, 0, 0}, {0, 0, 1}, 0.1, 1, "other"); });
    write("\xC3\x9C"
          "bersicht",
          [&] {
              host.exportSphere({0, 0, 0}, 1, "");
          });
    write("a/b:c*d", [&] { host.exportBox({}, {1, 0, 0, 0}, {1, 1, 1}, ""); });
    // The object is looked up by its full name, while the layer has only the first 31 characters,
    // ending in "the_". The outline repeats its first point at the end.
    write("A name that is longer than the thirty-one characters of a layer", [&] {
        host.exportPlanarFace({}, {0, 0, 1}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, "");
    });
    // This name was not among the expected ones and has no entry in the table, so the sphere falls
    // back to layer 0.
    write("told of by nobody", [&] { host.exportSphere({0, 0, 0}, 1, ""); });
    // The exporter writes the mesh itself, on layer 0, while its label goes through the host and
    // so lands on "wall".
    write("wall", [&] { EXPECT_TRUE(dxf().exportData(squareMesh("wall").get(), nullptr, &host)); });
    host.finish();

    const Layers layers = layersOf(linesOf(out.str()));
    // In the order of expectation, after layer 0. The empty name and "0" add no entry.
    EXPECT_THAT(layers.inTable, ElementsAre("0", "Cold_main", "COLD-MAIN", "_bersicht", "a_b_c_d", "wall",
                                            "A_name_that_is_longer_than_the_"));
    EXPECT_THAT(layers.ofEntities, ElementsAre("Cold_main", "Cold_main", "_bersicht", "a_b_c_d",
                                               "A_name_that_is_longer_than_the_", "0", "0", "wall"))
        << "the mesh, and its label";
    // Every vertex of a polyface lies on the polyline's layer.
    const auto lines = linesOf(out.str());
    for (auto vertex = std::ranges::find(lines, "VERTEX"); vertex != lines.end();
         vertex = std::find(vertex + 1, lines.end(), "VERTEX")) {
        // Searches backwards for the polyline that the vertex belongs to. The base of the reverse
        // iterator is one line past "POLYLINE", at the code of the layer, so index 1 is its value,
        // just as index 2 is when counted from "VERTEX" itself.
        const auto polyline = std::find(std::make_reverse_iterator(vertex), lines.rend(), "POLYLINE");
        ASSERT_NE(polyline, lines.rend());
        EXPECT_EQ(vertex[2], polyline.base()[1]);
    }
}

/// The corners of the polyface meshes in a DXF text, in order.
std::vector<Point> polyfaceVertices(const std::vector<std::string>& lines)
{
    std::vector<Point> vertices;
    // Counted from the "  0" of a vertex, the layer is at 3, x, y and z are at 5, 7 and 9, and the
    // flags at 11. The value 192 marks a corner, so face records with their 128 are passed over.
    for (size_t i = 0; i + 11 < lines.size(); i += 2) {
        if (lines[i] == "  0" && lines[i + 1] == "VERTEX" && lines[i + 11] == "192")
            vertices.emplace_back(std::stod(lines[i + 5]), std::stod(lines[i + 7]), std::stod(lines[i + 9]));
    }
    return vertices;
}

TEST(DxfShapes, AreCentredOnTheirPositionWithTheConesApexAlongItsAxis)
{
    struct Case {
        const char* name;
        std::function<void(Yx::ExportHelperDxf&)> write;
        Point min, max;
    };
    // The lengths of the axes differ from 1 on purpose: the pipe with axis (2, 0, 0) and length 4
    // still reaches from -2 to 2. The cone of height 4 about z = 3 reaches from 1 to 5. The
    // quarter turn about z swaps the box's edges 1 and 2, so its half sizes are 1, 0.5 and 1.5.
    const Case cases[] = {
        {"sphere",
         [](auto& host) {
             host.exportSphere({1, 2, 3}, 2, "");
         },
         {-1, 0, 1},
         {3, 4, 5}},
        {"pipe",
         [](auto& host) {
             host.exportPipe({0, 0, 0}, {2, 0, 0}, 1, 4, "");
         },
         {-2, -1, -1},
         {2, 1, 1}},
        {"cone",
         [](auto& host) {
             host.exportCone({1, 2, 3}, {0, 0, 2}, 1, 4, "");
         },
         {0, 1, 1},
         {2, 3, 5}},
        {"box",
         [](auto& host) {
             host.exportBox({0, 0, 0}, {0, 0, 1, std::numbers::pi / 2}, {1, 2, 3}, "");
         },
         {-1, -0.5, -1.5},
         {1, 0.5, 1.5}},
    };
    for (const Case& test : cases) {
        std::ostringstream out;
        Yx::prepareExportStream(out);
        Yx::ExportHelperDxf host(out, {});
        test.write(host);
        const auto vertices = polyfaceVertices(linesOf(out.str()));
        // The search for the extent starts from the first vertex, so there has to be one.
        ASSERT_FALSE(vertices.empty()) << test.name;
        Point min = vertices[0], max = vertices[0];
        for (const Point& vertex : vertices)
            min = componentMin(min, vertex), max = componentMax(max, vertex);
        EXPECT_LT((min - test.min).length(), 1e-9) << test.name;
        EXPECT_LT((max - test.max).length(), 1e-9) << test.name;
    }
    std::ostringstream out;
    Yx::ExportHelperDxf host(out, {});
    host.exportCone({1, 2, 3}, {0, 0, 2}, 1, 4, "");
    const auto cone = polyfaceVertices(linesOf(out.str()));
    // The extent is the same whichever end the apex is at, so this looks for the point itself: z
    // is 3 plus half of 4, towards the axis. It occurs once, as one vertex that all the sides
    // share.
    EXPECT_EQ(std::ranges::count(cone, Point(1, 2, 5)), 1);
}

} // namespace
} // namespace Yx3d
