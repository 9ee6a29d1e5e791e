#pragma once

#include "points/scan/PtSetObject.h"
#include "points/scan/ScanSource.h"

#include <map>

namespace Yx {

/// Gives scans their point sets and databases from what their attributes say, when they are imported and when their
/// model is read. Scans that pass through one opener share what they can. For one thread, and scans in no model yet.
/// Throws PointDataError, PointWorkCancelled and std::bad_alloc.
class ScanOpener {
public:
    void open(PtSetObject& scan, const PointProgress& progress = {});

    /// All gridded scans of the file or site that `scan` names.
    const ScanSources& sourcesOf(const PtSetObject& scan, const PointProgress& progress = {});

private:
    using Key = std::tuple<int, String, double, int>;
    static Key keyOf(const PtSetObject& scan);

    SmartPtr<PointSet> openPointSet(PtSetObject& scan);
    SmartPtr<ScanPointOctDataBase> openDataBase(const PtSetObject& scan, bool project, const PointProgress& progress);

    std::map<Key, ScanSources> m_sources;
    std::map<Key, SmartPtr<ScanPointOctDataBase>> m_projects;
};

} // namespace Yx
