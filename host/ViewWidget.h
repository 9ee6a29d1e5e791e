#pragma once

#include "Options.h"
#include "view3d/embed/ModelView.h"
#include "window/Surface.h"

#include <QWidget>

class QSinglePointEvent;

namespace Host {

/// A native window that a view's render thread draws into. It passes its input on to the view's overlays and event
/// handler.
class ViewWidget : public QWidget {
public:
    explicit ViewWidget(QWidget* parent = nullptr);
    ~ViewWidget() override;

    /// Starts showing the current model. The widget must have its final parent. Throws Yx::Exception, unless the
    /// window has gone meanwhile: then the widget stays closed and `onWindowGone` follows.
    void openView(const std::optional<Look>& look);
    /// The same for a view of one part of the model in that role, as a quick view shows a scan.
    void openView(const std::optional<Look>& look, Yx::ViewerRole role, SmartPtr<Yx::Object> shown);
    void closeView();
    /// Null while closed.
    Yx3d::ModelView* view() const { return m_view; }
    /// Gives the keyboard to the widget that shows the view, as a button that starts a way of moving does, so that
    /// the keys that move go to the view and not to the widget that was clicked last.
    static void focus(const Yx3d::ModelView& view);

    /// Called after input that may have changed the state of a command.
    std::function<void()> onInput = [] {};
    std::function<void()> onActivated = [] {};
    /// Called once the window that the view draws to has gone from under it, as when another program destroyed it.
    /// The view draws nothing until it is closed.
    std::function<void()> onWindowGone = [] {};

protected:
    QPaintEngine* paintEngine() const override { return nullptr; }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    using MouseCall = bool (Yx::EventHandler::*)(unsigned, Vec2i);

    /// Makes the view the active one, as the keyboard coming to it does.
    void activate();
    /// The same for a click or a turn of the wheel, which also tells that the user has turned to the view.
    void turnTo();
    Vec2i toPixels(QPointF position) const;
    /// The view's handler, once the input state agrees with the event; null while closed.
    SmartPtr<Yx::EventHandler> handlerFor(const QSinglePointEvent& event);
    /// True when the click was a button's, and so is not the handler's.
    bool pressOverlay(const QMouseEvent& event);
    void forwardMouse(const QMouseEvent& event, MouseCall call);
    void forwardKey(QKeyEvent& event, bool down);
    void serveSurface();
    /// For the window of that id, if it is still this widget's.
    void windowGone(WId window);
    static void watchForGoneWindows();

    SmartPtr<Yx::Surface> m_surface;
    WId m_window = 0; ///< That the surface draws to; 0 while closed.
    SmartPtr<Yx3d::ModelView> m_view;
    Yx::CursorShape m_cursor;
    bool m_overlayPressed = false;
};

} // namespace Host
