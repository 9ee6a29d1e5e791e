#pragma once

#include "points/legacy/OctreeLeaf.h"

#include <map>
#include <optional>

namespace Yx {

/// The selected points of one leaf. Immutable.
class OctreeLeafSelection {
public:
    /// The points that are not deleted and whose position, in the database's frame, `selected` accepts; with
    /// `withDeleted` the deleted ones too, as deleting needs.
    OctreeLeafSelection(OctreeLeaf& leaf, const OctreeLeaf::Predicate& selected, bool withDeleted = false);
    /// The indices by scan index, each ascending.
    OctreeLeafSelection(OctreeLeaf& leaf, std::vector<std::vector<uint32_t>> indices);

    OctreeLeaf* getLeaf() const { return m_leaf; }
    unsigned getNumSelected() const { return m_numSelected; }
    unsigned getNumSelectedOfScan(unsigned scanIndex) const { return unsigned(m_indices[scanIndex].size()); }
    bool isAllSelected() const { return m_numSelected == m_leaf->getNumPoints(); }

    /// Up to `limit` indices, counted from the scan's first point. They ascend, so a prefix is an even sample.
    std::span<const uint32_t> getSelectedIndices(unsigned scanIndex, unsigned limit = ~0u) const;
    /// Where the selected points lie in the leaf's point data, ascending.
    std::vector<uint32_t> getSelectedPositions() const;

    /// Of two selections of one leaf, either of which may be null. Empty when nothing is left.
    enum class Operation { Unite, Subtract, Intersect };
    static std::optional<OctreeLeafSelection> combine(OctreeLeaf& leaf, const OctreeLeafSelection* a,
                                                      const OctreeLeafSelection* b, Operation operation);

private:
    SmartPtr<OctreeLeaf> m_leaf;
    std::vector<std::vector<uint32_t>> m_indices; ///< By scan index.
    unsigned m_numSelected = 0;
};

/// The selected points of any number of legacy octrees, which it keeps alive. Immutable once a view can see it.
class PtSelectionOctreePC1 {
public:
    /// Replaces what is selected below `root`. `selected` is called from several threads at once.
    void select(OctreeBaseNode& root, const OctreeLeaf::Predicate& selected, bool withDeleted = false);

    bool isEmpty() const { return m_leaves.empty(); }
    uint64_t getNumSelected() const;
    /// The leaves that have selected points.
    std::vector<OctreeLeaf*> getLeaves() const;
    /// The same for each leaf, as OctreeLeafSelection::getSelectedPositions gives it; only below `root` if given.
    std::map<const OctreeLeaf*, std::vector<uint32_t>> getSelectedPositions(const OctreeBaseNode* root = nullptr) const;
    /// Combines what both select of the leaves below `root`; what else this one selects stays.
    void combine(OctreeBaseNode& root, const PtSelectionOctreePC1* other, OctreeLeafSelection::Operation operation);
    /// Null when nothing of the leaf is selected.
    const OctreeLeafSelection* getLeafSelection(const OctreeLeaf* leaf) const;

private:
    std::vector<SmartPtr<OctreeBaseNode>> m_roots;
    std::map<const OctreeLeaf*, OctreeLeafSelection> m_leaves;
};

} // namespace Yx
