#pragma once

#include "view3d/scene/_3Object.h"

// The steps that most nodes with a geometry take in `draw3d`. Render thread.

namespace Yx3d {

/// Whether the view culls, and the box is out of its sight. `toEye` leads from the box's frame to the camera's.
bool isCulled(const Yx::Box& box, const Mat4f& toEye, const Draw3dInfo& info);

/// Whether the node is selected, or part of something that is.
bool looksSelected(const _3Object& node, const Draw3dInfo& info);

/// Whether the node's name is to be drawn in this frame.
bool showsName(const _3Object& node, const Draw3dInfo& info);

/// The node's appearance, or the selected look of it.
SmartPtr<_3Appearance> appearanceToDraw(_3Object& node, const Draw3dInfo& info);

/// Draws the box around a selected node.
void drawSelection(_3Object& node, const Mat4f& parentToEye, Draw3dInfo& info);

/// The same, and the name of a node that shows it.
void drawSelectionAndName(_3Object& node, const Mat4f& parentToEye, Draw3dInfo& info);

/// Draws the node's geometry so that it can be picked.
void drawShape(_3Object& node, _3Appearance* appearance, const Mat4f& toEye, Draw3dInfo& info);

/// What `draw3d` returns in the end.
inline int childrenVisit(const _3Object& node)
{
    return node.drawChildren() ? Visit::Continue : Visit::SkipChildren;
}

} // namespace Yx3d
