#pragma once

#include "Renderer3D/postprocess/PostProcessBilateralFiltering.h"

namespace Yx3d {

/// Eye-dome lighting, which gives shape to points without normals: it darkens each pixel by how far its neighbours
/// fall away behind it, sharply at full resolution and softly at a reduced one. It binds `output` itself.
class PostProcessEDL : public PostProcess3d {
public:
    Result apply(const Inputs& inputs, _3RenderTargetHandle* output, const Projection& projection,
                 Draw3dInfo& info) override;

private:
    static constexpr int LowResFactor = 2;

    void drawShading(const Source& source, const Projection& projection, int reduction, Draw3dInfo& info);
    void drawShadedPicture(const Source& source, const Source& sharpShading, const Source& softShading,
                           Draw3dInfo& info);

    FullScreenQuadShaderProgram m_mergeProgram;
    PostProcessBilateralFiltering m_bilateralFilter{2, 2.0f, 0.005f};
    ScratchTarget m_highTarget{"EDLHighFrameBufferHandle", false};
    ScratchTarget m_lowTarget{"EDLLowFrameBufferHandle", false};
    ScratchTarget m_bilateralTarget{"OffscreenRenderTargetBilateralFilter", true};
};

} // namespace Yx3d
