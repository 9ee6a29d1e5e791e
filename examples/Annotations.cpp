// Draws docs/annotations.png: a measurement, a documentation object and a layout plan over a scan of a room.
// Takes the scan's PLY file and the picture's name; without a scan it makes a room of its own of the same size. The
// picture in docs/ was drawn over a real scan of a room, room.ply of the scans that the project's maintainers keep to
// try by hand, which the repository does not hold. Needs no display.

#include <model/AppInterface.h>
#include <model/Models.h>
#include <model/RootObject.h>
#include <model/Shapes.h>
#include <points/scan/ScanImport.h>
#include <storage/ImageIO.h>
#include <view3d/Library.h>
#include <view3d/embed/ModelView.h>
#include <window/OffscreenSurface.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

using namespace Kw_1_1;

namespace {

/// A plan of a room: walls, a door and a grid of one metre, on paper.
std::filesystem::path drawPlan(const std::filesystem::path& file, Vec2i size, double widthInMetres)
{
    Yx::Image plan(size.x, size.y, Yx::ImageFormat::Color);
    plan.fill({245, 240, 225, 255});
    const double perMetre = size.x / widthInMetres;
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            const bool grid = std::fmod(x / perMetre, 1.0) < 0.03 || std::fmod(y / perMetre, 1.0) < 0.03;
            const bool wall = x < 8 || y < 8 || x >= size.x - 8 || y >= size.y - 8;
            const bool door = y >= size.y - 8 && x > size.x / 2 && x < size.x / 2 + 1.0 * perMetre;
            if (wall && !door)
                plan.setColor(x, y, {40, 40, 60, 255});
            else if (grid)
                plan.setColor(x, y, {170, 190, 220, 255});
        }
    }
    return Yx::ImageIO::saveImage(plan, file) == Result::Ok ? file : std::filesystem::path();
}

/// The four walls of an empty room sampled every 10 cm, with the size and the floor height of the real scan that the
/// picture in docs/ shows; without floor and ceiling, so that one sees in and the plan on the floor shows.
std::filesystem::path makeRoom(const std::filesystem::path& file)
{
    constexpr double step = 0.1, minX = -13.8, maxX = 15.4, minY = -6.55, maxY = 7.95, floorZ = -1.35, wallTopZ = 1.6;
    std::vector<Vec3d<float>> points;
    const auto sample = [&](double fromU, double toU, double fromV, double toV, auto place) {
        for (double u = fromU; u <= toU; u += step)
            for (double v = fromV; v <= toV; v += step)
                points.push_back(place(u, v));
    };
    const auto f = [](double value) { return static_cast<float>(value); };
    for (const double y : {minY, maxY})
        sample(minX, maxX, floorZ, wallTopZ, [&](double x, double z) { return Vec3d<float>(f(x), f(y), f(z)); });
    for (const double x : {minX, maxX})
        sample(minY, maxY, floorZ, wallTopZ, [&](double y, double z) { return Vec3d<float>(f(x), f(y), f(z)); });

    std::ofstream out(file);
    out << "ply\nformat ascii 1.0\nelement vertex " << points.size()
        << "\nproperty float x\nproperty float y\nproperty float z\nend_header\n";
    for (const auto& point : points)
        out << point.x << ' ' << point.y << ' ' << point.z << '\n';
    return out.flush() ? file : std::filesystem::path();
}

bool photographRoom(Yx::ModelContext& model, const std::filesystem::path& scan, const char* file)
{
    Yx::importPly(model, scan);
    Yx::RootObject& root = *model.root();

    // The scan's room spans about 29 by 14.5 metres, with the floor at -1.35.
    const auto plan = make<Yx::LayoutPlan>();
    plan->setName("Ground floor");
    const auto picture = std::filesystem::temp_directory_path() / "yx3d-ground-floor.png";
    plan->set(Yx::LayoutPlan::PictureFile, String::fromPath(drawPlan(picture, {1024, 512}, 29.2)));
    plan->setDTrafoOut(Mat4d<double>::scaling({29.2, 14.5, 1}) * Mat4d<double>::translation({0.8, 0.7, -1.36}));
    root.addChild(plan);

    const auto measurement = make<Yx::MeasureObject>();
    measurement->setName("Diagonal");
    measurement->set(Yx::MeasureObject::Mode, 7);
    measurement->setSimplePolygon3d({{-12, -5.5f, -1.3f}, {13, 6, 1.5f}});
    measurement->attachToModel();

    const auto note = make<Yx::DocumentationObject>();
    note->setName("Heating");
    note->set(Yx::DocumentationObject::Position, {-6, 4, 0.5});
    note->set(Yx::DocumentationObject::Hyperlinks, {"https://example.org/heating"});
    root.getSpecialFolder(Yx::ObjName::Documentation, true)->addChild(note);

    const auto view = Yx3d::ModelView::open(make<Yx::OffscreenSurface>(Vec2i(960, 600)));
    view->lookAt({2, -24, 16}, {0.5, 0.5, -1});
    const auto shown = view->takePicture();
    view->destroyWindow();
    std::filesystem::remove(picture);
    return shown && Yx::ImageIO::saveImage(*shown, file) == Result::Ok;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 3 || (argc > 1 && std::string_view(argv[1]).starts_with('-'))) {
        std::cerr << "Usage: annotations [room.ply [picture.png]]\n";
        return 2;
    }
    const char* file = argc > 2 ? argv[2] : "annotations.png";
    Yx3d::attach();
    const auto model = Yx::Models::the()->newContext();
    model->makeCurrent();

    bool saved = false;
    try {
        const auto madeRoom = std::filesystem::temp_directory_path() / "yx3d-room.ply";
        const std::filesystem::path scan = argc > 1 ? std::filesystem::path(argv[1]) : makeRoom(madeRoom);
        saved = !scan.empty() && photographRoom(*model, scan, file);
        if (argc == 1)
            std::filesystem::remove(madeRoom);
        std::cout << (saved ? "Wrote " : "Could not write ") << file << '\n';
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    }

    Yx::Models::the()->rmContext(model->getId());
    Yx3d::detach();
    return saved ? 0 : 1;
}
