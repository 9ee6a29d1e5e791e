#pragma once

#include "Renderer3D/postprocess/PostProcess.h"

namespace Yx3d {

/// Brings a picture that was drawn at the renderer's scaled or super-sampled resolution to that of the view.
class PostProcessDownsamplingScaling : public PostProcess {
public:
    Result process(const Inputs& inputs, _3RenderTargetHandle* output, Draw3dInfo& info) override;
    /// The same for a picture whose sides are `scale` times the view's, whatever the renderer's switches say by now.
    Result resample(const Inputs& inputs, double scale, Draw3dInfo& info);

    /// The size to draw such a picture at.
    static Vec2i scaledSize(Vec2i viewSize, double scale);

    /// True averages a larger picture; false interpolates a smaller one.
    void setDownsampling(bool on) { m_isDownscaling = on; }

private:
    void average(const Source& source, double scale, Draw3dInfo& info);
    void interpolate(const Source& source, Draw3dInfo& info);

    /// A program of its own, since a software driver pays for both sides of a branch.
    FullScreenQuadShaderProgram m_interpolation;
    bool m_isDownscaling = false;
};

} // namespace Yx3d
