#pragma once

#include "Renderer3D/postprocess/PostProcessCoordColoring.h"
#include "Renderer3D/postprocess/PostProcessDownsamplingScaling.h"
#include "Renderer3D/postprocess/PostProcessEDL.h"
#include "Renderer3D/postprocess/PostProcessFillGaps3d.h"
#include "Renderer3D/postprocess/PostProcessMergeDepth.h"
#include "Renderer3D/postprocess/PostProcessSSAO.h"
#include "view3d/scene/ScanPointSettings.h"
#include "view3d/viewer/RenderTargets.h"

namespace Yx3d {

class _3ModelContext;

/// Draws a view's first scene, for one eye, into the bound target. Opaque geometry and scan points each get a picture
/// of their own, so that the effects can work on the points alone; the two are merged by depth, and what is
/// transparent goes on top. Render thread, under the scene lock.
class OglViewer::ScenePasses {
public:
    ScenePasses(OglViewer& view, Draw3dInfo& info, RenderTargets& targets);

    /// False when a node has interrupted it. `flags` are the DrawFlag bits with which each picture begins.
    bool drawFirstSceneNoOverlay(_3Root& scene, _3ModelContext& context, int flags);
    Result blendOpaqueGeometryColorBuffer(Vec2i pictureSize, float alpha);

private:
    using Handle = _3RenderTargetHandle;

    enum class Pass { Opaque, ScanPoints, LateOpaque, Transparent, TransparentDepth };

    /// The drawing at hand.
    struct Frame {
        _3Root& scene;
        _3ModelContext& context;
        const SmartPtr<Camera> camera;
        const SmartPtr<Yx::VisibilityManager> visibility;
        const Vec2i size;
        const int flags;
        ScanPointSettings settings;
        Mat4f viewMatrix{};
        bool gapFilling = false, scaling = false, superSampling = false;
        bool interrupted = false;
    };

    void chooseEffects(Frame& frame);
    void chooseScaling(const Frame& frame);
    void setClearViewMode(const Frame& frame, bool asSwitched) const;
    void endFrame(const Frame& frame);

    void preDraw(const Frame& frame, Pass pass);
    void draw(Frame& frame);
    void drawPass(Frame& frame, Pass pass);
    void beginPicture(int flags);
    void grabDepthBuffer(const Frame& frame, bool pointsOnly);
    void grabColorBufferForPointsOnly(const Frame& frame);
    void grabColorBufferIncludingObjects(const Frame& frame);
    void grabScanPoints(const Frame& frame);

    void drawDirectly(Frame& frame);
    void drawThroughTargets(Frame& frame);
    void drawOpaqueGeometry(Frame& frame);
    void drawScanPoints(Frame& frame);
    void drawResampledScanPoints(Frame& frame);
    Vec2i drawScaledScanPoints(Frame& frame, double factor);
    double scaleOfPoints(const Frame& frame) const;
    bool needsFullSizePoints(const Frame& frame) const;
    void drawPointPicture(Frame& frame);
    void drawTransparentGeometry(Frame& frame);

    // Each returns the picture to go on with; for a pass that failed, the one without any effect.
    Handle* applyPointEffects(const Frame& frame);
    Handle* applyCoordColoring(Handle* input, const Frame& frame);
    Handle* applyGapFilling(Handle* input, const Frame& frame);
    Handle* applyOcclusion(Handle* input, const Frame& frame, bool forPoints);
    bool run(PostProcess& pass, Handle* input, Handle* output, const Frame& frame);

    OglViewer& m_view;
    Draw3dInfo& m_info;
    iRender3D& m_renderer;
    RenderTargets& m_targets;
    bool m_choseScaling = false; ///< The renderer's scaling is as the last frame set it for its point clouds.

    // These build their programs when they first run.
    PostProcessDownsamplingScaling m_resampling;
    PostProcessCoordColoring m_coordColoring;
    PostProcessFillGaps3d m_gapFilling;
    PostProcessEDL m_eyeDomeLighting;
    PostProcessSSAO m_ambientOcclusion;
    PostProcessMergeDepth m_mergeDepth;
    FullScreenQuadShaderProgram m_blendProgram;
};

} // namespace Yx3d
