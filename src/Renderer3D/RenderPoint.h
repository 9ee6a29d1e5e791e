#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <vector>

namespace Yx3d {

/// One sample of a visibility pass, and the vertex record of the point shaders.
///
/// In a grid: the pixel's column, its row from the top and the depth in world units; alpha 0 marks an empty cell.
/// In a list: OpenGL eye coordinates in world units.
struct pc2_RenderPoint {
    float x, y, z;
    Rgba8 color;
};
static_assert(sizeof(pc2_RenderPoint) == 16);

using RenderPointLists = std::vector<std::vector<pc2_RenderPoint>>;

/// The lists of a pass, one for each of its tasks from `firstTask` on: the tasks before and after those that found
/// samples may have none. A scan with a few samples in view keeps only the lists between its first and last of them.
struct TaskLists {
    bool covers(size_t task) const { return task >= firstTask && task - firstTask < lists.size(); }
    /// Of a task that it covers.
    std::vector<pc2_RenderPoint>& of(size_t task) { return lists[task - firstTask]; }
    const std::vector<pc2_RenderPoint>& of(size_t task) const { return lists[task - firstTask]; }
    /// The task's list, which comes with the empty ones between it and the others when it is not covered yet.
    std::vector<pc2_RenderPoint>& extendTo(size_t task);
    /// Lets go of the tasks from `count` on.
    void limitTo(size_t count);
    /// Drops the empty lists at both ends.
    void trim();

    RenderPointLists lists;
    size_t firstTask = 0;
};

} // namespace Yx3d
