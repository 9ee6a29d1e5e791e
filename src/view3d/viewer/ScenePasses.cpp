/*
 * Runs the passes of one frame. drawFirstSceneNoOverlay gathers the frame's state, chooses the
 * effects and then either draws points and opaque nodes straight into one target or sends them
 * through separate targets and a depth merge. A pass is a preDraw, which sets the visibility
 * switches for one kind of geometry, and then a draw, which traverses the scene, in that order. An
 * interruption is noted in the frame, after which nothing more is grabbed. endFrame puts the
 * visibility and clear-view switches back on the way out.
 */
#include "view3d/viewer/ScenePasses.h"

#include "Renderer3D/iRender3D.h"
#include "Renderer3D/postprocess/FullScreenDraw.h"
#include "base/OnScopeExit.h"
#include "gl/Gl.h"
#include "model/AppInterface.h"
#include "view3d/camera/CameraAnimation.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Object.h"
#include "view3d/scene/visitors/Draw3dVisitor.h"
#include "view3d/viewer/CameraObservers.h"
#include "view3d/viewer/FrameDriver.h"
#include "view3d/viewer/Grabbers.h"
#include "view3d/viewer/LoadedCamera.h"

namespace Yx3d {
namespace {

/// The values of PC2Settings::ScalingMode.
enum ScalingMode : int { Never = 0, Always = 1, WhileMoving = 2 };

/// By how much the picture of a single point cloud shrinks along each side. Large points lose nothing by it, and the
/// point budget limits the number of its pixels.
float pointPictureScale(const ScanPointSettings& settings, Vec2i viewSize)
{
    constexpr double PixelsPerPoint = 0.882;
    constexpr double MinPixels = 120'000;
    constexpr float ClearViewLimit = 0.5f;

    const float pointSize = settings.pointSize;
    // Without clear view, size 4 gives 3/4, and sizes up to 1 give about 0.71, which halves the
    // number of pixels.
    float base = pointSize > 1 ? (pointSize - 1) / pointSize : std::numbers::sqrt2_v<float> / 2;
    if (settings.clearViewOn)
        base = std::min(base, ClearViewLimit);
    const double pixels = double(viewSize.x) * viewSize.y;
    const double limit = std::max(settings.pointBudget * PixelsPerPoint, MinPixels);
    // For a 1920x1080 view and a budget of 1,000,000, the limit is 882,000 of 2,073,600 pixels;
    // the root of that ratio, about 0.65, times a base of 0.75 gives a scale of about 0.49. A view
    // with fewer pixels than the limit gets the base alone.
    return float(std::sqrt(std::min(pixels, limit) / pixels)) * base;
}

} // namespace

// The info must already have its renderer, and all three arguments must outlive this object, which
// keeps only references.
OglViewer::ScenePasses::ScenePasses(OglViewer& view, Draw3dInfo& info, RenderTargets& targets)
    : m_view(view), m_info(info), m_renderer(*info.getRenderer3D()), m_targets(targets)
{}

bool OglViewer::ScenePasses::drawFirstSceneNoOverlay(_3Root& scene, _3ModelContext& context, int flags)
{
    Frame frame{scene,
                context,
                scene.getCameraObjectUsedForRendering(),
                m_view.getVisibilityManager(),
                m_info.getViewSize(),
                flags,
                context.getScanPointSettings(&m_view)};
    // Without a camera nothing is drawn, and the frame counts as complete, not as interrupted.
    if (!frame.camera)
        return true;

    const LoadedCamera camera(scene, *frame.camera, m_info);
    frame.viewMatrix = m_info.getMatrixStack().top();
    // Declared after the camera, so it runs before the camera object is destroyed, even if a pass
    // throws.
    const Yx::OnScopeExit end([&] { endFrame(frame); });
    // What an interrupted frame asked for is not drawn.
    m_info.takeSelectionOutlines();
    // Each way clears the target itself, as late as it can: a tile renderer then clears and draws in one go.
    beginPicture(flags & ~DrawFlag::Clear);
    chooseEffects(frame);
    context.getTextAppearance()->setZBufMode(ZBufMode::Always);
    // Off for the opaque nodes; drawThroughTargets turns it on again for the points.
    setClearViewMode(frame, false);

    if (m_info.mergesPointsWithObjects())
        drawThroughTargets(frame);
    else
        drawDirectly(frame);
    // Over the opaque picture, under what is transparent, and out of the depths that picks read.
    _3Object::drawSelectionOutlines(m_info);
    drawTransparentGeometry(frame);
    // Those of the see-through nodes, which have only now been drawn.
    _3Object::drawSelectionOutlines(m_info);
    // Taken after the transparent depth pass, so that this depth includes those surfaces too.
    grabDepthBuffer(frame, false);
    grabColorBufferIncludingObjects(frame);
    return !frame.interrupted;
}

void OglViewer::ScenePasses::chooseEffects(Frame& frame)
{
    setClearViewMode(frame, true);
    if (m_view.getNumberOfPointClouds(PointCloudVersion::PC2) > 0) {
        chooseScaling(frame);
        m_view.setEnableIncrementalRendering(false);
    } else {
        // Undoes the scaling once, in the first frame without point clouds, and from then on
        // leaves the renderer's setting alone.
        if (std::exchange(m_choseScaling, false))
            m_renderer.setDownsampling(false);
        if (!m_view.isIncrementalRenderingEnabled())
            m_view.resetIsIncrementalRenderingEnabled();
    }
    frame.gapFilling = m_view.shouldGapFillingBeUsed();
    frame.superSampling = m_view.shouldSuperSamplingBeUsed();
    frame.scaling = m_view.shouldScalingBeUsed();
}

void OglViewer::ScenePasses::chooseScaling(const Frame& frame)
{
    const int mode = Yx::theApp()->pc2().get(Yx::PC2Settings::ScalingMode);
    const bool moving = m_view.m_cameraObservers->takeCameraMoved() || CameraAnimation::isRunningAnimation();
    const bool scales = frame.settings.pointBudgetEnabled && (mode == Always || (mode == WhileMoving && moving));
    const bool shrinks = scales && m_view.getPc2SinglePointCloudRendering();
    // Scaling without single-cloud rendering stays on with a factor of 1.0. In WhileMoving mode
    // with the camera at rest, scales is false, so the factor goes back to 1.0 and downsampling is
    // turned off.
    m_renderer.setDownsamplingFactor(shrinks ? pointPictureScale(frame.settings, frame.size) : 1.0);
    m_renderer.setDownsampling(scales);
    m_choseScaling = true;
    // The sharp picture has to follow, even if the cloud has no more points to add.
    if (shrinks && mode == WhileMoving)
        m_info.requestRedraw();
}

/// Nodes look up whether to draw for clear view, which only the points and what is merged with them are to do.
void OglViewer::ScenePasses::setClearViewMode(const Frame& frame, bool asSwitched) const
{
    // Derives clearView afresh from clearViewOn, so true brings back the stored switch instead of
    // forcing clear view on. The copy in frame.settings stays as it was at the start of the frame.
    frame.context.changeScanPointSettings(
        &m_view, [=](ScanPointSettings& stored) { stored.clearView = asSwitched && stored.clearViewOn; });
}

// Leaves the visibility manager with opaque, point and transparent nodes visible and the two
// special passes off, whichever pass came last.
void OglViewer::ScenePasses::endFrame(const Frame& frame)
{
    if (const auto& visibility = frame.visibility) {
        visibility->setOpaqueGeometryVisible(true);
        visibility->setScanPointsVisible(true);
        visibility->setLateOpaqueGeometryVisible(false);
        visibility->setTransparentGeometryVisible(true);
        visibility->setTransparentGeometryVisible_depthPass(false);
    }
    setClearViewMode(frame, true);
    m_info.setRenderProgress();
    m_renderer.finishDraw();
    // drawPointPicture reads this in the next frame to tell whether it may add to the old picture.
    m_view.m_clearViewWasActive = m_view.m_clearViewActive.load();
}

// Turns on exactly one of the five switches, so that the draw that follows shows one kind of
// geometry. Without a visibility manager no switch is set.
void OglViewer::ScenePasses::preDraw(const Frame& frame, Pass pass)
{
    if (const auto& visibility = frame.visibility) {
        visibility->setOpaqueGeometryVisible(pass == Pass::Opaque);
        visibility->setScanPointsVisible(pass == Pass::ScanPoints);
        visibility->setLateOpaqueGeometryVisible(pass == Pass::LateOpaque);
        visibility->setTransparentGeometryVisible(pass == Pass::Transparent);
        visibility->setTransparentGeometryVisible_depthPass(pass == Pass::TransparentDepth);
    }
    m_info.setCamera(frame.camera);
    PreDraw3dVisitor visitor(m_info);
    frame.scene.traverseVisitor(visitor, Walk::PreOrder);
}

void OglViewer::ScenePasses::draw(Frame& frame)
{
    Draw3dVisitor visitor(m_info);
    // Later passes still run after an interruption. The flag stays set for the rest of the frame,
    // where it stops the grabs and makes the result false.
    if (frame.scene.traverseVisitor(visitor, Walk::PreAndDone) & Visit::Stop)
        frame.interrupted = true;
    // Clearing and the screen-space passes count on depth writes and no blending, whatever the last node has left.
    m_renderer.applyAppearance(nullptr);
}

void OglViewer::ScenePasses::drawPass(Frame& frame, Pass pass)
{
    preDraw(frame, pass);
    draw(frame);
}

void OglViewer::ScenePasses::beginPicture(int flags)
{
    // OpenGL's clear obeys the depth write mask, so the depth state has to be set before
    // beginDraw.
    m_renderer.applyDepthStencilState(ZBufMode::Less);
    m_renderer.beginDraw(flags);
}

void OglViewer::ScenePasses::grabDepthBuffer(const Frame& frame, bool pointsOnly)
{
    if (!frame.interrupted)
        m_view.m_grabbers->grabDepthBuffer(m_renderer, frame.size, frame.viewMatrix, pointsOnly);
}

void OglViewer::ScenePasses::grabColorBufferForPointsOnly(const Frame& frame)
{
    if (!frame.interrupted)
        m_view.m_grabbers->grabColorBuffer(m_renderer, true);
}

void OglViewer::ScenePasses::grabColorBufferIncludingObjects(const Frame& frame)
{
    if (!frame.interrupted)
        m_view.m_grabbers->grabColorBuffer(m_renderer, false);
}

void OglViewer::ScenePasses::grabScanPoints(const Frame& frame)
{
    grabDepthBuffer(frame, true);
    // With gap filling, the colours are taken from its result.
    if (!frame.gapFilling)
        grabColorBufferForPointsOnly(frame);
}

/// Without effects there is no need for targets.
void OglViewer::ScenePasses::drawDirectly(Frame& frame)
{
    // One target takes everything, so its depth buffer sorts points against objects. The points go
    // first, because their depth is grabbed while nothing else has been drawn.
    beginPicture(frame.flags);
    preDraw(frame, Pass::ScanPoints);
    m_renderer.drawBackground();
    draw(frame);
    grabDepthBuffer(frame, true);
    drawPass(frame, Pass::Opaque);
    drawPass(frame, Pass::LateOpaque);
}

void OglViewer::ScenePasses::drawThroughTargets(Frame& frame)
{
    const bool stereo = m_info.getRenderPass() != Draw3dInfo::RenderPass::Mono;
    m_targets.prepareRenderTargets(stereo, frame.scaling || frame.superSampling);

    // The opaque picture must exist before the points, as drawPointPicture may blend it in beneath
    // them.
    drawOpaqueGeometry(frame);
    setClearViewMode(frame, true);
    std::optional<Vec2i> sizeOfSmallPoints;
    // Scaling without any effect gives the small picture, scaling with gap filling the resampled
    // one, and neither scaling nor super sampling the plain one. The small way implies scaling,
    // since needsFullSizePoints is true without it.
    if (!needsFullSizePoints(frame))
        sizeOfSmallPoints = drawScaledScanPoints(frame, scaleOfPoints(frame));
    else if (frame.scaling || frame.superSampling)
        drawResampledScanPoints(frame);
    else
        drawScanPoints(frame);
    {
        const auto bound = m_targets.activateSuitableObjectRenderTarget(frame.size);
        // No beginPicture here: these nodes join the opaque picture, whose colours and depths must
        // be kept.
        drawPass(frame, Pass::LateOpaque);
    }

    // The small picture stays where drawScaledScanPoints put it and skips the effects, which
    // needsFullSizePoints has found to be off.
    Handle* points = sizeOfSmallPoints ? m_targets.pointEffect() : applyPointEffects(frame);
    Handle* objects = m_targets.objects();
    if (m_renderer.isOcclusionEnabled() && m_info.getApplyOcclusionToMeshes())
        objects = applyOcclusion(objects, frame, false);
    // A clear that was held back at the start of the frame happens here, just before the merge.
    beginPicture(frame.flags);
    if (sizeOfSmallPoints)
        m_mergeDepth.mergeStretched({points, objects}, *sizeOfSmallPoints, m_info);
    else
        m_mergeDepth.process({points, objects}, objects, m_info);
    setClearViewMode(frame, false);
}

void OglViewer::ScenePasses::drawOpaqueGeometry(Frame& frame)
{
    preDraw(frame, Pass::Opaque);
    const auto bound = m_targets.activateSuitableObjectRenderTarget(frame.size);
    beginPicture(frame.flags);
    m_renderer.setPolygonMode();
    draw(frame);
    m_renderer.resetPolygonMode();
}

void OglViewer::ScenePasses::drawScanPoints(Frame& frame)
{
    preDraw(frame, Pass::ScanPoints);
    const auto bound = m_targets.activateSuitablePointRenderTarget(frame.size);
    drawPointPicture(frame);
    grabScanPoints(frame);
}

/// False when a scaled picture of the points can go straight into the merge, as nothing else looks at it.
bool OglViewer::ScenePasses::needsFullSizePoints(const Frame& frame) const
{
    const bool hasEffects = frame.superSampling || frame.gapFilling || frame.settings.clearViewOn ||
                            m_renderer.isCoordColoringEnabled() ||
                            (m_renderer.isOcclusionEnabled() && m_info.getApplyOcclusionToPoints());
    return !frame.scaling || hasEffects || m_view.isIncrementalRenderingEnabled() ||
           m_view.m_grabbers->anyWantsPointsOnly();
}

double OglViewer::ScenePasses::scaleOfPoints(const Frame& frame) const
{
    return (frame.scaling ? m_renderer.getDownsamplingFactor() : 1) *
           (frame.superSampling ? m_renderer.getSuperSamplingFactor() : 1);
}

/// Into the point-effect target. Returns the size of the picture.
Vec2i OglViewer::ScenePasses::drawScaledScanPoints(Frame& frame, double factor)
{
    const Vec2i size = PostProcessDownsamplingScaling::scaledSize(frame.size, factor);
    const Tgx::ScopedState<Tgx::Viewport> viewport(0, 0, size.x, size.y);
    // Drawing and effects get the size through m_info, so it must be the full size again before
    // the caller resamples or merges, and also if drawing throws.
    const Yx::OnScopeExit restore([&] { m_info.setViewSize(frame.size); });
    m_info.setViewSize(size);
    preDraw(frame, Pass::ScanPoints);
    const auto bound = m_targets.activateSuitablePointEffectRenderTarget(size);
    drawPointPicture(frame);
    return size;
}

void OglViewer::ScenePasses::drawResampledScanPoints(Frame& frame)
{
    const double factor = scaleOfPoints(frame);
    drawScaledScanPoints(frame, factor);
    // The full-size picture lands in the same target that drawScanPoints uses, so the effects need
    // not know which way was taken.
    const auto bound = m_targets.activateSuitablePointRenderTarget(frame.size);
    m_resampling.setDownsampling(frame.superSampling);
    m_resampling.setFlags(frame.flags);
    m_resampling.resample({m_targets.pointEffect()}, factor, m_info);
    grabScanPoints(frame);
}

void OglViewer::ScenePasses::drawPointPicture(Frame& frame)
{
    // With incremental rendering, new points are added to the picture of the frames before, so
    // nothing is cleared. After a frame with clear view active the picture starts afresh,
    // background and blended objects included.
    if (m_view.m_incrementalActive && !m_view.m_clearViewWasActive) {
        beginPicture(DrawFlag::None);
    } else {
        beginPicture(frame.flags);
        m_renderer.drawBackground();
        if (frame.settings.clearViewOn)
            blendOpaqueGeometryColorBuffer(frame.size,
                                           PostProcessMergeDepth::clearViewAlpha(frame.settings.tomographFactor));
    }
    draw(frame);
}

/// Lets the objects shine through points that are drawn in front of them.
Result OglViewer::ScenePasses::blendOpaqueGeometryColorBuffer(Vec2i pictureSize, float alpha)
{
    const Handle* objects = m_targets.objects();
    const iOffscreenFramebuffer3D* source = objects ? objects->getOffscreenFramebuffer() : nullptr;
    if (!source)
        return Result::Failed;
    const Vec2f textureSize(source->getSize());

    m_blendProgram.build({"Shader_BlendTexture2D_FRG"});
    // With the depth test off OpenGL writes no depth either, so the points drawn next are not
    // hidden by this rectangle.
    const Tgx::ScopedState<Tgx::DepthTest> depthTest(false);
    const Tgx::ScopedState<Tgx::Blending> blending(true);
    const Tgx::ScopedState<Tgx::BlendFunction> blendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The texture may be larger than the picture: 1600x900 in 2000x1000 gives a uv_scale of 0.8
    // and 0.9, which keeps sampling to the part in use.
    FullScreenDraw(m_renderer, m_blendProgram)
        .sample("tex_color", source->getColorTexture())
        .set("uv_scale", Vec2f(pictureSize.x / textureSize.x, pictureSize.y / textureSize.y))
        .set("alpha", alpha)
        .draw();
    return Result::Ok;
}

Result OglViewer::blendOpaqueGeometryColorBuffer(float alpha)
{
    return m_frameDriver ? m_frameDriver->passes().blendOpaqueGeometryColorBuffer(m_viewSize, alpha) : Result::Failed;
}

void OglViewer::ScenePasses::drawTransparentGeometry(Frame& frame)
{
    drawPass(frame, Pass::Transparent);
    // Their depth comes last, so that they have hidden none of each other and can still be hit by a depth read.
    preDraw(frame, Pass::TransparentDepth);
    m_renderer.setPolygonMode();
    draw(frame);
    m_renderer.resetPolygonMode();
}

_3RenderTargetHandle* OglViewer::ScenePasses::applyPointEffects(const Frame& frame)
{
    // Each step reads the result of the one before. A failed step falls back to the plain points,
    // so a failed gap filling also drops the coloring made before it.
    Handle* picture = m_targets.points();
    if (m_renderer.isCoordColoringEnabled())
        picture = applyCoordColoring(picture, frame);
    if (frame.gapFilling)
        picture = applyGapFilling(picture, frame);
    if (m_renderer.isOcclusionEnabled() && m_info.getApplyOcclusionToPoints())
        picture = applyOcclusion(picture, frame, true);
    return picture;
}

_3RenderTargetHandle* OglViewer::ScenePasses::applyCoordColoring(Handle* input, const Frame& frame)
{
    Handle* output = m_targets.falseColoring();
    const auto bound = m_targets.bind(output, frame.size);
    return run(m_coordColoring, input, output, frame) ? output : m_targets.points();
}

_3RenderTargetHandle* OglViewer::ScenePasses::applyGapFilling(Handle* input, const Frame& frame)
{
    Handle* output = m_targets.pointsFilled();
    const auto bound = m_targets.bind(output, frame.size);
    const bool filled = run(m_gapFilling, input, output, frame);
    // Takes the colours that grabScanPoints left out, while the output is still bound, and does so
    // even if filling failed.
    grabColorBufferForPointsOnly(frame);
    return filled ? output : m_targets.points();
}

_3RenderTargetHandle* OglViewer::ScenePasses::applyOcclusion(Handle* input, const Frame& frame, bool forPoints)
{
    const bool eyeDome = m_renderer.getOcclusionMode() == OcclusionMode::EyeDomeLighting;
    PostProcess& pass = eyeDome ? static_cast<PostProcess&>(m_eyeDomeLighting) : m_ambientOcclusion;
    Handle* output = forPoints ? m_targets.occlusionPoints() : m_targets.occlusionObjects();
    if (run(pass, input, output, frame))
        return output;
    // For objects the input is already the picture without effects, since occlusion is the only
    // one they get.
    return forPoints ? m_targets.points() : input;
}

bool OglViewer::ScenePasses::run(PostProcess& pass, Handle* input, Handle* output, const Frame& frame)
{
    pass.setFlags(frame.flags);
    return pass.process({input}, output, m_info) == Result::Ok;
}

} // namespace Yx3d
