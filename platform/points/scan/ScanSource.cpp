/*
 * Gathers a scan's streamed cells into one grid, or turns the measured cells of several scans into
 * one cloud of coloured points. Both go through ScanSource::read, whose sink may run on several
 * threads at once.
 */
#include "points/scan/ScanSource.h"

#include <fmt/ranges.h>

namespace Yx {

std::vector<ScanPt> ScanSource::readGrid() const
{
    std::vector<ScanPt> grid(m_header.numCells());
    // Needs no lock: each cell comes once, so concurrent runs write to separate stretches of the
    // grid.
    read([&](size_t firstCell, std::span<const ScanPt> cells) { std::ranges::copy(cells, grid.data() + firstCell); });
    return grid;
}

ScanPointSource::ScanPointSource(std::shared_ptr<const ScanSource> scan) : m_parts{{std::move(scan), {}}} {}

ScanPointSource::ScanPointSource(const ScanSources& scans, const Vec3d<double>& origin)
{
    for (const auto& scan : scans)
        m_parts.push_back({scan, scan->header().pose * Mat4d<double>::translation(-origin)});
}

void ScanPointSource::read(const Sink& sink) const
{
    size_t totalCells = 0;
    for (const Part& part : m_parts)
        totalCells += part.scan->header().numCells();

    const MapColor greys;
    for (const Part& part : m_parts) {
        part.scan->read([&](size_t, std::span<const ScanPt> cells) {
            // Local to the call, as runs may arrive concurrently.
            std::vector<SourcePoint> batch;
            batch.reserve(cells.size());
            for (const ScanPt& cell : cells)
                if (cell.isValid())
                    batch.push_back(
                        {part.placement.transformPoint(Vec3d<double>(cell.position)), greys.getColor(cell)});
            // The share counts empty cells too, so all shares add up to 1: with scans of 300 and
            // 100 cells, a run of 100 is 0.25.
            sink(batch, double(cells.size()) / double(totalCells));
        });
    }
}

std::string ScanPointSource::identity() const
{
    std::string text;
    for (const Part& part : m_parts)
        text += fmt::format("{} at {}\n", part.scan->identity(), part.placement.m);
    return text;
}

} // namespace Yx
