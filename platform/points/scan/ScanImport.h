#pragma once

#include "model/ModelContext.h"
#include "points/scan/PtSetObject.h"
#include "points/site/SampleSite.h"

// Brings points into a model. Call these without any lock, on any thread. They do all their work before they touch the
// model, so when they throw (PointDataError, PointWorkCancelled, std::bad_alloc) it is as it was.
//
// The first points that come into an empty model with map coordinates move the model's root there, so that the views
// work with small numbers. Whatever the root's place, `calcTrafoTo(nullptr)` gives map coordinates.

namespace Yx {

struct ScanImportOptions {
    /// Several scans that each get a database of their own take ChunkedPoints in place of Chunked.
    OctreeKind octree = OctreeKind::Chunked;
    /// Gridded scans go into one project point cloud, if the model has none yet, instead of each into a database of
    /// its own. They cannot be moved, hidden or removed one by one there.
    bool projectCloud = false;
    /// Loads the grids beside the octrees, at 16 bytes a cell.
    bool loadGrids = false;
    PointProgress progress;
};

/// Each returns the new folder below the model's root, which holds the scans.
SmartPtr<PtSetFolder> importPtx(ModelContext& model, const std::filesystem::path& file,
                                const ScanImportOptions& options = {});
/// The cloud becomes the project point cloud if the model has no points yet, and else gets a database of its own.
SmartPtr<PtSetFolder> importPly(ModelContext& model, const std::filesystem::path& file,
                                const ScanImportOptions& options = {});
/// The extensions of the files that importScanFile reads, in lower case and with their dot.
std::vector<std::string> scanFileExtensions();
/// One of the two above, by the file's extension.
SmartPtr<PtSetFolder> importScanFile(ModelContext& model, const std::filesystem::path& file,
                                     const ScanImportOptions& options = {});
/// The folder's frame is that of SiteGeometry, so fitted objects can be put into it as they are.
SmartPtr<PtSetFolder> importSampleSite(ModelContext& model, const SampleSiteOptions& site = {},
                                       const ScanImportOptions& options = {});

/// Adds a loaded photo below the root. `pose` leads to model coordinates; the lens is in the field PtSetObject::Camera.
SmartPtr<PtSetObject> importPhoto(ModelContext& model, const std::filesystem::path& file,
                                  const Mat4d<double>& pose = {});

} // namespace Yx
