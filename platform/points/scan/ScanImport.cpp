#include "points/scan/ScanImport.h"

#include "model/DlgBase.h"
#include "model/ModelOrigin.h"
#include "model/RootObject.h"
#include "points/PlyFile.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/ScanDataRepository.h"
#include "points/scan/ScanOpener.h"
#include "storage/Files.h"

#include <tbb/task_arena.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;
using Scans = MutableObjectList<PtSetObject>;

/// Of records that follow those that the header counts: after the points, or after the records of whatever element
/// the header counts last, such as faces, which the scan does not show.
String leftOverSentence(const std::filesystem::path& file, const PlySource& points, const std::string& leftOver)
{
    const String shown = "The scan of " + String::fromPath(file) + " shows the " +
                         std::to_string(points.vertexCount()) + " points that its header counts";
    if (const std::string last = points.lastRecords(); !last.empty())
        return shown + ". After the " + last + " that the header counts, the file holds " + leftOver +
               ", which the header does not count.";
    return shown + ", not " + leftOver + ", which the header does not count.";
}

Point firstPointOf(const PointSource& source)
{
    // One thread meets the same point first each time, and the cache is keyed by what comes of it.
    struct Found {
        Point position;
    };
    try {
        tbb::task_arena(1).execute([&] {
            source.read([](std::span<const SourcePoint> batch, double) {
                for (const SourcePoint& point : batch)
                    if (point.position.isFinite() && point.position != Point())
                        throw Found{point.position};
            });
        });
    } catch (const Found& found) {
        return found.position;
    }
    return {};
}

PointProgress partOf(const PointProgress& whole, double start, double share)
{
    return [=](double fraction) { return !whole || whole(std::min(start + share * fraction, 1.0)); };
}

SmartPtr<PtSetObject> describe(PtSetObject::SourceType type, const std::filesystem::path& file = {})
{
    auto scan = make<PtSetObject>();
    scan->setLayer(ObjName::Workspace);
    scan->set(PtSetObject::Source, type);
    if (!file.empty()) {
        scan->setName(String::fromPath(file.stem()));
        scan->set(PtSetObject::SourceFile, String::fromPath(std::filesystem::absolute(file)));
    }
    return scan;
}

/// One import on its way into a model. Its folder's frame is the map's, counted from `origin`.
class Import {
public:
    Import(ModelContext& model, const String& name, const ScanImportOptions& options)
        : m_model(model), m_current(&model), m_options(options)
    {
        m_folder->setName(name);
    }

    /// `sourceOrigin` is where on the map the scans' poses count from.
    SmartPtr<PtSetFolder> addGridded(const PtSetObject& pattern, const Point& sourceOrigin, double openingShare)
    {
        const ScanSources& sources = m_opener.sourcesOf(pattern, partOf(m_options.progress, 0, openingShare));
        const Point origin = originNear(sources.front()->header().pose.getTranslation());
        const bool withOctree = m_options.octree != OctreeKind::None;
        const bool project = withOctree && m_options.projectCloud && !projectCloud();
        // Where scans overlap, the large solid leaves of a far one would bury the detail of a near one.
        const bool overlapping = !project && sources.size() > 1 && m_options.octree == OctreeKind::Chunked;
        const OctreeKind octree = overlapping ? OctreeKind::ChunkedPoints : m_options.octree;

        Scans scans;
        for (const auto& source : sources) {
            const auto scan = duplicateOf(pattern);
            scan->setName(source->header().name);
            scan->setDTrafoOut(source->header().pose * Mat4d<double>::translation(-origin));
            scan->set(PtSetObject::ProjectPlacement, *scan->getDTrafoIn());
            scan->set(PtSetObject::SourceIndex, int(scans.size()));
            scan->set(PtSetObject::SourceOrigin, origin);
            scan->set(PtSetObject::Octree, int(octree));
            scan->set(PtSetObject::Loaded, m_options.loadGrids || !withOctree);
            scan->set(project ? PtSetObject::HasProjectDataBase : PtSetObject::HasOwnDataBase, withOctree);
            scans.push_back(scan);
        }

        // The first scan of a project cloud builds it for all.
        const double each = (1 - openingShare) / double(project ? 1 : scans.size());
        for (size_t i = 0; i < scans.size(); ++i)
            m_opener.open(*scans[i], partOf(m_options.progress, openingShare + each * double(i), each));

        std::scoped_lock lock(commitLock());
        if (project && projectCloud())
            throw PointDataError("The model has got another project point cloud meanwhile.");
        return commit(scans, sourceOrigin + origin);
    }

    SmartPtr<PtSetFolder> addCloud(const std::filesystem::path& file)
    {
        if (m_options.octree == OctreeKind::None)
            throw PointDataError(file.string() + " has no grid, so it cannot be shown without an octree.");
        const auto cloud = describe(PtSetObject::PlyFile, file);
        // The octree's build reads the points through the same source, which so finds what follows them on its way.
        const PlySource& points = m_opener.pointsOf(*cloud, file);
        const Point origin = originNear(firstPointOf(points));
        cloud->set(PtSetObject::SourceOrigin, origin);
        cloud->set(PtSetObject::Octree, int(m_options.octree));
        cloud->set(PtSetObject::HasOwnDataBase, true);
        m_opener.open(*cloud, m_options.progress);

        SmartPtr<PtSetFolder> folder;
        {
            std::scoped_lock lock(commitLock());
            if (m_model.root()->collect<PtSetObject>().empty()) {
                cloud->setProjectDataBase(cloud->getOwnDataBase()->shareOctree(ScanPointOctDataBase::Kind::Project));
                cloud->setOwnDataBase(nullptr);
            }
            folder = commit({cloud}, origin);
        }
        if (const std::string leftOut = points.leftOut(); !leftOut.empty())
            SyncMessageBoxUserInform("The scan of " + String::fromPath(file) + " shows only its points, not its " +
                                     leftOut + ".");
        if (const std::string leftOver = points.leftOver(); !leftOver.empty())
            SyncMessageBoxUserInform(leftOverSentence(file, points, leftOver));
        return folder;
    }

private:
    /// Imports that end together must not both take the model for empty.
    static std::mutex& commitLock()
    {
        static std::mutex lock;
        return lock;
    }

    SmartPtr<ScanPointOctDataBase> projectCloud() const { return ScanDataRepository::of(&m_model)->getSpatialDB(); }

    SmartPtr<PtSetFolder> commit(const Scans& scans, const Point& origin)
    {
        const auto root = m_model.root();
        proposeOrigin(*root, origin);
        m_folder->setDTrafoOut(Mat4d<double>::translation(origin) * *root->getDTrafoIn());
        for (const auto& scan : scans) {
            if (scan->getProjectDataBase())
                scan->setLayer(ObjName::ProjectPointCloud);
        }
        m_folder->addChildren({scans.begin(), scans.end()});
        root->addChild(m_folder);
        return m_folder;
    }

    ModelContext& m_model;
    const CurrentModelScope m_current;
    const ScanImportOptions& m_options;
    const SmartPtr<PtSetFolder> m_folder = make<PtSetFolder>();
    ScanOpener m_opener;
};

/// Not just the stem, which could be taken for the name of a special folder.
String folderName(const std::filesystem::path& file)
{
    return String::fromPath(file.filename());
}

/// The objects that the tools saved beside the scan file come back with its stations.
SmartPtr<PtSetFolder> withObjectsBeside(ModelContext& model, SmartPtr<PtSetFolder> folder)
{
    const CurrentModelScope current(&model);
    PtSetObject::readObjectsBeside(folder->collect<PtSetObject>());
    return folder;
}

} // namespace

/// The readers name a scan's file as the scan keeps it, whole; what an import says names it as it was given, as the
/// other imports do.
template <class Read>
auto namingAsGiven(const std::filesystem::path& file, Read read)
{
    try {
        return read();
    } catch (const PointDataError& error) {
        const std::string kept = std::filesystem::absolute(file).string();
        std::string message = error.what();
        const size_t at = message.find(kept);
        if (at == std::string::npos || kept == file.string())
            throw;
        throw PointDataError(message.replace(at, kept.size(), file.string()));
    }
}

SmartPtr<PtSetFolder> importPtx(ModelContext& model, const std::filesystem::path& file,
                                const ScanImportOptions& options)
{
    constexpr double CountingLines = 0.1;
    return withObjectsBeside(model, namingAsGiven(file, [&] {
                                 return Import(model, folderName(file), options)
                                     .addGridded(*describe(PtSetObject::PtxFile, file), {}, CountingLines);
                             }));
}

SmartPtr<PtSetFolder> importPly(ModelContext& model, const std::filesystem::path& file,
                                const ScanImportOptions& options)
{
    return withObjectsBeside(model, Import(model, folderName(file), options).addCloud(file));
}

namespace {

struct ScanFileFormat {
    std::string_view extension;
    SmartPtr<PtSetFolder> (*import)(ModelContext&, const std::filesystem::path&, const ScanImportOptions&);
};

constexpr std::array ScanFileFormats{ScanFileFormat{".ptx", importPtx}, ScanFileFormat{".ply", importPly}};

} // namespace

std::vector<std::string> scanFileExtensions()
{
    std::vector<std::string> extensions;
    for (const ScanFileFormat& format : ScanFileFormats)
        extensions.emplace_back(format.extension);
    return extensions;
}

SmartPtr<PtSetFolder> importScanFile(ModelContext& model, const std::filesystem::path& file,
                                     const ScanImportOptions& options)
{
    const String extension = String::fromPath(file.extension()).toLower();
    for (const ScanFileFormat& format : ScanFileFormats) {
        if (extension == format.extension)
            return format.import(model, file, options);
    }
    throw PointDataError(Yx::cannotBeRead(file, "it is neither a PTX nor a PLY file"));
}

SmartPtr<PtSetFolder> importSampleSite(ModelContext& model, const SampleSiteOptions& site,
                                       const ScanImportOptions& options)
{
    if (!site.origin.isFinite())
        throw PointDataError("The sample site's origin is not a place.");
    const auto pattern = describe(PtSetObject::SampleSite);
    pattern->set(PtSetObject::SitePoints, double(site.points));
    pattern->set(PtSetObject::SiteStations, site.stations);
    return Import(model, "Sample site", options).addGridded(*pattern, site.origin, 0);
}

SmartPtr<PtSetObject> importPhoto(ModelContext& model, const std::filesystem::path& file, const Mat4d<double>& pose)
{
    const CurrentModelScope current(&model);
    const auto photo = describe(PtSetObject::PhotoFile, file);
    photo->setDTrafoOut(pose);
    photo->set(PtSetObject::Loaded, true);
    ScanOpener().open(*photo);
    model.root()->addChild(photo);
    return photo;
}

} // namespace Yx
