#pragma once

#include "Renderer3D/iRender3D.h"
#include "Renderer3D/iRenderCamera.h"
#include "geometry/Mat4dfStack.h"
#include "model/Visibility.h"

#include <optional>
#include <utility>
#include <vector>

namespace Yx {
enum class ViewerRole;
enum class ViewerType;
} // namespace Yx

namespace Yx3d {

/// What the point display has drawn in a frame, and what it could have drawn.
struct RenderStat {
    uint32_t drawnPhotoTiles = 0;
    int64_t drawnPoints = 0;
    uint32_t totalPhotoTiles = 0;
    int64_t totalPoints = 0;
};

/// The context of a view's frames, handed to everything that draws. Matrices and statistics belong to the render
/// thread, or to whoever holds the scene lock; everything else may be read and set on any thread.
class Draw3dInfo : public BaseNode {
    KW_CLASS(Draw3dInfo, BaseNode)
public:
    enum class RenderPass { None = 0, Mono = 1, LeftEye = 2, RightEye = 3 };

    Draw3dInfo();
    /// A copy takes the camera, the view's size and kind, the refinement level, statistics and times. It keeps its own
    /// renderer, visibility manager, flags, matrices and effect settings.
    Draw3dInfo(const Draw3dInfo& other);
    Draw3dInfo& operator=(const Draw3dInfo& other);
    ~Draw3dInfo() override;

    /// Set once, before the render thread starts.
    iRender3D* getRenderer3D() const { return m_renderer; }
    void setRenderer3D(iRender3D* renderer) { m_renderer = renderer; }
    /// The camera that the scene is drawn through; null outside the drawing of a scene. The code above the renderer
    /// asks `cameraOf` for it as a Camera.
    SmartPtr<iRenderCamera> getCamera() const;
    void setCamera(iRenderCamera* camera);
    SmartPtr<Yx::VisibilityManager> getVisibilityManager() const { return m_visibilityManager; }
    void setVisibilityManager(Yx::VisibilityManager* manager) { m_visibilityManager = manager; }

    Vec2i getViewSize() const { return {m_viewSizeX, m_viewSizeY}; }
    void setViewSize(Vec2i pixels) { m_viewSizeX = pixels.x, m_viewSizeY = pixels.y; }
    int getViewSizeX() const { return m_viewSizeX; }
    void setViewSizeX(int pixels) { m_viewSizeX = pixels; }
    int getViewSizeY() const { return m_viewSizeY; }
    void setViewSizeY(int pixels) { m_viewSizeY = pixels; }
    Yx::ViewerType getViewerType() const { return m_viewerType; }
    void setViewerType(Yx::ViewerType type) { m_viewerType = type; }
    Yx::ViewerRole getViewerRole() const { return m_viewerRole; }
    void setViewerRole(Yx::ViewerRole role) { m_viewerRole = role; }
    /// Whether the view draws the points and the opaque objects into pictures of their own and merges them. A quick
    /// view, or a renderer without post-processing, draws the objects straight over the points.
    bool mergesPointsWithObjects() const;

    // The frame being drawn

    RenderPass getRenderPass() const { return m_renderPass; }
    void setRenderPass(RenderPass pass) { m_renderPass = pass; }
    /// DrawFlag bits. FinalFrame and Interactive are set by `prepareRedraw` alone.
    int getDrawBeginFlags() const { return m_drawBeginFlags; }
    void setDrawBeginFlags(int flags);
    /// Highlight bits.
    int highlightMode() const { return m_highlightMode; }
    void highlightMode(int mode) { m_highlightMode = mode; }
    bool normalizationSet() const { return m_normalization; }
    void setNormalization(bool on) { m_normalization = on; }
    /// Numbers the scans of a frame from 0.
    int incScanIndex() { return m_scanIndex++; }
    void resetScanIndex() { m_scanIndex = 0; }
    /// Set while nodes have yet to follow a change of layer visibility.
    bool getVisibleLayerDirtyFlg() const { return m_visibleLayerDirty; }
    void setVisibleLayerDirtyFlg(bool dirty) { m_visibleLayerDirty = dirty; }
    /// The box of a selected node, in the frame of the eye. The frame draws it once the scene is drawn, over the
    /// picture but after the depths that picks read, so that a pick never takes it for a surface. Render thread.
    struct SelectionOutline {
        Mat4f toEye;
        Vec3f min, max;
    };
    void addSelectionOutline(const SelectionOutline& outline) { m_selectionOutlines.push_back(outline); }
    std::vector<SelectionOutline> takeSelectionOutlines() { return std::exchange(m_selectionOutlines, {}); }
    /// Set while the picture has to be drawn from scratch.
    bool getDrawReset() const { return m_drawReset; }
    void requestDrawReset() { m_drawReset = true; }
    void clearDrawReset() { m_drawReset = false; }

    // Refinement

    /// Starts a frame of that level. False when refinement is blocked, so that it became an interactive frame instead.
    bool prepareRedraw(int idleLevel);
    /// 0 in an interactive frame; 1, 2, ... in the refinement frames that follow it.
    int getIdleDraw() const { return m_idleDraw; }
    void setIdleDraw(int level) { m_idleDraw = level; }
    const std::atomic<int>* getIdleDrawAddress() const { return &m_idleDraw; }
    /// Asks for at least so many more frames, unless refinement is blocked.
    void requestNumRedraw(int frames);
    void requestRedraw() { requestNumRedraw(1); }
    int getNumRedraw() const { return m_numRedraw; }
    /// Blocks refinement for so many frames, and drops the requests made so far.
    void blockIdle(int frames);
    void increaseBlockIdle() { ++m_idleStopped; }
    void decreaseBlockIdle();
    /// For how many more frames refinement is blocked.
    int isIdleStopped() const { return m_idleStopped; }
    const std::atomic<int>* getIdleStoppedAddress() const { return &m_idleStopped; }
    bool isContinueRendering() const { return m_continueRendering; }
    void setContinueRendering(bool on) { m_continueRendering = on; }
    /// Milliseconds from an interactive frame to the first refinement.
    int getIdleDrawDelay() const { return m_idleDrawDelay; }
    void setIdleDrawDelay(int milliseconds) { m_idleDrawDelay = milliseconds; }

    // Matrices, read from GL when first needed. "Local" is the frame of the node being drawn.

    Yx::Mat4dfStack& getMatrixStack() { return m_matrixStack; }
    const Yx::Mat4dfStack& getMatrixStack() const { return m_matrixStack; }
    /// Call it after each change of GL's model-view matrix.
    void invalidateMatModelView();
    void invalidateProjection() { m_matAllOut.reset(); }
    /// Local to eye, under both names.
    const Mat4f& getMatModelView() const;
    const Mat4f& getMatCamOut() const { return getMatModelView(); }
    /// Eye to local.
    const Mat4f& getMatCamIn() const;
    /// Local to clip coordinates.
    const Mat4f& getMatAllOut() const;
    Vec3f getLocalCamPos() const { return getMatCamIn().getTranslation(); }
    /// Not normalised.
    Vec3f getLocalCamDir() const { return -getMatCamIn().getRow(2); }
    /// From the local origin, in eye units.
    float getLocalDistanceToCamera() const { return getMatModelView().getTranslation().length(); }

    /// Whether a local point projects into the box between these two corners, in device coordinates.
    bool isInViewFrustum(const Vec3f& point) const;
    const Vec3f& getViewFrustumMinCube() const { return m_viewFrustumMinCube; }
    void setViewFrustumMinCube(const Vec3f& corner) { m_viewFrustumMinCube = corner; }
    const Vec3f& getViewFrustumMaxCube() const { return m_viewFrustumMaxCube; }
    void setViewFrustumMaxCube(const Vec3f& corner) { m_viewFrustumMaxCube = corner; }

    // Statistics; times are seconds

    RenderStat& getCurStat() { return m_curStat; }
    const RenderStat& getPrevStat() const { return m_prevStat; }
    void updatePrevStat() { m_prevStat = m_curStat; }
    RenderStat& getAdvStat() { return m_advStat; }
    /// Its total of points is what a frame aims at.
    RenderStat& getAdvStatCache() { return m_advStatCache; }

    int getFps() const { return m_fps; }
    void setFps(int fps) { m_fps = fps; }
    double getStartTime() const { return m_startTime; }
    void setStartTime(double time) { m_startTime = time; }
    double getRenderTime() const { return m_renderTime; }
    void setRenderTime(double time) { m_renderTime = time; }
    double getRawRenderTime() const { return m_rawRenderTime; }
    void setRawRenderTime(double time) { m_rawRenderTime = time; }
    double getPostProcessingTime() const { return m_postProcessingTime; }
    void addPostProcessingTime(double time) { m_postProcessingTime += time; }
    void resetPostProcessingTime() { m_postProcessingTime = 0; }
    /// What an interactive frame may take.
    double getMaxMoveTime() const { return m_maxMoveTime; }
    void setMaxMoveTime(double time) { m_maxMoveTime = time; }

    /// Each point set tells the subsampling it drew with; `setRenderProgress` ends the frame with their mean.
    void accSubsampleFact(int factor);
    void setRenderProgress();
    void resetRenderProgress();
    int getSubsampleFact() const { return m_subsampleFact; }
    int getNumRenderedPtSets() const { return m_numRenderedPtSets; }

    // Settings of the view

    bool frustumCulling() const { return m_frustumCulling; }
    void setFrustumCulling(bool on) { m_frustumCulling = on; }
    bool getCorrespondenceViewFlg() const { return m_correspondenceView; }
    void setCorrespondenceViewFlg(bool on) { m_correspondenceView = on; }
    bool getWebExportMode() const { return m_webExportMode; }
    void setWebExportMode(bool on) { m_webExportMode = on; }
    bool isPC2RenderStackDebuggingEnabled() const { return m_pc2RenderStackDebugging; }
    void setEnablePC2RenderStackDebugging(bool on) { m_pc2RenderStackDebugging = on; }
    int getGapFillQuality() const { return m_gapFillQuality; }
    void setGapFillQuality(int quality) { m_gapFillQuality = quality; }
    float getOcclusionStrength() const { return m_occlusionStrength; }
    void setOcclusionStrength(float strength) { m_occlusionStrength = strength; }
    bool getApplyOcclusionToPoints() const { return m_applyOcclusionToPoints; }
    void setApplyOcclusionToPoints(bool on) { m_applyOcclusionToPoints = on; }
    bool getApplyOcclusionToMeshes() const { return m_applyOcclusionToMeshes; }
    void setApplyOcclusionToMeshes(bool on) { m_applyOcclusionToMeshes = on; }

private:
    SmartPtr<iRender3D> m_renderer;
    Guarded<SmartPtr<iRenderCamera>> m_camera;
    Guarded<SmartPtr<Yx::VisibilityManager>> m_visibilityManager;
    std::atomic<int> m_viewSizeX = 1, m_viewSizeY = 1;
    std::atomic<Yx::ViewerType> m_viewerType;
    std::atomic<Yx::ViewerRole> m_viewerRole;

    std::atomic<RenderPass> m_renderPass = RenderPass::None;
    std::atomic<int> m_drawBeginFlags = DrawFlag::None;
    std::atomic<int> m_highlightMode = Highlight::None;
    std::atomic<bool> m_normalization = false;
    std::atomic<int> m_scanIndex = 0;
    std::atomic<bool> m_visibleLayerDirty = false;
    std::atomic<bool> m_drawReset = false;

    std::atomic<int> m_idleDraw = 0;
    std::atomic<int> m_numRedraw = 0;
    std::atomic<int> m_idleStopped = 0;
    std::atomic<bool> m_continueRendering = false;
    std::atomic<int> m_idleDrawDelay = 0;

    std::vector<SelectionOutline> m_selectionOutlines;
    Yx::Mat4dfStack m_matrixStack;
    mutable std::optional<Mat4f> m_matModelView, m_matCamIn, m_matAllOut;
    Vec3f m_viewFrustumMinCube{-1, -1, -1}, m_viewFrustumMaxCube{1, 1, 1};

    RenderStat m_curStat, m_prevStat;
    RenderStat m_advStat{.totalPhotoTiles = 50'000, .totalPoints = 50'000};
    RenderStat m_advStatCache{.totalPhotoTiles = 500'000, .totalPoints = 500'000};
    std::atomic<int> m_fps = 0;
    std::atomic<double> m_startTime = 0, m_renderTime = 0, m_rawRenderTime = 0, m_postProcessingTime = 0;
    std::atomic<double> m_maxMoveTime = 0.05;
    std::atomic<int> m_subsampleFact = 1, m_subsampleSum = 1, m_numRenderedPtSets = 0;

    std::atomic<bool> m_frustumCulling;
    std::atomic<bool> m_correspondenceView = false;
    std::atomic<bool> m_webExportMode = false;
    std::atomic<bool> m_pc2RenderStackDebugging = false;
    std::atomic<int> m_gapFillQuality = 1;
    std::atomic<float> m_occlusionStrength = 3;
    std::atomic<bool> m_applyOcclusionToPoints = true;
    std::atomic<bool> m_applyOcclusionToMeshes = false;
};

} // namespace Yx3d
