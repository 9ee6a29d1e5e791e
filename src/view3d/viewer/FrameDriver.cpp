/*
 * Draws the frames of an OglViewer and hands the finished ones to its window. The render functions
 * lead to drawScene, which holds the scene lock while it copies the host's settings and the view
 * size into the shared m_info, then draws the first scene or a kept picture of it, and on top of
 * that the second scene, overlays and rotation point. Visitor traversals may stop early, so
 * completeness is passed back up as a bool, and a frame is presented only if it is complete. Kept
 * picture, grabbers and rendered leaves outlive the frame and are invalidated or refilled as it is
 * drawn.
 */
#include "view3d/viewer/FrameDriver.h"

#include "Renderer3D/GLTextureCache.h"
#include "Renderer3D/RenderScopes.h"
#include "Renderer3D/RenderedLeaves.h"
#include "base/OnScopeExit.h"
#include "gl/Gl.h"
#include "gl/GlContext.h"
#include "view3d/camera/NavigationCtrl.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/visitors/Draw3dVisitor.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/Grabbers.h"
#include "view3d/viewer/HandlerType.h"
#include "view3d/viewer/LoadedCamera.h"
#include "view3d/viewer/RenderThread.h"
#include "view3d/viewer/ScenePasses.h"
#include "view3d/viewer/ViewCompass.h"

namespace Yx3d {
namespace {

using RenderPass = Draw3dInfo::RenderPass;

/// A quick view has no aids, whatever its handler.
int navigationOf(const OglViewer& view)
{
    // A view without a host gets None as well, so callers need no null check of their own.
    const auto host = Yx::BaseViewer::getViewer(&view);
    return host && host->getViewerRole() != Yx::ViewerRole::QuickView ? host->getEventHandlerType() : HandlerType::None;
}

} // namespace

void OglViewer::FrameDriver::renderAll()
{
    if (const auto textures = GLTextureCache::instance())
        textures->flushPendingDeletes();
    drawScene(true);
    m_info.updatePrevStat();
}

void OglViewer::FrameDriver::renderRefinement()
{
    // An interrupted refinement leaves the previous statistics as they were and posts no message,
    // so listeners hear only of refinements that ran through.
    drawScene(true);
    if (!m_info.isIdleStopped()) {
        m_info.updatePrevStat();
        m_context->getSurface()->postMessage(Yx::RefinementFrameMessage);
    }
}

void OglViewer::FrameDriver::renderSecondary()
{
    // Without the first scene, drawScenes fills the background with the kept picture, or clears
    // the colour when there is none.
    if (m_view.getSecondarySceneRoot())
        drawScene(false);
}

void OglViewer::FrameDriver::grabWindow()
{
    if (const auto texture = m_view.m_screenGrabber.load()) {
        const Yx::GlContext::ReadFrontBuffer window;
        m_renderer.copyFramebufferToTexture(texture.get());
    }
}

bool OglViewer::FrameDriver::showLastPictureAgain()
{
    // Off-screen, the first operand already yields false and no swap is attempted.
    return !m_view.isOffscreenRenderingEnabled() && m_context->swapLastPictureAgain();
}

void OglViewer::FrameDriver::drawScene(bool withFirstScene)
{
    const auto context = _3Models::context();
    if (!context)
        return;

    bool complete = false, layersWereDirty = false;
    {
        const AllocSceneRender lock(m_view);
        // Tested under the lock, because a stop may be requested while this thread waits for it.
        if (m_view.m_renderThread->isStopping())
            return;
        // A kept picture replaces the first scene only while the frame is not dirty; once it is
        // dirty, the scene is drawn and the picture copied anew.
        const bool pictureIsKept = getKeptPicture() && !m_view.isFrameDirty();
        const SceneDescriptor scenes{withFirstScene && !pictureIsKept ? m_view.getSceneRoot() : nullptr,
                                     m_view.getSecondarySceneRoot()};
        // Sampled before drawing: if the flag is clear here and a layer changes during the frame,
        // present leaves the flag set for the next one.
        layersWereDirty = scenes.firstScene && m_info.getVisibleLayerDirtyFlg();
        readHostSettings();
        followViewSize();
        complete = drawScenes(scenes, *context);
        m_info.clearDrawReset();
    }
    // Done after the scene lock is released, and for incomplete frames too.
    const auto navigation = m_view.m_navigationCtrl.load();
    if (navigation && navigation->rememberCamera(m_info, m_view))
        m_context->getSurface()->postMessage(Yx::CameraRememberedMessage);
    ++m_view.m_frameCount;
    if (complete)
        present(layersWereDirty);
}

void OglViewer::FrameDriver::readHostSettings()
{
    const auto host = Yx::BaseViewer::getViewer(&m_view);
    if (const auto host3d = dynamicCast<Yx::Base3dViewer>(host))
        m_info.setWebExportMode(host3d->isWebExport());
    if (const auto canvas = dynamicCast<Yx::CanvasViewer>(host))
        m_info.setVisibilityManager(canvas->getVisibilityManager());
}

/// The view may have been resized while the last frame was drawing at a size of its own.
void OglViewer::FrameDriver::followViewSize()
{
    const Vec2i size = m_view.getViewSize();
    m_info.setViewSize(size);
    glViewport(0, 0, size.x, size.y);
    // exchange returns the former size. Going from 800x600 to 1024x768 it returns 800x600, so both
    // roots are asked to update; the next frame gets 1024x768 back and returns here. drawEye and
    // drawFullScreenTexture rely on m_frameSize being set by then.
    if (std::exchange(m_frameSize, size) == size)
        return;
    for (_3Root* root : {m_view.getSceneRoot(), m_view.getSecondarySceneRoot()}) {
        if (root)
            root->requestUpdateEnvironment(false);
    }
}

bool OglViewer::FrameDriver::drawScenes(const SceneDescriptor& scenes, _3ModelContext& context)
{
    m_info.setNormalization(false);
    m_info.highlightMode(Highlight::None);
    m_info.resetScanIndex();

    bool complete = true;
    if (scenes.firstScene) {
        complete = drawFirstScene(*scenes.firstScene, context);
        drawCompass(*scenes.firstScene);
        drawNavigationCircle();
    } else if (const auto picture = getKeptPicture()) {
        drawFullScreenTexture(*picture);
    } else {
        m_renderer.beginDraw(DrawFlag::ClearColor);
        m_renderer.finishDraw();
    }

    // Clearing the depth lets what follows cover the first scene, however near the eye that
    // scene's points lie.
    const int flagsOnTop = m_info.getDrawBeginFlags() | DrawFlag::ClearDepth;
    if (scenes.secondScene)
        complete &= drawSecondScene(*scenes.secondScene, flagsOnTop);
    drawOverlays(flagsOnTop);
    drawRotationPoint();
    return complete;
}

void OglViewer::FrameDriver::present(bool layersWereDirty)
{
    // After an off-screen frame the window's back buffer holds no picture.
    const bool shown = m_view.isOffscreenRenderingEnabled() || m_context->swapBuffers();
    if (layersWereDirty)
        m_info.setVisibleLayerDirtyFlg(false);
    // An off-screen frame counts as shown; a failed swap does not.
    if (shown)
        m_view.m_renderThread->frameShown();
}

bool OglViewer::FrameDriver::drawFirstScene(_3Root& scene, _3ModelContext& context)
{
    const bool stereo = m_view.isStereoAvailableAndActive();
    prepareNodes(scene);
    // Depths of the previous frame must not be read as those of the one now being drawn.
    m_view.m_grabbers->invalidateFramebufferGrabbers();
    m_info.resetPostProcessingTime();
    chooseIncrementalRendering(context, stereo);

    const auto lookWith = [&](RenderPass pass, _3Root::RenderCamera camera) {
        m_info.setRenderPass(pass);
        scene.setCameraUsedForRendering(camera);
    };
    if (!stereo) {
        lookWith(RenderPass::Mono, _3Root::RenderCamera::View);
        return drawEye(scene, context, true);
    }
    // Puts the view's own camera back on every way out, since code outside the frame reads the
    // same root.
    const Yx::OnScopeExit restore([&] { scene.setCameraUsedForRendering(_3Root::RenderCamera::View); });
    scene.updateStereoCameras();
    lookWith(RenderPass::LeftEye, _3Root::RenderCamera::LeftEye);
    drawEye(scene, context, false);
    lookWith(RenderPass::RightEye, _3Root::RenderCamera::RightEye);
    // Only the right eye is drawn with keepPicture, so in stereo the kept picture is that of the
    // right eye.
    return drawEye(scene, context, true);
}

void OglViewer::FrameDriver::prepareNodes(_3Root& scene)
{
    Init3dVisitor visitor(m_view);
    scene.traverseVisitor(visitor, Walk::PreOrder);
    m_view.m_renderThread->invokeCallableAsyncs();
}

void OglViewer::FrameDriver::chooseIncrementalRendering(const _3ModelContext& context, bool stereo)
{
    const bool refining = m_info.getIdleDraw() > 0;
    const bool clearView = context.getScanPointSettings(&m_view).clearView != 0 &&
                           m_renderer.isClearViewPostProcessAvailable() &&
                           (refining || m_view.getNumberOfPointClouds(PointCloudVersion::PC2) > 0);
    const bool leads = OglViewer::of(Yx::BaseViewer::getActiveLeadViewer()) == &m_view;
    // Taken before the conditions below, which short-circuit: a request is thus used up by this
    // frame even if another condition already rules out incremental drawing, and does not linger
    // to force a later whole frame.
    const bool wholeFrameRequested = m_view.m_nonIncrementalFrameRequested.exchange(false);

    m_view.m_clearViewActive = clearView;
    m_view.m_incrementalActive = refining && leads && m_view.isIncrementalRenderingEnabled() && !clearView && !stereo &&
                                 !wholeFrameRequested && !m_renderer.isSelectionFrame();
    // The leaves recorded belong to the picture being added to. A frame drawn from scratch starts
    // with none, or leaves missing from it would pass for drawn.
    if (!m_view.m_incrementalActive)
        m_view.m_renderedLeaves->clear();
}

bool OglViewer::FrameDriver::drawEye(_3Root& scene, _3ModelContext& context, bool keepPicture)
{
    // Held to the end of the function, so that the copy for the kept picture is made while this
    // target is still in use.
    const auto bound = m_targets->activateSuitableRenderTarget(m_frameSize);
    const bool complete =
        m_passes->drawFirstSceneNoOverlay(scene, context, m_info.getDrawBeginFlags() | DrawFlag::Clear);
    if (!complete)
        m_view.m_grabbers->invalidateFramebufferGrabbers();
    else if (keepPicture)
        runFramebufferGrabbers();
    return complete;
}

void OglViewer::FrameDriver::runFramebufferGrabbers()
{
    if (const auto texture = getKeptPicture())
        m_renderer.copyFramebufferToTexture(texture.get());
}

bool OglViewer::FrameDriver::drawSecondScene(_3Root& scene, int flags)
{
    const auto camera = scene.getCameraObjectUsedForRendering();
    // Without a camera there is nothing to draw; true keeps the rest of the frame presentable.
    if (!camera)
        return true;
    const LoadedCamera loaded(scene, *camera, m_info);
    prepareNodes(scene);
    PreDraw3dVisitor preDraw(m_info);
    scene.traverseVisitor(preDraw, Walk::PreOrder);

    m_renderer.applyDepthStencilState(ZBufMode::Less);
    m_renderer.beginDraw(flags);
    // Declared after the loaded camera, so drawing is finished, outlines included, before that
    // camera is released.
    const Yx::OnScopeExit finish([this] { m_renderer.finishDraw(); });
    Draw3dVisitor draw(m_info);
    const bool complete = !(scene.traverseVisitor(draw, Walk::PreAndDone) & Visit::Stop);
    _3Object::drawSelectionOutlines(m_info);
    return complete;
}

SmartPtr<_3Texture> OglViewer::FrameDriver::getKeptPicture() const
{
    // One copy of the pointer serves the tests and the result, so a texture exchanged meanwhile
    // cannot slip in untested. Callers may use the texture handle without a check.
    const SmartPtr<_3Texture> texture = m_view.m_screenGrabber;
    return m_view.m_screenGrabberActive && texture && texture->getTextureHandle() ? texture : nullptr;
}

void OglViewer::FrameDriver::drawFullScreenTexture(_3Texture& texture)
{
    const auto appearance = make<_3Appearance>();
    appearance->setTexture(&texture);
    appearance->setZBufMode(ZBufMode::Off);
    const auto [width, height] = Vec2f(m_frameSize);
    const Vec2f textureSize(texture.getTextureHandle()->getLevelSize());
    // The texture may be larger than the frame, which fills its lower corner: 800x600 in 1024x1024
    // gives u = 0.78125 and v = 0.5859375, so one texel falls on one pixel.
    const float u = width / textureSize.x, v = height / textureSize.y;

    m_renderer.unbindAllTextureStages();
    m_renderer.applyAppearance(appearance);
    {
        const ScopedLighting unlit(m_renderer, false);
        const PixelSpace pixels(m_renderer);
        m_renderer.setColor(1, 1, 1, 1);
        m_renderer.drawTexturedQuad3d({{{width, 0, 1}, {width, height, 1}, {0, height, 1}, {0, 0, 1}}},
                                      {{{u, 0}, {u, v}, {0, v}, {0, 0}}});
    }
    // Ends the use of the local appearance, so that later drawing does not inherit its texture and
    // disabled depth test.
    m_renderer.applyAppearance(nullptr);
}

void OglViewer::FrameDriver::drawCompass(_3Root& scene)
{
    const SmartPtr<ViewCompass> compass = m_view.m_compass;
    if (!compass)
        return;
    m_info.setCamera(scene.getCamera());
    const Yx::OnScopeExit restore([this] { m_info.setCamera(nullptr); });
    compass->drawExternally(m_info);
}

void OglViewer::FrameDriver::drawNavigationCircle()
{
    if (navigationOf(m_view) == HandlerType::ExaminingAndFlying)
        m_renderer.drawNavigationBorder(m_view.getAlphaValueOfNavigationCirle());
}

void OglViewer::FrameDriver::drawOverlays(int flags)
{
    // Overlay images that report success take the place of the roll indicator.
    if (m_view.m_overlays.load() && m_view.drawOverlayImages(m_info, flags))
        return;
    // The copy keeps the test and the arguments consistent. The disc is not drawn without bars.
    if (const RollIndicator roll = m_view.m_rollIndicator; roll.showBars)
        m_renderer.drawRollOverlay(roll.showBars, roll.showDisc, roll.barsAtBorder);
}

void OglViewer::FrameDriver::drawRotationPoint()
{
    const auto camera = m_view.getSceneCamera();
    if (!camera || !m_view.m_displayRotationPoint)
        return;
    constexpr float SamePlace = 0.0005f;
    const Vec3f offset = camera->getCamPos() - camera->getRotCenter();
    // Compares the largest axis offset, not the distance: (0.0004, 0.0004, 0.0004) counts as the
    // same place although it is about 0.0007 long, while (0, 0, 0.01) is away. A camera turning
    // about its own position shows no rotation centre.
    const bool isAway = std::max({std::abs(offset.x), std::abs(offset.y), std::abs(offset.z)}) >= SamePlace;
    const int navigation = navigationOf(m_view);
    if (isAway && (navigation == HandlerType::Examining || navigation == HandlerType::ExaminingAndFlying))
        m_renderer.drawRotationCenter();
}

} // namespace Yx3d
