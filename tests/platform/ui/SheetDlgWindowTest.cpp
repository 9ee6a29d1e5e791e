/*
 * Builds a dialog of three pages that log each read and write, and checks which pages get a tab, a
 * window, the bound object and a turn in Get and Apply. Each test picks the constructor arguments,
 * binds an object and initialises the dialog, then compares captions, button order or the log. The
 * pages of a dialog share one log, so its entries show the order of calls across pages.
 */
#include "ui/SheetDlgWindow.h"

#include "model/Models.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

#include <gmock/gmock.h>

namespace Yx {
namespace {

using testing::ElementsAre;

/// A page with one button, which writes down when it is read and written.
class LoggingPage : public PropBase {
    KW_CLASS(LoggingPage, PropBase)
public:
    // The log is held by reference and belongs to the dialog, which makes its pages in its
    // constructor body, when the log already exists.
    LoggingPage(const QString& caption, std::vector<std::string>& log) : PropBase(caption), m_log(log)
    {
        // Gives the page a stop in the focus chain, from which buttonsInTabOrder can tell where
        // the page comes. The page owns the button as its parent.
        new QPushButton("in " + caption, this);
    }

    void getValues() override { m_log.push_back("get " + caption().toStdString()); }
    void setValues() override { m_log.push_back("set " + caption().toStdString()); }

private:
    std::vector<std::string>& m_log;
};

/// Tabs A, B, C; C is read and written first; B can be left out of the sheet, and out of Get and Apply.
class ThreePages : public SheetDlgWindow {
    KW_CLASS(ThreePages, SheetDlgWindow)
public:
    explicit ThreePages(PageWindows windows = PageWindows::All, bool withB = true, bool asksB = true,
                        TabOrder tabOrder = TabOrder::ButtonsFirst)
        : SheetDlgWindow("Three", "IDC_SHEET", windows, nullptr, tabOrder), m_withB(withB), m_asksB(asksB)
    {
        a = addPage(new LoggingPage("A", log));
        b = addPage(new LoggingPage("B", log));
        // C moves to the front for reading and writing only; its tab still comes third.
        c = addPage(new LoggingPage("C", log), ValuesOrder::First);
        addButtonBeforeCancel({"IDC_EXTRA", "Extra"});
    }

    std::vector<std::string> log;
    LoggingPage *a, *b, *c;

protected:
    // Pages are told apart by address, so b alone can be refused, and only while the flag is off.
    bool takesPage(const PropBase& page) const override { return m_withB || &page != b; }
    bool asksPage(const PropBase& page) const override { return m_asksB || &page != b; }

private:
    bool m_withB, m_asksB;
};

QStringList tabsOf(const SheetDlgWindow& dialog)
{
    QStringList tabs;
    for (PropBase* page : dialog.getSheet()->pages())
        tabs << page->caption();
    return tabs;
}

/// The buttons in the order that Tab visits them.
QStringList buttonsInTabOrder(SheetDlgWindow& dialog)
{
    QStringList texts;
    // Qt's focus chain is a ring: the walk starts behind the dialog and ends when it comes round
    // to it. Widgets that are not push buttons are passed over.
    for (QWidget* widget = dialog.nextInFocusChain(); widget != &dialog; widget = widget->nextInFocusChain())
        if (auto* button = qobject_cast<QPushButton*>(widget))
            texts << button->text();
    return texts;
}

TEST(SheetDlgWindow, ShowsThePagesInTheirOrderAndGetAndApplyVisitTheFirstPageAhead)
{
    const auto object = make<Object>();
    const auto dialog = make<ThreePages>();
    dialog->setObject(object);
    dialog->ensureInitialised();
    EXPECT_EQ(tabsOf(*dialog), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(buttonsInTabOrder(*dialog),
              (QStringList{"Get", "Apply", "OK", "Extra", "Cancel", "in A", "in B", "in C"}));
    EXPECT_TRUE(dialog->a->isWindowCreated() && dialog->b->isWindowCreated() && dialog->c->isWindowCreated());
    EXPECT_EQ(dialog->c->getObject(), object);

    // Drops whatever was logged during initialising, so that the list below holds the calls of
    // onGet and onSet alone.
    dialog->log.clear();
    dialog->onGet();
    ASSERT_TRUE(dialog->onSet());
    EXPECT_THAT(dialog->log, ElementsAre("get C", "get A", "get B", "set C", "set A", "set B"));
}

TEST(SheetDlgWindow, APageThatTheSheetDoesNotTakeIsBoundAndStillAskedButNeverShown)
{
    const auto object = make<Object>();
    // withB is off while asksB keeps its default, so takesPage refuses b and asksPage still admits
    // it.
    const auto dialog = make<ThreePages>(SheetDlgWindow::PageWindows::All, false);
    dialog->setObject(object);
    dialog->ensureInitialised();
    EXPECT_EQ(tabsOf(*dialog), (QStringList{"A", "C"}));
    EXPECT_EQ(dialog->b->getObject(), object);
    EXPECT_FALSE(dialog->b->isWindowCreated());
}

TEST(SheetDlgWindow, WithFirstWindowsOnlyTheFirstPageHasItsWindowUntilItsTabIsChosen)
{
    const auto dialog = make<ThreePages>(SheetDlgWindow::PageWindows::First);
    dialog->setObject(make<Object>());
    dialog->ensureInitialised();
    // First means the first tab here: C, which is first for values, has no window yet.
    EXPECT_TRUE(dialog->a->isWindowCreated());
    EXPECT_FALSE(dialog->b->isWindowCreated() || dialog->c->isWindowCreated());
}

TEST(SheetDlgWindow, APageLeftOutOfGetAndApplyIsStillShownAndThePagesCanComeBeforeTheButtonsInTabOrder)
{
    const auto dialog =
        make<ThreePages>(SheetDlgWindow::PageWindows::All, true, false, SheetDlgWindow::TabOrder::PageFirst);
    dialog->setObject(make<Object>());
    dialog->ensureInitialised();
    EXPECT_EQ(tabsOf(*dialog), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(buttonsInTabOrder(*dialog),
              (QStringList{"in A", "in B", "in C", "Get", "Apply", "OK", "Extra", "Cancel"}));

    dialog->log.clear();
    dialog->onGet();
    ASSERT_TRUE(dialog->onSet());
    EXPECT_THAT(dialog->log, ElementsAre("get C", "get A", "set C", "set A"));
}

} // namespace
} // namespace Yx
