/*
 * Writes each scan as PTX text: a header with the grid's size and pose, then one line per cell in
 * grid order. The overload that takes a path opens the file and hands its stream to the other one.
 * A failed write stays in the stream's state until the path overload turns it into an exception.
 */
#include "base/FieldFigure.h"
#include "points/scan/Ptx.h"
#include "storage/Files.h"

#include <cerrno>
#include <fmt/format.h>
#include <fstream>
#include <system_error>

namespace Yx {
namespace {

void writeHeader(std::ostream& out, const ScanHeader& header)
{
    const auto row = [&](size_t index) {
        const Vec3d<double> v = header.pose.getRow(index);
        return fmt::format("{} {} {}", v.x, v.y, v.z);
    };
    // Row 3 of the pose, the translation, comes before the axes in the first block but last in the
    // matrix, the order in which readPose takes them.
    out << fmt::format("{0}\n{1}\n{5}\n{2}\n{3}\n{4}\n{2} 0\n{3} 0\n{4} 0\n{5} 1\n", header.columns, header.rows,
                       row(0), row(1), row(2), row(3));
}

/// Of a position and of an intensity: a tenth of a millimetre, and a step finer than the 4096 of the intensities.
constexpr int PlacesOfCells = 4;

/// How many cells are written between two calls of `CellsWritten`.
constexpr size_t CellsPerRun = size_t(1) << 16;

void writePoints(std::ostream& out, std::span<const ScanPt> grid, const CellsWritten& written)
{
    // One coloured cell gives all lines of the scan seven numbers; otherwise each has four.
    const bool colored = std::ranges::any_of(grid, &ScanPt::hasColor);
    fmt::memory_buffer line;
    for (size_t first = 0; first < grid.size(); first += CellsPerRun) {
        // The last run may be shorter: 100000 cells give runs of 65536 and 34464.
        const auto run = grid.subspan(first, std::min(CellsPerRun, grid.size() - first));
        for (const ScanPt& cell : run) {
            line.clear();
            const auto& [x, y, z] = cell.position;
            const double intensity = double(cell.getIntensity()) / ScanPt::MaxIntensity;
            const auto shown = [](double value) { return Kw_1_1::figureValue(value, PlacesOfCells); };
            // An invalid cell still takes a line, since a reader tells column and row by counting
            // lines.
            if (cell.isValid())
                fmt::format_to(fmt::appender(line), "{:.{}f} {:.{}f} {:.{}f} {:.{}f}", shown(x), PlacesOfCells,
                               shown(y), PlacesOfCells, shown(z), PlacesOfCells, intensity, PlacesOfCells);
            else
                fmt::format_to(fmt::appender(line), "0 0 0 0.5");
            if (colored)
                fmt::format_to(fmt::appender(line), " {} {} {}", cell.color.r, cell.color.g, cell.color.b);
            line.push_back('\n');
            out.write(line.data(), std::streamsize(line.size()));
        }
        if (written)
            written(run.size());
    }
}

} // namespace

void writePtx(std::ostream& out, const ScanSources& scans, const CellsWritten& written)
{
    for (const auto& scan : scans) {
        if (!out)
            return;
        writeHeader(out, scan->header());
        writePoints(out, scan->readGrid(), written);
    }
}

void writePtx(const std::filesystem::path& file, const ScanSources& scans)
{
    // Clears what an earlier call left, which the message below would otherwise report.
    errno = 0;
    std::ofstream out(file, std::ios::binary);
    writePtx(out, scans);
    // Closing flushes the buffer, so the check must follow it to notice a late failure.
    out.close();
    // The stream keeps no reason; the system's is the latest one that it met, if any.
    if (!out)
        throw PointDataError(Yx::cannotBeWritten(file, errno ? std::system_category().message(errno) : ""));
}

} // namespace Yx
