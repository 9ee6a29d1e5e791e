#pragma once

#include "model/ExportSettings.h"
#include "model/Object.h"
#include "points/scan/ScanSource.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace Yx {

/// The names of export actions, as they are shown.
namespace ActionExport {
inline const String ExportScans = "Export Scans";
}

namespace IOMessages {
/// What an export has to tell, for a caller that wants it.
struct IOResult {
    String message;
};
} // namespace IOMessages

class ExportFile;

/// An unordered cloud, which has no grid: the points of its file, less what `origin` takes off them.
struct PlacedCloud {
    /// Whether a point of the scan, at its cell or at no cell, has been deleted.
    using Deleted = std::function<bool(size_t cell, const Vec3f& position)>;

    std::filesystem::path file;
    Vec3d<double> origin;
    Mat4d<double> pose;
    Deleted deleted;

    /// Whether its file gives the points colours.
    bool hasColor() const;
};

/// What the writers of a point format are given: gridded scans as they stand in the model, and unordered clouds.
struct ExportedScans {
    ScanSources grids;
    std::vector<PlacedCloud> clouds;
    /// Told of each batch of points that the clouds hand on, with its size, and of the cells that a writer of whole
    /// grids has written; the grids tell of their reading by themselves. May throw PointWorkCancelled.
    std::function<void(double points)> advance;
};

/// The two writers of scan points. Each throws ExportError or PointDataError.
void writeXyz(ExportFile& file, const ExportedScans& scans);
void writePtxFile(ExportFile& file, const ExportedScans& scans);

/// Writes the points of scans into a file, in global coordinates, one scan after another. The list holds PtReference
/// objects; each stands for the cells of its scan that it names, less the points that have been deleted from them.
/// Call it without any lock.
class ExportPoints {
public:
    ExportPoints(ExportSettings settings, SelectionList references)
        : m_settings(std::move(settings)), m_references(std::move(references))
    {}

    /// The point formats of `exportFormats()`.
    /// False, with a message to the user and to `failure` when there is one, when nothing could be written; the file
    /// that was there stays as it was then.
    bool exportData(const String& path, String formatId, bool append, std::shared_ptr<IOMessages::IOResult> failure,
                    std::shared_ptr<IOMessages::IOResult> warning);

private:
    ExportSettings m_settings;
    SelectionList m_references;
};

} // namespace Yx
