/*
 * Lets the user click on points, spheres or planes in a view and has objects fitted there. The
 * base class shares the mouse with the view's navigation and holds a press back until the mouse
 * moves, so that a plain click starts no drag. A click arrives in OnLButtonUpDelayed(), which
 * calls createObjectMarker() in scan views and create3dObject() in 3D views; a successful fit ends
 * in openDialog(), which shows it and schedules the save. The scans concerned gather in m_scans
 * until the timer or the destructor saves them. Steps that take the model lock themselves are
 * called with it released.
 */
#include "fits/ObjectMarker.h"
#include "fits/ScriptWriter.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/DlgBase.h"
#include "model/Functors.h"
#include "model/ModelContext.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/Strings.h"
#include "view3d/quickview/_3QuickviewIdentifyHandlers.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "view3d/viewer/OglViewer.h"

#include "base/Threads.h"
#include "window/Keys.h"

namespace Yx3d {
namespace {

// Counted along either axis: a press at (100, 100) released at (102, 102) is still a click, at
// (103, 100) it is a drag.
constexpr int MovedPixels = 3;

bool isPlanarScanView(const Yx::BaseViewer* viewer)
{
    return viewer && viewer->getViewerType() == Yx::ViewerType::Planar && int(viewer->getViewerRole()) == 3;
}

bool isUiThread()
{
    return MainThreadIdContainer::isMainThread();
}

// A dialog pointer keeps the object alive after its window has closed, so a pointer that is set
// does not prove that anything is on screen; the list does.
bool isShown(const SmartPtr<Yx::DlgBase>& dialog)
{
    const auto shown = Yx::DlgBase::getDlgList();
    return std::ranges::find(shown, dialog) != shown.end();
}

/// The application's setting of the last identified object's name. The next name counts from the model's objects
/// (`getCurrentMarkerName`), which the setting does not follow through a reopen or a cancel.
void rememberLastIdentified(const String& name)
{
    if (const auto app = Yx::Models::the()->getAppInterface()) {
        // A setting of the application, which every model reads.
        const Yx::AllocMainAll locks;
        app->set(Yx::AppInterface::LastIdentifiedObject, name);
    }
}

} // namespace

// QuickviewIdentifyObjectsHandlerBase

QuickviewIdentifyObjectsHandlerBase::QuickviewIdentifyObjectsHandlerBase(int typeCode)
    : BaseQuickviewSelectionHandler(typeCode)
{}

QuickviewIdentifyObjectsHandlerBase::~QuickviewIdentifyObjectsHandlerBase()
{
    showStatus(int(StringId::Ready));
}

bool QuickviewIdentifyObjectsHandlerBase::is3dBasedView(const Yx::BaseViewer* viewer)
{
    return viewer && viewer->getViewerType() == Yx::ViewerType::Spatial &&
           (viewer->getViewerRole() == Yx::ViewerRole::Main ||
            viewer->getViewerRole() == Yx::ViewerRole::Correspondence);
}

bool QuickviewIdentifyObjectsHandlerBase::isScanBasedView(const Yx::BaseViewer* viewer)
{
    return isPlanarScanView(viewer) || (viewer && viewer->isQuickView());
}

// Null also where this tool is itself the viewer's navigation handler, since an event passed on
// would come straight back here without end.
SmartPtr<Yx::EventHandler> QuickviewIdentifyObjectsHandlerBase::viewerNavigation(const Yx::BaseViewer* viewer) const
{
    auto navigation = viewer ? viewer->getNavigationHandler() : nullptr;
    return navigation.get() == this ? nullptr : navigation;
}

bool QuickviewIdentifyObjectsHandlerBase::isOnActiveViewer() const
{
    Yx::BaseViewer* viewer = getHandlerViewer();
    return viewer && viewer == Yx::BaseViewer::getActiveViewer().get() && isViewerSupported(viewer);
}

// Only notes the press. Navigation hears of it with the first move that follows, and not at all if
// the button comes up before.
bool QuickviewIdentifyObjectsHandlerBase::OnLButtonDown(unsigned flags, Vec2i point)
{
    if (!isOnActiveViewer())
        return false;
    m_pressFlags = flags;
    m_pressPoint = point;
    m_pressDelivered = false;
    m_lastButtonUp = point;
    m_moved = false;
    return BaseQuickviewSelectionHandler::OnLButtonDown(flags, point);
}

bool QuickviewIdentifyObjectsHandlerBase::OnMouseMove(unsigned flags, Vec2i point)
{
    if (!isOnActiveViewer())
        return false;
    if (BaseQuickviewSelectionHandler::OnMouseMove(flags, point))
        return true;
    const auto navigation = viewerNavigation(getHandlerViewer());
    if (!navigation)
        return false;
    // Navigation must see the press before the move, with the point and flags it had, so that the
    // drag starts where the button went down. After a release the flag stays true and moves pass
    // straight on.
    if (!m_pressDelivered) {
        m_pressDelivered = true;
        navigation->OnLButtonDown(m_pressFlags, m_pressPoint);
    }
    return navigation->OnMouseMove(flags, point);
}

// The press is marked as delivered even before the viewer is checked. Otherwise a release after a
// change of the active view would leave it pending, and a later move without a button would start
// a drag.
bool QuickviewIdentifyObjectsHandlerBase::OnLButtonUp(unsigned flags, Vec2i point)
{
    // A press that never moved is dropped; navigation gets the release alone.
    m_pressDelivered = true;
    if (!isOnActiveViewer())
        return false;
    if (!m_moved)
        m_moved =
            std::abs(point.x - m_pressPoint.x) >= MovedPixels || std::abs(point.y - m_pressPoint.y) >= MovedPixels;
    bool taken = false;
    if (const auto navigation = viewerNavigation(getHandlerViewer())) {
        taken = navigation->OnLButtonUp(flags, point);
        setDefaultShape();
    }
    // The base stands on the left so that it runs even if navigation has taken the release.
    return BaseQuickviewSelectionHandler::OnLButtonUp(flags, point) || taken;
}

bool QuickviewIdentifyObjectsHandlerBase::OnRButtonDown(unsigned flags, Vec2i point)
{
    const auto navigation = isOnActiveViewer() ? viewerNavigation(getHandlerViewer()) : nullptr;
    return navigation && navigation->OnRButtonDown(flags, point);
}

bool QuickviewIdentifyObjectsHandlerBase::OnMButtonDown(unsigned flags, Vec2i point)
{
    const auto navigation = isOnActiveViewer() ? viewerNavigation(getHandlerViewer()) : nullptr;
    return navigation && navigation->OnMButtonDown(flags, point);
}

bool QuickviewIdentifyObjectsHandlerBase::OnMButtonUp(unsigned flags, Vec2i point)
{
    const auto navigation = isOnActiveViewer() ? viewerNavigation(getHandlerViewer()) : nullptr;
    const bool taken = navigation && navigation->OnMButtonUp(flags, point);
    setDefaultShape();
    return taken;
}

// The tool stays if the base or, after it, the navigation takes the click; a right click that
// neither wants ends the tool.
bool QuickviewIdentifyObjectsHandlerBase::OnRButtonUp(unsigned flags, Vec2i point)
{
    if (!isOnActiveViewer())
        return false;
    // OnKeyUp() sets m_escaping for the length of its base call, which keeps an Escape that
    // arrives here from the navigation.
    const auto navigation = m_escaping ? nullptr : viewerNavigation(getHandlerViewer());
    if (BaseQuickviewSelectionHandler::OnRButtonUp(flags, point) ||
        (navigation && navigation->OnRButtonUp(flags, point))) {
        setDefaultShape();
        return true;
    }
    leave();
    return false;
}

bool QuickviewIdentifyObjectsHandlerBase::OnKeyUp(unsigned key)
{
    // Escape ends the tool as a right click does, but it is no click: the view's navigation would select whatever
    // lies at the corner that stands in for the click's place.
    m_escaping = key == Yx::Key::Escape;
    const bool taken = BaseQuickviewSelectionHandler::OnKeyUp(key);
    // Left set, it would keep the navigation from later right clicks as well.
    m_escaping = false;
    return taken;
}

// Goes by the input viewer instead of the active one, so the wheel also works in a supported view
// that is not active.
bool QuickviewIdentifyObjectsHandlerBase::OnMouseWheel(unsigned flags, int delta, Vec2i point)
{
    Yx::BaseViewer* input = getInputViewer();
    if (!input || !isViewerSupported(input))
        return false;
    if (BaseQuickviewSelectionHandler::OnMouseWheel(flags, delta, point))
        return true;
    const auto navigation = viewerNavigation(input);
    return navigation && navigation->OnMouseWheel(flags, delta, point);
}

bool QuickviewIdentifyObjectsHandlerBase::OnActiveViewChanged()
{
    // The base call may change the handler's viewer, so it is noted before and after. The
    // navigation left behind is told first, then the new one; if the viewer stays the same,
    // neither is told.
    Yx::BaseViewer* before = getHandlerViewer();
    const bool answer = BaseQuickviewSelectionHandler::OnActiveViewChanged();
    Yx::BaseViewer* after = getHandlerViewer();
    if (after == before)
        return answer;
    if (const auto navigation = viewerNavigation(before))
        navigation->informActivated(false);
    if (const auto navigation = viewerNavigation(after))
        navigation->informActivated(true);
    return answer;
}

void QuickviewIdentifyObjectsHandlerBase::informActivated(bool active)
{
    Yx::BaseViewer* viewer = getHandlerViewer();
    if (viewer && viewer == Yx::BaseViewer::getActiveViewer().get())
        if (const auto navigation = viewerNavigation(viewer))
            navigation->informActivated(active);
    BaseQuickviewSelectionHandler::informActivated(active);
}

// QuickviewIdentifyObjectsHandler

QuickviewIdentifyObjectsHandler::QuickviewIdentifyObjectsHandler(int typeCode)
    : QuickviewIdentifyObjectsHandlerBase(typeCode)
{}

void QuickviewIdentifyObjectsHandler::AutoSaveTimer::fire()
{
    // Stopped first, so that it fires once. autoSave() clears the handler's m_autoSave, which may
    // be the last other reference to this timer, so one more is held until fire() is done.
    // Emptying m_handler keeps a further call from reaching the handler.
    stop();
    const SmartPtr<AutoSaveTimer> keep(this);
    if (auto* handler = std::exchange(m_handler, nullptr))
        handler->autoSave(false);
}

QuickviewIdentifyObjectsHandler::~QuickviewIdentifyObjectsHandler()
{
    m_autoSave = nullptr;
    bool answer = false;
    if (m_saveMode == AskUser)
        answer = queryUserToSave();
    // In AutoSave mode the answer stays false and autoSave() goes by each scan's own setting;
    // after a yes it saves them all. Otherwise nothing is saved. m_scans must last until then, so
    // it is cleared at the end.
    if (m_saveMode == AutoSave || answer)
        autoSave(answer);
    if (m_dialog)
        destroyObjectDialog(std::exchange(m_dialog, nullptr));
    m_scans.clear();
}

// Scan views take any object type, 3D views only the three named here.
bool QuickviewIdentifyObjectsHandler::staticIsViewerSupported(const Yx::BaseViewer* viewer, unsigned objectType)
{
    if (!viewer)
        return false;
    if (isScanBasedView(viewer))
        return true;
    return is3dBasedView(viewer) && (objectType == PointType || objectType == SphereType || objectType == PlaneType);
}

void QuickviewIdentifyObjectsHandler::setDefaultShape() const
{
    setShape(Yx::CursorShape(Yx::CursorId::Sticker));
}

String QuickviewIdentifyObjectsHandler::getPrompt() const
{
    switch (getCurrentObjType()) {
    case SphereType: return toolPrompt(StringId::IdentifySpheres);
    case PlaneType: return toolPrompt(StringId::IdentifyPlanes);
    default: return toolPrompt(StringId::IdentifyPoints);
    }
}

bool QuickviewIdentifyObjectsHandler::OnRButtonUp(unsigned flags, Vec2i point)
{
    // The click may end the tool, and then the destructor sees to the save in place of the timer.
    m_autoSave = nullptr;
    return QuickviewIdentifyObjectsHandlerBase::OnRButtonUp(flags, point);
}

// Called with each mouse move, so that a type changed while the tool is active shows up in the
// prompt. The remembered type keeps the status line from being rewritten when nothing has changed.
void QuickviewIdentifyObjectsHandler::followObjectType()
{
    if (const unsigned type = getCurrentObjType(); type != m_promptedType) {
        m_promptedType = type;
        showStatusText(getPrompt());
    }
}

bool QuickviewIdentifyObjectsHandler::OnMouseMove(unsigned flags, Vec2i point)
{
    followObjectType();
    return QuickviewIdentifyObjectsHandlerBase::OnMouseMove(flags, point);
}

void QuickviewIdentifyObjectsHandler::informActivated(bool active)
{
    m_promptedType = getCurrentObjType();
    Yx::BaseViewer* viewer = getHandlerViewer();
    // A fit whose dialog is still open when its view closes was neither taken nor refused, and the user can no
    // longer see it: it goes as by the dialog's "Cancel".
    if (!active && viewer && viewer->isClosing() && m_dialog && isShown(m_dialog))
        std::exchange(m_dialog, nullptr)->cancelWindow();
    QuickviewIdentifyObjectsHandlerBase::informActivated(active);
}

// Acts only if the view is still the active one, the place is the same and the mouse was not
// dragged. True means that the click is used up, even where no object came of it.
bool QuickviewIdentifyObjectsHandler::OnLButtonUpDelayed(unsigned, Vec2i point)
{
    Yx::AllocMain lock;
    Yx::BaseViewer* viewer = getHandlerViewer();
    if (!viewer || viewer != Yx::BaseViewer::getActiveViewer().get() || !isSamePoint(point))
        return false;
    if (takeMovedFlag())
        return false;
    if (isScanBasedView(viewer)) {
        setShape(Yx::CursorShape(Yx::CursorId::Wait));
        const SmartPtr<Yx::PtSetObject> scan(dynamicCast<Yx::PtSetObject>(viewer->getViewObject().get()));
        if (!scan) {
            setDefaultShape();
            return false;
        }
        // Worked out while the lock is still held; createObjectMarker() takes the lock itself.
        const Vec2i cell = convertMousePos2dToScanPos2d(point);
        {
            const Yx::ReleaseAllocMain released(lock);
            createObjectMarker(scan, cell);
        }
        setDefaultShape();
        return true;
    }
    if (is3dBasedView(viewer)) {
        setShape(Yx::CursorShape(Yx::CursorId::Wait));
        {
            const Yx::ReleaseAllocMain released(lock);
            create3dObject(viewer, point);
        }
        setDefaultShape();
        return true;
    }
    setDefaultShape();
    return true;
}

// Leaves either an object with its marker in the model or neither. The marker is attached before
// it is known whether an object can be found, so a failure has to take it out again.
bool QuickviewIdentifyObjectsHandler::createObjectMarker(const SmartPtr<Yx::PtSetObject>& scan, Vec2i gridPos)
{
    Yx::AllocMain lock;
    if (!scan)
        return false;
    // Noted before the marker is attached, as that already changes the model.
    m_changedBeforeFit = isModelChanged();
    const Yx::HandleExceptions exceptions(scan->findRoot());
    SmartPtr<Yx::ObjectMarker> marker;
    {
        const Yx::ReleaseAllocMain released(lock);
        marker = Yx::ObjectMarker::createAndAttachToModel(scan, gridPos, false);
        // The object that the marker finds is named after it, so both take the next name, as in a 3D view.
        if (marker)
            marker->setName(getCurrentMarkerName());
    }
    if (!marker)
        return false;
    if (const auto view = getOglViewer())
        view->update(true);
    Yx::RootObject* root = scan->findRoot();
    // Shows whether the search gave a reason of its own: with 2 exceptions before and 3 after, the
    // general message below is left out.
    const size_t reasonsBefore = root ? root->getNumExceptions() : 0;
    const auto object = marker->findRelatingObject();
    if (!object) {
        // The fits themselves leave no word: without one the click would seem to do nothing.
        if (root && root->getNumExceptions() == reasonsBefore)
            root->addException(
                notFoundReason(Yx::ClassNames::token(marker->get(Yx::ObjectMarker::ObjectType)), "the marked spot"));
        // A marker of nothing would stay in the model, and in the scan's file, as an empty row; the name stays free.
        if (marker->getParent())
            marker->getParent()->rmChild(marker.get());
        // With the marker gone, a model that was unmodified before the click counts as unmodified
        // again. One with earlier changes must keep its flag, or they would pass for saved.
        if (const auto root = Yx::Models::theRoot(); root && !m_changedBeforeFit)
            root->setModified(false);
        if (const auto view = getOglViewer())
            view->update(true);
        return false;
    }
    m_scans.insert(scan);
    // Read under the lock, which is then given up because both calls below take locks of their
    // own.
    const String name = marker->getName();
    const Yx::ReleaseAllocMain released(lock);
    rememberLastIdentified(name);
    openDialog(scan, object, marker);
    return true;
}

// False means that there was no view or no scan point under the click. A fit that failed has been
// reported and counts as handled.
bool QuickviewIdentifyObjectsHandler::create3dObject(Yx::BaseViewer* viewer, Vec2i point)
{
    const auto view = OglViewer::of(viewer);
    if (!view)
        return false;
    const auto depth = make<DepthBufferSelector>();
    depth->beginUsage(view, true);
    depth->readPixelsFromBuffer(point, 5);
    // The fit searches around the scan point under the click: where a sparse scan's points are drawn large, the
    // drawn depth lies in front of the surface, where there are no points to fit.
    if (!depth->takeScanPoint(DepthBufferSelector::Settling::Always)) {
        tellNoScanPointAt();
        return false;
    }
    const Vec3d<double> picked = depth->getSelectedPointInGlobalCS();
    const Vec3d<double> direction = depth->getSelectedDirInGlobalCS();
    depth->endUsage();
    m_changedBeforeFit = isModelChanged();

    const auto object = fit3dObject(picked, direction, viewer);
    if (!object) {
        tellWhyNothingWasFitted();
        return true;
    }
    SmartPtr<Yx::PtSetObject> scan;
    SmartPtr<Yx::ObjectMarker> marker;
    {
        const Yx::AllocMain lock;
        // Climbs from the object to the nearest scan above it. Without one the marker refers to no
        // scan, and openDialog() schedules no save.
        for (Yx::Object* up = object->getParent(); up && !scan; up = up->getParent())
            if (auto* found = dynamicCast<Yx::PtSetObject>(up))
                scan = SmartPtr<Yx::PtSetObject>(found);
        if (scan)
            m_scans.insert(scan);
        // Unlike the marker in createObjectMarker(), this one is not attached to the model here;
        // it carries name, type and scan to openDialog().
        marker = make<Yx::ObjectMarker>();
        marker->setName(object->getName());
        marker->set(Yx::ObjectMarker::ObjectType, Yx::ClassNames::key(getCurrentObjType()));
        marker->setReferringScan(scan);
    }
    rememberLastIdentified(object->getName());
    openDialog(scan, object, marker);
    return true;
}

void QuickviewIdentifyObjectsHandler::tellNoScanPointAt()
{
    if (const auto root = Yx::Models::theRoot())
        root->addException(Yx::Exception(Result::Missing, {},
                                         "There is no scan point where you clicked: click on the points of a scan."));
}

void QuickviewIdentifyObjectsHandler::tellWhyNothingWasFitted()
{
    const auto root = Yx::Models::theRoot();
    if (!root)
        return;
    // The sphere and plane searches begin with no exceptions and leave their reason among them, unreported; the
    // point search leaves none. Without a word the click would seem to do nothing.
    const unsigned type = getCurrentObjType();
    const std::vector<Yx::Exception> reasons = root->getExceptions();
    // The last exception is the reason to show. For points, whatever is in the list comes from
    // something else and would mislead.
    if (type != PointType && !reasons.empty())
        reasons.back().report();
    else
        root->addException(notFoundReason(type, "the clicked spot"));
}

// Replaces the dialog of the previous fit, schedules the save and writes the marker's script. With
// AutoSaveMarkings off it does none of these.
void QuickviewIdentifyObjectsHandler::openDialog(const SmartPtr<Yx::PtSetObject>& scan,
                                                 const SmartPtr<Yx::Object>& object,
                                                 const SmartPtr<Yx::ObjectMarker>& marker)
{
    Yx::AllocMain lock;
    const auto app = Yx::Models::the()->getAppInterface();
    if (!app || !app->get(Yx::AppInterface::AutoSaveMarkings))
        return;
    // A dialog that the user closed has left the list of those shown.
    if (m_dialog && !isShown(m_dialog))
        m_dialog = nullptr;
    // Taken before the old window goes, so that the new one can appear in the same spot.
    const std::optional<Rect> place = m_dialog ? m_dialog->getWindowRect() : std::nullopt;

    // The most special of the fits first.
    struct FitDialog {
        const char* className;
        SmartPtr<Yx::ObjectFit> fit;
    };
    FitDialog fit{};
    // The first hit wins: an object with both an active slab fit and an active plane fit gets the
    // slab dialog. With no hit, no new dialog opens.
    for (const FitDialog& found : {FitDialog{"DlgSlabFitProperties", Yx::SlabFit::getActiveIn(object.get(), true)},
                                   {"DlgPlaneExFitProperties", Yx::PlaneExFit::getActiveIn(object.get(), true)},
                                   {"DlgPlaneFitProperties", Yx::PlaneFit::getActiveIn(object.get(), true)},
                                   {"DlgPointFitProperties", Yx::PointFit::getActiveIn(object.get(), true)},
                                   {"DlgSphereFitProperties", Yx::SphereFit::getActiveIn(object.get(), true)}})
        if (found.fit && !fit.fit)
            fit = found;

    // A dialog that does not close, and so stays on the list of those shown, stays the tool's.
    if (m_dialog) {
        m_dialog->destroyWindow();
        if (!isShown(m_dialog))
            m_dialog = nullptr;
    }
    if (fit.fit && !m_dialog) {
        if (auto dialog = Yx::DlgBase::create(fit.className)) {
            dialog->setObject(fit.fit);
            // "Cancel" takes back the marker as well as the object: a fit that is taken back leaves nothing.
            dialog->enableCancelFit(marker);
            dialog->setOption(Yx::DlgBase::UnchangedBeforeFit, !m_changedBeforeFit);
            // Stored before the lock is given up for showWindow(), so that the tool already holds
            // the dialog while its window comes up.
            m_dialog = dialog;
            const Yx::ReleaseAllocMain released(lock);
            dialog->showWindow();
        }
    }
    if (m_dialog) {
        if (place)
            m_dialog->setWindowPosition({place->left, place->top});
        else
            m_dialog->positionDialog();
    }

    if (scan && scan->getPointSet() && scan->isAutoSaveObjects()) {
        // A save that is already scheduled starts again with the full delay instead of being
        // joined by a second timer. The first timer is made only in AutoSave mode.
        if (isAutoSaveScheduled()) {
            m_autoSave->start(AutoSaveDelay);
        } else if (!m_scans.empty() && m_saveMode == AutoSave) {
            m_autoSave = make<AutoSaveTimer>(this);
            m_autoSave->start(AutoSaveDelay);
        }
    }
    if (marker && Yx::Models::isLogOn())
        Yx::YxScriptWriter::writeSetObjectMarkerScript(*marker);
}

// The window is destroyed on the UI thread. From another thread the call posts itself there; the
// lambda holds its own reference to the dialog and uses nothing of the handler, which may be gone
// by then.
void QuickviewIdentifyObjectsHandler::destroyObjectDialog(SmartPtr<Yx::DlgBase> dialog)
{
    if (!dialog)
        return;
    if (isUiThread())
        return dialog->destroyWindow();
    Yx::postToUiThread([dialog] { destroyObjectDialog(dialog); });
}

// Asks nothing if no scan has been noted. The lock ends before the message box, so that the model
// is not held while the user decides.
bool QuickviewIdentifyObjectsHandler::queryUserToSave() const
{
    {
        const Yx::AllocMain lock;
        if (m_scans.empty() || !*m_scans.begin())
            return false;
    }
    return Yx::SyncMessageBoxUserDecide(loadString(StringId::SaveObjectMarkers));
}

// In AutoSave mode each scan's own setting decides and the argument is ignored, which is why
// fire() can pass false. In other modes the argument decides for all scans.
void QuickviewIdentifyObjectsHandler::autoSave(bool save)
{
    const Yx::AllocMain lock;
    const Yx::HandleExceptions exceptions(Yx::Models::theRoot().get());
    for (const auto& scan : m_scans) {
        if (!scan || !scan->getPointSet())
            continue;
        if ((m_saveMode == AutoSave && scan->isAutoSaveObjects()) || (m_saveMode != AutoSave && save))
            scan->request(Yx::Message::SaveObjects);
    }
    // The next object can then schedule a new timer. m_scans is kept, so a later save asks these
    // scans again.
    m_autoSave = nullptr;
}

} // namespace Yx3d
