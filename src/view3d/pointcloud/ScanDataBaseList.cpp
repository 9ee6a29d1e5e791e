/*
 * Keeps two structures in step under one lock: a map from each known scan to its database, and the
 * list of entries that frames draw from. Public methods take the lock, and the two private helpers
 * expect it to be held. What a change removes is moved into locals declared before the lock; they
 * are destroyed after it, so that no destructor of a scan or database runs while the lock is held.
 */
#include "view3d/pointcloud/ScanDataBaseList.h"

namespace Yx3d {

bool ScanDataBaseList::setDataBaseOf(Yx::PtSetObject& scan, DataBase* dataBase)
{
    SmartPtr<DataBase> previous;
    std::shared_ptr<OctDBSortItem> removed;
    const std::scoped_lock lock(m_dataBaseListLock);
    // The lookup adds an unknown scan, so a null database makes it known even though the call then
    // returns false.
    previous = std::exchange(m_scanDataBaseMap[&scan], dataBase);
    if (previous == dataBase)
        return false;
    // Only a scan's own database leaves the list here. The project's may serve other scans and
    // stays.
    if (previous && previous->isSpatialScan())
        removed = removeDataBaseListEntry(previous);
    const bool added = dataBase && createNewDataBaseListEntry(*dataBase, dataBase->isSpatialScan() ? &scan : nullptr);
    return added || removed;
}

bool ScanDataBaseList::removeScan(Yx::PtSetObject& scan)
{
    // The map's key may be the last reference to the scan, which would otherwise end inside
    // erase().
    const SmartPtr<Yx::PtSetObject> keptUntilUnlocked = &scan;
    const bool changed = setDataBaseOf(scan, nullptr);
    // Not taken earlier, because setDataBaseOf() locks the same mutex, which is not recursive.
    const std::scoped_lock lock(m_dataBaseListLock);
    m_scanDataBaseMap.erase(&scan);
    return changed;
}

SmartPtr<ScanDataBaseList::DataBase> ScanDataBaseList::getDataBaseOf(const Yx::PtSetObject& scan) const
{
    // The key only stands for the scan's address; nothing is changed through it.
    const SmartPtr<Yx::PtSetObject> key(const_cast<Yx::PtSetObject*>(&scan));
    const std::scoped_lock lock(m_dataBaseListLock);
    const auto known = m_scanDataBaseMap.find(key);
    return known != m_scanDataBaseMap.end() ? known->second : nullptr;
}

bool ScanDataBaseList::addProjectDataBase(DataBase& dataBase)
{
    const std::scoped_lock lock(m_dataBaseListLock);
    return createNewDataBaseListEntry(dataBase, nullptr);
}

bool ScanDataBaseList::removeProjectDataBase(const DataBase& dataBase)
{
    std::shared_ptr<OctDBSortItem> removed;
    const std::scoped_lock lock(m_dataBaseListLock);
    removed = removeDataBaseListEntry(&dataBase);
    for (auto& [scan, chosen] : m_scanDataBaseMap) {
        // The scan stays in the map, known but no longer drawn.
        if (chosen == &dataBase)
            chosen.reset();
    }
    return removed != nullptr;
}

bool ScanDataBaseList::clear()
{
    decltype(m_scanDataBaseMap) scans;
    SortItems items;
    const std::scoped_lock lock(m_dataBaseListLock);
    m_scanDataBaseMap.swap(scans);
    m_sortItems.swap(items);
    // Scans that were known without a listed database go too, but do not count as a change.
    return !items.empty();
}

SortItems ScanDataBaseList::getSortItems() const
{
    const std::scoped_lock lock(m_dataBaseListLock);
    // The copy shares its items with the list: what a frame writes into them lasts, and an item
    // removed meanwhile lives until the frame lets go.
    return m_sortItems;
}

size_t ScanDataBaseList::size() const
{
    const std::scoped_lock lock(m_dataBaseListLock);
    return m_sortItems.size();
}

bool ScanDataBaseList::createNewDataBaseListEntry(DataBase& dataBase, Yx::PtSetObject* scan)
{
    // A database that is already listed keeps its entry, along with the scan named there.
    if (std::ranges::any_of(m_sortItems, [&](const auto& item) { return item->dataBase == &dataBase; }))
        return false;
    m_sortItems.push_back(std::make_shared<OctDBSortItem>(&dataBase, scan));
    return true;
}

std::shared_ptr<OctDBSortItem> ScanDataBaseList::removeDataBaseListEntry(const DataBase* dataBase)
{
    const auto entry = std::ranges::find_if(m_sortItems, [&](const auto& item) { return item->dataBase == dataBase; });
    if (entry == m_sortItems.end())
        return nullptr;
    auto item = std::move(*entry);
    // Erasing in place keeps the others in their order, oldest first.
    m_sortItems.erase(entry);
    return item;
}

} // namespace Yx3d
