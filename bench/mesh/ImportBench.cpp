// Times importing a terrain of one and of two million triangles, as an OBJ file and as one VRML IndexedFaceSet, and
// exporting the OBJ import as DXF and as VRML97, and prints one JSON object. Twice the triangles should cost at most
// 2.5 times as much time, and an export as much memory. For the VRML import it also gives the bytes a triangle that
// the import needs at its peak and that the imported mesh keeps.
//
//     yx3d-bench-import

#include "base/Time.h"
#include "export/ExportObjects.h"
#include "model/DataManager.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "view3d/Library.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>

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

struct Seconds {
    double import = HUGE_VAL, dxf = HUGE_VAL, vrml = HUGE_VAL;
    /// How far the memory in use rose above where it stood before an export, at most, in MiB.
    double exportGrowth = 0;
    /// How far the memory in use rose above where it stood before the import, at most, and how much the imported
    /// objects hold, in bytes.
    size_t importPeak = 0, importKept = 0;
};

/// The bytes that operator new has handed out and not yet got back, now and at most since the last reset.
std::atomic<size_t> allocatedBytes = 0, peakBytes = 0;

void resetPeak()
{
    peakBytes = allocatedBytes.load();
}

double secondsToExport(const SelectionList& meshes, const char* format, double& growth)
{
    const path file = std::filesystem::temp_directory_path() / (Uuid::generate().toString().utf8() + ".out");
    resetPeak();
    const size_t before = allocatedBytes;
    const double start = Time::now();
    const bool written = ExportObjects({}).exportData(meshes, String::fromPath(file), format);
    const double seconds = Time::now() - start;
    growth = std::max(growth, double(peakBytes - before) / (1 << 20));
    remove(file);
    if (!written)
        throw std::runtime_error("The terrain could not be exported.");
    return seconds;
}

/// Keeps the fastest of each. Without `exporting` only the import is timed.
void importAndExport(const path& file, Seconds& best, bool exporting)
{
    resetPeak();
    const size_t before = allocatedBytes;
    const double start = Time::now();
    const auto import = DataManager::the().importFile(file);
    best.import = std::min(best.import, Time::now() - start);
    if (!import.object)
        throw std::runtime_error(import.failure.utf8());
    best.importPeak = std::max(best.importPeak, peakBytes - before);
    best.importKept = std::max(best.importKept, allocatedBytes - before);
    const SelectionList meshes = import.object->getChildren();
    if (exporting) {
        best.dxf = std::min(best.dxf, secondsToExport(meshes, "dxf", best.exportGrowth));
        best.vrml = std::min(best.vrml, secondsToExport(meshes, "vrml", best.exportGrowth));
    }
    import.object->remove();
    SyncAll();
}

} // namespace

void* operator new(size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    const size_t now = allocatedBytes += malloc_usable_size(block);
    for (size_t peak = peakBytes; now > peak && !peakBytes.compare_exchange_weak(peak, now);) {
    }
    return block;
}

void operator delete(void* block) noexcept
{
    if (block)
        allocatedBytes -= malloc_usable_size(block);
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    operator delete(block);
}

int main()
{
    constexpr int Rows = 500, Rounds = 5;

    Yx3d::attach();
    const auto model = Models::the()->newContext();
    model->makeCurrent();

    const path small = writeTerrain(Rows), large = writeTerrain(2 * Rows);
    const path smallVrml = writeVrmlTerrain(Rows), largeVrml = writeVrmlTerrain(2 * Rows);
    Seconds single, twice, singleVrml, twiceVrml;
    for (int round = 0; round < Rounds; ++round) {
        importAndExport(small, single, true);
        importAndExport(large, twice, true);
        importAndExport(smallVrml, singleVrml, false);
        importAndExport(largeVrml, twiceVrml, false);
    }
    std::printf("{\"triangles\": %d, \"import_s\": %.3f, \"twice_as_many_s\": %.3f, \"ratio\": %.2f, "
                "\"vrml_import_s\": %.3f, \"vrml_twice_as_many_s\": %.3f, \"vrml_ratio\": %.2f, "
                "\"dxf_s\": %.3f, \"dxf_ratio\": %.2f, \"vrml_s\": %.3f, \"vrml_export_ratio\": %.2f, "
                "\"export_growth_mb\": %.1f, \"twice_as_many_export_growth_mb\": %.1f, "
                "\"vrml_import_peak_bytes_a_triangle\": %.0f, \"vrml_import_kept_bytes_a_triangle\": %.0f}\n",
                2 * Rows * Columns, single.import, twice.import, twice.import / single.import, singleVrml.import,
                twiceVrml.import, twiceVrml.import / singleVrml.import, single.dxf, twice.dxf / single.dxf, single.vrml,
                twice.vrml / single.vrml, single.exportGrowth, twice.exportGrowth,
                double(twiceVrml.importPeak) / (4 * Rows * Columns),
                double(twiceVrml.importKept) / (4 * Rows * Columns));

    for (const path& file : {small, large, smallVrml, largeVrml})
        remove(file);
    Models::the()->rmContext(model->getId());
    Yx3d::detach();
}
