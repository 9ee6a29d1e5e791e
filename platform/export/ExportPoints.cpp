#include "export/ExportPoints.h"

#include "export/ExportFile.h"
#include "model/AppInterface.h"
#include "points/PlyFile.h"
#include "points/PointSource.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanSource.h"

#include <fmt/format.h>
#include <mutex>
#include <ranges>

namespace Yx {
namespace {

/// A scan as it stands in the model now: the cells that a reference names, without the points that have been deleted
/// or that lie outside the distances asked for.
class PlacedScan : public ScanSource {
public:
    using Deleted = std::function<bool(size_t cell, const Vec3f& position)>;

    PlacedScan(std::shared_ptr<const ScanSource> scan, const Mat4d<double>& pose, const Rect& referenced,
               std::pair<double, double> range, Deleted deleted)
        : ScanSource(withPose(scan->header(), pose)), m_scan(std::move(scan)), m_referenced(referenced), m_range(range),
          m_deleted(std::move(deleted))
    {}

    void read(const Sink& sink) const override
    {
        m_scan->read([&](size_t firstCell, std::span<const ScanPt> cells) {
            const auto isKept = [&](size_t i) {
                return isReferenced(firstCell + i) && isWithinRange(cells[i]) && !isDeleted(firstCell + i, cells[i]);
            };
            const auto all = std::views::iota(size_t(0), cells.size());
            if (std::ranges::all_of(all, isKept))
                return sink(firstCell, cells);
            std::vector<ScanPt> kept(cells.begin(), cells.end());
            for (const size_t i : all) {
                if (!isKept(i))
                    kept[i] = {};
            }
            sink(firstCell, kept);
        });
    }

    std::string identity() const override { return m_scan->identity(); }

private:
    static ScanHeader withPose(ScanHeader header, const Mat4d<double>& pose)
    {
        header.pose = pose;
        return header;
    }

    bool isWithinRange(const ScanPt& cell) const
    {
        if (!cell.isValid())
            return true;
        const double distance = Vec3d<double>(cell.position).length();
        return distance >= m_range.first && distance <= m_range.second;
    }

    /// Cells count column by column.
    bool isReferenced(size_t index) const
    {
        const auto rows = size_t(header().rows);
        return m_referenced.contains({int(index / rows), int(index % rows)});
    }

    bool isDeleted(size_t index, const ScanPt& cell) const
    {
        return m_deleted && cell.isValid() && m_deleted(index, cell.position);
    }

    std::shared_ptr<const ScanSource> m_scan;
    Rect m_referenced;
    std::pair<double, double> m_range;
    Deleted m_deleted;
};

/// An unordered cloud, which has no grid: the points of its file, less what `origin` takes off them.
struct PlacedCloud {
    std::filesystem::path file;
    Vec3d<double> origin;
    Mat4d<double> pose;
    PlacedScan::Deleted deleted;
};

/// "x y z r g b" a line, in the order in which the points are read; each batch is written whole.
class XyzWriter {
public:
    explicit XyzWriter(ExportFile& file) : m_file(file) {}

    void write(const ScanSource& scan)
    {
        const Mat4d<double>& pose = scan.header().pose;
        const MapColor greys;
        scan.read([&](size_t, std::span<const ScanPt> cells) {
            fmt::memory_buffer lines;
            for (const ScanPt& cell : cells) {
                if (cell.isValid())
                    addLine(lines, pose.transformPoint(Vec3d<double>(cell.position)), greys.getColor(cell));
            }
            flush(lines);
        });
    }

    void write(const PlacedCloud& cloud)
    {
        PlySource(cloud.file).read([&](std::span<const SourcePoint> batch, double) {
            fmt::memory_buffer lines;
            for (const SourcePoint& point : batch) {
                const Vec3d<double> local = point.position - cloud.origin;
                const bool isFinite = std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z);
                if (isFinite && !(cloud.deleted && cloud.deleted(PtDataScan::NoPoint, Vec3f(local))))
                    addLine(lines, cloud.pose.transformPoint(local), point.color);
            }
            flush(lines);
        });
    }

private:
    static void addLine(fmt::memory_buffer& lines, const Vec3d<double>& p, const Rgb8& color)
    {
        fmt::format_to(fmt::appender(lines), "{:.4f} {:.4f} {:.4f} {} {} {}\n", p.x, p.y, p.z, color.r, color.g,
                       color.b);
    }

    /// Sources may hand on their batches on several threads at once. A failed write ends the reading.
    void flush(const fmt::memory_buffer& lines)
    {
        const std::scoped_lock lock(m_lock);
        m_file.stream().write(lines.data(), std::streamsize(lines.size()));
        m_file.check();
    }

    ExportFile& m_file;
    std::mutex m_lock;
};

} // namespace

bool ExportPoints::exportData(const String& path, String formatId, bool, std::shared_ptr<IOMessages::IOResult> failure,
                              std::shared_ptr<IOMessages::IOResult>)
{
    try {
        if (formatId != "ptx" && formatId != "xyz_ascii")
            throw ExportError("Scans cannot be exported as \"" + formatId.utf8() + "\".");
        ScanSources scans;
        std::vector<PlacedCloud> clouds;
        for (const auto& object : m_references) {
            const auto* reference = dynamicCast<PtReference>(object.get());
            const auto points = reference ? reference->getPointSet() : nullptr;
            const auto scan = points ? points->getContainer() : nullptr;
            if (scan && points->getSource())
                scans.push_back(std::make_shared<PlacedScan>(points->getSource(), scan->calcTrafoTo(nullptr),
                                                             reference->getSelectionData()->getRect(), m_settings.range,
                                                             scan->getDeletedSourcePoints()));
            else if (scan && scan->isPointCloud())
                clouds.push_back({scan->get(scan->SourceFile).path(), scan->get(scan->SourceOrigin),
                                  scan->calcTrafoTo(nullptr), scan->getDeletedSourcePoints()});
        }
        // A PTX file holds grids only.
        if (formatId == "ptx" && !clouds.empty()) {
            if (scans.empty())
                throw ExportError(
                    "A PTX file holds gridded scans only, and the view shows unordered point clouds alone.");
            theApp()->informUser("A PTX file holds gridded scans only, so the unordered point clouds are left out.");
            clouds.clear();
        }
        if (scans.empty() && clouds.empty())
            throw ExportError("None of the scans has points to export.");

        ExportFile file(path.path());
        if (formatId == "ptx") {
            writePtx(file.stream(), scans);
        } else {
            XyzWriter writer(file);
            for (const auto& scan : scans)
                writer.write(*scan);
            for (const auto& cloud : clouds)
                writer.write(cloud);
        }
        file.finish();
        return true;
    } catch (const ExportError& error) {
        if (failure)
            failure->message = error.what();
        theApp()->informUser(error.what());
    } catch (const PointDataError& error) {
        if (failure)
            failure->message = error.what();
        theApp()->informUser(error.what());
    } catch (const std::bad_alloc&) {
        theApp()->informUser("There is not enough memory to export " + path + ".");
    }
    return false;
}

} // namespace Yx
