#pragma once

#include "base/Uuid.h"
#include "model/EventHandler.h"
#include "model/Object.h"
#include "model/Visibility.h"

#include <mutex>

namespace Yx {

class CursorShape;

enum class ViewerType { Planar = 2, Spatial = 3 };

enum class ViewerRole {
    ScanImage = 3, ///< Planar: the grid of one scan as a picture.
    Main = 5,
    QuickView = 6, ///< The panorama of one scan. Its camera may turn but not move.
    Correspondence = 7,
};

/// What a viewer shows of its scans, as far as the library needs it.
struct ViewSettings {
    /// The range of distances from the scanner that the view shows, nearest first.
    double distanceRangeNear = 0.1, distanceRangeFar = 1000.0;

    bool operator==(const ViewSettings&) const = default;
};

/// What the model layer knows of the object that draws a 3D view.
class Viewer3dInterf : public BaseNode {
    KW_CLASS(Viewer3dInterf, BaseNode)
public:
    virtual bool isBackFaceCullingEnabled() const = 0;
    /// Which share of the view's width an object of that size takes at that distance.
    virtual float relevanceInView(float distance, float size) const = 0;
    virtual SmartPtr<Object> inqViewObject() = 0;
};

/// One of the host's windows on a model. The registry and the plain accessors work on any thread; handlers and the
/// virtual operations belong to the UI thread unless they say otherwise.
class BaseViewer : public Observer {
    KW_CLASS(BaseViewer, Observer)
public:
    BaseViewer(ViewerType type, ViewerRole role, SmartPtr<Object> viewObject);
    ~BaseViewer() override;

    /// The open viewers, oldest first.
    static std::vector<SmartPtr<BaseViewer>> getViewerList();
    static SmartPtr<BaseViewer> getViewer(const Viewer3dInterf* view);
    static bool isKnownViewer(const BaseViewer* viewer);
    /// The one with the focus.
    static SmartPtr<BaseViewer> getActiveViewer();
    /// No viewer follows another here, so the active one always leads.
    static SmartPtr<BaseViewer> getActiveLeadViewer() { return getActiveViewer(); }
    /// The one that got the last input; the active one until there has been any.
    static SmartPtr<BaseViewer> getInputViewer();
    /// These two tell the viewer's handler of a change. UI thread.
    void makeActive();
    void makeInputViewer();

    /// Names the viewer in messages to the host.
    const Uuid& getUuid() const { return m_uuid; }
    ViewerType getViewerType() const { return m_type; }
    ViewerRole getViewerRole() const { return m_role; }
    bool isQuickView() const { return m_type == ViewerType::Spatial && m_role == ViewerRole::QuickView; }
    /// The top of what is shown: as a rule the model's root.
    const SmartPtr<Object>& getViewObject() const { return m_viewObject; }
    /// Null for a viewer that is not a 3D view.
    SmartPtr<Viewer3dInterf> getViewer3d() const;

    /// The handler that gets the events. Keep the returned reference while calling it: it may replace itself.
    SmartPtr<EventHandler> getEventHandler() const { return m_handler; }
    /// That handler's type, or 0 without one. Any thread.
    int getEventHandlerType() const { return m_handlerType; }
    /// How often the current handler has changed. What a tool tells the user holds while this stays. Any thread.
    unsigned getEventHandlerChanges() const { return m_handlerChanges; }
    /// The regular handler, to which the viewer returns after a temporary one.
    SmartPtr<EventHandler> getNavigationHandler() const { return m_regularHandler; }
    /// Makes it the current handler and, unless it is temporary, the regular one.
    void setEventHandler(SmartPtr<EventHandler> handler);
    void endTemporaryHandler();

    /// What the viewer is about: a quick view's scan, else the first selected object of the current model.
    virtual SmartPtr<Object> getCurrentObject() const;

    /// What the latest point taken from the viewer's scans came from: as a rule a PtReference to its scan, or the
    /// scan itself when it has no grid to refer to; null when that point came from no one scan. Any thread.
    SmartPtr<Object> getReferenceObject() const;
    void setReferenceObject(SmartPtr<Object> reference);

    virtual void setCursor(const CursorShape&) {}
    /// Something has moved under a resting cursor.
    virtual void updateCursor(Vec2i) {}
    /// The user has navigated, with the cursor at that pixel.
    virtual void updateStatusBar(Vec2i) {}
    /// Any thread: one of the shown objects is about to be highlighted.
    virtual void informHighlighted(bool) {}
    /// Shows or hides objects in this viewer only.
    virtual void setObjectsVisible(const ObjectList&, bool) {}
    /// Draws again after a change of what is visible.
    virtual void refresh() {}

    ViewSettings getViewSettings() const;
    /// `description` names the change for the user, as an undo step would.
    virtual void setViewSettings(const ViewSettings& settings, const String& description);
    /// That of the last change; empty before any.
    String getViewSettingsDescription() const;

    /// Closes the viewer and takes it out of the registry. Overrides call this last.
    virtual void destroyWindow();
    /// The same, later; from any thread.
    void destroyWindowAsync();
    /// From the start of `destroyWindow`: the handler that it ends then ends with its view.
    bool isClosing() const { return m_closing; }

protected:
    /// Enters the registry, which holds the viewer until `destroyWindow`.
    void registerViewer(SmartPtr<Viewer3dInterf> view);
    /// The first step of `destroyWindow`, for an override that has to end the handler before its own steps.
    void beginClosing();

private:
    void activate(SmartPtr<EventHandler> handler);

    const Uuid m_uuid = Uuid::generate();
    const ViewerType m_type;
    const ViewerRole m_role;
    const SmartPtr<Object> m_viewObject;
    SmartPtr<Viewer3dInterf> m_view; ///< Under the registry's lock.
    SmartPtr<EventHandler> m_handler, m_regularHandler;
    std::atomic<int> m_handlerType = 0;
    std::atomic<unsigned> m_handlerChanges = 0;
    std::atomic<bool> m_closing = false;
    mutable std::mutex m_referenceLock;
    SmartPtr<Object> m_reference;     ///< Under m_referenceLock.
    ViewSettings m_viewSettings;      ///< Under m_referenceLock.
    String m_viewSettingsDescription; ///< Under m_referenceLock.
};

/// A viewer that draws, and so has a choice of what it shows.
class CanvasViewer : public BaseViewer {
    KW_CLASS(CanvasViewer, BaseViewer)
public:
    /// Starts with a copy of the current model's visibility settings.
    CanvasViewer(ViewerType type, ViewerRole role, SmartPtr<Object> viewObject);

    const SmartPtr<VisibilityManager>& getVisibilityManager() const { return m_visibility; }

private:
    const SmartPtr<VisibilityManager> m_visibility;
};

class Base3dViewer : public CanvasViewer {
    KW_CLASS(Base3dViewer, CanvasViewer)
public:
    Base3dViewer(ViewerRole role, SmartPtr<Object> viewObject)
        : CanvasViewer(ViewerType::Spatial, role, std::move(viewObject))
    {}

    bool isSimpleExamineDisabled() const { return m_simpleExamineDisabled; }
    void setSimpleExamineDisabled(bool disabled) { m_simpleExamineDisabled = disabled; }
    /// Whether tools may highlight scan points under the cursor in this viewer.
    bool isHighlightingEnabled() const { return m_highlightingEnabled; }
    void setHighlightingEnabled(bool enabled) { m_highlightingEnabled = enabled; }

    /// From the viewer's scene coordinates to global ones, and back. The identity for a viewer without a scene.
    virtual Mat4d<double> getTrafoToGlobal() const { return {}; }
    virtual Mat4d<double> getTrafoFromGlobal() const { return {}; }
    /// A tool of the viewer has made the object; `select` asks for it to become the selection.
    virtual void objectCreated(SmartPtr<Object> /*object*/, bool /*select*/) {}

    // Any thread.

    /// Whether the scan's points are drawn from an octree, and not by the scan's own node.
    virtual bool showsAsPointCloud(const Object& /*scan*/) const { return false; }
    /// Whether the view draws the scan's points now: from an octree, and not hidden in this view. A selection of
    /// points made in the view reaches these scans only.
    virtual bool drawsPointsOf(const Object& scan) const { return showsAsPointCloud(scan); }
    /// Whether the scan belongs into this view at all.
    virtual bool acceptsScan(const Object& /*scan*/) const { return true; }
    virtual bool isWebExport() const { return false; }
    /// Shows the objects, seen from `eye` with `up` when they are given, in the viewer's scene coordinates.
    virtual void showObjects(const ObjectList& /*objects*/, std::optional<Vec3d<double>> /*eye*/ = {},
                             std::optional<Vec3d<double>> /*up*/ = {})
    {}
    /// From the object's own frame to global coordinates, as this viewer places it: column-major, translation in
    /// elements 12 to 14. Under the model lock.
    virtual Mat4d<double> getObjectMatrix(const Object& object) const { return object.calcTrafoTo(nullptr); }

    // UI thread.

    /// The view has switched stereo on or changed its depth: a viewer that shows stereo through a device of its own
    /// takes the view's images over from here. One without does nothing.
    virtual void handOverStereo() {}
    /// The viewer's own nodes under a pixel, counted from the top left; the nearest first. UI thread, no lock held.
    virtual ObjectList getObjectsAt(Vec2i /*pixel*/) { return {}; }

    /// Whether the view is mirrored into a headset, which then draws it instead. Any thread.
    bool isVRView() const { return m_isVRView; }
    void setIsVRView(bool mirrored) { m_isVRView = mirrored; }

private:
    std::atomic<bool> m_simpleExamineDisabled = false;
    std::atomic<bool> m_highlightingEnabled = true;
    std::atomic<bool> m_isVRView = false;
};

} // namespace Yx
