#include "model/Shapes.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanImport.h"
#include "storage/ImageIO.h"
#include "support/TempFolder.h"
#include "support/ViewFixture.h"
#include "view3d/annotation/_3MeasureObject.h"
#include "view3d/quickview/_3SkySphere.h"

namespace Yx3d {
namespace {

using Point = Vec3d<double>;

/// A scanner at the origin before a flat wall at y = 3, its points `spacing` apart on the wall, and perhaps a pillar
/// between the two that hides a strip of the wall from it; or what it saw of the pillar alone.
class WallScan : public Yx::ScanSource {
public:
    static constexpr float WallY = 3, PillarY = 2, PillarHalfWidth = 0.3f, HalfSide = 1.5f;
    enum class Seen { Wall, WallBehindPillar, Pillar };

    WallScan(float spacing, Seen seen)
        : ScanSource({"Wall", cellsAcross(spacing), cellsAcross(spacing), {}}), m_spacing(spacing), m_seen(seen)
    {}

    static int cellsAcross(float spacing) { return int(std::lround(2 * HalfSide / spacing)); }

    /// The point of the wall in that column and row; rows count downwards.
    Vec3f onWall(int column, int row) const
    {
        const float first = -HalfSide + m_spacing / 2;
        return {first + m_spacing * column, WallY, -first - m_spacing * row};
    }

    void read(const Sink& sink) const override
    {
        std::vector<Yx::ScanPt> cells;
        const int count = header().columns;
        for (int column = 0; column < count; ++column) {
            for (int row = 0; row < count; ++row) {
                const Vec3f point = seen(onWall(column, row));
                const bool onPillar = point.y < WallY;
                if (m_seen == Seen::Pillar && !onPillar)
                    cells.emplace_back();
                else
                    cells.push_back(Yx::ScanPt::withColor(point, onPillar ? Rgb8{110, 110, 140} : Rgb8{180, 180, 180}));
            }
        }
        sink(0, cells);
    }
    std::string identity() const override
    {
        return "wall " + std::to_string(m_spacing) + " " + std::to_string(int(m_seen));
    }

    /// Whether a point of the wall behind the pillar can be seen from `eye`; nothing so near the pillar's edge that a
    /// point's place decides it.
    std::optional<bool> isSeenPast(const Vec3f& eye, const Vec3f& point) const
    {
        constexpr float Unsure = 0.06f;
        const float along = (PillarY - eye.y) / (point.y - eye.y);
        const Vec3f crossing = eye + (point - eye) * along;
        const float outside =
            std::max(std::abs(crossing.x) - PillarHalfWidth, std::abs(crossing.z) - PillarHalfWidth * 3);
        if (std::abs(outside) < Unsure)
            return std::nullopt;
        return outside > 0;
    }

    /// Where the ray from the scanner to a point of the wall first meets something.
    Vec3f seen(const Vec3f& wall) const
    {
        const Vec3f onPillar = wall * (PillarY / WallY);
        return m_seen != Seen::Wall && std::abs(onPillar.x) < PillarHalfWidth ? onPillar : wall;
    }

private:
    float m_spacing;
    Seen m_seen;
};

/// A room scanned from its middle, a point to every degree of azimuth and elevation.
struct SparseRoom : Yx::ScanSource {
    static constexpr double Ceiling = 3, Floor = -1.5, HalfWidth = 4;
    SparseRoom() : ScanSource({"Sparse room", 360, 180, {}}) {}
    void read(const Sink& sink) const override
    {
        std::vector<Yx::ScanPt> cells;
        for (int column = 0; column < 360; ++column) {
            for (int row = 0; row < 180; ++row) {
                const double azimuth = toRadians(column + 0.0), elevation = toRadians(row + 0.0 - 90);
                const Vec3d<double> ray(std::cos(elevation) * std::cos(azimuth),
                                        std::cos(elevation) * std::sin(azimuth), std::sin(elevation));
                cells.push_back(Yx::ScanPt::withColor(Vec3f(ray * distanceToTheRoom(ray)), {200, 200, 200}));
            }
        }
        sink(0, cells);
    }
    std::string identity() const override { return "sparse room"; }
    static double distanceToTheRoom(const Vec3d<double>& ray)
    {
        double nearest = 1e9;
        const auto towards = [&](double along, double bound) {
            if (along * bound > 0)
                nearest = std::min(nearest, bound / along);
        };
        towards(ray.z, Ceiling);
        towards(ray.z, Floor);
        for (const double side : {-HalfWidth, HalfWidth}) {
            towards(ray.x, side);
            towards(ray.y, side);
        }
        return nearest;
    }
};

class LatticeApp : public Yx::AppInterface {
public:
    String getApplicationName() const override { return "Lattice Studio"; }
};

} // namespace

/// What a picture shows of a measurement's line, sampled a pixel apart from the end to the end, but for the spots.
struct LineSight {
    size_t shown = 0, hidden = 0; ///< Samples where the line can be seen, and where something hides it.
    int longestGap = 0;           ///< The most pixels in a row that show nothing of the line where it can be seen.
    size_t drawnWhereHidden = 0;
};

/// `canBeSeen` tells for a point of the line whether it can be seen, or nothing where that is not sure.
LineSight lookAlong(const Yx::Frame& frame, Camera& camera, const Vec3f& from, const Vec3f& to,
                    const std::function<std::optional<bool>(const Vec3f&)>& canBeSeen)
{
    const auto pixelOf = [&](const Vec3f& point) {
        const Vec3f window = camera.fromWorldToClipSpace(point, frame.size.x, frame.size.y);
        return Vec2i(int(std::floor(window.x)), frame.size.y - 1 - int(std::floor(window.y)));
    };
    const auto isLine = [&](Rgba8 pixel) { return pixel.r > 200 && pixel.g > 200 && pixel.b < 80; };
    const auto drawnNear = [&](Vec2i pixel) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = pixel.x + dx, y = pixel.y + dy;
                if (x >= 0 && y >= 0 && x < frame.size.x && y < frame.size.y && isLine(frame.at(x, y)))
                    return true;
            }
        return false;
    };
    // The spots reach 3 pixels from the ends.
    constexpr int SpotReach = 6;
    const Vec2i a = pixelOf(from), b = pixelOf(to);
    const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    LineSight sight;
    int gap = 0;
    for (int step = SpotReach; step <= steps - SpotReach; ++step) {
        const Vec3f point = from + (to - from) * (float(step) / float(steps));
        const Vec2i pixel = pixelOf(point);
        const std::optional<bool> seen = canBeSeen(point);
        const bool drawn = drawnNear(pixel);
        if (!seen) {
            gap = 0;
        } else if (*seen) {
            ++sight.shown;
            gap = drawn ? 0 : gap + 1;
            sight.longestGap = std::max(sight.longestGap, gap);
        } else {
            ++sight.hidden;
            sight.drawnWhereHidden += drawn;
            gap = 0;
        }
    }
    return sight;
}

class MeasurementSight : public ModelTest {
protected:
    MeasurementSight() : ModelTest(make<LatticeApp>()) {}
    SmartPtr<Yx::PtSetObject> import(const WallScan& scan)
    {
        const auto file = folder.path() / ("wall" + std::to_string(++m_files) + ".ptx");
        Yx::writePtx(file, {std::make_shared<WallScan>(scan)});
        return Yx::importPtx(*context, file)->collect<Yx::PtSetObject>().front();
    }

    /// A measurement without labels, which would cover its line.
    SmartPtr<Yx::MeasureObject> measure(const Vec3f& from, const Vec3f& to)
    {
        auto measurement = make<Yx::MeasureObject>();
        measurement->set(Yx::MeasureObject::Mode, 0);
        measurement->setSimplePolygon3d({from, to});
        EXPECT_TRUE(measurement->attachToModel());
        return measurement;
    }
    static void remove(const SmartPtr<Yx::Object>& object)
    {
        object->getParent()->rmChild(object);
        Yx::SyncAll();
    }

    /// As the host opens one: from the scanner, with the panorama of the scan and its distances.
    SmartPtr<ModelView> openQuickView(SmartPtr<Yx::OffscreenSurface> surface, Yx::PtSetObject& scan, Vec3f direction)
    {
        auto view = ModelView::open(surface, Yx::ViewerRole::QuickView, &scan);
        const auto sphere = _3SkySphere::create(&scan, view->getViewSettings(), 1).first;
        {
            const AllocScene lock(&view->ogl(), AllocScene::getWriteContext());
            view->scene().addChild(sphere);
        }
        EXPECT_EQ(sphere->updateSkySphere(view->getViewSettings(), true), Result::Ok);
        const auto camera = view->camera();
        {
            const AllocCamera lock(camera);
            camera->setCamPos({});
            camera->setCamDir(direction.normalized());
        }
        view->ogl().update(true);
        return view;
    }

    void save(const Yx::Frame& shown, const std::string& name) const
    {
        const char* folderName = std::getenv("YX3D_TEST_PICTURES");
        if (!folderName)
            return;
        Yx::Image image(shown.size.x, shown.size.y, Yx::ImageFormat::Color);
        for (int y = 0; y < shown.size.y; ++y)
            std::copy_n(&shown.pixels[size_t(y) * shown.size.x], shown.size.x, image.row(shown.size.y - 1 - y).begin());
        EXPECT_EQ(Yx::ImageIO::saveImage(image, std::filesystem::path(folderName) / name), Result::Ok);
    }

    Yx::TempFolder folder;
    int m_files = 0;
};

TEST_F(MeasurementSight, ALineShowsWhereverItLiesOnTheSurfaceItMeasuresAndOnlyAWallBeforeItHidesIt)
{
    enum class Kind { Perspective, Orthographic, QuickView };
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Perspective, "perspective"}, {Kind::Orthographic, "orthographic"}, {Kind::QuickView, "quick view"}};
    const Vec3f eye(-2.5f, -1, 1.5f), target(0, 3, 0);
    for (const auto& [spacing, density] : {std::pair{0.1f, "sparse"}, std::pair{0.01f, "dense"}}) {
        for (const bool pillar : {false, true}) {
            const WallScan wall(spacing, WallScan::Seen::Wall);
            const int cells = wall.header().columns;
            const Vec3f from = wall.onWall(cells / 8, cells / 2), to = wall.onWall(cells - 1 - cells / 8, cells / 3);
            const auto measurement = measure(from, to);
            for (const auto& [kind, kindName] : kinds) {
                const std::string row = std::string(density) + (pillar ? " behind a pillar, " : ", ") + kindName;
                SCOPED_TRACE(row);
                // A 3D view shows the pillar as another scan; a quick view shows its own scan alone.
                std::vector<SmartPtr<Yx::PtSetObject>> scans;
                if (kind == Kind::QuickView && pillar) {
                    scans.push_back(import(WallScan(spacing, WallScan::Seen::WallBehindPillar)));
                } else {
                    scans.push_back(import(wall));
                    if (pillar)
                        scans.push_back(import(WallScan(spacing, WallScan::Seen::Pillar)));
                }
                const auto surface = make<Yx::OffscreenSurface>(Vec2i(320, 240));
                const auto view = kind == Kind::QuickView ? openQuickView(surface, *scans.front(), {0, 1, -0.1f})
                                                          : ModelView::open(surface, Yx::ViewerRole::Main);
                if (kind != Kind::QuickView) {
                    view->scene().set(_3Root::CameraMode,
                                      kind == Kind::Perspective ? _3Root::Perspective : _3Root::Orthographic);
                    view->lookAt(Point(eye), Point(target));
                    if (kind == Kind::Orthographic)
                        view->camera()->setWidth(5, 5);
                }
                Yx::SyncAll();
                ASSERT_TRUE(view->waitUntilRefined());
                const Yx::Frame frame = surface->getFrame();
                save(frame, "measurement " + row + ".png");
                const Vec3f seenFrom = kind == Kind::Perspective ? eye : Vec3f();
                const LineSight sight = lookAlong(frame, *view->camera(), from, to, [&](const Vec3f& point) {
                    if (!pillar)
                        return std::optional<bool>(true);
                    const Vec3f start =
                        kind == Kind::Orthographic ? point - (target - eye).normalized() * 20 : seenFrom;
                    return wall.isSeenPast(start, point);
                });
                EXPECT_GT(sight.shown, 40u);
                // A gap between two dashes is 8 pixels.
                EXPECT_LT(sight.longestGap, 12) << "pixels of the line not drawn where it can be seen";
                EXPECT_EQ(sight.drawnWhereHidden, 0u);
                if (pillar) {
                    EXPECT_GT(sight.hidden, 10u);
                }
                view->destroyWindow();
                for (const auto& scan : scans)
                    remove(scan);
            }
            remove(measurement);
        }
    }
}

} // namespace Yx3d
