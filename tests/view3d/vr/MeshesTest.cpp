// What the headset gets of the scene's meshes, and the mesh files that it loads.

#include "VrFixture.h"
#include "support/Pictures.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Transform.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using Color = std::array<unsigned char, 3>;

// Builds small meshes by hand and checks two ways in which the headset gets them: the arrays that
// buildMeshes fills from the scene, and the PLY files that loadMeshFromFile or a script's load
// step reads. In the scene tests, meshOf makes a mesh, addMoved hangs it below a shifted
// transform, and built registers a mesh provider and returns the result. That result starts with
// one entry for merged triangles and one for merged lines, and textured meshes follow with an
// entry each. The later tests run a headset script instead and look at pixels of the frames, the
// log or the messages to the user.
const std::vector<Vec3f> Corners{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};

// Texture coordinates do not pass through MeshArrays: they are put on the finished geometry as
// buffer 0. With the default arguments the mesh has neither an appearance nor texture coordinates,
// which is the plain case that gets the default colour.
SmartPtr<_3Mesh> meshOf(const std::vector<Vec3f>& vertices, std::vector<uint32_t> indices,
                        MeshType type = MeshType::Triangles, _3Appearance* appearance = nullptr,
                        std::vector<Vec2f> texCoords = {})
{
    MeshArrays arrays{.vertices = vertices, .normals = {}, .texCoords = {}, .indices = std::move(indices)};
    arrays.type = type;
    const auto geometry = arrays.toGeometry();
    // The type is set on the arrays before the conversion and on the geometry after it, so the
    // geometry ends up with the requested type whatever the conversion makes of it.
    geometry->setMeshType(type);
    // An empty list sets no buffer at all, so such a mesh differs from one that has texture
    // coordinates.
    if (!texCoords.empty())
        geometry->setTexCoordBuffer(_3BufferItem::from(texCoords), 0);
    return makeShape<_3Mesh>(nullptr, geometry, appearance);
}

class Meshes : public VrTest {
protected:
    /// Below a transform that moves it by (10, 0, 0).
    SmartPtr<_3Mesh> addMoved(SmartPtr<_3Mesh> mesh)
    {
        const auto moved = make<_3Transform>();
        moved->setTrafoOut(Mat4f::translation({10, 0, 0}));
        // Hidden meshes are not listed for the headset, so the mesh is made visible here. A test
        // that wants it hidden does so through the returned pointer, after this call.
        mesh->setVisible(true);
        moved->addChild(mesh);
        view.addNode(moved);
        return mesh;
    }

    // Add the meshes before calling this, and call it once per test, since each call registers a
    // further MeshManager with the service. To build again, call vr.buildMeshes directly.
    std::vector<VR::Mesh> built()
    {
        service->addProvider(std::make_shared<MeshManager>(&view.scene()));
        std::vector<VR::Mesh> out;
        vr.buildMeshes(out);
        return out;
    }
};

// Vertices are joined without removing duplicates, so two equal triangles give six. The indices of
// the second mesh are shifted by the three vertices before it: {2, 1, 0} becomes {5, 4, 3}. The x
// values 10 and 11 show that the transform above the mesh was applied.
TEST_F(Meshes, PlainMeshesAreMergedInSceneCoordinatesWithTheDefaultColour)
{
    addMoved(meshOf(Corners, {0, 1, 2}));
    addMoved(meshOf(Corners, {2, 1, 0}));
    const auto out = built();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].primitive, VR::Triangles);
    // The entry for lines is there even when the scene has none, so textured meshes start at index
    // 2.
    EXPECT_EQ(out[1].primitive, VR::Lines);
    EXPECT_TRUE(out[1].vertices.empty() && out[1].indices.empty());
    EXPECT_THAT(out[0].vertices, ElementsAre(Vec3f(10, 0, 0), Vec3f(11, 0, 0), Vec3f(10, 0, 1), Vec3f(10, 0, 0),
                                             Vec3f(11, 0, 0), Vec3f(10, 0, 1)));
    EXPECT_THAT(out[0].indices, ElementsAre(0, 1, 2, 5, 4, 3));
    EXPECT_THAT(out[0].colors, ElementsAreArray(std::vector<Color>(6, {66, 77, 204})));
    // The two merged triangle meshes share one polygon tree, and the empty line entry adds none.
    EXPECT_EQ(vr.getPolygonTreeCount(), 1u);
}

// The strip and the quads leave no vertices behind, so the line mesh keeps its indices 0, 1, 1, 2
// without a shift. Lines get no polygon tree, hence the count of 0.
TEST_F(Meshes, StripsAndQuadsAreDroppedAndLinesMergedApart)
{
    addMoved(meshOf(Corners, {0, 1, 2}, MeshType::LineStrip));
    addMoved(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 2, 3}, MeshType::Quads));
    addMoved(meshOf(Corners, {0, 1, 1, 2}, MeshType::Lines));
    const auto out = built();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].vertices.empty());
    EXPECT_THAT(out[1].indices, ElementsAre(0, 1, 1, 2));
    EXPECT_EQ(vr.getPolygonTreeCount(), 0u);
}

TEST_F(Meshes, AMaterialColoursTheVerticesAndATextureKeepsItsOwnEntry)
{
    addMoved(meshOf(Corners, {0, 1, 2}, MeshType::Triangles, _3Appearance::withColor({1, 0.5f, 0})));
    const auto image = plainImage({10, 20, 30, 255});
    const auto appearance = _3Appearance::withColor({0, 1, 0});
    appearance->setTexture(textureOf(*image));
    // This registration ties the texture to its image. The mesh below named unknown skips it and
    // is therefore treated as untextured.
    _3Models::context()->addTexture("photo", appearance->getTexture(), image);
    addMoved(meshOf(Corners, {0, 1, 2}, MeshType::Triangles, appearance, {{0, 0}, {1, 0}, {0, 1}}));
    // A texture that the model does not know leaves the mesh without texture coordinates, and merged.
    const auto unknown = _3Appearance::withColor({0, 0, 1});
    unknown->setTexture(textureOf(*image));
    addMoved(meshOf(Corners, {0, 1, 2}, MeshType::Triangles, unknown, {{0, 0}, {1, 0}, {0, 1}}));

    auto out = built();
    ASSERT_EQ(out.size(), 3u);
    // Colour channels are scaled to 255 and cut, not rounded: 0.5 gives 127.5 and so 127. The blue
    // vertices come from the third mesh, which follows the first directly because the textured one
    // between them went to its own entry.
    EXPECT_THAT(out[0].colors, ElementsAre(Color{255, 127, 0}, Color{255, 127, 0}, Color{255, 127, 0}, Color{0, 0, 255},
                                           Color{0, 0, 255}, Color{0, 0, 255}));
    const VR::Mesh& textured = out[2];
    EXPECT_THAT(textured.vertices, ElementsAre(Vec3f(10, 0, 0), Vec3f(11, 0, 0), Vec3f(10, 0, 1)));
    ASSERT_TRUE(textured.texture);
    EXPECT_EQ(textured.texture->width(), image->getWidth());
    EXPECT_EQ(textured.texture->channels(), 4);
    EXPECT_THAT(std::vector(textured.texture->pixels().begin(), textured.texture->pixels().begin() + 4),
                ElementsAre(10, 20, 30, 255));
    EXPECT_EQ(textured.texCoords.size(), 3u);
    // One tree is for the merged triangles and one for the textured mesh.
    EXPECT_EQ(vr.getPolygonTreeCount(), 2u);

    // A second build adds its trees to the earlier ones instead of replacing them, so 2 becomes 4.
    vr.buildMeshes(out);
    EXPECT_EQ(vr.getPolygonTreeCount(), 4u);
}

// The painted mesh has a white material, yet its vertices keep the colours of the buffer. Both
// images are filled with alpha 100: the format with alpha keeps it, while the format without gives
// an opaque 255.
TEST_F(Meshes, VertexColoursComeBeforeTheMaterialAndATextureKeepsAlphaOnlyWhenItHasOne)
{
    const auto painted = meshOf(Corners, {0, 1, 2}, MeshType::Triangles, _3Appearance::withColor({1, 1, 1}));
    const std::vector<Rgb8> colors{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    painted->getGeoContainer()->getGeometry()->setColorBuffer(_3BufferItem::from(colors));
    addMoved(painted);
    addMoved(meshOf(Corners, {0, 1, 2}));
    for (const auto format : {Yx::ImageFormat::ColorAlpha, Yx::ImageFormat::Color}) {
        const auto image = plainImage({10, 20, 30, 100}, {2, 2}, format);
        const auto appearance = _3Appearance::withColor({0, 1, 0});
        appearance->setTexture(textureOf(*image));
        _3Models::context()->addTexture("see-through", appearance->getTexture(), image);
        addMoved(meshOf(Corners, {0, 1, 2}, MeshType::Triangles, appearance, {{0, 0}, {1, 0}, {0, 1}}));
    }
    const auto out = built();
    // Two merged entries and two textured ones: the textures are registered under the same name,
    // but their meshes are still kept apart.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_THAT(out[0].colors, ElementsAre(Color{1, 2, 3}, Color{4, 5, 6}, Color{7, 8, 9}, Color{66, 77, 204},
                                           Color{66, 77, 204}, Color{66, 77, 204}));
    ASSERT_TRUE(out[2].texture && out[3].texture);
    EXPECT_EQ(out[2].texture->pixels()[3], 100);
    EXPECT_EQ(out[3].texture->pixels()[3], 255);
}

// Without an appearance there is no texture to look up, so the mesh is merged with the others in
// the default colour and its texture coordinates are dropped.
TEST_F(Meshes, TextureCoordinatesWithoutAnAppearanceGiveAPlainMesh)
{
    addMoved(meshOf(Corners, {0, 1, 2}, MeshType::Triangles, nullptr, {{0, 0}, {1, 0}, {0, 1}}));
    const auto out = built();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_THAT(out[0].vertices, ElementsAre(Vec3f(10, 0, 0), Vec3f(11, 0, 0), Vec3f(10, 0, 1)));
    EXPECT_THAT(out[0].colors, ElementsAreArray(std::vector<Color>(3, {66, 77, 204})));
    EXPECT_FALSE(out[0].texture);
    EXPECT_TRUE(out[0].texCoords.empty());
}

// The manager remembers what it has listed. The first call returns the visible mesh, and the
// second returns just the one added since, so both counts are 1 and not 1 and 2. A manager without
// a scene returns an empty list.
TEST_F(Meshes, OnlyVisibleMeshesAreListedAndOnlyOnce)
{
    addMoved(meshOf(Corners, {0, 1, 2}));
    addMoved(meshOf(Corners, {0, 1, 2}))->setVisible(false);
    const MeshManager manager(&view.scene());
    EXPECT_EQ(manager.getMeshesForScene().size(), 1u);
    addMoved(meshOf(Corners, {0, 1, 2}));
    EXPECT_EQ(manager.getMeshesForScene().size(), 1u);
    EXPECT_TRUE(MeshManager(nullptr).getMeshesForScene().empty());
}

TEST_F(Meshes, AMeshFileGivesItsPositionsColoursAndTriangles)
{
    const Yx::TempFolder folder;
    const auto write = [&](const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a test loads the file.
        std::ofstream(folder / name) << text;
        return String::fromPath(folder / name);
    };
    // The header stops before end_header so that the second file can declare further elements
    // after the same beginning.
    const std::string header = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                               "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
                               "element face 1\nproperty list uchar int vertex_indices\n";
    const std::string body = "0 0 0 255 0 0\n1 0 0 0 255 0\n1 0 1 0 0 255\n0 0 1 9 9 9\n4 0 1 2 3\n";
    const String one = write("one.ply", header + "end_header\n" + body);
    // This file declares its vertex and face elements twice, with data to match, and the loader is
    // expected to refuse it.
    const String two = write("two.ply", header +
                                            "element vertex 1\nproperty float x\nproperty float y\n"
                                            "property float z\nelement face 1\n"
                                            "property list uchar int vertex_indices\nend_header\n" +
                                            body + "0 0 0\n3 0 0 0\n");

    // The braces make vectors with the single value 7, not with seven elements. The 7 in positions
    // must survive the failed loads, and a successful load must replace the old contents instead
    // of appending to them.
    std::vector<float> positions{7};
    std::vector<unsigned char> colors{7};
    std::vector<unsigned int> indices{7};
    EXPECT_FALSE(vr.loadMeshFromFile(two, positions, colors, indices));
    EXPECT_FALSE(vr.loadMeshFromFile(String::fromPath(folder / "missing.ply"), positions, colors, indices));
    EXPECT_THAT(positions, ElementsAre(7));
    ASSERT_TRUE(vr.loadMeshFromFile(one, positions, colors, indices));
    EXPECT_THAT(positions, ElementsAre(0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1));
    EXPECT_THAT(colors, ElementsAre(255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9));
    // The quad is cut into a fan.
    EXPECT_THAT(indices, ElementsAre(0, 1, 2, 0, 2, 3));
}

// The script draws one frame, switches the meshes off and draws another, so the same pixel is red
// in the first frame and not in the second.
TEST_F(Meshes, TheHeadsetDrawsTheMeshesUntilTheyAreSwitchedOff)
{
    addWall();
    // Red, 1 m north of the headset's start, between it and the wall.
    view.addNode(meshOf({{-0.5f, 1, -0.5f}, {0.5f, 1, -0.5f}, {0, 1, 0.5f}}, {0, 1, 2}, MeshType::Triangles,
                        _3Appearance::withColor({1, 0, 0})));
    const Yx::TempFolder folder;
    ASSERT_EQ(activate(R"({"frames": ")" + (folder / "frames").string() +
                       R"(", "steps": [{"pose": {}, "frames": 1}, {"meshes": false}, {"pose": {}, "frames": 1}]})"),
              nullptr);
    waitForScript();
    vr.deactivate();
    const auto shown = allFrames();
    ASSERT_GE(shown.size(), 2u);
    // Rows count downwards, so this pixel lies slightly above the middle of the picture. It still
    // falls on the triangle, whose tip is straight ahead and 0.5 m up at a distance of 1 m.
    const int x = shown[0].width / 2, y = shown[0].height / 2 - 20;
    EXPECT_EQ(colorAt(shown[0], x, y), (std::array{255, 0, 0}));
    EXPECT_NE(colorAt(shown[1], x, y), (std::array{255, 0, 0}));
    EXPECT_TRUE(std::filesystem::exists(folder / "frames" / "frame-0001.png"));
    save(shown[0], "vr-mesh-frame.png");
}

TEST_F(Meshes, TheHeadsetShowsATextureUpright)
{
    addWall();
    // A square 1 m north of the headset, whose picture is red above and green below.
    const auto image = make<Yx::Image>(1, 2);
    image->setColor(0, 0, {255, 0, 0, 255});
    image->setColor(0, 1, {0, 255, 0, 255});
    // Blue occurs in neither half of the picture, so a square drawn with its plain material would
    // fail both colour checks.
    const auto appearance = _3Appearance::withColor({0, 0, 1});
    appearance->setTexture(textureOf(*image));
    _3Models::context()->addTexture("halves", appearance->getTexture(), image);
    // The upper corners have v = 1 and must show row 0 of the image, the red one. A picture turned
    // upside down would swap the two colours checked below.
    view.addNode(meshOf({{-0.5f, 1, -0.5f}, {0.5f, 1, -0.5f}, {0.5f, 1, 0.5f}, {-0.5f, 1, 0.5f}}, {0, 1, 2, 0, 2, 3},
                        MeshType::Triangles, appearance, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    ASSERT_EQ(activate(R"({"steps": [{"pose": {}, "frames": 1}]})"), nullptr);
    const auto last = waitForScript();
    save(last, "vr-texture-frame.png");
    const int x = last.width / 2, y = last.height / 2;
    EXPECT_EQ(colorAt(last, x, y - 40), (std::array{255, 0, 0}));
    EXPECT_EQ(colorAt(last, x, y + 40), (std::array{0, 255, 0}));
}

// The triangle is loaded by the script and is not a node of the scene. The failed second load is
// logged once and does not stop the script, which still draws its frame. The coordinates are
// doubles here, while the files of the loader test use floats.
TEST_F(Meshes, TheHeadsetShowsAMeshFileThatItLoads)
{
    addWall();
    const Yx::TempFolder folder;
    // A blue triangle 1 m north, in front of the wall.
    std::ofstream(folder / "blue.ply") << "ply\nformat ascii 1.0\nelement vertex 3\nproperty double x\n"
                                          "property double y\nproperty double z\nproperty uchar red\n"
                                          "property uchar green\nproperty uchar blue\nelement face 1\n"
                                          "property list uchar int vertex_indices\nend_header\n"
                                          "-0.5 1 -0.5 0 0 255\n0.5 1 -0.5 0 0 255\n0 1 0.5 0 0 255\n3 0 1 2\n";
    ASSERT_EQ(activate(R"({"steps": [{"load": ")" + (folder / "blue.ply").string() +
                       R"("}, {"load": "missing.ply"}, {"pose": {}, "frames": 1}]})"),
              nullptr);
    const auto last = waitForScript();
    EXPECT_EQ(colorAt(last, last.width / 2, last.height / 2 - 20), (std::array{0, 0, 255}));
    EXPECT_EQ(countLogged("The headset could not load the mesh missing.ply"), 1u);
}

TEST_F(Meshes, AMeshFileThatCannotBeShownIsNamedToTheUserOnce)
{
    addWall();
    const Yx::TempFolder folder;
    const std::string missing = (folder / "missing.ply").string();
    // Three kinds of unusable path: a file that does not exist, a directory, and a device that
    // never reaches an end, so reading it until the end would not return.
    ASSERT_EQ(activate(R"({"steps": [{"load": ")" + missing + R"("}, {"load": "."}, {"load": "/dev/zero"},
                                    {"pose": {}, "frames": 1}]})"),
              nullptr);
    waitForScript();
    // The lock is held to the end of the test, because the messages are read by reference until
    // then.
    const std::scoped_lock lock(app->mutex);
    ASSERT_EQ(app->informed.size(), 3u);
    EXPECT_THAT(app->informed[0], testing::StartsWith("The headset cannot show " + missing + ": "));
    EXPECT_THAT(app->informed[1], testing::StartsWith("The headset cannot show .: "));
    EXPECT_THAT(app->informed[2], testing::StartsWith("The headset cannot show /dev/zero: "));
    // The message may end with a full stop but not with two, as could happen when a reason that
    // has its own is put into a sentence.
    for (const std::string& line : app->informed)
        EXPECT_FALSE(line.ends_with("..")) << line;
}

} // namespace
} // namespace Yx3d
