#pragma once

#include "Renderer3D/BaseShaderProgram.h"
#include "Renderer3D/raster/PointRaster.h"

namespace Yx3d {

class Draw3dInfo;

/// Draws one sample for each pixel as a texture on one quad. Colour and depth are those that the samples give as
/// points, but a software rasteriser takes some thirty times less time for it. Render thread.
class PointGridProgram : private FullScreenQuadShaderProgram {
public:
    /// Throws Tgx::Exception when the driver refuses the shaders.
    PointGridProgram();

    /// True for a driver that rasterises on the processor. Needs a context.
    static bool isFasterThanPoints();

    /// The cells have the size of the view, and their top row first. Call these inside a GLAttribGuard.
    void drawGrid(const Draw3dInfo& info, std::span<const pc2_RenderPoint> cells);
    void drawRaster(const Draw3dInfo& info, std::span<const PointRaster::Cell> cells);

private:
    /// A texture whose texels are cells as they lie in memory.
    struct CellTexture {
        /// The channels say which words of a cell hold its distance and its colour.
        CellTexture(unsigned storage, unsigned layout, int distanceChannel, int colorChannel);

        /// Leaves the texture bound.
        void upload(Vec2i newSize, const void* cells);

        const Tgx::SharedName name;
        const unsigned storage, layout;
        const int distanceChannel, colorChannel;
        Vec2i size;
    };

    void drawCells(const Draw3dInfo& info, CellTexture& texture, const void* cells, size_t count);

    CellTexture m_gridTexture, m_rasterTexture;
};

} // namespace Yx3d
