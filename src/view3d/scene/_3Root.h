#pragma once

#include "base/Guarded.h"
#include "view3d/scene/_3Transform.h"

#include <functional>
#include <map>

namespace Yx {
class Viewpoint;
enum class ViewerRole;
} // namespace Yx

namespace Yx3d {

class _3ScanNode;
class Camera;
class CameraView;
class Light;
class PerspCamera;

/// The top of one view's scene. It owns what exists once for the view: the camera, the lights, the scanners' symbol and
/// the colours of the scans. The lights are changed under the scene lock; all else works on any thread.
class _3Root : public _3Transform {
    KW_CLASS(_3Root, _3Transform)
public:
    enum Projection : int { Orthographic = 0, Perspective = 1 };
    enum ScanColoring : int { NoScanColors = 0, ColorPerScan = 1, ColorPerGroup = 2 };
    enum class RenderCamera { LeftEye = 0, RightEye = 1, View = 2 };

    /// Writing it moves the camera. It does not follow the camera.
    static constexpr Yx::AttrDefinition<Vec3f> CameraPosition{7, "CameraPosition"};
    /// A Projection. The camera follows it on the UI thread.
    static constexpr Yx::AttrDefinition<int> CameraMode{8, "CameraMode", Perspective};
    /// A ScanColoring.
    static constexpr Yx::AttrDefinition<int> ColorMode{9, "ColorMode", NoScanColors};
    /// Touched when the scans have got their colours.
    static constexpr Yx::AttrDefinition<int> UpdatedColor{10, "UpdatedColor"};
    YX_ATTRIBUTES(CameraPosition, CameraMode, ColorMode, UpdatedColor)

    static constexpr unsigned NoIndex = 0xFFFFFFFF;

    _3Root();
    ~_3Root() override;
    /// Under the model lock the camera is made later, on the model's thread.
    void init(CreateType type, const Yx::AttrContainer* source) override;
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    _3Root* find3Root() const override { return const_cast<_3Root*>(this); }
    /// The camera, when it has that name; else null.
    SmartPtr<Yx::Observer> inqObserver(const String& name) const;

    // The view, and the part of the model that it shows

    /// The view owns the root, and takes itself out before it goes.
    OglViewer* getViewer() const { return m_viewer; }
    /// The same view, as its camera sees it.
    CameraView* getCameraView() const;
    void setViewer(OglViewer* viewer);
    virtual void makeSecondarySceneRoot() { m_secondary = true; }
    bool isSecondarySceneRoot() const { return m_secondary; }
    /// The data-model object that the scene shows. Whoever sets it keeps it alive.
    Yx::Object* getRefRootObject() const { return m_refRootObject; }
    void setRefRootObject(Yx::Object* object) { m_refRootObject = object; }
    /// Added to a position in the scene, it gives global coordinates.
    Vec3d<double> getParentTranslation() const { return m_parentTranslation; }
    void setParentTranslation(const Vec3d<double>& offset) { m_parentTranslation = offset; }
    /// This view's node for a data-model object, or null. Good while the scene lock or the model lock is held.
    _3Object* lookupMatchToObject(const Yx::Object* object) const;

    // Drawing, on the render thread

    int draw3d(Draw3dInfo& info) override;
    /// Also draws what is attached to the camera.
    int draw3dDone(Draw3dInfo& info) override;
    /// Fits the viewport and the camera to the view's size, if that has been requested.
    virtual int drawEnvironment(Draw3dInfo& info);
    void requestUpdateEnvironment(bool redraw);
    bool getDrawFPS() const { return m_drawFps; }
    void setDrawFPS(bool draw) { m_drawFps = draw; }

    // Lights. A light's number is its position, so removing one can leave a gap.

    /// Takes the first gap. False for null, and when OpenGL has no light left.
    bool addLight(Light* light);
    bool rmLight(int index);
    /// Returns how many there were.
    int rmAllLights();
    /// Null for a gap, and out of range.
    Light* getLight(int index) const;
    int getNumLights() const { return static_cast<int>(m_lights.size()); }

    // Cameras

    SmartPtr<Camera> getCamera() const;
    /// The new camera takes over the old one's children. `secondaryUpdate` is handed to the scene lock.
    void setCamera(SmartPtr<Camera> camera, bool update, bool secondaryUpdate);
    Vec3f getCamPos() const;
    Vec3f getCamPosGlobalCS() const { return Vec3f(getParentTranslation()) + getCamPos(); }
    void setCamPos(const Vec3f& position);
    /// Writes CameraMode, and keeps what lies at the centre of orbits the size that it had: an orthographic camera
    /// takes the width that the perspective one saw there, and a perspective one of the default angle moves to where
    /// it sees that width. `who` is the change's sender. UI thread, without the model lock.
    void switchProjection(Projection projection, Yx::Observer* who = nullptr);

    SmartPtr<Camera> getCameraObjectUsedForRendering() const;
    void setCameraUsedForRendering(RenderCamera camera) { m_renderCamera = camera; }
    /// Derives both eyes from the view's camera, unless that is orthographic.
    void updateStereoCameras();
    /// Eyes that look the same way, through shifted windows.
    static void adaptStereoCamerasParallel(SmartPtr<PerspCamera> camera, SmartPtr<PerspCamera>& left,
                                           SmartPtr<PerspCamera>& right, double eyeDistance);
    /// Eyes that look at one point.
    static void adaptStereoCamerasToeIn(SmartPtr<PerspCamera> camera, SmartPtr<PerspCamera>& left,
                                        SmartPtr<PerspCamera>& right, double eyeDistance);

    /// Puts `camera` where the scanner stood, facing the node's selection or the scan's data.
    bool showPointSet(_3ScanNode* pointSet, Camera* camera, bool setRotCenter);

    static unsigned getNumPredefinedViewingDirections();
    /// Not normalised.
    static Vec3f getPredefinedViewingDirection(unsigned index);
    unsigned getCurrentPredefinedViewingDirection() const { return m_viewingDirection; }
    void setCurrentPredefinedViewingDirection(unsigned index)
    {
        m_viewingDirection = index % getNumPredefinedViewingDirections();
    }

    // Viewpoints: camera poses that are kept in the model

    /// The camera that looks from `object`: a new one, `current` to keep that, or null to refuse.
    using ViewpointFunction = SmartPtr<Camera> (*)(_3Object* object, _3Root* root, Camera* current,
                                                   Yx::ViewerRole role);
    /// Lets the nodes of a class serve as viewpoints. Higher priorities are asked first. Returns the class's old one.
    static ViewpointFunction registerViewpointFunction(const YxClass* type, ViewpointFunction function, int priority);

    static int viewpointVisitor(Yx::ObjectVisitor& visitor, Walk walk);
    static unsigned getNumViewPoints();
    static SmartPtr<Yx::Viewpoint> getViewPoint(unsigned index);
    static SmartPtr<Yx::Viewpoint> getViewPoint(const String& name);
    static String createUniqueViewPointName(const String& base);
    unsigned getCurrentViewPoint() const { return m_currentViewPoint; }
    bool addViewPoint(SmartPtr<Camera> camera, const String& name);
    void makeViewpointData(Yx::Viewpoint& viewpoint, Camera& camera) const;
    /// Looks from a viewpoint, a camera, or a node with a viewpoint function. Call it without any lock.
    bool activateViewPoint(Yx::Object* object, Yx::ViewerRole role, bool animate);

    // The symbol that stands for this view's camera in the other views

    SmartPtr<_3Transform> getCameraVisualizer() const { return m_cameraVisualizer; }
    /// Builds it if need be, which waits for its file. Null when there can be none.
    SmartPtr<_3Transform> inqCameraVisualizer();
    /// Shows the other views' symbols here, if this view's settings ask for them. Call it without any lock.
    void attachCameraVisualizer();

    // The symbol that this view's scanners share

    /// This view's copy of `visualizer`, which `build` makes when there is none yet. Every scan node of the view draws
    /// the same copy at its own place, so that thousands of scans hold one symbol. Under the model lock.
    SmartPtr<_3Object> inqScannerSymbol(_3Object& visualizer, const std::function<SmartPtr<_3Object>()>& build);

    // One flat colour for each scan

    /// White for a scan without one.
    Rgb8 getColorForScan(const Yx::Uuid& scan) const;
    /// `mode` is a ScanColoring. Takes the colours from the model's table.
    void assignColorsToScans(int mode);
    /// An empty palette colours nothing.
    void assignColorsToScans(int mode, const std::vector<Rgb8>& palette);

protected:
    Result readRecord(Yx::ModelInFormat& in, std::string_view keyword) override;

    /// Replaces the camera when it is not of the kind that CameraMode asks for.
    void defineCamera();
    void initCameraVisualizer();
    bool showPointSetSpatial(_3ScanNode* pointSet, Camera* camera, bool setRotCenter);

private:
    /// Frames a second, over intervals of half a second.
    struct FrameRate {
        int countFrame(double now);

        int frames = 0, fps = 0;
        double since = 0;
    };

    void updateView() const;

    SmartPtr<Camera> createCameraFromMode() const;
    void installCamera(Camera* camera, Camera* old, OglViewer* viewer);
    void releaseCamera(SmartPtr<Camera> camera);
    void bindCameraVisualizer(_3Transform& symbol, Camera& camera);

    bool lookFrom(Yx::Object* object, Yx::ViewerRole role);
    SmartPtr<Camera> cameraForObject(Yx::Object& object, Yx::ViewerRole role);
    SmartPtr<Camera> cameraForViewpoint(const Yx::Viewpoint& viewpoint) const;

    void clearScanColors();
    bool distributeScanColors(const std::vector<Rgb8>& palette, bool perGroup);
    void assignColorToScanInternal(Rgb8 color, const Yx::Uuid& scan, _3ScanNode& pointSet);

    Yx::ExecReturn closeView(const Yx::Notification& change);
    void addMissingExternalFolders(const Yx::Notification& change);
    void forwardSelection(const Yx::Notification& change);
    void followCameraMode();
    void onCameraChanged();

    std::atomic<OglViewer*> m_viewer = nullptr;
    std::atomic<Yx::Object*> m_refRootObject = nullptr;
    Guarded<Vec3d<double>> m_parentTranslation;

    Guarded<SmartPtr<Camera>> m_camera;
    Guarded<SmartPtr<PerspCamera>> m_leftEye, m_rightEye;
    std::atomic<RenderCamera> m_renderCamera = RenderCamera::View;
    Guarded<SmartPtr<_3Transform>> m_cameraVisualizer;
    std::atomic<unsigned> m_currentViewPoint = NoIndex, m_viewingDirection = NoIndex;

    std::vector<SmartPtr<Light>> m_lights;
    std::atomic<bool> m_environmentStale = false, m_secondary = false, m_drawFps = false;
    FrameRate m_frameRate;

    struct ScannerSymbol {
        SmartPtr<_3Object> visualizer, copy;
    };
    std::vector<ScannerSymbol> m_scannerSymbols; ///< Under the model lock.

    mutable std::mutex m_scanColorMutex;
    std::map<Yx::Uuid, Rgb8> m_scanColors;
};

} // namespace Yx3d
