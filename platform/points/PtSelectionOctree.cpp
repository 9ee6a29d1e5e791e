/*
 * Keeps which points are selected in each of several databases. Chunked octrees have one selection
 * tree per database, which each change replaces as a whole; other databases keep their selection
 * in m_legacy, reached through the root node, and changes do nothing while there is no root. The
 * changing calls of PtSelectionOctree first note the database, then branch on isPC2().
 */
#include "points/PtSelectionOctree.h"

namespace Yx {

void PtSelectionOctreePC2::select(ScanPointOctDataBase& dataBase, const SelectionRegion& region, bool exact)
{
    setSelection(dataBase, selectPoints(*dataBase.getChunkedOctree(), region, exact));
}

void PtSelectionOctreePC2::setSelection(const ScanPointOctDataBase& dataBase, SelectionTree tree)
{
    // A null tree means that nothing is selected. It is not stored, so a lookup gives null for it
    // just as for an unknown database.
    if (tree)
        m_trees[&dataBase] = std::move(tree);
    else
        m_trees.erase(&dataBase);
}

SelectionTree PtSelectionOctreePC2::getSelectionByDatabase(const ScanPointOctDataBase* dataBase) const
{
    const auto found = m_trees.find(dataBase);
    return found != m_trees.end() ? found->second : nullptr;
}

void PtSelectionOctree::addDataBase(ScanPointOctDataBase& dataBase)
{
    if (std::ranges::find(m_dataBases, &dataBase, &SmartPtr<ScanPointOctDataBase>::get) == m_dataBases.end())
        m_dataBases.emplace_back(&dataBase);
}

void PtSelectionOctree::select(ScanPointOctDataBase& dataBase, const SelectionRegion& region, bool exact)
{
    addDataBase(dataBase);
    if (dataBase.isPC2())
        m_chunked.select(dataBase, region, exact);
    else if (OctreeBaseNode* root = dataBase.getRootNode())
        m_legacy.select(*root, region.contains, exact);
}

void PtSelectionOctree::selectAll(ScanPointOctDataBase& dataBase)
{
    addDataBase(dataBase);
    // An octree without points gets null, so that selecting all of nothing reads as no selection.
    if (dataBase.isPC2())
        m_chunked.setSelection(dataBase, dataBase.getChunkedOctree()->pointCount() ? allSelected() : nullptr);
    else if (OctreeBaseNode* root = dataBase.getRootNode())
        m_legacy.select(
            *root, [](const Vec3d<double>&) { return true; }, true);
}

void PtSelectionOctree::combine(ScanPointOctDataBase& dataBase, const PtSelectionOctree* other,
                                SelectionOperation operation)
{
    addDataBase(dataBase);
    if (dataBase.isPC2()) {
        // Without another selection the operation still runs, with null as the other side.
        const SelectionTree theirs = other ? other->m_chunked.getSelectionByDatabase(&dataBase) : nullptr;
        m_chunked.setSelection(dataBase,
                               combineSelections(m_chunked.getSelectionByDatabase(&dataBase), theirs, operation));
    } else if (OctreeBaseNode* root = dataBase.getRootNode()) {
        using Operation = OctreeLeafSelection::Operation;
        // Indexed by the operation's value, so the order here must follow the enumerators of
        // SelectionOperation; value 1 gives Subtract.
        constexpr Operation byOperation[] = {Operation::Unite, Operation::Subtract, Operation::Intersect};
        m_legacy.combine(*root, other ? &other->m_legacy : nullptr, byOperation[size_t(operation)]);
    }
}

DeletedPoints PtSelectionOctree::getDeletedPoints(const ScanPointOctDataBase& dataBase) const
{
    // Only one half of the result is filled: the tree for a chunked octree, the positions for any
    // other.
    if (dataBase.isPC2())
        return {m_chunked.getSelectionByDatabase(&dataBase), {}};
    return {nullptr, m_legacy.getSelectedPositions(dataBase.getRootNode())};
}

} // namespace Yx
