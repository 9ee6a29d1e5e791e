/*
 * Checks the exporter's VRML text line by line, tabs and commas included, so a change in
 * indentation fails here as a change in numbers does. The fixture runs each export into a string
 * stream and hands back its lines, while the exporter's return value stays behind in a member that
 * the next export overwrites. The tests cover the grouping of indices into faces and lines, mapped
 * vertices and normals, the shortest form of numbers, primitives, and textures. The text stays in
 * memory, but the picture of a textured mesh goes to disk beside the target path, so the texture
 * test points that path into a temporary folder first.
 */
#include "storage/ImageIO.h"
#include "support/TempFolder.h"
#include "view3d/export/ExportFixture.h"
#include "view3d/material/_3Material.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3Models.h"

#include <charconv>
#include <cstring>
#include <iomanip>

namespace Yx3d {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Vrml : public ExporterTest {
protected:
    /// The lines that the exporter writes for the object.
    std::vector<std::string> write(const SmartPtr<_3Object>& object, const Mat4d<double>* transform = nullptr)
    {
        // The short number form that the tests expect is set on the stream, so the stream is
        // prepared before the exporter writes to it.
        std::ostringstream out;
        Yx::prepareExportStream(out);
        Yx::ExportHelperVrml helper(out, {.names = false, .targetPath = target});
        result = vrml().exportData(object.get(), transform, &helper);
        return linesOf(out.str());
    }

    /// The lines between "coordIndex [" and its end.
    std::vector<std::string> facesOf(const SmartPtr<_3Mesh>& mesh)
    {
        const auto lines = write(mesh);
        // Matched as a whole line with its three tabs. A mesh without such a line gives an empty
        // result, which differs from the single "-1" of a list with no face in it.
        const auto begin = std::ranges::find(lines, "\t\t\tcoordIndex [");
        if (begin == lines.end())
            return {};
        // The search for the end starts at the list itself, so a bracket that closes something
        // earlier cannot end it.
        return {begin + 1, std::find(begin, lines.end(), "\t\t\t]")};
    }

    // Compares whole lines, so a check that a line is absent also passes when the line is there
    // with another indentation.
    static bool contains(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::ranges::find(lines, line) != lines.end();
    }

    // Names and places the pictures; the text itself does not go there, so the folder need not
    // exist for a mesh without a texture.
    String target = "/nowhere/site.wrl";
    // What the exporter returned for the last write. facesOf writes too, so a check of this
    // belongs right after the call it is about.
    bool result = false;
};

// Indices 0 to 5 are valid: 0 to 3 are the corners of a unit square, 4 and 5 extend it to x = 2.
const std::vector<Vec3f> Six{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};

TEST_F(Vrml, FacesAndLinesAreGroupedByTheKindOfTheMesh)
{
    struct Case {
        MeshType type;
        std::vector<uint32_t> indices;
        std::vector<std::string> lines;
    };
    // The seventh index of the second case begins a triangle that is never completed and is
    // dropped, as is a quad of three corners, which leaves a lone "-1". In a strip each second
    // triangle is turned round, 3 2 1 for 1 2 3, so that its front stays on the same side. Index 9
    // lies past the six vertices and takes its whole triangle with it, but not the next one. A
    // comma separates the entries and the last has none.
    const Case cases[] = {
        {MeshType::Triangles, {0, 1, 2, 3, 4, 5}, {"\t\t\t\t0 1 2 -1,", "\t\t\t\t3 4 5 -1"}},
        {MeshType::Triangles, {0, 1, 2, 3, 4, 5, 0}, {"\t\t\t\t0 1 2 -1,", "\t\t\t\t3 4 5 -1"}},
        {MeshType::TriangleStrip, {0, 1, 2, 3, 4}, {"\t\t\t\t0 1 2 -1,", "\t\t\t\t3 2 1 -1,", "\t\t\t\t2 3 4 -1"}},
        {MeshType::TriangleFan, {0, 1, 2, 3, 4}, {"\t\t\t\t0 1 2 -1,", "\t\t\t\t0 2 3 -1,", "\t\t\t\t0 3 4 -1"}},
        {MeshType::Quads, {0, 1, 2, 3}, {"\t\t\t\t0 1 2 3 -1"}},
        {MeshType::Quads, {0, 1, 2}, {"-1"}},
        {MeshType::Lines, {0, 1, 2, 3}, {"\t\t\t\t0 1 -1,", "\t\t\t\t2 3 -1"}},
        {MeshType::LineStrip, {0, 1, 2}, {"\t\t\t\t0 1 2 -1"}},
        {MeshType::Triangles, {0, 1, 9, 3, 4, 5}, {"\t\t\t\t3 4 5 -1"}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(facesOf(meshOf(Six, test.indices, test.type)), test.lines) << int(test.type);

    const auto lines = write(meshOf(Six, {0, 1}, MeshType::Lines));
    EXPECT_TRUE(contains(lines, "\t\tgeometry IndexedLineSet {"));
    // The solid field belongs to face sets; VRML97 has none for an IndexedLineSet.
    EXPECT_FALSE(contains(lines, "\t\t\tsolid FALSE"));
    EXPECT_TRUE(result);

    // Without vertices the list is empty, and every face lies past its end.
    const auto empty = meshOf(Six, {0, 1, 2});
    // The indices 0, 1 and 2 stay in place, so the exporter has to check them against a count of
    // 0.
    empty->getGeometry()->setVertexBuffer(nullptr);
    const auto bare = write(empty);
    const auto coord = std::ranges::find(bare, "\t\t\tcoord Coordinate {");
    // Guards the copy of three lines below: if the coord line is not found the distance is 0, and
    // the test stops here.
    ASSERT_GE(bare.end() - coord, 4);
    EXPECT_EQ(std::vector(coord + 1, coord + 4), (std::vector<std::string>{"\t\t\t\tpoint [", "\t\t\t\t]", "\t\t\t}"}));
    EXPECT_EQ(facesOf(empty), std::vector<std::string>{"-1"});
}

TEST_F(Vrml, AMeshShapeHasItsOwnAppearanceAndMappedVertices)
{
    const auto mesh = meshOf({{1, 2, 3}}, {0}, MeshType::Points);
    // Bytes become fractions of 255, so 51 is written as 0.2.
    const std::vector<Rgb8> colors{{255, 0, 51}};
    mesh->getGeometry()->setColorBuffer(_3BufferItem::from(colors));
    // Of length 2 on purpose: a normal scaled to length 1 would show as 0 1 0 in the check below.
    const std::vector<Vec3f> normals{{2, 0, 0}};
    mesh->getGeometry()->setNormalBuffer(_3BufferItem::from(normals));
    const std::vector<Vec2f> texCoords{{0.5f, 0.25f}};
    mesh->getGeometry()->setTexCoordBuffer(_3BufferItem::from(texCoords), 0);
    mesh->getAppearance()->getMaterial()->setShininess(25.6);
    // A quarter turn about z, then 10 along x: a normal is turned and keeps its length.
    const Mat4d<double> moved({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1});
    const auto lines = write(mesh, &moved);
    EXPECT_TRUE(result);
    EXPECT_EQ(lines.front(), "\tShape {");
    EXPECT_EQ(lines.back(), "\t}");
    EXPECT_TRUE(contains(lines, "\t\tgeometry PointSet {"));
    // The turn takes (1, 2, 3) to (-2, 1, 3), and the shift by 10 along x makes it (8, 1, 3).
    EXPECT_TRUE(contains(lines, "\t\t\t\t\t8 1 3"));
    // Points have texture coordinates and normals too.
    EXPECT_TRUE(contains(lines, "\t\t\t\t\t0.5 0.25"));
    // The normal (2, 0, 0) takes the turn but not the shift by 10.
    EXPECT_TRUE(contains(lines, "\t\t\t\t\t0 2 0"));
    EXPECT_TRUE(contains(lines, "\t\t\t\t\t1 0 0.2"));
    // The scene's exponent goes from 0 to 128, the file's shininess from 0 to 1.
    EXPECT_TRUE(contains(lines, "\t\t\t\tshininess 0.2"));
    // A PointSet has neither an index list nor a winding, so the fields of a face set must not
    // appear.
    EXPECT_FALSE(contains(lines, "\t\t\tcoordIndex ["));
    EXPECT_FALSE(contains(lines, "\t\t\tccw TRUE"));
}

// A 0.2 read into a float is 0.20000000298023224 as a double, which is what it is not; a double 0.2 is not
// 0.20000000000000001 either. Each is written in the fewest digits that read back as it.
TEST_F(Vrml, FloatsAndDoublesAreWrittenInTheFewestDigitsThatReadBackAsThem)
{
    const auto mesh = meshOf({{0.2f, 1e-5f, 1000.2f}}, {0}, MeshType::Points);
    const std::vector<Vec2f> texCoords{{0.2f, 0.7f}};
    mesh->getGeometry()->setTexCoordBuffer(_3BufferItem::from(texCoords), 0);
    mesh->getAppearance()->getMaterial()->setDiffuseColor({0.2f, 0.1f, 1});
    mesh->getAppearance()->getMaterial()->setAmbientIntensity(0.2);
    const auto lines = write(mesh);
    EXPECT_TRUE(contains(lines, "\t\t\t\t\t0.2 1e-05 1000.2"));
    EXPECT_TRUE(contains(lines, "\t\t\t\t\t0.2 0.7"));
    EXPECT_TRUE(contains(lines, "\t\t\t\tdiffuseColor 0.2 0.1 1"));
    EXPECT_TRUE(contains(lines, "\t\t\t\tambientIntensity 0.2"));

    // A float moved in doubles is a double that needs its digits.
    const auto moved = Mat4d<double>::translation({10, 0, 0});
    // 0.2f is 0.20000000298023224, and with 10 added no float holds the sum, so it needs a
    // double's digits. The shift leaves y and z as they were, and they keep the short form of
    // their floats although they went through doubles.
    EXPECT_TRUE(contains(write(mesh, &moved), "\t\t\t\t\t10.200000002980232 1e-05 1000.2"));

    // Near the ends of the range too; a width or a field of its own keeps the stream's form.
    const std::pair<double, const char*> doubles[]{{0.1 + 0.2, "0.30000000000000004"},
                                                   {1.0 / 3, "0.3333333333333333"},
                                                   {-2.5e17, "-2.5e+17"},
                                                   {5e-324, "5e-324"},
                                                   {1.7976931348623157e308, "1.7976931348623157e+308"}};
    for (const auto& [value, text] : doubles) {
        std::ostringstream out;
        Yx::prepareExportStream(out);
        out << value;
        EXPECT_EQ(out.str(), text);
        // Reads the expected text back, which proves that the digits in the table themselves stand
        // for exactly this value.
        double back = 0;
        std::from_chars(text, text + std::strlen(text), back);
        EXPECT_EQ(back, value) << text;
    }
    std::ostringstream out;
    Yx::prepareExportStream(out);
    // The plain 0.3 takes the shortest form. A width brings back the stream's 17 digits: that text
    // has 19 characters, and the width of 20 puts a second space before it. With fixed and
    // scientific the 17 counts the digits after the point.
    out << 0.3 << ' ' << std::setw(20) << 0.3 << ' ' << std::fixed << 0.3 << ' ' << std::scientific << 0.3;
    EXPECT_EQ(out.str(), "0.3  0.29999999999999999 0.29999999999999999 2.99999999999999989e-01");
}

TEST_F(Vrml, BoxesAndConesUseTheSharedMaterialAndOtherObjectsNothing)
{
    auto lines = write(boxOf({1, 2, 3}));
    // False although the box is written, as the lines below show, so the return value alone does
    // not tell whether there is text.
    EXPECT_FALSE(result);
    // The shared material comes first, in a Shape of its own.
    EXPECT_THAT(lines.at(2), HasSubstr("material DEF SharedMaterial Material {"));
    EXPECT_TRUE(contains(lines, "\t\ttranslation 0 0 0"));
    EXPECT_TRUE(contains(lines, "\t\trotation 0 0 0 0"));
    // VRML lets USE refer only to a name that a DEF has set earlier in the text, hence the shared
    // material at the start.
    EXPECT_TRUE(contains(lines, "\t\t\t\t\tmaterial USE SharedMaterial"));
    EXPECT_TRUE(contains(lines, "\t\t\t\t\t\tsize 1 2 3"));

    // A VRML cone points along +y. For -y it needs a half turn, whose axis cannot come from the
    // cross product of the two directions, which is zero here; x serves as the axis.
    lines = write(coneAt({0, 0, 0}, {0, -1, 0}, 1, 2));
    EXPECT_TRUE(contains(lines, "\t\trotation 1 0 0 3.141592653589793"));
    EXPECT_TRUE(contains(lines, "\t\t\t\t\t\theight 2"));
    EXPECT_TRUE(contains(lines, "\t\t\t\t\t\tbottomRadius 1"));
    lines = write(coneAt({0, 0, 0}, {0, 1, 0}, 1, 2));
    EXPECT_TRUE(contains(lines, "\t\trotation 1 0 0 0"));

    const auto bare = squareMesh();
    // Without geometry the mesh still gives a Shape with its appearance, and this counts as
    // success.
    bare->getGeoContainer()->setGeometry(nullptr);
    lines = write(bare);
    EXPECT_TRUE(result);
    EXPECT_EQ(lines.front(), "\tShape {");
    EXPECT_EQ(lines.at(1), "\t\tappearance Appearance {");
    EXPECT_FALSE(
        std::ranges::any_of(lines, [](const auto& line) { return line.find("geometry") != std::string::npos; }));

    EXPECT_TRUE(write(make<_3Object>()).empty());
    EXPECT_FALSE(result);
    std::ostringstream out;
    // A helper of another kind is refused before anything is written to it.
    RecordingHelper notVrml;
    EXPECT_FALSE(vrml().exportData(squareMesh().get(), nullptr, &notVrml));
    EXPECT_TRUE(notVrml.text.str().empty());
}

// VRML97 takes only sizes above 0; such a shape has no sound face for the other formats either.
TEST_F(Vrml, PrimitivesOfNoSizeAreLeftOut)
{
    const std::vector<SmartPtr<_3Object>> flat{boxOf({0, 0, 0}), pipeAt({0, 0, 0}, {0, 1, 0}, 0, 2),
                                               coneAt({0, 0, 0}, {0, 1, 0}, 0, 2), sphereAt({0, 0, 0}, 0)};
    for (size_t i = 0; i < flat.size(); ++i) {
        // The empty text is the check that counts, since a box that is written returns false as
        // well.
        EXPECT_TRUE(write(flat[i]).empty()) << i;
        EXPECT_FALSE(result);
    }
    EXPECT_TRUE(
        contains(write(pipeAt({0, 0, 0}, {0, 1, 0}, 0.5, 2)), "\t\t\t\tgeometry Cylinder { radius 0.5 height 2 }"));
    // The formats leave out the same pipes: those thinner or shorter than their resolution, half of 1e-5.
    EXPECT_TRUE(write(pipeAt({0, 0, 0}, {0, 1, 0}, 4e-6, 2)).empty());
    EXPECT_TRUE(write(pipeAt({0, 0, 0}, {0, 1, 0}, 1, 4e-6)).empty());
    // A radius of exactly 5e-6 is still written; the limit itself belongs to the sizes that are
    // kept.
    EXPECT_FALSE(write(pipeAt({0, 0, 0}, {0, 1, 0}, 5e-6, 2)).empty());
}

TEST_F(Vrml, ATexturedMeshWritesItsPictureBesideTheFile)
{
    Yx::TempFolder folder;
    const auto picture = make<Yx::Image>(4, 4);
    picture->fill({0, 0, 255, 255});
    const auto texture = make<_3Texture>();
    ASSERT_TRUE(_3Models::context()->addTexture("wall", texture, picture));
    const auto mesh = squareMesh("wall");
    mesh->getAppearance()->setTexture(texture);

    // Each call exports the mesh anew and so writes a picture too; the order of the calls below
    // matters, since a picture left by one changes the name that the next one gets.
    const auto urlOf = [&](const std::filesystem::path& path, const String& name = "wall") {
        target = String::fromPath(path);
        mesh->setName(name);
        const auto lines = write(mesh);
        const auto url = std::ranges::find_if(lines, [](const auto& line) { return line.starts_with("\t\t\t\turl "); });
        // Skips the four tabs and "url ", eight characters, and leaves the name in its quotes.
        return url == lines.end() ? std::string() : url->substr(8);
    };
    EXPECT_EQ(urlOf(folder / "site.wrl"), "\"site_wall.png\"");
    EXPECT_EQ(Yx::ImageIO::loadImage(folder / "site_wall.png")->getColor(0, 0), Rgba8(0, 0, 255, 255));
    // A picture that is already there is not overwritten: the same export takes a 0 after the
    // name, then a 1.
    EXPECT_EQ(urlOf(folder / "site.wrl"), "\"site_wall0.png\"");
    EXPECT_EQ(urlOf(folder / "site.wrl"), "\"site_wall1.png\"");
    EXPECT_EQ(urlOf(folder / "site"), "\"site._wall.png\"");

    // A dot in a folder's name is no extension, and a name cannot lead elsewhere or end the text.
    std::filesystem::create_directory(folder / "v1.2");
    // The slash, the quote and the colon each become an underscore while the dots stay, so "../a"
    // cannot climb out of the folder and the quote cannot close the url.
    EXPECT_EQ(urlOf(folder / "v1.2" / "site", "../a\"b:c"), "\"site._.._a_b_c.png\"");
    EXPECT_TRUE(std::filesystem::exists(folder / "v1.2" / "site._.._a_b_c.png"));
    // One picture for each of the five calls of urlOf.
    EXPECT_EQ(folder.numFiles(), 5u);
}

} // namespace
} // namespace Yx3d
