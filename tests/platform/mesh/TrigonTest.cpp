/*
 * Feeds short OBJ texts to the importer, together with material libraries and pictures where
 * needed, and checks the meshes, the error, the status and the messages that come back. The
 * fixture writes everything into one temporary folder, so a model finds its library and pictures
 * beside it. Shapes are judged by their area and by counts of vertices and faces, which leaves the
 * importer free to choose how it cuts a polygon into triangles.
 */
#include "mesh/Trigon.h"

#include "storage/ImageIO.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

namespace Trigon {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr Rgba8 Red{255, 0, 0, 255}, Blue{0, 0, 255, 255};
const std::string Square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

/// Seen from above; faces that run clockwise count as negative unless `signedArea` is false.
double areaOf(const Mesh& mesh, bool signedArea = true)
{
    double area = 0;
    // Halving gives the area because each face's normal is as long as twice its area. The square's
    // two triangles have a z of 1 each, which makes 1 in all.
    for (const Position& normal : TrigonInternal::calculateNormals(mesh))
        area += (signedArea ? normal.z : std::abs(normal.z)) / 2;
    return area;
}

class ObjReading : public testing::Test {
protected:
    // Writes over the model of an earlier call, so a test can read several texts in turn.
    ImportResult read(const std::string& text) { return importMesh(Format::Obj, folder.write("model.obj", text)); }

    Mesh readOne(const std::string& text)
    {
        ImportResult result = read(text);
        EXPECT_EQ(result.meshes.size(), 1u) << result.error;
        // An empty mesh stands in when nothing was read, so the test reports the error above
        // instead of reaching into an empty list.
        return result.meshes.empty() ? Mesh() : result.meshes.front();
    }

    /// Red below blue.
    void writePicture(const std::string& name, int width = 1, int height = 2)
    {
        Yx::Image picture(width, height);
        picture.fill(Red);
        picture.setColor(0, 0, Blue);
        // The name may hold folders, as "maps/wall.png" does.
        create_directories((folder / name).parent_path());
        ASSERT_EQ(Yx::ImageIO::saveImage(picture, folder / name), Result::Ok);
    }

    Yx::TempFolder folder;
};

TEST_F(ObjReading, PolygonsAreCoveredExactly)
{
    // A dart whose shorter diagonal lies outside it, and a comb with more corners than a byte counts.
    const Mesh dart = readOne("v 1 0 0\nv 0 10 0\nv -1 0 0\nv 0 1 0\nf 1 2 3 4\n");
    EXPECT_DOUBLE_EQ(areaOf(dart), 9);
    // The outer triangle has an area of 10 and the notch 1, which leaves 9. A triangle laid
    // outside the dart could cancel out in the signed sum but would raise this one.
    EXPECT_DOUBLE_EQ(areaOf(dart, false), 9);

    // The comb has its base from 0 to 300 and 301 points above it, alternating between heights 3
    // and 1. The mean height of 2 makes 600. The point at x is vertex 303 - x, so the face names 3
    // to 303 in order.
    std::string vertices = "v 0 0 0\nv 300 0 0\n", face = "f 1 2";
    for (int x = 300; x >= 0; --x) {
        vertices += "v " + std::to_string(x) + (x % 2 ? " 1 0\n" : " 3 0\n");
        face += " " + std::to_string(303 - x);
    }
    const Mesh comb = readOne(vertices + face);
    EXPECT_DOUBLE_EQ(areaOf(comb), 600);
    EXPECT_DOUBLE_EQ(areaOf(comb, false), 600);
}

TEST_F(ObjReading, TheWaysOfWritingOneSquareAgree)
{
    // Covers relative indices, continued lines, other elements, faces before their vertices, a
    // byte order mark and the three line endings. A face with a repeated corner and a vertex that
    // no face names must add nothing, hence 4 vertices and 2 faces in each case.
    for (const std::string& text : {
             Square + "f -4 -3 -2 -1",
             Square + "f 1/1/1 2/2/2 3/3/3 4/4/4\n",
             Square + "f 1 2 \\\n 3 4 # the only face\nl 1 3\np 2\n",
             Square + "f 1 2 3 4\nf 1 1 2\nv 9 9 9\n",
             "f 1 2 3 4\n" + Square,
             "\xEF\xBB\xBF" + Square + "f 1 2 3 4\n",
             std::string("v 0 0 0\r\nv 1 0 0\rv\t1  1 0\r\nv 0 1 0 1\r\nf 1 2 3 4\r\n"),
         }) {
        const Mesh mesh = readOne(text);
        EXPECT_EQ(mesh.vertices.size(), 4u) << text;
        EXPECT_EQ(mesh.faces.size(), 2u) << text;
        EXPECT_DOUBLE_EQ(areaOf(mesh), 1) << text;
        EXPECT_TRUE(mesh.material) << "without one it would not be lit";
    }
}

// Some programs write all three indices of a file of positions alone. Such a face is read, and the user hears of it.
TEST_F(ObjReading, AFaceThatNamesWhatTheFileHasNoneOfIsReadWithoutIt)
{
    const std::pair<std::string, const char*> cases[] = {
        {Square + "f 1 2 3\nf 1/1/1 2/2/2 3/3/3\n",
         "From line 6 faces name texture coordinates, of which the file has none; they were read without them. "
         "From line 6 faces name normals, of which the file has none; they were read without them."},
        {Square + "vt 0 0\nf 1/1 2/1 3/1\nf 1//4 2//1 3//1\n",
         "From line 7 faces name normals, of which the file has none; they were read without them."},
        {Square + "f 1/1/1 2/1/1 3/1/1\nf 1/3/3 2/3/3 3/3/3\n",
         "From line 5 faces name texture coordinates, of which the file has none; they were read without them. "
         "From line 5 faces name normals, of which the file has none; they were read without them."},
        {Square + "f 1 2 3\n", ""},
    };
    for (const auto& [text, said] : cases) {
        const ImportResult result = read(text);
        ASSERT_EQ(result.meshes.size(), 1u) << result.error;
        EXPECT_EQ(result.leftOut, said) << text;
    }
}

TEST_F(ObjReading, AMalformedFileGivesAReasonAndNoMeshes)
{
    // Indices count from 1, so 0 is refused, and -5 with four vertices reaches before the first.
    // Limits are checked against the whole file, as a face may come before its vertices. The text
    // with null bytes is given a length, since the literal alone would end at the first of them.
    const std::pair<std::string, const char*> cases[] = {
        {Square + "f 1 2 3\nf 1 2 5\n", "line 6: a face names vertex 5 of 4"},
        {Square + "f 1 2 0\n", "line 5"},
        {Square + "\nf 1 2 x\n", "line 6"},
        {Square + "f 1 2 -5\n", "before the start"},
        {Square + "vt 0 0\nf 1/1 2/1 3/2\n", "line 6: a face names texture coordinate 2 of 1"},
        {Square + "vn 0 0 1\nf 1//1 2//1 3//2\n", "line 6: a face names normal 2 of 1"},
        {Square + "vt 0 0\nvn 0 0 1\nf 1/1/1 2/5/1 3/1/9\n", "line 7: a face names texture coordinate 5 of 1"},
        {Square + "vt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/9\n", "line 7: a face names normal 9 of 1"},
        // The farthest of several, named where it was first named; a later vertex does not make it good.
        {Square + "f 1 2 7\nf 1 2 9\nf 9 2 3\nv 0 0 1\n", "line 6: a face names vertex 9 of 5"},
        {"v 1e300 0 0\n", "out of range"},
        {std::string("\0v\0 ", 4), "text"},
        {"ply\nformat ascii 1.0\nend_header\n", "it is not an OBJ file"},
    };
    for (const auto& [text, reason] : cases) {
        const ImportResult result = read(text);
        EXPECT_THAT(result.error.utf8(), HasSubstr(reason));
        EXPECT_TRUE(result.meshes.empty()) << reason;
    }
    EXPECT_FALSE(importMesh(Format::Obj, folder / "absent.obj").error.isEmpty());
}

// Read up to the first character that does not fit, each of these would give a plausible mesh of wrong numbers.
TEST_F(ObjReading, ANumberThatIsNotWrittenWhollyAsOneIsRefusedNamingItsLine)
{
    // 4294967299 is 2 to the 32nd plus 3 and would pass for vertex 3 if cut to 32 bits; 4294967297
    // would likewise pass for normal 1. -9223372036854775808 is the smallest 64-bit number, whose
    // negation does not fit in 64 bits.
    const std::pair<std::string, const char*> cases[] = {
        {"v 0,5 0,25 0\n", "line 1: \"0,5\" is not a number"},
        {"v 0x10 0 0\n", "line 1: \"0x10\" is not a number"},
        {Square + "v 1junk 0 0\n", "line 5: \"1junk\" is not a number"},
        {Square + "v 1 2 3 junk\n", "line 5: \"junk\" is not a number"},
        {Square + "vt 0,5 0\n", "line 5: \"0,5\" is not a number"},
        {Square + "vn 0 0 1-\n", "line 5: \"1-\" is not a number"},
        {Square + "vt 1e999 0\n", "line 5: a texture coordinate is out of range"},
        {Square + "vn 0 -1e999 1\n", "line 5: a normal is out of range"},
        {"v 1e999 0 0\n", "line 1: a coordinate is out of range"},
        {Square + "f 1 2 4294967299\n", "line 5: a face names vertex 4294967299, which is out of range"},
        {Square + "f 1 2 99999999999999999999\n", "line 5: a face names vertex 99999999999999999999"},
        {Square + "f 1 2 3.5\n", "line 5: \"3.5\" is not a corner of a face"},
        {Square + "f 1 2 3,4\n", "line 5: \"3,4\" is not a corner of a face"},
        {Square + "vt 0 0\nf 1/1 2/0x1 3/1\n", "line 6: \"2/0x1\" is not a corner of a face"},
        {Square + "vn 0 0 1\nf 1//1 2//1 3//1/1\n", "line 6: \"3//1/1\" is not a corner of a face"},
        {Square + "vn 0 0 1\nf 1//1 2//1 3//4294967297\n", "line 6: a face names normal 4294967297"},
        {Square + "f -1 -2 -9223372036854775808\n",
         "line 5: a face names vertex -9223372036854775808, which is out of range"},
        {Square + "vt 0 0\nf 1/1 2/1 3/-9223372036854775808\n",
         "line 6: a face names texture coordinate -9223372036854775808, which is out of range"},
    };
    for (const auto& [text, reason] : cases) {
        const ImportResult result = read(text);
        EXPECT_THAT(result.error.utf8(), HasSubstr(reason)) << text;
        EXPECT_TRUE(result.meshes.empty()) << text;
    }

    // What sound files write: signs, exponents, a weight, a colour, a third texture coordinate, a number too small
    // for a double.
    const Mesh mesh = readOne("v +0 -0 0.0e0\nv 1E0 1e-400 0 1\nv 1 1 0 0.5 0.5 0.5\nv .0 1. 0\n"
                              "vt 0 0 0\nvt +1 0\nvn 0 0 1\nf 1/1/1 +2/2/1 -2/-1/-1 4/1/1\n");
    // The vertices are the corners of the unit square, with 1e-400 read as 0. Corner -2 of four
    // vertices is vertex 3, so the face runs 1, 2, 3, 4.
    EXPECT_EQ(mesh.vertices.size(), 4u);
    EXPECT_DOUBLE_EQ(areaOf(mesh), 1);
}

// Their coordinates would otherwise read as 0, and their faces would reach to the origin.
TEST_F(ObjReading, VerticesWithoutAPlaceLeaveTheirFacesOut)
{
    const ImportResult result = read(Square + "v nan 0 0\nv 2 -INF 0\nv 3 1 +inf\n"
                                              "f 1 2 3\nf 1 3 4\nf 2 5 3\nf 6 1 4\nf 7 2 3\n");
    ASSERT_EQ(result.meshes.size(), 1u) << result.error;
    // Vertices 5, 6 and 7 have no place, and each is named by one of the last three faces. The
    // first two faces make up the whole square.
    EXPECT_EQ(result.meshes[0].faces.size(), 2u);
    EXPECT_DOUBLE_EQ(areaOf(result.meshes[0]), 1);
    EXPECT_EQ(result.leftOut, "3 vertices have coordinates written as no number or as infinite; the 3 faces that "
                              "name them were left out.");

    // A sound file gets no message, while an unplaced vertex is told even when no face names it.
    EXPECT_EQ(read(Square + "f 1 2 3\n").leftOut, "");
    EXPECT_EQ(read(Square + "v 0 nan 0\nf 1 2 3\n").leftOut,
              "1 vertex has a coordinate written as no number or as infinite, and no face names it.");
    // A colour is no coordinate.
    EXPECT_EQ(read(Square + "v 0 0 0 nan 0 0\nf 1 2 3\n").leftOut, "");
}

TEST_F(ObjReading, EachObjectAndMaterialIsAMesh)
{
    // Names of files and materials may contain blanks. The exponent of 900 is cut to 128, and a
    // dissolve of 0.75 means a transparency of 0.25.
    folder.write("two words.mtl", "newmtl dark red\nKd 0.5 0 0\nKs 1 1 1\nNs 900\nd 0.75\nnewmtl plain\nKs 1 1 1\n");
    // The library is named after the faces that use it and must still apply. Returning to a
    // material within an object continues its earlier mesh, so Wall gives two meshes and not
    // three.
    const ImportResult result = read(Square + "o Wall\nusemtl dark red\nf 1 2 3\nusemtl plain\nf 1 2 4\n"
                                              "usemtl dark red\nf 1 3 4\no Door\nf 2 3 4\nmtllib two words.mtl\n");
    EXPECT_EQ(result.status, ImportStatus::Complete);
    ASSERT_EQ(result.meshes.size(), 3u);
    const Mesh &red = result.meshes[0], &plain = result.meshes[1], &door = result.meshes[2];
    EXPECT_EQ(red.name, "Wall");
    EXPECT_EQ(red.faces.size(), 2u);
    EXPECT_EQ(*red.material,
              (Material{.diffuse = {0.5f, 0, 0}, .specular = {1, 1, 1}, .shininess = 128, .transparency = 0.25f}));
    EXPECT_EQ(plain.material->diffuse, Material().diffuse);
    // This material has a highlight colour but no exponent, and so gets no highlight.
    EXPECT_EQ(plain.material->specular, Vec3f());
    EXPECT_EQ(door.name, "Door");
    // A mesh holds the vertices that its own faces use, here three of the four in the file. The
    // material chosen last stays in force across the new object.
    EXPECT_EQ(door.vertices.size(), 3u);
    EXPECT_EQ(*door.material, *red.material);
}

// Read up to the first character that does not fit, "Kd 0,5 0 0" would make a red wall black.
TEST_F(ObjReading, AMaterialLibraryWhoseNumbersAreNotWrittenWhollyIsNotUsedAndSaysWhere)
{
    const auto readWith = [&](const std::string& values) {
        folder.write("a.mtl", "# walls\nnewmtl red\n" + values + "\n");
        return read("mtllib a.mtl\nusemtl red\n" + Square + "f 1 2 3\n");
    };
    const std::pair<const char*, const char*> refused[] = {
        {"Kd 0,5 0 0", "has \"0,5\" on line 3, which is not a number"},
        {"Ka 0.2 0.2 0.2\nNs 1junk", "has \"1junk\" on line 4, which is not a number"},
        {"d 0x1", "has \"0x1\" on line 3, which is not a number"},
        {"Ks 1 1 1-", "has \"1-\" on line 3, which is not a number"},
        {"Ke 1e999 0 0", "has a number out of range on line 3"},
    };
    for (const auto& [values, why] : refused) {
        const ImportResult result = readWith(values);
        // A library with a bad number is dropped as a whole, but the mesh is still delivered, with
        // the default colours.
        EXPECT_EQ(result.status, ImportStatus::MaterialMissing) << values;
        ASSERT_EQ(result.shortfalls.size(), 1u) << values;
        EXPECT_EQ(result.shortfalls[0].file, "a.mtl");
        EXPECT_EQ(result.shortfalls[0].why, why);
        ASSERT_EQ(result.meshes.size(), 1u) << values;
        EXPECT_EQ(result.meshes[0].material->diffuse, Material().diffuse) << "the library's materials are not used";
    }

    // What sound libraries write: signs and exponents, a fading dissolve, colours in other terms, which keep their
    // defaults.
    const ImportResult sound =
        readWith("Ka spectral sky.rfl 1.0\nKs xyz 1 1 1\nKd +0.5 0 5E-1 # purple\nd -halo .75\nillum 2");
    EXPECT_EQ(sound.status, ImportStatus::Complete);
    ASSERT_EQ(sound.meshes.size(), 1u);
    // The halo's dissolve of .75 gives a transparency of 0.25, and the spectral and xyz colours
    // leave ambient and specular at their defaults.
    EXPECT_EQ(*sound.meshes[0].material, (Material{.diffuse = {0.5f, 0, 0.5f}, .shininess = 1, .transparency = 0.25f}));
}

TEST_F(ObjReading, VertexColoursTakeThePlaceOfTheMaterial)
{
    // The same colours, once on a scale up to 1 and once up to 255: 0.2 x 255 = 51, so both texts
    // must give the same bytes.
    for (const char* text : {"v 0 0 0 1 0 0\nv 1 0 0 0 0.2 0\nv 0 1 0 0 0 1\nf 1 2 3",
                             "v 0 0 0 255 0 0\nv 1 0 0 0 51 0\nv 0 1 0 0 0 255\nf 1 2 3"}) {
        const Mesh mesh = readOne(text);
        EXPECT_FALSE(mesh.material);
        EXPECT_EQ(mesh.vertices.at(0).color, (Rgb8{255, 0, 0}));
        EXPECT_EQ(mesh.vertices.at(1).color, (Rgb8{0, 51, 0}));
    }
    // One vertex without a colour is enough for the material to be used instead.
    EXPECT_TRUE(readOne("v 0 0 0 1 0 0\nv 1 0 0\nv 0 1 0 0 0 1\nf 1 2 3").material);
}

TEST_F(ObjReading, CreasesSplitVerticesAndGentleBendsDoNot)
{
    // Two triangles that share the edge from vertex 1 to 2, with the last vertex lowered by
    // `drop`. A drop of 0.3 bends the roof by about 17 degrees and keeps the four vertices. A drop
    // of 9 bends it by about 84, and each side gets its own copy of the two shared ones, which
    // makes six.
    const auto roof = [](const char* drop) { return std::string("v 0 0 0\nv 0 1 0\nv 1 0 0\nv -1 0 ") + drop + "\n"; };
    EXPECT_EQ(readOne(roof("-0.3") + "f 1 3 2\nf 1 2 4\n").vertices.size(), 4u);
    EXPECT_EQ(readOne(roof("-9") + "f 1 3 2\nf 1 2 4\n").vertices.size(), 6u);

    // The file's own normals decide, if it has any.
    const std::string normals = "vn 0 0 1\nvn -0.3 0 1\nf 1//1 3//1 2//1\n";
    // Both results are the reverse of those above: different normals split the gentle bend, and
    // equal ones join the steep one.
    EXPECT_EQ(readOne(roof("-0.3") + normals + "f 1//2 2//2 4//2\n").vertices.size(), 6u);
    EXPECT_EQ(readOne(roof("-9") + normals + "f 1//1 2//1 4//1\n").vertices.size(), 4u);
    // A normal written as no number is none.
    EXPECT_EQ(readOne(Square + "vn nan 0 1\nf 1//1 2//1 3//1\nf 1//1 3//1 4//1\n").vertices.size(), 4u);
}

TEST_F(ObjReading, OnlyFacesWithCoordinatesAreTextured)
{
    writePicture("maps/wall.png");
    // The option doubles the first texture coordinate, so 1 becomes 2 below. The backslashes have
    // to be taken as folder separators.
    folder.write("a.mtl", "newmtl wall\nmap_Kd -s 2 1 1 .\\maps\\wall.png\n");
    const auto result =
        read("mtllib a.mtl\nusemtl wall\n" + Square + "vt 0 0\nvt 1 0\nvt 1 1\nf 1/1 2/2 3/3\nf 1 3 4\n");
    EXPECT_EQ(result.status, ImportStatus::Complete);
    ASSERT_EQ(result.meshes.size(), 2u);
    EXPECT_EQ(result.meshes[0].textureSize, Vec2i(1, 2));
    // Pixels come with the bottom row first, so red precedes blue although blue is the picture's
    // top row.
    EXPECT_THAT(result.meshes[0].texturePixels, ElementsAre(Red, Blue));
    EXPECT_THAT(result.meshes[0].faceTexCoords,
                ElementsAre(ElementsAre(TexCoord(0, 0), TexCoord(2, 0), TexCoord(2, 1))));
    // The face without coordinates goes into a mesh of its own, although it has the same material.
    EXPECT_FALSE(result.meshes[1].isTextured());

    // A coordinate written as no number or as infinite is none, as a vertex's would be.
    const auto unmapped =
        read("mtllib a.mtl\nusemtl wall\n" + Square + "vt 0 0\nvt 1 0\nvt inf 1\nf 1/1 2/2 3/3\nf 1/1 3/3 4/1\n");
    ASSERT_EQ(unmapped.meshes.size(), 1u) << unmapped.error;
    // Both faces name the infinite coordinate at one corner, and one bad corner is enough to leave
    // a face untextured.
    EXPECT_FALSE(unmapped.meshes[0].isTextured());
    EXPECT_EQ(unmapped.meshes[0].faces.size(), 2u);
}

TEST_F(ObjReading, WhatIsNoFileOfTheRightKindCountsAsMissingAndIsNamedOnceWithWhy)
{
    // Opening a pipe that nobody writes to would wait without end, so the kind of file has to be
    // checked before it is read.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    writePicture("moved.png");
    // A picture whose header claims 30000 x 30000 pixels in a few bytes.
    std::string huge = "\x89PNG\r\n\x1a\n";
    // 30000 is 0x7530. Lengths are given because the text contains null bytes. The file has 8 + 8
    // + 13 + 4 = 33 bytes, the number in the message expected below.
    huge += std::string("\0\0\0\x0dIHDR", 8) + std::string("\0\0\x75\x30\0\0\x75\x30\x08\x02\0\0\0", 13) + "crc!";
    folder.write("huge.png", huge);
    const auto readWith = [&](const std::string& library, const std::string& picture) {
        // Two faces of one material ask for its picture twice.
        folder.write("a.mtl", "newmtl wall\nmap_Kd " + picture + "\nnewmtl unused\nmap_Kd absent.png\n");
        const auto result =
            read("mtllib " + library + "\nusemtl wall\n" + Square + "vt 0 0\nf 1/1 2/1 3/1\no b\nf 1/1 3/1 4/1\n");
        // The second material's picture does not exist, but no face uses that material, so it must
        // not be reported.
        EXPECT_EQ(result.meshes.at(0).isTextured(), result.status == ImportStatus::Complete);
        return result;
    };
    const auto expectOne = [](const ImportResult& result, Shortfall::Kind kind, const std::string& file,
                              const std::string& why) {
        // Two objects ask for the same picture, and it must still be named once.
        ASSERT_EQ(result.shortfalls.size(), 1u) << file;
        EXPECT_EQ(result.shortfalls[0].kind, kind) << file;
        EXPECT_EQ(result.shortfalls[0].file, file);
        EXPECT_EQ(result.shortfalls[0].why, why) << file;
    };
    // /dev/zero never ends, so it too has to be refused by its kind and not by reading it.
    const std::pair<const char*, const char*> cases[] = {{"absent", "was not found"},
                                                         {"pipe", "is not a regular file"},
                                                         {"/dev/zero", "is not a regular file"},
                                                         {".", "is a folder"}};
    for (const auto& [name, why] : cases) {
        // Without the library no picture is known, so the library is the one thing missing.
        const auto withoutLibrary = readWith(name, "moved.png");
        EXPECT_EQ(withoutLibrary.status, ImportStatus::MaterialMissing) << name;
        expectOne(withoutLibrary, Shortfall::Kind::Materials, name, why);
        const auto withoutPicture = readWith("a.mtl", name);
        EXPECT_EQ(withoutPicture.status, ImportStatus::TextureMissing) << name;
        expectOne(withoutPicture, Shortfall::Kind::Texture, name, why);
    }
    const auto notAPicture = readWith("a.mtl", "model.obj");
    EXPECT_EQ(notAPicture.status, ImportStatus::TextureMissing);
    expectOne(notAPicture, Shortfall::Kind::Texture, "model.obj", "is no picture in a known format");
    expectOne(readWith("a.mtl", "huge.png"), Shortfall::Kind::Texture, "huge.png",
              "is a PNG picture of 30000 × 30000 pixels, too large to be read: a file of 33 bytes is read up to "
              "16777216 pixels");
    // A path from another machine: the file is found by its last part, beside the model.
    const auto moved = readWith("a.mtl", "C:\\Users\\Ann\\moved.png");
    EXPECT_EQ(moved.status, ImportStatus::Complete);
    EXPECT_TRUE(moved.shortfalls.empty());
}

TEST_F(ObjReading, ManyObjectsDoNotEachCopyALargePicture)
{
    // Such a picture takes 16 MiB at 4 bytes a pixel, so a copy for each of the 50 objects would
    // come to 800 MiB.
    writePicture("atlas.png", 2048, 2048);
    folder.write("a.mtl", "newmtl atlas\nmap_Kd atlas.png\n");
    std::string text = "mtllib a.mtl\nusemtl atlas\nvt 0 0\n" + Square;
    for (int object = 0; object < 50; ++object)
        text += "o " + std::to_string(object) + "\nf 1/1 2/1 3/1\n";

    const ImportResult result = read(text);
    // Objects that share the picture have to be joined into few meshes. The area shows that none
    // was lost: 50 triangles of 0.5 make 25.
    EXPECT_LT(result.meshes.size(), 10u);
    double area = 0;
    for (const Mesh& mesh : result.meshes)
        area += areaOf(mesh);
    EXPECT_DOUBLE_EQ(area, 25);
}

} // namespace
} // namespace Trigon
