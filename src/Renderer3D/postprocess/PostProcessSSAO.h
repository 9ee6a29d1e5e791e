#pragma once

#include "Renderer3D/postprocess/PostProcess.h"

namespace Yx3d {

/// Ambient occlusion: darkens each pixel by how much of the hemisphere above it lies behind nearby geometry.
/// The same picture gives the same result on every run. It binds `output` itself.
class PostProcessSSAO : public PostProcess3d {
public:
    Result apply(const Inputs& inputs, _3RenderTargetHandle* output, const Projection& projection,
                 Draw3dInfo& info) override;

private:
    void setUp();
    void drawAmbientTerm(const Source& source, const Projection& projection, Draw3dInfo& info);

    FullScreenQuadShaderProgram m_mergeProgram;
    ScratchTarget m_ssaoTarget{"OffscreenRenderTargetSSAO", true};
};

} // namespace Yx3d
