/*
 * Checks the visitors that answer questions about a scene, such as its box, its meshes or what a
 * ray or the camera meets, and also a drawing pass and the progress report. walk() sends a visitor
 * through the nodes and returns it, so a result can be read in the same expression. Queries puts
 * nodes below a bare root by hand, whereas SceneBox adds scans to the model, syncs, and then
 * measures the view's scene.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "model/ClippingBox.h"
#include "model/DriveProgressbar.h"
#include "points/ScanPointOctDataBase.h"
#include "points/legacy/LegacyOctreeBuilder.h"
#include "support/MemoryCloud.h"
#include "support/ProbeNodes.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/visitors/Draw3dVisitor.h"
#include "view3d/scene/visitors/ExtractVisitors.h"
#include "view3d/scene/visitors/GatherVisitors.h"
#include "view3d/scene/visitors/PickCandidatesVisitor.h"
#include "view3d/scene/visitors/SceneBoundingBoxVisitor.h"

#include <numbers>

namespace Yx3d {
namespace {

using DataBase = Yx::ScanPointOctDataBase;
constexpr Yx::Box UnitCube{{0, 0, 0}, {1, 1, 1}};

// Returns the visitor as it came: a named one stays usable afterwards, while a temporary one is
// gone at the end of the full expression, so its result must be copied by then.
template <class Visitor>
Visitor&& walk(_3Object* start, Visitor&& visitor)
{
    start->traverseVisitor(visitor, Walk::PreAndDone);
    return std::forward<Visitor>(visitor);
}

class Queries : public ModelTest {
protected:
    Queries() { root->setVisible(true); }

    SmartPtr<_3Transform> frame(const Mat4f& matrix, _3Object* parent)
    {
        const auto node = make<_3Transform>();
        node->setTrafoOut(matrix);
        node->setVisible(true);
        return add(node, parent);
    }

    SmartPtr<_3Root> root = make<_3Root>();
};

TEST_F(Queries, BoxesFollowNestedFramesAndVisibility)
{
    const auto outer = frame(Mat4f::translation({10, 0, 0}), root), inner = frame(Mat4f::scaling({2, 2, 2}), outer);
    add(make<BoxProbe>(UnitCube), inner);
    add(make<BoxProbe>(UnitCube), root);
    const auto boxOf = [](_3Object* start, BoundingBoxVisitor visitor) { return walk(start, visitor).getBBox(); };

    // The inner cube is scaled to 0..2 and then moved to 10..12 on x; the cube below root adds
    // 0..1.
    EXPECT_EQ(boxOf(root, BoundingBoxVisitor()), Yx::Box({0, 0, 0}, {12, 2, 2}));
    EXPECT_EQ(boxOf(inner, BoundingBoxVisitor()), Yx::Box({0, 0, 0}, {2, 2, 2}));
    // Naming outer brings in its frame although the walk starts at inner: 10..12, scaled by 3,
    // gives 30..36. Without it, as in the check before, the shift by 10 is missing.
    EXPECT_EQ(boxOf(inner, BoundingBoxVisitor(outer, true, Mat4d<double>::scaling({3, 1, 1}))),
              Yx::Box({30, 0, 0}, {36, 2, 2}));

    outer->setVisible(false);
    EXPECT_EQ(boxOf(root, BoundingBoxVisitor()), UnitCube);
    EXPECT_EQ(boxOf(root, BoundingBoxVisitor(nullptr, false)).max.x, 12);

    BoundingBoxVisitor ignoring;
    ignoring.addClassToIgnore(BoxProbe::Class());
    // Nothing is left to measure, and getBBox() answers with a box that reaches 1 to each side of
    // the origin.
    EXPECT_EQ(boxOf(root, ignoring), Yx::Box({-1, -1, -1}, {1, 1, 1}));
}

TEST_F(Queries, ANodeThatFloatsCannotHoldInTheFrameLeavesTheBoxOfTheRest)
{
    // Turned by an eighth, the far corner lies at 3e38 * sqrt(2), beyond the largest float.
    constexpr float Far = 3e38f;
    add(make<BoxProbe>(Yx::Box({-Far, -Far, 0}, {-Far, -Far, 0})), root);
    add(make<BoxProbe>(UnitCube), root);
    const auto turned = Mat4d<double>::rotation({0, 0, 1}, std::numbers::pi / 4);
    BoundingBoxVisitor visitor(nullptr, true, turned);

    const Yx::Box box = walk(root, visitor).getBBox();
    // Turned by 45 degrees, the corner (1, 0) goes to (0.71, 0.71), (0, 1) to (-0.71, 0.71) and
    // (1, 1) to (0, 1.41), which gives the bounds below.
    const float halfDiagonal = std::sqrt(2.f) / 2;
    EXPECT_NEAR(box.min.x, -halfDiagonal, 1e-6);
    EXPECT_NEAR(box.max.x, halfDiagonal, 1e-6);
    EXPECT_NEAR(box.min.y, 0, 1e-6);
    EXPECT_NEAR(box.max.y, 2 * halfDiagonal, 1e-6);
    EXPECT_EQ(box.min.z, 0);
    EXPECT_EQ(box.max.z, 1);
    // Unturned, the far node counts.
    EXPECT_EQ(walk(root, BoundingBoxVisitor()).getBBox().min.x, -Far);
}

// The ray runs along x at the given height, past a box without thickness at z = 5. It still counts
// as a hit 0.07 above the box but not at 0.08, so a small margin applies. The node's own
// visibility decides, not its parent's.
TEST_F(Queries, AFlatNodeBelowAnInvisibleParentIsAPickCandidate)
{
    const auto parent = frame(Mat4f::translation({0, 0, 5}), root);
    const auto flat = add(make<BoxProbe>(Yx::Box({-1, -1, 0}, {1, 1, 0})), parent);
    parent->setVisible(false);
    const auto candidatesAt = [&](float height) {
        Yx::ObjectList found;
        walk(root, PickCandidatesVisitor(found, {-9, 0, height}, {9, 0, height}));
        return found;
    };

    EXPECT_EQ(candidatesAt(5.07f), Yx::ObjectList{flat});
    EXPECT_TRUE(candidatesAt(5.08f).empty());
    flat->setVisible(false);
    EXPECT_TRUE(candidatesAt(5).empty());
}

TEST_F(Queries, MeshesAreJoinedInOneFrame)
{
    const auto addMesh = [&](_3Object* parent, const std::vector<uint32_t>& indices) {
        const auto geometry = make<_3Geometry>();
        geometry->setVertexBuffer(_3BufferItem::from(std::vector<Vec3f>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        geometry->setIndexBuffer(indices.empty() ? nullptr : _3BufferItem::from(indices));
        const auto data = make<_3GeoContainer>();
        data->setGeometry(geometry);
        add(make<BoxProbe>(UnitCube, FittedShape{FittedShape::Mesh}), parent)->setData(data);
    };
    addMesh(frame(Mat4f::translation({0, 0, 7}), root), {0, 1, 2});
    addMesh(root, {0, 1});
    addMesh(root, {});
    addMesh(root, {2, 1, 0});

    std::vector<uint32_t> indices;
    std::vector<Vec3f> vertices;
    walk(root, ExtractMeshVisitor(indices, vertices));
    // The mesh with two indices and the one without an index buffer add no vertices either. The
    // last mesh's vertices therefore begin at 3, and its 2, 1, 0 become 5, 4, 3.
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 5, 4, 3}));
    EXPECT_EQ(vertices, (std::vector<Vec3f>{{0, 0, 7}, {1, 0, 7}, {0, 1, 7}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
}

TEST_F(Queries, FittedShapesAreRecordedWithTheirFrames)
{
    // The shift lies inside the scaling, so 1 becomes 2 on x, and the matrix given to the visitor
    // adds 3 on y. That makes (2, 3, 0), while the pipe's dim2 stays unscaled at 0.5.
    const auto inner = frame(Mat4f::translation({1, 0, 0}), frame(Mat4f::scaling({2, 2, 2}), root));
    add(make<BoxProbe>(UnitCube, FittedShape{FittedShape::Pipe, {4, 0.5f, 0}}), inner);
    add(make<BoxProbe>(UnitCube, FittedShape{FittedShape::Plane}), root);

    const auto found = walk(root, ExtractObjectVisitor(Mat4f::translation({0, 3, 0})));
    ASSERT_EQ(found.getNumObjects(), 1);
    EXPECT_EQ(found.getPipes().at(0).matrix.getTranslation(), Vec3f(2, 3, 0));
    EXPECT_EQ(found.getPipes().at(0).dim2, 0.5f);
    EXPECT_EQ(walk(root, Gather3dObjectsVisitor()).getList().size(), 2u);
}

TEST_F(Queries, TheFrustumHoldsWhatIsAheadButNoScans)
{
    const auto ahead = frame(Mat4f::translation({0, 10, 0}), root);
    const auto seen = add(make<BoxProbe>(UnitCube), ahead);
    add(make<ScanProbe>(), ahead);
    add(make<BoxProbe>(UnitCube), frame(Mat4f::translation({0, -10, 0}), root));

    // Starting at the seen node itself must give the same answer, so the frames and the camera
    // above the start have to count as well.
    for (_3Object* start : std::initializer_list<_3Object*>{root, seen}) {
        ObjectsInsideFrustumVisitor visitor;
        ASSERT_EQ(walk(start, visitor).getNumObjs(), 1u);
        EXPECT_EQ(visitor.get(0), seen);
        EXPECT_THROW(visitor.get(1), std::out_of_range);
    }
    // This node belongs to no scene, and in the next step the root loses its camera; both give an
    // empty result and no error.
    EXPECT_EQ(walk(make<BoxProbe>(UnitCube), ObjectsInsideFrustumVisitor()).getNumObjs(), 0u);
    root->setCamera(nullptr, false, false);
    EXPECT_EQ(walk(root, ObjectsInsideFrustumVisitor()).getNumObjs(), 0u);
}

class SceneBox : public OneView {
protected:
    SceneBox() { mirrorAs<Yx::PtSetObject, ScanProbe>(); }

    Yx::Box measure() const
    {
        Yx::SyncAll();
        return walk(&view.scene(), SceneBoundingBoxVisitor(model, true)).getBBoxMaybeEmpty();
    }

    /// The box of a scene that holds one scan with that database.
    template <class Octree>
    Yx::Box measure(Octree octree)
    {
        const auto scan = scanAt({});
        scan->setOwnDataBase(make<DataBase>(DataBase::Kind::Scan, octree));
        add(scan);
        const Yx::Box box = measure();
        scan->remove();
        return box;
    }

    // Equal positions fall into the same cell, so a clump counts as one cell.
    static void addClump(Yx::MemoryCloud& cloud, const Vec3d<double>& position, int points)
    {
        cloud.points.insert(cloud.points.end(), points, {position, {}});
    }
};

TEST_F(SceneBox, LeavesOutCellsBelowTwoPercentOfTheMean)
{
    // With 2000 points in two cells the mean is 1000 and the limit 20: a far cell of 19 points is
    // left out, one of 20 counts and stretches the box to 500.
    for (const int far : {19, 20}) {
        Yx::MemoryCloud cloud;
        addClump(cloud, {0, 0, 0}, 2000 - far);
        addClump(cloud, {500, 0, 0}, far);
        const auto octree = cloud.octree();
        ASSERT_EQ(octree->cells().size(), 2u);
        EXPECT_EQ(measure(octree).max.x > 499, far == 20);
    }
    // Without points the box reaches 10 to each side of the scan's position at the origin.
    EXPECT_EQ(measure(Yx::MemoryCloud().octree()), Yx::Box({-10, -10, -10}, {10, 10, 10}));
}

TEST_F(SceneBox, LeavesOutStrayLeavesOfALegacyOctree)
{
    Yx::MemoryCloud cloud;
    // A side of 201 points at steps of 0.01 spans 2, the size expected below; the 30 points at x =
    // 500 must not widen it.
    cloud.addWall({0, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0}, 201, {});
    addClump(cloud, {500, 0, 0}, 30);
    const Yx::LegacyOctreeInput input{&cloud, {}};
    EXPECT_TRUE(isCloseTo(measure(Yx::buildLegacyOctree({&input, 1})), {{0, 0, 0}, {2, 2, 0}}, 0.05f));
}

TEST_F(SceneBox, TakesTheProjectCloudInPlaceOfItsScansAndClipsIt)
{
    Yx::MemoryCloud cloud;
    addClump(cloud, {0, 0, 0}, 1000);
    addClump(cloud, {500, 0, 0}, 1000);
    // Would stretch the box to y = 900 if it counted beside the project cloud.
    add(scanAt({0, 900, 0}));
    const auto scan = scanAt({});
    scan->setProjectDataBase(make<DataBase>(DataBase::Kind::Project, cloud.octree()));
    add(scan);
    EXPECT_TRUE(isCloseTo(measure(), {{0, 0, 0}, {500, 0, 0}}, 0.2f));

    add(make<Yx::ClippingBox>(), model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true));
    EXPECT_LT(measure().max.x, 250);
}

TEST_F(SceneBox, SamplesALoadedScanUnlessTheModelIsLocked)
{
    add(loadedScanAt({10, 0, 5}));
    EXPECT_TRUE(isCloseTo(measure(), {{5, -5, 2.5f}, {15, 5, 7.5f}}, 0.3f));

    Yx::AllocMain lock;
    SceneBoundingBoxVisitor locked(model, true), lending(model, true);
    lending.outerModelLock = &lock;
    // The test itself holds the model's lock, so a visitor that is not told of it falls back to 10
    // on each side of the scanner, hence 10 + 10 = 20. The one that is handed the lock samples the
    // points and finds 15.
    EXPECT_EQ(walk(&view.scene(), locked).getBBox().max.x, 20);
    EXPECT_NEAR(walk(&view.scene(), lending).getBBox().max.x, 15, 0.1);
}

TEST_F(SceneBox, ScannersAndTheirObjectsAreFound)
{
    const auto scan = add(scanAt({10, 0, 5}));
    add(scanAt({0, 0, 0}));
    const auto target = view.nodeOf(add(make<Yx::Transform>(), scan));
    // The box spans the scanners' positions alone, so it is flat in y. The collector lists the
    // nodes of the model and of target, but no scan node.
    EXPECT_EQ(walk(&view.scene(), ScansBoundingBoxVisitor()).getBBox(), Yx::Box({0, 0, 0}, {10, 0, 5}));
    EXPECT_EQ(walk(&view.scene(), BoundingBoxCollectorVisitor()).getList(),
              (std::vector<_3Object*>{view.nodeOf(model), target}));
}

using Drawing = Yx::GlTest;

TEST_F(Drawing, ANodesBindingsEndWithItsTurn)
{
    struct Untidy : _3Object {
        int draw3d(Draw3dInfo&) override
        {
            glBindBuffer(GL_ARRAY_BUFFER, 2);
            // Leaves buffer 2 bound, so the earlier binding has to come back while the exception
            // unwinds.
            throw std::runtime_error("failed to draw");
        }
    };
    glBindBuffer(GL_ARRAY_BUFFER, 1);
    const auto info = make<Draw3dInfo>();
    EXPECT_THROW(walk(make<Untidy>(), Draw3dVisitor(*info)), std::runtime_error);
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 1);
}

TEST(Progress, IsReportedInStepsAndCanBeCancelled)
{
    struct Impatient : Yx::AppInterface {
        void showProgress(const String&, double fraction) override { shown = fraction; }
        // Each report adds 0.03: sixteen of them reach 0.48, and the next, at 0.51, asks for the
        // stop.
        bool isCancelRequested() const override { return shown > 0.5; }
        double shown = 0;
    };
    const auto app = make<Impatient>();
    Yx::Models::the()->setAppInterface(app);
    const Yx::ProgressBar bar("Deleting");

    Yx::DriveProgressbar progress(99);
    int points = 1;
    while (points < 99 && progress.stepProgress() != Visit::Stop)
        ++points;
    EXPECT_EQ(points, 49); // The 17th report, at every third point from the first.
    EXPECT_DOUBLE_EQ(app->shown, 0.51);
}

} // namespace
} // namespace Yx3d
