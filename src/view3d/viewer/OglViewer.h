#pragma once

#include "base/Result.h"
#include "model/BaseViewer.h"
#include "view3d/Yx3d.h"

namespace Yx {
class Surface;
}

namespace Yx3d {

class _3Object;
class _3Root;
class Camera;
class CameraObserver;
class Draw3dInfo;
class iRender3D;
class NavigationCtrl;

/// One 3D view: a surface, a scene, and the render thread that alone draws it.
/// The host's thread opens, resizes and closes it; any thread may ask for a new picture.
class OglViewer : public Yx::Viewer3dInterf {
    KW_CLASS(OglViewer, Yx::Viewer3dInterf)
public:
    OglViewer();
    ~OglViewer() override;

    /// The 3D view of a host's viewer; null for null, or for a viewer of another kind.
    static SmartPtr<OglViewer> of(const Yx::BaseViewer* viewer)
    {
        return viewer ? dynamicCast<OglViewer>(viewer->getViewer3d()) : nullptr;
    }

    Result init(std::shared_ptr<Yx::Surface> window);
    Result shutdown();
    void onSize(int width, int height, bool redraw);
    void informVisible(bool visible);

    // Asking for frames

    /// Starts the picture over. Without `force`, only carries out an update that is pending.
    void update(bool force);
    /// Goes on refining the picture.
    void updateMoreDetails(bool force);
    void abortRender();

    // The scene

    _3Root* getSceneRoot() const;
    NavigationCtrl* getNavigationCtrl() const;
    Draw3dInfo* getDraw3dInfo() const;
    iRender3D* getRenderer3D() const;
    SmartPtr<Yx::VisibilityManager> getVisibilityManager() const;
    void updateScene(Yx::VisibilityManager* manager);
    void addExternalFolders();
    _3Object* findBaseExternalFolder() const;

    void addCameraObserver(CameraObserver* observer);
    void rmCameraObserver(CameraObserver* observer);
    void attachToCamera(Camera* camera);
    void detachFromCamera(Camera* camera);

    // Geometry of the view

    int getViewSizeX() const;
    int getViewSizeY() const;

    bool isBackFaceCullingEnabled() const override;
    float relevanceInView(float distance, float size) const override;
    SmartPtr<Yx::Object> inqViewObject() override;
};

} // namespace Yx3d
