/*
 * Exercises dialogs by driving their real controls: text is typed into fields, buttons are clicked
 * or keys sent, and then the edited object, the dialog's own values and the messages told to the
 * user are compared. NameDialog is the small dialog most of these tests share; its values travel
 * from object to members to fields on opening, and back the same way on OK or Apply. The fixture
 * swaps the application interface in the global Models for one that records messages, and puts a
 * plain one back afterwards. The tests of single controls, hooks and the property sheet need no
 * such recording and run without the fixture.
 */
#include "ui/DlgWindow.h"
#include "model/AppInterface.h"
#include "model/Exception.h"
#include "model/Models.h"
#include "model/Transform.h"
#include "ui/Controls.h"
#include "ui/PropBase.h"
#include "ui/VisibilityPages.h"
#include "ui/Widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gmock/gmock.h>

namespace Yx {
namespace {

/// Keeps what the dialogs tell the user.
class ListeningApp : public AppInterface {
public:
    void informUser(const String& text) override { told.push_back(text); }
    std::vector<String> told;
};

// The application interface is global state, so each test installs its own recorder and starts
// with an empty list of messages. Tests that expect a message must use this fixture.
class DialogTest : public testing::Test {
protected:
    DialogTest() { Models::the()->setAppInterface(app); }
    ~DialogTest() override
    {
        // Dialogs that closed let go of themselves from the event loop.
        QCoreApplication::sendPostedEvents();
        // Both calls run while the recording interface is still installed, so whatever closing
        // dialogs do late still meets the interface they were opened with.
        QCoreApplication::processEvents();
        Models::the()->setAppInterface(make<AppInterface>());
    }

    // Its initialiser runs before the constructor's body, which is why the body can already hand
    // it to Models although it is declared further down.
    const SmartPtr<ListeningApp> app = make<ListeningApp>();
};

/// A dialog that edits an object's name and one number kept beside it.
class NameDialog : public DlgWindow {
    KW_CLASS(NameDialog, DlgWindow)
public:
    // The id given to each control is the key by which control() finds it later, both in
    // doDataExchange and in the tests, so an id changed here must change there too.
    NameDialog() : DlgWindow("Name")
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(addEdit(this, "IDC_NAME"));
        layout->addWidget(addEdit(this, "IDC_NUMBER"));
        for (const auto& [id, text] : {std::pair{"IDC_GET_3D", "Get"}, std::pair{"IDC_SET_3D", "Apply"},
                                       std::pair{"IDOK", "OK"}, std::pair{"IDCANCEL", "Cancel"}})
            layout->addWidget(addCommonButton(this, id, text));
    }

    // Fills the members first and then the fields. The object must be set before this runs,
    // because its name is read without a check.
    void getValues() override
    {
        // This has to come before the exchange, which copies the member into the field; the other
        // way round the field would show the previous name.
        name = getObject()->getName();
        exchange(false);
    }
    // Runs for Apply and OK. The exchange throws if a field cannot be read, so the two steps after
    // it are reached only with good values and the object is left alone otherwise.
    void setValues() override
    {
        exchange(true);
        // Counted after the exchange, so a refused input leaves it at its old value; the tests use
        // that to tell a refused apply from a successful one.
        ++applied;
        getObject()->setName(name);
    }

    String name;
    double number = 1.5;
    int initialised = 0, applied = 0;

protected:
    // Loads the values as part of opening, so setObject has to be called before showWindow.
    bool onInitDialog() override
    {
        ++initialised;
        getValues();
        return true;
    }
    // Serves both directions: exchange(true) reads the fields into the members, exchange(false)
    // writes the members into the fields. Name comes before number, yet a bad number must also
    // leave the name unchanged, so a value read here does not count until the whole exchange has
    // succeeded.
    void doDataExchange(DataExchange& exchange) override
    {
        exchange.text(control<QLineEdit>("IDC_NAME"), name);
        exchange.number(control<QLineEdit>("IDC_NUMBER"), number);
    }
};

SmartPtr<Object> namedObject(const char* name)
{
    auto object = make<Object>();
    object->setName(name);
    return object;
}

TEST_F(DialogTest, OkAppliesThenClosesAndTheDialogLetsGoOfItself)
{
    const auto object = namedObject("before");
    // A QPointer turns null when its widget is destroyed and does not keep it alive, so it can
    // show the moment the dialog goes.
    QPointer<NameDialog> watch;
    {
        // The test's own reference ends with this block. From then on the dialog lives only by
        // what it holds of itself while shown.
        const auto dialog = make<NameDialog>();
        watch = dialog.get();
        dialog->setObject(object);
        dialog->showWindow();
        EXPECT_EQ(dialog->initialised, 1);
        EXPECT_EQ(dialog->control<QLineEdit>("IDC_NAME")->text(), "before");
        EXPECT_THAT(DlgBase::getDlgList(), testing::Contains(dialog));
    }
    ASSERT_TRUE(watch) << "a shown dialog holds itself";
    watch->control<QLineEdit>("IDC_NAME")->setText("after");
    QTest::mouseClick(watch->control<QPushButton>("IDOK"), Qt::LeftButton);
    EXPECT_EQ(object->getName(), "after");
    EXPECT_TRUE(DlgBase::getDlgList().empty());
    // The click already took the dialog off the list, but its last reference is dropped by a
    // posted event; until that is delivered the widget still exists.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(watch) << "a closed dialog is gone once nobody holds it";
}

TEST_F(DialogTest, ATextThatIsNoNumberPromptsKeepsTheFieldAndChangesNothing)
{
    const auto object = namedObject("before");
    const auto dialog = make<NameDialog>();
    dialog->setObject(object);
    dialog->showWindow();
    dialog->control<QLineEdit>("IDC_NAME")->setText("after");
    dialog->control<QLineEdit>("IDC_NUMBER")->setText("abc");

    // Called directly, the exchange both tells the user and throws to its caller. The OK button
    // below goes through the same failure, but there the exception ends inside the dialog.
    EXPECT_THROW(dialog->exchange(true), Exception_StringIsInvalidNumber);
    EXPECT_EQ(dialog->name, "before") << "no value changes when one field fails";
    QTest::mouseClick(dialog->control<QPushButton>("IDOK"), Qt::LeftButton);
    EXPECT_THAT(app->told, testing::Each(String("Please enter a number.")));
    // One message comes from the direct exchange and one from pressing OK.
    EXPECT_EQ(app->told.size(), 2u);
    EXPECT_EQ(object->getName(), "before");
    EXPECT_EQ(dialog->applied, 0);
    EXPECT_TRUE(dialog->isVisible()) << "OK stays open on a bad number";
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_NUMBER")->text(), "abc");

    // Blanks around a number are accepted. The name field still holds "after" from before the
    // refusal, so this Apply writes both values at once.
    dialog->control<QLineEdit>("IDC_NUMBER")->setText(" 2.25 ");
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_EQ(dialog->number, 2.25);
    EXPECT_EQ(object->getName(), "after");
    QTest::mouseClick(dialog->control<QPushButton>("IDCANCEL"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
}

// The name found for a field goes into the message about it, so the user can tell which of several
// fields was refused.
TEST_F(DialogTest, AFieldIsNamedByItsAccessibleNameOrTheLabelBeforeIt)
{
    QWidget pane;
    auto* grid = new QGridLayout;
    // The mnemonic ampersand and the closing colon belong to the label's display and are dropped:
    // "Distance &threshold:" gives "Distance threshold".
    grid->addWidget(addLabel(&pane, nullptr, "Distance &threshold:"), 0, 0);
    QLineEdit* inGrid = addEdit(&pane, "IDC_IN_GRID");
    grid->addWidget(inGrid, 0, 1);
    QLineEdit* beside = addEdit(&pane, "IDC_BESIDE");
    grid->addWidget(beside, 0, 2);
    auto* row = new QHBoxLayout;
    row->addWidget(addLabel(&pane, nullptr, "Size:"));
    QLineEdit* inRow = addEdit(&pane, "IDC_IN_ROW");
    row->addWidget(inRow);
    // Its direct neighbour in this row is another field, not a label, and the expected name is
    // empty. In the grid above, by contrast, the search passes over a field and still reaches the
    // label at the start of the row.
    QLineEdit* unlabelled = addEdit(&pane, "IDC_ALONE");
    row->addWidget(unlabelled);
    QLineEdit* named = addEdit(&pane, "IDC_NAMED");
    // An accessible name is enough by itself; no label stands directly before this field.
    named->setAccessibleName("Position X");
    row->addWidget(named);
    auto* layout = new QVBoxLayout(&pane);
    layout->addLayout(grid);
    layout->addLayout(row);

    EXPECT_EQ(fieldName(inGrid), "Distance threshold");
    EXPECT_EQ(fieldName(beside), "Distance threshold") << "the nearest label before it in its row";
    EXPECT_EQ(fieldName(inRow), "Size");
    EXPECT_EQ(fieldName(unlabelled), "");
    EXPECT_EQ(fieldName(named), "Position X");

    inGrid->setText("abc");
    DataExchange exchange(true, pane);
    double value = 1;
    // Reading a bad text does not throw here. The failure is kept until finish(), which throws,
    // and the value keeps its 1.
    exchange.number(inGrid, value);
    EXPECT_THROW(exchange.finish(), Exception_StringIsInvalidNumber);
    // With a field name known, the message starts with it and goes on in lower case; without one
    // it is the plain sentence the other tests expect.
    EXPECT_THAT(app->told, testing::ElementsAre(String("Distance threshold: please enter a number.")));
    EXPECT_EQ(value, 1);
}

// readControls runs the same exchange but turns its failure into a false answer, for callers that
// want no exception. The user is still told, once.
TEST_F(DialogTest, ReadingTheControlsAnswersWhetherEveryFieldHeldANumber)
{
    const auto dialog = make<NameDialog>();
    dialog->setObject(namedObject("before"));
    dialog->showWindow();
    dialog->control<QLineEdit>("IDC_NAME")->setText("after");
    dialog->control<QLineEdit>("IDC_NUMBER")->setText("abc");
    EXPECT_FALSE(dialog->readControls());
    EXPECT_EQ(dialog->name, "before");
    EXPECT_THAT(app->told, testing::ElementsAre(String("Please enter a number.")));

    dialog->control<QLineEdit>("IDC_NUMBER")->setText("2.25");
    EXPECT_TRUE(dialog->readControls());
    EXPECT_EQ(dialog->name, "after");
    EXPECT_EQ(dialog->number, 2.25);
}

TEST_F(DialogTest, ReturnPressesOkOrTheFocusedButtonAndEscapeCancels)
{
    const auto object = namedObject("before");
    const auto dialog = make<NameDialog>();
    dialog->setObject(object);
    dialog->showWindow();
    // Qt gives keyboard focus only within the active window, so without this the setFocus calls
    // below would not take effect.
    QApplication::setActiveWindow(dialog.get());
    EXPECT_TRUE(dialog->control<QPushButton>("IDOK")->isDefault());

    // A focused button other than OK takes Return itself.
    dialog->control<QLineEdit>("IDC_NAME")->setText("applied");
    dialog->control<QPushButton>("IDC_SET_3D")->setFocus();
    // Apply writes the name and leaves the dialog open, which shows that Return went to this
    // button and not to the default OK.
    QTest::keyClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::Key_Return);
    EXPECT_EQ(object->getName(), "applied");
    EXPECT_TRUE(dialog->isVisible());

    // In a field, Return is OK's.
    auto* name = dialog->control<QLineEdit>("IDC_NAME");
    name->setFocus();
    name->setText("after");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(object->getName(), "after");
    EXPECT_FALSE(dialog->isVisible());

    // The same dialog is opened a second time; the test still holds it, so it and the field
    // pointer outlive the first closing.
    dialog->showWindow();
    QApplication::setActiveWindow(dialog.get());
    name->setFocus();
    name->setText("cancelled");
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    // The name is still the one OK wrote before; the text typed after reopening is dropped.
    EXPECT_EQ(object->getName(), "after");
}

TEST_F(DialogTest, ModalDialogsAnswerFalseAtOnceWhileDialogsAreBlocked)
{
    const auto dialog = make<NameDialog>();
    dialog->setObject(namedObject("x"));
    // The block lasts as long as this object, here to the end of the test. Without it doModal
    // would wait for a user.
    const DlgBaseBlock block;
    EXPECT_FALSE(dialog->doModal());
    // The dialog is turned away before it is initialised, so its values were not even loaded.
    EXPECT_EQ(dialog->initialised, 0);
}

TEST_F(DialogTest, ADialogHearsWhatItsObserverSubscribedTo)
{
    struct Listening : NameDialog {
        ExecReturn dialogChanged(const Notification& change) override
        {
            heard.push_back(change.token);
            return ExecReturn::Done;
        }
        std::vector<Token> heard;
    };
    const auto dialog = make<Listening>();
    const auto object = namedObject("x");
    // The dialog is subscribed through the observer it provides, and what that hears arrives in
    // dialogChanged.
    object->attr(Object::NameAttr).addObserver(dialog->getObserver());
    object->setName("y");
    EXPECT_THAT(dialog->heard, testing::ElementsAre(Object::NameAttr.token));
    // Unsubscribed while both the dialog and the object are still alive.
    object->attr(Object::NameAttr).rmObserver(dialog->getObserver());
}

TEST(Controls, ACheckListSortsItsItemsAndChangesOnlyTheirBits)
{
    QListWidget list;
    // The value starts as 0xC1. Its bit 0x1 belongs to no item and stands for bits the list must
    // carry through untouched.
    fillCheckList(&list, {{"Labels X", 0x40}, {"Direction X", 0x10}, {"Labels Y", 0x80}}, 0x40 | 0x80 | 0x1);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "Direction X");
    EXPECT_EQ(list.item(0)->checkState(), Qt::Unchecked);
    // After sorting, item 1 is "Labels X" with bit 0x40. Clearing it turns 0xC1 into 0x81: "Labels
    // Y" stays set, and so does the bit without an item.
    list.item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(readCheckList(&list, 0x40 | 0x80 | 0x1), 0x80u | 0x1u);
}

TEST(Controls, ArrowsStepUpByOneAndSwatchesTakeTheirColour)
{
    QWidget parent;
    ArrowPair* arrows = addArrowPair(&parent, "IDC_SPIN");
    int total = 0;
    arrows->onStep = [&](int step, Qt::KeyboardModifiers) { total += step; };
    QTest::mouseClick(parent.findChild<QToolButton*>("IDC_SPIN_UP"), Qt::LeftButton);
    QTest::mouseClick(parent.findChild<QToolButton*>("IDC_SPIN_UP"), Qt::LeftButton);
    QTest::mouseClick(parent.findChild<QToolButton*>("IDC_SPIN_DOWN"), Qt::LeftButton);
    // Two steps up and one down: 1 + 1 - 1 = 1. The two buttons are found by the pair's id with
    // _UP or _DOWN added.
    EXPECT_EQ(total, 1);

    QLabel* swatch = addSwatch(&parent, "IDC_COLOR");
    setSwatchColor(swatch, QColor(10, 20, 30));
    EXPECT_EQ(swatchColor(swatch), QColor(10, 20, 30));
    EXPECT_EQ(swatch->palette().color(QPalette::WindowText), QColor(Qt::white));
    QLineEdit* edit = addEdit(&parent, "IDC_EDIT");
    setHighlighted(edit, true);
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
}

TEST(Controls, TheColourAndFileHooksAnswerInsteadOfTheUser)
{
    setColorChooser([](const QColor& initial) { return initial.lighter(); });
    EXPECT_EQ(chooseColor(QColor(100, 0, 0), nullptr), QColor(100, 0, 0).lighter());
    // An empty answer stands for a user who chose nothing, and chooseColor passes it on as no
    // colour.
    setColorChooser([](const QColor&) { return std::nullopt; });
    EXPECT_FALSE(chooseColor(Qt::red, nullptr));
    setColorChooser(nullptr);

    QString title;
    setFileChooser([&](const FileRequest& request) {
        title = request.title;
        return std::optional<QString>("/tmp/map.png");
    });
    EXPECT_EQ(chooseFile({.title = "Pick"}, nullptr), "/tmp/map.png");
    EXPECT_EQ(title, "Pick");
    // The hooks are global and outlast a test. This one also writes to a local variable by
    // reference, so it must be gone before the test returns.
    setFileChooser(nullptr);
}

/// A page that counts its first showing.
class CountingPage : public PropBase {
    KW_CLASS(CountingPage, PropBase)
public:
    explicit CountingPage(QString caption = "Page") : PropBase(caption) {}
    int initialised = 0;

protected:
    bool onInitDialog() override
    {
        ++initialised;
        return true;
    }
};

// Pages get their window lazily: adding creates none, and showing the sheet creates the first two,
// so the second is ready beside the selected one. The third stays without a window.
TEST(PropertySheet, ShowingItShowsTheFirstTwoPagesOnceAndSelectsTheFirst)
{
    PropertySheet sheet(nullptr);
    auto* first = new CountingPage("First");
    auto* second = new CountingPage("Second");
    auto* third = new CountingPage("Third");
    for (auto* page : {first, second, third})
        sheet.addPage(page);
    EXPECT_FALSE(first->isWindowCreated());
    sheet.show();
    EXPECT_EQ(sheet.currentIndex(), 0);
    EXPECT_EQ(first->initialised, 1);
    EXPECT_EQ(second->initialised, 1);
    EXPECT_FALSE(third->isWindowCreated());
    EXPECT_EQ(sheet.tabText(2), "Third");
    // All three pages have this type; the lookup answers with the first one added.
    EXPECT_EQ(sheet.page<CountingPage>(), first);
}

TEST_F(DialogTest, APageMarksItsDialogModifiedUntilAnApplySucceedsAndWritesOnlyANewName)
{
    const auto object = namedObject("Pipe");
    const auto dialog = make<NameDialog>();
    auto* page = new CountingPage;
    // The parent link is what lets the page's setModified reach the dialog.
    page->setParent(dialog.get());
    dialog->setObject(object);
    dialog->setTitle("Pipe Properties");
    dialog->showWindow();

    page->setModified(true);
    EXPECT_TRUE(dialog->isModified());
    // "[*]" is Qt's placeholder for the modified mark in a window title. It is present only while
    // the dialog counts as modified.
    EXPECT_EQ(dialog->windowTitle(), "Pipe Properties[*]");
    dialog->control<QLineEdit>("IDC_NUMBER")->setText("abc");
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isModified()) << "nothing was applied";
    dialog->control<QLineEdit>("IDC_NUMBER")->setText("2");
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isModified());
    EXPECT_EQ(dialog->windowTitle(), "Pipe Properties");

    std::vector<Observer*> senders;
    // Notes who made each change, which lets the test tell a name written by the page from one
    // written by someone else.
    struct Recorder : Observer {
        std::vector<Observer*>& senders;
        explicit Recorder(std::vector<Observer*>& into) : senders(into) {}
        ExecReturn changedNotify(const Notification& change) override
        {
            senders.push_back(change.who);
            return ExecReturn::Done;
        }
    };
    const auto recorder = make<Recorder>(senders);
    object->attr(Object::NameAttr).addObserver(recorder.get());
    page->setObject(object);
    // The object already has this name, so nothing is written and nobody is notified; only the
    // next call produces an entry.
    page->setObjName("Pipe");
    page->setObjName("Main");
    EXPECT_EQ(object->getName(), "Main");
    EXPECT_THAT(senders, testing::ElementsAre(page->getObserver())) << "an unchanged name is not written";
    object->attr(Object::NameAttr).rmObserver(recorder.get());
    dialog->closeWindow();
}

TEST_F(DialogTest, TheVisibilityPagesEditTheirManager)
{
    const auto context = Models::the()->newContext();
    context->makeCurrent();
    const int custom = context->getLayerManager().addLayer("Pipes");
    const auto manager = make<VisibilityManager>();
    // Hidden before the page is shown, so that the unchecked item below proves the page read the
    // manager and not some default.
    manager->setVisibility(custom, false);

    DlgLayer layers;
    layers.setVisibilityManager(manager);
    layers.show();
    auto* list = layers.control<QListWidget>("IDC_LAYER_LIST");
    const auto pipes = list->findItems("Pipes", Qt::MatchExactly);
    ASSERT_EQ(pipes.size(), 1);
    EXPECT_EQ(pipes[0]->checkState(), Qt::Unchecked);
    pipes[0]->setCheckState(Qt::Checked);
    list->findItems("Clipping boxes", Qt::MatchExactly).value(0)->setCheckState(Qt::Unchecked);
    // The list items are only a working copy; the manager changes when the values are written
    // back, one layer switched on and one off.
    layers.setValues();
    EXPECT_TRUE(manager->getVisibility(custom));
    EXPECT_FALSE(manager->getVisibility(int(ObjName::ClippingBoxes)));

    DlgVisualizationProperties visualisation;
    visualisation.setVisibilityManager(manager);
    visualisation.show();
    visualisation.control<QCheckBox>("IDC_VIS_CAMERAS")->setChecked(true);
    visualisation.control<QLineEdit>("IDC_VIS_MAX_DIST")->setText("120");
    visualisation.setValues();
    EXPECT_TRUE(manager->renderCameras());
    EXPECT_EQ(manager->getMaxDist(), 120);
    // The context was registered with the global Models, so it has to be removed there or later
    // tests would find it.
    Models::the()->rmContext(context->getId());
}

TEST_F(DialogTest, DistancesThatMeanNothingAreRefusedByTheirFieldsName)
{
    const auto manager = make<VisibilityManager>();
    manager->setMinDist(0.1);
    manager->setMaxDist(300);
    DlgVisualizationProperties visualisation;
    visualisation.setVisibilityManager(manager);
    visualisation.show();
    struct Case {
        const char *nearest, *farthest, *told;
    };
    // The first case fails on the far value alone and the third on the near value alone. In the
    // second each number is valid by itself, but 1 does not lie beyond 2, and the far field is the
    // one named.
    for (const Case& c : {Case{"0.1", "-5", "Far: please enter a number of at least 0."},
                          Case{"2", "1", "Far: please enter a distance beyond Near."},
                          Case{"-1", "300", "Near: please enter a number of at least 0."}}) {
        // Both fields are set in every round, so a bad value from the round before cannot cause
        // the refusal.
        visualisation.control<QLineEdit>("IDC_VIS_MIN_DIST")->setText(c.nearest);
        visualisation.control<QLineEdit>("IDC_VIS_MAX_DIST")->setText(c.farthest);
        app->told.clear();
        EXPECT_THROW(visualisation.setValues(), Exception_StringIsInvalidNumber) << c.farthest;
        EXPECT_THAT(app->told, testing::ElementsAre(String(c.told)));
        // Neither distance may change, even where one of the two was acceptable.
        EXPECT_EQ(manager->getMinDist(), 0.1);
        EXPECT_EQ(manager->getMaxDist(), 300);
    }
}

} // namespace
} // namespace Yx
