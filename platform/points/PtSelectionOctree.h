#pragma once

#include "points/ChunkedSelection.h"
#include "points/ScanPointOctDataBase.h"
#include "points/legacy/OctreeLeafSelection.h"

namespace Yx {

/// The selected points of any number of chunked octrees, whose databases it keeps alive.
class PtSelectionOctreePC2 {
public:
    /// Replaces what is selected in `dataBase`, always with a new root: that is how a view notices the change.
    void select(ScanPointOctDataBase& dataBase, const SelectionRegion& region, bool exact = false);
    void setSelection(const ScanPointOctDataBase& dataBase, SelectionTree tree);

    bool isEmpty() const { return m_trees.empty(); }
    /// Null when nothing of the database is selected.
    SelectionTree getSelectionByDatabase(const ScanPointOctDataBase* dataBase) const;

private:
    std::map<SmartPtr<const ScanPointOctDataBase>, SelectionTree> m_trees;
};

/// The selected points of databases of both kinds. Filled by one thread, and immutable once a view can see it.
class PtSelectionOctree : public BaseNode {
    KW_CLASS(PtSelectionOctree, BaseNode)
public:
    /// Replaces what is selected in `dataBase`. Throws PointDataError when its cache file cannot be read.
    /// An `exact` selection takes what a deletion needs: in a chunked octree the points within solid leaves, in a
    /// legacy one the deleted points too.
    void select(ScanPointOctDataBase& dataBase, const SelectionRegion& region, bool exact = false);
    /// Every point of the database, deleted ones too.
    void selectAll(ScanPointOctDataBase& dataBase);
    /// What is selected in `dataBase` becomes its combination with what `other` (which may be null) selects there.
    /// Reads no points.
    void combine(ScanPointOctDataBase& dataBase, const PtSelectionOctree* other, SelectionOperation operation);

    /// Those that were selected in, whether anything of them is selected now or not.
    const std::vector<SmartPtr<ScanPointOctDataBase>>& getDataBases() const { return m_dataBases; }
    /// What is selected of the database, as a share of its deleted points.
    DeletedPoints getDeletedPoints(const ScanPointOctDataBase& dataBase) const;

    bool isEmpty() const { return m_chunked.isEmpty() && m_legacy.isEmpty(); }
    const PtSelectionOctreePC2& getPC2Selection() const { return m_chunked; }

    /// The legacy leaves that have selected points.
    std::vector<OctreeLeaf*> getLeaves() const { return m_legacy.getLeaves(); }
    const OctreeLeafSelection* getLeafSelection(const OctreeLeaf* leaf) const
    {
        return m_legacy.getLeafSelection(leaf);
    }

private:
    void addDataBase(ScanPointOctDataBase& dataBase);

    PtSelectionOctreePC2 m_chunked;
    PtSelectionOctreePC1 m_legacy;
    std::vector<SmartPtr<ScanPointOctDataBase>> m_dataBases;
};

/// What a selection made in a 3D view comes to. Immutable.
class PtSelection3d : public BaseNode {
    KW_CLASS(PtSelection3d, BaseNode)
public:
    explicit PtSelection3d(SmartPtr<PtSelectionOctree> selection) : m_selection(std::move(selection)) {}

    SmartPtr<PtSelectionOctree> getOctreeSelection() const { return m_selection; }

private:
    const SmartPtr<PtSelectionOctree> m_selection;
};

} // namespace Yx
