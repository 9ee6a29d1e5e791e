#pragma once

#include "model/Object.h"
#include "model/Observer.h"

#include <optional>
#include <vector>

namespace Yx {

/// A modeless dialog that edits one object and keeps itself alive while it is shown. UI thread.
/// Dialogs live in a library of their own and are found by class name, so that nothing else links a widget toolkit.
class DlgBase : public BaseNode {
    KW_CLASS(DlgBase, BaseNode)
public:
    /// Null when dialogs are blocked, or when no such class is loaded, which is logged.
    static SmartPtr<DlgBase> create(std::string_view className);

    DlgBase();
    ~DlgBase() override;

    virtual void setObject(SmartPtr<Object> object) = 0;
    /// The object that `setObject` bound, where the dialog keeps it there through `bindObject`.
    virtual SmartPtr<Object> getObject() const;
    virtual void setTitle(const String& title) = 0;
    /// A switch that only some dialogs have, such as "showScaling".
    virtual void setOption(std::string_view /*name*/, bool /*on*/) {}
    virtual void showWindow() = 0;
    /// Shows the dialog and waits until the user closes it; true for "OK". Without a user, or while dialogs are
    /// blocked, false at once.
    virtual bool doModal() { return false; }
    /// Closes the window, as "Cancel" would, without asking.
    virtual void closeWindow() {}

    // For the properties of a fit that was just made.

    /// Lets "Cancel" take the new fit back: it removes the fitted object from the model, and `marker` too when one
    /// is given.
    virtual void enableCancelFit(SmartPtr<Object> /*marker*/) {}
    /// The same, for a fit whose marker stays where it is.
    virtual void enableCancelFit() {}
    /// Closes the window as its "Cancel" does, which takes back a new fit whose cancelling was enabled.
    virtual void cancelWindow() { closeWindow(); }
    /// The option that tells a fit's dialog that the model had no unsaved change before the fit, and that its
    /// "Cancel" takes back all that the fit added; the model then counts as unchanged again, unless more came since.
    static constexpr std::string_view UnchangedBeforeFit = "unchangedBeforeFit";
    /// Puts the window where new dialogs go.
    virtual void positionDialog() {}
    /// Left, top, right and bottom on the screen; nothing while there is no window.
    virtual std::optional<Rect> getWindowRect() const { return {}; }
    /// Moves the window, keeping its size.
    virtual void setWindowPosition(Vec2i /*topLeft*/) {}
    /// Closes the window for good; the dialog leaves the list of those shown.
    virtual void destroyWindow() { closeWindow(); }

    /// The dialogs that are shown now, oldest first. UI thread.
    static std::vector<SmartPtr<DlgBase>> getDlgList();
    /// Sends the dialog's attribute writes, so that its own notifications can be told apart, and hears the
    /// attributes that it subscribes to (`dialogChanged`). Lives as long as the dialog.
    Observer* getObserver() const;

protected:
    void bindObject(SmartPtr<Object> object);
    /// A change heard by `getObserver()`, on the thread that made it.
    virtual ExecReturn dialogChanged(const Notification&) { return ExecReturn::Ignored; }
    /// While it is on the list, `getDlgList` holds no reference of its own.
    void enterDlgList();
    void leaveDlgList();

private:
    class DlgObserver;

    SmartPtr<Object> m_object;
    SmartPtr<DlgObserver> m_observer;
};

/// While one exists on any thread, nothing asks the user.
class DlgBaseBlock {
public:
    DlgBaseBlock() { ++s_count; }
    DlgBaseBlock(const DlgBaseBlock&) = delete;
    ~DlgBaseBlock() { --s_count; }

    static bool isBlocked() { return s_count > 0; }

private:
    static inline std::atomic<int> s_count = 0;
};

void SyncMessageBoxUserInform(const String& text);
/// True for yes; no when dialogs are blocked.
bool SyncMessageBoxUserDecide(const String& question);

} // namespace Yx
