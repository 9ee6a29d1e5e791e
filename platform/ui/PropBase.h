#pragma once

#include "model/Object.h"
#include "model/Observer.h"
#include "ui/DlgPane.h"

#include <QTabWidget>
#include <QWidget>

#include <utility>

namespace Yx {

/// One page of a dialog's sheet, bound to the dialog's object. `onInitDialog` runs when the page is first shown,
/// so that `isWindowCreated` tells whether the page has been seen; until then its operations leave it alone.
/// The sheet owns the page as a widget; it is never counted. UI thread.
class PropBase : public QWidget, public BaseNode, public DlgPane {
    KW_CLASS(PropBase, BaseNode)
public:
    ~PropBase() override;

    virtual void setObject(SmartPtr<Object> object) { m_object = std::move(object); }
    virtual SmartPtr<Object> getObject() const { return m_object; }

    /// Reads the object into the page: object to page, as Get and the opening of the page do.
    virtual void getValues() {}
    /// Writes the page into the object: page to object, as Apply and OK do.
    virtual void setValues() {}
    /// Puts back the values that the page found when it was opened.
    virtual void restoreInitial() {}

    /// The page has been shown once, and `onInitDialog` has run.
    bool isWindowCreated() const { return m_initialised; }
    void ensureInitialised();
    void enableAllChildCtrl(bool enabled);
    /// Marks the dialog that shows the page as holding changes that are not applied.
    void setModified(bool modified);
    /// Gives the object that name, as the page's change, unless it has it already.
    void setObjName(const String& name);
    /// The caption of its tab.
    QString caption() const { return m_caption; }
    /// Sends the page's attribute writes.
    Observer* getObserver() const { return m_observer.get(); }

    /// `setValues` as auto-apply runs it: a field that holds no number leaves the object as it was.
    void applyNow();
    /// Fills the controls from the values, as the page's own change.
    void pushValues();
    /// Whether a control changes because the page fills it, not because the user moved it: a handler that applies
    /// at once leaves such a change alone.
    bool isPushing() const { return m_pushing; }

protected:
    /// While it lives, the page's changes to its controls are its own.
    class PushingValues {
    public:
        explicit PushingValues(PropBase& page) : m_page(page), m_was(std::exchange(page.m_pushing, true)) {}
        ~PushingValues() { m_page.m_pushing = m_was; }
        PushingValues(const PushingValues&) = delete;
        PushingValues& operator=(const PushingValues&) = delete;

    private:
        PropBase& m_page;
        const bool m_was;
    };

    explicit PropBase(const QString& caption);
    virtual bool onInitDialog() { return true; }
    void showEvent(QShowEvent* event) override;

private:
    QString m_caption;
    SmartPtr<Object> m_object;
    const SmartPtr<Observer> m_observer = make<Observer>();
    bool m_initialised = false;
    bool m_pushing = false;
};

/// A page that shows the name of its object, which it writes back when it changed: the first page of an object's
/// properties.
class GeneralPropsBase : public PropBase {
    KW_CLASS(GeneralPropsBase, PropBase)
public:
    void getValues() override;
    void setValues() override;

protected:
    /// The page's layout is a form that starts with the "Name:" edit IDC_EDIT_NAME; a derived page adds its rows to
    /// `layout()`.
    explicit GeneralPropsBase(const QString& caption);
    void doDataExchange(DataExchange& exchange) override;

    String m_name;
};

/// The tabs of a dialog's pages. When it is first shown it selects the second tab and then the first, so that both
/// have been shown once. UI thread.
class PropertySheet : public QTabWidget {
public:
    explicit PropertySheet(QWidget* parent);

    void addPage(PropBase* page);
    std::vector<PropBase*> pages() const;
    /// Null when the sheet does not hold such a page.
    template <class Page>
    Page* page() const
    {
        for (PropBase* page : pages())
            if (auto* typed = dynamic_cast<Page*>(page))
                return typed;
        return nullptr;
    }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shownOnce = false;
};

} // namespace Yx
