#pragma once

#include "base/Uuid.h"
#include "model/Exception.h"
#include "model/Names.h"
#include "view3d/quickview/_3QuickviewSelectionHandlers.h"

namespace Yx {
class DlgBase;
class JobObject;
class ObjectFit;
class ObjectMarker;
class PtSelectionFormula;
} // namespace Yx

namespace Yx3d {

/// Tells a click from a drag: a drag goes to the viewer's own navigation handler as press, moves and release, and
/// only a click, a tenth of a second after its release, makes the tool act.
class QuickviewIdentifyObjectsHandlerBase : public BaseQuickviewSelectionHandler {
    KW_CLASS(QuickviewIdentifyObjectsHandlerBase, BaseQuickviewSelectionHandler)
public:
    explicit QuickviewIdentifyObjectsHandlerBase(int typeCode = 0);
    ~QuickviewIdentifyObjectsHandlerBase() override;

    bool OnLButtonDown(unsigned flags, Vec2i point) override;
    bool OnLButtonUp(unsigned flags, Vec2i point) override;
    bool OnMouseMove(unsigned flags, Vec2i point) override;
    bool OnRButtonDown(unsigned flags, Vec2i point) override;
    bool OnRButtonUp(unsigned flags, Vec2i point) override;
    bool OnMButtonDown(unsigned flags, Vec2i point) override;
    bool OnMButtonUp(unsigned flags, Vec2i point) override;
    bool OnMouseWheel(unsigned flags, int delta, Vec2i point) override;
    bool OnKeyUp(unsigned key) override;
    bool OnKillFocus() override { return true; }
    bool OnActiveViewChanged() override;
    void informActivated(bool active) override;

    /// A sphere of `radius` around the path from `a` to `b`, global, as a formula of the scans' points.
    static SmartPtr<Yx::PtSelectionFormula> createFormula(const Vec3d<double>& a, const Vec3d<double>& b, float radius);

    static bool is3dBasedView(const Yx::BaseViewer* viewer);
    static bool isScanBasedView(const Yx::BaseViewer* viewer);

protected:
    /// Clears it and answers whether it was set: the last gesture was a drag.
    bool takeMovedFlag() { return std::exchange(m_moved, false); }

private:
    /// The viewer's own, for the gestures that navigate; never this tool.
    SmartPtr<Yx::EventHandler> viewerNavigation(const Yx::BaseViewer* viewer) const;
    bool isOnActiveViewer() const;

    bool m_moved = false;
    unsigned m_pressFlags = 0;
    Vec2i m_pressPoint{-1, -1};
    bool m_pressDelivered = true;
    bool m_escaping = false;
};

/// Marks the objects that a scan shows: in a view of the scan a click marks its cell and finds the object there; in a
/// 3D view it fits an object of the current type to the points under the click. The fit's properties open after each.
class QuickviewIdentifyObjectsHandler : public QuickviewIdentifyObjectsHandlerBase {
    KW_CLASS(QuickviewIdentifyObjectsHandler, QuickviewIdentifyObjectsHandlerBase)
public:
    /// The object types: the class-name tokens of spheres, planes and points.
    enum ObjectType : unsigned {
        SphereType = Yx::ClassNames::Sphere,
        PlaneType = Yx::ClassNames::Plane,
        PointType = Yx::ClassNames::Point
    };
    /// How the scans with markers are saved when the tool ends.
    enum SaveMode : unsigned { AskUser = 0, AutoSave = 1 };
    static constexpr double AutoSaveDelay = 30.0;

    explicit QuickviewIdentifyObjectsHandler(int typeCode = 0);
    ~QuickviewIdentifyObjectsHandler() override;

    bool OnLButtonUpDelayed(unsigned flags, Vec2i point) override;
    bool OnRButtonUp(unsigned flags, Vec2i point) override;
    bool OnMouseMove(unsigned flags, Vec2i point) override;
    void informActivated(bool active) override;
    void setDefaultShape() const override;
    String getPrompt() const override;
    /// Shows the prompt of the kind now chosen, where the kind changed since the prompt was shown. The menu that
    /// chooses the kind calls it at once; a move of the cursor too. UI thread.
    void followObjectType();
    bool isViewerSupported(const Yx::BaseViewer* viewer) const override
    {
        return staticIsViewerSupported(viewer, getCurrentObjType());
    }
    static bool staticIsViewerSupported(const Yx::BaseViewer* viewer, unsigned objectType);

    bool createObjectMarker(const SmartPtr<Yx::PtSetObject>& scan, Vec2i gridPos);
    bool create3dObject(Yx::BaseViewer* viewer, Vec2i point);
    void openDialog(const SmartPtr<Yx::PtSetObject>& scan, const SmartPtr<Yx::Object>& object,
                    const SmartPtr<Yx::ObjectMarker>& marker);
    /// On the UI thread at once, else through the application's queue.
    static void destroyObjectDialog(SmartPtr<Yx::DlgBase> dialog);
    bool queryUserToSave() const;
    void autoSave(bool save);

    void setSaveMode(unsigned mode) { m_saveMode = mode; }
    const SmartPtr<Yx::DlgBase>& getDialog() const { return m_dialog; }
    bool isAutoSaveScheduled() const { return m_autoSave && m_autoSave->isRunning(); }

    // Fitting from a depth pick. Each takes the model lock itself where it needs it; callers hold none.

    /// From the application's setting; spheres without one.
    static unsigned getCurrentObjType();
    /// The name of the next identified object: its kind's, with one more than the highest index that an object of
    /// the current model bears after that name.
    static String getCurrentMarkerName();
    static SmartPtr<Yx::JobObject> createJobForFit(const SmartPtr<Yx::ObjectFit>& fit, Yx::BaseViewer* viewer,
                                                   int storage);
    static SmartPtr<Yx::JobObject> create3dPointJob(const SmartPtr<Yx::PtSelectionFormula>& formula,
                                                    Yx::BaseViewer* viewer);
    /// The fitted object, null when none was found; the reason stays in the model root's exceptions.
    static SmartPtr<Yx::Object> fit3dObject(const Vec3d<double>& point, const Vec3d<double>& direction,
                                            Yx::BaseViewer* viewer);
    static SmartPtr<Yx::Object> fit3dSphere(const Vec3d<double>& point, const Vec3d<double>& direction,
                                            Yx::BaseViewer* viewer);
    static SmartPtr<Yx::Object> fit3dPlaneEx(const Vec3d<double>& point, const Vec3d<double>& direction,
                                             Yx::BaseViewer* viewer);
    static SmartPtr<Yx::Object> fit3dPoint(const Vec3d<double>& point, Yx::BaseViewer* viewer);

    /// What the user hears when the points at a spot, such as "the marked spot", make no object of that type.
    static Yx::Exception notFoundReason(unsigned objectType, const char* spot);
    /// Tell the user, through the model's exceptions, why a click in a 3D view identified nothing.
    static void tellNoScanPointAt();
    static void tellWhyNothingWasFitted();

    /// The views that have shown the hint that spheres are marked better in a view of their scan.
    static std::set<Yx::Uuid>& onceFlags_markSphereAccuracyHint();

    /// Saves the scans a while after the last marking. Holds its handler by a raw pointer, which stays good: the
    /// handler holds the timer, and destroying the timer unschedules it.
    class AutoSaveTimer : public Yx::ThreadSafeTimer {
    public:
        explicit AutoSaveTimer(QuickviewIdentifyObjectsHandler* handler) : m_handler(handler) {}
        ~AutoSaveTimer() override { m_handler = nullptr; }

    protected:
        void fire() override;

    private:
        QuickviewIdentifyObjectsHandler* m_handler;
    };

private:
    SmartPtr<Yx::DlgBase> m_dialog;
    std::set<SmartPtr<Yx::PtSetObject>> m_scans;
    unsigned m_saveMode = AutoSave;
    SmartPtr<AutoSaveTimer> m_autoSave;
    /// Whether the model had unsaved changes before the latest identification.
    bool m_changedBeforeFit = false;
    /// The kind that the status bar names; the user may choose another while the tool runs.
    unsigned m_promptedType = 0;
};

/// White-balances a scan from a click on something white: an ellipse of cells in a view of the scan, a small sphere
/// of points in a 3D view. The user is then asked whether to keep it; No takes it back and starts the tool again.
class QuickviewManualWhiteBalancingHandler : public QuickviewIdentifyObjectsHandlerBase {
    KW_CLASS(QuickviewManualWhiteBalancingHandler, QuickviewIdentifyObjectsHandlerBase)
public:
    static constexpr const char* CommandId = "View3d:ManualWhiteBalancing";

    explicit QuickviewManualWhiteBalancingHandler(int typeCode = 0);

    bool OnLButtonUpDelayed(unsigned flags, Vec2i point) override;
    bool OnLButtonUpDelayedInternal(unsigned flags, Vec2i point);
    void setDefaultShape() const override;
    String getPrompt() const override { return toolPrompt(StringId::WhiteBalanceStart); }

    void handleUpdateView(SmartPtr<Yx::PtSetObject> scan, bool in3d);
    static bool waitForMWBOnScanCompleted(SmartPtr<Yx::PtSetObject> scan);
    static void forcePointLoaderRevalidate(SmartPtr<OglViewer> view);
    static void forceViewUpdate();

    /// Whether a click in the viewer could white-balance a scan: in a view of one scan, or in a 3D view whose
    /// selected scan has an octree of its own. Elsewhere the tool would only refuse.
    static bool canRunIn(const Yx::BaseViewer* viewer);

private:
    /// Whether the model had unsaved changes before the latest balance, which No then leaves it with.
    bool m_changedBeforeBalance = true;
};

} // namespace Yx3d
