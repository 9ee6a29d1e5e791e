/*
 * Runs fits on a sample site as the model does: a formula selects scan points, a fit object
 * computes a shape from them, and the shape is its parent object, which receives the result. Each
 * test gets its own model context and site from the SiteModel fixture. Known shapes of
 * SiteGeometry, given in the global frame, serve as the truth, so results in the frame of a scan
 * or folder are transformed before they are compared. The pipe test leaves the model objects aside
 * and works on the grid of a scan.
 */
#include "geometry/ObjectFits.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/ScanImport.h"
#include "points/site/SiteGeometry.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;

/// Selects what lies within `radius` of a point, as a brush does.
SmartPtr<PtSelectionFormula> formulaAround(const Point& center, float radius)
{
    // The stroke starts and ends at the same point, so it covers a ball and not a tube.
    BrushSelectionPath path(radius);
    path.addPathPoint(Vec3f(center));
    path.addPathPoint(Vec3f(center));
    auto wrapper = make<ResultWrapperJob>();
    // The wrapper stands in for a job that has already run: it hands the attributes of the path to
    // the selection job, which feeds the formula.
    wrapper->setResultLink(createAttributes(path));
    auto job = make<Path3dSelectionJob>();
    job->setPermanentInput(0, wrapper, 1);
    auto formula = make<PtSelectionFormula>();
    formula->setPermanentInput(0, job, 0);
    return formula;
}

/// Three stations of the sample site, with their grids loaded. The folder's frame is the site's.
class SiteModel : public testing::Test {
protected:
    SiteModel()
    {
        // This has to come before the import, so that whatever is cached there goes to the
        // temporary folder. The value stays set for the rest of the process.
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        model->makeCurrent();
        site = importSampleSite(*model, {.points = 1'500'000, .stations = 3}, {.loadGrids = true});
    }
    // The context is removed here, before the members go.
    ~SiteModel() override { Models::the()->rmContext(model->getId()); }

    SmartPtr<PtSetObject> station(size_t index) const { return site->collect<PtSetObject>()[index]; }

    // Declared first and so destroyed last: the folder outlives the handles to the model and the
    // site.
    TempFolder cache;
    SmartPtr<ModelContext> model = Models::the()->newContext();
    SmartPtr<PtSetFolder> site;
};

TEST_F(SiteModel, ASphereFitJobFilesTheSphereWhereTheTargetIs)
{
    const SiteSphere& target = SiteGeometry::the().spheres[1];
    auto sphere = make<Sphere>();
    auto fit = make<SphereFit>();
    fit->setSelectionFormula(formulaAround(target.center, float(target.radius + 0.02)));
    sphere->addChild(fit);

    // The order matters, because both rounds use the same sphere: it has no parent after the
    // first, and the second files it under the site.
    for (const auto storage : {UpdateFitJob::KeepOutOfModel, UpdateFitJob::FileInModel}) {
        auto job = make<UpdateFitJob>();
        job->setFitObject(fit, storage, 0);
        job->setObjectParent(site);
        auto search = make<CorrespondenceSearchJob>();
        // Only the search is run below, so it has to run the fit job as its input and pass on the
        // link to the fit object.
        search->setPermanentInput(0, job, 0);
        ASSERT_EQ(search->run(), Result::Ok);
        const auto* link = dynamicCast<ObjectLinkAttrContainer>(search->getResultLink().get());
        ASSERT_TRUE(link);
        EXPECT_EQ(link->getLinkedObject(), SmartPtr<AttrContainer>(fit));
        EXPECT_EQ(sphere->getParent(), storage == UpdateFitJob::FileInModel ? site.get() : nullptr);
    }
    EXPECT_NEAR(sphere->get(Sphere::Radius), target.radius, 0.003);
    // The position is stored in the frame of the folder, so it goes to the global frame first.
    EXPECT_LT((site->calcTrafoTo(nullptr).transformPoint(sphere->get(Sphere::Position)) - target.center).length(),
              0.004);
    EXPECT_NEAR(fit->get(SphereFit::Radius), sphere->get(Sphere::Radius), 1e-12);
    EXPECT_GT(fit->get(SphereFit::RmsDeviation), 0);
    EXPECT_LT(fit->get(SphereFit::RmsDeviation), 0.003);
    EXPECT_TRUE(fit->get(ObjectFit::State) & FitState::Fitted);
}

TEST_F(SiteModel, AFitWithoutPointsLinksNothing)
{
    auto point = make<Point3d>();
    auto fit = make<PointFit>();
    // Nothing was scanned around a point 30 m up, so the selection is empty. The job must then
    // fail without a link and leave the point unfiled, although filing was asked for.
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
    const auto wall = *std::ranges::find_if(planes, [&](const auto& p) {
        return readSelectedPoints(*formulaAround(p.center, 0.1f), *model->root()).size() > 10;
    });
    auto selector = make<ExpandPlane3dSelector>();
    // The seed is a ball of 10 cm radius; the selector grows it along the plane that the seed
    // points give.
    selector->setInitialSelection(formulaAround(wall.center, 0.1f));
    auto formula = make<PtSelectionFormula>();
    formula->setPermanentInput(0, selector, 0);

    const auto points = readSelectedPoints(*formula, *model->root());
    const auto seed = readSelectedPoints(*formulaAround(wall.center, 0.1f), *model->root());
    ASSERT_GT(seed.size(), 10u);
    // These bounds catch a selector that stays at its seed: the seed spans at most 0.2 m, while
    // the result must span more than 2 m. The distance check in the loop catches one that leaves
    // the wall.
    EXPECT_GT(points.size(), 20 * seed.size());
    BoundingBoxTemplate<double> reach;
    for (const Point& point : points) {
        // The seed's plane may lean a little from the true one.
        ASSERT_LT(std::abs((point - wall.center).dot(wall.normal())), 2 * ExpandPlane3dSelector::Tolerance);
        reach.add(point);
    }
    EXPECT_GT((reach.max - reach.min).length(), 2.0);

    auto plane = make<Plane>();
    auto fit = make<PlaneFit>();
    fit->setSelectionFormula(formula);
    plane->addChild(fit);
    // The fit writes its result into its parent, so addChild has to come first.
    ASSERT_TRUE(fit->fitParent());
    // The normal may point to either side of the wall, hence the absolute value; 0.003 is an angle
    // in radians.
    EXPECT_GT(std::abs(plane->get(Plane::Normal).dot(wall.normal())), std::cos(0.003));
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
    const Point target = wall.center + wall.halfWidth * 0.3;
    // The ray starts at the scanner, and its direction is wanted in the scanner's own frame. The
    // fitted point comes back in that frame too.
    const Point direction = scanToGlobal.inverted().transformDirection(target - scanToGlobal.getTranslation());
    const auto point = PointFit::createFitTo(plane.get(), direction.normalized(), scan.get());
    ASSERT_TRUE(point);
    EXPECT_LT((scanToGlobal.transformPoint(point->get(Point3d::Position)) - target).length(), 1e-6);
    EXPECT_TRUE(PointFit::getActiveIn(point.get(), true));
    // This direction is perpendicular to the normal, so the ray runs parallel to the plane and
    // there is no point to create.
    EXPECT_FALSE(PointFit::createFitTo(plane.get(), wall.halfWidth.cross(wall.normal()).normalized(), site.get()));
}

TEST_F(SiteModel, APipeIsFoundFromAStrokeAlongItAndOneAcross)
{
    const auto scan = station(0);
    const auto grid = scan->getPointSet();
    ASSERT_TRUE(grid && scan->isLoaded());
    const Mat4d<double> globalToScan = scan->calcTrafoTo(nullptr).inverted();
    const Point eye = scan->calcTrafoTo(nullptr).getTranslation();
    // Gives the grid cell in which the scanner looks towards a global point. Only the direction
    // counts, so the point need not lie on a surface.
    const auto cellOf = [&](const Point& global) {
        return grid->directionToCell(Vec3f(globalToScan.transformDirection(global - eye - Point())));
    };
    // A long pipe seen across, from the first station.
    const auto& pipes = SiteGeometry::the().pipes;
    const auto pipe = std::ranges::find_if(pipes, [&](const auto& p) {
        const Point middle = (p.start + p.end) / 2.0;
        const Point axis = (p.end - p.start).normalized();
        // A cosine below 0.3 means that the line of sight meets the axis at more than about 72
        // degrees.
        return (p.end - p.start).length() > 3 && std::abs(axis.dot((middle - eye).normalized())) < 0.3 &&
               (middle - eye).length() < 8;
    });
    ASSERT_NE(pipe, pipes.end());
    const Point axis = (pipe->end - pipe->start).normalized();
    const Point middle = (pipe->start + pipe->end) / 2.0;
    // Taking away the part along the axis leaves the direction from the axis straight to the eye.
    // One radius along it lies the line of the pipe that faces the scanner.
    const Point towardsEye = (eye - middle - axis * (eye - middle).dot(axis)).normalized();
    const Point side = axis.cross(towardsEye);
    const Point facing = middle + towardsEye * pipe->radius;
    const double half = 0.4;

    PipeDetector detector;
    // The first two cells are the ends of the stroke along the pipe, 0.8 m apart, the other two
    // those of the stroke across. A factor of 0.9 keeps the latter on the pipe, short of its
    // edges, where a ray could pass by and hit what is behind.
    ASSERT_TRUE(detector.findParams(*grid, cellOf(facing - axis * half), cellOf(facing + axis * half),
                                    cellOf(middle + side * pipe->radius * 0.9),
                                    cellOf(middle - side * pipe->radius * 0.9)));
    EXPECT_NEAR(detector.getRadius(), pipe->radius, 0.005);
    const Mat4d<double> scanToGlobal = scan->calcTrafoTo(nullptr);
    EXPECT_GT(std::abs(scanToGlobal.transformDirection(detector.getAxis()).dot(axis)), std::cos(0.01));

    // Strokes along one line give no quadrilateral.
    EXPECT_FALSE(detector.findParams(*grid, cellOf(facing - axis * half), cellOf(facing + axis * half),
                                     cellOf(facing - axis * 0.2), cellOf(facing + axis * 0.2)));
}

} // namespace
} // namespace Yx
