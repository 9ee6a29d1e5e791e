#pragma once

#include "points/scan/ScanSource.h"

#include <filesystem>
#include <functional>
#include <ostream>

namespace Yx {

/// Finds the scans of a PTX file. This reads the headers and counts the lines; the points are parsed, in parallel,
/// each time a scan is read. Points come in the scanner's frame, however the file states them.
/// Throws PointDataError, which names the file and the line, and PointWorkCancelled.
ScanSources openPtx(const std::filesystem::path& file, const PointProgress& progress = {});

/// Hears of each run of cells that has been written, with its length. What it throws ends the writing.
using CellsWritten = std::function<void(size_t cells)>;

/// Writes positions to a tenth of a millimetre. Holds one scan in memory at a time. Throws PointDataError.
void writePtx(const std::filesystem::path& file, const ScanSources& scans);
/// The same into a stream, which says whether all was written. Throws PointDataError when a scan cannot be read, and
/// lets what `written` throws pass.
void writePtx(std::ostream& out, const ScanSources& scans, const CellsWritten& written = {});

} // namespace Yx
