#include "fits/ObjectFits.h"
#include "fits/ObjectMarker.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanImport.h"
#include "points/selection/GridSelections.h"
#include "points/site/SiteGeometry.h"
#include "storage/ModelStorage.h"
#include "support/BrushSelection.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;

/// The global normal of a plane below `frame`.
Point globalNormalOf(const Plane& plane)
{
    return plane.getParent()->calcTrafoTo(nullptr).transformDirection(plane.get(Plane::Normal)).normalized();
}

/// Identification in a 3D view: a plane grown from a seed about the point over the points of every scan.
SmartPtr<Plane> identifyAt(const Point& at, Object& into)
{
    auto selector = make<ExpandPlane3dSelector>();
    selector->setInitialSelection(formulaAround(at, 0.1f));
    auto formula = make<PtSelectionFormula>();
    formula->setPermanentInput(0, selector, 0);
    auto plane = make<Plane>();
    auto fit = make<PlaneFit>();
    fit->setSelectionFormula(formula);
    plane->addChild(fit);
    into.addChild(plane);
    return fit->fitParent() ? plane : nullptr;
}

/// Identification in a quick view: a marker on the scan's cell whose point lies nearest `at`, and the plane it finds.
SmartPtr<Plane> markNear(const SmartPtr<PtSetObject>& scan, const Point& at)
{
    const Point local = scan->calcTrafoTo(nullptr).inverted().transformPoint(at);
    const auto grid = scan->getPointSet();
    Vec2i nearest{-1, -1};
    double least = std::numeric_limits<double>::max();
    for (int column = 0; column < grid->sizeCols(); ++column)
        for (int row = 0; row < grid->sizeRows(); ++row) {
            const size_t index = grid->hitTest({column, row});
            if (index == PtDataScan::NoPoint)
                continue;
            if (const double away = (Point(grid->getScanPt(index).position) - local).length(); away < least)
                least = away, nearest = {column, row};
        }
    // A station that does not see the spot has no cell there.
    if (least > 0.02)
        return nullptr;
    const auto marker = ObjectMarker::createAndAttachToModel(scan, nearest, false);
    if (!marker)
        return nullptr;
    marker->set(ObjectMarker::ObjectType, String("Plane"));
    marker->setName("Marked");
    return dynamicCast<Plane>(marker->findRelatingObject());
}

/// Three stations of the sample site, which all stand in its room: every plane that they saw faces into it.
class SitePlanes : public testing::Test {
protected:
    SitePlanes()
    {
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        model->makeCurrent();
        site = importSampleSite(*model, {.points = 1'500'000, .stations = 3}, {.loadGrids = true});
    }
    ~SitePlanes() override { Models::the()->rmContext(model->getId()); }

    TempFolder cache;
    SmartPtr<ModelContext> model = Models::the()->newContext();
    SmartPtr<PtSetFolder> site;
};

/// Spots on a surface of the site that two or three of the stations see, across the surface and along its width and
/// height, where nothing stands before it.
struct Spot {
    const char* surface;
    double along, up;
};

const Spot SeenSpots[] = {{"Floor", -0.4, -0.6},    {"Floor", -0.1, -0.3},     {"Floor", 0.5, -0.6},
                          {"North wall", 0.2, 0.3}, {"North wall", 0.2, -0.6}, {"North wall", -0.7, 0.6},
                          {"West wall", -0.7, 0.6}, {"West wall", -0.4, 0.3},  {"West wall", 0.5, 0.6}};

TEST_F(SitePlanes, EveryPlaneIdentifiedOnTheirPointsFacesTheStationsThatSawIt)
{
    const auto stations = site->collect<PtSetObject>();
    for (const Spot& spot : SeenSpots) {
        const auto& wall = *std::ranges::find(SiteGeometry::the().planes, spot.surface, &SiteFeature<SitePlane>::name);
        const Point at = wall.center + wall.halfWidth * spot.along + wall.halfHeight * spot.up;
        SCOPED_TRACE(testing::Message() << spot.surface << " at " << at.x << ", " << at.y << ", " << at.z);
        const auto identified = identifyAt(at, *model->root());
        ASSERT_TRUE(identified);
        EXPECT_GT(globalNormalOf(*identified).dot(wall.normal()), 0.99) << "identified in a 3D view";
        size_t marks = 0;
        for (size_t index = 0; index < stations.size(); ++index)
            if (const auto marked = markNear(stations[index], at)) {
                ++marks;
                const Point station = stations[index]->calcTrafoTo(nullptr).getTranslation();
                EXPECT_GT(globalNormalOf(*marked).dot(station - at), 0) << "marked from station " << index;
                EXPECT_GT(globalNormalOf(*marked).dot(wall.normal()), 0.99) << "marked from station " << index;
            }
        EXPECT_GE(marks, 2u) << "fewer stations saw the spot";
    }
}

/// A wall across y = 3, from x -1 to 1 and z 0 to 2, in the frame of a station that stands on a side of it.
class WallScan : public ScanSource {
public:
    static constexpr int Columns = 41, Rows = 41;

    explicit WallScan(const Mat4d<double>& pose) : ScanSource({"Wall", Columns, Rows, pose}) {}
    void read(const Sink& sink) const override
    {
        const Mat4d<double> toStation = header().pose.inverted();
        std::vector<ScanPt> cells;
        for (int column = 0; column < Columns; ++column)
            for (int row = 0; row < Rows; ++row)
                cells.push_back(ScanPt::withIntensity(
                    Vec3f(toStation.transformPoint({-1 + column * 0.05, 3, 2 - row * 0.05})), 100));
        sink(0, cells);
    }
    std::string identity() const override { return "wall"; }
};

struct Side {
    const char* name;
    Point station;
};

void PrintTo(const Side& side, std::ostream* out)
{
    *out << side.name;
}

/// The wall seen by one station on either side of it, turned as it stood.
class WallSeenFromOneSide : public testing::TestWithParam<Side> {
protected:
    WallSeenFromOneSide()
    {
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        model->makeCurrent();
        Mat4d<double> pose = Mat4d<double>::rotation({0, 0, 1}, 0.4);
        pose.setTranslation(GetParam().station);
        const auto file = cache.path() / "wall.ptx";
        writePtx(file, {std::make_shared<WallScan>(pose)});
        scans = importPtx(*model, file, {.loadGrids = true});
    }
    ~WallSeenFromOneSide() override { Models::the()->rmContext(model->getId()); }

    TempFolder cache;
    SmartPtr<ModelContext> model = Models::the()->newContext();
    SmartPtr<PtSetFolder> scans;
};

TEST_P(WallSeenFromOneSide, APlaneIdentifiedOnItFacesTheStation)
{
    const Point at(0.2, 3, 1.1), towardsStation = GetParam().station - at;
    const auto identified = identifyAt(at, *model->root());
    ASSERT_TRUE(identified);
    EXPECT_GT(globalNormalOf(*identified).dot(towardsStation), 0) << "identified in a 3D view";
    ASSERT_TRUE(scans);
    const auto stations = scans->collect<PtSetObject>();
    ASSERT_EQ(stations.size(), 1u);
    EXPECT_LT((stations.front()->calcTrafoTo(nullptr).getTranslation() - GetParam().station).length(), 1e-6);
    const auto marked = markNear(stations.front(), at);
    ASSERT_TRUE(marked);
    EXPECT_GT(globalNormalOf(*marked).dot(towardsStation), 0) << "marked in a quick view";
}

INSTANTIATE_TEST_SUITE_P(, WallSeenFromOneSide,
                         testing::Values(Side{"InFront", {0.3, 0, 1.2}}, Side{"Behind", {-0.4, 6, 0.7}}),
                         testing::PrintToStringParamName());

} // namespace
} // namespace Yx

namespace Yx {
namespace {

TEST_P(WallSeenFromOneSide, APlaneReadFromAModelFileKeepsTheNormalThatTheFileHolds)
{
    const Point at(0.2, 3, 1.1), towardsStation = GetParam().station - at;
    const auto identified = identifyAt(at, *model->root());
    ASSERT_TRUE(identified);
    // Of a program that laid it facing away.
    identified->set(Plane::Normal, -identified->get(Plane::Normal));
    identified->setName("Stored");
    const Point stored = globalNormalOf(*identified);
    ASSERT_LT(stored.dot(towardsStation), 0);
    const auto file = cache.path() / "stored.Yxmod";
    ASSERT_EQ(ModelStorage().save(file), Result::Ok);

    const auto reading = Models::the()->newContext();
    reading->makeCurrent();
    ASSERT_EQ(ModelStorage().load(file), Result::Ok);
    const auto planes = reading->root()->collect<Plane>();
    const auto read = std::ranges::find(planes, String("Stored"), [](const auto& plane) { return plane->getName(); });
    ASSERT_NE(read, planes.end());
    EXPECT_LT((globalNormalOf(**read) - stored).length(), 1e-9);
    model->makeCurrent();
    Models::the()->rmContext(reading->getId());
}

} // namespace
} // namespace Yx
