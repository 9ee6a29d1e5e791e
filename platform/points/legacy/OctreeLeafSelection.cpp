#include "points/legacy/OctreeLeafSelection.h"

#include "base/Parallel.h"

#include <optional>

namespace Yx {

OctreeLeafSelection::OctreeLeafSelection(OctreeLeaf& leaf, const OctreeLeaf::Predicate& selected) : m_leaf(&leaf)
{
    const auto data = leaf.getPointData();
    const LeafScanInfo& scans = data->getScanInfo();
    m_indices.resize(scans.getNumScans());
    for (unsigned scan = 0; scan < scans.getNumScans(); ++scan) {
        for (uint32_t nth = 0; nth < scans.getNumPointsOfScanByIndex(scan); ++nth) {
            const CompactScanPt& point = *data->getPoints(data->positionOf(scan, nth));
            if (!point.isDeleted() && selected(point.getPosition(leaf.getBoundingBox())))
                m_indices[scan].push_back(nth);
        }
        m_numSelected += getNumSelectedOfScan(scan);
    }
}

std::span<const uint32_t> OctreeLeafSelection::getSelectedIndices(unsigned scanIndex, unsigned limit) const
{
    return std::span(m_indices[scanIndex]).first(std::min(limit, getNumSelectedOfScan(scanIndex)));
}

void PtSelectionOctreePC1::select(OctreeBaseNode& root, const OctreeLeaf::Predicate& selected)
{
    std::vector<OctreeLeaf*> leaves;
    root.collectLeaves(leaves);
    std::vector<std::optional<OctreeLeafSelection>> selections(leaves.size());
    parallelFor(leaves.size(), [&](size_t i) { selections[i].emplace(*leaves[i], selected); });

    for (auto& selection : selections) {
        const OctreeLeaf* leaf = selection->getLeaf();
        m_leaves.erase(leaf);
        if (selection->getNumSelected() > 0)
            m_leaves.emplace(leaf, std::move(*selection));
    }
    if (std::ranges::find(m_roots, &root, &SmartPtr<OctreeBaseNode>::get) == m_roots.end())
        m_roots.emplace_back(&root);
}

uint64_t PtSelectionOctreePC1::getNumSelected() const
{
    uint64_t count = 0;
    for (const auto& [leaf, selection] : m_leaves)
        count += selection.getNumSelected();
    return count;
}

std::vector<OctreeLeaf*> PtSelectionOctreePC1::getLeaves() const
{
    std::vector<OctreeLeaf*> leaves;
    for (const auto& [leaf, selection] : m_leaves)
        leaves.push_back(selection.getLeaf());
    return leaves;
}

const OctreeLeafSelection* PtSelectionOctreePC1::getLeafSelection(const OctreeLeaf* leaf) const
{
    const auto found = m_leaves.find(leaf);
    return found == m_leaves.end() ? nullptr : &found->second;
}

} // namespace Yx
