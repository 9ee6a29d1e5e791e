#pragma once

#include "Renderer3D/postprocess/PostProcess.h"

namespace Yx3d {

/// Closes the holes between points, along rows and columns in turn, as far as a point's physical size reaches on the
/// screen. The caller binds `output`, which the pass also reads between its steps.
class PostProcessFillGaps3d : public PostProcess {
public:
    Result process(const Inputs& inputs, _3RenderTargetHandle* output, Draw3dInfo& info) override;

private:
    static constexpr int Iterations = 5;

    void fillAlong(Vec2f direction, const Source& source, float halfFovTangent, Draw3dInfo& info);

    ScratchTarget m_pingPongTarget{"GapFillerPingPongFramebuffer", true};
};

} // namespace Yx3d
