#pragma once

#include "Renderer3D/BaseShaderProgram.h"
#include "Renderer3D/postprocess/_3PostProcessBase.h"

namespace Yx3d {

/// While the view's clear view is on, puts the background with the opaque objects faintly blended into it behind
/// everything that has been drawn so far. It belongs after the points in the scene.
class _3PostProcessClearView : public _3PostProcessBase {
    KW_CLASS(_3PostProcessClearView, _3PostProcessBase)
public:
    void preRender(Draw3dInfo& info) override;
    void postRender(Draw3dInfo&) override {}

protected:
    /// Lays the copy of the frame over `background`, by the frame's alpha.
    virtual void drawScene(Draw3dInfo& info, _3Texture& background);

private:
    static _3Texture* drawBackgroundTexture(Draw3dInfo& info, float objectAlpha);

    FullScreenQuadShaderProgram m_program;
};

} // namespace Yx3d
