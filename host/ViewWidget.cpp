/*
 * Puts a view of the library into a native Qt window and carries events between the two. Opening
 * wraps the window in a surface on which the view draws; Qt's mouse, wheel and key events then go
 * to the view's current event handler, with positions in device pixels and the shared input state
 * updated first. In the other direction, the surface wakes the widget to fetch messages and the
 * cursor. Overlay buttons get a left press before the handler does. m_view is null before opening
 * and after closing, so the event methods test it.
 */
#include "ViewWidget.h"

#include "Commands.h"
#include "Overview.h"
#include "Preferences.h"
#include "QtGlue.h"
#include "Telling.h"
#include "base/Module.h"
#include "model/Exception.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/overlay/OverlayImagesManager.h"
#include "window/InputState.h"
#include "window/Keys.h"
#include "window/X11Surface.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <iostream>
#include <xcb/xproto.h>

namespace Host {
namespace {

using Handler = Yx::EventHandler;

// Qt's buttons() is the state after the event: a release of the left button comes without
// LeftButton in its flags, a press with it.
unsigned mouseFlags(const QSinglePointEvent& event)
{
    using namespace Yx::MouseFlag;
    const auto bit = [](bool on, unsigned flag) { return on ? flag : 0; };
    return bit(event.buttons() & Qt::LeftButton, LeftButton) | bit(event.buttons() & Qt::RightButton, RightButton) |
           bit(event.buttons() & Qt::MiddleButton, MiddleButton) | bit(event.modifiers() & Qt::ShiftModifier, Shift) |
           bit(event.modifiers() & Qt::ControlModifier, Control);
}

/// 0 for a key that the library does not know.
unsigned keyCode(const QKeyEvent& event)
{
    using namespace Yx::Key;
    const int key = event.key();
    const bool onKeypad = event.modifiers() & Qt::KeypadModifier;
    // Digits and letters go through unchanged, as Qt numbers them by their ASCII capitals. A 5 on
    // the keypad becomes Numpad0 + 5 instead.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return onKeypad ? Numpad0 + (key - Qt::Key_0) : key;
    // Must precede the table, which would turn the keypad's signs into Plus and Minus.
    if (onKeypad && (key == Qt::Key_Plus || key == Qt::Key_Minus))
        return key == Qt::Key_Plus ? Add : Subtract;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return F1 + (key - Qt::Key_F1);

    // Several Qt keys may share one code: Enter on the keypad counts as Return, and the equals key
    // as Plus, so that on layouts where both signs share a key no Shift is needed.
    static const std::map<int, unsigned> named{
        {Qt::Key_Backspace, Backspace},
        {Qt::Key_Return, Return},
        {Qt::Key_Enter, Return},
        {Qt::Key_Shift, Shift},
        {Qt::Key_Control, Control},
        {Qt::Key_Alt, Alt},
        {Qt::Key_Escape, Escape},
        {Qt::Key_Space, Space},
        {Qt::Key_PageUp, PageUp},
        {Qt::Key_PageDown, PageDown},
        {Qt::Key_End, End},
        {Qt::Key_Home, Home},
        {Qt::Key_Left, Left},
        {Qt::Key_Up, Up},
        {Qt::Key_Right, Right},
        {Qt::Key_Down, Down},
        {Qt::Key_Insert, Insert},
        {Qt::Key_Delete, Delete},
        {Qt::Key_Asterisk, Multiply},
        {Qt::Key_Slash, Divide},
        {Qt::Key_Comma, Comma},
        {Qt::Key_Period, Period},
        {Qt::Key_Plus, Plus},
        {Qt::Key_Minus, Minus},
        {Qt::Key_Equal, Plus},
        {Qt::Key_AsciiCircum, Caret},
        {Qt::Key_Dead_Circumflex, Caret},
    };
    const auto entry = named.find(key);
    return entry == named.end() ? 0 : entry->second;
}

/// A key pressed with Ctrl, Alt or the logo key is one of the program's, or nobody's; never the view's key of the
/// letter, digit or sign that it bears.
bool isChord(const QKeyEvent& event)
{
    constexpr auto ChordModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const int key = event.key();
    // The range is printable ASCII. Arrows and function keys lie outside it, so Ctrl+Left still
    // reaches the view while Ctrl+A does not.
    const bool bearsACharacter = (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) || key == Qt::Key_Dead_Circumflex;
    return bearsACharacter && (event.modifiers() & ChordModifiers);
}

QCursor cursorFor(Yx::CursorShape shape)
{
    // A picture that is missing or cannot be decoded leaves the pixmap unloaded, and the shape
    // falls back to one of Qt's own below. A QCursor made from a pixmap alone has its hot spot in
    // the middle.
    const auto picture = Module::loadResource("ID_CURSOR_" + std::to_string(unsigned(shape.getId())));
    if (QPixmap pixmap; pixmap.loadFromData(reinterpret_cast<const uchar*>(picture.data()), uint(picture.size())))
        return QCursor(pixmap);
    switch (shape.getId()) {
    case Yx::CursorId::Wait: return Qt::WaitCursor;
    case Yx::CursorId::Cross: return Qt::CrossCursor;
    case Yx::CursorId::NotAllowed: return Qt::ForbiddenCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

ViewWidget::ViewWidget(QWidget* parent) : QWidget(parent)
{
    watchForGoneWindows();
    // The surface needs an X window of the widget's own, not a share of its parent's.
    setAttribute(Qt::WA_NativeWindow);
    setPalette(QColor(40, 46, 58));
    setAutoFillBackground(true);
    // Without tracking, Qt reports moves only while a button is held, and overlays and handlers
    // would miss the pointer passing over.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 64);
}

ViewWidget::~ViewWidget()
{
    // The surface's wake-up function captures this widget, so it must be taken back before the
    // widget goes.
    closeView();
}

void ViewWidget::openView(const std::optional<Look>& look)
{
    openView(look, Yx::ViewerRole::Main, nullptr);
}

void ViewWidget::openView(const std::optional<Look>& look, Yx::ViewerRole role, SmartPtr<Yx::Object> shown)
{
    // Qt has painted the background so far.
    setAutoFillBackground(false);
    // The view draws straight into the window, so Qt must neither paint it through its backing
    // store nor erase it first.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);

    // The library talks to the X server over a connection of its own, so the window must have got there.
    const WId window = winId();
    QGuiApplication::sync();
    m_surface = make<Yx::X11Surface>(window);
    m_window = window;
    // Set before the view opens, so that a wake-up during the opening already finds its function.
    m_surface->setWakeUp([this] { post(this, [this] { serveSurface(); }); });
    try {
        m_view = Yx3d::ModelView::open(m_surface, role, shown);
    } catch (const Yx::Exception&) {
        // An exception while the window still exists is a real failure and goes to the caller. If
        // the window has been destroyed, that is the cause, and it is reported as for an open
        // view.
        if (!m_surface->isGone())
            throw;
        // Qt may have taken the news already, which then finds the widget closed.
        post(this, [this, window] { windowGone(window); });
        return;
    }
    m_view->makeActive();
    noteViewerUsed(*m_view);
    // Other roles stop here: they neither lead other views nor take the look or the preferences,
    // so a look passed with them has no effect.
    if (role != Yx::ViewerRole::Main) {
        setFocus();
        return;
    }
    offerAsLeader(*m_view);
    aimCamera(*m_view, look);
    Preferences::applyTo(*m_view);
    // Asked only when a look was given, and after the camera has been aimed, since the answer
    // depends on where it points.
    if (const auto unseen = look ? describeSceneOutOfSight(*m_view) : std::nullopt)
        std::cerr << messageLine(unseen->utf8()) << '\n';
    setFocus();
}

void ViewWidget::closeView()
{
    // m_view is emptied before the view is taken down, so events arriving meanwhile find none; the
    // local pointer keeps the object alive until both calls are done. A second call does nothing.
    if (const auto closing = std::exchange(m_view, nullptr)) {
        setFollowing(*closing, false);
        closing->destroyWindow();
    }
    // Work already posted may still run afterwards; serveSurface then finds no surface and
    // returns.
    if (const auto surface = std::exchange(m_surface, nullptr))
        surface->setWakeUp(nullptr);
    m_window = 0;
}

void ViewWidget::windowGone(WId window)
{
    // The news can come twice, from the event filter and from a failed opening. The first call
    // sets m_window to 0, so the second no longer matches; nor does an old id once another window
    // is open.
    if (window != std::exchange(m_window, 0))
        return;
    onWindowGone();
}

void ViewWidget::watchForGoneWindows()
{
    // Qt takes no notice of a window that another program destroys. The view's render thread finds out only when
    // it next draws, and would draw nothing from then on.
    class Watch : public QAbstractNativeEventFilter {
    public:
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
        {
            constexpr uint8_t SentByRequest = 0x80;
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            // The type is compared first, because the message may be read as an xcb event only if
            // it is one. The mask drops the bit that marks events sent by a client: 0x91 becomes
            // 0x11, which is XCB_DESTROY_NOTIFY.
            if (type != "xcb_generic_event_t" || (event->response_type & ~SentByRequest) != XCB_DESTROY_NOTIFY)
                return false;
            const WId window = static_cast<const xcb_destroy_notify_event_t*>(message)->window;
            for (QWidget* widget : QApplication::allWidgets()) {
                // Posted instead of called, so that no widget is closed while the list is being
                // walked.
                if (auto* shows = dynamic_cast<ViewWidget*>(widget); shows && shows->m_window == window)
                    post(shows, [shows, window] { shows->windowGone(window); });
            }
            // False lets Qt handle the event as well.
            return false;
        }
    };
    // One for all views; installing it again, as each view does, keeps it once, and also in an application that
    // follows an earlier one.
    static Watch watch;
    qApp->installNativeEventFilter(&watch);
}

void ViewWidget::focus(const Yx3d::ModelView& view)
{
    // Focus is enough to switch views, since focusInEvent activates the view. If no widget shows
    // it, nothing happens.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* shows = dynamic_cast<ViewWidget*>(widget); shows && shows->view() == &view)
            return shows->setFocus();
    }
}

void ViewWidget::serveSurface()
{
    if (!m_surface)
        return;
    // A camera that has come to rest has made a new entry in its history, which Previous Camera goes back from.
    bool remembered = false;
    // Takes all waiting messages, as one wake-up may stand for several; onInput is still called
    // just once.
    while (const auto message = m_surface->takeMessage())
        remembered |= *message == Yx::CameraRememberedMessage;
    if (remembered)
        onInput();
    // The cursor's picture is loaded only when the shape differs from the last one set.
    if (const auto cursor = m_surface->getCursor(); std::exchange(m_cursor, cursor) != cursor)
        setCursor(cursorFor(cursor));
}

void ViewWidget::activate()
{
    // Already being active ends it here, so repeated clicks and focus changes do not call
    // onActivated again.
    if (!m_view || Yx::BaseViewer::getActiveViewer() == m_view)
        return;
    m_view->makeActive();
    noteViewerUsed(*m_view);
    onActivated();
    onInput();
}

void ViewWidget::turnTo()
{
    activate();
    // The window may have made the view active for its commands already, which was no turn of the user's.
    if (m_view)
        noteViewerUsed(*m_view);
}

Vec2i ViewWidget::toPixels(QPointF position) const
{
    // Qt counts in logical units and the library in device pixels: at a ratio of 1.5, (10.5, 20)
    // becomes (15.75, 30) and rounds to (16, 30).
    const QPoint pixel = (position * devicePixelRatioF()).toPoint();
    return {pixel.x(), pixel.y()};
}

void ViewWidget::paintEvent(QPaintEvent*)
{
    if (m_view)
        m_view->ogl().repaint();
}

void ViewWidget::resizeEvent(QResizeEvent*)
{
    if (m_view)
        m_view->resize(toPixels(QPointF(width(), height())));
}

SmartPtr<Handler> ViewWidget::handlerFor(const QSinglePointEvent& event)
{
    if (!m_view)
        return nullptr;
    // Looking up the handler also prepares the call: flags, cursor and input viewer are set first,
    // so a handler that consults them sees this event. The cursor position is the one on the
    // screen, while the handler's argument is relative to the widget.
    Yx::InputState::setMouseFlags(mouseFlags(event));
    Yx::InputState::setCursorPos(toPixels(event.globalPosition()));
    m_view->makeInputViewer();
    return m_view->getEventHandler();
}

void ViewWidget::forwardMouse(const QMouseEvent& event, MouseCall call)
{
    // For a button without a handler method, call is null: the input state is still updated, but
    // nothing is called.
    if (const auto handler = handlerFor(event); handler && call)
        (handler.get()->*call)(mouseFlags(event), toPixels(event.position()));
}

bool ViewWidget::pressOverlay(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return false;
    // A button's command keeps the user interface running, so the widget may be closed before it returns.
    const auto view = m_view;
    const Vec2i pixel = toPixels(event.position());
    // Set afresh by each left press, so an overlay press whose release got lost does not swallow a
    // later one.
    m_overlayPressed = view && view->ogl().getOverlays().isClickableAt(pixel);
    if (!m_overlayPressed)
        return false;
    view->makeInputViewer();
    view->ogl().getOverlays().onLButtonDown(mouseFlags(event), pixel);
    return true;
}

void ViewWidget::mousePressEvent(QMouseEvent* event)
{
    turnTo();
    if (pressOverlay(*event))
        return;
    forwardMouse(*event, event->button() == Qt::LeftButton     ? &Handler::OnLButtonDown
                         : event->button() == Qt::RightButton  ? &Handler::OnRButtonDown
                         : event->button() == Qt::MiddleButton ? &Handler::OnMButtonDown
                                                               : nullptr);
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The handler never saw the press on the overlay, so it must not see the release. Releases of
    // other buttons pass and leave the flag alone.
    if (event->button() == Qt::LeftButton && std::exchange(m_overlayPressed, false))
        return;
    forwardMouse(*event, event->button() == Qt::LeftButton     ? &Handler::OnLButtonUp
                         : event->button() == Qt::RightButton  ? &Handler::OnRButtonUp
                         : event->button() == Qt::MiddleButton ? &Handler::OnMButtonUp
                                                               : nullptr);
}

void ViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double click in place of the second press. For the other buttons it is treated as
    // that press, and on an overlay a left one counts as another click.
    if (event->button() != Qt::LeftButton)
        mousePressEvent(event);
    else if (!pressOverlay(*event))
        forwardMouse(*event, &Handler::OnLButtonDblClk);
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_view)
        m_view->ogl().getOverlays().onMouseMove(mouseFlags(*event), toPixels(event->position()));
    // After a press on an overlay, moves stay away from the handler until the left button is
    // released, so dragging off a button does not drag in the view.
    if (!m_overlayPressed)
        forwardMouse(*event, &Handler::OnMouseMove);
}

void ViewWidget::leaveEvent(QEvent*)
{
    // A position that no pixel of the widget has tells the overlays that the pointer is gone.
    constexpr Vec2i Outside(-1, -1);
    if (m_view)
        m_view->ogl().getOverlays().onMouseMove(0, Outside);
}

void ViewWidget::wheelEvent(QWheelEvent* event)
{
    turnTo();
    if (m_view)
        m_view->ogl().getOverlays().onMouseWheel(mouseFlags(*event), event->angleDelta().y(),
                                                 toPixels(event->position()));
    // Sideways scrolling has a vertical delta of 0 and is not passed to the handler.
    if (const auto handler = handlerFor(*event); handler && event->angleDelta().y() != 0)
        handler->OnMouseWheel(mouseFlags(*event), event->angleDelta().y(), toPixels(event->position()));
}

void ViewWidget::forwardKey(QKeyEvent& event, bool down)
{
    const unsigned code = keyCode(event);
    const auto handler = m_view ? m_view->getEventHandler() : nullptr;
    // X repeats a held key as releases and presses; the handlers expect presses only. A release whose press went
    // elsewhere is not the view's either: the Escape that closed a menu would end the view's tool.
    const bool isViews = down ? !isChord(event) : !event.isAutoRepeat() && Yx::InputState::isKeyDown(code);
    // An ignored event goes on to the parent widget, where the program's own keys can be handled.
    if (!code || !handler || !isViews)
        return event.ignore();

    // Recorded even if the handler takes no keys, so that the release is matched with its press.
    Yx::InputState::setKeyDown(code, down);
    m_view->makeInputViewer();
    if (down)
        noteViewerUsed(*m_view);
    if (handler->acceptKeyEvents())
        down ? handler->OnKeyDown(code, event.isAutoRepeat()) : handler->OnKeyUp(code);
    onInput();
}

void ViewWidget::keyPressEvent(QKeyEvent* event)
{
    forwardKey(*event, true);
}

void ViewWidget::keyReleaseEvent(QKeyEvent* event)
{
    forwardKey(*event, false);
}

void ViewWidget::focusInEvent(QFocusEvent*)
{
    activate();
}

void ViewWidget::focusOutEvent(QFocusEvent*)
{
    // A key let go while another widget has the keyboard sends no release here, so held keys are
    // given up now instead of staying down.
    Yx::InputState::releaseAll();
    if (const auto handler = m_view ? m_view->getEventHandler() : nullptr)
        handler->OnKillFocus();
}

} // namespace Host
