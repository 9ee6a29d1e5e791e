#include "points/PtSelectionOctree.h"

namespace Yx {

void PtSelectionOctreePC2::select(ScanPointOctDataBase& dataBase, const SelectionRegion& region)
{
    if (SelectionTree tree = selectPoints(*dataBase.getChunkedOctree(), region))
        m_trees[&dataBase] = std::move(tree);
    else
        m_trees.erase(&dataBase);
}

SelectionTree PtSelectionOctreePC2::getSelectionByDatabase(const ScanPointOctDataBase* dataBase) const
{
    const auto found = m_trees.find(dataBase);
    return found != m_trees.end() ? found->second : nullptr;
}

void PtSelectionOctree::select(ScanPointOctDataBase& dataBase, const SelectionRegion& region)
{
    if (dataBase.isPC2())
        m_chunked.select(dataBase, region);
    else if (OctreeBaseNode* root = dataBase.getRootNode())
        m_legacy.select(*root, region.contains);
}

} // namespace Yx
