#include "view3d/selection/SelectionTest.h"

#include "points/scan/Ptx.h"
#include "points/scan/ScanImport.h"
#include "view3d/interaction/ClickedPoint.h"
#include "view3d/interaction/MeasureObject3dHandler.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/DepthBufferSelector.h"

#include <cmath>
#include <numbers>
#include <sstream>

namespace Yx3d {
namespace {

/// A plane tilted by 30° about the x axis, scanned from the origin: 120 columns of 80 points, about 5 cm apart,
/// from x = -3 to 3 and up the slope from 2 m before its middle, at y = 4, to 2 m beyond it.
struct TiltedPlane {
    static constexpr int Columns = 120, Rows = 80;
    static constexpr double Tilt = std::numbers::pi / 6, HalfWidth = 3, HalfSlope = 2, MiddleY = 4;

    static Vec3 up() { return {0, std::cos(Tilt), std::sin(Tilt)}; }
    static Vec3 normal() { return {0, -std::sin(Tilt), std::cos(Tilt)}; }
    static Vec3 at(double x, double along) { return Vec3(x, MiddleY, 0) + up() * along; }
    static Vec3 pointOf(int column, int row)
    {
        return at(-HalfWidth + 2 * HalfWidth * column / (Columns - 1), -HalfSlope + 2 * HalfSlope * row / (Rows - 1));
    }
    static double offThePlane(const Vec3& point) { return std::abs((point - at(0, 0)).dot(normal())); }

    struct Scanned : Yx::ScanSource {
        Scanned() : ScanSource({"Tilted plane", Columns, Rows, {}}) {}
        void read(const Sink& sink) const override
        {
            std::vector<Yx::ScanPt> cells;
            for (int column = 0; column < Columns; ++column) {
                for (int row = 0; row < Rows; ++row)
                    cells.push_back(Yx::ScanPt::withColor(Vec3f(pointOf(column, row)), {128, 128, 128}));
            }
            sink(0, cells);
        }
        std::string identity() const override { return "tilted plane"; }
    };
};

/// Where the plane is seen from.
struct Eye {
    const char* name;
    Vec3 position;
};

struct TiltedScanPick : ScanUser, testing::WithParamInterface<Eye> {
    static constexpr Vec2i ViewSize{1400, 800};

    TiltedScanPick()
    {
        view.surface->resize(ViewSize);
        view.ogl().onSize(ViewSize.x, ViewSize.y, false);
        const auto file = folder.path() / "tilted.ptx";
        Yx::writePtx(file, {std::make_shared<TiltedPlane::Scanned>()});
        Yx::importPtx(*context, file);
        Yx::SyncAll();
        // As a host shows scans.
        view.ogl().setEnableEffect(OglViewer::ShaderEffect::GapFilling, true);
        view.lookAt(GetParam().position, TiltedPlane::at(0, 0));
        view.frame();
    }

    Vec2i pixelOf(const Vec3& point) const
    {
        const Vec3f window = view.camera()->fromWorldToClipSpace(Vec3f(point - view.scene().getParentTranslation()),
                                                                 ViewSize.x, ViewSize.y);
        return {int(std::lround(window.x)), int(std::lround(ViewSize.y - window.y))};
    }

    /// Spots across the plane that the view shows, on its points and between them, from its near edge to its far one.
    std::vector<Vec3> spotsInView() const
    {
        std::vector<Vec3> found;
        for (const double along : {-1.7, -0.81, 0.02, 0.87, 1.42, 1.78}) {
            for (const double x : {-2.5, -0.47, 1.1, 2.63}) {
                const Vec3 spot = TiltedPlane::at(x, along);
                if (Rect{0, 0, ViewSize.x, ViewSize.y}.contains(pixelOf(spot)))
                    found.push_back(spot);
            }
        }
        return found;
    }

    Yx::TempFolder folder;
};

// A pick on the scan is a scan point or a point of the plane that its points span, both on the plane to within the
// single precision of the points; a pick that kept the depth of a drawn point would lie off it by centimetres, half
// the spacing of the points or more at a slant.
constexpr double OnThePlane = 0.0007;

TEST_P(TiltedScanPick, TheSharedPickLiesOnTheScanPointsAtEveryPixelOfThePlane)
{
    for (const bool clearView : {false, true}) {
        SCOPED_TRACE(clearView ? "clear view" : "no effect");
        view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, clearView);
        view.ogl().update(true);
        view.frame();
        int picked = 0;
        const auto spotsOnThePlane = spotsInView();
        ASSERT_GE(spotsOnThePlane.size(), 12u);
        for (const Vec3& spot : spotsOnThePlane) {
            const Vec2i pixel = pixelOf(spot);
            view.frame();
            const auto depths = make<DepthBufferSelector>();
            const auto point = pointClickedAt(view.ogl(), pixel, *depths);
            depths->endUsage();
            if (!point)
                continue;
            ++picked;
            EXPECT_LT(TiltedPlane::offThePlane(*point), OnThePlane)
                << "at " << pixel.x << ", " << pixel.y << " for " << spot.x << ", " << spot.y << ", " << spot.z << ": "
                << point->x << ", " << point->y << ", " << point->z;
        }
        EXPECT_EQ(picked, int(spotsOnThePlane.size()));
    }
}

TEST_P(TiltedScanPick, MeasureTakesItsPointsOnThePlane)
{
    for (const Vec3& spot : spotsInView()) {
        const auto measuring = make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false);
        measuring->setTemporary(true);
        view.host->setEventHandler(measuring);
        view.frame();
        const Vec2i pixel = pixelOf(spot);
        click(pixel);
        const auto points = measuring->getMeasuredPoints();
        tap(Yx::Key::Escape);
        ASSERT_EQ(points.size(), 1u) << "at " << pixel.x << ", " << pixel.y;
        EXPECT_LT(TiltedPlane::offThePlane(Vec3(points[0])), OnThePlane)
            << "at " << pixel.x << ", " << pixel.y << ": " << points[0].x << ", " << points[0].y << ", " << points[0].z;
    }
}

const Eye Eyes[] = {
    {"FromAboveBeforeIt", {4.5, -3.5, 6.5}},
    {"FromTheScanner", {0, 0, 0}},
    {"AlongItsSlope", Vec3(0, 4, 0) - TiltedPlane::up() * 7 + TiltedPlane::normal() * 1.2},
    {"FromFarAbove", {-6, -12, 14}},
};

INSTANTIATE_TEST_SUITE_P(, TiltedScanPick, testing::ValuesIn(Eyes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Yx3d
