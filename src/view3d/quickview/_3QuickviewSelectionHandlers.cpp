/*
 * Turns the mouse and key events of a quick view into clicks for a tool, and mouse pixels into
 * cells of the shown scan. A left press or release must come while the handler's viewer is the
 * active one; it is offered to the navigation handler first, and then runs the tool's delayed
 * action, at once or through a timer. Pixels become cells by a viewing ray in the scan's frame, or
 * by picture coordinates in a planar view. Viewers are kept as raw pointers, so getHandlerViewer()
 * and getInputViewer() check them against the known viewers before they are used.
 */
#include "view3d/quickview/_3QuickviewSelectionHandlers.h"

#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Base2dViewer.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/Strings.h"
#include "view3d/interaction/CameraHandlers.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"
#include "window/InputState.h"
#include "window/Keys.h"
#include "window/Surface.h"

namespace Yx3d {

void showStatusText(const String& text)
{
    if (const auto app = Yx::Models::the()->getAppInterface())
        app->showStatusText(text);
}

bool isModelChanged()
{
    // Declared before the root, so that the lock outlives it. Without a root the answer is false,
    // as for an unchanged model.
    const Yx::AllocMain lock;
    const auto root = Yx::Models::theRoot();
    return root && root->isModified();
}

void showStatus(int textId)
{
    showStatusText(textId ? loadString(StringId(textId)) : String());
}

/// Hands a left press to its handler a moment later. It keeps itself, and so the handler, alive until then.
class BaseQuickviewSelectionHandler::DelayLButtonDown : public Yx::ThreadSafeTimer {
public:
    DelayLButtonDown(SmartPtr<BaseQuickviewSelectionHandler> handler, unsigned flags, Vec2i point)
        : m_flags(flags), m_point(point), m_handler(std::move(handler))
    {}

    void begin(SmartPtr<DelayLButtonDown> self)
    {
        // The caller's pointer ends when delay() returns, so the timer must own itself before it
        // starts.
        m_self = std::move(self);
        start(Delay);
    }

protected:
    virtual void deliver(BaseQuickviewSelectionHandler& handler) { handler.OnLButtonDownDelayed(m_flags, m_point); }

    void fire() override
    {
        // Stopped first, so that one event is delivered once.
        stop();
        // Ends the self-ownership, which would otherwise be a cycle that is not freed. The local
        // pointer keeps the timer alive until this method returns, as its members are still used
        // below.
        const SmartPtr<DelayLButtonDown> keep = std::move(m_self);
        if (m_handler)
            deliver(*m_handler);
        m_handler = nullptr;
    }

    unsigned m_flags;
    Vec2i m_point;

private:
    SmartPtr<BaseQuickviewSelectionHandler> m_handler;
    SmartPtr<DelayLButtonDown> m_self;
};

// Differs from the press only in the action it calls; waiting and lifetime are those of the base.
class BaseQuickviewSelectionHandler::DelayLButtonUp : public DelayLButtonDown {
public:
    using DelayLButtonDown::DelayLButtonDown;

protected:
    void deliver(BaseQuickviewSelectionHandler& handler) override { handler.OnLButtonUpDelayed(m_flags, m_point); }
};

// BaseQuickviewSelectionHandler

BaseQuickviewSelectionHandler::BaseQuickviewSelectionHandler(int typeCode)
    // The flying handler keeps out of quick views, whose camera may turn but not move; the one that quick views
    // navigate with serves here.
    : Base3dHandler(typeCode), m_navigation(make<CameraExaminingHandler>())
{
    init();
}

// Virtual calls in a destructor stop at this class, so the cursor goes back to every listed
// viewer, without a subclass's narrower isViewerSupported().
BaseQuickviewSelectionHandler::~BaseQuickviewSelectionHandler()
{
    resetOldCursorShape();
    m_viewer = m_inputViewer = nullptr;
    if (m_navigation)
        m_navigation->informActivated(false);
}

void BaseQuickviewSelectionHandler::init()
{
    const auto active = Yx::BaseViewer::getActiveViewer();
    m_viewer = active.get();
    m_inputViewer = Yx::BaseViewer::getInputViewer().get();
    // The cursor that the active view shows, given back when the tool ends; the arrow for a view without a window.
    const auto view = OglViewer::of(active.get());
    const Yx::Surface* window = view ? view->getWnd() : nullptr;
    m_oldCursor = window ? window->getCursor() : Yx::CursorShape(Yx::CursorId::Arrow);
}

// Without a viewer of its own the text goes to the application's general status text. The
// qualified name is needed there: the member hides the free function, and an unqualified call
// would recurse without end.
void BaseQuickviewSelectionHandler::showStatusText(const String& text) const
{
    const auto app = Yx::Models::the()->getAppInterface();
    if (Yx::BaseViewer* viewer = getHandlerViewer(); app && viewer)
        app->showStatusTextOf(*viewer, text);
    else
        Yx3d::showStatusText(text);
}

void BaseQuickviewSelectionHandler::showStatus(int textId) const
{
    showStatusText(textId ? loadString(StringId(textId)) : String());
}

Yx::BaseViewer* BaseQuickviewSelectionHandler::getHandlerViewer() const
{
    // The pointer does not keep the viewer alive, so it is looked up by address before anyone may
    // dereference it.
    return Yx::BaseViewer::isKnownViewer(m_viewer) ? m_viewer : nullptr;
}

Yx::BaseViewer* BaseQuickviewSelectionHandler::getInputViewer() const
{
    return Yx::BaseViewer::isKnownViewer(m_inputViewer) ? m_inputViewer : nullptr;
}

bool BaseQuickviewSelectionHandler::staticIsViewerSupported(const Yx::BaseViewer* viewer)
{
    // Every kind of viewer that this system knows is one of a view type other than 0.
    return viewer != nullptr;
}

bool BaseQuickviewSelectionHandler::isOnActiveSupportedViewer() const
{
    Yx::BaseViewer* viewer = getHandlerViewer();
    return viewer && viewer == Yx::BaseViewer::getActiveViewer().get() && isViewerSupported(viewer);
}

bool BaseQuickviewSelectionHandler::navigate(const std::function<bool(Yx::EventHandler&)>& event) const
{
    // A copy, so that the navigation handler lives through the event even if the event replaces it
    // by setNavigationHandler().
    const SmartPtr<Yx::EventHandler> navigation = m_navigation;
    return m_navigationActive && navigation && navigation->isViewerSupported(getHandlerViewer()) && event(*navigation);
}

// Each event gets a timer of its own, so a press and its release wait equally long and neither
// cancels the other.
void BaseQuickviewSelectionHandler::delay(bool release, unsigned flags, Vec2i point)
{
    SmartPtr<DelayLButtonDown> timer =
        release ? SmartPtr<DelayLButtonDown>(make<DelayLButtonUp>(SmartPtr(this), flags, point))
                : make<DelayLButtonDown>(SmartPtr(this), flags, point);
    timer->begin(timer);
}

bool BaseQuickviewSelectionHandler::OnLButtonDown(unsigned flags, Vec2i point)
{
    if (!isOnActiveSupportedViewer())
        return false;
    if (navigate([&](Yx::EventHandler& h) { return h.OnLButtonDown(flags, point); }))
        return true;
    if (!m_delayedEvents)
        return OnLButtonDownDelayed(flags, point);
    // The action's answer comes too late to be returned, so a delayed press counts as taken. Only
    // with delayed events off does the caller learn what the action said.
    delay(false, flags, point);
    return true;
}

bool BaseQuickviewSelectionHandler::OnLButtonUp(unsigned flags, Vec2i point)
{
    if (!isOnActiveSupportedViewer())
        return false;
    if (navigate([&](Yx::EventHandler& h) { return h.OnLButtonUp(flags, point); }))
        return true;
    // Noted at the release itself, not when the delayed action runs, so isSamePoint() already
    // compares with a click that is still waiting. Releases that navigation took do not get here.
    m_lastButtonUp = point;
    if (!m_delayedEvents)
        return OnLButtonUpDelayed(flags, point);
    delay(true, flags, point);
    return true;
}

bool BaseQuickviewSelectionHandler::OnRButtonUp(unsigned flags, Vec2i point)
{
    return isOnActiveSupportedViewer() && navigate([&](Yx::EventHandler& h) { return h.OnRButtonUp(flags, point); });
}

bool BaseQuickviewSelectionHandler::OnMouseMove(unsigned flags, Vec2i point)
{
    return isOnActiveSupportedViewer() && navigate([&](Yx::EventHandler& h) { return h.OnMouseMove(flags, point); });
}

bool BaseQuickviewSelectionHandler::OnMouseWheel(unsigned flags, int delta, Vec2i point)
{
    // Unlike a move or a click, the wheel does not need the handler's viewer to be the active one;
    // it must only be open and supported.
    return isViewerSupported(getHandlerViewer()) &&
           navigate([&](Yx::EventHandler& h) { return h.OnMouseWheel(flags, delta, point); });
}

bool BaseQuickviewSelectionHandler::OnLButtonDblClk(unsigned flags, Vec2i point)
{
    return isViewerSupported(getHandlerViewer()) &&
           navigate([&](Yx::EventHandler& h) { return h.OnLButtonDblClk(flags, point); });
}

bool BaseQuickviewSelectionHandler::OnKeyDown(unsigned /*key*/, bool /*isRepeat*/)
{
    // Asks for the state of Shift rather than looking at the key, so any key event brings the
    // navigation state up to date.
    activateNavigation(Yx::InputState::isKeyDown(Yx::Key::Shift));
    return m_navigationActive;
}

bool BaseQuickviewSelectionHandler::OnKeyUp(unsigned key)
{
    activateNavigation(Yx::InputState::isKeyDown(Yx::Key::Shift));
    // While Shift is held, Escape belongs to navigation and discards nothing. Otherwise the call
    // reaches the subclass's OnRButtonUp(), and the key counts as taken whatever that answers.
    if (!m_navigationActive && key == Yx::Key::Escape) {
        // Escape does what a right click does.
        OnRButtonUp(Yx::InputState::getMouseFlags(), {0, 0});
        return true;
    }
    return m_navigationActive;
}

void BaseQuickviewSelectionHandler::activateNavigation(bool on)
{
    m_navigationActive = on;
    if (m_navigation)
        m_navigation->informActivated(on);
    if (!on)
        setDefaultShape();
}

bool BaseQuickviewSelectionHandler::OnActiveViewChanged()
{
    const auto active = Yx::BaseViewer::getActiveViewer();
    if (m_navigation && m_navigation->isViewerSupported(active.get()))
        m_navigation->OnActiveViewChanged();
    if (!m_navigationActive)
        setDefaultShape();
    if (active.get() == m_viewer)
        return true;
    m_viewer = active.get();
    if (!isViewerSupported(active.get())) {
        // Cleared before leave(), so that whatever runs from there finds no handler viewer.
        m_viewer = nullptr;
        leave();
    }
    return true;
}

bool BaseQuickviewSelectionHandler::OnInputViewChanged()
{
    if (m_navigation)
        m_navigation->OnInputViewChanged();
    m_inputViewer = Yx::BaseViewer::getInputViewer().get();
    return true;
}

void BaseQuickviewSelectionHandler::informActivated(bool active)
{
    Base3dHandler::informActivated(active);
    if (m_navigationActive && m_navigation)
        m_navigation->informActivated(active);
    if (active)
        setDefaultShape();
    else
        resetOldCursorShape();
    // A tool with an empty prompt leaves the status bar alone, on activation and on deactivation.
    if (const String prompt = getPrompt(); !prompt.isEmpty())
        showStatusText(active ? prompt : loadString(StringId::Ready));
}

void BaseQuickviewSelectionHandler::setNoMove(bool noMove)
{
    if (const SmartPtr<Yx::EventHandler> navigation = m_navigation)
        navigation->setNoMove(noMove);
}

bool BaseQuickviewSelectionHandler::OnLButtonUpDelayed(unsigned, Vec2i)
{
    return false;
}

bool BaseQuickviewSelectionHandler::OnLButtonDownDelayed(unsigned, Vec2i)
{
    return false;
}

void BaseQuickviewSelectionHandler::setShape(const Yx::CursorShape& shape) const
{
    const auto viewers = Yx::BaseViewer::getViewerList();
    for (auto viewer = viewers.rbegin(); viewer != viewers.rend(); ++viewer)
        if (isViewerSupported(viewer->get()))
            (*viewer)->setCursor(shape);
}

bool BaseQuickviewSelectionHandler::isSamePoint(Vec2i point) const
{
    // After a release at (100, 100), a point at (102, 98) is the same; one at (103, 100) is not.
    return std::abs(point.x - m_lastButtonUp.x) < 3 && std::abs(point.y - m_lastButtonUp.y) < 3;
}

SmartPtr<Yx::PtSetObject> BaseQuickviewSelectionHandler::findScan() const
{
    Yx::BaseViewer* viewer = getHandlerViewer();
    if (!viewer || viewer != Yx::BaseViewer::getActiveViewer().get())
        return nullptr;
    return SmartPtr<Yx::PtSetObject>(dynamicCast<Yx::PtSetObject>(viewer->getViewObject().get()));
}

bool BaseQuickviewSelectionHandler::viewPosToScanPos(Vec3f& pos, Vec3f& dir, Vec2i point) const
{
    pos = dir = {};
    Yx::BaseViewer* input = getInputViewer();
    const auto scan = findScan();
    // The ray is cast in the input viewer, but the scan comes from the handler's viewer; both must
    // show the same scan, or the ray would be in the wrong frame.
    if (!input || !isViewerSupported(input) || !scan || input->getViewObject() != SmartPtr<Yx::Object>(scan))
        return false;
    const auto view = OglViewer::of(input);
    if (!view)
        return false;
    // Mouse rows count from the top, viewport rows from the bottom: in a view 600 pixels high, row
    // 590 becomes 10.
    point.y = view->getViewSizeY() - point.y;
    {
        const Yx::AllocMain lock;
        view->fromViewportToWorldSpace(dir, pos, point);
    }
    // A zero direction means that there is no ray, and it could not be normalized below.
    if (dir == Vec3f())
        return false;
    if (const _3Root* root = view->getSceneRoot()) {
        const Mat4d<float> toScene(root->getDTrafoIn().value_or(Mat4d<double>()));
        dir = toScene.transformDirection(dir);
        pos = toScene.transformPoint(pos);
    }
    // Comes after the transformation, which may change the length.
    dir.normalize();
    return true;
}

Vec3f BaseQuickviewSelectionHandler::viewPosToScanPos(Vec2i point) const
{
    Vec3f pos, dir;
    return viewPosToScanPos(pos, dir, point) ? dir : Vec3f();
}

Vec2i BaseQuickviewSelectionHandler::scanPos3dToScanPos2d(const Vec3f& dir) const
{
    // Catches the zero vector that viewPosToScanPos() returns without a ray. Components below 5e-9
    // count as zero: 4e-9 becomes 0.4 and rounds to 0. A unit vector passes, as at least one of
    // its components is above 0.57.
    if (std::round(dir.x * 1e8f) == 0 && std::round(dir.y * 1e8f) == 0 && std::round(dir.z * 1e8f) == 0)
        return Yx::ScanDataInterf::NoCell;
    const Yx::AllocMain lock;
    const auto scan = findScan();
    const auto scanData = scan ? scan->getScanDataInterf() : nullptr;
    return scanData ? scanData->directionToCell(dir) : Yx::ScanDataInterf::NoCell;
}

namespace {

/// The cell under a pixel of a planar view of a scan; NoCell beside its grid.
Vec2i cellOfPicture(const Yx::Base2dViewer& picture, Vec2i point)
{
    const auto* scan = dynamicCast<Yx::PtSetObject>(picture.getViewObject().get());
    const auto grid = scan ? scan->getScanDataInterf() : nullptr;
    if (!grid)
        return Yx::ScanDataInterf::NoCell;
    // Beside the picture, or where it is scrolled past its edge, no cell lies under the mouse.
    const Vec2i cell = picture.convertImageToScanPos(picture.convertClientToImage(point));
    return grid->getRect().contains(cell) ? cell : Yx::ScanDataInterf::NoCell;
}

} // namespace

// The mouse may be over another view than the active one, as long as both show the same object. A
// quick view is tested first and goes through the ray; a planar view converts through its picture.
// Any other kind of view gives NoCell.
Vec2i BaseQuickviewSelectionHandler::convertMousePos2dToScanPos2d(Vec2i point) const
{
    Yx::BaseViewer* input = getInputViewer();
    Yx::BaseViewer* viewer = getHandlerViewer();
    if (!input || !viewer || viewer != Yx::BaseViewer::getActiveViewer().get() || !isViewerSupported(input) ||
        !isViewerSupported(viewer) || input->getViewObject() != viewer->getViewObject())
        return Yx::ScanDataInterf::NoCell;
    if (input->isQuickView())
        return viewPosToScanPos2d(point);
    if (const auto* picture = dynamicCast<Yx::Base2dViewer>(input))
        return cellOfPicture(*picture, point);
    return Yx::ScanDataInterf::NoCell;
}

} // namespace Yx3d
