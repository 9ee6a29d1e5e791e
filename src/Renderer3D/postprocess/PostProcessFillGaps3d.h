#pragma once

#include "Renderer3D/postprocess/PostProcess.h"

namespace Yx3d {

/// Closes the holes between points, along rows and columns in turn, as far as a point's physical size reaches on the
/// screen. The caller binds `output`, which the pass also reads between its steps.
class PostProcessFillGaps3d : public PostProcess3d {
public:
    Result apply(const Inputs& inputs, _3RenderTargetHandle* output, const Projection& projection,
                 Draw3dInfo& info) override;

private:
    static constexpr int Iterations = 5;

    enum Axis { Rows = 0, Columns = 1 };

    void fillAlong(Axis axis, const Source& source, const Projection& projection, Draw3dInfo& info);

    ScratchTarget m_pingPongTarget{"GapFillerPingPongFramebuffer", true};
};

} // namespace Yx3d
