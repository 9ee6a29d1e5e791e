#pragma once

#include "base/BaseNode.h"
#include "base/Mat4d.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class _3Appearance;
class _3Geometry;
class _3Object;
class OglViewer;

/// The graphics API as scene nodes, overlays and passes see it. Each view has one. It draws on the view's render
/// thread; its switches may be set from any.
class iRender3D : public BaseNode {
public:
    virtual OglViewer* getViewer() const = 0;

    // The frame
    virtual int getDrawBeginFlags() const = 0;
    /// Hands out the node's name for selection frames.
    virtual unsigned loadPickName(_3Object* node) = 0;

    // State
    virtual void loadMatrix(const Mat4f& matrix) = 0;
    virtual void applyAppearance(_3Appearance* appearance) = 0;
    virtual void setLighting(bool on) = 0;
    virtual bool isLightingEnabled() const = 0;
    virtual void setNormalize(bool on) = 0;

    // Geometry
    /// Draws the indices of the node's geometry with its appearance; a count of -1 means to the end.
    virtual void drawObject(_3Object& node, unsigned first = 0, int count = -1) = 0;
    virtual void drawGeometryToStencil(_3Geometry* geometry) = 0;
};

} // namespace Yx3d
