// Times the steps of meshing scan points at one size and at twice that size, and prints one JSON object. Twice the
// cells should cost at most 2.5 times as much:
// - the level of detail of a tile of 800 x 800 cells (1,276,802 triangles, down to 20,000) against a double tile,
//   with the growth of the peak memory that each needs;
// - inserting the cells of a ragged tile into the Delaunay triangulation, against a double tile;
// - `createMesh` of a whole tile of a curved wall.
//
//     yx3d-bench-mesh

#include "base/Time.h"
#include "geometry/Delaunay.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/ScanSource.h"
#include "view3d/Library.h"
#include "view3d/mesh/MeshCreator.h"
#include "view3d/mesh/_3LODMesh.h"

#include <cstdio>
#include <fstream>
#include <random>

namespace {

using namespace Yx;
using namespace Yx3d;

constexpr int Tile = 800;

/// The peak resident memory of the process so far, in megabytes.
double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

struct Grid {
    std::vector<Vec3f> vertices;
    std::vector<Vec2f> uv;
    std::vector<uint32_t> indices;
};

/// `columns` x `rows` vertices 0.01 apart on a gently curved surface, two triangles a square.
Grid gridOf(int columns, int rows)
{
    Grid grid;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            grid.vertices.push_back({x * 0.01f, y * 0.01f, 0.05f * std::sin(x * 0.01f) * std::cos(y * 0.01f)});
            grid.uv.push_back({float(x) / float(columns - 1), float(y) / float(rows - 1)});
        }
    }
    for (int y = 0; y + 1 < rows; ++y) {
        for (int x = 0; x + 1 < columns; ++x) {
            const auto at = [columns](int i, int j) { return uint32_t(j * columns + i); };
            grid.indices.insert(grid.indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            grid.indices.insert(grid.indices.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    }
    return grid;
}

struct Reduction {
    double seconds = 0, megabytes = 0;
    int removed = 0;
};

Reduction reduce(int columns, int rows, int target)
{
    Grid grid = gridOf(columns, rows);
    const int triangles = int(grid.indices.size() / 3);
    const double before = peakMegabytes();
    const double start = Time::now();
    const auto lod = make<_3LODMesh>();
    lod->setMesh(_3BufferItem::from(grid.indices, BufferKind::SingleIndex), _3BufferItem::from(grid.vertices));
    lod->setTexCoords(_3BufferItem::from(grid.uv));
    lod->setMaxEdgeLength(0.04);
    Reduction result;
    grid = {};
    result.removed = lod->removeTriangles(triangles - target);
    lod->buildBuffers();
    result.seconds = Time::now() - start;
    result.megabytes = peakMegabytes() - before;
    return result;
}

/// The cells of a ragged tile, in the order in which the mesh creator inserts them.
double secondsToTriangulate(int columns, int rows)
{
    std::mt19937 random(7);
    std::vector<Vec2i> cells;
    for (int y = 0; y < rows; ++y) {
        for (int i = 0; i < columns; ++i) {
            const int x = y % 2 == 0 ? i : columns - 1 - i;
            if (random() % 5 != 0)
                cells.push_back({x, y});
        }
    }
    const double start = Time::now();
    Delaunay delaunay;
    delaunay.begin({-2 * columns, -rows}, {3 * columns, -rows}, {columns / 2, 4 * rows});
    for (const Vec2i cell : cells)
        delaunay.addVertex(cell);
    delaunay.end();
    return Time::now() - start;
}

/// A curved wall with a gap now and then, seen from the scanner.
class WallScan : public ScanSource {
public:
    WallScan(int columns, int rows) : ScanSource({"Wall", columns, rows, {}}) {}

    void read(const Sink& sink) const override
    {
        std::vector<ScanPt> cells;
        std::mt19937 random(3);
        for (int column = 0; column < header().columns; ++column) {
            for (int row = 0; row < header().rows; ++row) {
                const float angle = column * 0.001f, height = 1.0f - row * 0.002f;
                const bool gap = random() % 50 == 0;
                cells.push_back(gap ? ScanPt()
                                    : ScanPt::withIntensity({4 * std::sin(angle), 4 * std::cos(angle), height},
                                                            uint16_t(row % 4000)));
            }
        }
        sink(0, cells);
    }
    std::string identity() const override { return "wall"; }
};

double secondsToMesh(int columns, int rows)
{
    const auto scan = make<PtSetObject>();
    scan->setPointSet(make<ScanDataXYZ>(std::make_shared<WallScan>(columns, rows)));
    if (scan->load() != Result::Ok)
        throw std::runtime_error("The wall could not be read.");
    Models::theRoot()->addChild(scan);
    const auto reference = PtReference::toWholeScan(*scan->getScanDataInterf());
    const double start = Time::now();
    const auto creator = make<MeshCreator>();
    if (creator->createMesh(reference) != Result::Ok)
        throw std::runtime_error("The wall could not be meshed.");
    const double seconds = Time::now() - start;
    scan->remove();
    return seconds;
}

} // namespace

int main()
{
    Yx3d::attach();
    const auto model = Models::the()->newContext();
    model->makeCurrent();

    constexpr int Target = 20000;
    const Reduction tile = reduce(Tile, Tile, Target);
    const Reduction doubleTile = reduce(Tile, 2 * Tile, 2 * Target);
    const double insertTile = secondsToTriangulate(Tile, Tile);
    const double insertDouble = secondsToTriangulate(Tile, 2 * Tile);
    const double meshTile = secondsToMesh(Tile, Tile);

    std::printf("{\"lod_triangles\": %d, \"lod_removed\": %d, \"lod_s\": %.3f, \"lod_peak_mb\": %.0f, "
                "\"lod_double_s\": %.3f, \"lod_double_peak_mb\": %.0f, \"lod_ratio\": %.2f, "
                "\"delaunay_s\": %.3f, \"delaunay_double_s\": %.3f, \"delaunay_ratio\": %.2f, "
                "\"create_mesh_tile_s\": %.3f}\n",
                2 * (Tile - 1) * (Tile - 1), tile.removed, tile.seconds, tile.megabytes, doubleTile.seconds,
                doubleTile.megabytes, doubleTile.seconds / tile.seconds, insertTile, insertDouble,
                insertDouble / insertTile, meshTile);

    Models::the()->rmContext(model->getId());
    Yx3d::detach();
}
