/*
 * Checks the merging of meshes, both through the `_3Mesh:Merge` command and by direct calls of
 * `MeshCompiler::merge`. The tests with a view build a branch of placed squares, run the command
 * on a selection, then look at the picture, the objects left over and the message the user hears.
 * The tests without a view read the merged buffers and go through the differences that keep two
 * meshes apart. Where a merged result is read, it is found in the first mesh of the branch, so the
 * tests hold on to that mesh.
 */
#include "view3d/mesh/MeshCompiler.h"

#include "view3d/mesh/MeshFixture.h"

namespace Yx3d {
namespace {

using testing::ElementsAre;

// The order of `children` matters to the tests: the first mesh takes in the others and keeps its
// place, the later ones vanish.
SmartPtr<Yx::Transform> placed(const Mat4d<double>& trafo, const Yx::ObjectList& children)
{
    auto transform = make<Yx::Transform>();
    transform->setDTrafoOut(trafo);
    transform->addChildren(children);
    return transform;
}

TEST_F(MeshView, MergingLeavesOneMeshTheSamePictureAndNoEmptyTransform)
{
    const auto first = squareMesh();
    const auto left = placed(Mat4d<double>::translation({-1.5, 0, 0}), {first});
    // This square lies below two transforms, a turn inside a shift. To keep it where it is, the
    // merge has to apply both to its vertices and then undo the placement of the first square,
    // whose mesh they join.
    const auto turned = placed(Mat4d<double>::rotation({0, 0, 1}, 0.8), {squareMesh()});
    const auto branch = add(placed({}, {left, placed(Mat4d<double>::translation({1.5, 0, 0.5}), {turned})}));
    const Yx::Frame before = view.frame();
    // Both squares must be visible beforehand, or two black frames would compare as equal and
    // prove nothing.
    ASSERT_FALSE(isBlack(view.colorAt({-1.5f, 0, 0})) || isBlack(view.colorAt({1.5f, 0, 0.5f})));
    EXPECT_FALSE(stateOf("_3Mesh:Merge", add(make<Yx::Transform>())).isEnabled());

    ASSERT_TRUE(run("_3Mesh:Merge", {model}));
    // The vertices of the second square are recomputed for another transform, so rounding may
    // change up to 3 pixels along its edges.
    EXPECT_LE(countDifferences(view.frame(), before), 3u);
    // Only the path to the first mesh is left. The two transforms above the second square go with
    // it, since they would hold nothing any more.
    EXPECT_THAT(branch->collect(1), ElementsAre(left, first));
    EXPECT_EQ(view.nodeOf(branch)->collect(1).size(), 2u);
    // The first square keeps indices 0 to 3. Those of the second are raised by 4, the vertex count
    // before it, so its 0, 2, 3 becomes 4, 6, 7.
    EXPECT_THAT(contentsOf<uint32_t>(first->getGeometry()->getIndexBuffer()),
                ElementsAre(0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7));
}

TEST_F(MeshView, AMergeThatLeavesSomeMeshesSaysWhichAndWhy)
{
    const auto strip = squareMesh();
    strip->getGeometry()->setMeshType(MeshType::TriangleStrip);
    // `left` is the number of children after the merge. Of four meshes with one pair alike, the
    // pair becomes one and two stay, which gives 3. `told` is empty where everything merges and
    // there is nothing to explain.
    const struct {
        Yx::MutableObjectList<_3Mesh> meshes;
        size_t left;
        std::string told;
    } cases[] = {
        {{squareMesh(), squareMesh(), strip},
         2,
         "Not all meshes were merged: 1 of the 3 meshes below \"Some\" is drawn in strips or fans."},
        {{squareMesh(), squareMesh(), squareMesh({0, 1, 0})},
         2,
         "Not all meshes were merged: 1 of the 3 meshes below \"Some\" is drawn unlike every other."},
        {{squareMesh(), squareMesh({0, 1, 0}), squareMesh(), squareMesh({0, 0, 1})},
         3,
         "Not all meshes were merged: 2 of the 4 meshes below \"Some\" have each an appearance of their own, and only "
         "meshes of one appearance are merged."},
        {{squareMesh(), squareMesh()}, 1, ""},
    };
    for (const auto& [meshes, left, told] : cases) {
        const auto branch = add(placed({}, {meshes.begin(), meshes.end()}));
        branch->setName("Some");
        user().heard.clear();
        ASSERT_TRUE(run("_3Mesh:Merge", {branch}));
        EXPECT_EQ(branch->getNumChildren(), left) << told;
        EXPECT_EQ(user().heard, told.empty() ? std::vector<String>() : std::vector<String>{told});
        // Takes the branch out again, so that one branch called "Some" is in the model at a time.
        branch->remove();
    }
}

TEST_F(MeshView, AMergeThatMergesNothingSaysWhy)
{
    const auto named = [](SmartPtr<Yx::Object> object, const char* name) {
        object->setName(name);
        return object;
    };
    // Meshes fitted to points are each given a texture of their own, which differs as colours do.
    const auto tiles = named(add(placed({}, {squareMesh({1, 0, 0}), squareMesh({0, 1, 0})})), "Tiles");
    const auto lone = named(add(placed({}, {named(squareMesh(), "Lone")})), "One");
    const auto strip = squareMesh();
    strip->getGeometry()->setMeshType(MeshType::TriangleStrip);
    const auto mixed = named(add(placed({}, {squareMesh(), strip})), "Mixed");
    // As a mesh fit keeps the geometry of its mesh.
    const Yx::MutableObjectList<_3Mesh> keptByFits{squareMesh(), squareMesh()};
    // Nothing reads `fits` later, but it has to live until the merge has run: its containers are
    // the second holders of the two geometries. As an initializer list held in a variable, it
    // keeps its elements alive until the test ends.
    const auto fits = {makeGeoContainer(nullptr, keptByFits[0]->getGeometry()),
                       makeGeoContainer(nullptr, keptByFits[1]->getGeometry())};
    const auto fitted = named(add(placed({}, {keptByFits[0], keptByFits[1]})), "Fitted");
    const struct {
        Yx::SelectionList selection;
        std::string told;
    } cases[] = {
        {{tiles},
         "Nothing was merged: the 2 meshes below \"Tiles\" have each an appearance of their own, and only "
         "meshes of one appearance are merged."},
        {{lone}, "Nothing was merged: \"One\" holds one mesh only."},
        {{lone->getChild(0), tiles->getChild(0), tiles->getChild(1)},
         "Nothing was merged: \"Lone\" holds one mesh only, and only what lies below the first selected object is "
         "merged."},
        {{mixed}, "Nothing was merged: 1 of the 2 meshes below \"Mixed\" is drawn in strips or fans."},
        {{fitted},
         "Nothing was merged: the 2 meshes below \"Fitted\" share their geometry with a fit or another "
         "object."},
    };
    for (const auto& [selection, told] : cases) {
        user().heard.clear();
        ASSERT_TRUE(run("_3Mesh:Merge", selection));
        EXPECT_THAT(user().heard, ElementsAre(told));
    }
    // Two children in each of three branches. A merge that reports it did nothing must also leave
    // the tree as it was.
    EXPECT_EQ(tiles->getNumChildren() + mixed->getNumChildren() + fitted->getNumChildren(), 6u);

    user().heard.clear();
    // Gives the second tile the colour of the first. The two still have separate appearance
    // objects, so what counts is equal content and not the same object.
    dynamicCast<_3Mesh>(tiles->getChild(1).get())->getAppearance()->getMaterial()->setDiffuseColor({1, 0, 0});
    ASSERT_TRUE(run("_3Mesh:Merge", {tiles}));
    EXPECT_EQ(tiles->getNumChildren(), 1u);
    EXPECT_THAT(user().heard, testing::IsEmpty()) << "what merges is seen";
}

using Merging = ModelTest;

TEST_F(Merging, ColoursAndTextureCoordinatesStayWithTheirVertices)
{
    const Yx::MutableObjectList<_3Mesh> meshes{squareMesh(), squareMesh()};
    // Each mesh carries its own number in the red channel and in the u coordinate of its four
    // vertices, so a merged vertex shows where it came from.
    for (const uint8_t mark : {0, 1}) {
        meshes[mark]->getGeometry()->setColorBuffer(_3BufferItem::from(std::vector<Rgb8>(4, {mark, 0, 0})));
        meshes[mark]->getGeometry()->setTexCoordBuffer(_3BufferItem::from(std::vector<Vec2f>(4, Vec2f(mark, 0))), 0);
    }
    MeshCompiler::merge(placed({}, {meshes[0], meshes[1]}));
    const _3Geometry& merged = *meshes[0]->getGeometry();
    // Vertices 3 and 4 lie on either side of the joint: 3 / 4 is 0, the last vertex of the first
    // mesh, and 4 / 4 is 1, the first of the second.
    for (const size_t vertex : {3, 4}) {
        EXPECT_EQ(contentsOf<Rgb8>(merged.getColorBuffer()).at(vertex).r, vertex / 4);
        EXPECT_EQ(contentsOf<Vec2f>(merged.getTexCoordBuffer(0)).at(vertex).x, vertex / 4);
    }
}

TEST_F(Merging, MeshesThatDifferOrAreInstancedStayApart)
{
    // Declared outside the changes, because the sharing object must still exist when the merge
    // runs after the change has returned.
    SmartPtr<BaseNode> sharer;
    using Change = std::function<void(_3Mesh & first, _3Mesh & second)>;
    // Alters both meshes alike, so they still match each other. What keeps them apart is then the
    // state of each mesh, such as 9 colours for 4 vertices, and not a difference between them.
    const auto both = [](auto change) -> Change {
        return [change](_3Mesh& first, _3Mesh& second) { change(*first.getGeometry()), change(*second.getGeometry()); };
    };
    const Change changes[] = {
        [](_3Mesh& mesh, _3Mesh&) { mesh.getAppearance()->getMaterial()->setShininess(3); },
        [](_3Mesh& mesh, _3Mesh&) { mesh.getGeometry()->setCullingMode(CullingMode::None); },
        [](_3Mesh& mesh, _3Mesh&) { mesh.getGeometry()->setColorBuffer(_3BufferItem::from(std::vector<Rgb8>(4))); },
        [&](_3Mesh& mesh, _3Mesh&) { sharer = makeGeoContainer(nullptr, mesh.getGeometry()); },
        [&](_3Mesh& mesh, _3Mesh&) { sharer = Yx::duplicateOf(mesh, CreateType::Shared); },
        both([](_3Geometry& geometry) {
            geometry.setIndexBuffer(_3BufferItem::from(std::vector<uint32_t>{0, 1, 2}));
        }),
        both([](_3Geometry& geometry) { geometry.setColorBuffer(_3BufferItem::from(std::vector<Rgb8>(9))); }),
        both([](_3Geometry& geometry) { geometry.setMeshType(MeshType::TriangleStrip); }),
    };
    for (const Change& change : changes) {
        // Fresh squares for each change, so that no earlier change has a part in the result.
        const auto first = squareMesh(), second = squareMesh();
        change(*first, *second);
        const auto branch = placed({}, {first, second});
        MeshCompiler::merge(branch);
        // Taking the address works because the loop variable refers to the array element. The
        // difference is the index of the change that failed.
        EXPECT_EQ(branch->getNumChildren(), 2u) << &change - changes;
    }
}

} // namespace
} // namespace Yx3d
