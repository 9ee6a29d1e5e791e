// Times the faces that once cost the square of their size: one polygon of many corners, cut into triangles directly
// (also one that comes back to the same point before each of its teeth), imported as an OBJ face and as a VRML face,
// and many VRML triangles around one corner (a disc, the tip of a cone, a tip whose faces point anywhere, and the same
// triangle again and again). Each is timed at a size and at twice that size, and one JSON object gives the times and
// their ratios: about 2 where the cost follows the size, 4 where it follows its square.
//
//     yx3d-bench-faces [CORNERS [CASE]]     (20000 by default; each size is timed three times, and the fastest counts;
//                                            with CASE, such as vrml_disc, only that one)

#include "base/Time.h"
#include "geometry/EarCutTriangulation.h"
#include "model/DataManager.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "view3d/Library.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>

namespace {

using namespace Yx;
using std::filesystem::path;
using Polygon = std::vector<Vec3d<double>>;

constexpr double Pi = std::numbers::pi;

Polygon circle(int corners)
{
    Polygon points;
    for (int i = 0; i < corners; ++i)
        points.emplace_back(std::cos(2 * Pi * i / corners), std::sin(2 * Pi * i / corners), 0);
    return points;
}

/// Spikes of lengths that follow no pattern: half the corners are dents.
Polygon star(int corners)
{
    Polygon points;
    for (int i = 0; i < corners; ++i) {
        const double radius = i % 2 ? 1 : 2 + std::sin(i * 0.7);
        points.emplace_back(radius * std::cos(2 * Pi * i / corners), radius * std::sin(2 * Pi * i / corners), 0);
    }
    return points;
}

/// The same three points, round and round.
Polygon threeRepeated(int corners)
{
    Polygon points;
    for (int i = 0; i < corners; ++i)
        points.push_back(i % 3 == 0   ? Vec3d<double>(0, 0, 0)
                         : i % 3 == 1 ? Vec3d<double>(1, 0, 0)
                                      : Vec3d<double>(0, 1, 0));
    return points;
}

/// Teeth round one centre, which the outline comes back to before each: the centre, two points on the rim, the centre
/// again, and so on, with a gap between each tooth and the next.
Polygon teethRoundOnePoint(int corners)
{
    const int teeth = std::max(corners / 3, 2);
    Polygon points;
    for (int i = 0; i < teeth; ++i) {
        const double angle = 2 * Pi * i / teeth, width = Pi / teeth;
        points.emplace_back(0, 0, 0);
        points.emplace_back(std::cos(angle), std::sin(angle), 0);
        points.emplace_back(std::cos(angle + width), std::sin(angle + width), 0);
    }
    return points;
}

path temporary(const char* extension)
{
    return std::filesystem::temp_directory_path() / (Uuid::generate().toString().utf8() + extension);
}

path objFace(const Polygon& polygon)
{
    const path file = temporary(".obj");
    std::ofstream out(file);
    for (const auto& p : polygon)
        out << "v " << p.x << ' ' << p.z << ' ' << -p.y << '\n';
    out << 'f';
    for (size_t i = 1; i <= polygon.size(); ++i)
        out << ' ' << i;
    out << '\n';
    return file;
}

path vrmlFile(const std::string& points, const std::string& corners, const std::string& more = "")
{
    const path file = temporary(".wrl");
    std::ofstream out(file);
    out << "#VRML V2.0 utf8\nShape { appearance Appearance { material Material { } }\n geometry IndexedFaceSet { "
        << more << "\n  coord Coordinate { point [ " << points << " ] }\n  coordIndex [ " << corners << " ] } }\n";
    return file;
}

path vrmlFace(const Polygon& polygon)
{
    std::string points, corners;
    for (size_t i = 0; i < polygon.size(); ++i) {
        points += std::to_string(polygon[i].x) + ' ' + std::to_string(polygon[i].y) + " 0,\n";
        corners += std::to_string(i) + ' ';
    }
    return vrmlFile(points, corners);
}

/// The three points of the VRML face above, named round and round.
path vrmlThreeRepeated(int corners)
{
    std::string indices;
    for (int i = 0; i < corners; ++i)
        indices += i % 3 == 0 ? "0 " : i % 3 == 1 ? "1 " : "2 ";
    return vrmlFile("0 0 0, 1 0 0, 0 1 0", indices);
}

/// Triangles around one corner; `height` 0 makes a disc, another the tip of a cone.
path vrmlFan(int triangles, double height, const std::string& more)
{
    std::string points = "0 " + std::to_string(height) + " 0", corners;
    for (int i = 0; i < triangles; ++i) {
        const double angle = 2 * Pi * i / triangles;
        points += ", " + std::to_string(std::cos(angle)) + " 0 " + std::to_string(-std::sin(angle));
        corners += "0 " + std::to_string(i + 1) + ' ' + std::to_string((i + 1) % triangles + 1) + " -1\n";
    }
    return vrmlFile(points, corners, more);
}

/// Triangles around one corner whose far edges point anywhere, so that their normals scatter over the sphere.
path vrmlScatteredFan(int triangles, const std::string& more)
{
    uint64_t state = 0x9e3779b97f4a7c15u;
    const auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return double(state >> 11) / double(uint64_t(1) << 53) * 2 - 1;
    };
    std::string points = "0 0 0", corners;
    for (int i = 0; i < triangles; ++i) {
        points += ", " + std::to_string(next()) + ' ' + std::to_string(next()) + ' ' + std::to_string(next());
        corners += "0 " + std::to_string(i + 1) + ' ' + std::to_string((i + 1) % triangles + 1) + " -1\n";
    }
    return vrmlFile(points, corners, more);
}

path vrmlEqualTriangles(int triangles)
{
    std::string corners;
    for (int i = 0; i < triangles; ++i)
        corners += "0 1 2 -1\n";
    return vrmlFile("0 0 0, 1 0 0, 0 1 0", corners, "creaseAngle 0.5");
}

double secondsToImport(const path& file)
{
    const double start = Time::now();
    const auto import = DataManager::the().importFile(file);
    const double seconds = Time::now() - start;
    remove(file);
    if (!import.object)
        throw std::runtime_error(import.failure.utf8());
    import.object->remove();
    SyncAll();
    return seconds;
}

double secondsToCut(const Polygon& polygon)
{
    const double start = Time::now();
    const EarCutTriangulation cut(polygon);
    const double seconds = Time::now() - start;
    if (cut.getNumIndices() == 0)
        throw std::runtime_error("A polygon could not be cut.");
    return seconds;
}

struct Case {
    const char* name;
    std::function<double(int)> secondsAt;
};

} // namespace

int main(int argc, char** argv)
{
    const int corners = argc > 1 ? std::atoi(argv[1]) : 20000;
    // The fastest of a few, at each size.
    constexpr int Rounds = 3;
    Yx3d::attach();
    const auto model = Models::the()->newContext();
    model->makeCurrent();

    const Case cases[] = {
        {"cut_circle", [](int n) { return secondsToCut(circle(n)); }},
        {"cut_star", [](int n) { return secondsToCut(star(n)); }},
        {"cut_three_repeated", [](int n) { return secondsToCut(threeRepeated(n)); }},
        {"cut_teeth_round_one_point", [](int n) { return secondsToCut(teethRoundOnePoint(n)); }},
        {"obj_circle_face", [](int n) { return secondsToImport(objFace(circle(n))); }},
        {"vrml_circle_face", [](int n) { return secondsToImport(vrmlFace(circle(n))); }},
        {"vrml_three_repeated_face", [](int n) { return secondsToImport(vrmlThreeRepeated(n)); }},
        {"vrml_disc", [](int n) { return secondsToImport(vrmlFan(n, 0, "")); }},
        {"vrml_disc_smoothed", [](int n) { return secondsToImport(vrmlFan(n, 0, "creaseAngle 0.5")); }},
        {"vrml_cone_tip", [](int n) { return secondsToImport(vrmlFan(n, 0.5, "")); }},
        {"vrml_cone_tip_smoothed", [](int n) { return secondsToImport(vrmlFan(n, 0.5, "creaseAngle 0.5")); }},
        {"vrml_equal_triangles", [](int n) { return secondsToImport(vrmlEqualTriangles(n)); }},
        {"vrml_scattered_tip", [](int n) { return secondsToImport(vrmlScatteredFan(n, "")); }},
        {"vrml_scattered_tip_smoothed", [](int n) { return secondsToImport(vrmlScatteredFan(n, "creaseAngle 0.5")); }},
    };
    std::printf("{\"corners\": %d", corners);
    for (const Case& timed : cases) {
        if (argc > 2 && std::string_view(argv[2]) != timed.name)
            continue;
        double once = HUGE_VAL, twice = HUGE_VAL;
        for (int round = 0; round < Rounds; ++round) {
            once = std::min(once, timed.secondsAt(corners));
            twice = std::min(twice, timed.secondsAt(2 * corners));
        }
        std::printf(", \"%s_s\": %.3f, \"%s_twice_s\": %.3f, \"%s_ratio\": %.2f", timed.name, once, timed.name, twice,
                    timed.name, twice / once);
        std::fflush(stdout);
    }
    std::printf("}\n");

    Models::the()->rmContext(model->getId());
    Yx3d::detach();
}
