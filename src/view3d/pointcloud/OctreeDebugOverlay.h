#pragma once

#include "geometry/Box.h"
#include "view3d/Yx3d.h"

#include <span>

namespace Yx {
class OctreeBaseNode;
class OctreeLeaf;
class OctVisibilityFilter;
} // namespace Yx

namespace Yx3d {

class Draw3dInfo;
struct OctDBSortItem;

/// Aids for whoever works on the octrees, drawn over a database. Render thread.
struct OctreeDebugOverlay {
    /// The model-view matrix is the model's, and `filter` is set up for the database's frame.
    void drawDebugInformation(Draw3dInfo& info, const OctDBSortItem& item, std::span<Yx::OctreeLeaf* const> leaves,
                              const Yx::OctVisibilityFilter& filter, double subsampleScale) const;

    bool octreeCellBoxesVisible = false; ///< Leaves in white, inner cells coloured by their depth.
    bool debugOverlayEnabled = false;    ///< The figures of the cells near the camera.
    bool renderDebugInfoEnabled = false; ///< A panel with the subsampling.
};

} // namespace Yx3d
