#pragma once

#include "Renderer3D/postprocess/PostProcess.h"

namespace Yx3d {

struct ColorCoding;

/// Colours each point by where it is, in the renderer's CoordColoringMode and by the view's CoordinateColorizer.
class PostProcessCoordColoring : public PostProcess {
public:
    Result process(const Inputs& inputs, _3RenderTargetHandle* output, Draw3dInfo& info) override;
    /// The same with a colour coding other than the view's.
    Result colorize(const Inputs& inputs, const ColorCoding& coding, Draw3dInfo& info);

private:
    FullScreenQuadShaderProgram m_depthProgram;
    FullScreenQuadShaderProgram m_normalProgram;
};

} // namespace Yx3d
