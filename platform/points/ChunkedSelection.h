#pragma once

#include "points/ChunkedOctree.h"

namespace Yx {

/// A part of space, in a database's frame. Both functions are called from several threads at once.
struct SelectionRegion {
    enum class Overlap { Outside, Partly, Inside };

    std::function<bool(const Vec3d<double>&)> contains;
    /// Optional. Any answer but Partly spares reading the cell's points.
    std::function<Overlap(const BoundingBoxTemplate<double>&)> classify;
};

/// The points in `region`, from the file, whatever is loaded; null when there is none. Hidden points count like any
/// other. A solid leaf is selected as a whole, by its middle point, which is enough to show a selection; an `exact`
/// one follows the leaf's own points below it, as deleting needs.
SelectionTree selectPoints(const ChunkedOctree& octree, const SelectionRegion& region, bool exact = false);

enum class SelectionOperation { Unite, Subtract, Intersect };
/// Works on the trees alone, so it costs their size and reads no points. The result shares branches with both.
SelectionTree combineSelections(const SelectionTree& a, const SelectionTree& b, SelectionOperation operation);
/// Every point of any octree.
SelectionTree allSelected();

inline const selection_tree_node& rootOf(const SelectionTree& tree)
{
    return tree ? *tree : AbsentSelectionNode;
}

/// The node that speaks for the cell of `level` around `key`, in an octree of `depth` levels.
inline const selection_tree_node& selectionAt(const SelectionTree& tree, uint64_t key, unsigned depth,
                                              unsigned level = 0)
{
    const selection_tree_node* node = &rootOf(tree);
    while (depth > level && node->childMask)
        node = node->child(key >> 3 * --depth & 7);
    return *node;
}

} // namespace Yx
