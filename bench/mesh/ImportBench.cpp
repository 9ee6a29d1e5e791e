// Times importing an OBJ terrain of one and of two million triangles, and prints one JSON object. Twice the triangles
// should cost at most 2.5 times as much.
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

/// Two triangles for each of `rows` x Columns cells.
path writeTerrain(int rows)
{
    const path file = std::filesystem::temp_directory_path() / (Uuid::generate().toString().utf8() + ".obj");
    std::ofstream out(file);
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= Columns; ++column)
            out << "v " << column * 0.1 << ' ' << std::sin(column * 0.05) * std::cos(row * 0.03) << ' ' << row * 0.1
                << '\n';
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

    const path small = writeTerrain(Rows), large = writeTerrain(2 * Rows);
    double single = HUGE_VAL, twice = HUGE_VAL;
    for (int round = 0; round < Rounds; ++round) {
        single = std::min(single, secondsToImport(small));
        twice = std::min(twice, secondsToImport(large));
    }
    std::printf("{\"triangles\": %d, \"import_s\": %.3f, \"twice_as_many_s\": %.3f, \"ratio\": %.2f}\n",
                2 * Rows * Columns, single, twice, twice / single);

    remove(small);
    remove(large);
    Models::the()->rmContext(model->getId());
    Yx3d::detach();
}
