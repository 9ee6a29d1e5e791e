// A value that a dialog refuses is told once, in a box that comes up in front of the dialog as the host shows it.

#include "model/AllocMain.h"
#include "model/Shapes.h"
#include "support/DialogInView.h"
#include "support/Pictures.h"
#include "ui/Post.h"
#include "ui/Widgets.h"
#include "view3d/dialogs/_3DlgGridProperties.h"
#include "view3d/dialogs/_3DlgMatSettings.h"
#include "view3d/dialogs/_3DlgTransformProperties.h"
#include "view3d/grid/_3DistanceGrid.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/grid/_3GridContainers.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/shapes/KeptTexture.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace Yx3d {
namespace {

// The boxes are opened without a kept pointer, so they are found again among the top-level widgets
// of the application. topLevelWidgets() returns a list of its own, so closing a box does not
// disturb the loop.
void closeMessageBoxes()
{
    for (QWidget* box : QApplication::topLevelWidgets())
        if (auto* message = qobject_cast<QMessageBox*>(box))
            message->close();
}

/// A folder that holds a sphere, in the view as `node`, and a grid of the view: what the dialogs open on.
class DialogsOfAFolderAndAGrid : public DialogInView {
protected:
    // The members below have their initialisers run before this body, so the folder and the grid
    // exist here. The sphere goes into the folder first, then the node is looked up; the grid is
    // initialised before it joins the view.
    DialogsOfAFolderAndAGrid()
    {
        add(make<Yx::Sphere>(), folder.get());
        node = view.nodeOf(folder);
        grid->init(CreateType::New, nullptr);
        view.addNode(grid);
    }

    const SmartPtr<Yx::Transform> folder = add(make<Yx::Transform>());
    // The folder's counterpart in the view. The dialogs are handed this node, while the checks
    // read the transformation from `folder` itself.
    SmartPtr<Yx::Object> node;
    const SmartPtr<_3Grid> grid = make<_3Grid>();
};

// Adds the visible half of a refusal. `told` lists the texts for counting, and the handler set
// here also puts each one up as a real box, so that the box's effect on focus and activation takes
// part in the test.
class Refusal : public DialogsOfAFolderAndAGrid {
protected:
    Refusal()
    {
        // The host opens each message as a box of the active window, after the call that tells it.
        listening().showTold = [](const String& text) {
            // Posted instead of opened at once: the box appears when the event loop next runs,
            // after the refusing call has returned. The text is captured by copy because the
            // reference parameter is gone by then, and the parent is whichever window is active at
            // that later moment.
            Yx::post(qApp, [text] {
                auto* box = new QMessageBox(QMessageBox::Warning, "Yx3d", Yx::toQt(text), QMessageBox::Ok,
                                            QApplication::activeWindow());
                // Nobody holds the box, so it deletes itself; closeMessageBoxes() has only to
                // close it.
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            });
        };
    }
    // A failed ASSERT leaves the test body early, with a box perhaps still up. Top-level widgets
    // belong to the whole application, so a leftover box could be taken for one of the next test.
    ~Refusal() override { closeMessageBoxes(); }
};

/// The ways in which a user confirms what a field holds.
enum class Confirm { Apply, Ok, Return, TabThenOk };

// Gives the readable half of the failure text, so that a failing pass tells which way of
// confirming it was.
const char* nameOf(Confirm way)
{
    switch (way) {
    case Confirm::Apply: return "Apply";
    case Confirm::Ok: return "OK";
    case Confirm::Return: return "Return in the field";
    case Confirm::TabThenOk: return "Tab out, then OK";
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new way is added without a name.
    return "";
}

/// Brings the page that holds `widget` to the front of every sheet above it.
void bringForward(QWidget* widget)
{
    // The outer loop climbs from the widget through its ancestors, and the inner one tries each
    // against every tab sheet further up. The direct parent is not enough, since QTabWidget keeps
    // its pages in a stack of its own; indexOf() gives -1 for whatever is not itself a page.
    // Nested sheets are each turned to the right page this way.
    for (QWidget* page = widget; page; page = page->parentWidget())
        for (QWidget* above = page->parentWidget(); above; above = above->parentWidget())
            if (auto* sheet = qobject_cast<QTabWidget*>(above); sheet && sheet->indexOf(page) >= 0)
                sheet->setCurrentWidget(page);
}

// Asks for the active window, so a box that exists but lies behind the dialog does not count as
// up. With no active window the cast gets null and the answer is false.
bool aBoxIsUp()
{
    return qobject_cast<QMessageBox*>(QApplication::activeWindow()) != nullptr;
}

// Five dialogs times four ways of confirming give twenty passes, each on a newly created dialog.
// Each pass checks that the confirmation tells one refusal, that its box becomes the active window
// and that the dialog stays open behind it.
TEST_F(Refusal, AValueRefusedIsToldOnceInEveryDialogHoweverItIsConfirmed)
{
    struct Row {
        const char* dialog;
        SmartPtr<Yx::Object> object;
        const char* edit;
        const char* typed;
    };
    // The distance grid is needed by one row alone, so it is made here and not in the fixture.
    const auto distanceGrid = view.addNode(make<_3DistanceGrid>());
    const Row rows[] = {
        {"_3DlgMatSettings", node, "IDC_AMBIENTEDIT", "160"},
        {"_3DlgTransformProperties", node, "IDC_SCALEY", "-2"},
        {"_3DlgGridProperties", grid, "IDC_GRID_XRESOLUTION", "0"},
        {"_3DlgDistanceGrid", distanceGrid, "IDC_GRIDSIZE", "500"},
        {"_3DlgTextureTool", node, "IDC_SIZEX", "0"},
    };
    for (const Row& row : rows) {
        for (const Confirm way : {Confirm::Apply, Confirm::Ok, Confirm::Return, Confirm::TabThenOk}) {
            const auto where = std::string(row.dialog) + ", " + nameOf(way);
            // The dialog is created by its name and comes back as the base type. The cast yields
            // null if it is no DlgWindow, which the next line turns into a failure naming the row.
            const auto dialog = dynamicCast<Yx::DlgWindow>(Yx::DlgBase::create(row.dialog));
            ASSERT_TRUE(dialog) << where;
            dialog->setObject(row.object);
            dialog->showWindow();
            // The dialog has to be active before anything is typed: the field's focus depends on
            // it, and the box takes the active window as its parent.
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get())) << where;
            // Dialogs without this check box give null and skip the step. A click toggles, so it
            // is made only when the box is off; otherwise it would switch the mode away.
            if (auto* cube = dialog->control<QCheckBox>("IDC_TC_CUBE"); cube && !cube->isChecked())
                cube->click();
            auto* edit = dialog->control<QLineEdit>(row.edit);
            ASSERT_TRUE(edit) << where;
            // A field on a hidden page cannot take the keyboard focus, so its page comes to the
            // front before setFocus().
            bringForward(edit);
            edit->setFocus();
            // Replaces the whole text in one go, without key events, so nothing is confirmed yet.
            edit->setText(row.typed);
            if (way == Confirm::TabThenOk) {
                // Leaving for another field may tell the refusal on its own; OK is a confirmation of its own.
                listening().told.clear();
                QTest::keyClick(edit, Qt::Key_Tab);
                QCoreApplication::processEvents();
                // None or one is accepted here: a dialog may check a field when it is left or wait
                // for the confirmation, but it may not tell the same refusal twice.
                EXPECT_LE(listening().told.size(), 1u) << where;
                // A box is waited for only if something was told; otherwise the wait would run
                // into its timeout and fail a dialog that is right to stay silent.
                if (!listening().told.empty())
                    QTRY_VERIFY2(aBoxIsUp(), where.c_str());
                closeMessageBoxes();
                // The box had taken the activation. The dialog must have it back before OK is
                // clicked, or the next box would not come up over an active dialog.
                dialog->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get())) << where;
            }
            // Emptied right before the confirmation, so the count below leaves out whatever
            // opening, typing or tabbing told.
            listening().told.clear();
            // Return is sent to the field itself, as a user's key press would be. Of the other
            // three ways, Apply clicks its own button, while OK and TabThenOk share the OK button.
            if (way == Confirm::Return)
                QTest::keyClick(edit, Qt::Key_Return);
            else
                QTest::mouseClick(dialog->control<QPushButton>(way == Confirm::Apply ? "IDC_SET_3D" : "IDOK"),
                                  Qt::LeftButton);
            // The box comes up and takes the focus.
            QTRY_VERIFY2(aBoxIsUp(), where.c_str());
            // The field loses the focus as the box comes up. Another turn of the event loop lets
            // anything set off by that happen before the count, so that a second telling of the
            // same refusal would show up as 2.
            QCoreApplication::processEvents();
            EXPECT_EQ(listening().told.size(), 1u) << where;
            // Matters most for OK and Return: a refused value must not close the dialog, or the
            // user could not correct it.
            EXPECT_TRUE(dialog->isVisible()) << where;
            closeMessageBoxes();
            dialog->closeWindow();
        }
    }
}

using WhatCannotBeDrawn = DialogsOfAFolderAndAGrid;

// Each number field refuses, by its label, what the program could not draw or keep, and writes its bounds as the
// fields write their figures: out in full, without an exponent.
TEST_F(WhatCannotBeDrawn, IsRefusedByTheFieldsNameAndChangesNothing)
{
    struct Row {
        const char* dialog;
        SmartPtr<Yx::Object> object;
        // Set in this order before a single confirmation. Most rows need one field; the row on too
        // fine a grid needs three, as each value is allowed alone but a range of 200000 at a
        // resolution of 0.1 makes 2000000 steps.
        std::vector<std::pair<const char*, const char*>> typed;
        const char* told;
    };
    // The values lie both far beyond a bound and just past it: 1.1e7 against 10000000, 9e-8
    // against 0.0000001. The last row's -1e-300 shows that a lower bound of 0 has no tolerance.
    // For "nan" and "inf" the text names no bounds, since these are not taken as numbers at all.
    const Row rows[] = {
        {"_3DlgTransformProperties",
         node,
         {{"IDC_SCALEX", "1e300"}},
         "Scale Width: please enter a number of at most 280000."},
        {"_3DlgTransformProperties",
         node,
         {{"IDC_SCALEZ", "-2"}},
         "Scale Height: please enter a number of at least 0."},
        {"_3DlgTransformProperties",
         node,
         {{"IDC_POS_Y_3D", "-1e300"}},
         "Position Y: please enter a number from -1000000000000000000 to 1000000000000000000."},
        {"_3DlgTransformProperties", node, {{"IDC_POS_X_3D", "nan"}}, "Position X: please enter a number."},
        {"_3DlgTextureTool", node, {{"IDC_SIZEX", "1e300"}}, "scaleX: please enter a number of at most 10000000."},
        {"_3DlgTextureTool", node, {{"IDC_SIZEX", "1e17"}}, "scaleX: please enter a number of at most 10000000."},
        {"_3DlgTextureTool", node, {{"IDC_SIZEX", "1.1e7"}}, "scaleX: please enter a number of at most 10000000."},
        {"_3DlgTextureTool", node, {{"IDC_SIZEY", "9e-8"}}, "scaleY: please enter a number of at least 0.0000001."},
        {"_3DlgTextureTool", node, {{"IDC_SIZEY", "1e-300"}}, "scaleY: please enter a number of at least 0.0000001."},
        {"_3DlgGridProperties",
         grid,
         {{"IDC_GRID_XFROM", "1e300"}},
         "X start: please enter a number from -10000000000 to 10000000000."},
        {"_3DlgGridProperties",
         grid,
         {{"IDC_GRID_YTO", "-1.00001e10"}},
         "Y end: please enter a number from -10000000000 to 10000000000."},
        {"_3DlgGridProperties", grid, {{"IDC_GRID_XTO", "inf"}}, "X end: please enter a number."},
        {"_3DlgGridProperties", grid, {{"IDC_GRID_YFROM", "nan"}}, "Y start: please enter a number."},
        {"_3DlgGridProperties",
         grid,
         {{"IDC_GRID_XFROM", "-100000"}, {"IDC_GRID_XTO", "100000"}, {"IDC_GRID_XRESOLUTION", "0.1"}},
         "X resolution: a grid this fine over its range has more lines than can be drawn; please enter a coarser "
         "resolution or a smaller range."},
        {"_3DlgGridProperties", grid, {{"IDC_GRID_YRESOLUTION", "-1"}}, "Y resolution: please enter a number above 0."},
        {"_3DlgGridProperties",
         grid,
         {{"IDC_3PROP_POSITION", "1e300 0 0"}},
         "Position: please enter three numbers from -1000000000000000000 to 1000000000000000000."},
        {"_3DlgGridProperties",
         grid,
         {{"IDC_3PROP_NORMAL", "0 -1e19 1"}},
         "Normal: please enter three numbers from -1000000000000000000 to 1000000000000000000."},
        {"_3DlgGridProperties", grid, {{"IDC_3PROP_NORMAL", "0 nan 1"}}, "Normal: please enter three numbers."},
        {"_3DlgAdjustObject",
         node,
         {{"IDC_NOOFSCANPOINTS", "-5"}},
         "Number of scan points: please enter a number of at least 0."},
        {"_3DlgAdjustObject",
         node,
         {{"IDC_MAXDIST", "-0.5"}},
         "Max. scan point distance: please enter a number of at least 0."},
        {"_3DlgMatSettings",
         node,
         {{"IDC_SHININESSEDIT", "200000"}},
         "Shininess: please enter a whole number from 0 to 128."},
        {"_3DlgMatSettings",
         node,
         {{"IDC_ALPHAEDIT", "1e300"}},
         "Transparency: please enter a whole number from 0 to 100."},
        {"_3DlgMeshGenParams",
         nullptr,
         {{"IDC_NOISE", "1e300"}},
         "Distance threshold: please enter a number from 0 to 1000000000000000000."},
        {"_3DlgMeshGenParams",
         nullptr,
         {{"IDC_EDIT_4112", "1e19"}},
         "Edge length above: please enter a number from 0 to 1000000000000000000."},
        {"_3DlgMeshGenParams", nullptr, {{"IDC_ANGLE_3D", "270"}}, "Angle below: please enter a number from 0 to 180."},
        {"_3DlgMeshGenParams",
         nullptr,
         {{"IDC_NOISE", "-1e-300"}},
         "Distance threshold: please enter a number from 0 to "
         "1000000000000000000."},
    };
    // The braces deduce a tuple of values, so each call copies the present state of the folder and
    // the grid. It is a snapshot that later changes do not reach.
    const auto held = [&] {
        const auto* attributes = grid->getGridAttrContainer();
        return std::tuple{*folder->getDTrafoOut(),
                          attributes->get(_3GridAttrContainer::GridXScale),
                          attributes->get(_3GridAttrContainer::GridYScale),
                          attributes->get(_3GridAttrContainer::GridResolution),
                          attributes->get(_3GridAttrContainer::Position),
                          attributes->get(_3GridAttrContainer::Normal)};
    };
    // Taken once for all rows. As no row may change anything, a difference also shows in the rows
    // after the one that caused it; the first failing row is the one to look at.
    const auto before = held();
    for (const Row& row : rows) {
        // Names the row by its first field alone, even where several are set.
        const std::string where =
            std::string(row.dialog) + ", " + row.typed.front().first + " " + row.typed.front().second;
        const auto dialog = dynamicCast<Yx::DlgWindow>(Yx::DlgBase::create(row.dialog));
        ASSERT_TRUE(dialog) << where;
        dialog->setObject(row.object);
        // The dialog is initialised without being shown. That is enough for its controls to be
        // filled and clicked, and no active window has to be waited for.
        dialog->ensureInitialised();
        if (auto* cube = dialog->control<QCheckBox>("IDC_TC_CUBE"))
            cube->click();
        for (const auto& [edit, text] : row.typed)
            dialog->control<QLineEdit>(edit)->setText(text);
        listening().told.clear();
        // A dialog without Apply, such as the one that a mesh is made with, is confirmed with OK.
        auto* apply = dialog->control<QPushButton>("IDC_SET_3D");
        QTest::mouseClick(apply ? apply : dialog->control<QPushButton>("IDOK"), Qt::LeftButton);
        // Asks for exactly one message with exactly this text, so a second refusal, another label
        // or a bound written with an exponent fails too.
        EXPECT_THAT(listening().told, testing::ElementsAre(String(row.told))) << where;
        // Tells something above all for the rows confirmed with OK, where an accepted dialog would
        // mean that the value was let through.
        EXPECT_NE(dialog->result(), QDialog::Accepted) << where;
        EXPECT_TRUE(held() == before) << where;
        dialog->closeWindow();
    }
}

using WhatNobodyTyped = DialogsOfAFolderAndAGrid;

// Bounds apply to what the user enters, not to what the object already holds. Each row opens a
// dialog on a value, acts on it or leaves it alone, and presses Apply: an untouched value passes
// in silence even beyond the bounds, a typed one is refused by the field's name, and one stepped
// by the arrows stays inside.
TEST_F(WhatNobodyTyped, IsNeverRefusedTheArrowsStopAtTheBoundsAndWhatIsTypedBeyondIsRefusedByName)
{
    // What the objects hold beyond the dialogs' bounds, as a file may give it.
    const auto image = plainImage({0, 255, 0, 255});
    // The texture is registered under its name before the pipe is told to use that name.
    _3Models::context()->addTexture("wood.png", textureOf(*image), image);
    const auto pipe = make<Yx::Pipe>();
    // Three of the four figures are outside what the page lets a user type: scaleY must be above
    // 0, and both offsets must lie between -1 and 1.
    keepTextureUse(*pipe, "wood.png", TextureCoordinateMode::Cube,
                   {.scaleX = 1, .scaleY = -2, .offsetX = 1.5, .offsetY = -3});
    add(pipe);
    // An intensity of 1.5 appears in the dialog as 150, beyond the 100 at which typing stops being
    // accepted.
    const auto brightBox = imported("bright.wrl", vrmlBox("ambientIntensity 1.5 shininess -0.5"));
    const auto huge = add(make<Yx::Transform>());
    add(make<Yx::Sphere>(), huge.get());
    {
        // The lock covers just the change of the transformation; the block ends it before
        // SyncAll() below. X is scaled far beyond the 280000 that the page accepts, while Y stays
        // at 2, so that the Y row is refused for what is typed there and not for what is held.
        const Yx::AllocMain lock;
        huge->setDTrafoOut(Mat4d<double>::scaling({1e8, 2, 1}));
    }
    const auto fineGrid = make<_3Grid>();
    fineGrid->init(CreateType::New, nullptr);
    // Written straight into the container, past the dialog, whose resolution fields demand a
    // number above 0.
    fineGrid->getGridAttrContainer()->set(_3GridAttrContainer::GridResolution, {0, -0.5});
    view.addNode(fineGrid);
    // Brings the view up to date with the objects added above, before the rows ask for their
    // nodes.
    Yx::SyncAll();

    const auto click = [](const char* arrow, int times) {
        // The returned function captures by copy, so it outlives this call and can be kept in a
        // row.
        return [arrow, times](Yx::DlgWindow& dialog) {
            for (int i = 0; i < times; ++i)
                QTest::mouseClick(dialog.control<QWidget>(arrow), Qt::LeftButton);
        };
    };
    struct Row {
        const char* what;
        const char* dialog;
        SmartPtr<Yx::Object> object;
        // The field that is looked at. An arrow row clicks another control, so the two have to be
        // named apart.
        const char* edit;
        std::function<void(Yx::DlgWindow&)> act;
        const char* shown; ///< What the edit shows once acted on; null where it is not looked at.
        const char* told;  ///< Null where nothing is refused.
    };
    const auto none = [](Yx::DlgWindow&) {};
    const auto typed = [](const char* edit, const char* text) {
        return [edit, text](Yx::DlgWindow& dialog) { dialog.control<QLineEdit>(edit)->setText(text); };
    };
    // The arrow rows click often enough to show the stop. Eleven clicks up leave the offset at 0.9
    // and twelve down leave the other at -0.9, because 1 and -1 are themselves outside the range;
    // eleven clicks down leave a scale or a resolution at 0.1, as 0 would be refused.
    const Row rows[] = {
        {"a texture's offset held", "_3DlgTextureTool", view.nodeOf(pipe), "IDC_OFSX", none, "1.5", nullptr},
        {"a texture's offset held", "_3DlgTextureTool", view.nodeOf(pipe), "IDC_OFSY", none, "-3", nullptr},
        {"a texture's scale held", "_3DlgTextureTool", view.nodeOf(pipe), "IDC_SIZEY", none, "-2", nullptr},
        {"a texture's offset typed", "_3DlgTextureTool", view.nodeOf(pipe), "IDC_OFSX", typed("IDC_OFSX", "1.2"),
         nullptr, "ofsX: please enter a number between -1 and 1."},
        {"a texture's scale typed", "_3DlgTextureTool", view.nodeOf(pipe), "IDC_SIZEY", typed("IDC_SIZEY", "-1"),
         nullptr, "scaleY: please enter a number above 0."},
        {"a texture's offset stepped up", "_3DlgTextureTool", node, "IDC_OFSX", click("IDC_SPIN_OFSX_UP", 11), "0.9",
         nullptr},
        {"a texture's offset stepped down", "_3DlgTextureTool", node, "IDC_OFSY", click("IDC_SPIN_OFSY_DOWN", 12),
         "-0.9", nullptr},
        {"a texture's scale stepped down", "_3DlgTextureTool", node, "IDC_SIZEX", click("IDC_SPIN_X_DOWN", 11), "0.1",
         nullptr},
        {"a material's ambient held", "_3DlgMatSettings", view.nodeOf(brightBox), "IDC_AMBIENTEDIT", none, "150",
         nullptr},
        {"a material's ambient typed", "_3DlgMatSettings", view.nodeOf(brightBox), "IDC_AMBIENTEDIT",
         typed("IDC_AMBIENTEDIT", "160"), nullptr, "Ambient Intensity: please enter a whole number from 0 to 100."},
        {"a scale held beyond what is drawn whole", "_3DlgTransformProperties", view.nodeOf(huge), "IDC_SCALEX", none,
         nullptr, nullptr},
        {"a scale typed", "_3DlgTransformProperties", view.nodeOf(huge), "IDC_SCALEY", typed("IDC_SCALEY", "-2"),
         nullptr, "Scale Length: please enter a number of at least 0."},
        {"a grid's resolution held", "_3DlgGridProperties", fineGrid, "IDC_GRID_XRESOLUTION", none, nullptr, nullptr},
        {"a grid's resolution typed", "_3DlgGridProperties", fineGrid, "IDC_GRID_XRESOLUTION",
         typed("IDC_GRID_XRESOLUTION", "-1"), nullptr, "X resolution: please enter a number above 0."},
        {"a grid's resolution stepped down", "_3DlgGridProperties", grid, "IDC_GRID_XRESOLUTION",
         click("IDC_SPIN_4140_DOWN", 11), "0.1", nullptr},
    };
    for (const Row& row : rows) {
        const std::string where = std::string(row.what) + ", " + row.edit;
        const auto dialog = dynamicCast<Yx::DlgWindow>(Yx::DlgBase::create(row.dialog));
        ASSERT_TRUE(dialog) << where;
        dialog->setObject(row.object);
        dialog->ensureInitialised();
        // The pipe already uses the cube mode, so its box may be on when the dialog opens; a click
        // made without asking would turn it off.
        if (auto* cube = dialog->control<QCheckBox>("IDC_TC_CUBE"); cube && !cube->isChecked())
            cube->click();
        row.act(*dialog);
        // Read before Apply, so that the text is what the dialog showed or the arrows wrote, not
        // something written back by applying it.
        if (row.shown) {
            EXPECT_EQ(dialog->control<QLineEdit>(row.edit)->text().toStdString(), row.shown) << where;
        }
        listening().told.clear();
        QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
        if (row.told) {
            EXPECT_THAT(listening().told, testing::ElementsAre(String(row.told))) << where;
        } else {
            // The case of held values: Apply goes over fields that would be refused if typed, and
            // says nothing.
            EXPECT_THAT(listening().told, testing::IsEmpty()) << where;
        }
        dialog->closeWindow();
    }
}

// What lies within the bounds, at their very ends too, is taken and shown as it was typed.
TEST_F(WhatCannotBeDrawn, WhatLiesWithinTheBoundsIsTaken)
{
    const auto dialog = open<_3DlgGridProperties>(grid);
    // The X range uses both ends of what is allowed. A resolution of 1e9 divides its length of
    // 2e10 into 20 steps, and Y has 5 / 0.5 = 10, so the limit on the number of lines is not
    // touched.
    const std::pair<const char*, const char*> typed[] = {
        {"IDC_GRID_XFROM", "-10000000000"}, {"IDC_GRID_XTO", "10000000000"},
        {"IDC_GRID_YFROM", "-2"},           {"IDC_GRID_YTO", "3"},
        {"IDC_GRID_XRESOLUTION", "1e9"},    {"IDC_GRID_YRESOLUTION", "0.5"},
    };
    for (const auto& [edit, text] : typed)
        dialog->control<QLineEdit>(edit)->setText(text);
    listening().told.clear();
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_THAT(listening().told, testing::IsEmpty());
    const auto* attributes = grid->getGridAttrContainer();
    // Compared without a tolerance: these figures are all exact as doubles, so reading the text
    // must give the very same numbers.
    EXPECT_EQ(attributes->get(_3GridAttrContainer::GridXScale), SVec2d<double>(-1e10, 1e10));
    EXPECT_EQ(attributes->get(_3GridAttrContainer::GridYScale), SVec2d<double>(-2, 3));
    EXPECT_EQ(attributes->get(_3GridAttrContainer::GridResolution), SVec2d<double>(1e9, 0.5));
    // What the grid now holds is shown again, and Apply takes it again without a word.
    listening().told.clear();
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_THAT(listening().told, testing::IsEmpty());
    // The figure comes back in full. A text such as 1e+10 would be the same number but not what
    // was typed.
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_GRID_XTO")->text(), "10000000000");
    dialog->closeWindow();
}

/// Lit pixels of the view framed on all it shows, with the depth range that the host gives a scene that large.
size_t litOnceFramed(TestView& view)
{
    // The camera is moved first, because the depth range below is worked out from where it ends
    // up.
    view.camera()->viewAll(false);
    const double distance = view.camera()->getCamPos().length();
    const auto settings = view.host->getVisibilityManager();
    // The near limit grows with the distance but stops at 2: from 100 away the range is 0.5 to
    // 1000, from 1000000 away it is 2 to 10000000.
    settings->setMinDist(std::min(distance / 200, 2.0));
    settings->setMaxDist(distance * 10);
    view.ogl().updateScene(settings);
    const Yx::Frame shown = view.frame();
    // Whatever is not black counts as lit, so the count relies on a black background.
    return size_t(std::ranges::count_if(shown.pixels, [](Rgba8 pixel) { return !isBlack(pixel); }));
}

TEST_F(WhatCannotBeDrawn, AScaleIsTakenWhereTheObjectIsDrawnWholeAndRefusedBeyondByItsName)
{
    // The sphere of the folder is 2 m across, its box's diagonal 3.46 m: the views draw it whole up to a scale of
    // 2.9e5, which the page gives as 2.8e5.
    struct Row {
        // In the order X, Y, Z, which the refusals call Width, Length and Height.
        const char* typed[3];
        const char* told;
    };
    // The first row takes the bound on all axes, the second flattens the sphere along Y. The third
    // is just past the bound, and the last two put a far larger value on the other axes, so that
    // each field is seen to give its own name.
    const Row rows[] = {
        {{"2.8e5", "2.8e5", "2.8e5"}, nullptr},
        {{"2.8e5", "1", "2.8e5"}, nullptr},
        {{"2.81e5", "1", "1"}, "Scale Width: please enter a number of at most 280000."},
        {{"1", "1e17", "1"}, "Scale Length: please enter a number of at most 280000."},
        {{"1", "1", "1e17"}, "Scale Height: please enter a number of at most 280000."},
    };
    for (const Row& row : rows) {
        const std::string where = std::string(row.typed[0]) + " " + row.typed[1] + " " + row.typed[2];
        {
            // Each row starts from the identity. Without this an accepted scale would still be
            // held when the next dialog opens, and the check that a refusal changed nothing could
            // not compare with the identity.
            const Yx::AllocMain lock;
            folder->setDTrafoOut(Mat4d<double>());
        }
        Yx::SyncAll();
        const auto dialog = open<_3DlgTransformProperties>(node);
        for (int axis = 0; axis < 3; ++axis)
            dialog->control<QLineEdit>(std::array{"IDC_SCALEX", "IDC_SCALEY", "IDC_SCALEZ"}[axis])
                ->setText(row.typed[axis]);
        listening().told.clear();
        QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
        // The view has to take over the new scale before a frame is drawn from it.
        Yx::SyncAll();
        if (row.told) {
            EXPECT_THAT(listening().told, testing::ElementsAre(String(row.told))) << where;
            EXPECT_TRUE(*folder->getDTrafoOut() == Mat4d<double>()) << where;
        } else {
            EXPECT_THAT(listening().told, testing::IsEmpty()) << where;
            // The floor asks for a real area of the picture, not a few stray pixels.
            EXPECT_GT(litOnceFramed(view), 1000u) << where;
        }
        dialog->closeWindow();
    }
    // Far beyond the bound nothing is drawn: the reason for it.
    {
        // Set on the folder directly, since the dialog would refuse 1e8.
        const Yx::AllocMain lock;
        folder->setDTrafoOut(Mat4d<double>::scaling({1e8, 1e8, 1e8}));
    }
    Yx::SyncAll();
    // The camera is framed on the object as before, so the empty picture comes from the scale and
    // not from looking elsewhere.
    EXPECT_EQ(litOnceFramed(view), 0u);
}

} // namespace
} // namespace Yx3d
