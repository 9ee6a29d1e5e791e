// Times importing a terrain of one and of two million triangles, as an OBJ file and as one VRML IndexedFaceSet, and
// prints one JSON object. Twice the triangles should cost at most 2.5 times as much.
//
//     yx3d-bench-import

#include "base/Time.h"
#include "model/DataManager.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "view3d/Library.h"

#include <cstdio>
#include <fstream>

namespace {

using namespace Yx;
using std::filesystem::path;

constexpr int Columns = 1000;

double heightAt(int row, int column)
{
    return std::sin(column * 0.05) * std::cos(row * 0.03);
}

/// Two triangles for each of `rows` x Columns cells.
path writeTerrain(int rows)
{
    const path file = std::filesystem::temp_directory_path() / (Uuid::generate().toString().utf8() + ".obj");
    std::ofstream out(file);
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= Columns; ++column)
            out << "v " << column * 0.1 << ' ' << heightAt(row, column) << ' ' << row * 0.1 << '\n';
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            const int near = row * (Columns + 1) + column + 1, far = near + Columns + 1;
            out << "f " << near << ' ' << far << ' ' << near + 1 << "\nf " << near + 1 << ' ' << far << ' ' << far + 1
                << '\n';
        }
    }
    return file;
}

/// The same terrain as one lit IndexedFaceSet, as exporters write one.
path writeVrmlTerrain(int rows)
{
    const path file = std::filesystem::temp_directory_path() / (Uuid::generate().toString().utf8() + ".wrl");
    std::ofstream out(file);
    out << "#VRML V2.0 utf8\nGroup { children [ Shape {\n appearance Appearance { material Material { } }\n"
           " geometry IndexedFaceSet { creaseAngle 1.5\n  coord Coordinate { point [\n";
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= Columns; ++column)
            out << column * 0.1 << ' ' << heightAt(row, column) << ' ' << row * 0.1 << ",\n";
    }
    out << "  ] }\n  coordIndex [\n";
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            const int near = row * (Columns + 1) + column, far = near + Columns + 1;
            out << near << ", " << far << ", " << near + 1 << ", -1, " << near + 1 << ", " << far << ", " << far + 1
                << ", -1,\n";
        }
    }
    out << "  ] } } ] }\n";
    return file;
}

double secondsToImport(const path& file)
{
    const double start = Time::now();
    const auto import = DataManager::the().importFile(file);
    const double seconds = Time::now() - start;
    if (!import.object)
        throw std::runtime_error(import.failure.utf8());
    import.object->remove();
    SyncAll();
    return seconds;
}

} // namespace

int main()
{
    constexpr int Rows = 500, Rounds = 5;

    Yx3d::attach();
    const auto model = Models::the()->newContext();
    model->makeCurrent();

    struct Timing {
        double single = HUGE_VAL, twice = HUGE_VAL;
    };
    const auto time = [](path (*write)(int)) {
        const path small = write(Rows), large = write(2 * Rows);
        Timing timing;
        for (int round = 0; round < Rounds; ++round) {
            timing.single = std::min(timing.single, secondsToImport(small));
            timing.twice = std::min(timing.twice, secondsToImport(large));
        }
        remove(small);
        remove(large);
        return timing;
    };
    const Timing obj = time(writeTerrain), vrml = time(writeVrmlTerrain);
    std::printf("{\"triangles\": %d, \"import_s\": %.3f, \"twice_as_many_s\": %.3f, \"ratio\": %.2f, "
                "\"vrml_import_s\": %.3f, \"vrml_twice_as_many_s\": %.3f, \"vrml_ratio\": %.2f}\n",
                2 * Rows * Columns, obj.single, obj.twice, obj.twice / obj.single, vrml.single, vrml.twice,
                vrml.twice / vrml.single);

    Models::the()->rmContext(model->getId());
    Yx3d::detach();
}
