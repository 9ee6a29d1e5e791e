/*
 * Records which points of octree leaves are selected and combines such selections. A leaf's
 * selection holds one ascending list per scan, counted within the scan, and becomes positions in
 * the point data only on request. The selection of whole trees maps leaves to these lists, leaves
 * out those with nothing selected, and holds on to the roots. Selecting and combining both replace
 * a leaf's entry as a whole.
 */
#include "points/legacy/OctreeLeafSelection.h"

#include "base/Parallel.h"

#include <optional>

namespace Yx {

OctreeLeafSelection::OctreeLeafSelection(OctreeLeaf& leaf, const OctreeLeaf::Predicate& selected, bool withDeleted)
    : m_leaf(&leaf)
{
    const auto data = leaf.getPointData();
    const LeafScanInfo& scans = data->getScanInfo();
    m_indices.resize(scans.getNumScans());
    for (unsigned scan = 0; scan < scans.getNumScans(); ++scan) {
        for (uint32_t nth = 0; nth < scans.getNumPointsOfScanByIndex(scan); ++nth) {
            const CompactScanPt& point = *data->getPoints(data->positionOf(scan, nth));
            // The stored index is nth, not the position, so the list ascends even where the scan's
            // points lie scattered in the leaf.
            if ((withDeleted || !point.isDeleted()) && selected(point.getPosition(leaf.getBoundingBox())))
                m_indices[scan].push_back(nth);
        }
        m_numSelected += getNumSelectedOfScan(scan);
    }
}

OctreeLeafSelection::OctreeLeafSelection(OctreeLeaf& leaf, std::vector<std::vector<uint32_t>> indices)
    : m_leaf(&leaf), m_indices(std::move(indices))
{
    // Gives each scan of the leaf a list, if only an empty one, because the getters index by scan
    // without a check.
    m_indices.resize(leaf.getPointData()->getScanInfo().getNumScans());
    for (const auto& scan : m_indices)
        m_numSelected += unsigned(scan.size());
}

std::optional<OctreeLeafSelection> OctreeLeafSelection::combine(OctreeLeaf& leaf, const OctreeLeafSelection* a,
                                                                const OctreeLeafSelection* b, Operation operation)
{
    const unsigned scans = leaf.getPointData()->getScanInfo().getNumScans();
    std::vector<std::vector<uint32_t>> indices(scans);
    unsigned total = 0;
    for (unsigned scan = 0; scan < scans; ++scan) {
        // A null selection counts as an empty one. Subtracting from it or intersecting with it
        // leaves nothing, while uniting gives the other selection.
        const std::span<const uint32_t> first = a ? a->getSelectedIndices(scan) : std::span<const uint32_t>();
        const std::span<const uint32_t> second = b ? b->getSelectedIndices(scan) : std::span<const uint32_t>();
        auto out = std::back_inserter(indices[scan]);
        switch (operation) {
        // These algorithms rely on both lists ascending and keep the result so. From 1, 4, 6 and
        // 4, 9, uniting makes 1, 4, 6, 9, subtracting 1, 6 and intersecting 4.
        case Operation::Unite: std::ranges::set_union(first, second, out); break;
        case Operation::Subtract: std::ranges::set_difference(first, second, out); break;
        case Operation::Intersect: std::ranges::set_intersection(first, second, out); break;
        }
        total += unsigned(indices[scan].size());
    }
    if (total == 0)
        return std::nullopt;
    return OctreeLeafSelection(leaf, std::move(indices));
}

std::span<const uint32_t> OctreeLeafSelection::getSelectedIndices(unsigned scanIndex, unsigned limit) const
{
    return std::span(m_indices[scanIndex]).first(std::min(limit, getNumSelectedOfScan(scanIndex)));
}

std::vector<uint32_t> OctreeLeafSelection::getSelectedPositions() const
{
    const auto data = m_leaf->getPointData();
    std::vector<uint32_t> positions;
    positions.reserve(m_numSelected);
    for (unsigned scan = 0; scan < m_indices.size(); ++scan) {
        for (const uint32_t nth : m_indices[scan])
            positions.push_back(data->positionOf(scan, nth));
    }
    // Scans may be mixed in the leaf, so going through them one by one does not give ascending
    // positions. OctreeLeaf::setDeletedPoints depends on this order.
    std::ranges::sort(positions);
    return positions;
}

void PtSelectionOctreePC1::select(OctreeBaseNode& root, const OctreeLeaf::Predicate& selected, bool withDeleted)
{
    std::vector<OctreeLeaf*> leaves;
    root.collectLeaves(leaves);
    // Sized before the threads start, so that each task fills a slot of its own and m_leaves is
    // touched by the calling thread alone. The slots are optional because a selection has no
    // default constructor.
    std::vector<std::optional<OctreeLeafSelection>> selections(leaves.size());
    parallelFor(leaves.size(), [&](size_t i) { selections[i].emplace(*leaves[i], selected, withDeleted); });

    for (auto& selection : selections) {
        const OctreeLeaf* leaf = selection->getLeaf();
        // emplace would leave an existing entry as it is, so the old one has to go first. It also
        // goes when nothing is selected now, which keeps isEmpty() and getLeaves() right.
        m_leaves.erase(leaf);
        if (selection->getNumSelected() > 0)
            m_leaves.emplace(leaf, std::move(*selection));
    }
    // Each root is held once, however often it is selected from.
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

std::map<const OctreeLeaf*, std::vector<uint32_t>>
PtSelectionOctreePC1::getSelectedPositions(const OctreeBaseNode* root) const
{
    std::map<const OctreeLeaf*, std::vector<uint32_t>> positions;
    for (const auto& [leaf, selection] : m_leaves) {
        // The comparison is with the root that the leaf names, so `root` has to be the top of a
        // tree rather than a node inside it.
        if (!root || leaf->getRootNode() == root)
            positions.emplace(leaf, selection.getSelectedPositions());
    }
    return positions;
}

void PtSelectionOctreePC1::combine(OctreeBaseNode& root, const PtSelectionOctreePC1* other,
                                   OctreeLeafSelection::Operation operation)
{
    std::vector<OctreeLeaf*> leaves;
    root.collectLeaves(leaves);
    for (OctreeLeaf* leaf : leaves) {
        const OctreeLeafSelection* mine = getLeafSelection(leaf);
        const OctreeLeafSelection* theirs = other ? other->getLeafSelection(leaf) : nullptr;
        if (!mine && !theirs)
            continue;
        // Must come before the erase, which destroys the selection that `mine` points to. The
        // result has lists of its own.
        auto combined = OctreeLeafSelection::combine(*leaf, mine, theirs, operation);
        m_leaves.erase(leaf);
        if (combined)
            m_leaves.emplace(leaf, std::move(*combined));
    }
    if (std::ranges::find(m_roots, &root, &SmartPtr<OctreeBaseNode>::get) == m_roots.end())
        m_roots.emplace_back(&root);
}

const OctreeLeafSelection* PtSelectionOctreePC1::getLeafSelection(const OctreeLeaf* leaf) const
{
    const auto found = m_leaves.find(leaf);
    return found == m_leaves.end() ? nullptr : &found->second;
}

} // namespace Yx
