#pragma once

#include "Renderer3D/_3RenderTargetManager.h"
#include "view3d/viewer/OglViewer.h"

#include <array>

namespace Yx3d {

/// The targets that a view's frames draw into. Each is made when it is first asked for, and takes its size from
/// whoever binds it. Those that differ between the eyes are chosen by the draw context's render pass. Render thread.
class OglViewer::RenderTargets {
public:
    using Handle = _3RenderTargetHandle;

    RenderTargets(OglViewer& view, Draw3dInfo& info, _3RenderTargetManager& manager);
    ~RenderTargets();

    BoundRenderTarget bind(Handle* target, Vec2i size) const { return {*m_manager, target, size}; }
    BoundRenderTarget activateSuitableRenderTarget(Vec2i size) { return bind(frame(), size); }
    BoundRenderTarget activateSuitableObjectRenderTarget(Vec2i size) { return bind(objects(), size); }
    BoundRenderTarget activateSuitablePointRenderTarget(Vec2i size) { return bind(points(), size); }
    BoundRenderTarget activateSuitablePointEffectRenderTarget(Vec2i size) { return bind(pointEffect(), size); }

    /// Where the finished picture goes: a buffer of the window, or an off-screen one.
    Handle* frame();
    /// Opaque geometry.
    Handle* objects();
    Handle* points();
    /// The scan points at a lower or a higher resolution.
    Handle* pointEffect();
    Handle* pointsFilled();
    Handle* falseColoring();
    Handle* occlusionPoints();
    Handle* occlusionObjects();

    /// Gives up the point targets that a frame of this kind has no use for.
    void prepareRenderTargets(bool stereo, bool resampling);

    Result enableOffscreenRendering(Vec2i size, bool depth, bool stereo);
    void disableOffscreenRendering();

private:
    enum Eye { Center, Left, Right };
    using PerEye = std::array<SmartPtr<Handle>, 3>;

    Eye currentEye() const;
    Handle* obtain(SmartPtr<Handle>& target, const char* name);
    void release(SmartPtr<Handle>& target);
    void publishOffscreenState();

    OglViewer& m_view;
    Draw3dInfo& m_info;
    const SmartPtr<_3RenderTargetManager> m_manager;
    PerEye m_onScreen, m_offscreen, m_points, m_pointEffect;
    SmartPtr<Handle> m_objects, m_pointsFilled, m_falseColoring, m_occlusionPoints, m_occlusionObjects;
};

} // namespace Yx3d
