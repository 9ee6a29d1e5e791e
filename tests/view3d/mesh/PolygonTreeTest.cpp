/*
 * Checks how a mesh's triangles are divided into a tree of leaves, what searches in that tree
 * return, and how a mesh collects and moves its geometry. Soup gathers corners and indices, and
 * its tree() hands them over and builds, so the tests query a finished tree. The groups of
 * triangles are placed so that split planes and distances can be worked out by hand. Expected
 * numbers follow the order in which Soup received the triangles, so reordering its calls changes
 * them.
 */
#include "view3d/mesh/PolygonTree.h"
#include "geometry/OOBBox.h"
#include "support/ProbeNodes.h"
#include "view3d/mesh/MeshFixture.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

/// Triangles for a tree: small ones near given corners, and any added by hand.
struct Soup {
    std::vector<Vec3f> vertices;
    std::vector<uint32_t> indices;

    // Each triangle brings three vertices of its own even where corners coincide, so triangle n
    // uses vertices 3n to 3n + 2.
    Soup& triangle(const Vec3f& a, const Vec3f& b, const Vec3f& c)
    {
        for (const Vec3f& corner : {a, b, c}) {
            indices.push_back(uint32_t(vertices.size()));
            vertices.push_back(corner);
        }
        return *this;
    }
    /// `count` triangles of an eighth in size at `corner`. The sizes add up without rounding.
    Soup& near(const Vec3f& corner, int count)
    {
        // The triangles of one group coincide, so no split plane can part them.
        for (int i = 0; i < count; ++i)
            triangle(corner, corner + Vec3f(0.125f, 0, 0), corner + Vec3f(0, 0.125f, 0.0625f));
        return *this;
    }
    SmartPtr<PolygonTree> tree() const
    {
        auto built = make<PolygonTree>(make<_3TriangleMesh>(vertices, indices));
        built->build();
        return built;
    }
};

// `end` itself is left out: range(5, 9) gives 5, 6, 7, 8.
std::vector<int> range(int first, int end)
{
    std::vector<int> numbers;
    for (int i = first; i < end; ++i)
        numbers.push_back(i);
    return numbers;
}

TEST(PolygonTree, SplitsOnlyWhereTheTrianglesSeparate)
{
    const auto nine = Soup().near({0, 0, 0}, 5).near({5, 0, 0}, 4).tree();
    // Nine triangles stay together although a plane could part the two groups; a tenth in the same
    // places makes the tree split below.
    EXPECT_TRUE(nine->isLeaf());
    EXPECT_EQ(nine->getTriangles().size(), 9u);

    Soup straddling;
    // Each of these reaches from x = 0 to x = 4 and so crosses the middle. All ten would fall on
    // the same side, which leaves nothing to divide.
    for (int i = 0; i < 10; ++i)
        straddling.triangle({0, 0.1f * float(i), 0}, {4, 0.1f * float(i), 0}, {0, 0.1f * float(i) + 0.05f, 0});
    EXPECT_TRUE(straddling.tree()->isLeaf());

    const auto ten = Soup().near({0, 0, 0}, 5).near({5, 0, 0}, 5).tree();
    ASSERT_FALSE(ten->isLeaf());
    EXPECT_TRUE(ten->getTriangles().empty());
    EXPECT_EQ(ten->getChild(0)->getTriangles(), range(0, 5));
    EXPECT_EQ(ten->getChild(1)->getTriangles(), range(5, 10));
    EXPECT_EQ(ten->getChild(1)->getBBox(), Yx::Box({5, 0, 0}, {5.125f, 0.125f, 0.0625f}));
}

TEST(PolygonTree, AVertexOnTheSplitCountsBelowIt)
{
    // The box runs from 0 to 2 in x, so the split lies at 1.
    const auto tree =
        Soup().near({0, 0, 0}, 5).near({1.875f, 0, 0}, 4).triangle({1, 0, 0}, {1, 0.125f, 0}, {1, 0, 0.125f}).tree();
    ASSERT_FALSE(tree->isLeaf());
    // Triangle 9 has all its corners at x = 1, exactly on the split, and joins the group below.
    // The lists stay in ascending order.
    EXPECT_EQ(tree->getChild(0)->getTriangles(), (std::vector{0, 1, 2, 3, 4, 9}));
    EXPECT_EQ(tree->getChild(1)->getTriangles(), range(5, 9));
}

TEST(PolygonTree, SplitsTiesOfTheLongestSideOnTheLaterAxis)
{
    // Four triangles at the origin and three towards each of the other corners; the one split off tells the axis.
    const auto groupAbove = [](const Soup& soup) { return soup.tree()->getChild(1)->getTriangles(); };
    Soup flat;
    // The last triangle stretches the box to 2 in both x and y. A split along x would put 4, 5, 6
    // and 10 above; the expected 7 to 10 show that y was taken. Triangle 10 counts as above with
    // just one corner beyond y = 1.
    flat.near({0, 0, 0}, 4).near({1.75f, 0, 0}, 3).near({0, 1.75f, 0}, 3).triangle({0, 0, 0}, {2, 0, 0}, {2, 2, 0.5f});
    EXPECT_EQ(groupAbove(flat), (std::vector{7, 8, 9, 10}));

    Soup cube;
    cube.near({0, 0, 0}, 4)
        .near({1.75f, 0, 0}, 3)
        .near({0, 1.75f, 0}, 3)
        .near({0, 0, 1.75f}, 3)
        .triangle({0, 0, 0}, {2, 2, 2}, {2, 0, 2});
    // With all three sides equal to 2 the split goes along z, so the group at z = 1.75 comes with
    // triangle 13, which has two corners at z = 2.
    EXPECT_EQ(groupAbove(cube), (std::vector{10, 11, 12, 13}));
}

TEST(PolygonTree, FindsLeavesNearAPoint)
{
    const auto tree = Soup().near({0, 0, 0}, 5).near({2, 0, 0}, 5).near({2, 2, 0}, 5).tree();
    // The 99 shows that a search adds to the list it is given instead of replacing it, with the
    // result in ascending order.
    std::vector<int> found{99};
    tree->intersectSphere(found, {2.05f, 0.02f, 0.01f}, 0);
    EXPECT_EQ(found, (std::vector{5, 6, 7, 8, 9, 99}));

    found.clear();
    // The boxes of the first two groups are about 0.98 and 0.9 away, within the radius of 1.2. The
    // third is about 2.15 away and stays out.
    tree->intersectSphere(found, {1.1f, 0.05f, 0}, 1.2f);
    EXPECT_EQ(found, range(0, 10));

    // Halfway between the first two groups both are as near; the one below the split wins.
    const PolygonTree* nearest = tree->findNearestLeaf({1.0625f, 0.0625f, 0});
    ASSERT_NE(nearest, nullptr);
    EXPECT_EQ(nearest->getTriangles(), range(0, 5));
    EXPECT_EQ(tree->findNearestLeaf({2.05f, 2.05f, 0.5f})->getTriangles(), range(10, 15));
    // The nearest box ends at x = 2.125, over 10000 away, and at that distance no leaf is
    // returned. Callers have to expect null even from a filled tree.
    EXPECT_EQ(tree->findNearestLeaf({1e4f + 3, 0, 0}), nullptr);
}

TEST(PolygonTree, AnEmptyMeshGivesAnEmptyTree)
{
    const auto tree = Soup().tree();
    EXPECT_TRUE(tree->getBBox().isEmpty());
    EXPECT_FALSE(tree->isLeaf());
    std::vector<int> found{3, 1};
    tree->intersectSphere(found, {}, 1e9f);
    // The list keeps its order of 3 before 1, so a search in an empty tree does not even sort it.
    EXPECT_EQ(found, (std::vector{3, 1}));
    EXPECT_EQ(tree->findNearestLeaf({}), nullptr);
    // A tree without a mesh, and without a call of build(), can still be searched.
    EXPECT_EQ(make<PolygonTree>(nullptr)->findNearestLeaf({}), nullptr);
}

TEST(TriangleMesh, CountsWholeTrianglesAndMovesItsVertices)
{
    auto mesh = make<_3TriangleMesh>(std::vector<Vec3f>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                     std::vector<uint32_t>{0, 1, 2, 2, 1, 0, 0, 1});
    EXPECT_EQ(mesh->getTriangleCount(), 2);
    // The shift runs along the axis of the rotation, so the expected point is the same whichever
    // of the two is applied first: (1, 0, 0) turns to (0, 1, 0) and rises to z = 5.
    mesh->transform(Mat4f::rotation({0, 0, 1}, float(std::numbers::pi / 2)) * Mat4f::translation({0, 0, 5}));
    EXPECT_TRUE(isCloseTo(mesh->vertices()[1], {0, 1, 5}));
    // The copy must own its vertices, or clearing the original would empty it too.
    const _3TriangleMesh copy = *mesh;
    mesh->clear();
    EXPECT_EQ(copy.getNumVertices(), 3);
    EXPECT_EQ(mesh->getTriangleCount(), 0);
}

TEST(TriangleMesh, TakesTheMeshesOfASubtreeInTheFrameItIsAskedFor)
{
    const auto top = make<_3Transform>();
    top->setTrafoOut(Mat4f::translation({10, 0, 0}));
    const auto inner = make<_3Transform>();
    inner->setTrafoOut(Mat4f::translation({0, 1, 0}));
    top->addChild(inner);
    inner->addChild(squareMesh());

    _3TriangleMesh inParent, inOwn;
    inParent.addMesh(top);
    // These arguments leave out the transform of `top` itself but keep that of `inner`: x stays at
    // -1 instead of 9, while y is 1 in both.
    inOwn.addMesh(top, nullptr, 1);
    ASSERT_EQ(inParent.getTriangleCount(), 2);
    EXPECT_EQ(inParent.vertices()[0], Vec3f(9, 1, -1));
    EXPECT_EQ(inOwn.vertices()[0], Vec3f(-1, 1, -1));
    EXPECT_THAT(inOwn.indices(), ElementsAre(0, 1, 2, 0, 2, 3));

    // One whose corner the geometry lacks is left out, and so is a last one that is incomplete.
    const auto damaged = squareMesh();
    // Read in threes this is (0, 1, 2), (0, 2, 99), (2, 3, 0) and a lone 1. Dropping the second
    // must not shift the grouping of those after it.
    damaged->getGeometry()->setIndexBuffer(_3BufferItem::from(std::vector<uint32_t>{0, 1, 2, 0, 2, 99, 2, 3, 0, 1}));
    _3TriangleMesh fromDamaged;
    fromDamaged.addMesh(damaged);
    EXPECT_THAT(fromDamaged.indices(), ElementsAre(0, 1, 2, 2, 3, 0));
}

TEST(TriangleMesh, GivesANodeItsOrientedBox)
{
    // A square of side 2, turned within its plane, so that its axis-aligned box is wider.
    const auto top = make<_3Transform>();
    const auto turned = make<_3Transform>();
    // Turned by 0.5 rad, the square has an axis-aligned width of 2 (cos 0.5 + sin 0.5), about
    // 2.71, so extents of 2 prove that the box turned with it.
    turned->setTrafoOut(Mat4f::rotation({0, 1, 0}, 0.5f));
    top->addChild(turned);
    turned->addChild(squareMesh());
    Yx::OOBBox box;
    top->calcOOBBox(box);
    EXPECT_NEAR(box.extents.x, 2, 1e-4);
    EXPECT_NEAR(box.extents.y, 2, 1e-4);
    EXPECT_NEAR(box.getSmallestExtent(), 0, 1e-4);
}

TEST(PolygonTree, ShowsEachLeafAsAGreyMesh)
{
    Soup soup;
    soup.near({0, 0, 0}, 5).near({2, 0, 0}, 4).triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // A triangle without area has no normal to compute. It still belongs to the upper leaf and
    // gets (-1, 0, 0) instead.
    soup.triangle({2, 0, 0}, {2, 0, 0}, {2, 0, 0});
    const auto parent = make<_3Transform>();
    soup.tree()->buildDebugObjects(parent);

    ASSERT_EQ(parent->getNumChildren(), 2u);
    std::vector<Vec3f> normals;
    for (const auto& child : parent->getChildren()) {
        const auto mesh = dynamicCast<_3Mesh>(child);
        ASSERT_TRUE(mesh && mesh->getVisibleFlg() && mesh->isHighlighted());
        EXPECT_EQ(mesh->getAppearance()->getMaterial()->getDiffuseColor(), Vec3f(0.5f, 0.5f, 0.5f));
        const auto indices = contentsOf<uint32_t>(mesh->getGeometry()->getIndexBuffer());
        const auto ofLeaf = contentsOf<Vec3f>(mesh->getGeometry()->getNormalBuffer());
        ASSERT_EQ(indices.size(), ofLeaf.size());
        // Indices that simply count up mean that no vertex is shared, so each triangle can carry
        // its own flat normal.
        for (size_t i = 0; i < indices.size(); ++i)
            EXPECT_EQ(indices[i], i);
        // The last three normals belong to the last triangle of the leaf: number 9 below the
        // split, the degenerate number 10 above it.
        normals.insert(normals.end(), ofLeaf.end() - 3, ofLeaf.end());
    }
    EXPECT_THAT(normals, ElementsAre(Vec3f(0, 0, 1), Vec3f(0, 0, 1), Vec3f(0, 0, 1), Vec3f(-1, 0, 0), Vec3f(-1, 0, 0),
                                     Vec3f(-1, 0, 0)));
    // Separate materials allow one leaf to be recoloured without changing the other.
    EXPECT_NE(dynamicCast<_3Mesh>(parent->getChild(0))->getAppearance()->getMaterial(),
              dynamicCast<_3Mesh>(parent->getChild(1))->getAppearance()->getMaterial());
    EXPECT_EQ(dynamicCast<_3Mesh>(parent->getChild(1))->getGeometry()->getBBox(),
              Yx::Box({2, 0, 0}, {2.125f, 0.125f, 0.0625f}));
}

} // namespace
} // namespace Yx3d
