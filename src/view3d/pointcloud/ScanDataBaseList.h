#pragma once

#include "view3d/pointcloud/OctDBSortItem.h"

#include <map>

namespace Yx3d {

/// The scans that a view knows, and the databases through which it draws them. A scan's own database is listed for as
/// long as that scan names it; the project's until it is removed. Any thread. Changes return whether the list of
/// databases has changed, and release what has left it outside the lock.
class ScanDataBaseList {
public:
    using DataBase = Yx::ScanPointOctDataBase;

    /// `dataBase` is null for a scan that is known but not drawn.
    bool setDataBaseOf(Yx::PtSetObject& scan, DataBase* dataBase);
    bool removeScan(Yx::PtSetObject& scan);
    /// Null also for an unknown scan.
    SmartPtr<DataBase> getDataBaseOf(const Yx::PtSetObject& scan) const;

    bool addProjectDataBase(DataBase& dataBase);
    bool removeProjectDataBase(const DataBase& dataBase);
    bool clear();

    /// One for each database, oldest first. A frame works on this copy while the list goes on changing.
    SortItems getSortItems() const;
    size_t size() const;

private:
    bool createNewDataBaseListEntry(DataBase& dataBase, Yx::PtSetObject* scan);
    /// Null when it is not listed.
    std::shared_ptr<OctDBSortItem> removeDataBaseListEntry(const DataBase* dataBase);

    mutable std::mutex m_dataBaseListLock;
    std::map<SmartPtr<Yx::PtSetObject>, SmartPtr<DataBase>> m_scanDataBaseMap;
    SortItems m_sortItems;
};

} // namespace Yx3d
