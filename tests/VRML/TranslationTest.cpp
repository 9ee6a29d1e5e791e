/*
 * Imports VRML bodies and checks what their nodes become: transforms, primitives, appearances with
 * textures, the vertex, normal, colour and index buffers of meshes, and the messages about what is
 * left out. shape writes one Shape statement, imported runs a body through a whole import, and
 * meshGeometry goes on to the geometry of the first mesh found. The import settings, the messages
 * kept by user() and the model last for a whole test, so the order of setting, importing, clearing
 * and removing matters. The file's y becomes the model's z unless ZUp is set.
 */
#include "Renderer3D/iTextureManager.h"
#include "VRML/VRMLDataHandler.h"
#include "VRML/VrmlFixture.h"
#include "model/LengthConverter.h"
#include "storage/ImageIO.h"
#include "view3d/material/TextureSettings.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Cone.h"
#include "view3d/shapes/_3Pipe.h"
#include "view3d/shapes/_3Sphere.h"
#include "view3d/viewer/_3ObjectSelector.h"

#include <numbers>
#include <set>
#include <sys/stat.h>

namespace Yx3d {
namespace {

using Settings = Yx::MeshImportSettings;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr float Tolerance = 1e-5f;

void expectNear(const Vec3f& actual, const Vec3f& expected)
{
    EXPECT_LT((actual - expected).length(), Tolerance) << actual.x << " " << actual.y << " " << actual.z;
}

// Ends in a line break, so shapes joined one after another each take a line, and messages can tell
// them apart by it. Without an appearance the field is left out altogether.
std::string shape(const std::string& geometry, const std::string& appearance = "")
{
    return "Shape { " + (appearance.empty() ? "" : "appearance " + appearance + " ") + "geometry " + geometry + " }\n";
}

// Lies in the plane z = 0 and runs counter-clockwise seen from +z, so a face 0 1 2 has the normal
// 0 0 1. The field name coord is left to the caller.
const std::string Triangle = "Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }";
const std::string Lit = "Appearance { material Material { } }";

class VrmlTranslation : public VrmlImport {
protected:
    // Warnings pass, since only a severe result fails the check. That check does not end the test,
    // so the pointer can be null after a failure. Tests that expect a refusal call import
    // directly.
    SmartPtr<Yx::Object> imported(const std::string& body)
    {
        const auto result = import(Header + body);
        EXPECT_FALSE(isSevere(result.result)) << result.failure;
        return result.object;
    }
    // Looks only at the first mesh, and gives null when the import failed or made no mesh instead
    // of reading through an empty pointer.
    SmartPtr<_3Geometry> meshGeometry(const std::string& body)
    {
        const auto top = imported(body);
        const auto mesh = top ? firstMesh(*top) : nullptr;
        return mesh ? mesh->getGeometry() : nullptr;
    }
    /// The sentence that begins a warning goes on in lower case after the file's name.
    size_t warnings() const { return countLogged(Yx::goingOnAfterColon(VRMLDataHandler::NotShown)); }
};

TEST_F(VrmlTranslation, TheTopGroupTurnsAndScalesTheFile)
{
    // One unit of the file becomes 0.001 in the model and its y becomes z, so the point 0 1 0
    // shows both at once as 0 0 0.001. The unit is set to metres afterwards, as the setting would
    // otherwise hold for the imports below.
    app->meshImport().set(Settings::Unit, int(Yx::LengthUnit::Millimetre));
    const auto top = dynamicCast<_3Transform>(imported("Group { children [ Shape { geometry Box { } } ] }"));
    ASSERT_TRUE(top);
    expectNear(top->getTrafoOut().transformPoint({0, 1, 0}), {0, 0, 0.001f});

    app->meshImport().set(Settings::Unit, int(Yx::LengthUnit::Metre));
    // A top Transform places its children as a Group above it would.
    const auto moved = dynamicCast<_3Transform>(imported("Transform { translation 0 5 0 rotation 0 0 1 1.5707963 }"));
    ASSERT_TRUE(moved);
    expectNear(moved->getTrafoOut().transformPoint({0, 0, 0}), {0, 0, 5});
    // The child's 1 0 0 is turned by 90 degrees to 0 1 0, moved to 0 6 0, and the turn of the file
    // makes it 0 0 6.
    expectNear(moved->getTrafoOut().transformPoint({1, 0, 0}), {0, 0, 6});

    // In numbers, for the point 2 0 0: less the centre it is 1 0, turned back 0.71 -0.71,
    // stretched 1.41 -0.71, turned again 1.5 0.5, and with the centre 2.5 0.5. If scaleOrientation
    // were ignored it would be 3 0 0.
    const auto nested =
        imported("Group { children [ Transform { scale 2 1 1 scaleOrientation 0 0 1 0.78539816 center 1 0 0 } ] }");
    const auto inner = dynamicCast<_3Transform>(nested->getChild(0));
    ASSERT_TRUE(inner);
    // Moved by minus the centre, turned back by 45 degrees, stretched along x, turned again and moved back.
    expectNear(inner->getTrafoOut().transformPoint({2, 0, 0}), {2.5f, 0.5f, 0});
}

// The sphere of radius 0 is the one shape that is lost, and the warning counted at the end is for
// it. Cone { } takes VRML's defaults, bottom radius 1 and height 2. Its axis is still the file's
// y, since the turn to the model's z belongs to the group above.
TEST_F(VrmlTranslation, PrimitivesTakeTheirDimensions)
{
    const auto top = imported("Group { children [\n" + shape("Box { size 1 2 3 }") + shape("Sphere { radius 0 }") +
                              shape("Cylinder { radius 0.5 height 3 }") + shape("Cone { }") + "] }");
    const auto boxes = top->collect<_3Box2>();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->getSize(), Vec3f(1, 2, 3));
    const auto pipes = top->collect<_3Pipe>();
    ASSERT_EQ(pipes.size(), 1u);
    EXPECT_EQ(pipes[0]->getRadius(), 0.5);
    EXPECT_EQ(pipes[0]->getLength(), 3);
    const auto cones = top->collect<_3Cone>();
    ASSERT_EQ(cones.size(), 1u);
    EXPECT_EQ(cones[0]->getRadius(), 1);
    EXPECT_EQ(cones[0]->getLength(), 2);
    EXPECT_EQ(cones[0]->getAxis(), Vec3f(0, 1, 0));
    EXPECT_EQ(warnings(), 1u);
}

// A refused size would otherwise leave the object at the size its attributes start with.
TEST_F(VrmlTranslation, PrimitivesOfRefusedSizesAreLeftOutOfTheScene)
{
    // Only the sphere of radius 2 has a usable size. Flat is refused where it is defined and also
    // where it is used, and all the refusals together make a single warning.
    const auto top = imported(
        "Group { children [\n" + shape("Cylinder { radius 0 height 2 }") + shape("Cylinder { radius 1 height -2 }") +
        shape("Sphere { radius -5 }") + shape("Cone { bottomRadius 0 }") + "Transform { children [ DEF Flat " +
        shape("Cone { height 0 }") + "] }\n" + "Transform { children [ USE Flat ] }\n" + shape("Sphere { radius 2 }") +
        shape("Box { size -1 2 3 }") + shape("Box { size 1 0 3 }") + "] }");
    EXPECT_TRUE(top->collect<_3Box2>().empty());
    EXPECT_TRUE(top->collect<_3Pipe>().empty());
    EXPECT_TRUE(top->collect<_3Cone>().empty());
    const auto spheres = top->collect<_3Sphere>();
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_EQ(spheres[0]->getRadius(), 2);
    EXPECT_EQ(warnings(), 1u);

    // With no other shape in the file the same fault is no longer a warning but a failed import
    // that returns no object.
    const auto alone = import(Header + shape("Sphere { radius 0 }"));
    EXPECT_TRUE(isSevere(alone.result));
    EXPECT_FALSE(alone.object);
}

// The default shininess 0.2 becomes 0.2 * 128 = 25.6. The three boxes share A as one object, so a
// scaling done again at each use would multiply the value once more, to 3276.8 at the second. The
// opaque material leaves the mix mode at 0, and the transparency of 0.5 changes it.
TEST_F(VrmlTranslation, MaterialsAreScaledOnceAndTransparencyMixes)
{
    const auto top = imported("Group { children [\n" + shape("Box { }", "DEF A Appearance { material Material { } }") +
                              shape("Box { }", "USE A") + shape("Box { }", "USE A") +
                              shape("Box { }", "Appearance { material Material { transparency 0.5 } }") + "] }");
    const auto boxes = top->collect<_3Box2>();
    ASSERT_EQ(boxes.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(boxes[i]->getAppearance()->getMaterial()->getShininess(), 0.2 * 128);
        EXPECT_EQ(boxes[i]->getAppearance(), boxes[0]->getAppearance());
        EXPECT_EQ(boxes[i]->getAppearance()->getMixMode(), 0u);
    }
    EXPECT_EQ(boxes[3]->getAppearance()->getMixMode(), 0x40000080u);
}

TEST_F(VrmlTranslation, WhatIsBehindASeeThroughPrimitiveShowsThroughItAlsoWhenItComesFirst)
{
    // Stands 3 behind the centre: the file's -z is the model's +y, away from the eye at y = -10.
    // The primitive comes first in the file; if it were also drawn first, it would mix with the
    // background, and its depth could hide the wall.
    const std::string wall = shape("IndexedFaceSet { coord Coordinate { point [ -4 -4 -3, 4 -4 -3, 4 4 -3, -4 4 -3 ] } "
                                   "coordIndex [ 0 1 2 3 ] }",
                                   "Appearance { material Material { diffuseColor 1 0 0 } }");
    const std::string glass = "Appearance { material Material { diffuseColor 0 1 0 transparency 0.5 } }";
    for (const char* primitive : {"Box { }", "Sphere { }", "Cylinder { }", "Cone { }"}) {
        const auto top = imported("Group { children [\n" + shape(primitive, glass) + wall + "] }");
        ASSERT_TRUE(top);
        view.lookAt({0, -10, 0});
        const Rgba8 color = view.colorAt({0, 0, 0});
        // Half red from the wall, and none of the blue of a white that nothing has been drawn on.
        EXPECT_NEAR(color.r, 128, 40) << primitive;
        EXPECT_LT(color.b, 40) << primitive;
        top->getParent()->remove();
    }
}

// A shape without a material is drawn unlit and white, whatever was drawn before it.
TEST_F(VrmlTranslation, AShapeWithoutMaterialIsWhiteAfterAColouredOne)
{
    const std::string sphere = "Transform { translation 2 0 0 children " + shape("Sphere { }") + "}\n";
    const std::string blueBox = "Transform { translation -2 0 0 children " +
                                shape("Box { }", "Appearance { material Material { diffuseColor 0 0 1 } }") + "}\n";
    // The first file has the sphere alone, the second a blue box before it. If the box's colour
    // were still set when the sphere is drawn, the second would come out blue; the exact 255s also
    // rule out shading by a light.
    for (const std::string& file : {sphere, blueBox + sphere}) {
        const auto top = imported(file);
        ASSERT_TRUE(top);
        view.lookAt({0, -10, 0});
        const Rgba8 color = view.colorAt({2, 0, 0});
        EXPECT_EQ((std::array{color.r, color.g, color.b}), (std::array<uint8_t, 3>{255, 255, 255})) << file;
        top->getParent()->remove();
    }
}

TEST_F(VrmlTranslation, ATextureShowsItsPixelsThroughAWhiteMaterial)
{
    Yx::Image picture(8, 8);
    picture.fill({0, 0, 255, 255});
    ASSERT_EQ(Yx::ImageIO::saveImage(picture, folder / "blue.png"), Result::Ok);
    // A sound picture of one pixel, in a format that is not read.
    folder.write("dot.gif", std::string("GIF89a\1\0\1\0\x80\0\0\xff\xff\xff\0\0\0!\xf9\4\1\0\0\0\0,\0\0\0\0"
                                        "\1\0\1\0\0\2\2D\1\0;",
                                        43));
    // Spreads over the file's x and z, so it is upright only under ZUp, which is set next; with
    // the usual turn it would lie flat in the model.
    const std::string wall = "IndexedFaceSet { coord Coordinate { point [ -1 0 -1, 1 0 -1, 1 0 1, -1 0 1 ] } "
                             "coordIndex [ 0 1 2 3 ] texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } }";
    app->meshImport().set(Settings::Orientation, Settings::ZUp);
    // The wall is at the centre and the two boxes 10 to either side, so the pixel looked up at the
    // end shows the wall. Neither box can get its picture: one is in a format that is not read,
    // the other does not exist.
    const auto top = imported("Group { children [\n" +
                              shape(wall, "Appearance { material Material { diffuseColor 1 0 0 } "
                                          "texture ImageTexture { url \"blue.png\" repeatS FALSE } "
                                          "textureTransform TextureTransform { center 0.5 0.5 rotation 1.5707963 } }") +
                              "Transform { translation -10 0 0 children [ " +
                              shape("Box { }", "Appearance { texture ImageTexture { url \"dot.gif\" } }") + "] } " +
                              "Transform { translation 10 0 0 children [ " +
                              shape("Box { }", "Appearance { material DEF M Material { diffuseColor 0 1 0 } "
                                               "texture ImageTexture { url \"missing.png\" } "
                                               "textureTransform TextureTransform { } }") +
                              "] } ] }");
    const auto mesh = firstMesh(*top);
    const _3Appearance* textured = mesh->getAppearance();
    ASSERT_TRUE(textured->getTexture());
    EXPECT_EQ(textured->getTexture()->getTextureHandle(0)->getFlags() & TextureFlag::Clamp, TextureFlag::ClampS);
    // The operator multiplies texture and material. The file's red 1 0 0 times the blue 0 0 1
    // would be black, so the material has to turn white where a texture is shown.
    EXPECT_EQ(textured->getTexture()->getTextureSettings(0)->get(TextureSettings::RgbOperator),
              TextureSettings::MODULATE);
    EXPECT_EQ(textured->getMaterial()->getDiffuseColor(), Vec3f(1, 1, 1));
    const _3Transform* mapping = textured->getTextureTransform();
    ASSERT_TRUE(mapping);
    // VRML adds the centre, turns, and takes the centre away again: 0 0 becomes 0.5 0.5, after 90
    // degrees -0.5 0.5, and less the centre -1 0. The order usual for shapes, with the centre
    // taken off first, would give 1 0.
    const Vec3f moved = mapping->getTrafoIn().transformPoint({0, 0, 0});
    expectNear(moved, {-1, 0, 0});

    const auto boxes = top->collect<_3Box2>();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(boxes[0]->getAppearance()->getTexture());
    const auto box = boxes[1];
    EXPECT_FALSE(box->getAppearance()->getTexture());
    // Without its picture the box loses the texture transform too, but keeps its own green: the
    // change to white is only for a material under a texture. Both lost pictures share one
    // warning.
    EXPECT_FALSE(box->getAppearance()->getTextureTransform());
    EXPECT_EQ(box->getAppearance()->getMaterial()->getDiffuseColor(), Vec3f(0, 1, 0));
    EXPECT_EQ(warnings(), 1u);

    view.host->getVisibilityManager()->setModelsVisible(true);
    const Rgba8 shown = view.colorAt({0, 0, 0});
    EXPECT_GT(shown.b, 150) << int(shown.r) << " " << int(shown.g) << " " << int(shown.b);
    EXPECT_LT(shown.r, 60);
}

TEST_F(VrmlTranslation, AUrlNamesTheFileOfItsBytes)
{
    Yx::Image picture(2, 2);
    picture.fill({0, 255, 0, 255});
    // The first name is UTF-8; the second has its accented letters as the single byte E9, which is
    // not valid UTF-8 there. Each file must be found by the very bytes of its url, so a conversion
    // of the text on the way could lose it.
    for (const std::string name : {"caf\xc3\xa9.png", "b\xe9t\xe9.png"}) {
        ASSERT_EQ(Yx::ImageIO::saveImage(picture, folder / name), Result::Ok);
        const auto top =
            imported("Group { children [\n" +
                     shape("Box { }", "Appearance { texture ImageTexture { url \"" + name + "\" } }") + "] }");
        EXPECT_TRUE(top->collect<_3Box2>().at(0)->getAppearance()->getTexture()) << name;
    }
    EXPECT_EQ(warnings(), 0u);
}

// vertices counts the entries of the vertex buffer after sharing, not the points in the file. An
// empty indices list means that the order is not compared.
struct FaceSetCase {
    std::string body;
    size_t vertices;
    std::vector<uint32_t> indices;
};

// Corners become one vertex when they have the same point and the same normal. The cube has 8
// points and 6 faces of 4 corners: as long as its faces, which meet at 90 degrees, are shaded
// apart, there are 24 vertices. A creaseAngle of 1.6, just above the right angle's 1.571, smooths
// across the edges, and 8 remain. 45 exceeds any angle between faces in radians, yet 24 are
// expected, as 45 degrees would give.
TEST_F(VrmlTranslation, FaceSetsShareVerticesByTheirNormals)
{
    const std::string square = "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } coordIndex [ 0 1 2 3 -1 ]";
    const std::string cube = "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1 ] } "
                             "coordIndex [ 0 3 2 1 -1 4 5 6 7 -1 0 1 5 4 -1 1 2 6 5 -1 2 3 7 6 -1 3 0 4 7 ]";
    // The second triangles of the faces follow all their first ones.
    const std::string twoSquares =
        "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0 0, 3 0 0, 3 1 0, 2 1 0 ] } "
        "coordIndex [ 0 1 2 3 -1 4 5 6 7 -1 ]";
    // Vertices are numbered in the order in which the triangles use them. For twoSquares the first
    // triangles take 0 1 2 and 3 4 5; the second ones then add vertex 6 to the first square and 7
    // to the other. ccw FALSE gives the same list, because the corners are reversed before they
    // are numbered.
    const FaceSetCase cases[] = {
        {square, 4, {0, 1, 2, 0, 2, 3}},
        {square + " ccw FALSE", 4, {0, 1, 2, 0, 2, 3}},
        {twoSquares, 8, {0, 1, 2, 3, 4, 5, 0, 2, 6, 3, 5, 7}},
        {cube + " creaseAngle 0.5", 24, {}},
        {cube + " creaseAngle 45", 24, {}},
        {cube + " creaseAngle 1.6", 8, {}},
    };
    for (const FaceSetCase& faces : cases) {
        const auto geometry = meshGeometry(shape("IndexedFaceSet { " + faces.body + " }", Lit));
        ASSERT_TRUE(geometry) << faces.body;
        EXPECT_EQ(geometry->getVertexBuffer()->getCount(), faces.vertices) << faces.body;
        if (!faces.indices.empty()) {
            EXPECT_EQ(contentsOf<uint32_t>(geometry->getIndexBuffer()), faces.indices) << faces.body;
        }
        EXPECT_EQ(geometry->getNormalBuffer()->getCount(), faces.vertices);
        EXPECT_EQ(geometry->getCullingMode(), CullingMode::Back);
    }

    // Reversed, the square faces down.
    const auto reversed = meshGeometry(shape("IndexedFaceSet { " + square + " ccw FALSE }", Lit));
    expectNear(contentsOf<Vec3f>(reversed->getNormalBuffer()).at(0), {0, 0, -1});
    // The corners run 3 2 1 0 after the reversal, so the first vertex is point 3.
    expectNear(contentsOf<Vec3f>(reversed->getVertexBuffer()).at(0), {0, 1, 0});
}

// The tip of a cone of many faces: each corner there is smoothed with the faces within the crease angle of its own,
// three on either side, and a disc of the same faces, flat, gives one vertex in the middle.
TEST_F(VrmlTranslation, ManyFacesAroundOneCornerAreSmoothedWithThoseWithinTheCreaseAngle)
{
    constexpr int Faces = 64;
    const double step = 2 * std::numbers::pi / Faces;
    for (const double height : {0.0, 0.5}) {
        std::string points = "0 " + std::to_string(height) + " 0", corners;
        std::vector<Vec3d<double>> base;
        for (int f = 0; f < Faces; ++f) {
            // The minus before the sine makes the rim run counter-clockwise seen from above, so
            // that the normals point up and the disc's is 0 1 0.
            base.emplace_back(std::cos(f * step), 0, -std::sin(f * step));
            points += ", " + std::to_string(base.back().x) + " 0 " + std::to_string(base.back().z);
            // Point 0 is the tip, and rim point f has the number f + 1. The modulo closes the
            // ring: the last face, 63, is 0 64 1.
            corners += "0 " + std::to_string(f + 1) + " " + std::to_string((f + 1) % Faces + 1) + " -1 ";
        }
        // Between the angles to the third and to the fourth face on.
        const Vec3d<double> apex(0, height, 0);
        std::vector<Vec3d<double>> normals;
        for (int f = 0; f < Faces; ++f) {
            const Vec3d<double> n = (base[f] - apex).cross(base[(f + 1) % Faces] - apex);
            normals.push_back(n / n.length());
        }
        // The normals are spaced evenly round the axis, so face 0 can stand for all. For the cone
        // the two angles are about 0.13 and 0.17, and their mean keeps rounding from deciding
        // which faces take part. On the disc the normals agree and this value is not used; 0.5 is
        // written instead.
        const double crease = (std::acos(normals[0].dot(normals[3])) + std::acos(normals[0].dot(normals[4]))) / 2;
        const auto geometry =
            meshGeometry(shape("IndexedFaceSet { coord Coordinate { point [ " + points + " ] } coordIndex [ " +
                                   corners + "] creaseAngle " + std::to_string(height == 0 ? 0.5 : crease) + " }",
                               Lit));
        ASSERT_TRUE(geometry);
        const auto vertices = contentsOf<Vec3f>(geometry->getVertexBuffer());
        const auto shading = contentsOf<Vec3f>(geometry->getNormalBuffer());
        const auto indices = contentsOf<uint32_t>(geometry->getIndexBuffer());
        ASSERT_EQ(indices.size(), 3u * Faces);
        std::set<uint32_t> tips;
        for (int f = 0; f < Faces; ++f) {
            // Each face is one triangle that starts with its corner at the tip, so entry 3 * f of
            // the indices leads to the vertex of that corner.
            const uint32_t tip = indices[3 * f];
            tips.insert(tip);
            expectNear(vertices[tip], Vec3f(apex));
            Vec3d<double> sum;
            // Three faces on either side and the face itself make seven. Adding Faces keeps the
            // index from going below 0: for f = 0 and j = -3 it is 61.
            for (int j = -3; j <= 3; ++j)
                sum += normals[(f + j + Faces) % Faces];
            expectNear(shading[tip], height == 0 ? Vec3f(0, 1, 0) : Vec3f(sum / sum.length()));
        }
        // Equal normals join the disc's 64 corners in one vertex. On the cone each face sums
        // another set of seven, so no two corners share.
        EXPECT_EQ(tips.size(), height == 0 ? 1u : size_t(Faces)) << height;
    }
}

// Faces round one corner that point anywhere: each corner there is smoothed with exactly the faces within the crease
// angle of its own, as a sum over all pairs finds them.
TEST_F(VrmlTranslation, FacesThatPointAnywhereAreSmoothedWithThoseWithinTheCreaseAngle)
{
    constexpr int Faces = 400;
    constexpr double Crease = 0.6;
    // A fixed start makes the number sequence the same in each run. The unsigned product wraps at
    // 64 bits, which the language defines, and the top 53 bits, as many as a double holds, are
    // mapped to the range from -1 to just under 1.
    uint64_t state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return double(state >> 11) / double(uint64_t(1) << 53) * 2 - 1;
    };
    std::vector<Vec3d<double>> rim;
    std::string points = "0 0 0", corners;
    for (int f = 0; f < Faces; ++f) {
        // Rounded to three decimals, because to_string writes six: the reader then gets the same
        // numbers from which the test works out its normals.
        rim.emplace_back(std::round(next() * 1000) / 1000, std::round(next() * 1000) / 1000,
                         std::round(next() * 1000) / 1000);
        points += ", " + std::to_string(rim.back().x) + " " + std::to_string(rim.back().y) + " " +
                  std::to_string(rim.back().z);
        corners += "0 " + std::to_string(f + 1) + " " + std::to_string((f + 1) % Faces + 1) + " -1 ";
    }
    std::vector<Vec3d<double>> normals;
    for (int f = 0; f < Faces; ++f) {
        const Vec3d<double> n = rim[f].cross(rim[(f + 1) % Faces]);
        normals.push_back(n / n.length());
    }
    // No pair so near the crease that a float could decide it either way.
    double nearest = 1;
    for (const auto& a : normals)
        for (const auto& b : normals)
            nearest = std::min(nearest, std::abs(a.dot(b) - std::cos(Crease)));
    // The expected sums are made in double. A pair whose cosine lay within float error of cos 0.6,
    // about 0.825, could be judged differently by the import, and the comparison below would then
    // fail through rounding alone.
    ASSERT_GT(nearest, 1e-5);

    const auto geometry =
        meshGeometry(shape("IndexedFaceSet { coord Coordinate { point [ " + points + " ] } coordIndex [ " + corners +
                               "] creaseAngle " + std::to_string(Crease) + " }",
                           Lit));
    ASSERT_TRUE(geometry);
    const auto shading = contentsOf<Vec3f>(geometry->getNormalBuffer());
    const auto indices = contentsOf<uint32_t>(geometry->getIndexBuffer());
    ASSERT_EQ(indices.size(), 3u * Faces);
    for (int f = 0; f < Faces; ++f) {
        Vec3d<double> sum;
        // A face passes its own test, as its cosine with itself is 1, so the sum has at least one
        // normal.
        for (const auto& other : normals)
            if (other.dot(normals[f]) > std::cos(Crease))
                sum += other;
        expectNear(shading[indices[3 * f]], Vec3f(sum / sum.length()));
    }
}

TEST_F(VrmlTranslation, GivenNormalsDropColoursAndConcaveFacesKeepTheirArea)
{
    // The single vector belongs to face 0, as normalPerVertex is FALSE, and is copied to its three
    // corners. The colours are dropped beside the given normals, and solid FALSE turns culling
    // off.
    const auto both = meshGeometry(
        shape("IndexedFaceSet { coord " + Triangle +
                  " coordIndex [ 0 1 2 ] solid FALSE normal Normal { vector [ 0 0 1 ] } normalPerVertex FALSE "
                  "color Color { color [ 1 0 0 ] } colorPerVertex FALSE }",
              Lit));
    ASSERT_TRUE(both);
    EXPECT_FALSE(both->getColorBuffer());
    EXPECT_THAT(contentsOf<Vec3f>(both->getNormalBuffer()),
                ElementsAre(Vec3f(0, 0, 1), Vec3f(0, 0, 1), Vec3f(0, 0, 1)));
    EXPECT_EQ(both->getCullingMode(), CullingMode::None);

    const auto colored = meshGeometry(shape("IndexedFaceSet { coord " + Triangle +
                                            " coordIndex [ 0 1 2 ] color Color { color [ 1 0 0, 0 0.5 0, 0 0 2 ] } }"));
    // A channel is scaled by 255 and cut, not rounded: 0.5 gives 127. The 2, above the range, is
    // held at 255.
    EXPECT_THAT(contentsOf<Rgb8>(colored->getColorBuffer()),
                ElementsAre(Rgb8{255, 0, 0}, Rgb8{0, 127, 0}, Rgb8{0, 0, 255}));

    // An L of area 3.
    const auto concave =
        meshGeometry(shape("IndexedFaceSet { coord Coordinate { point [ 0 0 0, 2 0 0, 2 1 0, 1 1 0, 1 2 0, 0 2 0 ] } "
                           "coordIndex [ 0 1 2 3 4 5 ] convex FALSE }"));
    ASSERT_TRUE(concave);
    const auto points = contentsOf<Vec3f>(concave->getVertexBuffer());
    const auto indices = contentsOf<uint32_t>(concave->getIndexBuffer());
    // Adds up signed areas, so a triangle wound against the face would be subtracted. The L is 2
    // by 1 with 1 by 1 on top.
    float area = 0;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        area += (points[indices[i + 1]] - points[indices[i]]).cross(points[indices[i + 2]] - points[indices[i]]).z / 2;
    EXPECT_NEAR(area, 3, 1e-5);
}

// A grid of 30 x 30 squares beside faces of each kind. One whose corners enclose no area for their size is left out
// whatever its corners, the user hears of it once, and the grid stays whole; one of a small but real area stays.
TEST_F(VrmlTranslation, FacesThatGiveNoTrianglesAreLeftOutAndTheRestStays)
{
    // The grid has 31 * 31 = 961 points and 900 squares, each of which gives two triangles. It
    // goes into the same set as the face under test, so harm that such a face does to its
    // neighbours shows here.
    constexpr int Side = 30;
    std::string points, grid;
    for (int y = 0; y <= Side; ++y) {
        for (int x = 0; x <= Side; ++x)
            points += std::to_string(x) + " " + std::to_string(y) + " 0, ";
    }
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            // The square's lower left point. The square at 0 0 is written 0 1 32 31: along the
            // row, up by the 31 points of a row, and back.
            const int corner = y * (Side + 1) + x;
            grid += std::to_string(corner) + " " + std::to_string(corner + 1) + " " +
                    std::to_string(corner + Side + 2) + " " + std::to_string(corner + Side + 1) + " -1 ";
        }
    }
    // Above the grid, from its last point on: a pentagram; five points on one line as written, though not as floats;
    // a right triangle of sides 1e-6; a sliver 1e-5 high and a needle 1e-7 high on a side of 1.
    points += "0 1 1, 0.59 -0.81 1, -0.95 0.31 1, 0.95 0.31 1, -0.59 -0.81 1, "
              "0.1 0.3 2, 0.2 0.6 2, 0.3 0.9 2, 0.4 1.2 2, 0.5 1.5 2, "
              "0 0 3, 1e-6 0 3, 0 1e-6 3, "
              "0 0 4, 1 0 4, 0.5 1e-5 4, 0.5 1e-7 4";
    // Turns a number among the points after the grid into its number in the whole list by adding
    // the grid's 961 points: 5 becomes 966.
    const auto beyond = [](std::initializer_list<int> corners) {
        std::string text;
        for (const int corner : corners)
            text += std::to_string((Side + 1) * (Side + 1) + corner) + " ";
        return text;
    };
    // triangles is what the face adds to the grid's 1800. Area is judged against size: the
    // triangle of sides 1e-6 stays, while the needle, 1e-7 high on a side of 1, goes, and the
    // sliver of 1e-5 is kept. The small triangle with its last corner doubled counts as a face of
    // four corners and gives 2.
    struct Case {
        std::string corners;
        bool convex;
        size_t triangles;
    };
    // The grid's first points lie on a line, 1 apart; its point 31 is above its first.
    const Case cases[] = {
        {"0 0 0 0 0", false, 0},
        {"0 1 2 3 4", true, 0},
        {beyond({0, 1, 2, 3, 4}), false, 0},
        {"0 0 0 0", true, 0},
        {"0 2 3", true, 0},
        {"0 2 3 4", true, 0},
        {"0 0 31", true, 0},
        {"0 31 0 31", true, 0},
        {"0 1", true, 0},
        {beyond({5, 6, 7}), true, 0},
        {beyond({5, 7, 8, 9}), true, 0},
        {beyond({5, 6, 7, 8, 9}), true, 0},
        {beyond({5, 6, 7, 8, 9}), false, 0},
        {beyond({13, 14, 16}), true, 0},
        {beyond({10, 11, 12}), true, 1},
        {beyond({13, 14, 15}), true, 1},
        {beyond({10, 11, 12, 12}), true, 2},
    };
    const auto translated = [&](const std::string& faces, bool convex) {
        user().heard.clear();
        return meshGeometry(shape(std::string("IndexedFaceSet { convex ") + (convex ? "TRUE" : "FALSE") +
                                      " coord Coordinate { point [ " + points + " ] } coordIndex [ " + grid + faces +
                                      "] }",
                                  Lit));
    };
    // Of what has any area only the grid lies at z = 0, so the sum there must stay 30 * 30 = 900.
    // A flat triangle left in would not change that sum, but it would show in the number of
    // indices.
    const auto expectGridAndTriangles = [&](const _3Geometry& geometry, size_t triangles, const std::string& faces) {
        const auto vertices = contentsOf<Vec3f>(geometry.getVertexBuffer());
        const auto indices = contentsOf<uint32_t>(geometry.getIndexBuffer());
        float gridArea = 0;
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const Vec3f a = vertices[indices[i]], b = vertices[indices[i + 1]], c = vertices[indices[i + 2]];
            if (a.z == 0 && b.z == 0 && c.z == 0)
                gridArea += (b - a).cross(c - a).length() / 2;
        }
        EXPECT_EQ(indices.size(), 3 * (2 * Side * Side + triangles)) << faces;
        EXPECT_NEAR(gridArea, Side * Side, 1e-3) << faces;
    };
    const std::string oneLeftOut = (folder / "scene.wrl").string() + ": 1 face was left out: it gives no triangles.";
    std::string allLeftOut;
    size_t leftOut = 0;
    for (const Case& face : cases) {
        const auto geometry = translated(face.corners + "-1 ", face.convex);
        ASSERT_TRUE(geometry) << face.corners;
        expectGridAndTriangles(*geometry, face.triangles, face.corners);
        if (face.triangles == 0) {
            EXPECT_THAT(user().heard, ElementsAre(oneLeftOut)) << face.corners;
            allLeftOut += face.corners + "-1 ";
            ++leftOut;
        } else {
            EXPECT_THAT(user().heard, testing::IsEmpty()) << face.corners;
        }
    }
    EXPECT_EQ(warnings(), 0u);

    // All of them in one set are said in one sentence.
    const auto geometry = translated(allLeftOut, false);
    // Faces that were marked convex in the loop go through with convex FALSE here, and must be
    // left out all the same.
    ASSERT_TRUE(geometry);
    expectGridAndTriangles(*geometry, 0, allLeftOut);
    EXPECT_THAT(user().heard,
                ElementsAre((folder / "scene.wrl").string() +
                            String::printf(": %d faces were left out: they give no triangles.", int(leftOut)).utf8()));

    // A set of nothing else is still no set, and the refusal says why.
    user().heard.clear();
    const auto refused = import(Header + shape("IndexedFaceSet { coord " + Triangle + " coordIndex [ 0 0 0 0 0 ] }"));
    EXPECT_FALSE(refused.object);
    EXPECT_EQ(refused.failure, (folder / "scene.wrl").string() +
                                   " cannot be read: IndexedFaceSet at line 2: none of its faces gives a triangle. 1 "
                                   "face was left out: it gives no triangles.");
    EXPECT_TRUE(user().heard.empty());
}

// The file's +y is the model's +z whatever holds the shape.
TEST_F(VrmlTranslation, ALoneShapeIsTurnedAsOneInAGroup)
{
    const std::string face = shape("IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 5 0 ] } "
                                   "coordIndex [ 0 1 2 ] }",
                                   Lit);
    for (const std::string& body : {face, "Group { children [ " + face + " ] }", "DEF Tent " + face}) {
        const auto top = imported(body);
        ASSERT_TRUE(top) << body;
        const auto mesh = firstMesh(*top);
        ASSERT_TRUE(mesh) << body;
        const auto tip = contentsOf<Vec3f>(mesh->getGeometry()->getVertexBuffer()).at(2);
        // One triangle keeps its corners in order, so vertex 2 is the tip, 0 5 0 in the file. It
        // is taken through the transforms up to the root, so it does not matter whether the turn
        // is in the vertices or in an object above them.
        const Vec3d<double> placed = mesh->calcTrafoTo(nullptr).transformPoint(Vec3d<double>(tip));
        EXPECT_LT((placed - Vec3d<double>(0, 0, 5)).length(), 1e-6)
            << body << placed.x << " " << placed.y << " " << placed.z;
    }
    EXPECT_EQ(firstMesh(*imported("DEF Tent " + face))->getName(), String("Tent"));
}

TEST_F(VrmlTranslation, LineSetsKeepTheirPolylinesAndTakeTheEmissiveColour)
{
    const std::string lines = "IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0, 2 0 0, 0 1 0, 1 1 0 ] } "
                              "coordIndex [ 0 1 2 -1 3 4 ] }";
    const auto emissive = meshGeometry(shape(lines, "Appearance { material Material { emissiveColor 1 1 0 } }"));
    ASSERT_TRUE(emissive);
    EXPECT_EQ(emissive->getMeshType(), MeshType::Lines);
    // Three segments: 0 1 and 1 2 from the first polyline, 3 4 from the second. A segment 2 3
    // would mean that the -1 between the two was ignored.
    EXPECT_THAT(contentsOf<uint32_t>(emissive->getIndexBuffer()), ElementsAre(0, 1, 1, 2, 3, 4));
    EXPECT_THAT(contentsOf<Rgb8>(emissive->getColorBuffer()), testing::Each(Rgb8{255, 255, 0}));
    EXPECT_EQ(warnings(), 0u);

    // Without a material they keep a colour of their own, and nothing is lost.
    const auto blue = meshGeometry(shape(lines));
    EXPECT_THAT(contentsOf<Rgb8>(blue->getColorBuffer()), testing::Each(Rgb8{0, 0, 255}));
    EXPECT_EQ(warnings(), 0u);

    // A colour for each polyline, from a list as long as the points.
    std::string perLine = lines;
    // Puts the fields before the closing brace, the last character of lines, so that they belong
    // to the set.
    perLine.insert(perLine.size() - 1,
                   "colorPerVertex FALSE color Color { color [ 1 0 0, 0 1 0, 0 0 0, 0 0 0, 0 0 0 ] } ");
    const auto colored = meshGeometry(shape(perLine));
    // Colour 0 goes to the three points of the first polyline, colour 1 to the two of the second;
    // the three blacks only make up the length.
    EXPECT_THAT(contentsOf<Rgb8>(colored->getColorBuffer()),
                ElementsAre(Rgb8{255, 0, 0}, Rgb8{255, 0, 0}, Rgb8{255, 0, 0}, Rgb8{0, 255, 0}, Rgb8{0, 255, 0}));
    std::string tooFew = lines;
    tooFew.insert(tooFew.size() - 1, "colorPerVertex FALSE color Color { color [ 1 0 0, 0 1 0 ] } ");
    // Two colours would be enough for two polylines, yet the import asks for one per point, here
    // five, and refuses.
    const auto refused = import(Header + shape(tooFew));
    EXPECT_FALSE(refused.object);
    EXPECT_THAT(refused.failure.utf8(),
                testing::HasSubstr("IndexedLineSet at line 2: its Color does not give one colour "
                                   "for each point and for every colour index"));
}

TEST_F(VrmlTranslation, PointSetsAreColouredPoints)
{
    const auto points =
        meshGeometry(shape("PointSet { coord " + Triangle + " color Color { color [ 1 0 0, 0 0.5 0, 0 0 1 ] } }"));
    ASSERT_TRUE(points);
    EXPECT_EQ(points->getMeshType(), MeshType::Points);
    EXPECT_THAT(contentsOf<Rgb8>(points->getColorBuffer()),
                ElementsAre(Rgb8{255, 0, 0}, Rgb8{0, 127, 0}, Rgb8{0, 0, 255}));
    EXPECT_THAT(contentsOf<uint32_t>(points->getIndexBuffer()), ElementsAre(0, 1, 2));
}

TEST_F(VrmlTranslation, ASharedSetIsOneGeometryAndFailedSetsLeaveNoMesh)
{
    // Four shapes give two meshes: the face of two corners and the one that names point 7 of three
    // make none, and both failures share one warning. The USE makes a second mesh with a container
    // of its own over the same geometry.
    const auto top = imported("Group { children [\n" +
                              shape("DEF F IndexedFaceSet { coord " + Triangle + " coordIndex [ 0 1 2 ] }") +
                              shape("USE F") + shape("IndexedFaceSet { coord " + Triangle + " coordIndex [ 0 1 ] }") +
                              shape("IndexedFaceSet { coord " + Triangle + " coordIndex [ 0 1 7 ] }") + "] }");
    const auto meshes = top->collect<_3Mesh>();
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0]->getGeometry(), meshes[1]->getGeometry());
    EXPECT_NE(meshes[0]->getGeoContainer(), meshes[1]->getGeoContainer());
    EXPECT_EQ(warnings(), 1u);
    // The user hears of it at once, as a warning, and the model's root keeps nothing of it.
    ASSERT_EQ(user().reported.size(), 1u);
    EXPECT_EQ(user().reported[0].getCode(), Result::TranslationFailed);
    EXPECT_EQ(user().reported[0].getDisplayStyle(), Yx::DisplayStyle::Warning);
    EXPECT_TRUE(rootCodes().empty());
}

TEST_F(VrmlTranslation, AFileWhoseNodesMakeNothingIsNoSuccess)
{
    // The fault that is a warning beside other shapes is a refusal when nothing else is in the
    // file. It is told in the failure text only, so no warning is logged, and the number of
    // objects stays as it was.
    const size_t objects = model->collect().size();
    const auto empty = import(Header + shape("IndexedFaceSet { coord " + Triangle + " coordIndex [ 0 1 ] }"));
    EXPECT_TRUE(isSevere(empty.result));
    EXPECT_FALSE(empty.object);
    EXPECT_EQ(empty.failure, (folder / "scene.wrl").string() +
                                 " cannot be read: IndexedFaceSet at line 2: its coordIndex names no face.");
    EXPECT_EQ(warnings(), 0u);
    EXPECT_EQ(model->collect().size(), objects);
}

// Where something of the file is not shown, the user hears which node it is, where, and why, in one message: a
// warning beside what is shown, the refusal when nothing is. Where nothing is lost, nothing is said.
TEST_F(VrmlTranslation, WhatIsNotShownIsNamedWithItsLineAndOnlyThat)
{
    create_directory(folder / "folder");
    // Opening a pipe that nobody writes to normally blocks, so the reader has to notice the kind
    // of file before it opens it; otherwise the import could hang.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    folder.write("words.png", "not a picture");
    const std::string box = "Shape { geometry Box { } }\n";
    const auto textured = [](const std::string& url) {
        return "Shape { appearance Appearance { texture ImageTexture { url \"" + url + "\" } } geometry Box { } }\n";
    };
    const std::string faces = "Shape { geometry IndexedFaceSet {\n  coord " + Triangle + "\n  coordIndex [\n";
    // Warning is one reported message beside an import that goes on, Refusal a severe result with
    // the words in its failure text.
    enum Heard { Nothing, Warning, Refusal };
    struct Case {
        std::string body;
        Heard heard;
        std::string words;
    };
    const Case cases[] = {
        {"Shape { appearance " + Lit + " }\n" + box, Nothing, ""},
        {"Shape { }\n" + box, Nothing, ""},
        {box + faces + "0 1 2 -1 0 1 7 ] } }\n", Warning,
         "line 5: a face of the IndexedFaceSet at line 3 names point 7, where the points run from 0 to 2"},
        {box + faces + "0 1 2 ]\n normal Normal { vector [ 0 0 1 ] }\n normalIndex [ 0 0 3 ] } }\n", Warning,
         "line 8: a face of the IndexedFaceSet at line 3 names normal 3, where the normals run from 0 to 0"},
        {box + "Shape { geometry IndexedLineSet { coord " + Triangle + "\n coordIndex [ 0 9 ] } }\n", Warning,
         "line 4: a line of the IndexedLineSet at line 3 names point 9, where the points run from 0 to 2"},
        {box + textured("folder"), Warning, "ImageTexture at line 3: \"folder\" is a folder"},
        {box + textured("pipe"), Warning, "ImageTexture at line 3: \"pipe\" is a pipe"},
        {box + textured("absent.png"), Warning, "ImageTexture at line 3: \"absent.png\" was not found"},
        {box + textured("words.png"), Warning, "ImageTexture at line 3: \"words.png\" is no picture in a known format"},
        {box + "Shape { geometry Box { size 1 0 1 } }\n", Warning,
         "Box at line 3: its size is not above 0 in every direction"},
        {box + "Shape { geometry Sphere { radius -1 } }\nShape { geometry Cone { height 0 } }\n", Warning,
         "Sphere at line 3: its radius is not above 0; Cone at line 4: its height and bottom radius are not both above "
         "0"},
        {faces + "0 1 7 ] } }\n", Refusal,
         "line 4: a face of the IndexedFaceSet at line 2 names point 7, where the points run from 0 to 2"},
    };
    for (const Case& row : cases) {
        user().heard.clear();
        user().reported.clear();
        const auto result = import(Header + row.body);
        EXPECT_EQ(isSevere(result.result), row.heard == Refusal) << row.body << result.failure;
        // googletest evaluates the streamed part only when the check fails, and then the list
        // holds a message, so front() is not called on an empty one.
        EXPECT_TRUE(user().heard.empty()) << row.body << user().heard.front();
        if (row.heard == Refusal) {
            EXPECT_EQ(result.failure, (folder / "scene.wrl").string() + " cannot be read: " + row.words + ".")
                << row.body;
            continue;
        }
        ASSERT_EQ(user().reported.size(), row.heard == Warning ? 1u : 0u) << row.body;
        if (row.heard == Warning) {
            EXPECT_EQ(user().reported[0].what(), (folder / "scene.wrl").string() + ": " +
                                                     Yx::goingOnAfterColon(VRMLDataHandler::NotShown) + row.words + ".")
                << row.body;
        }
    }
}

// A file whose shapes stand only in nodes that are passed over is refused, and the refusal says which they are.
TEST_F(VrmlTranslation, AFileOfOnlyPassedOverNodesNamesThemInItsRefusal)
{
    const std::string held = "Shape { geometry Box { } }";
    const std::pair<std::string, std::string> cases[] = {
        {"LOD { level [ " + held + " ] }", "LOD at line 2"},
        {"Anchor { children " + held + " }", "Anchor at line 2"},
        {"Switch { choice [ " + held + " ] }", "Switch at line 2"},
        {"Billboard { children [ " + held + " ] }", "Billboard at line 2"},
        {"Made { children [ " + held + " ] }", "Made at line 2"},
    };
    // Each node holds a box that imports well on its own, so the refusal is due to the node around
    // it. The list of passed over nodes goes into the failure text here and heard stays empty, so
    // the user gets it once.
    for (const auto& [body, named] : cases) {
        const auto refused = import(Header + body + "\n");
        EXPECT_TRUE(isSevere(refused.result)) << body;
        EXPECT_EQ(refused.failure, (folder / "scene.wrl").string() +
                                       " cannot be read: it holds nothing to import. Nodes of types that are "
                                       "not read were passed over with what they hold: " +
                                       named + ".")
            << body;
        EXPECT_TRUE(user().heard.empty()) << body;
    }
}

TEST_F(VrmlTranslation, AnImportedMeshCanBePickedSelectedAndRemoved)
{
    app->meshImport().set(Settings::Orientation, Settings::ZUp);
    const auto top = imported("Group { children [\n" +
                              shape("IndexedFaceSet { coord Coordinate { point [ -1 0 -1, 1 0 -1, 1 0 1, -1 0 1 ] } "
                                    "coordIndex [ 0 1 2 3 ] }",
                                    Lit) +
                              "] }");
    const auto mesh = firstMesh(*top);
    EXPECT_FALSE(isBlack(view.colorAt({0, 0, 0})));
    // The point lies inside one of the square's two triangles; the centre would be on the edge
    // between them.
    const auto hit = _3Models::context()->get3ObjectSelector()->pick(&view.ogl(), view.pixelOf({0.5f, 0, 0.2f}));
    EXPECT_EQ(hit.hitObject, view.nodeOf(mesh));
    model->setSelection({mesh});
    EXPECT_TRUE(view.nodeOf(mesh)->isHighlighted());
    model->setSelection({});
    // Removing the object from the model must take its node out of the scene too, so the pixel
    // that was lit before is black again.
    top->remove();
    EXPECT_TRUE(isBlack(view.colorAt({0, 0, 0})));
}

TEST_F(VrmlTranslation, MergingJoinsTheMeshes)
{
    app->meshImport().set(Settings::MergeMeshes, true);
    const std::string face = "IndexedFaceSet { coord " + Triangle + " coordIndex [ 0 1 2 ] }";
    const auto top = imported("Group { children [\n" + shape(face, Lit) + shape(face, Lit) + "] }");
    EXPECT_EQ(top->collect<_3Mesh>().size(), 1u);
    // Reading, translating, sorting and merging take a quarter of the bar each.
    const auto& progress = user().progress;
    for (const double quarter : {0.25, 0.5, 0.75})
        EXPECT_TRUE(std::ranges::find(progress, quarter) != progress.end()) << quarter;
    // The stages share one bar: the values must not fall back, and 1.0 may come once, at the very
    // end and not after each stage.
    EXPECT_TRUE(std::ranges::is_sorted(progress));
    EXPECT_EQ(std::ranges::count(progress, 1.0), 1);
    EXPECT_EQ(progress.back(), 1.0);

    // After a failure, a bar of its own has the whole range again.
    import(Header + "Group { chidlren [ ] }");
    // Drops what the failed import reported. Had that import left the bar limited to the share of
    // one stage, the bar below would not run from 0 to 1.
    user().progress.clear();
    {
        const Yx::ProgressBar alone("alone");
    }
    EXPECT_THAT(user().progress, ElementsAre(0.0, 1.0));
}

} // namespace
} // namespace Yx3d
