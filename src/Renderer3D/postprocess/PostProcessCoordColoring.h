#pragma once

#include "Renderer3D/postprocess/PostProcess.h"

namespace Yx3d {

struct ColorCoding;

/// Colours each point by where it is, in the renderer's CoordColoringMode and by the view's CoordinateColorizer.
class PostProcessCoordColoring : public PostProcess3d {
public:
    Result apply(const Inputs& inputs, _3RenderTargetHandle* output, const Projection& projection,
                 Draw3dInfo& info) override;
    /// The same with a colour coding other than the view's.
    Result colorize(const Inputs& inputs, const ColorCoding& coding, const Projection& projection, Draw3dInfo& info);

private:
    FullScreenQuadShaderProgram& programFor(CoordColoringMode mode);

    FullScreenQuadShaderProgram m_depthProgram;
    FullScreenQuadShaderProgram m_normalProgram;
};

} // namespace Yx3d
