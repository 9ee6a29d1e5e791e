/*
 * Hands out a view's render targets, creating the off-screen ones by name on first request and
 * keeping them for later calls. The frame, the points and the point effect have a slot per eye,
 * picked by the draw context's render pass; the others have one slot for all eyes. The window's
 * buffers are set up in the constructor, and frame() returns one of them unless off-screen
 * rendering is enabled. Enabling or disabling that mode ends by updating two flags in the view.
 */
#include "view3d/viewer/RenderTargets.h"

#include "Renderer3D/Draw3dInfo.h"
#include "gl/Gl.h"

namespace Yx3d {
namespace {

using NamePerEye = std::array<const char*, 3>;

constexpr NamePerEye OffscreenNames{"OffscreenRenderTargetCenter", "OffscreenRenderTargetLeft",
                                    "OffscreenRenderTargetRight"};
constexpr NamePerEye PointNames{"OffscreenRenderTargetPointCenter", "OffscreenRenderTargetPointLeft",
                                "OffscreenRenderTargetPointRight"};
constexpr NamePerEye PointEffectNames{"OffscreenRenderTargetPointEffectCenter", "OffscreenRenderTargetPointEffectLeft",
                                      "OffscreenRenderTargetPointEffectRight"};

} // namespace

OglViewer::RenderTargets::RenderTargets(OglViewer& view, Draw3dInfo& info, _3RenderTargetManager& manager)
    : m_view(view), m_info(info), m_manager(&manager)
{
    m_onScreen[Left] = manager.createOnScreenTarget("Left_Back", info.getViewSize(), GL_BACK_LEFT);
    m_onScreen[Right] = manager.createOnScreenTarget("Right_Back", info.getViewSize(), GL_BACK_RIGHT);
    m_onScreen[Center] = manager.createOnScreenTarget("Back", info.getViewSize(), GL_BACK);
}

OglViewer::RenderTargets::~RenderTargets()
{
    disableOffscreenRendering();
}

OglViewer::RenderTargets::Eye OglViewer::RenderTargets::currentEye() const
{
    switch (m_info.getRenderPass()) {
    case Draw3dInfo::RenderPass::LeftEye: return Left;
    case Draw3dInfo::RenderPass::RightEye: return Right;
    default: return Center;
    }
}

_3RenderTargetHandle* OglViewer::RenderTargets::obtain(SmartPtr<Handle>& target, const char* name)
{
    if (!target)
        target = m_manager->createRenderTarget(name, m_info.getViewSize());
    // A failed creation leaves the slot null, so the caller gets null and the next call tries
    // again.
    return target;
}

void OglViewer::RenderTargets::release(SmartPtr<Handle>& target)
{
    // The slot is emptied as its handle goes back, so a later obtain creates a new target instead
    // of returning a released one.
    if (target)
        m_manager->releaseRenderTarget(std::exchange(target, nullptr));
}

_3RenderTargetHandle* OglViewer::RenderTargets::frame()
{
    const Eye eye = currentEye();
    return m_view.isOffscreenRenderingEnabled() ? obtain(m_offscreen[eye], OffscreenNames[eye]) : m_onScreen[eye].get();
}

_3RenderTargetHandle* OglViewer::RenderTargets::objects()
{
    return obtain(m_objects, "OffscreenRenderTargetObject");
}

_3RenderTargetHandle* OglViewer::RenderTargets::points()
{
    return obtain(m_points[currentEye()], PointNames[currentEye()]);
}

_3RenderTargetHandle* OglViewer::RenderTargets::pointEffect()
{
    return obtain(m_pointEffect[currentEye()], PointEffectNames[currentEye()]);
}

_3RenderTargetHandle* OglViewer::RenderTargets::pointsFilled()
{
    return obtain(m_pointsFilled, "OffscreenRenderTargetPointFilled");
}

_3RenderTargetHandle* OglViewer::RenderTargets::falseColoring()
{
    return obtain(m_falseColoring, "OffscreenRenderTargetFalseColoring");
}

_3RenderTargetHandle* OglViewer::RenderTargets::occlusionPoints()
{
    return obtain(m_occlusionPoints, "OffscreenRenderTargetOcclusionPoints");
}

_3RenderTargetHandle* OglViewer::RenderTargets::occlusionObjects()
{
    return obtain(m_occlusionObjects, "OffscreenRenderTargetOcclusionObjects");
}

void OglViewer::RenderTargets::prepareRenderTargets(bool stereo, bool resampling)
{
    for (const Eye eye : {Center, Left, Right}) {
        // With stereo true, Center gives false == true and is given up, while Left and Right give
        // true == true and stay; in mono it is the other way round.
        const bool inUse = (eye != Center) == stereo;
        if (!inUse)
            release(m_points[eye]);
        if (!inUse || !resampling)
            release(m_pointEffect[eye]);
    }
}

Result OglViewer::RenderTargets::enableOffscreenRendering(Vec2i size, bool depth, bool stereo)
{
    // The smaller side is tested first, so the cast to unsigned never sees a negative number. With
    // a limit of 4096, 5000 x 100 is refused for its longer side.
    const bool possible = std::min(size.x, size.y) > 0 && unsigned(std::max(size.x, size.y)) <= m_view.m_maxTextureSize;
    if (!possible || m_manager->hasCurrentFramebuffer())
        return Result::Failed;

    Result result = Result::Ok;
    for (const Eye eye : stereo ? std::vector{Left, Right} : std::vector{Center}) {
        // With a stencil buffer like the window's, which cuts the holes of extended planes.
        if (const auto target = m_manager->createRenderTarget(OffscreenNames[eye], size, 1, depth, depth)) {
            // The old target goes only once the new one exists, so an eye whose creation fails
            // keeps what it had.
            release(m_offscreen[eye]);
            m_offscreen[eye] = target;
        } else {
            // The loop goes on after a failure: Failed can also mean that one eye was replaced and
            // the other was not.
            result = Result::Failed;
        }
    }
    publishOffscreenState();
    return result;
}

void OglViewer::RenderTargets::disableOffscreenRendering()
{
    for (auto& target : m_offscreen)
        release(target);
    publishOffscreenState();
}

void OglViewer::RenderTargets::publishOffscreenState()
{
    m_view.m_offscreenMono = m_offscreen[Center] != nullptr;
    // Stereo needs both eyes. Both flags can be true together, since enabling one mode leaves the
    // other's targets alone.
    m_view.m_offscreenStereo = m_offscreen[Left] && m_offscreen[Right];
}

} // namespace Yx3d
