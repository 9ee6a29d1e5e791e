// The annotations and measurements that the headset shows, the points it measures, and the points it sees.

#include "VrFixture.h"
#include "model/Shapes.h"
#include "points/PlyFile.h"
#include "points/PointLoadHandler.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/ShapeParts.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Measurements : public VrTest {
protected:
    /// The headset stands still, at the origin, with its camera there too.
    void start(const std::string& script = "{}")
    {
        addWall();
        ASSERT_EQ(activate(script), nullptr);
        waitForScript();
    }

    SmartPtr<Yx::DocumentationObject> addNote(const Vec3d<double>& position)
    {
        const auto note = make<Yx::DocumentationObject>();
        note->set(Yx::DocumentationObject::Position, position);
        return add(note);
    }

    SmartPtr<Yx::MeasureObject> addMeasurement(const std::vector<Vec3f>& points)
    {
        const auto measurement = make<Yx::MeasureObject>();
        measurement->setMeasureLine(Yx::MeasureLine::InParentFrame);
        measurement->setSimplePolygon3d(points);
        return add(measurement);
    }

    static std::vector<double> xOf(const std::vector<VR::AnnotationData>& annotations)
    {
        std::vector<double> xs;
        for (const auto& annotation : annotations)
            xs.push_back(annotation.position.x);
        return xs;
    }
};

TEST_F(Measurements, TheSixteenNearestAnnotationsComeFromTheFarthestDown)
{
    start();
    for (int distance = 1; distance <= 20; ++distance)
        addNote({double(distance), 0, 0});
    EXPECT_THAT(xOf(vr.getAnnotationsForScene()), ElementsAre(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1));
}

TEST_F(Measurements, AnnotationsAreShownUpToFiftyMetresAway)
{
    start();
    const auto near = addNote({50.0, 0, 0});
    addNote({50.5, 0, 0});
    const auto shown = vr.getAnnotationsForScene();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, near->getUuid().str().utf8());
    EXPECT_EQ(shown[0].name, near->getDisplayName().utf8());
}

TEST_F(Measurements, SegmentsAreShownByTheirDistanceOverTheirLength)
{
    start();
    const auto inside = addMeasurement({{12.8f, -0.5f, 0}, {12.8f, 0.5f, 0}});
    addMeasurement({{13, -0.5f, 0}, {13, 0.5f, 0}});
    const auto bent = addMeasurement({{0, 1, 0}, {0, 2, 0}, {0, 2, 1}, {0, 2, 1}});
    const auto shown = vr.getMeasurementsForScene();
    std::vector<std::string> ids;
    for (const auto& segment : shown)
        ids.push_back(segment.id);
    const std::string bentId = bent->getUuid().str().utf8();
    // The segment without length is left out.
    EXPECT_THAT(ids, ElementsAre(inside->getUuid().str().utf8(), bentId, bentId));
    EXPECT_THAT(shown[0].points, ElementsAre(Vec3f(12.8f, -0.5f, 0), Vec3f(12.8f, 0.5f, 0)));
}

TEST_F(Measurements, PointsTakenWithoutARadiusAreRefinedAtOnce)
{
    start();
    model->setDTrafoOut(Mat4d<double>::translation({100, 0, 0}));
    vr.onMeasurementStarted({1, 2, 3}, 0, VR::PointCloudHit);
    EXPECT_FALSE(vr.areBothPointsRefined());
    vr.onMeasurementTaken({4, 5, 6}, 0, VR::MeshHit);
    EXPECT_TRUE(vr.areBothPointsRefined());
    // Saving maps the global points back into the model.
    EXPECT_THAT(vr.saveCurrentMeasurement().points, ElementsAre(Vec3f(1, 2, 3), Vec3f(4, 5, 6)));
    vr.resetPointRefinement();
    EXPECT_FALSE(vr.areBothPointsRefined());
}

TEST_F(Measurements, APointOnTheCloudIsSoughtAtLeastTenCentimetresAround)
{
    start();
    // Points are sought and kept in global coordinates, and saving brings them back into the model.
    model->setDTrafoOut(Mat4d<double>::translation({100, 0, 0}));
    // The wall's nearest point lies 8 cm away.
    vr.onMeasurementStarted({0, 3.08f, 0}, 0.05f, VR::PointCloudHit);
    vr.onMeasurementTaken({0.5f, 2.95f, 0.2f}, 0.05f, VR::PointCloudHit);
    // Deactivation waits for the refinements.
    vr.deactivate();
    ASSERT_TRUE(vr.areBothPointsRefined());
    const auto saved = vr.saveCurrentMeasurement();
    ASSERT_EQ(saved.points.size(), 2u);
    EXPECT_LT((saved.points[0] - Vec3f(0, 3, 0)).length(), 0.011f);
    EXPECT_LT(std::abs(saved.points[1].y - 3), 0.011f);
}

TEST_F(Measurements, APointWithNothingUnderItIsNotRefinedAndTheUserIsTold)
{
    start();
    // The wall stands 3 m north and the model holds no mesh: the headset reports each end on something that is not.
    const std::pair<const char*, VR::Renderable> table[] = {
        {"on the cloud, in the air before the wall", VR::PointCloudHit},
        {"on a mesh, of which there is none", VR::MeshHit},
    };
    for (const auto& [row, hit] : table) {
        SCOPED_TRACE(row);
        const size_t told = app->informed.size();
        vr.onMeasurementStarted({1, -2, 0.5f}, 0.05f, hit);
        vr.onMeasurementTaken({0, 3.02f, 0}, 0.05f, VR::PointCloudHit);
        vr.deactivate();
        EXPECT_FALSE(vr.areBothPointsRefined());
        EXPECT_EQ(app->informed.size(), told + 1) << "a warning that the user sees";
        vr.resetPointRefinement();
    }
}

TEST_F(Measurements, AMeasurementWithAPointWhereNoScanPointIsIsGivenUpWithAWarning)
{
    start();
    // The wall stands 3 m north; nothing lies near the first point, in the air before it.
    vr.onMeasurementStarted({1, -2, 0.5f}, 0.05f, VR::PointCloudHit);
    vr.onMeasurementTaken({0, 3.02f, 0}, 0.05f, VR::PointCloudHit);
    vr.deactivate();
    EXPECT_FALSE(vr.areBothPointsRefined());
    EXPECT_EQ(countLogged("has no scan point within 0.1 m"), 1u);
    vr.resetPointRefinement();

    // As the headset's script measures it: the measurement is given up, the user is told once, and nothing of it is
    // saved.
    const size_t told = app->informed.size();
    ASSERT_EQ(activate(R"({"steps": [{"pose": {}, "frames": 1},
        {"measure": [{"point": [1, -2, 0.5], "radius": 0.05, "hit": 1}, {"point": [0, 3.02, 0], "radius": 0.05}]},
        {"pose": {}, "frames": 1}]})"),
              nullptr);
    waitForScript();
    vr.deactivate();
    EXPECT_EQ(countLogged("The headset's measurement was not refined in time"), 1u);
    EXPECT_EQ(app->informed.size(), told + 1);
    EXPECT_TRUE(model->collect<Yx::MeasureObject>().empty());
}

TEST_F(Measurements, AMeasurementNotRefinedInTimeLeavesTheNextOneWhole)
{
    addWall();
    // From the first frame until the script is done the headset holds the model, so the point that it seeks on the
    // wall is found only after the headset gave up on it.
    std::optional<Yx::AllocMain> held;
    VR::VRManager::setFrameSink([&](const VR::FrameRecord& frame) {
        if (frame.index == 1)
            held.emplace();
        if (frame.scriptDone)
            held.reset();
        keep(frame);
    });
    ASSERT_EQ(activate(R"({"steps": [{"pose": {}, "frames": 1},
        {"measure": [{"point": [0, 0, 0], "radius": 0}, {"point": [0, 3.05, 0], "radius": 0.05, "hit": 1}]},
        {"measure": [{"point": [1, 2, 3], "radius": 0}, {"point": [4, 5, 6], "radius": 0}]},
        {"pose": {}, "frames": 1}]})"),
              nullptr);
    waitForScript();
    vr.deactivate();
    EXPECT_EQ(countLogged("The headset's measurement was not refined in time"), 1u);
    // The user hears of the measurement that was given up, and of nothing else.
    EXPECT_THAT(app->informed, ElementsAre(HasSubstr("was not refined in time: the measurement is given up")));
    const auto measurements = model->collect<Yx::MeasureObject>();
    ASSERT_EQ(measurements.size(), 1u);
    EXPECT_THAT(measurements[0]->getGlobalPoints(), ElementsAre(Vec3d<double>(1, 2, 3), Vec3d<double>(4, 5, 6)));
    // The late point on the wall belongs to no measurement.
    EXPECT_FALSE(vr.areBothPointsRefined());
    EXPECT_THAT(vr.saveCurrentMeasurement().points, ElementsAre(Vec3f(1, 2, 3), Vec3f(4, 5, 6)));
}

TEST_F(Measurements, TwoPointsNearAMeshSnapOntoItAndBecomeAMeasurementThatTheHeadsetShows)
{
    // A square 2 m north, facing the headset.
    MeshArrays square{.vertices = {{-2, 2, -2}, {2, 2, -2}, {2, 2, 2}, {-2, 2, 2}},
                      .normals = {},
                      .texCoords = {},
                      .indices = {0, 1, 2, 0, 2, 3}};
    view.addNode(makeShape<_3Mesh>(nullptr, square.toGeometry(), _3Appearance::withColor({0, 1, 0})));
    start(R"({"steps": [{"measure": [{"point": [-1, 1.99, 0], "radius": 0.05, "hit": 2},
                                     {"point": [1, 1.99, 0], "radius": 0.05, "hit": 2}]},
                        {"pose": {}, "frames": 1}]})");
    const auto measurements = model->collect<Yx::MeasureObject>();
    ASSERT_EQ(measurements.size(), 1u);
    const auto points = measurements[0]->getGlobalPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_LT((points[0] - Vec3d<double>(-1, 2, 0)).length(), 1e-5);
    EXPECT_LT((points[1] - Vec3d<double>(1, 2, 0)).length(), 1e-5);
    EXPECT_FALSE(measurements[0]->isFinished());

    const auto added = app->named("OnVrObjectAdded");
    ASSERT_EQ(added.size(), 1u);
    const Json::Value json = parsed(added[0].payload);
    EXPECT_EQ(json["Class"].asString(), "MeasureObject");
    EXPECT_EQ(json["Uuid"].asString(), measurements[0]->getUuid().str().utf8());

    const VR::FrameRecord last = waitForScript();
    EXPECT_THAT(last.measurementIds, ElementsAre(measurements[0]->getUuid().str().utf8()));
    EXPECT_THAT(last.segmentLengths, ElementsAre("2.000"));
}

/// The points that the headset's eye sees from the origin, looking north, once they are loaded.
std::vector<VR::Point3dRGBA> searchFromTheOrigin(VRView& vr, Yx::ModelContext& context, float nearDistance,
                                                 float farDistance)
{
    std::vector<VR::Point3dRGBA> points;
    // The wall 3 m away takes a third of the width, as many pixels high: some 107 x 107.
    const std::array<unsigned short, 2> resolution{320, 240};
    for (int query = 0; query < 20 && points.size() < 10'000; ++query) {
        vr.pointSearch(std::numbers::pi_v<float> / 2, resolution.data(), nearDistance, farDistance, {0, 0, 0},
                       {0, 0, 1}, {0, -1, 0}, points);
        EXPECT_TRUE(context.getPointLoadHandler()->waitUntilIdle());
    }
    return points;
}

size_t countOf(const std::vector<VR::Point3dRGBA>& points, Rgb8 color)
{
    return size_t(std::ranges::count_if(points, [&](const VR::Point3dRGBA& point) {
        return point.r == color.r && point.g == color.g && point.b == color.b;
    }));
}

TEST_F(Measurements, TheSearchTakesTheHeadsetsDepthRangeAndTheHeadsetShowsItsPoints)
{
    start();
    const auto within = searchFromTheOrigin(vr, *context, 0.1f, 10);
    ASSERT_GT(within.size(), 10'000u);
    EXPECT_NEAR(within[0].z, -3, 0.01);
    EXPECT_EQ(countOf(within, Red), within.size());
    // The wall stands 3 m away.
    EXPECT_TRUE(searchFromTheOrigin(vr, *context, 5, 10).empty());
    EXPECT_TRUE(searchFromTheOrigin(vr, *context, 0.1f, 2).empty());
    // A range that nothing can be drawn in is taken as the usual one.
    for (const auto& [nearDistance, farDistance] : {std::pair{0.f, 0.f}, {2.f, 1.f}, {-1.f, 10.f}})
        EXPECT_GT(searchFromTheOrigin(vr, *context, nearDistance, farDistance).size(), 10'000u) << nearDistance;
    vr.deactivate();

    ASSERT_EQ(activate(R"({"steps": [{"pose": {}, "frames": 1}, {"pointSize": 3}, {"pose": {}, "frames": 10}]})"),
              nullptr);
    const auto last = waitForScript();
    save(last, "vr-points-frame.png");
    EXPECT_GT(last.pointCount, 10'000u);
    EXPECT_EQ(colorAt(last, last.width / 2, last.height / 2), (std::array{200, 0, 0}));
}

TEST_F(Measurements, ScansWithDatabasesOfTheirOwnAreSeenAsTheViewShowsThem)
{
    addScan(wall({0, 3, 0}, 2, Red));
    const auto hidden = addScan(wall({0, 6, 0}, 2, Blue));
    view.host->setObjectsVisible({hidden}, false);
    Yx::SyncAll();
    ASSERT_EQ(activate("{}"), nullptr);
    waitForScript();

    const auto points = searchFromTheOrigin(vr, *context, 0.1f, 10);
    EXPECT_GT(countOf(points, Red), 10'000u);
    EXPECT_EQ(countOf(points, Blue), 0u) << "the view does not show that scan";
    EXPECT_NEAR(points.at(0).z, -3, 0.01);
}

TEST_F(Measurements, AScanBeyondAKilometreIsSeenWithinTheHeadsetsRangeAlsoInMapCoordinates)
{
    // Read from files, as scans are: the first becomes the project point cloud and moves the model's root to it, the
    // second gets a database of its own, 1.5 km north, 50 m wide: some 5 pixels.
    const Vec3 site(500'000.3, 5'400'000.2, 300);
    Yx::TempFolder files;
    Yx::writeBinaryPly(wall(site + Vec3(0, 3, 0), 2, Red), files / "near.ply", Yx::PlyPrecision::Double);
    Yx::writeBinaryPly(Yx::MemoryCloud().addWall(site + Vec3(-25, 1500, -25), {0.5, 0, 0}, {0, 0, 0.5}, 101, Green),
                       files / "far.ply", Yx::PlyPrecision::Double);
    Yx::importPly(*context, files / "near.ply");
    Yx::importPly(*context, files / "far.ply");
    Yx::SyncAll();
    ASSERT_TRUE(Yx::ScanDataRepository::of(context)->getSpatialDB());
    const Vec3 root = model->calcTrafoTo(nullptr).getTranslation();
    ASSERT_GT(root.length(), 1000) << "the root stands at the site";
    ASSERT_EQ(activate("{}"), nullptr);
    waitForScript();

    // The headset stands where the site is.
    const Vec3 eye = site - root;
    const auto seen = [&](float farDistance) {
        std::vector<VR::Point3dRGBA> points;
        const std::array<unsigned short, 2> resolution{320, 240};
        for (int query = 0; query < 20; ++query) {
            vr.pointSearch(std::numbers::pi_v<float> / 2, resolution.data(), 0.1f, farDistance, eye, {0, 0, 1},
                           {0, -1, 0}, points);
            EXPECT_TRUE(context->getPointLoadHandler()->waitUntilIdle());
        }
        return points;
    };
    const auto within = seen(2000);
    EXPECT_GT(countOf(within, Red), 10'000u);
    EXPECT_GT(countOf(within, Green), 0u);
    const auto far = std::ranges::find_if(within, [](const VR::Point3dRGBA& point) { return point.g == Green.g; });
    ASSERT_NE(far, within.end());
    // A coarse sample stands at the centre of its cell.
    EXPECT_NEAR(far->z, -1500, 10);
    EXPECT_EQ(countOf(seen(1000), Green), 0u);
}

} // namespace
} // namespace Yx3d
