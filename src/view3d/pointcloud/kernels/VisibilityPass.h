#pragma once

#include "view3d/pointcloud/kernels/OctreeVisibilityContext.h"
#include "view3d/pointcloud/kernels/RenderPoint.h"

namespace Yx {
struct pc2_Octree;
struct selection_tree_node;
} // namespace Yx

// A visibility pass walks an octree front to back, one task for each tile of the screen, and yields about one sample
// for each pixel. Where the loaded levels are too coarse it asks the loader for more and sets the context's
// `refinementRequested`. Both forms block until the pass is over; several may run on one octree at a time.
// `selectionRoot` may be null.

namespace Yx3d {

/// Overwrites all `width * height` cells, row by row from the top; there is no need to clear them first.
void determineVisiblePointsToGrid(OctreeVisibilityContext& context, Yx::pc2_Octree* octree, pc2_RenderPoint* cells,
                                  const Yx::selection_tree_node* selectionRoot);

/// Replaces `lists` by one list for each task, reusing their storage.
void determineVisiblePointsToLists(OctreeVisibilityContext& context, Yx::pc2_Octree* octree, RenderPointLists* lists,
                                   const Yx::selection_tree_node* selectionRoot);

/// How many passes have run in this process, over any octree. A joint pass counts once for each of its octrees.
uint64_t countVisibilityPasses();

/// The yellow in which a selected point shows. It keeps the point's brightness, but is never too dark to see.
inline Rgb8 selectionHighlightColor(Rgb8 color)
{
    const auto grey = uint8_t(std::max(0.59 * color.g + 0.3 * color.r + 0.11 * color.b, 76.5));
    return {grey, grey, 0};
}

} // namespace Yx3d
