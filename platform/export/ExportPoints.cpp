#include "export/ExportPoints.h"

#include "base/FieldFigure.h"

#include "export/ExportFile.h"
#include "export/ExportFormats.h"
#include "model/AppInterface.h"
#include "points/HeightTint.h"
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

/// A tenth of a millimetre, finer than any scanner measures.
constexpr int PlacesOfPositions = 4;

/// How much of an export is done, told to the application whenever another hundredth is; the export stops with
/// PointWorkCancelled when the user asks to cancel it. Any thread.
class ExportProgress {
public:
    ExportProgress(String task, double total) : m_task(std::move(task)), m_total(std::max(total, 1.0)) {}

    /// `amount` counts in the units of the total.
    void advance(double amount) const
    {
        const std::scoped_lock lock(m_lock);
        m_done += amount;
        const auto hundredths = int(std::min(m_done / m_total, 1.0) * 100);
        if (hundredths != m_told) {
            m_told = hundredths;
            theApp()->showProgress(m_task, hundredths / 100.0);
        }
        if (theApp()->isCancelRequested())
            throw PointWorkCancelled();
    }

private:
    const String m_task;
    const double m_total;
    mutable std::mutex m_lock;
    mutable double m_done = 0;
    mutable int m_told = -1;
};

/// A scan as it stands in the model now: the cells that a reference names, without the points that have been deleted
/// or that lie outside the distances asked for.
class PlacedScan : public ScanSource {
public:
    using Deleted = PlacedCloud::Deleted;

    PlacedScan(std::shared_ptr<const ScanSource> scan, const Mat4d<double>& pose, const Rect& referenced,
               std::pair<double, double> range, Deleted deleted, const ExportProgress& progress)
        : ScanSource(withPose(scan->header(), pose)), m_scan(std::move(scan)), m_referenced(referenced), m_range(range),
          m_deleted(std::move(deleted)), m_progress(progress)
    {}

    void read(const Sink& sink) const override
    {
        m_scan->read([&](size_t firstCell, std::span<const ScanPt> cells) {
            const auto isKept = [&](size_t i) {
                return isReferenced(firstCell + i) && isWithinRange(cells[i]) && !isDeleted(firstCell + i, cells[i]);
            };
            const auto all = std::views::iota(size_t(0), cells.size());
            if (std::ranges::all_of(all, isKept)) {
                sink(firstCell, cells);
            } else {
                std::vector<ScanPt> kept(cells.begin(), cells.end());
                for (const size_t i : all) {
                    if (!isKept(i))
                        kept[i] = {};
                }
                sink(firstCell, kept);
            }
            m_progress.advance(double(cells.size()));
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
    const ExportProgress& m_progress;
};

/// "x y z r g b" a line, in the order in which the points are read; each batch is written whole. The colour columns
/// are left out when no scan has colours; a cloud without them, beside scans that have them, is given the tint of
/// its heights that the views draw it in.
class XyzWriter {
public:
    XyzWriter(ExportFile& file, const ExportedScans& scans) : m_file(file), m_progress(scans.advance)
    {
        m_withColors = !scans.grids.empty() ||
                       std::ranges::any_of(scans.clouds, [](const PlacedCloud& cloud) { return cloud.hasColor(); });
    }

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
        const PlySource source(cloud.file);
        const bool hasColor = source.hasColor();
        const auto [low, high] = m_withColors && !hasColor ? heightsOf(source) : std::pair(0.0, 0.0);
        source.read([&](std::span<const SourcePoint> batch, double) {
            fmt::memory_buffer lines;
            for (const SourcePoint& point : batch) {
                const Vec3d<double> local = point.position - cloud.origin;
                if (local.isFinite() && !(cloud.deleted && cloud.deleted(PtDataScan::NoPoint, Vec3f(local)))) {
                    const Rgb8 color = hasColor ? point.color : tintForHeight(point.position.z, low, high);
                    addLine(lines, cloud.pose.transformPoint(local), color);
                }
            }
            flush(lines);
            if (m_progress)
                m_progress(double(batch.size()));
        });
    }

private:
    /// The lowest and highest point of a cloud, between which the views spread their tint.
    static std::pair<double, double> heightsOf(const PointSource& source)
    {
        std::mutex lock;
        double low = std::numeric_limits<double>::infinity(), high = -low;
        source.read([&](std::span<const SourcePoint> batch, double) {
            const std::scoped_lock locked(lock);
            for (const SourcePoint& point : batch) {
                if (point.position.isFinite())
                    low = std::min(low, point.position.z), high = std::max(high, point.position.z);
            }
        });
        return {low, high};
    }

    void addLine(fmt::memory_buffer& lines, const Vec3d<double>& p, const Rgb8& color) const
    {
        const auto shown = [](double value) { return figureValue(value, PlacesOfPositions); };
        fmt::format_to(fmt::appender(lines), "{:.{}f} {:.{}f} {:.{}f}", shown(p.x), PlacesOfPositions, shown(p.y),
                       PlacesOfPositions, shown(p.z), PlacesOfPositions);
        if (m_withColors)
            fmt::format_to(fmt::appender(lines), " {} {} {}", color.r, color.g, color.b);
        lines.push_back('\n');
    }

    /// Sources may hand on their batches on several threads at once. A failed write ends the reading.
    void flush(const fmt::memory_buffer& lines)
    {
        const std::scoped_lock lock(m_lock);
        m_file.stream().write(lines.data(), std::streamsize(lines.size()));
        m_file.check();
    }

    ExportFile& m_file;
    const std::function<void(double)>& m_progress;
    bool m_withColors = true;
    std::mutex m_lock;
};

/// The points of a cloud, as its file says; an estimate for the progress.
double pointCountOf(const PlacedCloud& cloud)
{
    return double(PlySource(cloud.file).vertexCount());
}

} // namespace

bool PlacedCloud::hasColor() const
{
    return PlySource(file).hasColor();
}

void writeXyz(ExportFile& file, const ExportedScans& scans)
{
    XyzWriter writer(file, scans);
    for (const auto& scan : scans.grids)
        writer.write(*scan);
    for (const auto& cloud : scans.clouds)
        writer.write(cloud);
}

void writePtxFile(ExportFile& file, const ExportedScans& scans)
{
    writePtx(file.stream(), scans.grids, [&](size_t cells) {
        if (scans.advance)
            scans.advance(double(cells));
    });
}

bool ExportPoints::exportData(const String& path, String formatId, bool, std::shared_ptr<IOMessages::IOResult> failure,
                              std::shared_ptr<IOMessages::IOResult>)
{
    const auto tell = [&](const std::string& message) {
        if (failure)
            failure->message = message;
        theApp()->informUser(message);
    };
    try {
        const ExportFormat* format = findExportFormat(formatId.utf8(), ExportKind::Scans);
        if (!format)
            throw ExportError("Scans cannot be exported as \"" + formatId.utf8() + "\".");
        struct Grid {
            std::shared_ptr<const ScanSource> source;
            Mat4d<double> pose;
            Rect referenced;
            PlacedCloud::Deleted deleted;
        };
        std::vector<Grid> grids;
        ExportedScans scans;
        for (const auto& object : m_references) {
            const auto* reference = dynamicCast<PtReference>(object.get());
            const auto points = reference ? reference->getPointSet() : nullptr;
            const auto scan = points ? points->getContainer() : nullptr;
            if (scan && points->getSource())
                grids.push_back({points->getSource(), scan->calcTrafoTo(nullptr),
                                 reference->getSelectionData()->getRect(), scan->getDeletedSourcePoints()});
            else if (scan && scan->isPointCloud())
                scans.clouds.push_back({scan->get(scan->SourceFile).path(), scan->get(scan->SourceOrigin),
                                        scan->calcTrafoTo(nullptr), scan->getDeletedSourcePoints()});
        }
        const std::string label = fmt::format("A {} file", format->label);
        if (format->gridsOnly && !scans.clouds.empty()) {
            if (grids.empty())
                throw ExportError(label +
                                  " holds gridded scans only, and the view shows unordered point clouds alone.");
            theApp()->informUser(label + " holds gridded scans only, so the unordered point clouds are left out.");
            scans.clouds.clear();
        }
        if (grids.empty() && scans.clouds.empty())
            throw ExportError("None of the scans has points to export.");

        // A writer of whole grids goes over each cell twice: as it reads the grid, and as it writes it.
        const double passesOverACell = format->writesWholeGrids ? 2 : 1;
        double total = 0;
        for (const Grid& grid : grids)
            total += passesOverACell * double(grid.source->header().numCells());
        for (const PlacedCloud& cloud : scans.clouds)
            total += pointCountOf(cloud);
        const ExportProgress progress(m_settings.actionName, total);
        for (Grid& grid : grids)
            scans.grids.push_back(std::make_shared<PlacedScan>(grid.source, grid.pose, grid.referenced,
                                                               m_settings.range, std::move(grid.deleted), progress));
        scans.advance = [&progress](double amount) { progress.advance(amount); };

        ExportFile file(path.path());
        format->scanWriter(file, scans);
        file.finish();
        return true;
    } catch (const ExportError& error) {
        tell(error.what());
    } catch (const PointDataError& error) {
        tell(error.what());
    } catch (const PointWorkCancelled&) {
        // The user asked for it; the file that was there stays.
    } catch (const std::bad_alloc&) {
        theApp()->informUser("There is not enough memory to export " + path + ".");
    }
    return false;
}

} // namespace Yx
