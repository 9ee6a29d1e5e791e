#pragma once

#include "points/Pc2Octree.h"
#include "view3d/pointcloud/kernels/NodeCulling.h"
#include "view3d/pointcloud/kernels/VisibilityPass.h"

namespace Yx3d {

/// What the tasks of one pass share. They write nothing but the two flags.
struct PassState {
    const OctreeVisibilityContext& context;
    const Yx::pc2_Octree& octree;
    const Yx::selection_tree_node* selectionRoot;
    TileViewParams view;
    std::vector<ClipPlaneSet> clipSets;
    uint64_t tick;
    SampleSpread spread{};
    std::atomic<bool> refinementRequested = false;
    std::atomic<bool> aborted = false;
};

struct KernelSwitches {
    bool selection;    ///< Selected nodes take the highlight colour.
    bool solidLeaves;  ///< A leaf fills its cell instead of leading to one point.
    bool accumulation; ///< Samples add up; otherwise the first one to reach a pixel hides the rest.
};

/// For each unit of its edge.
inline constexpr double CubeDiagonal = 1.73205;
/// In a grid, a wider node is split even below the finest data, so that it looks like a cube and not a square.
inline constexpr double MaxSplatPixels = 5;
/// List samples are rasterised later; this finds the pixel that they will land on.
template <class Output>
constexpr double PixelBias = Output::IsGrid ? 0 : 0.5;

inline double edgeOf(int level)
{
    return double(uint64_t(1) << level);
}

template <KernelSwitches Switches>
Rgb8 colorOf(const Yx::pc2_OctreeNode& node, const Yx::selection_tree_node* selection)
{
    const Rgb8 color = node.currentColor();
    return Switches.selection && selection->isSelected() ? selectionHighlightColor(color) : color;
}

} // namespace Yx3d
