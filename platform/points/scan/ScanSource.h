#pragma once

#include "base/Mat4d.h"
#include "points/PointSource.h"
#include "points/scan/PreviewImage.h"
#include "points/scan/ScanPt.h"

#include <memory>
#include <vector>

namespace Yx {

struct ScanHeader {
    std::string name;
    int columns = 0, rows = 0;
    Mat4d<double> pose; ///< From the scanner's frame to map coordinates; rigid.

    size_t numCells() const { return size_t(columns) * size_t(rows); }
};

/// A gridded scan as a stream. Cells count column by column. Immutable, so any thread may read it.
class ScanSource {
public:
    /// Takes a run of cells, empty ones too. May be called from several threads at once.
    using Sink = std::function<void(size_t firstCell, std::span<const ScanPt> cells)>;

    explicit ScanSource(ScanHeader header) : m_header(std::move(header)) {}
    virtual ~ScanSource() = default;

    const ScanHeader& header() const { return m_header; }

    /// Hands each cell to `sink` once, in any order. Throws PointDataError, and lets the sink's exceptions pass.
    virtual void read(const Sink& sink) const = 0;
    /// A text that changes whenever the points do.
    virtual std::string identity() const = 0;

    std::vector<ScanPt> readGrid() const;

    /// The angles of the preview that the scan brings along; none for a scan without one. Cheap.
    virtual std::optional<ScanAngles> previewAngles() const { return std::nullopt; }
    /// Reads that preview, which takes far less than reading the scan.
    virtual std::optional<ScanPreview> readPreview() const { return std::nullopt; }

private:
    ScanHeader m_header;
};

using ScanSources = std::vector<std::shared_ptr<const ScanSource>>;

/// The measured points of some scans as one cloud.
class ScanPointSource : public PointSource {
public:
    /// One scan, in its own frame.
    explicit ScanPointSource(std::shared_ptr<const ScanSource> scan);
    /// Each scan at its pose, counted from the map position `origin`.
    ScanPointSource(const ScanSources& scans, const Vec3d<double>& origin);

    void read(const Sink& sink) const override;
    std::string identity() const override;

private:
    struct Part {
        std::shared_ptr<const ScanSource> scan;
        Mat4d<double> placement;
    };

    std::vector<Part> m_parts;
};

} // namespace Yx
