/*
 * Checks the fitting of spheres, points, planes, slabs and pipes to scan points against a known
 * geometry. Most tests run on a sample site whose true shapes come from SiteGeometry: they select
 * points around a shape, hang a fit below an object, run it directly or through a job, and compare
 * the object with the truth. Fits write their results into the parent object, in the frame where
 * that object is or will be filed, so positions and directions go through calcTrafoTo before they
 * are compared. The slab test builds its own scan, which makes its figures exact.
 */
#include "fits/ObjectFits.h"
#include "model/Models.h"
#include "model/Names.h"
#include "model/RootObject.h"
#include "points/scan/ScanImport.h"
#include "points/selection/GridSelections.h"
#include "points/site/SiteGeometry.h"
#include "support/BrushSelection.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;

/// Three stations of the sample site, with their grids loaded. The folder's frame is the site's.
class SiteModel : public testing::Test {
protected:
    // The cache folder is redirected before the import, so that the import finds an empty cache
    // and leaves nothing in the user's own. The members are initialised before this body runs, so
    // both the folder and the model exist by now.
    SiteModel()
    {
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        model->makeCurrent();
        site = importSampleSite(*model, {.points = 1'500'000, .stations = 3}, {.loadGrids = true});
    }
    ~SiteModel() override { Models::the()->rmContext(model->getId()); }

    // Collects the stations anew on each call. The index must be below the three that were
    // imported.
    SmartPtr<PtSetObject> station(size_t index) const { return site->collect<PtSetObject>()[index]; }

    // Declared first and so destroyed last, after the model and the site have let go of their
    // scans.
    TempFolder cache;
    SmartPtr<ModelContext> model = Models::the()->newContext();
    SmartPtr<PtSetFolder> site;
};

TEST_F(SiteModel, ASphereFitJobFilesTheSphereWhereTheTargetIs)
{
    const SiteSphere& target = SiteGeometry::the().spheres[1];
    auto sphere = make<Sphere>();
    auto fit = make<SphereFit>();
    // The ball of selected points is 2 cm larger than the target, which leaves room for noise but
    // takes in little of the surroundings.
    fit->setSelectionFormula(formulaAround(target.center, float(target.radius + 0.02)));
    sphere->addChild(fit);

    // Both passes work on the same sphere, and the order matters: once it is filed in the second
    // pass it has a parent, and the check for none would fail.
    for (const auto storage : {UpdateFitJob::KeepOutOfModel, UpdateFitJob::FileInModel}) {
        auto job = make<UpdateFitJob>();
        job->setFitObject(fit, storage, 0);
        job->setObjectParent(site);
        auto search = make<CorrespondenceSearchJob>();
        // The search has the fit job as its input. Running the search is enough to run the fit,
        // and the link to the fit comes out at its end.
        search->setPermanentInput(0, job, 0);
        ASSERT_EQ(search->run(), Result::Ok);
        const auto* link = dynamicCast<ObjectLinkAttrContainer>(search->getResultLink().get());
        ASSERT_TRUE(link);
        EXPECT_EQ(link->getLinkedObject(), SmartPtr<AttrContainer>(fit));
        EXPECT_EQ(sphere->getParent(), storage == UpdateFitJob::FileInModel ? site.get() : nullptr);
    }
    EXPECT_NEAR(sphere->get(Sphere::Radius), target.radius, 0.003);
    // The sphere's position is in the frame of the folder it was filed in, the target's centre is
    // global.
    EXPECT_LT((site->calcTrafoTo(nullptr).transformPoint(sphere->get(Sphere::Position)) - target.center).length(),
              0.004);
    EXPECT_NEAR(fit->get(SphereFit::Radius), sphere->get(Sphere::Radius), 1e-12);
    // Scanned points do not lie exactly on a sphere, so zero would mean that the deviation was not
    // worked out.
    EXPECT_GT(fit->get(SphereFit::RmsDeviation), 0);
    EXPECT_LT(fit->get(SphereFit::RmsDeviation), 0.003);
    EXPECT_TRUE(fit->get(ObjectFit::State) & FitState::Fitted);
}

TEST_F(SiteModel, AFitWithoutPointsLinksNothing)
{
    auto point = make<Point3d>();
    auto fit = make<PointFit>();
    // A ball 30 m up, where the site has no points. The job must fail as a whole: no result link,
    // and the point stays outside the model although filing was asked for.
    fit->setSelectionFormula(formulaAround({0, 0, 30}, 0.5f));
    point->addChild(fit);
    auto job = make<UpdateFitJob>();
    job->setFitObject(fit, UpdateFitJob::FileInModel, 0);
    EXPECT_NE(job->run(), Result::Ok);
    EXPECT_FALSE(job->getResultLink());
    EXPECT_FALSE(point->getParent());
}

TEST_F(SiteModel, APlaneGrowsFromASeedOverItsWallAndNoFurther)
{
    // A wall that the stations see in the middle.
    const auto& planes = SiteGeometry::the().planes;
    // Takes the first plane with more than 10 points within 0.1 m of its centre. Others may be
    // hidden there from the three stations and would give no seed.
    const auto wall = *std::ranges::find_if(planes, [&](const auto& p) {
        return readSelectedPoints(*formulaAround(p.center, 0.1f), *model->root()).size() > 10;
    });
    // The selector is wired into a formula as its input, so the growing happens when the formula's
    // points are read, both here and in the fit below.
    auto selector = make<ExpandPlane3dSelector>();
    selector->setInitialSelection(formulaAround(wall.center, 0.1f));
    auto formula = make<PtSelectionFormula>();
    formula->setPermanentInput(0, selector, 0);

    const auto points = readSelectedPoints(*formula, *model->root());
    const auto seed = readSelectedPoints(*formulaAround(wall.center, 0.1f), *model->root());
    ASSERT_GT(seed.size(), 10u);
    // Shows that the selection grew; the distance check in the loop shows that it stayed on the
    // wall.
    EXPECT_GT(points.size(), 20 * seed.size());
    BoundingBoxTemplate<double> reach;
    // The dot product with the unit normal is the signed distance from the true plane. An
    // assertion ends the test at the first stray point instead of reporting thousands.
    for (const Point& point : points) {
        // The seed's plane may lean a little from the true one.
        ASSERT_LT(std::abs((point - wall.center).dot(wall.normal())), 2 * ExpandPlane3dSelector::Tolerance);
        reach.add(point);
    }
    // The seed ball is 0.2 m wide, so a reach of 2 m can only come from growing.
    EXPECT_GT((reach.max - reach.min).length(), 2.0);

    auto plane = make<Plane>();
    auto fit = make<PlaneFit>();
    fit->setSelectionFormula(formula);
    plane->addChild(fit);
    ASSERT_TRUE(fit->fitParent());
    // A plane's normal may point to either side, hence the absolute value. The bound allows a lean
    // of 0.003 radians, about 0.17 degrees.
    EXPECT_GT(std::abs(plane->get(Plane::Normal).dot(wall.normal())), std::cos(0.003));
}

TEST_F(SiteModel, AnExtendedPlaneGrownOverAWallIsOutlinedAroundItsDoorWithAHoleBehindASign)
{
    // The west wall, south of its door, where it meets nothing.
    const Point seed(-9, -4.6, 1.4);
    auto selector = make<ExpandPlane3dSelector>();
    selector->setInitialSelection(formulaAround(seed, 0.1f));
    auto formula = make<PtSelectionFormula>();
    formula->setPermanentInput(0, selector, 0);
    auto plane = make<PlaneEx>();
    // Set before the fit, so that there is a side to keep. The check further down compares the
    // sign too, without an absolute value.
    plane->set(PlaneEx::Normal, {1, 0, 0});
    auto fit = make<PlaneExFit>();
    fit->setSelectionFormula(formula);
    plane->addChild(fit);
    auto job = make<UpdateFitJob>();
    job->setFitObject(fit, UpdateFitJob::FileInModel, 0);
    job->setObjectParent(site);
    ASSERT_EQ(job->run(), Result::Ok);
    ASSERT_EQ(plane->getParent(), site.get());
    // The fit is found as the kind it is, and does not pass for a PlaneFit.
    EXPECT_EQ(PlaneExFit::getActiveIn(plane.get(), false), fit);
    EXPECT_FALSE(PlaneFit::getActiveIn(plane.get(), true));

    const Mat4d<double> toGlobal = site->calcTrafoTo(nullptr);
    const Point normal = toGlobal.transformDirection(plane->get(PlaneEx::Normal)).normalized();
    EXPECT_GT(normal.x, std::cos(0.003)) << "keeps the side it faced";
    // Outlines and holes are stored in the frame of the site's folder and are moved to global
    // points before any comparison.
    const auto global = [&](const Polygon3d& polygon) {
        Polygon3d points;
        for (const Point& point : polygon)
            points.push_back(toGlobal.transformPoint(point));
        return points;
    };
    // Seen along the wall's normal, as y and z.
    const auto encloses = [](const Polygon3d& polygon, double y, double z) {
        // Even-odd rule: each edge that crosses the point's height at a greater y flips the
        // answer. In a square from 0 to 2, the point (1, 1) has one such edge, at y = 2, and is
        // inside. The index j trails i and starts at the last corner, so the closing edge counts.
        // An edge along z has both ends on one side of the height and drops out before the
        // division. An empty polygon encloses nothing.
        bool inside = false;
        for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
            if ((polygon[i].z > z) != (polygon[j].z > z) &&
                y < polygon[i].y + (z - polygon[i].z) * (polygon[j].y - polygon[i].y) / (polygon[j].z - polygon[i].z))
                inside = !inside;
        return inside;
    };
    const Polygon3d outline = global(plane->get(PlaneEx::Outline));
    // Stops here on a missing outline, since the corner loop below would pass without checking
    // anything.
    ASSERT_GE(outline.size(), 4u);
    for (const Point& corner : outline)
        EXPECT_NEAR(corner.x, -9, 0.01);
    EXPECT_TRUE(encloses(outline, seed.y, seed.z));
    EXPECT_FALSE(encloses(outline, -3.1, 1.4)) << "the door";
    // The hole is looked for at the door's y but higher up, at 3.24. The sign there hides the wall
    // from the scanners, so no points were grown behind it.
    const auto holes = plane->get(PlaneEx::Holes);
    EXPECT_TRUE(std::ranges::any_of(holes, [&](const Polygon3d& hole) { return encloses(global(hole), -3.1, 3.24); }))
        << "the sign";
    EXPECT_GT(fit->get(ObjectFit::UsedPoints), 1000);
}

TEST_F(SiteModel, ASphereFitTakesTheRadiusOfItsListThatTheBallComesNear)
{
    const SiteSphere& target = SiteGeometry::the().spheres[1];
    // Fits the same points with or without a list of radii and gives the sphere's radius. With
    // nullopt the attribute is not added at all, which is different from an empty list.
    const auto fitWith = [&](std::optional<std::vector<double>> radii) {
        auto sphere = make<Sphere>();
        auto fit = make<SphereFit>();
        if (radii)
            fit->addAttribute(AttrNames::key(AttrName::DefaultRadius), make<Attr<std::vector<double>>>(*radii));
        fit->setSelectionFormula(formulaAround(target.center, float(target.radius + 0.02)));
        sphere->addChild(fit);
        // The sphere is not in the model, so it has no parent to take a frame from, and the site
        // is passed instead.
        EXPECT_TRUE(fit->fitParent(site.get()));
        return sphere->get(Sphere::Radius);
    };
    const double free = fitWith(std::nullopt);
    // A free fit does not hit the true radius exactly. That is what makes the exact comparison
    // with 0.1 below telling: the figure was taken from the list, not measured.
    EXPECT_NE(free, target.radius);
    EXPECT_NEAR(free, target.radius, 0.003);
    EXPECT_EQ(fitWith(std::vector{0.05, 0.1, 0.15}), 0.1);
    // 0.15 is too far from the measured ball to be taken, so the free result stands. The points
    // are the same, so it is equal to the last bit.
    EXPECT_EQ(fitWith(std::vector{0.15}), free);
}

/// A scan whose cells hold the given points, one column of them.
class ListedScan : public ScanSource {
public:
    // One column with a row for each point, so a row number is the point's index. The slab test
    // picks faces by ranges of rows and relies on it.
    explicit ListedScan(std::vector<Vec3f> points) : ScanSource({"Listed", 1, int(points.size()), {}}), m_points(points)
    {}
    // Hands over the single column in one call. The intensity is the same everywhere because the
    // fits here go by position.
    void read(const Sink& sink) const override
    {
        std::vector<ScanPt> cells;
        for (const Vec3f& point : m_points)
            cells.push_back(ScanPt::withIntensity(point, 100));
        sink(0, cells);
    }
    std::string identity() const override { return "listed"; }

private:
    std::vector<Vec3f> m_points;
};

TEST(SlabFits, ASlabTakesTheTopFaceAndTheThicknessOfItsPointsInItsScansFrame)
{
    const auto model = Models::the()->newContext();
    model->makeCurrent();
    // A plate 0.2 thick, leaning 30 degrees about x, in a scan that stands turned and moved.
    const Point up(0, -0.5, std::sqrt(0.75)), along(1, 0, 0), across = up.cross(along);
    // A point on the top face. The grid below runs from -1 to 0.95 around it in both directions.
    const Point top(1, 2, 3);
    // The top face's points first, then fewer of the underside.
    std::vector<Vec3f> points;
    // Gives 1600 points of the top face in the first rows and then 400 of the underside, every
    // fourth one. The order lets a selection of the first 40 * 40 rows see one face only.
    for (const double below : {0.0, 0.2})
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j)
                if (below == 0 || (i + j) % 4 == 0)
                    points.push_back(Vec3f(top + along * (i * 0.05 - 1) + across * (j * 0.05 - 1) - up * below));
    Mat4d<double> pose = Mat4d<double>::rotation({0, 0, 1}, 0.7);
    pose.setTranslation({10, -4, 1});
    auto scan = make<PtSetObject>();
    scan->setDTrafoOut(pose);
    std::vector<Vec3f> local;
    // The plate is laid out in global coordinates. The inverse of the scan's pose takes the points
    // into the scan's frame, so that the pose puts them back where they were meant to be.
    for (const Vec3f& point : points)
        local.push_back(Vec3f(pose.inverted().transformPoint(Point(point))));
    scan->setPointSet(make<ScanDataXYZ>(std::make_shared<ListedScan>(local)));
    ASSERT_EQ(scan->load(), Result::Ok);
    model->root()->addChild(scan);

    // Fits a slab to the given cells. The facing direction is global and only chooses which side
    // is the top; it need not be the true normal. The slab is filed below the scan, so its values
    // are in the scan's frame. The thickness starts out wrong at 0.5, so a result of 0.2 must have
    // been measured.
    const auto fitOver = [&](Rect cells, const Point& facing) {
        auto slab = make<Slab>();
        slab->set(Slab::Thickness, 0.5);
        slab->set(Slab::Normal, pose.inverted().transformDirection(facing));
        auto fit = make<SlabFit>();
        fit->setSelectionData(make<RectSelection>(*scan->getPointSet(), cells));
        slab->addChild(fit);
        scan->addChild(slab);
        EXPECT_TRUE(fit->fitParent());
        EXPECT_EQ(SlabFit::getActiveIn(slab.get(), false), fit);
        return slab;
    };
    const auto slab = fitOver({0, 0, 1, int(local.size())}, {0, 0, 1});
    EXPECT_NEAR(slab->get(Slab::Thickness), 0.2, 1e-6);
    EXPECT_GT(pose.transformDirection(slab->get(Slab::Normal)).dot(up), 1 - 1e-9);
    // Only the offset along the normal is compared, as the position may lie anywhere on the face.
    EXPECT_NEAR((pose.transformPoint(slab->get(Slab::Position)) - top).dot(up), 0, 1e-6);

    // Turned the other way, the underside is the top face. With one face the thickness stays.
    const auto underside = fitOver({0, 0, 1, int(local.size())}, {0, 0, -1});
    // The underside is 0.2 below the plate's top, so the position's offset along up is -0.2.
    EXPECT_GT(pose.transformDirection(underside->get(Slab::Normal)).dot(-up), 1 - 1e-9);
    EXPECT_NEAR((pose.transformPoint(underside->get(Slab::Position)) - top).dot(up), -0.2, 1e-6);
    const auto oneFace = fitOver({0, 0, 1, 40 * 40}, {0, 0, 1});
    EXPECT_EQ(oneFace->get(Slab::Thickness), 0.5);
    Models::the()->rmContext(model->getId());
}

TEST_F(SiteModel, APointOnAPlaneLiesWhereTheRayFromTheScannerMeetsIt)
{
    const auto scan = station(0);
    const auto& wall = SiteGeometry::the().planes[0];
    auto plane = make<Plane>();
    plane->set(Plane::Position, wall.center);
    plane->set(Plane::Normal, wall.normal());
    site->addChild(plane);

    const Mat4d<double> scanToGlobal = scan->calcTrafoTo(nullptr);
    // Off the centre by 0.3 of the half width, so a result that merely copied the plane's position
    // would fail.
    const Point target = wall.center + wall.halfWidth * 0.3;
    // The ray is given in the scan's frame and starts at the scanner, so only its direction is
    // passed. The point that comes back is in that frame too.
    const Point direction = scanToGlobal.inverted().transformDirection(target - scanToGlobal.getTranslation());
    const auto point = PointFit::createFitTo(plane.get(), direction.normalized(), scan.get());
    ASSERT_TRUE(point);
    EXPECT_LT((scanToGlobal.transformPoint(point->get(Point3d::Position)) - target).length(), 1e-6);
    EXPECT_TRUE(PointFit::getActiveIn(point.get(), true));
    // This direction is perpendicular to the normal, so the ray runs parallel to the plane and
    // does not meet it. No point may be made up.
    EXPECT_FALSE(PointFit::createFitTo(plane.get(), wall.halfWidth.cross(wall.normal()).normalized(), site.get()));
}

TEST_F(SiteModel, APipeIsFoundFromAStrokeAlongItAndOneAcross)
{
    const auto scan = station(0);
    const auto grid = scan->getPointSet();
    ASSERT_TRUE(grid && scan->isLoaded());
    const Mat4d<double> globalToScan = scan->calcTrafoTo(nullptr).inverted();
    const Point eye = scan->calcTrafoTo(nullptr).getTranslation();
    // Finds the cell that looks towards a global point. Only the direction from the scanner
    // counts, so the point need not lie on a surface.
    const auto cellOf = [&](const Point& global) {
        return grid->directionToCell(Vec3f(globalToScan.transformDirection(global - eye - Point())));
    };
    // A long pipe seen across, from the first station.
    const auto& pipes = SiteGeometry::the().pipes;
    // Wants a pipe longer than 3 m, within 8 m of the scanner and seen at more than about 72
    // degrees to its axis, as the cosine must stay below 0.3. Seen more end-on, the strokes would
    // shrink to a few cells.
    const auto pipe = std::ranges::find_if(pipes, [&](const auto& p) {
        const Point middle = (p.start + p.end) / 2.0;
        const Point axis = (p.end - p.start).normalized();
        return (p.end - p.start).length() > 3 && std::abs(axis.dot((middle - eye).normalized())) < 0.3 &&
               (middle - eye).length() < 8;
    });
    ASSERT_NE(pipe, pipes.end());
    const Point axis = (pipe->end - pipe->start).normalized();
    const Point middle = (pipe->start + pipe->end) / 2.0;
    // The direction to the scanner with its part along the axis taken out, so it is perpendicular
    // to the pipe. With the axis and the side direction it forms a frame around the pipe, and
    // facing is the surface point nearest the scanner.
    const Point towardsEye = (eye - middle - axis * (eye - middle).dot(axis)).normalized();
    const Point side = axis.cross(towardsEye);
    const Point facing = middle + towardsEye * pipe->radius;
    const double half = 0.4;

    PipeDetector detector;
    // The first pair of cells is the stroke along the pipe, 0.8 m long, and the second the stroke
    // across. The latter stops at 0.9 of the radius on both sides, so that its ends stay on the
    // pipe and do not slip to what lies behind.
    ASSERT_TRUE(detector.findParams(*grid, cellOf(facing - axis * half), cellOf(facing + axis * half),
                                    cellOf(middle + side * pipe->radius * 0.9),
                                    cellOf(middle - side * pipe->radius * 0.9)));
    EXPECT_NEAR(detector.getRadius(), pipe->radius, 0.005);
    const Mat4d<double> scanToGlobal = scan->calcTrafoTo(nullptr);
    // The axis may come out in either direction. The bound is 0.01 radians, about 0.6 degrees.
    EXPECT_GT(std::abs(scanToGlobal.transformDirection(detector.getAxis()).dot(axis)), std::cos(0.01));

    // Strokes along one line give no quadrilateral.
    EXPECT_FALSE(detector.findParams(*grid, cellOf(facing - axis * half), cellOf(facing + axis * half),
                                     cellOf(facing - axis * 0.2), cellOf(facing + axis * 0.2)));
}

/// The sample site's cold main, as the first station sees it: a pipe of 0.15 m, some 9 m away, a pipe's width from the
/// wall behind it.
class ColdMain : public SiteModel {
protected:
    // Sets up the same frame around the pipe as the test above. The scan, its grid and the eye are
    // member initialisers and are ready before this body uses them.
    ColdMain()
    {
        const auto& pipes = SiteGeometry::the().pipes;
        pipe = &*std::ranges::find(pipes, "Cold main", &SiteFeature<SitePipe>::name);
        const Point start = pipe->start, end = pipe->end;
        axis = (end - start).normalized();
        middle = (start + end) / 2.0;
        towardsEye = (eye - middle - axis * (eye - middle).dot(axis)).normalized();
        side = axis.cross(towardsEye);
    }

    /// The cell that shows a global point.
    Vec2i cellOf(const Point& global) const
    {
        // Any point on one line of sight gives the same cell, which lets the strokes be described
        // by points inside the pipe or beside it.
        return grid->directionToCell(Vec3f(globalToScan.transformDirection(global - eye)));
    }
    /// On the pipe's surface, a share of the radius to the side of the line nearest the scanner.
    Point onSurface(double sideways) const
    {
        // The two parts are the cosine and the sine of one angle: 0.6 to the side goes with 0.8
        // towards the scanner. The share must lie between -1 and 1, or the root has no real value.
        return middle + towardsEye * pipe->radius * std::sqrt(1 - sideways * sideways) + side * pipe->radius * sideways;
    }
    /// Across the pipe, from one share of the radius to the side of its axis to another.
    std::pair<Vec2i, Vec2i> across(double from, double to) const
    {
        // Shares beyond 1 are allowed and aim past the pipe's edge at what lies behind it.
        return {cellOf(middle + side * pipe->radius * from), cellOf(middle + side * pipe->radius * to)};
    }

    // The order of these members matters, since each is worked out from those above it. The base
    // class has imported the site by then.
    const SmartPtr<PtSetObject> scan = station(0);
    const SmartPtr<PointSet> grid = scan->getPointSet();
    const Mat4d<double> globalToScan = scan->calcTrafoTo(nullptr).inverted();
    const Point eye = scan->calcTrafoTo(nullptr).getTranslation();
    const SiteFeature<SitePipe>* pipe = nullptr;
    Point axis, middle, towardsEye, side;
};

TEST_F(ColdMain, StrokesAcrossAPipeGiveItsRadiusOrNoPipe)
{
    ASSERT_TRUE(grid && scan->isLoaded());
    // The stroke along the pipe on its middle, and near either of its edges, where a short stroke across sees a
    // sliver of the pipe and of the wall beside it.
    int found = 0, cases = 0;
    for (const double along : {-0.9, 0.0, 0.9})
        for (const auto& [from, to] : std::initializer_list<std::pair<double, double>>{{-1.0, 1.0},
                                                                                       {-1.5, 1.5},
                                                                                       {-0.5, 0.5},
                                                                                       {-0.3, 0.3},
                                                                                       {-0.1, 0.1},
                                                                                       {0.0, 0.5},
                                                                                       {-1.0, 0.0},
                                                                                       {-0.8, 0.8}}) {
            const Point line = onSurface(along);
            const auto [acrossStart, acrossEnd] = across(from, to);
            // A new detector for each pair of strokes, so that nothing is carried over from the
            // one before.
            PipeDetector detector;
            ++cases;
            // Turning a pair of strokes down is a valid answer for a narrow view. What must not
            // happen is a pipe with a wrong radius, so only found ones are measured.
            if (!detector.findParams(*grid, cellOf(line - axis * 0.4), cellOf(line + axis * 0.4), acrossStart,
                                     acrossEnd))
                continue;
            ++found;
            // A radius that counts as fixed is known to a fortieth of it at one standard deviation; neighbouring pipe
            // sizes differ by more than twice that.
            EXPECT_NEAR(detector.getRadius(), pipe->radius, 0.05 * pipe->radius)
                << "along " << along << ", across " << from << " to " << to;
        }
    // Across the whole pipe it is found wherever the stroke along it runs.
    EXPECT_GE(found, 3);
    // Some of the 24 cases have to be refused, or the refusal would go untested.
    EXPECT_LT(found, cases);
}

TEST_F(ColdMain, APipeFitToASliverOfItsCellsFailsAndLeavesThePipe)
{
    ASSERT_TRUE(grid && scan->isLoaded());
    // The cells between two lines along the pipe, given as shares of its radius to the side of its axis.
    const auto fitToCellsBetween = [&](double from, double to) {
        const auto [a0, a1] = across(from, to);
        // The run of the pipe in cells over 0.8 m. Half of it on either side of the two points
        // across gives the four corners, listed in order around the parallelogram so that its
        // edges do not cross.
        const Vec2i along = cellOf(middle + axis * 0.4) - cellOf(middle - axis * 0.4);
        Point2dSet corners;
        for (const Vec2i corner : {a0 - along / 2, a0 + along / 2, a1 + along / 2, a1 - along / 2})
            corners.emplace_back(corner.x + 0.5, corner.y + 0.5);
        auto cells = make<PolySelection>(*scan->getScanDataInterf());
        cells->setPolygon(corners, true);
        auto reference = make<PtReference>();
        reference->setSelectionData(cells);
        // As the detector leaves it: where the pipe is, a little off.
        auto fitted = make<Pipe>();
        fitted->set(Pipe::Position, globalToScan.transformPoint(middle + side * 0.005));
        fitted->set(Pipe::Axis, globalToScan.transformDirection(axis));
        // Starts 5 percent too large and a little to the side, so a fit that changed nothing would
        // miss the bound of half a percent below.
        fitted->set(Pipe::Radius, pipe->radius * 1.05);
        fitted->set(Pipe::Length, 0.8);
        return std::pair{PipeFitSVD::createFitTo(reference, fitted), fitted};
    };

    // Reaches past both edges of the pipe, so cells of the background are among those selected and
    // the fit has to cope with them.
    const auto [whole, fittedWhole] = fitToCellsBetween(-1.2, 1.2);
    EXPECT_TRUE(whole);
    EXPECT_NEAR(fittedWhole->get(Pipe::Radius), pipe->radius, 0.005 * pipe->radius);

    // A sliver of the pipe's face fits circles of many radii about as well.
    const auto [sliver, fittedSliver] = fitToCellsBetween(-0.15, 0.15);
    EXPECT_FALSE(sliver);
    // Compared exactly: a fit that fails must leave the pipe's values as they were, not close to
    // them.
    EXPECT_EQ(fittedSliver->get(Pipe::Radius), pipe->radius * 1.05);
}

} // namespace
} // namespace Yx
