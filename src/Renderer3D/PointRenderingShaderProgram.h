#pragma once

#include "Renderer3D/BaseShaderProgram.h"
#include "Renderer3D/RenderModes.h"
#include "base/Vec.h"

namespace Yx3d {

class Draw3dInfo;
class PointGridProgram;
struct ScanPointSettings;

/// How wide a point is drawn: `fixed` pixels if that is above 0, else `physical` metres.
struct PointSize {
    float physical = 0;
    float fixed = 0;
};

/// The settings of the renderer's view; the defaults when it has none.
ScanPointSettings scanPointSettingsOf(const iRender3D& renderer);

/// The program that draws scan points, in one of the four forms in which they reach OpenGL. Its buffer holds
/// pc2_RenderPoint records. The legacy and the raw form read glVertex and glColor instead, or their arrays.
/// A renderer has one for each form. Render thread.
class PointRenderingShaderProgram : public BaseShaderProgram {
public:
    using RenderingMode = PointRenderingMode;

    /// Throws Tgx::Exception when the driver refuses the shaders.
    explicit PointRenderingShaderProgram(RenderingMode mode);
    ~PointRenderingShaderProgram() override;

    RenderingMode getRenderingMode() const { return m_renderingMode; }

    /// Pixels of the picture being drawn for each pixel of the view: scaling and super sampling change it.
    static double getPixelScale(const iRender3D& renderer);
    static PointSize determinePointSize(const iRender3D& renderer);

    /// Begins a pass: camera, view size, model-view matrix and point size, and no colour cast.
    /// This and the other setters leave the program current.
    void setInitialUniformParameters(const Draw3dInfo& info);
    void setPointSize(PointSize size);
    /// Tints all points by their brightness; white makes them plain white. An alpha of 0 switches it off.
    void setColorCast(const Vec4f& rgba) { setUniform("forcedUniqueColor", rgba); }

    /// The other way to draw what the form PC2SingleCloud draws. Built on first use.
    PointGridProgram& getGridProgram();

private:
    const RenderingMode m_renderingMode;
    std::unique_ptr<PointGridProgram> m_gridProgram;
};

} // namespace Yx3d
