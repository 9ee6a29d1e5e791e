#pragma once

#include "Renderer3D/RenderPoint.h"
#include "view3d/pointcloud/kernels/OctreeVisibilityContext.h"

#include <cmath>
#include <optional>
#include <span>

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

/// Replaces `lists` by one list for each task, from the first, reusing their storage.
void determineVisiblePointsToLists(OctreeVisibilityContext& context, Yx::pc2_Octree* octree, TaskLists* lists,
                                   const Yx::selection_tree_node* selectionRoot);

/// How far a list's sample spreads around the pixel that it lands on, once it is drawn.
struct SampleSpread {
    static constexpr float LargestPoint = 100;

    float fixedPixels = 1;          ///< Above 0: each point has this size.
    float pixelsAtUnitDistance = 0; ///< Otherwise the size in metres of a point, in pixels at a distance of 1.
    bool perspective = true;
    float passPixelsPerPixel = 1; ///< The pass's viewport may be smaller than the picture.

    bool operator==(const SampleSpread&) const = default;

    /// In pixels of the pass, beyond the pixel that it lands on, for a point that lies `distance` away or farther.
    /// A point of its own size is up to a pixel wider than that, and rounded to whole pixels. One more pixel allows
    /// for the rounding of the raster, which sees the point's position in floats.
    int reachAt(double distance) const
    {
        const double size =
            fixedPixels > 0 ? fixedPixels
                            : std::min(double(LargestPoint), pixelsAtUnitDistance / (perspective ? distance : 1) + 1);
        const int pixels = std::max(int(size + 0.5), 1);
        return int(std::ceil(double(pixels / 2) * passPixelsPerPixel)) + 1;
    }
};

/// One octree's part in a joint pass, with its own results.
struct JointPassMember {
    OctreeVisibilityContext* context;
    Yx::pc2_Octree* octree;
    TaskLists* lists; ///< Null to keep `keptLists`.
    const Yx::selection_tree_node* selectionRoot;
    /// Of an earlier joint pass with the same settings, of which this one only places the samples again.
    const TaskLists* keptLists = nullptr;
};

/// Replaces the lists of each member as `determineVisiblePointsToLists` would, but in one job: each task takes a part
/// of a tile through all octrees, in their order. A member's lists cover no more than the tasks from its first to its
/// last with a sample, and those that its lists covered before. With `spread`, a node that lies behind the samples of
/// the octrees before it, wherever its own points could spread to, is skipped; the picture stays the same. All contexts
/// must have the same viewport and task count, and those that have a pass count one each.
void determineVisiblePointsJointly(std::span<const JointPassMember> members, const std::optional<SampleSpread>& spread);

/// How many passes have run in this process, over any octree. A joint pass counts once for each of its octrees.
uint64_t countVisibilityPasses();

/// The yellow in which a selected point shows. It keeps the point's brightness, but is never too dark to see.
inline Rgb8 selectionHighlightColor(Rgb8 color)
{
    const auto grey = uint8_t(std::max(0.59 * color.g + 0.3 * color.r + 0.11 * color.b, 76.5));
    return {grey, grey, 0};
}

} // namespace Yx3d
