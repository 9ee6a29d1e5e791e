#pragma once

#include "model/DlgBase.h"
#include "ui/DlgPane.h"

#include <QDialog>

#include <initializer_list>

class QHBoxLayout;
class QPushButton;

namespace Yx {

/// A button of a dialog's row: its resource symbol and its text.
struct CommonButton {
    const char* id;
    const char* text;
};
inline constexpr CommonButton GetButton{"IDC_GET_3D", "Get"};
inline constexpr CommonButton ApplyButton{"IDC_SET_3D", "Apply"};
inline constexpr CommonButton OkButton{"IDOK", "OK"};
inline constexpr CommonButton CancelButton{"IDCANCEL", "Cancel"};
inline constexpr CommonButton CloseButton{"IDCLOSE", "Close"};
inline constexpr CommonButton InitialButton{"IDC_INITIAL_3D", "Initial"};

/// A dialog window that edits one object: "Get" reads the object again (`getValues`), "Apply" writes the dialog
/// into it (`setValues`), "OK" applies first and closes unless a field holds no number, "Cancel" closes. A modeless
/// one holds itself while it is shown and lets go after it closes; no widget owns it. UI thread.
class DlgWindow : public QDialog, public DlgBase, public DlgPane {
    KW_CLASS(DlgWindow, DlgBase)
public:
    ~DlgWindow() override;

    void setObject(SmartPtr<Object> object) override;
    void setTitle(const String& title) override;
    /// Marks the title while the dialog holds changes that are not applied; an Apply that succeeds clears it.
    virtual void setModified(bool modified);
    bool isModified() const { return isWindowModified(); }
    void showWindow() override;
    bool doModal() override;
    void closeWindow() override;

    /// Whether `onInitDialog` has run: the window has been shown once.
    bool isInitialised() const { return m_initialised; }
    /// Runs `onInitDialog` unless it has run.
    void ensureInitialised();

    /// Object to dialog, and dialog to object.
    virtual void getValues() {}
    virtual void setValues() {}

    void onGet();
    /// `setValues`; false when a field held no number, which the user has been told.
    bool onSet();
    virtual void onOK();
    virtual void onCancel();

    /// "Get" IDC_GET_3D, "Apply" IDC_SET_3D, "OK" IDOK, "Cancel" IDCANCEL and "Close" IDCLOSE are connected to their
    /// handlers; other symbols to nothing. "OK" is the default button, which Return presses unless another button has
    /// the focus; Escape cancels.
    QPushButton* addCommonButton(QWidget* parent, const char* id, const QString& text);
    /// Where a row of buttons stands: from the left edge, or pushed to the right one.
    enum class RowAlign { Left, Right };
    /// The buttons in that order, each made by `addCommonButton`; a dialog connects its own by their symbols.
    QHBoxLayout* addButtonRow(std::initializer_list<CommonButton> buttons, RowAlign align = RowAlign::Left);

protected:
    explicit DlgWindow(const QString& caption);

    /// Before the window is first shown: bind pages, fill controls. The base's reads the object.
    virtual bool onInitDialog();

    void accept() override { onOK(); }
    void reject() override { onCancel(); }
    void done(int result) override;

private:
    void holdWhileShown();
    void doSetTitle();

    bool m_initialised = false;
    QString m_title;
    SmartPtr<DlgBase> m_self; ///< While shown.
};

} // namespace Yx
