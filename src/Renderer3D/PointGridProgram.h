#pragma once

#include "Renderer3D/BaseShaderProgram.h"
#include "view3d/pointcloud/kernels/RenderPoint.h"

#include <span>

namespace Yx3d {

class Draw3dInfo;

/// Draws a grid of samples, one for each pixel, as a texture on one quad. Colour and depth are those that the samples
/// give as points, but a software rasteriser takes some thirty times less time for it. Render thread.
class PointGridProgram : private FullScreenQuadShaderProgram {
public:
    /// Throws Tgx::Exception when the driver refuses the shaders.
    PointGridProgram();

    /// True for a driver that rasterises on the processor. Needs a context.
    static bool isFasterThanPoints();

    /// `cells` has the size of the view, and its top row first.
    void drawGrid(const Draw3dInfo& info, std::span<const pc2_RenderPoint> cells);

private:
    /// Leaves the texture bound.
    void upload(Vec2i size, const pc2_RenderPoint* cells);

    Tgx::SharedName m_texture;
    Vec2i m_textureSize;
};

} // namespace Yx3d
