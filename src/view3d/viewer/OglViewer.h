#pragma once

#include "Renderer3D/RenderModes.h"
#include "Renderer3D/iRenderedView.h"
#include "base/Guarded.h"
#include "base/Result.h"
#include "model/BaseViewer.h"
#include "view3d/camera/CameraView.h"

#include <chrono>
#include <functional>
#include <memory>

namespace Yx {
class Image;
class PtSetObject;
class Surface;
class Transform;
} // namespace Yx

namespace Yx3d {

class _3Object;
class _3RenderTargetHandle;
class _3RenderTargetManager;
class _3Root;
class _3Texture;
class Camera;
class CameraObserver;
class CoordinateColorizer;
class Draw3dInfo;
class iRender3D;
class iRenderCamera;
class NavigationCtrl;
class OglViewerPointLoadContext;
class OverlayImage;
class OverlayImagesManager;
class RenderedLeaves;
class ViewCompass;
struct DepthBufferGrabber;
struct PickDescriptor;

enum class PointCloudVersion { PC1 = 0, PC2 = 1 };

/// One 3D view: a surface, a scene, and the render thread that alone draws it.
///
/// The host's thread opens, resizes and closes it. All else is for any thread, unless it says otherwise. What waits
/// for the render thread must be called without a scene lock and without the model lock. The plain pointers that it
/// returns are null before `init`, and good until `shutdown`.
class OglViewer : public CameraView {
    KW_CLASS(OglViewer, CameraView)
public:
    static constexpr float MAX_ALPHA_VALUE_FOR_NAVIGATION_CIRCLE = 0.3f;
    static constexpr float INNER_RADIUS_NAVIGATION_CIRCLE = 0.2f;
    static constexpr float OUTER_RADIUS_NAVIGATION_CIRCLE_STANDARD = 0.25f;
    static constexpr float OUTER_RADIUS_NAVIGATION_CIRCLE_SMALL = 0.205f;

    enum class ShaderEffect { GapFilling = 0, ClearView = 1, SuperSampling = 2, CoordColoring = 3, Occlusion = 4 };

    /// Work for the render thread, and an object to keep alive until it is done.
    struct CallableAsync {
        std::function<void()> callable;
        SmartPtr<BaseNode> keepAlive = nullptr;
    };

    /// Guards the depth grabbers of all views.
    static inline CriticalSection csDepthGrabbers;

    OglViewer();
    ~OglViewer() override;

    /// The 3D view of a host's viewer; null for null, or for a viewer of another kind.
    static SmartPtr<OglViewer> of(const Yx::BaseViewer* viewer)
    {
        return viewer ? dynamicCast<OglViewer>(viewer->getViewer3d()) : nullptr;
    }
    /// The view that a renderer draws for; null for null, or for a renderer without a view.
    static OglViewer* of(const iRender3D* renderer);
    /// Every view there is, in the order in which they are locked.
    static std::vector<SmartPtr<OglViewer>> getAllViews();

    // Opening and closing

    /// Starts the render thread, which works in the model that is current now, and makes an empty scene of the
    /// window's size. Result::Missing for null. A host's viewer should have registered the view before.
    Result init(SmartPtr<Yx::Surface> window);
    /// Result::ThreadRunning, with nothing done, when the caller holds a scene lock. The view can be opened again.
    Result shutdown();
    /// Moves the view to another window, or to none. The scene root goes with the old one.
    Result setWindow(SmartPtr<Yx::Surface> window);
    Yx::Surface* getWnd() const;
    /// Follows a change of the window's size; only with `redraw` is the picture drawn again.
    void onSize(int width, int height, bool redraw);
    /// An invisible view draws nothing. Becoming visible asks for no frame.
    void informVisible(bool visible);
    bool isVisible() const;

    // Asking for frames. Without `force`, these only carry out an update that a BlockRender has left pending.

    /// Starts the picture over.
    void update(bool force) final;
    void updateOverlay(bool force) { update(force); }
    /// Goes on refining the picture, and never interrupts a frame.
    void updateMoreDetails(bool force);
    /// Draws the secondary scene again; the first one too, unless the screen grabber holds its picture.
    void updateSecondary(bool force);
    /// Starts over after the frame at hand, and in spite of any block.
    void updateLazy();
    /// One more frame after the one at hand.
    void redraw();
    /// Shows the picture again where something that covered the window has gone: a new frame, or while rendering is
    /// blocked, the last picture shown.
    void repaint();
    /// Cuts the frame at hand short and ends the refinement. A frame that has not begun becomes a pending update.
    void abortRender();
    void blockIdle(int frames);
    bool isIdleDrawDisabled() const;
    /// True until a fully refined frame has been shown.
    bool isFrameDirty() const;
    /// Whether the latest frame drew the scan points in clear view. Its depths are then not always those of the
    /// nearest point: where points are blended, a pixel keeps the depth of the one drawn last.
    bool wasClearViewActive() const { return m_clearViewWasActive; }
    /// Makes the nodes drop what they keep from frame to frame.
    void requestDrawReset();

    /// While incremental rendering is active, a refinement frame adds its points to those of the frame before.
    bool isIncrementalRenderingActive() const final { return m_incrementalActive; }
    bool isIncrementalRenderingEnabled() const;
    void setEnableIncrementalRendering(bool enable) { m_incrementalEnabled = enable; }
    /// Back to the application's setting.
    void resetIsIncrementalRenderingEnabled();
    void requestNonIncrementalFrame() { m_nonIncrementalFrameRequested = true; }
    /// What the picture holds of shuffled legacy leaves, which a refinement frame adds to. Render thread.
    RenderedLeaves& renderedLegacyLeaves() const final { return *m_renderedLeaves; }

    // The render thread

    /// Until the render thread has nothing left to do. False without one, or after about `limit` hundredths of a
    /// second if that is above 0. With `checkLock`, it throws rather than wait under the view's own scene lock.
    bool waitForRenderSleep(bool checkLock = true, int limit = -1);
    /// Until the render thread sleeps and the point loader has nothing more for it. False when the time ran out.
    /// Changes that are still in a functor queue are not waited for: call Yx::SyncAll first.
    bool waitUntilRefined(std::chrono::milliseconds timeout = std::chrono::minutes(1));
    /// Some of the drawing failed for want of memory, which explains a picture that is missing.
    bool ranOutOfMemory() const;
    /// The frames that have been drawn to their end or interrupted, refinement frames included.
    uint64_t getFrameCount() const { return m_frameCount; }
    bool isRenderContextBusy() const;
    /// No thread's id while there is none.
    std::thread::id getRenderThreadId() const;
    /// Runs it at the start of the next frame, or when the view closes. Asks for no frame.
    void queueCallableAsync(CallableAsync callable);
    /// Runs it between two frames, with the context current and no lock held, and waits for it.
    /// Result::Failed when there is no render thread, or it threw.
    Result runOnRenderThread(std::function<Result()> task);

    Draw3dInfo* getDraw3dInfo() const;
    iRender3D* getRenderer3D() const;
    _3RenderTargetManager* getRenderTargetManager() const;
    unsigned getMaxTextureSize() const { return m_maxTextureSize; }

    // The scene

    _3Root* getSceneRoot() const final;
    void setSceneRoot(_3Root* root);
    /// The scene root's main camera, or null.
    SmartPtr<Camera> getSceneCamera() const;
    /// The same camera, as the renderer draws with it.
    SmartPtr<iRenderCamera> getSceneRenderCamera() const final;
    /// A second scene, drawn over the first with a copy of its camera.
    _3Root* getSecondarySceneRoot() const;
    /// False when there is one already. Waits for the render thread.
    bool createSecondaryScene();
    void releaseSecondaryScene();

    NavigationCtrl* getNavigationCtrl() const;
    void setNavigationCtrl(NavigationCtrl* controller);
    /// An observer follows the view from camera to camera and from root to root.
    void addCameraObserver(CameraObserver* observer);
    void rmCameraObserver(CameraObserver* observer);
    /// For the scene root, when it changes its camera.
    void attachToCamera(Camera* camera);
    void detachFromCamera(Camera* camera);

    OglViewerPointLoadContext* getPointLoadContext() const;
    void setPointLoadContextEnabled(bool enabled);
    int getNumberOfPointClouds(PointCloudVersion version) const { return m_pointClouds[size_t(version)]; }
    void setNumberOfPointClouds(PointCloudVersion version, int count) { m_pointClouds[size_t(version)] = count; }
    bool getPc2SinglePointCloudRendering() const final { return getNumberOfPointClouds(PointCloudVersion::PC2) == 1; }

    // Keeping the scene in step with the model

    SmartPtr<Yx::Object> inqViewObject() override;
    /// That of the host's viewer, or null.
    SmartPtr<Yx::VisibilityManager> getVisibilityManager() const;
    /// Copies these settings into the view's own, and shows, hides or builds what they ask for.
    void updateScene(Yx::VisibilityManager* settings);
    /// The node below which the view shows folders that lie outside its own part of the model.
    _3Object* findBaseExternalFolder() const;
    _3Object* inqBaseExternalFolder();
    void addExternalFolder(Yx::Object* folder);
    /// All special folders of the model.
    void addExternalFolders();
    /// Builds a folder below its parent's node or, when that has none, below a transform that follows the parent.
    void addFolderToScene(Yx::Transform* folder);
    /// In a quick view: builds the other scans of the model.
    void addScans(Yx::VisibilityManager* settings);
    void updateScanObjectsVisibility(Yx::PtSetObject* scan, _3Object* pointSet);
    bool getVisibleLayerDirtyFlg() const;
    void setVisibleLayerDirtyFlg(bool dirty);

    // Geometry of the view

    Vec2i getViewSize() const final { return m_viewSize; }
    int getViewSizeX() const { return getViewSize().x; }
    int getViewSizeY() const { return getViewSize().y; }
    /// Without a camera of the caller's, these use the one being drawn with, or else the scene's.
    Vec3f fromWorldToClipSpace(const Vec3f& point, Camera* camera = nullptr) const;
    Vec3f fromCameraToClipSpace(const Vec3f& point, Camera* camera = nullptr) const;
    void fromViewportToWorldSpace(Vec3f& direction, Vec3f& origin, Vec2i pixel) const;
    float relevanceInView(float distance, float size) const override;

    // Settings

    Yx::ViewerRole getViewerRole() const;
    void setViewerRole(Yx::ViewerRole role);
    Yx::ViewerType getViewerType() const;
    void setViewerType(Yx::ViewerType type);
    bool getCorrespondenceViewFlg() const;
    void setCorrespondenceViewFlg(bool on);
    bool isBackFaceCullingEnabled() const override;
    /// The current model's settings of scan points for this view.
    ScanPointSettings getScanPointSettings() const final;

    bool getInStereoscopicMode() const { return m_stereoscopic; }
    void setInStereoscopicMode(bool on) { m_stereoscopic = on; }
    double getStereoscopicEyeSeparation() const { return m_eyeSeparation; }
    /// Ignored unless it is above 0 and at most 0.5.
    void setStereoscopicEyeSeparation(double distance);
    bool isStereoAvailableAndActive() const;

    // Navigation aids. Radii are fractions of the view's smaller side; the sizes are pixels, and -1 before `init`.

    float getAlphaValueOfNavigationCirle() const { return m_circleAlpha; }
    void setAlphaValueOfNavigationCirle(float alpha);
    float getInnerRadiusCircle() const { return m_circleInnerRadius; }
    void setInnerRadiusCircle(float radius) { m_circleInnerRadius = radius; }
    float getOuterRadiusCircle() const { return m_circleOuterRadius; }
    void setOuterRadiusCircle(float radius) { m_circleOuterRadius = radius; }
    int getNavigationBorderRadius() const final;
    int getRollSensitiveAreaRadius() const final;
    int getRollSensitiveAreaWidth() const;
    int getRollSensitiveAreaHeight() const;
    /// Chooses what the coming frames show.
    void drawRollIndicatorOverlay(bool showBars, bool showDisc, bool barsAtBorder);
    bool getDrawRollIndicatorFlg() const;
    void setDisplayRotationPoint(bool show, bool update);
    /// Also keeps navigation from choosing another one, and switches to examining. UI thread.
    void setRotationPointManually(const Vec3f& point);

    OverlayImagesManager& getOverlays();
    void addOverlay(SmartPtr<OverlayImage> overlay);

    // Effects. The next frame follows them; none of these asks for one.

    /// Gap filling and clear view switch each other off. Colouring and occlusion are switched on by their modes.
    void setEnableEffect(ShaderEffect effect, bool enable);
    OcclusionMode getOcclusionPostProcessingMode() const;
    void setOcclusionPostProcessingMode(OcclusionMode mode);
    CoordColoringMode getCoordColoringPostProcessingMode() const;
    void setCoordColoringPostProcessingMode(CoordColoringMode mode);
    bool getGapFillingPostProcessingEnabled() const;
    void setGapFillingPostProcessingEnabled(bool enabled);
    /// Made on first use, with the range of the scene.
    SmartPtr<CoordinateColorizer> getCoordinateColorizer() final;
    void setCoordinateColorizer(CoordinateColorizer* colorizer);

    /// What the frame at hand does.
    bool shouldGapFillingBeUsed() const;
    bool shouldScalingBeUsed() const final;
    bool shouldSuperSamplingBeUsed() const final;
    /// Blends the frame's picture of the opaque objects over the bound target. For a node that is being drawn.
    Result blendOpaqueGeometryColorBuffer(float alpha) final;

    // Picking and reading back

    static constexpr int getDefaultPickLevel() { return 2; }
    /// The nearest of the candidates under a pixel, which counts from the top. Waits for the render thread, and gives
    /// up the model lock meanwhile. `refine` takes the point from the very pixel instead of its 3 x 3 neighbourhood.
    PickDescriptor pick(const Yx::SelectionList& candidates, Vec2i pixel, bool refine);

    /// Every frame from now on fills the grabber, until it has been released as often as it was requested.
    DepthBufferGrabber* requestDepthBufferGrabber(int width, int height, bool pointsOnly);
    DepthBufferGrabber* requestDepthBufferGrabberFullScreen(bool pointsOnly);
    void releaseDepthBufferGrabber(DepthBufferGrabber* grabber);
    /// Every frame's colours are kept until the last stop. The first start decides what is kept.
    void startRGBBufferGrabber(int width, int height, bool pointsOnly);
    void stopRGBBufferGrabber();
    /// The picture that the RGB grabber holds once the render thread sleeps; or null, with the reason in `message`.
    SmartPtr<Yx::Image> grabImage(String& message);
    /// Draws the first scene again and returns it, the background with alpha 0. Null when no frame was completed.
    SmartPtr<Yx::Image> renderToImage(bool pointsOnly, bool refine, bool offscreen);

    /// Frames go to a target of that size in place of the window; 0 means the view's. Both wait for the render thread.
    Result enableOffscreenRendering(int width, int height, bool depth);
    Result disableOffscreenRendering();
    bool isOffscreenRenderingEnabled() const;
    /// Render thread.
    _3RenderTargetHandle* getCurrentOffscreenRenderTarget() const;

    /// The screen grabber keeps the picture of the first scene, so that the secondary one can be drawn over it again
    /// and again. It starts inactive.
    void createScreenGrabber();
    void releaseScreenGrabber();
    void activateScreenGrabber() { m_screenGrabberActive = true; }
    void deactivateScreenGrabber() { m_screenGrabberActive = false; }
    _3Texture* getScreenGrabber() const;
    /// Fills it with what the window shows. Waits for the render thread to sleep.
    void grabScreen();
    /// Holds the picture that the view shows (or, when that is out of date, the next full frame) in an active screen
    /// grabber, so that the secondary scene can be drawn over it again and again. Returns the secondary scene's root,
    /// made when missing; null when it cannot be made.
    _3Root* beginStillOverlay();

private:
    // The view's parts, each in a header of that name.
    class CameraObservers;
    class FrameDriver;
    class Grabbers;
    class RenderTargets;
    class RenderThread;
    class SceneLock;
    class ScenePasses;

    friend class AllocScene;
    friend class AllocSceneRender;
    friend class BlockIdleDraw;
    friend class BlockRender;

    struct RollIndicator {
        bool showBars = false, showDisc = false, barsAtBorder = false;
    };

    void suspendRefinement() final;
    void resumeRefinement() final;

    void resetParam();
    void createDrawContext();
    void readSettings();
    void createPointLoadContext();
    void createScene();
    void detachScenes();
    Result setupView();
    Result cleanupView();
    Result doSetupView();
    Result doCleanupView();
    void unrefTexturesOfObjects();
    bool isLastViewOfModel() const;

    Result doEnableOffscreenRendering(int width, int height, bool depth);
    Result doDisableOffscreenRendering();
    Result doRunScreenGrabber();
    void setViewSize(Vec2i size);
    int pixelsOf(int side, float share) const;

    void followMainCamera(bool force);
    void updateSecondarySceneCamera();
    SmartPtr<Camera> cameraForConversion(Camera* given) const;

    /// Both are called only once there is an overlay manager. The first returns whether that has any overlays.
    bool drawOverlayImages(Draw3dInfo& info, int drawBeginFlags);
    void updateOverlayPositions();

    const std::unique_ptr<SceneLock> m_sceneLock;
    const std::unique_ptr<RenderThread> m_renderThread;
    const std::unique_ptr<CameraObservers> m_cameraObservers;
    const std::unique_ptr<Grabbers> m_grabbers;
    const std::unique_ptr<RenderedLeaves> m_renderedLeaves;
    std::unique_ptr<FrameDriver> m_frameDriver; ///< Lives as long as the GL context. Render thread.

    Guarded<SmartPtr<Yx::Surface>> m_window;
    Guarded<SmartPtr<Draw3dInfo>> m_drawInfo;
    Guarded<SmartPtr<_3Root>> m_sceneRoot, m_secondarySceneRoot;
    Guarded<SmartPtr<ViewCompass>> m_compass; ///< Made with the scene that the view makes; null without a maker.
    Guarded<SmartPtr<NavigationCtrl>> m_navigationCtrl;
    Guarded<SmartPtr<OglViewerPointLoadContext>> m_pointLoadContext;
    Guarded<SmartPtr<_3Texture>> m_screenGrabber;
    Guarded<SmartPtr<CoordinateColorizer>> m_colorizer;
    Guarded<std::shared_ptr<OverlayImagesManager>> m_overlays; ///< Made on first use.

    Guarded<Vec2i> m_viewSize = Vec2i(1, 1);
    std::atomic<uint64_t> m_frameCount = 0;
    std::atomic<unsigned> m_maxTextureSize = 0;
    std::atomic<int> m_pointClouds[2] = {};
    std::atomic<bool> m_incrementalEnabled = true, m_incrementalActive = true, m_nonIncrementalFrameRequested = false;
    std::atomic<bool> m_clearViewActive = false, m_clearViewWasActive = false;
    std::atomic<bool> m_offscreenMono = false, m_offscreenStereo = false;
    std::atomic<bool> m_screenGrabberActive = false;
    std::atomic<bool> m_secondaryCameraQueued = false;
    std::atomic<bool> m_stereoscopic = false;
    std::atomic<double> m_eyeSeparation = 0.1;
    std::atomic<float> m_circleAlpha, m_circleInnerRadius, m_circleOuterRadius;
    std::atomic<bool> m_displayRotationPoint = false;
    Guarded<RollIndicator> m_rollIndicator;
};

} // namespace Yx3d
