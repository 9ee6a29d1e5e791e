#pragma once

#include "model/ExportSettings.h"
#include "model/Object.h"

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

/// Writes the points of scans into a file, in global coordinates, one scan after another. The list holds PtReference
/// objects; each stands for the cells of its scan that it names, less the points that have been deleted from them.
/// Call it without any lock.
class ExportPoints {
public:
    ExportPoints(ExportSettings settings, SelectionList references)
        : m_settings(std::move(settings)), m_references(std::move(references))
    {}

    /// Formats "ptx", a section for each gridded scan, and "xyz_ascii", "x y z r g b" a line, unordered clouds too.
    /// False, with a message to the user and to `failure` when there is one, when nothing could be written; the file
    /// that was there stays as it was then.
    bool exportData(const String& path, String formatId, bool append, std::shared_ptr<IOMessages::IOResult> failure,
                    std::shared_ptr<IOMessages::IOResult> warning);

private:
    ExportSettings m_settings;
    SelectionList m_references;
};

} // namespace Yx
