#pragma once

#include "ui/DlgWindow.h"
#include "ui/PropBase.h"

#include <vector>

class QHBoxLayout;

namespace Yx {

/// A dialog whose body is a sheet of pages bound to its object, over the row "Get", "Apply", "OK", "Cancel". The
/// dialog only registers its pages; Get and Apply go to each of them. UI thread.
class SheetDlgWindow : public DlgWindow {
    KW_CLASS(SheetDlgWindow, DlgWindow)
public:
    /// Which pages get their window when the dialog is first shown; the others get it with their first tab.
    enum class PageWindows { All, First };
    /// Where a page comes when Get and Apply go round: with its tab, or ahead of every other page. A name page goes
    /// first, so that its write lands even when a later page holds no number.
    enum class ValuesOrder { WithTab, First };
    /// What Tab visits after the sheet's tabs: the row of buttons and then the current page, or the page first.
    enum class TabOrder { ButtonsFirst, PageFirst };

    void getValues() override;
    void setValues() override;

    PropertySheet* getSheet() const { return m_sheet; }
    /// The dialog's page of that kind, shown or not; null when it has none.
    template <class Page>
    Page* page() const
    {
        for (PropBase* registered : m_tabOrder)
            if (auto* typed = dynamic_cast<Page*>(registered))
                return typed;
        return nullptr;
    }

protected:
    /// `sheet` is the dialog's own kind of sheet, made without a parent, or null for a plain one; the dialog takes it.
    SheetDlgWindow(const QString& caption, const char* sheetId, PageWindows windows = PageWindows::All,
                   PropertySheet* sheet = nullptr, TabOrder tabOrder = TabOrder::ButtonsFirst);

    /// Registers a page in tab order. Until the sheet takes it, it is a hidden child of the sheet.
    template <class Page>
    Page* addPage(Page* page, ValuesOrder order = ValuesOrder::WithTab)
    {
        registerPage(page, order);
        return page;
    }
    /// A button of the dialog's own, put between "OK" and "Cancel".
    QPushButton* addButtonBeforeCancel(CommonButton button);

    /// Binds every page to the object, gives the sheet the pages that it takes, shows the first and reads the object.
    bool onInitDialog() override;
    /// The steps of `onInitDialog`, for a dialog that takes them in another order.
    void bindPages();
    void fillSheet();
    /// Whether the sheet shows the page; one that it does not is still bound, and never shown.
    virtual bool takesPage(const PropBase&) const { return true; }
    /// Whether Get and Apply go to the page; by default to every page, shown or not.
    virtual bool asksPage(const PropBase&) const { return true; }

private:
    PropertySheet* adoptSheet(PropertySheet* sheet);
    void registerPage(PropBase* page, ValuesOrder order);
    void moveButtonsAfterPages();
    QWidget* lastInTabOrder();

    PropertySheet* m_sheet;
    QHBoxLayout* m_buttons;
    QPushButton* m_cancel;
    const PageWindows m_pageWindows;
    const TabOrder m_tabOrderOfButtons;
    std::vector<PropBase*> m_tabOrder;
    std::vector<PropBase*> m_valuesOrder;
};

} // namespace Yx
