#pragma once

#include "Renderer3D/postprocess/PostProcess.h"

namespace Yx3d {

/// Blurs a picture without crossing steps in its depth.
class PostProcessBilateralFiltering : public PostProcess {
public:
    /// Blurs over `halfDist` pixels to each side. A `sigmaDepth` of 0 or less ignores the depth.
    PostProcessBilateralFiltering(int halfDist, float sigmaSpatial, float sigmaDepth)
        : m_halfDist(halfDist), m_sigmaSpatial(sigmaSpatial), m_sigmaDepth(sigmaDepth)
    {}

    Result process(const Inputs& inputs, _3RenderTargetHandle* output, Draw3dInfo& info) override;

    /// For a picture that was reduced from `original`, and has no depth of its own. The blur widens by the reduction.
    void filter(const Source& picture, const Source& original, Draw3dInfo& info);

private:
    const int m_halfDist;
    const float m_sigmaSpatial;
    const float m_sigmaDepth;
};

} // namespace Yx3d
