#pragma once

#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/ScanSource.h"
#include "view3d/Yx3d.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace Yx3d {

/// A scan whose cell (column, row) holds the point that a function gives, or nothing.
class GridScan : public Yx::ScanSource {
public:
    using Shape = std::function<std::optional<Yx::ScanPt>(int column, int row)>;

    GridScan(int columns, int rows, Shape shape, std::string name = "Grid")
        : ScanSource({std::move(name), columns, rows, {}}), m_shape(std::move(shape))
    {}

    void read(const Sink& sink) const override
    {
        std::vector<Yx::ScanPt> cells;
        cells.reserve(header().numCells());
        for (int column = 0; column < header().columns; ++column) {
            for (int row = 0; row < header().rows; ++row)
                cells.push_back(m_shape(column, row).value_or(Yx::ScanPt()));
        }
        sink(0, cells);
    }
    std::string identity() const override { return header().name; }

private:
    Shape m_shape;
};

/// A wall one metre in front of the scanner, a cell each `spacing` along x (columns) and z (rows, top first).
inline GridScan::Shape flatWall(double spacing, uint16_t intensity = 2000)
{
    return [spacing, intensity](int column, int row) -> std::optional<Yx::ScanPt> {
        return Yx::ScanPt::withIntensity(Vec3f(float(column * spacing), 1.0f, float(-row * spacing)), intensity);
    };
}

/// A loaded scan of that shape.
inline SmartPtr<Yx::PtSetObject> loadedGridScan(int columns, int rows, GridScan::Shape shape, std::string name = "Grid")
{
    const auto scan = make<Yx::PtSetObject>();
    scan->setName(String(name));
    scan->setPointSet(make<Yx::ScanDataXYZ>(std::make_shared<GridScan>(columns, rows, std::move(shape), name)));
    EXPECT_EQ(scan->load(), Result::Ok);
    return scan;
}

inline SmartPtr<Yx::PtReference> referenceTo(const Yx::PtSetObject& scan, std::optional<Rect> cells = {})
{
    const auto reference = make<Yx::PtReference>();
    const auto& points = *scan.getPointSet();
    reference->setSelectionData(make<Yx::RectSelection>(points, cells.value_or(points.getRect())));
    return reference;
}

/// Every face turns one way as seen along `towards`, and every edge is shared by at most two faces, which run along
/// it in opposite directions. Counts the edges that have a face on both sides.
struct MeshCheck {
    size_t innerEdges = 0, borderEdges = 0;
    bool consistent = true;
};

/// The same, for faces whose winding may differ: no edge has more than two faces.
inline MeshCheck checkUnorientedSurface(const std::vector<uint32_t>& indices)
{
    MeshCheck check;
    std::map<std::pair<uint32_t, uint32_t>, int> faces;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t from = indices[i + size_t(k)], to = indices[i + size_t(k + 1) % 3];
            ++faces[std::minmax(from, to)];
        }
    }
    for (const auto& [edge, count] : faces) {
        check.consistent = check.consistent && count <= 2;
        (count == 2 ? check.innerEdges : check.borderEdges) += 1;
    }
    return check;
}

inline MeshCheck checkSurface(const std::vector<uint32_t>& indices)
{
    MeshCheck check;
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t from = indices[i + size_t(k)], to = indices[i + size_t(k + 1) % 3];
            if (++directed[{from, to}] > 1)
                check.consistent = false;
        }
    }
    for (const auto& [edge, count] : directed) {
        if (directed.contains({edge.second, edge.first}))
            ++check.innerEdges;
        else
            ++check.borderEdges;
    }
    check.innerEdges /= 2;
    return check;
}

} // namespace Yx3d
