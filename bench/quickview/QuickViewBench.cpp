// Times the panorama of a quick view: the job that makes the compensated image from a loaded grid, at 12.5 and 25
// million cells, and a frame of the finished panorama, at 1 and 25 million cells. Prints one JSON object with the
// times and their ratios within the run; the machine's speed varies, the ratios should not. The job's time on the
// processors, summed over its threads, follows its work even while other programs crowd the machine.
//
//     yx3d-bench-quickview [--size WxH]

#include "base/Time.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/ScanSource.h"
#include "view3d/Library.h"
#include "view3d/camera/Camera.h"
#include "view3d/embed/ModelView.h"
#include "view3d/quickview/_3SkySphere.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "window/OffscreenSurface.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <sys/resource.h>

namespace Yx3d {
namespace {

/// What all threads of the program have used of the processors so far.
double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// A full turn of columns around a scanner in a hall, rows from 60° above the horizon to 60° below, in colours
/// that change from cell to cell.
class Hall : public Yx::ScanSource {
public:
    Hall(int columns, int rows) : ScanSource({"Hall", columns, rows, {}}) {}

    void read(const Sink& sink) const override
    {
        const int columns = header().columns, rows = header().rows;
        std::vector<Yx::ScanPt> cells(static_cast<size_t>(rows));
        for (int column = 0; column < columns; ++column) {
            const double azimuth = 2 * std::numbers::pi * (1 - (column + 0.5) / columns);
            for (int row = 0; row < rows; ++row) {
                const double elevation = toRadians(60.0 - 120.0 * (row + 0.5) / rows);
                const Vec3d<double> ray(std::cos(azimuth) * std::cos(elevation),
                                        std::sin(azimuth) * std::cos(elevation), std::sin(elevation));
                const auto shade = uint8_t((column * 7 + row * 13) % 256);
                cells[size_t(row)] = Yx::ScanPt::withColor(Vec3f(ray * (5.0 + (column % 50) * 0.01)),
                                                           {shade, uint8_t(255 - shade), uint8_t(column % 256)});
            }
            sink(size_t(column) * size_t(rows), cells);
        }
    }
    std::string identity() const override { return fmt::format("hall {} x {}", header().columns, header().rows); }
};

/// A quick view of a loaded hall, as the host opens one.
class QuickView {
public:
    QuickView(Vec2i cells, Vec2i viewSize)
        : m_scan(make<Yx::PtSetObject>()), m_surface(make<Yx::OffscreenSurface>(viewSize))
    {
        m_scan->setName("Hall");
        m_scan->setPointSet(make<Yx::ScanDataXYZ>(std::make_shared<Hall>(cells.x, cells.y)));
        Yx::Models::theRoot()->addChild(m_scan);
        if (m_scan->load() != Result::Ok)
            throw std::runtime_error("the hall cannot be loaded");
        m_view = Yx3d::ModelView::open(m_surface, Yx::ViewerRole::QuickView, m_scan);
        m_sphere = Yx3d::_3SkySphere::create(m_scan, m_view->getViewSettings(), 1).first;
        {
            const Yx3d::AllocScene lock(&m_view->ogl(), Yx3d::AllocScene::getWriteContext());
            m_view->scene().addChild(m_sphere);
        }
        turnTo(0);
    }

    ~QuickView()
    {
        Yx::SyncAll();
        m_view->destroyWindow();
        m_scan->remove();
    }

    struct JobTime {
        double seconds, processorSeconds;
    };

    /// From the start of an update until its job has handed the images to the view, on the clock and on the
    /// processors of all threads; the least of a few of each, since other programs take the processors now and then.
    JobTime timeJob()
    {
        constexpr int Runs = 5;
        JobTime best{HUGE_VAL, HUGE_VAL};
        for (int run = 0; run < Runs; ++run) {
            const double start = Time::now(), startBusy = processorSeconds();
            m_sphere->updateSkySphere(m_view->getViewSettings(), true);
            Yx::SyncAll();
            if (!m_sphere->isReadyForPicking())
                throw std::runtime_error("the panorama was not made");
            best.seconds = std::min(best.seconds, Time::now() - start);
            best.processorSeconds = std::min(best.processorSeconds, processorSeconds() - startBusy);
        }
        return best;
    }

    /// The median of many frames, each after a turn of the camera: other programs take the processors now and then.
    double timeFrame()
    {
        constexpr int Turns = 48;
        m_view->waitUntilRefined();
        std::vector<double> seconds;
        for (int turn = 1; turn <= Turns; ++turn) {
            const double start = Time::now();
            turnTo(turn * 20.0);
            m_view->waitUntilRefined();
            seconds.push_back(Time::now() - start);
        }
        std::ranges::nth_element(seconds, seconds.begin() + Turns / 2);
        return seconds[Turns / 2];
    }

private:
    void turnTo(double degrees)
    {
        const auto camera = m_view->camera();
        {
            const Yx3d::AllocCamera lock(camera);
            camera->setCamPos({});
            camera->setCamDir(Vec3f(float(std::cos(toRadians(degrees))), float(std::sin(toRadians(degrees))), 0.1f));
        }
        m_view->ogl().update(true);
    }

    SmartPtr<Yx::PtSetObject> m_scan;
    SmartPtr<Yx::OffscreenSurface> m_surface;
    SmartPtr<Yx3d::ModelView> m_view;
    SmartPtr<Yx3d::_3SkySphere> m_sphere;
};

/// Columns and rows of a hall with about that many cells, twice as wide as high.
Vec2i gridOf(double cells)
{
    const int rows = int(std::lround(std::sqrt(cells / 2)));
    return {int(std::lround(cells / rows)), rows};
}

Vec2i parseSize(std::string_view text)
{
    Vec2i size;
    const size_t x = text.find('x');
    if (x == std::string_view::npos || std::from_chars(text.data(), text.data() + x, size.x).ec != std::errc() ||
        std::from_chars(text.data() + x + 1, text.data() + text.size(), size.y).ec != std::errc())
        throw std::invalid_argument("--size takes WxH");
    return size;
}

} // namespace

int run(int argc, char* argv[])
{
    Vec2i viewSize{800, 600};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string_view(argv[i]) == "--size")
            viewSize = parseSize(argv[i + 1]);
    }
    Yx::Models::the()->setAppInterface(make<Yx::AppInterface>());
    Yx3d::attach();
    const auto context = Yx::Models::the()->newContext();
    context->makeCurrent();

    std::map<std::string, double> seconds;
    // The smallest first: its job leaves the pool's threads at the priority that the others then run at too.
    for (const double cells : {1e6, 12.5e6, 25e6}) {
        QuickView view(gridOf(cells), viewSize);
        const std::string name = fmt::format("{}M", cells / 1e6);
        const auto job = view.timeJob();
        if (cells > 5e6) {
            seconds["job" + name] = job.seconds;
            seconds["jobProcessor" + name] = job.processorSeconds;
        }
        if (cells != 12.5e6)
            seconds["frame" + name] = view.timeFrame();
    }

    std::string json = "{";
    for (const auto& [name, value] : seconds)
        json += fmt::format("\"{}\": {:.4f}, ", name, value);
    json +=
        fmt::format("\"jobRatio25To12.5\": {:.3f}, \"jobProcessorRatio25To12.5\": {:.3f}, "
                    "\"frameRatio25To1\": {:.3f}}}",
                    seconds["job25M"] / seconds["job12.5M"], seconds["jobProcessor25M"] / seconds["jobProcessor12.5M"],
                    seconds["frame25M"] / seconds["frame1M"]);
    std::cout << json << '\n';
    Yx::Models::the()->rmContext(context->getId());
    Yx::SyncAll();
    Yx3d::detach();
    return 0;
}

} // namespace Yx3d

int main(int argc, char* argv[])
{
    try {
        return Yx3d::run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "yx3d-bench-quickview: " << error.what() << '\n';
        return 1;
    }
}
