/*
 * Turns the stored fields of a scan into live data: its point set, its own or the shared project
 * database, and its loaded grid. What is read from a source is kept under the source's key, so the
 * scans of one file or site share one reading, and the first scan of a project cloud builds it for
 * the rest. For scans that come from a model file, copies and sample rays are also counted against
 * limits, and going over one throws PointDataError.
 */
#include "points/scan/ScanOpener.h"

#include "model/Models.h"
#include "points/OctreeCache.h"
#include "points/PlyFile.h"
#include "points/legacy/LegacyOctreeBuilder.h"
#include "points/scan/PhotoData.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanDataRepository.h"
#include "points/site/SampleSite.h"
#include "storage/ImageIO.h"

#include <deque>
#include <fmt/format.h>

namespace Yx {
namespace {

using DataBase = ScanPointOctDataBase;

// One limit for all openers, atomic so that it can be set while others read it.
std::atomic<uint64_t> s_mostSiteRays = ScanOpener::UsualMostSiteRays;

/// A cloud counted from another origin.
class ShiftedSource : public PointSource {
public:
    // Keeps a reference, so the source must outlive this object.
    ShiftedSource(const PointSource& source, const Vec3d<double>& origin) : m_source(source), m_origin(origin) {}

    void read(const Sink& sink) const override
    {
        m_source.read([&](std::span<const SourcePoint> batch, double share) {
            std::vector<SourcePoint> shifted(batch.begin(), batch.end());
            for (SourcePoint& point : shifted)
                point.position -= m_origin;
            sink(shifted, share);
        });
    }

    std::string identity() const override
    {
        // The origin is part of the identity, since the same file counted from elsewhere gives
        // other coordinates.
        return fmt::format("{} from {} {} {}", m_source.identity(), m_origin.x, m_origin.y, m_origin.z);
    }
    bool hasColor() const override { return m_source.hasColor(); }

private:
    const PointSource& m_source;
    Vec3d<double> m_origin;
};

/// What to make of some points.
struct Order {
    DataBase::Kind kind;
    OctreeKind octree;
    const PointProgress& progress;

    bool isLegacy() const { return octree == OctreeKind::Legacy || octree == OctreeKind::LegacyShuffled; }

    SmartPtr<DataBase> buildLegacy(std::span<const LegacyOctreeInput> inputs) const
    {
        // Taken first, as a chunked octree's: should the files change meanwhile, the deletions kept for them go.
        std::string identity;
        for (const LegacyOctreeInput& input : inputs)
            identity += input.points->identity() + "\n";
        auto dataBase =
            make<DataBase>(kind, buildLegacyOctree(inputs, {.groupedByScan = octree == OctreeKind::Legacy}, progress));
        dataBase->setSourceIdentity(std::move(identity));
        return dataBase;
    }

    SmartPtr<DataBase> build(const PointSource& points) const
    {
        if (isLegacy())
            return buildLegacy({{{&points}}});
        const LeafKind leaves = octree == OctreeKind::ChunkedPoints ? LeafKind::OctantPath : LeafKind::Solid;
        return make<DataBase>(kind, openOctree(points, {.leaves = leaves, .progress = progress}));
    }
};

double measureAngleIncrement(const ScanSource& scan)
{
    const ScanHeader& header = scan.header();
    // Reads the whole grid to fit it, so it is called for legacy octrees only. A whole turn over
    // 5000 columns gives about 0.00126.
    return std::abs(ScanAngles::fit({header.columns, header.rows}, scan.readGrid()).horizontalSpan) / header.columns;
}

SmartPtr<DataBase> buildOfScan(const std::shared_ptr<const ScanSource>& scan, const Order& order)
{
    const ScanPointSource points(scan);
    return order.isLegacy() ? order.buildLegacy({{{&points, {{}, measureAngleIncrement(*scan)}}}})
                            : order.build(points);
}

SmartPtr<DataBase> buildOfScans(const ScanSources& scans, const Vec3d<double>& origin, const Order& order)
{
    if (!order.isLegacy())
        return order.build(ScanPointSource(scans, origin));

    // The inputs hold pointers to these sources. A deque leaves its elements in place as it grows
    // at the end, where a vector would move them.
    std::deque<ScanPointSource> points;
    std::vector<LegacyOctreeInput> inputs;
    for (const auto& scan : scans)
        inputs.push_back({&points.emplace_back(ScanSources{scan}, origin),
                          {scan->header().pose.getTranslation() - origin, measureAngleIncrement(*scan)}});
    return order.buildLegacy(inputs);
}

/// 0, which the site refuses, for what is out of range.
uint64_t sitePointsOf(const PtSetObject& scan)
{
    const double points = scan.get(scan.SitePoints);
    // A NaN fails the comparisons and also ends as 0. The range is checked before the cast, which
    // is undefined for values that the integer cannot hold.
    return points >= 0 && points <= double(SampleSiteOptions::MaxPoints) ? uint64_t(points) : 0;
}

/// A model has one project point cloud. The scans of a second get databases of their own, as they would on import.
void leaveProjectCloud(PtSetObject& scan)
{
    scan.set(scan.HasProjectDataBase, false);
    scan.set(scan.HasOwnDataBase, true);
    scan.setManipulatorSupportFlgs(ManipulatorSupport::Move | ManipulatorSupport::Rotate);
    if (!scan.isPointCloud() && OctreeKind(scan.get(scan.Octree)) == OctreeKind::Chunked)
        scan.set(scan.Octree, int(OctreeKind::ChunkedPoints));
}

SmartPtr<DataBase> buildOfCloud(const PlySource& points, const Vec3d<double>& origin, const Order& order)
{
    // A zero origin needs no copied batches, and the cloud keeps the file's plain identity.
    return origin == Vec3d<double>() ? order.build(points) : order.build(ShiftedSource(points, origin));
}

} // namespace

void ScanOpener::setMostSiteRays(uint64_t rays)
{
    s_mostSiteRays = rays;
}

/// One source has one key, however it is spelt.
ScanOpener::Key ScanOpener::keyOf(const PtSetObject& scan)
{
    if (scan.get(scan.Source) == scan.SampleSite)
        return {scan.SampleSite, {}, sitePointsOf(scan), scan.get(scan.SiteStations)};
    std::error_code ignored;
    // The scan's index is left out, so that the scans of one file share what was read from it. The
    // error code keeps a path that cannot be resolved from throwing here.
    return {scan.get(scan.Source), std::filesystem::weakly_canonical(scan.get(scan.SourceFile).path(), ignored), 0, 0};
}

void ScanOpener::chargeRays(double rays)
{
    // The rays add up over the opener's life, in double, so that a large sum cannot wrap round.
    // With any other trust nothing is added.
    if (m_trust == Trust::ModelFile && (m_rays += rays) > double(s_mostSiteRays))
        throw PointDataError("The file asks for a larger sample site than a model file may.");
}

void ScanOpener::chargeCopy(const PtSetObject& scan, bool wholeSource)
{
    if (m_trust != Trust::ModelFile)
        return;
    const int source = scan.get(scan.Source);
    if (source == scan.SampleSite) {
        // A single station is taken from the scan's point set, so that must be set before this is
        // called for a site.
        for (const auto& station : wholeSource ? sourcesOf(scan) : ScanSources{scan.getPointSet()->getSource()})
            chargeRays(double(station->header().numCells()));
    }
    if (!countCopy(scan, wholeSource))
        throw PointDataError("The file holds too many copies of this scan.");
}

bool ScanOpener::countCopy(const PtSetObject& scan, bool wholeSource)
{
    const int source = scan.get(scan.Source);
    // -1 stands for the whole source and differs from the index of any of its scans. Two stations
    // of one site are thus counted apart, and a project cloud of both is counted under its own
    // entry.
    const int part =
        wholeSource || source == scan.PlyFile || source == scan.PhotoFile ? -1 : scan.get(scan.SourceIndex);
    return ++m_copies[{keyOf(scan), part}] <= MostCopiesOfAScan;
}

// Counts what `open` would charge for this scan, without opening anything: a photo's image, an own
// database, the project cloud at the first scan that asks for it, and a loaded grid. A PTX scan
// with its own database and a loaded grid thus counts twice. The result is false at the first
// count over the limit.
bool ScanOpener::countCopiesOf(const PtSetObject& scan)
{
    if (scan.get(scan.Source) == scan.PhotoFile && !countCopy(scan, false))
        return false;
    bool own = scan.get(scan.HasOwnDataBase), project = scan.get(scan.HasProjectDataBase);
    // A second project cloud becomes scans of their own, as `open` makes it.
    if (project && m_projectCounted && m_projectKey != keyOf(scan))
        project = false, own = true;
    if (own && !countCopy(scan, false))
        return false;
    if (project && !m_projectCounted) {
        m_projectCounted = true;
        m_projectKey = keyOf(scan);
        if (!countCopy(scan, true))
            return false;
    }
    return !scan.get(scan.Loaded) || scan.isPointCloud() || countCopy(scan, false);
}

const PtSetObject* ScanOpener::firstRefusedCopy(const MutableObjectList<PtSetObject>& scans)
{
    // A fresh opener starts its counts at zero, so they cover this list alone, in its order.
    ScanOpener opener(Trust::ModelFile);
    for (const auto& scan : scans) {
        if (scan->get(scan->Source) != PtSetObject::NoSource && !opener.countCopiesOf(*scan))
            return scan.get();
    }
    return nullptr;
}

void ScanOpener::open(PtSetObject& scan, const PointProgress& progress)
{
    // The point set comes first, because a single scan's database and its charges take their
    // source from it.
    scan.setPointSet(openPointSet(scan));
    // This has to precede the tests of the two database fields, because leaving the project cloud
    // changes both.
    if (m_trust == Trust::ModelFile && scan.get(scan.HasProjectDataBase) && isProjectCloudTaken(scan))
        leaveProjectCloud(scan);
    if (scan.get(scan.HasOwnDataBase))
        scan.setOwnDataBase(openDataBase(scan, false, progress));
    if (scan.get(scan.HasProjectDataBase)) {
        // The first scan builds the cloud, and those after it are given the same one. The key is
        // noted after the build has succeeded.
        if (!m_project) {
            m_project = openDataBase(scan, true, progress);
            m_projectKey = keyOf(scan);
        }
        scan.setProjectDataBase(m_project);
    }
    if (scan.get(scan.Loaded) && !scan.isPointCloud()) {
        chargeCopy(scan, false);
        scan.loadOrThrow();
    }
    reportProgress(progress, 1);
}

bool ScanOpener::isProjectCloudTaken(const PtSetObject& scan) const
{
    const auto repository = ScanDataRepository::of(Models::theContext());
    // Once this opener has built a cloud, scans of the same source may still join it. Before that,
    // it counts whether the current model already has one.
    return m_project ? m_projectKey != keyOf(scan) : repository && repository->getSpatialDB();
}

const ScanSources& ScanOpener::sourcesOf(const PtSetObject& scan, const PointProgress& progress)
{
    // An empty entry means that the source has not been read. If reading throws, the entry stays
    // empty and the next call tries again.
    ScanSources& sources = m_sources[keyOf(scan)];
    if (!sources.empty())
        return sources;
    if (scan.get(scan.Source) == scan.PtxFile)
        return sources = openPtx(scan.get(scan.SourceFile).path(), progress);
    const SampleSiteOptions site{sitePointsOf(scan), scan.get(scan.SiteStations)};
    // Charged before the site is scanned, so that a refusal comes ahead of that work. A negative
    // number of stations must not lower the sum.
    chargeRays(std::max(site.stations, 0) * SampleSiteOptions::TrialRays);
    return sources = scanSampleSite(site);
}

const PlySource& ScanOpener::pointsOf(const PtSetObject& scan, const std::filesystem::path& typed)
{
    auto& points = m_clouds[keyOf(scan)];
    // The typed path matters at the first successful call for a key; later calls get the source
    // that is already there.
    if (!points)
        points = std::make_unique<const PlySource>(typed.empty() ? scan.get(scan.SourceFile).path() : typed);
    return *points;
}

SmartPtr<PointSet> ScanOpener::openPointSet(PtSetObject& scan)
{
    const std::filesystem::path file = scan.get(scan.SourceFile).path();
    switch (scan.get(scan.Source)) {
    case PtSetObject::PlyFile: return make<ScanDataXYZ>(nullptr);
    case PtSetObject::PhotoFile: {
        // Counted before the image is loaded, so that a refused copy costs no decoding.
        chargeCopy(scan, false);
        const auto image = ImageIO::loadImage(file);
        if (!image)
            throw PointDataError(fmt::format("{} cannot be read as a picture.", file.string()));
        const SmartPtr<PhotoCamera> camera = scan.field(scan.Camera);
        return make<PhotoData>(image, camera ? camera : make<PhotoCamera>());
    }
    case PtSetObject::PtxFile:
    case PtSetObject::SampleSite: {
        const ScanSources& sources = sourcesOf(scan);
        // Indices start at 0 while the message counts from 1: of 3 scans, index 3 is refused as
        // scan 4.
        if (scan.getScanId() >= sources.size())
            throw PointDataError(fmt::format("{} has no scan {}.", file.empty() ? "The sample site" : file.string(),
                                             scan.getScanId() + 1));
        return make<ScanDataXYZ>(sources[scan.getScanId()]);
    }
    default: throw PointDataError("The scan's source is of an unknown kind.");
    }
}

SmartPtr<DataBase> ScanOpener::openDataBase(const PtSetObject& scan, bool project, const PointProgress& progress)
{
    chargeCopy(scan, project);
    const Order order{project ? DataBase::Kind::Project : DataBase::Kind::Scan, OctreeKind(scan.get(scan.Octree)),
                      progress};
    if (scan.isPointCloud())
        return buildOfCloud(pointsOf(scan), scan.get(scan.SourceOrigin), order);
    // A photo has no list of scans to gather, so even its project cloud is built from its own
    // point set below.
    if (project && scan.get(scan.Source) != scan.PhotoFile)
        return buildOfScans(sourcesOf(scan), scan.get(scan.SourceOrigin), order);
    return buildOfScan(scan.getPointSet()->getSource(), order);
}

} // namespace Yx
