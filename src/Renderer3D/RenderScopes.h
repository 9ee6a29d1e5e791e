#pragma once

#include "Renderer3D/iRender3D.h"

namespace Yx3d {

/// Calls `Begin` of the renderer now and `End` when the scope is left.
template <void (iRender3D::*Begin)(), void (iRender3D::*End)()>
class [[nodiscard]] RenderBracket {
public:
    explicit RenderBracket(iRender3D& renderer) : m_renderer(renderer) { (m_renderer.*Begin)(); }
    RenderBracket(const RenderBracket&) = delete;
    ~RenderBracket() { (m_renderer.*End)(); }

private:
    iRender3D& m_renderer;
};

/// Gives a piece of the renderer's state a value for a scope.
template <class T, T (iRender3D::*Get)() const, void (iRender3D::*Set)(T)>
class [[nodiscard]] ScopedRenderState {
public:
    ScopedRenderState(iRender3D& renderer, T value) : m_renderer(renderer), m_previous((renderer.*Get)())
    {
        (m_renderer.*Set)(value);
    }
    ScopedRenderState(const ScopedRenderState&) = delete;
    ~ScopedRenderState() { (m_renderer.*Set)(m_previous); }

private:
    iRender3D& m_renderer;
    const T m_previous;
};

/// Coordinates are pixels from the lower left corner.
using PixelSpace = RenderBracket<&iRender3D::pushPickMatrices, &iRender3D::popPickMatrices>;
/// GL state may be changed directly.
using ScopedAttribs = RenderBracket<&iRender3D::pushAttrib, &iRender3D::popAttrib>;

using ScopedLighting = ScopedRenderState<bool, &iRender3D::isLightingEnabled, &iRender3D::setLighting>;
using ScopedNormalize = ScopedRenderState<bool, &iRender3D::isNormalizeEnabled, &iRender3D::setNormalize>;
using ScopedDepthMode = ScopedRenderState<int, &iRender3D::getDepthStencilState, &iRender3D::applyDepthStencilState>;

/// Blends by alpha for a scope, and ends with blending off.
class [[nodiscard]] AlphaBlending {
public:
    explicit AlphaBlending(iRender3D& renderer) : m_renderer(renderer) { m_renderer.setBlending(MixMode::Alpha); }
    AlphaBlending(const AlphaBlending&) = delete;
    ~AlphaBlending() { m_renderer.setBlending(MixMode::Copy); }

private:
    iRender3D& m_renderer;
};

} // namespace Yx3d
