#pragma once

#include "model/BaseViewer.h"
#include "view3d/Yx3d.h"

#include <chrono>

namespace Yx {
class Image;
class RootObject;
class Surface;
} // namespace Yx

namespace Yx3d {

class _3Root;
class Camera;
class OglViewer;

/// The host's half of a 3D view, as far as it needs no widget toolkit: it owns the OglViewer, fills its scene from
/// the current model and adds the nodes that every view needs. A program only gives it a surface and its input.
/// UI thread, without any lock.
class ModelView : public Yx::Base3dViewer {
    KW_CLASS(ModelView, Yx::Base3dViewer)
public:
    /// Open until `destroyWindow`. Throws Yx::Exception when the surface cannot be drawn to.
    static SmartPtr<ModelView> open(SmartPtr<Yx::Surface> surface, Yx::ViewerRole role = Yx::ViewerRole::Main);
    /// A view of one part of the model, such as a quick view of a scan: its scene lies in that object's frame and
    /// holds none of its own points, only the objects below it and the folders that a view always shows.
    static SmartPtr<ModelView> open(SmartPtr<Yx::Surface> surface, Yx::ViewerRole role, SmartPtr<Yx::Object> shown);
    ~ModelView() override;
    void destroyWindow() override;

    OglViewer& ogl() const { return *m_ogl; }
    _3Root& scene() const;
    SmartPtr<Camera> camera() const;

    /// The one that a new view has: it orbits what is in the middle of the view.
    void installDefaultHandler();

    void resize(Vec2i size);
    /// In global coordinates, with +z up. The target becomes the centre of orbits.
    void lookAt(const Vec3d<double>& eye, const Vec3d<double>& target);

    /// Until all deferred changes have arrived and the picture is fully refined. False when the time ran out.
    bool waitUntilRefined(std::chrono::milliseconds timeout = std::chrono::minutes(1));
    /// Some of the drawing failed for want of memory, which explains a picture that is missing.
    bool ranOutOfMemory() const;
    /// What the window shows once it is fully refined, compass and overlays included; opaque. Null when the view
    /// draws nothing, as a hidden one does.
    SmartPtr<Yx::Image> takePicture();

    void setCursor(const Yx::CursorShape& shape) override;
    /// Shows or hides the objects, and the scans among them or below them. A 3D view keeps the user's choice with the
    /// model, which a save stores, so that they are shown or hidden as now in a view that opens on it.
    void setObjectsVisible(const Yx::ObjectList& objects, bool visible) override;
    /// The same for this view alone and for now, as a view of its own for a picture does.
    void setObjectsVisibleHere(const Yx::ObjectList& objects, bool visible);
    /// Frames the objects, or nodes of this view, from `eye` when it is given and else from where the camera looks.
    void showObjects(const Yx::ObjectList& objects, std::optional<Vec3d<double>> eye = {},
                     std::optional<Vec3d<double>> up = {}) override;
    void refresh() override;
    /// What the model's object selector finds there.
    Yx::ObjectList getObjectsAt(Vec2i pixel) override;
    bool showsAsPointCloud(const Yx::Object& scan) const override;
    /// As the frames decide it, so that a selection reaches what the user sees.
    bool drawsPointsOf(const Yx::Object& scan) const override;
    /// The scene keeps the map's offset out of its coordinates.
    Mat4d<double> getTrafoToGlobal() const override;
    Mat4d<double> getTrafoFromGlobal() const override;
    /// A node of a scene is placed by its root, which stands for the model above it.
    Mat4d<double> getObjectMatrix(const Yx::Object& object) const override;

protected:
    ModelView(SmartPtr<Yx::Surface> surface, Yx::ViewerRole role, SmartPtr<Yx::Object> shown = nullptr);

    /// The second half of `open`, for derived classes.
    void start();

private:
    void buildScene();
    void buildSceneOfPart(Yx::Object& shown);
    /// Gives this view's nodes the highlight of what is selected. A change that comes meanwhile has the last word.
    void showSelection(Yx::RootObject& model);
    /// The project's cloud cannot hide single scans. It goes with the last of them.
    void showProjectCloudWithItsScans();

    const SmartPtr<Yx::Surface> m_surface;
    const SmartPtr<OglViewer> m_ogl;
};

} // namespace Yx3d
