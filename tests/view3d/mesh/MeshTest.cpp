/*
 * Checks mesh nodes in two ways: tests on MeshNode read geometry, summary and saved state without
 * a view, while those on MeshView compare rendered pixels before and after a change. Most of the
 * latter put the shared square at the origin, sample one point on it and expect black once it has
 * moved or been hidden. Commands run through the dispatcher with a view and a selection, so that
 * effects meant for one view can be told from those on the model.
 */
#include "view3d/mesh/MeshFixture.h"

#include "storage/ModelStorage.h"
#include "support/Pictures.h"
#include "support/TempFolder.h"
#include "view3d/material/Texture2dMapping.h"

#include <json/value.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;
using Yx::Accessibility;
using Yx::Switchability;

constexpr Vec3f OnTheFace{0.5f, 0, -0.4f};

using MeshNode = ModelTest;

TEST_F(MeshNode, ItsBoxAndSummaryFollowTheIndices)
{
    const auto mesh = make<_3Mesh>();
    EXPECT_FALSE(mesh->toJson().isMember("IsColored"));
    EXPECT_TRUE(mesh->shouldUseMaterial());

    const auto geometry = make<_3Geometry>();
    mesh->getGeoContainer()->setGeometry(geometry);
    geometry->setVertexBuffer(_3BufferItem::from(std::vector<Vec3f>{{0, 0, 0}, {1, 0, 0}, {0, 2, 3}, {99, 99, 99}}));
    // Vertices alone make no triangles: without indices the count is left out of the summary and
    // the box stays empty.
    EXPECT_FALSE(mesh->toJson().isMember("NumberOfTriangles"));
    EXPECT_TRUE(mesh->getBBox().isEmpty());

    // Seven indices make two whole triangles, and the one left over is not counted. Vertex 3 is
    // named by none of them, so it counts among the four vertices but must not stretch the box to
    // 99.
    geometry->setIndexBuffer(_3BufferItem::from(std::vector<uint32_t>{0, 1, 2, 2, 1, 0, 1}));
    geometry->setColorBuffer(_3BufferItem::from(std::vector<Rgb8>(4)));
    const Json::Value summary = mesh->toJson();
    EXPECT_EQ(summary["NumberOfTriangles"].asUInt64(), 2u);
    EXPECT_EQ(summary["NumberOfVertices"].asUInt64(), 4u);
    EXPECT_TRUE(summary["IsColored"].asBool());
    EXPECT_FALSE(summary["IsTextured"].asBool());
    EXPECT_FALSE(mesh->shouldUseMaterial());
    EXPECT_EQ(mesh->getBBox(), Yx::Box({0, 0, 0}, {1, 2, 3}));
}

TEST_F(MeshNode, TextureCoordinatesGoOnceOverTheTwoSidesAlongWhichItSpreads)
{
    const auto mappedWith = [](const Vec3f& far, const TextureMappingParams* params = nullptr) {
        // The middle vertex lies a quarter of the way to `far`, so it shows how coordinates run
        // between the ends. For (2, 1, 4) it is (0.5, 0.25, 1), which gives 0.5 / 2 in x and 1 / 4
        // in z, hence (0.25, 0.25).
        const MeshArrays arrays{{{0, 0, 0}, far / 4, far}, {}, {}, {0, 1, 2}};
        const auto mesh = makeShape<_3Mesh>(nullptr, arrays.toGeometry());
        mesh->addDefaultTextureCoordinates(params);
        return contentsOf<Vec2f>(mesh->getGeometry()->getTexCoordBuffer(0));
    };
    EXPECT_THAT(mappedWith({2, 1, 4}), ElementsAre(Vec2f(0, 0), Vec2f(0.25f, 0.25f), Vec2f(1, 1)))
        << "thinnest across y, along x and up z";
    // The box runs from -4 to 0 in y, so `far` is at its low end there and gets v = 0, while in x
    // it is at the high end and gets u = 1.
    EXPECT_EQ(mappedWith({4, -4, 1}).back(), Vec2f(1, 0)) << "of equal edges, x comes first";
    // A box without any extent must still give finite coordinates.
    EXPECT_EQ(mappedWith({0, 0, 0}).back(), Vec2f(0, 0));
    const TextureMappingParams doubled{.scaleU = 2, .scaleV = 2};
    // Scaling works about the middle of the picture: u = (0.25 - 0.5) * 2 + 0.5 = 0 and v = (0 -
    // 0.5) * 2 + 0.5 = -0.5.
    EXPECT_EQ(mappedWith({4, 0, 0}, &doubled).at(1), Vec2f(0, -0.5f));
}

TEST_F(MeshNode, ItsPlaceSurvivesSaving)
{
    const Yx::TempFolder folder;
    const auto place = Mat4d<double>::translation({1, 2, 3});
    const auto mesh = add(squareMesh());
    mesh->setDTrafoOut(place);
    ASSERT_EQ(Yx::ModelStorage().save(folder / "model.Yxmod"), Result::Ok);
    // With the first mesh gone, the one collected after loading can only come from the file.
    mesh->remove();
    ASSERT_EQ(Yx::ModelStorage().load(folder / "model.Yxmod"), Result::Ok);
    EXPECT_EQ(model->collect<_3Mesh>().at(0)->getDTrafoOut(), place);
}

TEST_F(MeshView, BakingMovesTheVerticesOfEveryCopyUnlessABufferIsBusy)
{
    const auto mesh = add(squareMesh());
    const SmartPtr<_3Geometry> original = mesh->getGeometry();
    // The scale acts in y and the shift in x, so the order of the two factors does not change the
    // product.
    const auto trafo = Mat4d<double>::scaling({1, 2, 1}) * Mat4d<double>::translation({2.5, 0, 0});
    ASSERT_FALSE(isBlack(view.colorAt(OnTheFace)));
    // One busy buffer is enough to hold back the whole change: the mesh keeps its geometry even
    // when just the normals are being written. Each writer ends with its round, which frees the
    // buffer for the bake below.
    for (_3BufferItem* buffer : {original->getVertexBuffer(), original->getNormalBuffer()}) {
        const BufferWriter<Vec3f> busy(buffer);
        mesh->adjustGlobalParamsToTrafo(trafo);
        EXPECT_EQ(mesh->getGeometry(), original);
    }
    {
        const Yx::AllocMain lock;
        mesh->adjustGlobalParamsToTrafo(trafo);
    }
    EXPECT_TRUE(isBlack(view.colorAt(OnTheFace)));
    EXPECT_FALSE(isBlack(view.colorAt({2.5f, 0, 0})));
    EXPECT_EQ(mesh->getBBox(), Yx::Box({1.5f, 0, -1}, {3.5f, 0, 1}));
    // The normal takes on the scale of 2 in y and is not brought back to unit length.
    EXPECT_EQ(contentsOf<Vec3f>(mesh->getGeometry()->getNormalBuffer()).at(0), Vec3f(0, -2, 0));
    // Baking gives the mesh a new geometry. The former one keeps its values, so anyone still
    // holding it sees no change.
    EXPECT_EQ(contentsOf<Vec3f>(original->getVertexBuffer()).at(0), Vec3f(-1, 0, -1));
}

TEST_F(MeshView, APictureInItsOwnCoordinatesStandsUprightOnAWall)
{
    // The picture's bottom row comes first, as the renderer reads it: green below, red above.
    Yx::Image picture(1, 2);
    picture.row(0)[0] = {0, 255, 0, 255};
    picture.row(1)[0] = {255, 0, 0, 255};
    // The mesh is white so that its own colour favours neither half of the picture.
    const auto mesh = squareMesh({1, 1, 1});
    mesh->getAppearance()->setTexture(textureOf(picture));
    mesh->addDefaultTextureCoordinates(nullptr);
    add(mesh);
    // Height z maps to v = (z + 1) / 2, so 0.6 reads at 0.8 in the upper row and -0.6 at 0.2 in
    // the lower one. Only the stronger channel is compared, which leaves room for shading.
    const Rgba8 high = view.colorAt({0, 0, 0.6f}), low = view.colorAt({0, 0, -0.6f});
    EXPECT_GT(high.r, high.g);
    EXPECT_GT(low.g, low.r);
}

TEST_F(MeshView, AMeshAndItsCopiesFollowAnObservedTransform)
{
    const auto mesh = add(squareMesh());
    const auto leader = make<Yx::Transform>();
    // The mesh observes the attribute of a transform that is not its parent and is never added to
    // the model, so the move can reach it by observation alone.
    leader->attr(Yx::Transform::Transformation).addObserver(mesh);
    {
        const Yx::AllocMain lock;
        leader->setDTrafoOut(Mat4d<double>::translation({-2.5, 0, 0}));
    }
    EXPECT_TRUE(isBlack(view.colorAt(OnTheFace)));
    EXPECT_FALSE(isBlack(view.colorAt({-2.5f, 0, 0})));
}

TEST_F(MeshView, ItsNameIsWrittenAcrossItWhereverItIsPlaced)
{
    const auto mesh = squareMesh();
    mesh->setName("Wall");
    mesh->setDTrafoOut(Mat4d<double>::translation({-2, 0, 1}));
    add(mesh);
    const Yx::Frame plain = view.frame();
    view.host->getVisibilityManager()->setNameVisibility(mesh->getLayer(), true);
    view.host->refresh();

    const Yx::Frame named = view.frame();
    // Counts changed pixels only where the mesh was already drawn. Its equality with the count of
    // all changes proves that no part of the name falls beside the mesh, which stands away from
    // the origin to show that the name goes with it.
    size_t inkOnTheMesh = 0;
    for (size_t i = 0; i < plain.pixels.size(); ++i)
        inkOnTheMesh += !isBlack(plain.pixels[i]) && named.pixels[i] != plain.pixels[i];
    EXPECT_GT(inkOnTheMesh, 50u);
    EXPECT_EQ(countDifferences(named, plain), inkOnTheMesh);
}

TEST_F(MeshView, TheWireframeCommandHollowsOneMeshInOneView)
{
    const auto mesh = add(squareMesh());
    const auto next = squareMesh();
    next->setDTrafoOut(Mat4d<double>::translation({2.5, 0, 0}));
    add(next);
    TestView other;
    other.lookAt({0, -8, 0});
    // Against a frame of blank pixels, the number of differences is the number of pixels drawn.
    const Yx::Frame filled = view.frame(), empty{filled.size, std::vector<Rgba8>(filled.pixels.size())};
    EXPECT_EQ(stateOf("_3Mesh:ToggleWireFrame", mesh).switchability, Switchability::Off);
    EXPECT_EQ(stateOf("_3Mesh:ToggleWireFrame", add(make<Yx::Transform>())).accessibility, Accessibility::Hidden);

    ASSERT_TRUE(run("_3Mesh:ToggleWireFrame", {mesh}));
    EXPECT_EQ(stateOf("_3Mesh:ToggleWireFrame", mesh).switchability, Switchability::On);
    EXPECT_TRUE(isBlack(view.colorAt(OnTheFace)));
    // The two squares are equally large, so half of the filled count is the neighbour, which stays
    // filled. The other 100 pixels and more have to come from the edges of the hollow one.
    EXPECT_GT(countDifferences(view.frame(), empty), countDifferences(filled, empty) / 2 + 100) << "its edges show";
    EXPECT_FALSE(isBlack(view.colorAt(OnTheFace + Vec3f(2.5f, 0, 0))));
    EXPECT_FALSE(isBlack(other.colorAt(OnTheFace)));

    ASSERT_TRUE(run("_3Mesh:ToggleWireFrame", {mesh}));
    EXPECT_EQ(countDifferences(view.frame(), filled), 0u);
}

TEST_F(MeshView, TheVisibilityCommandAsksOnlyAboutAHiddenLayer)
{
    const auto mesh = add(squareMesh());
    EXPECT_FALSE(run("_3Object:ToggleVisible", {}));
    // While the layer is visible, the command just switches the mesh off and on again, without a
    // question.
    for (const bool hidden : {true, false}) {
        ASSERT_TRUE(run("_3Object:ToggleVisible", {mesh}));
        EXPECT_EQ(isBlack(view.colorAt(OnTheFace)), hidden);
        EXPECT_EQ(stateOf("_3Object:ToggleVisible", mesh).switchability, Yx::switchedOn(!hidden));
    }
    EXPECT_TRUE(user().heard.empty());

    const auto layers = view.host->getVisibilityManager();
    for (const bool answer : {false, true}) {
        // Each round starts with the layer shown and then hidden. In the second round this must
        // hide the mesh again, although the command had made it visible in the first.
        layers->setVisibility(mesh->getLayer(), true);
        view.host->refresh();
        ASSERT_FALSE(isBlack(view.colorAt(OnTheFace)));
        layers->setVisibility(mesh->getLayer(), false);
        view.host->refresh();
        ASSERT_TRUE(isBlack(view.colorAt(OnTheFace)));

        user().answer = answer;
        ASSERT_TRUE(run("_3Object:ToggleVisible", {mesh}));
        // The answer decides only about the layer. The mesh itself appears either way, even when
        // its layer stays hidden.
        EXPECT_EQ(layers->getVisibility(mesh->getLayer()), answer);
        EXPECT_FALSE(isBlack(view.colorAt(OnTheFace)));
    }
    EXPECT_EQ(user().heard.size(), 2u);
}

TEST_F(MeshView, TheMaterialCommandNeedsAMaterialAndGoesToTheNodeOfItsView)
{
    TestView other;
    const auto folder = add(make<Yx::Transform>());
    EXPECT_EQ(stateOf("_3Object:Material", folder).accessibility, Accessibility::Hidden);
    add(squareMesh(), folder);
    // The transform has no material of its own; the mesh beneath it is what makes the command
    // available.
    EXPECT_EQ(stateOf("_3Object:Material", folder).accessibility, Accessibility::Enabled);

    // Executed directly, since the fixture's `run` would pass the host of `view` and not that of
    // `other`.
    const auto target = Yx::UIDispatcher::getCommand("_3Object:Material")->execute({other.host, {folder}});
    EXPECT_EQ(target, other.nodeOf(folder));
    EXPECT_EQ(countLogged("_3DlgMatSettings"), 1u);
}

TEST_F(MeshView, AnotherViewsCameraShowsAsASymbol)
{
    TestView other;
    // Puts the second camera two units in front of the first and turns it sideways, so that its
    // symbol falls into the picture.
    other.lookAt({0, -6, 0}, {5, -6, 0});
    const Yx::Frame without = view.frame();

    // The setting is changed on a duplicate that is handed to this scene, so the host's own
    // manager keeps its state.
    const auto wanted = view.host->getVisibilityManager()->duplicate();
    wanted->setCamerasVisible(true);
    view.ogl().updateScene(wanted);
    view.frame(); // The first frame only starts loading the symbol.
    EXPECT_GT(countDifferences(view.frame(), without), 300u);
}

} // namespace
} // namespace Yx3d
