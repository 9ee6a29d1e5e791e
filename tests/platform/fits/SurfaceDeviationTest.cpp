/*
 * Measures how far scanned points lie from surfaces whose true place is known. The fixture imports
 * a sample site from two stations and builds planes and pipes from SiteGeometry, the description
 * of that site, so the deviation left over should be the scanner's noise. Shapes hang in a folder
 * of their own, which the tests can move to see whether its transformation counts.
 */
#include "fits/SurfaceDeviation.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/ScanImport.h"
#include "points/site/SiteGeometry.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

/// How far the site's points may lie from its surfaces: the scanner's noise in range is never more than 3 mm.
constexpr double Noise = 0.003;
/// Takes every point of a surface.
constexpr double Reach = 0.01;

const SiteGeometry& site()
{
    return SiteGeometry::the();
}

// Returns a reference into the vector passed in, so that vector must outlive its use.
template <class Feature>
const Feature& named(const std::vector<Feature>& features, const std::string& name)
{
    const auto found = std::ranges::find(features, name, &Feature::name);
    EXPECT_NE(found, features.end()) << name;
    return *found;
}

/// The true surfaces of the site, in a folder of the site's frame, and two stations that see them.
class SiteSurfaces : public testing::Test {
protected:
    SiteSurfaces()
    {
        // Set before the import, so that whatever goes by this variable lands in the temporary
        // folder.
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        model->makeCurrent();
        scans = importSampleSite(*model, {.points = 600'000, .stations = 2});
        model->root()->addChild(shapes);
    }
    ~SiteSurfaces() override { Models::the()->rmContext(model->getId()); }

    template <class Shape>
    SmartPtr<Shape> add(const Vec3d<double>& position)
    {
        auto shape = make<Shape>();
        shape->set(Shape::Position, position);
        shapes->addChild(shape);
        return shape;
    }
    SmartPtr<Plane> floor()
    {
        const auto& floor = named(site().planes, "Floor");
        auto plane = add<Plane>(floor.center);
        plane->set(Plane::Normal, floor.normal());
        return plane;
    }
    SmartPtr<Pipe> coldMain()
    {
        const auto& run = named(site().pipes, "Cold main");
        // Position takes the middle of the run, while Length covers it from end to end.
        auto pipe = add<Pipe>((run.start + run.end) / 2);
        pipe->set(Pipe::Axis, (run.end - run.start).normalized());
        pipe->set(Pipe::Length, (run.end - run.start).length());
        pipe->set(Pipe::Radius, run.radius);
        return pipe;
    }

    // Declared first and so destroyed last, after the model and the scans.
    TempFolder cache;
    SmartPtr<ModelContext> model = Models::the()->newContext();
    SmartPtr<PtSetFolder> scans;
    SmartPtr<Transform> shapes = make<Transform>();
};

TEST_F(SiteSurfaces, ThePointsOfATrueSurfaceScatterAboutItByTheScannersNoise)
{
    for (const SmartPtr<Object>& shape : {SmartPtr<Object>(floor()), SmartPtr<Object>(coldMain())}) {
        const ObjectFit::VaryStatistics statistics = measureDeviation(*shape, *scans, Reach);
        // Without enough points the distances below would say little.
        EXPECT_GT(statistics.numPoints, uint64_t(ObjectFit::Grades::GoodPoints)) << shape->getClassType()->getName();
        EXPECT_GT(statistics.rmsDistance, 0) << shape->getClassType()->getName();
        EXPECT_LT(statistics.rmsDistance, Noise) << shape->getClassType()->getName();
        // A mean never exceeds the root mean square of the same values: 1 mm and 3 mm give 2
        // against about 2.24.
        EXPECT_LE(statistics.meanDistance, statistics.rmsDistance) << shape->getClassType()->getName();
    }
}

TEST_F(SiteSurfaces, ASurfaceAwayFromThePointsHasNoneAndOtherObjectsHaveNone)
{
    // Nothing lies below the floor.
    const auto lowered = floor();
    // With noise of at most 0.003, the floor's points stay at least 0.047 above the lowered plane,
    // well beyond the reach of 0.01.
    lowered->set(Plane::Position, lowered->get(Plane::Position) - Vec3d<double>(0, 0, 0.05));
    EXPECT_EQ(measureDeviation(*lowered, *scans, Reach).numPoints, 0u);

    // The folder places what it holds.
    const auto pipe = coldMain();
    shapes->setDTrafoOut(Mat4d<double>::translation({0, 0, -10}));
    EXPECT_EQ(measureDeviation(*pipe, *scans, Reach).numPoints, 0u);
    // Moving the folder back brings the points back, so the zero before came from the folder's
    // shift and not from the pipe.
    shapes->setDTrafoOut(Mat4d<double>());
    EXPECT_GT(measureDeviation(*pipe, *scans, Reach).numPoints, uint64_t(ObjectFit::Grades::GoodPoints));

    EXPECT_EQ(measureDeviation(*add<Point3d>({0, 0, 0}), *scans, Reach).numPoints, 0u);
}

} // namespace
} // namespace Yx
