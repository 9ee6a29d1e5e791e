#pragma once

#include "points/PlyFile.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/ScanSource.h"

#include <filesystem>
#include <map>

namespace Yx {

/// Gives scans their point sets and databases from what their attributes say, when they are imported and when their
/// model is read. Scans that pass through one opener share what they can. For one thread, and scans in no model yet.
/// Throws PointDataError, PointWorkCancelled and std::bad_alloc.
class ScanOpener {
public:
    /// A model file is outside input, where a few bytes could ask for any amount of time, memory and disk.
    /// So what all its scans together may cost is limited.
    enum class Trust { Import, ModelFile };

    static constexpr uint64_t UsualMostSiteRays = 100'000'000;
    /// How many grids or octrees of one scan, or of one file of points, a model file may make.
    static constexpr int MostCopiesOfAScan = 32;
    /// How many rays one model file may have cast into the sample site.
    static void setMostSiteRays(uint64_t rays);

    explicit ScanOpener(Trust trust = Trust::Import) : m_trust(trust) {}

    void open(PtSetObject& scan, const PointProgress& progress = {});

    /// All gridded scans of the file or site that `scan` names.
    const ScanSources& sourcesOf(const PtSetObject& scan, const PointProgress& progress = {});
    /// The points of the PLY file that the cloud `scan` names, which its octree is built from. Its messages name the
    /// file as `typed`, when given.
    const PlySource& pointsOf(const PtSetObject& scan, const std::filesystem::path& typed = {});

    /// The first of these scans that a load of a model file that holds them all would refuse for the grids and
    /// octrees that they make of one source together; null when it would refuse none. Opens nothing.
    static const PtSetObject* firstRefusedCopy(const MutableObjectList<PtSetObject>& scans);

private:
    using Key = std::tuple<int, std::filesystem::path, uint64_t, int>;
    static Key keyOf(const PtSetObject& scan);

    bool isProjectCloudTaken(const PtSetObject& scan) const;
    SmartPtr<PointSet> openPointSet(PtSetObject& scan);
    SmartPtr<ScanPointOctDataBase> openDataBase(const PtSetObject& scan, bool project, const PointProgress& progress);

    /// Books one more grid or octree of the points of `scan`, or of its whole source. Throws past the limits.
    void chargeCopy(const PtSetObject& scan, bool wholeSource);
    void chargeRays(double rays);
    /// The copies alone. False past their limit.
    bool countCopy(const PtSetObject& scan, bool wholeSource);
    /// Counts the copies that `open` makes of a scan from a model file. False past their limit.
    bool countCopiesOf(const PtSetObject& scan);

    const Trust m_trust;
    double m_rays = 0;
    std::map<std::pair<Key, int>, int> m_copies;
    std::map<Key, ScanSources> m_sources;
    std::map<Key, std::unique_ptr<const PlySource>> m_clouds;
    SmartPtr<ScanPointOctDataBase> m_project;
    Key m_projectKey;
    bool m_projectCounted = false;
};

} // namespace Yx
