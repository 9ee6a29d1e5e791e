#pragma once

#include "points/scan/PtReference.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanImport.h"
#include "support/TempFolder.h"
#include "support/ViewFixture.h"
#include "view3d/quickview/_3SkySphere.h"
#include "view3d/quickview/_3Spinner.h"
#include "window/OffscreenSurface.h"

#include <gmock/gmock.h>

namespace Yx3d {

/// Where a landmark lies, seen from the scanner, and its colour.
struct Landmark {
    double azimuth, elevation; ///< In degrees; the azimuth counts from +x towards +y.
    Rgb8 color;

    Vec3f direction() const
    {
        const double a = toRadians(azimuth), e = toRadians(elevation);
        return Vec3f(Vec3d<double>(std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)));
    }
};

/// The way a scanner of another make might sweep a room: columns anticlockwise, rows upwards.
struct Sweep {
    bool anticlockwise = false, upwards = false;
    /// Column 0 looks straight along +x instead of half a column beside it, so that +x lies where the grid's last
    /// column meets its first.
    bool firstColumnAhead = false;
};

/// A round room of grey walls around a scanner, with coloured patches at known directions. Columns turn clockwise
/// seen from above, one a degree; rows run downwards from 60° above the horizon to 60° below it.
class LandmarkRoom : public Yx::ScanSource {
public:
    static constexpr double Radius = 4, PatchDegrees = 5;
    static constexpr Rgb8 Wall{128, 128, 128};
    static inline const std::vector<Landmark> Landmarks{
        {0, 0, {255, 0, 0}},     // red straight ahead of +x
        {0, 15, {0, 0, 255}},    // blue above it
        {20, 0, {0, 255, 0}},    // green to its left
        {-20, 0, {255, 0, 255}}, // magenta to its right
        {180, -30, {255, 255, 0}},
    };

    /// The room's points are in the scanner's frame; `station` places the scanner on the map.
    explicit LandmarkRoom(Vec2i size = {360, 120}, Rgb8 wall = Wall, Sweep sweep = {}, Vec3d<double> station = {})
        : ScanSource({"Room", size.x, size.y, Mat4d<double>::translation(station)}), m_wall(wall), m_sweep(sweep)
    {}

    void read(const Sink& sink) const override
    {
        const int columns = header().columns, rows = header().rows;
        std::vector<Yx::ScanPt> cells;
        for (int column = 0; column < columns; ++column) {
            for (int row = 0; row < rows; ++row) {
                const double turned = (column + (m_sweep.firstColumnAhead ? 0.0 : 0.5)) / columns;
                const double lowered = (row + 0.5) / rows;
                const double azimuth = 360.0 * (m_sweep.anticlockwise ? turned : 1 - turned);
                const double elevation = 60.0 - 120.0 * (m_sweep.upwards ? 1 - lowered : lowered);
                const Vec3f ray = Landmark{azimuth, elevation, {}}.direction();
                cells.push_back(Yx::ScanPt::withColor(ray * float(Radius), colorOf(ray)));
            }
        }
        sink(0, cells);
    }
    std::string identity() const override
    {
        return "landmark room " + std::to_string(header().columns) + " " + std::to_string(m_wall.r) +
               (m_sweep.anticlockwise ? " anticlockwise" : "") + (m_sweep.upwards ? " upwards" : "") +
               (m_sweep.firstColumnAhead ? " ahead" : "") + stationText();
    }

    Rgb8 colorOf(const Vec3f& ray) const
    {
        for (const Landmark& landmark : Landmarks) {
            if (std::acos(std::clamp(ray.dot(landmark.direction()), -1.0f, 1.0f)) < toRadians(PatchDegrees))
                return landmark.color;
        }
        return m_wall;
    }

private:
    std::string stationText() const
    {
        const Vec3d<double> station = header().pose.getTranslation();
        if (station == Vec3d<double>())
            return {};
        return " at " + std::to_string(station.x) + " " + std::to_string(station.y) + " " + std::to_string(station.z);
    }

    Rgb8 m_wall;
    Sweep m_sweep;
};

/// A model with the landmark room as a scan read from a PTX file, and a quick view of it.
class QuickViewTest : public ModelTest {
protected:
    explicit QuickViewTest(SmartPtr<Yx::AppInterface> application = make<Yx::AppInterface>())
        : ModelTest(std::move(application))
    {}

    SmartPtr<Yx::PtSetObject> importRoom(Vec2i size = {360, 120}, Rgb8 wall = LandmarkRoom::Wall, Sweep sweep = {},
                                         Vec3d<double> station = {}, Yx::OctreeKind octree = Yx::OctreeKind::None)
    {
        const auto file = folder.path() / ("room" + std::to_string(++m_files) + ".ptx");
        Yx::writePtx(file, {std::make_shared<LandmarkRoom>(size, wall, sweep, station)});
        const auto scans = Yx::importPtx(*context, file, {.octree = octree});
        return scans->collect<Yx::PtSetObject>().front();
    }

    /// As the host opens it: a view of the scan, with its panorama.
    void openQuickView(Yx::PtSetObject& scan, Vec2i size = {320, 240})
    {
        surface = make<Yx::OffscreenSurface>(size);
        view = ModelView::open(surface, Yx::ViewerRole::QuickView, &scan);
        sphere = _3SkySphere::create(&scan, view->getViewSettings(), 1).first;
        {
            const AllocScene lock(&view->ogl(), AllocScene::getWriteContext());
            view->scene().addChild(sphere);
        }
        sphere->updateSelection(model->getSelectedPoints2d());
        look(0, 0);
    }

    void closeQuickView()
    {
        Yx::SyncAll();
        if (view && Yx::BaseViewer::isKnownViewer(view))
            view->destroyWindow();
        view.reset();
    }

    ~QuickViewTest() override { closeQuickView(); }

    /// From the scanner, towards that azimuth and elevation in degrees.
    void look(double azimuth, double elevation)
    {
        const auto camera = view->camera();
        {
            const AllocCamera lock(camera);
            camera->setCamPos({});
            camera->setCamDir(Landmark{azimuth, elevation, {}}.direction());
        }
        view->ogl().update(true);
    }

    /// Until the job has ended and the view rests.
    Yx::Frame restingFrame()
    {
        Yx::SyncAll();
        EXPECT_TRUE(view->waitUntilRefined());
        return surface->getFrame();
    }

    /// The colour shown in that direction from the scanner; the frame counts from the top left.
    Rgba8 colorToward(const Yx::Frame& frame, const Vec3f& direction) const
    {
        const Vec2i size = surface->getSize();
        const Vec3f window = view->camera()->fromWorldToClipSpace(direction * 2.0f, size.x, size.y);
        const Vec2i pixel{int(std::floor(window.x)), size.y - 1 - int(std::floor(window.y))};
        if (pixel.x < 0 || pixel.y < 0 || pixel.x >= size.x || pixel.y >= size.y) {
            ADD_FAILURE() << "the direction is out of view";
            return {};
        }
        return frame.at(pixel.x, pixel.y);
    }

    void save(const Yx::Frame& shown, const std::string& name) const
    {
        Yx::Image image(shown.size.x, shown.size.y, Yx::ImageFormat::Color);
        for (int y = 0; y < shown.size.y; ++y)
            std::copy_n(&shown.pixels[size_t(y) * shown.size.x], shown.size.x, image.row(shown.size.y - 1 - y).begin());
        if (const char* folderName = std::getenv("YX3D_TEST_PICTURES")) {
            EXPECT_EQ(Yx::ImageIO::saveImage(image, std::filesystem::path(folderName) / name), Result::Ok);
        }
    }

    Yx::TempFolder folder;
    int m_files = 0;
    SmartPtr<Yx::OffscreenSurface> surface;
    SmartPtr<ModelView> view;
    SmartPtr<_3SkySphere> sphere;
};

inline bool isNear(Rgba8 shown, Rgb8 expected, int tolerance = 40)
{
    return std::abs(shown.r - expected.r) <= tolerance && std::abs(shown.g - expected.g) <= tolerance &&
           std::abs(shown.b - expected.b) <= tolerance;
}

} // namespace Yx3d
