/*
 * Tests how an object is fitted to scanned points, from the thinning of the input to the loop that
 * repeats the steps. A test places an object in the scene, adds point sets to the fixture's list
 * of nodes and hands both to an adjuster with set_data; set_current_state then pairs the points
 * with the nearest places on the object, and adjustment moves the object by one step computed from
 * those pairs. One subclass opens these two calls to the tests, another replaces the step by a
 * script so that the loop can be checked alone. Scans add up in the node list, so a test with
 * several cases clears it before each.
 */
#include "FitFixture.h"

#include "model/Shapes.h"
#include "view3d/mesh/_3TriangleMesh.h"
#include "view3d/shapes/_3Line.h"

namespace Yx3d {
namespace {

using testing::ElementsAre;

/// Lets a test pair the points for the object as it stands.
class OpenAdjuster : public Adjust_object_to_points {
public:
    using Adjust_object_to_points::adjustment;
    using Adjust_object_to_points::set_current_state;
};

/// Runs that end with precisions from a list, all six alike.
class ScriptedAdjuster : public Adjust_object_to_points {
public:
    // One precision for each run that is expected, in order.
    explicit ScriptedAdjuster(std::vector<double> precisions) : m_precisions(std::move(precisions)) {}

    // Counts the runs and is also the place in the list of the next precision.
    int runs = 0;

protected:
    // Stands in for the real step: it moves nothing and reports success, so the loop in adjust has
    // just the precisions to go by.
    bool adjustment(Delta_params& sigma) override
    {
        // at() throws when the loop asks for a run past the end of the list, so a loop that does
        // not stop in time fails instead of reading on.
        const double precision = m_precisions.at(size_t(runs++));
        for (int i = 0; i < 6; ++i)
            sigma[i] = precision;
        return true;
    }

private:
    std::vector<double> m_precisions;
};

/// Close together, all within reach of the unit box at the origin for a distance limit of 1.
std::vector<Vec3f> pointsAlongX(int count)
{
    std::vector<Vec3f> points;
    // Steps of 0.00001 keep even 45'000 points below x = 1.45, less than 1 from the box's face at
    // x = 0.5, and are still wide enough for floats near 1 to tell neighbours apart.
    for (int i = 0; i < count; ++i)
        points.push_back({1 + 0.00001f * float(i), 0.5f, 0.25f});
    return points;
}

using Adjuster = FitScene;

TEST_F(Adjuster, ThinsAllPointListsByOneStride)
{
    struct Case {
        std::vector<int> sizes;
        int limit;
        std::vector<size_t> kept;
    };
    // One stride comes from the total of the lists: 5 and 7 points with a limit of 6 give 12 / 6 =
    // 2, and the lists keep 5 / 2 = 2 and 7 / 2 = 3, rounded down. 45'000 over 20'000 is 2.25 and
    // also gives 2, so more points than the limit can remain. A limit of 0 acts here like 20'000,
    // and -1 keeps everything.
    const Case cases[] = {
        {{45'000}, 20'000, {22'500}}, {{19'000}, 20'000, {19'000}}, {{5, 7}, 6, {2, 3}},
        {{5, 7}, -1, {5, 7}},         {{45'000}, 0, {22'500}},
    };
    const auto node = objectWith(boxTriangles({1, 1, 1}), {});
    for (const Case& c : cases) {
        nodes.clear();
        for (const int size : c.sizes)
            scanOf(pointsAlongX(size));
        const auto adjuster = make<Adjust_object_to_points>();
        ASSERT_TRUE(adjuster->set_data(fitWith(c.limit, 100, 1), node, pointSets()));
        std::vector<size_t> kept;
        for (const auto& list : adjuster->getPointLists())
            kept.push_back(list.size());
        EXPECT_EQ(kept, c.kept) << c.limit;
        EXPECT_EQ(adjuster->getNumKeptPoints(), std::accumulate(c.kept.begin(), c.kept.end(), size_t(0)));
    }
    // The kept points of 5 and 7 are those at 0, 2 and 0, 2, 4.
    nodes.clear();
    scanOf(pointsAlongX(5));
    scanOf(pointsAlongX(7));
    const auto adjuster = make<Adjust_object_to_points>();
    ASSERT_TRUE(adjuster->set_data(fitWith(6, 100, 1), node, pointSets()));
    const auto x = [&](int list, int i) { return adjuster->getPointLists()[size_t(list)][size_t(i)].x; };
    // Entry 1 of the first list is point 2 of its scan, at 1 + 2 * 0.00001; the comparison allows
    // far less than one step.
    EXPECT_FLOAT_EQ(x(0, 1), 1.00002f);
    EXPECT_FLOAT_EQ(x(1, 2), 1.00004f);
}

TEST_F(Adjuster, KeepsTheLargestTrianglesInMeshOrder)
{
    // Every third triangle is large, the next of medium size and the one after small.
    MeshArrays mesh;
    // Gives 1000 triangles of each size, mixed in the mesh, with areas of 2, 0.5 and 0.125. Each
    // has three vertices of its own, so triangle t starts at index 3 * t.
    for (int t = 0; t < 3000; ++t) {
        const float size = t % 3 == 0 ? 2.0f : t % 3 == 1 ? 1.0f : 0.5f;
        const Vec3f corner(float(t), 0, 0);
        const uint32_t first = mesh.addVertex(corner, {0, 0, 1}, {});
        mesh.addVertex(corner + Vec3f(size, 0, 0), {0, 0, 1}, {});
        mesh.addVertex(corner + Vec3f(0, size, 0), {0, 0, 1}, {});
        mesh.addTriangle(first, first + 1, first + 2);
    }
    const auto node = objectWith(mesh, {});
    scanOf(pointsAlongX(10));
    const auto adjuster = make<Adjust_object_to_points>();
    ASSERT_TRUE(adjuster->set_data(fitWith(100, 2000, 1), node, pointSets()));
    const auto indices = adjuster->getSoup()->indices();
    ASSERT_EQ(indices.size(), 6000u);
    for (int i = 0; i < 2000; ++i) {
        // With room for 2000, the small ones go. The large ones come first, 0, 3, 6 and so on,
        // then the medium ones, 1, 4, 7, each group in the order of the mesh: entry 1000 is
        // triangle 1, whose first index is 3.
        const int triangle = i < 1000 ? 3 * i : 3 * (i - 1000) + 1;
        ASSERT_EQ(indices[3 * size_t(i)], uint32_t(3 * triangle)) << i;
    }

    // A limit of no triangles leaves nothing to fit, and set_data reports it.
    EXPECT_FALSE(make<Adjust_object_to_points>()->set_data(fitWith(100, 0, 1), node, pointSets()));
}

TEST_F(Adjuster, PairsPointsUpToTheDistanceAndPrefersTheMeshOnATie)
{
    const auto top = view.addNode(make<_3Transform>());
    top->addChild(meshOf(boxTriangles({1, 1, 1})));
    // The sphere has a radius of 0.5 and sits at x = 3 through a frame of its own, so the pairing
    // has to bring its nearest points back into the frame of the top node.
    const auto sphereFrame = make<_3Transform>();
    sphereFrame->setTrafoOut(Mat4f::translation({3, 0, 0}));
    sphereFrame->addChild(make<BoxProbe>(Yx::Box(), FittedShape{FittedShape::Sphere, {0, 0.5f, 0}}));
    top->addChild(sphereFrame);

    // At 0.5 from the box exactly, a little farther, inside it, at 1 from both the box and the sphere, and near the
    // sphere.
    scanOf({{1, 0, 0}, {1.0001f, 0.1f, 0}, {0, 0, 0.3f}, {1.5f, 0, 0}, {2.25f, 0, 0}});
    const auto adjuster = make<OpenAdjuster>();
    ASSERT_TRUE(adjuster->set_data(fitWith(100, 100, 0.5), top, pointSets()));
    // Point 0 at exactly 0.5 counts. Point 1 lies 0.0001 too far and point 3 is 1 away, so 0, 2
    // and 4 remain, and each pair keeps the index of its point in the scan.
    ASSERT_EQ(adjuster->set_current_state(), 3u);
    const auto& pairs = adjuster->getCorrespondences();
    EXPECT_EQ(pairs[2].index, 4u);
    EXPECT_EQ(pairs[2].nearest, Vec3d<double>(2.5, 0, 0));
    EXPECT_EQ(pairs[0].index, 0u);
    EXPECT_EQ(pairs[0].nearest, Vec3d<double>(0.5, 0, 0));
    // From inside the box, its nearest face.
    EXPECT_EQ(pairs[1].index, 2u);
    EXPECT_NEAR((pairs[1].nearest - Vec3d<double>(0, 0, 0.5)).length(), 0, 1e-6);

    const auto wider = make<OpenAdjuster>();
    ASSERT_TRUE(wider->set_data(fitWith(100, 100, 1), top, pointSets()));
    ASSERT_EQ(wider->set_current_state(), 5u);
    // Point 3 at x = 1.5 is 1 from the box's face at 0.5 and 1 from the sphere's side at 2.5; the
    // box is a mesh and wins.
    EXPECT_EQ(wider->getCorrespondences()[3].nearest, Vec3d<double>(0.5, 0, 0));
}

TEST_F(Adjuster, PairsPointsWithEachKindOfPrimitiveInItsOwnFrame)
{
    // Each stands on its side, turned a quarter about z, so that its axis runs along -x.
    struct Case {
        // The size holds the edges of a box, the height and then the radius of a pipe or cone, and
        // the radius of a sphere in its second number.
        FittedShape shape;
        Vec3f point, nearest;
    };
    // After the turn the box of 1 x 2 x 3 reaches to 1 in x, 0.5 in y and 1.5 in z, so (0.1, 0.3,
    // 0) is nearest to the face at y = 0.5, from inside. The pipe's ends lie at x = -2 and 2. The
    // cone's tip points along -x to -1 and its base lies at x = 1, so the two cone cases would
    // swap if the axis were turned the wrong way.
    const Case cases[] = {
        {{FittedShape::Box, {1, 2, 3}}, {0.1f, 0.3f, 0}, {0.1f, 0.5f, 0}},
        {{FittedShape::Box, {1, 2, 3}}, {0, 0.1f, 1.3f}, {0, 0.1f, 1.5f}},
        {{FittedShape::Pipe, {4, 1, 0}}, {0, 3, 0}, {0, 1, 0}},
        {{FittedShape::Pipe, {4, 1, 0}}, {2.5f, 0.5f, 0}, {2, 0.5f, 0}},
        {{FittedShape::Cone, {2, 1, 0}}, {-3, 0, 0}, {-1, 0, 0}},
        {{FittedShape::Cone, {2, 1, 0}}, {1.5f, 0.2f, 0}, {1, 0.2f, 0}},
        {{FittedShape::Sphere, {0, 2, 0}}, {0, 0, 3}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        const auto top = view.addNode(make<_3Transform>());
        const auto turned = make<_3Transform>();
        turned->setTrafoOut(Mat4f::rotation({0, 0, 1}, float(std::numbers::pi / 2)));
        turned->addChild(make<BoxProbe>(Yx::Box(), c.shape));
        top->addChild(turned);
        // Without this the points of the earlier cases would be paired too, and the count of 1
        // below would fail.
        nodes.clear();
        scanOf({c.point});
        const auto adjuster = make<OpenAdjuster>();
        ASSERT_TRUE(adjuster->set_data(fitWith(100, 100, 5), top, pointSets()));
        ASSERT_EQ(adjuster->set_current_state(), 1u);
        EXPECT_TRUE(isCloseTo(Vec3f(adjuster->getCorrespondences()[0].nearest), c.nearest))
            << int(c.shape.kind) << " at " << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }
}

TEST_F(Adjuster, KeepsRunsThatImproveAndStopsAtTheSecondThatDoesNot)
{
    const auto node = objectWith(boxTriangles({1, 1, 1}), Matrix::translation({0.02, 0, 0}));
    scanOf(pointsOnBox({1, 1, 1}, 10, 0));
    struct Case {
        std::vector<double> precisions;
        int runs;
    };
    // A run improves when its precision is below the best so far; an equal one or a NaN does not.
    // The runs that fail to improve are counted over the whole fit, not in a row: in the first
    // case 2 is the first of them, 0.4 and 0.3 improve on 0.5, and the repeated 0.3 is the second
    // and ends it after 6 runs. In the third they are the NaN and 0.6.
    const Case cases[] = {
        {{1, 0.5, 2, 0.4, 0.3, 0.3}, 6},
        {{1, 1, 0.5, 0.5}, 4},
        {{1, std::nan(""), 0.5, 0.2, 0.6}, 5},
        {{1, 2, 3}, 3},
    };
    for (const Case& c : cases) {
        const auto adjuster = make<ScriptedAdjuster>(c.precisions);
        ASSERT_TRUE(adjuster->set_data(fitWith(1000, 100, 0.2), node, pointSets()));
        adjuster->adjust();
        EXPECT_EQ(adjuster->runs, c.runs) << c.precisions.size();
    }
}

/// A flat square of side 2 about the origin, in z = 0.
MeshArrays squareTriangles()
{
    MeshArrays square;
    const uint32_t first = square.addVertex({-1, -1, 0}, {0, 0, 1}, {});
    square.addVertex({1, -1, 0}, {0, 0, 1}, {});
    square.addVertex({1, 1, 0}, {0, 0, 1}, {});
    square.addVertex({-1, 1, 0}, {0, 0, 1}, {});
    square.addTriangle(first, first + 1, first + 2);
    square.addTriangle(first, first + 2, first + 3);
    return square;
}

TEST_F(Adjuster, TakesBackAFirstStepThatMakesItWorse)
{
    // Points on a plane tilted steeply about y: the linear step turns the square by about 3 radians, too far.
    const Matrix start = Matrix::translation({0.5, 0, 0});
    const auto node = objectWith(squareTriangles(), start);
    std::vector<Vec3f> points;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            // The points shift by 0.5 with the square, so in its own frame each lies straight
            // above or below its nearest place, at a height of 3x. A turn linearised for small
            // angles reads that slope of 3 as an angle of 3.
            const float x = -0.9f + 0.2f * float(i), y = -0.9f + 0.2f * float(j);
            points.push_back({x + 0.5f, y, 3 * x});
        }
    }
    scanOf(points);
    const auto adjuster = make<OpenAdjuster>();
    ASSERT_TRUE(adjuster->set_data(fitWith(1000, 100, 10), node, pointSets()));
    // The step works on the pairs made here, so this has to come before adjustment.
    ASSERT_EQ(adjuster->set_current_state(), 100u);
    Adjust_object_to_points::Delta_params sigma;
    // True even though the step is undone: taking a step back is no failure.
    EXPECT_TRUE(adjuster->adjustment(sigma));
    // Compared for exact equality, so the old transform has to be put back as it was; undoing the
    // step by its inverse could leave rounding behind.
    EXPECT_EQ(object->getDTrafoOut().value(), start);
    EXPECT_EQ(adjuster->get_transform_to_adjust_object(), start);
}

TEST_F(Adjuster, OnePairIsEnoughForAStep)
{
    // Fewer rows than unknowns: the step is the shortest of those that meet the point.
    const auto node = objectWith(boxTriangles({1, 1, 1}), Matrix::translation({0, 0, 0.01}));
    // The box's top lies at z = 0.51, so the point is 0.01 inside it: one equation for the six
    // unknowns of a shift and a turn.
    scanOf({{0.1f, 0.1f, 0.5f}});
    const auto fit = fitWith(100, 100, 0.2);
    ASSERT_TRUE(fit->updateFit(pointSets(), node));
    EXPECT_EQ(fit->getStatistics().numPoints, 1u);
    EXPECT_LT(fit->getStatistics().rmsDistance, 1e-4);
    // More than half of the centimetre is gone by a shift; a turn alone could also bring the face
    // to the point but would leave this at 0.01.
    EXPECT_LT(object->getDTrafoOut().value().getTranslation().z, 0.005);
}

TEST_F(Adjuster, TurnsThatThePairsLeaveOpenStayAtZero)
{
    // The box lies 1 cm above its points. One pair determines no turn; points along a line parallel to x leave the
    // turn about x open, since a shift along y does the same to them. Either way the box only comes down.
    struct Case {
        const char* what;
        std::vector<Vec3f> points;
    };
    std::vector<Vec3f> alongX;
    for (int i = 0; i < 9; ++i)
        alongX.push_back({-0.4f + 0.1f * float(i), 0, 0.5f});
    const Case cases[] = {{"one pair", {{0.1f, 0.1f, 0.5f}}}, {"a line of pairs", alongX}};
    for (const Case& c : cases) {
        nodes.clear();
        const auto node = objectWith(boxTriangles({1, 1, 1}), Matrix::translation({0, 0, 0.01}));
        scanOf(c.points);
        ASSERT_TRUE(fitWith(100, 100, 0.2)->updateFit(pointSets(), node)) << c.what;
        // The corners show a turn that the distances at the points would hide: a box tilted about
        // the line of points still touches them.
        EXPECT_LT(cornerDistance({1, 1, 1}, object->getDTrafoOut().value(), Matrix()), 1e-5) << c.what;
    }
}

TEST_F(Adjuster, ShowsItsPairsBelowTheObject)
{
    const auto node = objectWith(boxTriangles({1, 1, 1}), Matrix::translation({0, 0, 1}));
    std::vector<Vec3f> points = pointsOnBox({1, 1, 1}, 10, 0);
    for (Vec3f& point : points)
        point.z += 1;
    scanOf(points);
    const auto adjuster = make<Adjust_object_to_points>();
    ASSERT_TRUE(adjuster->set_data(fitWith(1000, 100, 0.2), node, pointSets()));

    // The second call has to replace what the first one made; the count of transforms after the
    // loop would otherwise be 2.
    for (int call = 0; call < 2; ++call) {
        Yx::Transform* shown = adjuster->create_distance_visualizer();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getName(), "nearest_points");
        EXPECT_EQ(shown->getParent(), object);
        const auto spheres = shown->collect<Yx::Sphere>(1, 1);
        // 300 pairs, every third shown, and the marker.
        ASSERT_EQ(spheres.size(), 101u);
        EXPECT_EQ(spheres[0]->get(Yx::Sphere::Radius), 0.01);
        // Sphere 1 stands for pair 3, since every third pair is shown. Its position is the nearest
        // point as the pair stores it, with no conversion for the object's shift of 1 in z.
        EXPECT_EQ(spheres[1]->get(Yx::Sphere::Position), adjuster->getCorrespondences()[3].nearest);
        EXPECT_EQ(spheres.back()->get(Yx::Sphere::Radius), 0.1);
        EXPECT_EQ(shown->collect<_3Line>(1, 1).size(), 1u);
    }
    EXPECT_EQ(object->collect<Yx::Transform>(1, 1).size(), 1u);

    // The list of nodes is not cleared here, so the adjuster gets two point sets, and for these it
    // gives no visualizer.
    scanOf(points);
    ASSERT_TRUE(adjuster->set_data(fitWith(1000, 100, 0.2), node, pointSets()));
    EXPECT_EQ(adjuster->create_distance_visualizer(), nullptr);
}

} // namespace
} // namespace Yx3d
