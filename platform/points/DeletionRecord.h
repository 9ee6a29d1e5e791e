#pragma once

#include "points/ScanPointOctDataBase.h"

#include <span>
#include <string>

namespace Yx {

/// What a model file keeps of a database's deleted points: the union of all deletions, which are final once saved.
/// The identity ties the record to the octree that it was made for.
struct DeletionRecord {
    std::string identity;
    std::vector<std::byte> bytes;

    /// Empty bytes for a database without deleted points.
    static DeletionRecord of(const ScanPointOctDataBase& dataBase);
    static std::string identityOf(const ScanPointOctDataBase& dataBase);

    /// Throws PointDataError when the record is damaged or belongs to another octree; the database is then unchanged.
    void applyTo(ScanPointOctDataBase& dataBase) const;
};

} // namespace Yx
