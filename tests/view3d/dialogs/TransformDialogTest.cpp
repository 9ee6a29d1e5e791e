// The transformation dialog of a transform node, driven through its controls, with the node shown in two views.

#include "model/ModelContext.h"
#include "model/Shapes.h"
#include "model/Visibility.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/ScanImport.h"
#include "support/DialogInView.h"
#include "view3d/dialogs/_3DlgTransform.h"
#include "view3d/dialogs/_3DlgTransformProperties.h"
#include "view3d/scene/_3Transform.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <numbers>

namespace Yx3d {
namespace {

// Turns degrees into the radians that Mat4d::rotation takes: -90 * Degree is minus half of pi.
constexpr double Degree = std::numbers::pi / 180;

// A folder of the model with a sphere in it, shown in two views. The dialog is opened on the first
// view's node, yet what it writes has to reach the model's folder and from there the node of the
// other view, so the tests can look at any of the three.
class TransformDialog : public DialogInView {
protected:
    TransformDialog()
    {
        // This view looks along y, so a move along x shifts the sphere sideways in it. The other
        // looks along x and sees the same move as one in depth.
        view.lookAt({0, -20, 0});
        other.lookAt({20, 0, 0});
        auto sphere = make<Yx::Sphere>();
        add(sphere, folder.get());
    }

    // The node is looked up on each call, so a dialog opened later in a test gets the node that
    // the view has then.
    SmartPtr<_3DlgTransformProperties> openOnFolder()
    {
        return open<_3DlgTransformProperties>(dynamicCast<_3Transform>(view.nodeOf(folder)));
    }

    // Setting the text emits neither textEdited nor editingFinished, so it applies nothing by
    // itself. A test presses a button afterwards, or emits editingFinished where leaving the field
    // matters.
    static void type(const _3DlgTransformProperties& dialog, const char* id, const QString& text)
    {
        dialog.control<QLineEdit>(id)->setText(text);
    }
    static QString shown(const _3DlgTransformProperties& dialog, const char* id)
    {
        return dialog.control<QLineEdit>(id)->text();
    }
    static void press(const _3DlgTransformProperties& dialog, const char* id)
    {
        QTest::mouseClick(dialog.control<QPushButton>(id), Qt::LeftButton);
    }
    // The texts are compared and not the numbers, so the way an angle is written counts too: 340
    // and not -20 or 340.0.
    static void expectAngles(const _3DlgTransformProperties& dialog, const char* x, const char* y, const char* z)
    {
        EXPECT_EQ(shown(dialog, "IDC_ANGLE_X_3D"), x);
        EXPECT_EQ(shown(dialog, "IDC_ANGLE_Y_3D"), y);
        EXPECT_EQ(shown(dialog, "IDC_ANGLE_Z_3D"), z);
    }

    // Added to the model in its initialiser, so it is already there when the constructor puts the
    // sphere beneath it.
    SmartPtr<Yx::Transform> folder = add(make<Yx::Transform>());
    TestView other;
};

TEST_F(TransformDialog, TypedAnglesRoundTripAndNegativeOnesReadBackInOneTurn)
{
    const auto dialog = openOnFolder();
    expectAngles(*dialog, "0", "0", "0");
    struct Case {
        const char *x, *y, *z;
        const char *readX, *readY, *readZ;
    };
    // The second case starts from the turn left by the first, so it types all three angles. A
    // matrix does not record how often or which way something was turned, so -20 comes back as 360
    // - 20 = 340.
    for (const Case& c : {Case{"10", "20", "30", "10", "20", "30"}, Case{"0", "0", "-20", "0", "0", "340"}}) {
        type(*dialog, "IDC_ANGLE_X_3D", c.x);
        type(*dialog, "IDC_ANGLE_Y_3D", c.y);
        type(*dialog, "IDC_ANGLE_Z_3D", c.z);
        press(*dialog, "IDC_SET_3D");
        // Without this the fields would still hold the typed text, and the comparison would not
        // touch the transformation at all.
        press(*dialog, "IDC_GET_3D");
        expectAngles(*dialog, c.readX, c.readY, c.readZ);
    }
}

// 190, 160, 210 is the same turn as 10, 20, 30: the outer angles gain 180 and the middle one
// becomes 180 minus itself, so 180 - 20 = 160. The matrix cannot tell the two triples apart. To
// show the typed one, the dialogs have to keep it besides the matrix, and a second dialog on the
// node has to find it there.
TEST_F(TransformDialog, TheEquivalentTripleTypedInOneDialogIsTheOneAnotherOnTheNodeShowsFirst)
{
    const auto first = openOnFolder();
    // The first dialog stays open until the end of the test, so the second one is opened while the
    // triple is still in use.
    first->showWindow();
    type(*first, "IDC_ANGLE_X_3D", "190");
    type(*first, "IDC_ANGLE_Y_3D", "160");
    type(*first, "IDC_ANGLE_Z_3D", "210");
    press(*first, "IDC_SET_3D");
    press(*first, "IDC_GET_3D");
    expectAngles(*first, "190", "160", "210");
    const auto second = openOnFolder();
    expectAngles(*second, "190", "160", "210");
    first->closeWindow();
}

TEST_F(TransformDialog, ATurnOfMinusNinetyDegreesAboutYShows270)
{
    // At a quarter turn about the middle axis the matrix fixes just a combination of the X and Z
    // angles, so many triples fit. The one expected has both at 0, and -90 about Y is shown as 360
    // - 90 = 270.
    folder->setDTrafoOut(Mat4d<double>::rotation({0, 1, 0}, -90 * Degree));
    // The matrix is set on the model's folder, while the dialog reads the view's node, which takes
    // it over in this step.
    Yx::SyncAll();
    const auto dialog = openOnFolder();
    expectAngles(*dialog, "0", "270", "0");
}

TEST_F(TransformDialog, ThePositionSliderMovesFiveIncrementsEachWayAndTheMiddleRestoresBothViews)
{
    const auto dialog = openOnFolder();
    const auto node = dynamicCast<_3Transform>(view.nodeOf(folder));
    auto* page = dialog->page<_3DlgTransform>();
    // With this on, each slider value is written at once, so the test presses no Apply.
    page->control<QCheckBox>("IDC_TRANSFORM_AUTOAPPLY")->click();
    auto* increment = page->control<QComboBox>("IDC_SLIDER_INC_3D");
    increment->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand for the page to take up the increment.
    Q_EMIT increment->activated(1);
    // The sliders act on the chosen field, here the X column of the position.
    page->chooseTarget(_3DlgTransform::Position, 0);
    // Taken while the sphere is still in its place, to show at the end that the second view is
    // back to the same picture.
    const Rgba8 before = other.colorAt({0, 0, 0});
    auto* slider = page->control<QSlider>("IDC_POSSLIDER_3D");
    // The slider's middle is 25 and stands for the opening position. The right end is 25 steps
    // away and gives +5, so with this increment five steps make one unit. The left end gives 0 -
    // 25 / 5 = -5.
    slider->setValue(50);
    EXPECT_EQ(page->control<QLineEdit>("IDC_POS_X_3D")->text(), "5");
    EXPECT_FLOAT_EQ(node->getTrafoOut().getTranslation().x, 5);
    EXPECT_FALSE(isBlack(view.colorAt({5, 0, 0})));
    EXPECT_TRUE(isBlack(view.colorAt({0, 0, 0})));
    slider->setValue(0);
    EXPECT_EQ(page->control<QLineEdit>("IDC_POS_X_3D")->text(), "-5");
    // The folder's node in the other view is asked as well, as the dialog was opened on the first
    // view's node only.
    EXPECT_FLOAT_EQ(dynamicCast<_3Transform>(other.nodeOf(folder))->getTrafoOut().getTranslation().x, -5);
    slider->setValue(25);
    EXPECT_EQ(page->control<QLineEdit>("IDC_POS_X_3D")->text(), "0");
    EXPECT_EQ(other.colorAt({0, 0, 0}), before);
}

/// A fit that counts how often it is measured again.
class CountedFit : public Yx::ObjectFit {
    KW_CLASS(CountedFit, Yx::ObjectFit)
public:
    // Atomic, so that the count holds even if measureAgain runs on another thread than the test
    // that reads it.
    std::atomic<int> measured = 0;

protected:
    // Fixed statistics are returned, so each measuring succeeds and the fit counts as up to date
    // afterwards.
    std::optional<VaryStatistics> measureAgain() override
    {
        ++measured;
        return VaryStatistics{.rmsDistance = 0.02, .numPoints = 500};
    }
};

void sendKey(QWidget* to, QEvent::Type type, bool repeated)
{
    // The event is built by hand to set its auto-repeat flag, which tells a key held down from one
    // pressed again. Sent straight to the widget, it needs no keyboard focus.
    QKeyEvent key(type, Qt::Key_Right, Qt::NoModifier, QString(), repeated);
    QApplication::sendEvent(to, &key);
}

// Measuring a fit can be slow, so a slider that is held must not set it off at each step. The test
// goes through five steps for each way of holding the slider and expects no measuring during them
// and one afterwards.
TEST_F(TransformDialog, ASliderWithAutoApplyMeasuresTheFitsOfWhatItMovesOnceItIsLetGoAndNotAtEachStep)
{
    const auto fit = make<CountedFit>();
    // The fit hangs below the sphere, which hangs below the folder, so moving the folder makes it
    // out of date without touching the fit itself.
    folder->getChild(0)->addChild(fit);
    Yx::SyncAll();
    // Held with the mouse, or by a key that the keyboard repeats as releases and presses.
    const struct {
        const char* how;
        std::function<void(QSlider*)> begin, end;
        // The value is the position to reach. Dragging sets it, while the keys ignore it and move
        // the slider by its own step.
        std::function<void(QSlider*, int value)> step;
    } ways[] = {
        {"dragged", [](QSlider* slider) { slider->setSliderDown(true); },
         [](QSlider* slider) { slider->setSliderDown(false); },
         [](QSlider* slider, int value) { slider->setValue(value); }},
        {"keyed", [](QSlider* slider) { sendKey(slider, QEvent::KeyPress, false); },
         [](QSlider* slider) { sendKey(slider, QEvent::KeyRelease, false); },
         [](QSlider* slider, int) {
             // This release carries the repeat flag, so the key is still down. Taking it for the
             // end of the hold would have the fit measured at each step.
             sendKey(slider, QEvent::KeyRelease, true);
             sendKey(slider, QEvent::KeyPress, true);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        folder->setDTrafoOut(Mat4d<double>());
        Yx::SyncAll();
        // Putting the folder back may have the fit measured as well. The count is cleared after
        // the synchronising, so that this does not show up below.
        fit->measured = 0;
        const auto dialog = openOnFolder();
        auto* page = dialog->page<_3DlgTransform>();
        page->control<QCheckBox>("IDC_TRANSFORM_AUTOAPPLY")->click();
        page->chooseTarget(_3DlgTransform::Position, 0);
        auto* slider = page->control<QSlider>("IDC_POSSLIDER_3D");
        const int middle = slider->value();
        way.begin(slider);
        for (int step = 1; step <= 5; ++step) {
            way.step(slider, middle + step);
            // Synchronising after each step gives an out-of-date fit its chance to be measured.
            // Without it, a count of 0 between the steps would prove nothing.
            Yx::SyncAll();
        }
        // This makes sure that the slider really moved, the keyed way included. It asks for at
        // least five steps, because how far one key press goes is up to the slider.
        ASSERT_GE(slider->value(), middle + 5);
        EXPECT_EQ(fit->measured, 0) << "measured between the steps";
        way.end(slider);
        Yx::SyncAll();
        // Exactly one: 0 would leave the fit out of date, and more would mean that steps had been
        // stored up and measured one after the other.
        EXPECT_EQ(fit->measured, 1);
        EXPECT_FALSE(fit->isOutOfDate());
        // Closed, so that the next way of moving starts without an open dialog on the same node.
        dialog->closeWindow();
    }
}

TEST_F(TransformDialog, InitialBringsBackTheOpeningTransformationWithItsScale)
{
    folder->setDTrafoOut(Mat4d<double>::scaling({2, 2, 2}));
    Yx::SyncAll();
    const auto dialog = openOnFolder();
    EXPECT_EQ(shown(*dialog, "IDC_SCALEX"), "2");
    type(*dialog, "IDC_SCALEX", "1");
    type(*dialog, "IDC_POS_Z_3D", "3");
    press(*dialog, "IDC_SET_3D");
    // The Apply has to have changed the matrix first. Otherwise the fields checked below could be
    // right without Initial having done anything.
    EXPECT_EQ(*folder->getDTrafoOut() == Mat4d<double>::scaling({2, 2, 2}), false);
    press(*dialog, "IDC_INITIAL_3D");
    // The scale comes back with the position, so Initial uses the whole transformation of the
    // opening.
    EXPECT_EQ(shown(*dialog, "IDC_SCALEX"), "2");
    EXPECT_EQ(shown(*dialog, "IDC_POS_Z_3D"), "0");
}

TEST_F(TransformDialog, UnderIdentityAncestorsGlobalValuesAreTheLocalOnesAndTwoTogglesGiveThemBack)
{
    // The left factor works first: the turn leaves the origin where it is, and the shift then puts
    // it at 1, 2, 3. In the other order the shift would be turned too, and the position fields
    // would not read 1 and 2.
    folder->setDTrafoOut(Mat4d<double>::rotation({0, 0, 1}, 30 * Degree) * Mat4d<double>::translation({1, 2, 3}));
    Yx::SyncAll();
    const auto dialog = openOnFolder();
    const QStringList before{shown(*dialog, "IDC_POS_X_3D"), shown(*dialog, "IDC_POS_Y_3D"),
                             shown(*dialog, "IDC_ANGLE_Z_3D")};
    EXPECT_EQ(before, (QStringList{"1", "2", "30"}));
    auto* global = dialog->page<_3DlgTransform>()->control<QCheckBox>("IDC_GLOBAL_COORD_3D");
    // The folder has no moved parent here, so local and global values agree. What is tested is the
    // changing over itself, which must not shift or round the fields in either direction.
    global->click();
    EXPECT_EQ(shown(*dialog, "IDC_POS_X_3D"), "1");
    global->click();
    EXPECT_EQ(
        (QStringList{shown(*dialog, "IDC_POS_X_3D"), shown(*dialog, "IDC_POS_Y_3D"), shown(*dialog, "IDC_ANGLE_Z_3D")}),
        before);
}

TEST_F(TransformDialog, WithAxisSnapTheSliderTurnsAboutAParentAxisOnlyWhenAppliedAtOnce)
{
    const auto dialog = openOnFolder();
    auto* page = dialog->page<_3DlgTransform>();
    page->control<QCheckBox>("IDC_INC_ROT")->click();
    page->chooseTarget(_3DlgTransform::Angle, 2);
    auto* slider = page->control<QSlider>("IDC_ANGLESLIDER_3D");
    // Forty steps right of the middle, but Auto Apply is still off. With the axis snap on, the
    // slider then changes neither the fields nor the matrix.
    slider->setValue(slider->maximum() / 2 + 40);
    expectAngles(*dialog, "0", "0", "0");
    EXPECT_EQ(*folder->getDTrafoOut(), Mat4d<double>());

    // Setting a value from code sends no release. It is emitted here to end this drag before Auto
    // Apply is turned on, so that the next value starts a drag of its own.
    Q_EMIT slider->sliderReleased();
    page->control<QCheckBox>("IDC_TRANSFORM_AUTOAPPLY")->click();
    // Ninety steps right of the middle give 90 degrees, one per step. The 40 steps from before are
    // not added, because they were never applied.
    slider->setValue(slider->maximum() / 2 + 90);
    expectAngles(*dialog, "0", "0", "90");
    Yx::SyncAll();
    // A quarter turn about z takes the x axis to the y axis, so y has to be 1. This checks the
    // sense of the turn too, as the other way round would give -1.
    const Vec3d<double> x = folder->getDTrafoOut()->transformDirection({1, 0, 0});
    EXPECT_NEAR(x.y, 1, 1e-9);
}

TEST_F(TransformDialog, ThePositionIncrementIsKeptForTheNextDialog)
{
    {
        // The dialog lives in a block of its own, so the one opened below cannot simply share its
        // state and has to get the increment from the application's settings.
        const auto dialog = openOnFolder();
        auto* increment = dialog->page<_3DlgTransform>()->control<QComboBox>("IDC_SLIDER_INC_3D");
        increment->setCurrentIndex(3);
        Q_EMIT increment->activated(3);
        press(*dialog, "IDC_SET_3D");
    }
    // The setting holds the row of the list and not the increment itself: row 3 is the one that
    // reads 1/100.
    EXPECT_EQ(app->get(Yx::AppInterface::PositionIncrement), 3);
    const auto next = openOnFolder();
    EXPECT_EQ(next->page<_3DlgTransform>()->control<QComboBox>("IDC_SLIDER_INC_3D")->currentText(), "1/100");
}

// A pipe keeps no matrix of its own for the dialog to write. What is typed has to be turned into
// its position, axis, radius and length, and Initial has to bring those four back.
TEST_F(TransformDialog, APipeTakesATypedPlaceTurnAndScaleIntoItsOwnAttributesWhichInitialRestores)
{
    const auto pipe = make<Yx::Pipe>();
    pipe->set(Yx::Pipe::Position, {1, 2, 3});
    pipe->set(Yx::Pipe::Axis, {0, 0, 1});
    pipe->set(Yx::Pipe::Radius, 0.5);
    pipe->set(Yx::Pipe::Length, 2.0);
    add(pipe);
    Yx::SyncAll();
    context->setModified(false);
    const auto dialog = open<_3DlgTransformProperties>(dynamicCast<_3Transform>(view.nodeOf(pipe)));
    EXPECT_EQ(shown(*dialog, "IDC_POS_Z_3D"), "3");
    type(*dialog, "IDC_POS_X_3D", "5");
    // All three angles are typed, because the pipe does not open with zeros: its own direction is
    // y, so an axis along z already needs a turn. With 0, 0, 90 that y direction ends up along x.
    type(*dialog, "IDC_ANGLE_X_3D", "0");
    type(*dialog, "IDC_ANGLE_Y_3D", "0");
    type(*dialog, "IDC_ANGLE_Z_3D", "90");
    type(*dialog, "IDC_SCALEX", "2");
    // The second column scales along the pipe and so its length, while the first and third scale
    // its radius and take the same factor.
    type(*dialog, "IDC_SCALEY", "3");
    type(*dialog, "IDC_SCALEZ", "2");
    // Pressed twice, as Apply and then OK would: the scale is of the size that the page read.
    press(*dialog, "IDC_SET_3D");
    press(*dialog, "IDC_SET_3D");
    Yx::SyncAll();
    EXPECT_TRUE(context->isModified());
    EXPECT_EQ(pipe->get(Yx::Pipe::Position), Vec3d<double>(5, 2, 3));
    // A pipe along x is the same whichever way its axis points, so the sign is left open.
    EXPECT_NEAR(std::abs(pipe->get(Yx::Pipe::Axis).x), 1, 1e-9);
    // Each factor is taken once: 0.5 * 2 = 1 for the radius and 2 * 3 = 6 for the length. Had the
    // second press scaled again, they would be 2 and 18.
    EXPECT_DOUBLE_EQ(pipe->get(Yx::Pipe::Radius), 1);
    EXPECT_DOUBLE_EQ(pipe->get(Yx::Pipe::Length), 6);
    // The node shows what the pipe now is, unscaled, so a new read shows a scale of 1 of the new size.
    press(*dialog, "IDC_GET_3D");
    EXPECT_EQ(shown(*dialog, "IDC_SCALEX"), "1");
    EXPECT_EQ(shown(*dialog, "IDC_POS_X_3D"), "5");

    // Initial goes back to the values from the opening of the dialog and not to those of the read
    // just before, which already were those of the changed pipe.
    press(*dialog, "IDC_INITIAL_3D");
    Yx::SyncAll();
    EXPECT_EQ(pipe->get(Yx::Pipe::Position), Vec3d<double>(1, 2, 3));
    EXPECT_NEAR(pipe->get(Yx::Pipe::Axis).z, 1, 1e-9);
    EXPECT_DOUBLE_EQ(pipe->get(Yx::Pipe::Radius), 0.5);
    EXPECT_DOUBLE_EQ(pipe->get(Yx::Pipe::Length), 2);
}

TEST_F(TransformDialog, ANegativeScaleOrAnOvalPipeIsRefusedByNameAndChangesNothing)
{
    const auto dialog = openOnFolder();
    // The message names the middle column by its heading, Length. The field's id says Y, which the
    // user does not see.
    type(*dialog, "IDC_SCALEY", "-2");
    press(*dialog, "IDC_SET_3D");
    EXPECT_THAT(listening().told, testing::ElementsAre(String("Scale Length: please enter a number of at least 0.")));
    EXPECT_EQ(*folder->getDTrafoOut(), Mat4d<double>());

    const auto pipe = add(make<Yx::Pipe>());
    Yx::SyncAll();
    const auto onPipe = open<_3DlgTransformProperties>(dynamicCast<_3Transform>(view.nodeOf(pipe)));
    // The width alone is changed, so width and height differ and the pipe would turn oval. That is
    // allowed while typing and refused when it is applied.
    type(*onPipe, "IDC_SCALEX", "2");
    listening().told.clear();
    // Leaving the width for the height is no refusal yet.
    Q_EMIT onPipe->control<QLineEdit>("IDC_SCALEX")->editingFinished();
    EXPECT_TRUE(listening().told.empty());
    press(*onPipe, "IDC_SET_3D");
    EXPECT_THAT(listening().told, testing::ElementsAre(String(
                                      "Scale: a pipe stays round, so its Width and Height take the same factor.")));
    // The radius is still the default one, so nothing of the refused scale was written.
    EXPECT_EQ(pipe->get(Yx::Pipe::Radius), 1);
}

// A zero in one factor would flatten the object and leave a matrix that cannot be inverted. Such a
// scale is taken without a message, but the matrix is written with no scaling at all, and the
// fields then show the factors that were really written.
TEST_F(TransformDialog, AScaleOfZeroWritesNoScalingAndTheFieldsShowTheOneWritten)
{
    folder->setDTrafoOut(Mat4d<double>::scaling({2, 2, 2}) * Mat4d<double>::translation({1, 0, 0}));
    Yx::SyncAll();
    const auto dialog = openOnFolder();
    // A tiny factor is treated like 0, so the bound lies somewhere above 0.000001.
    for (const char* typed : {"0", "0.000001"}) {
        type(*dialog, "IDC_SCALEY", typed);
        press(*dialog, "IDC_SET_3D");
        EXPECT_TRUE(listening().told.empty()) << typed;
        // The X and Z factors of 2 go as well, not just the one that was typed. The position
        // stays.
        EXPECT_EQ(*folder->getDTrafoOut(), Mat4d<double>::translation({1, 0, 0})) << typed;
        for (const char* id : {"IDC_SCALEX", "IDC_SCALEY", "IDC_SCALEZ"})
            EXPECT_EQ(shown(*dialog, id), "1") << typed << " " << id;
        // Puts the scale back for the next round. The fields have to be read again after it, as
        // they still show the 1 written by the Apply.
        folder->setDTrafoOut(Mat4d<double>::scaling({2, 2, 2}) * Mat4d<double>::translation({1, 0, 0}));
        Yx::SyncAll();
        press(*dialog, "IDC_GET_3D");
    }

    // With Auto Apply, the scale slider's left end gives 0 with the default increment: each step writes, and none
    // raises a message.
    auto* page = dialog->page<_3DlgTransform>();
    // The fields hold factors of 2 again at this point, which is what the drag below starts from.
    page->control<QCheckBox>("IDC_TRANSFORM_AUTOAPPLY")->click();
    page->chooseTarget(_3DlgTransform::Scale, 1);
    auto* slider = page->control<QSlider>("IDC_SCALESLIDER");
    // One step left of the middle, at 19, already leaves the node unscaled, and the further steps
    // have to keep it so. The slider must go on from the factor at the start of the drag and not
    // from the 1 that the field shows meanwhile.
    for (const int position : {19, 10, 0}) {
        slider->setValue(position);
        EXPECT_EQ(*folder->getDTrafoOut(), Mat4d<double>::translation({1, 0, 0})) << position;
        EXPECT_EQ(shown(*dialog, "IDC_SCALEY"), "1") << position;
    }
    EXPECT_TRUE(listening().told.empty());
    // The middle gives back the factor that the drag started from.
    slider->setValue(20);
    EXPECT_EQ(shown(*dialog, "IDC_SCALEY"), "2");
    // The entry for y on the matrix's diagonal is its scale factor, as this folder is not turned.
    EXPECT_NEAR(folder->getDTrafoOut()->at(1, 1), 2, 1e-6);
}

// Leaving a field with Auto Apply on applies it. A width of 2 on a pipe would be refused then, and
// the message would come between the user and Cancel. The refusal has to stay silent when the
// focus goes to Cancel.
TEST_F(TransformDialog, AFieldThatAutoApplyRefusesAsItIsLeftForCancelSaysNothingAndCancelCloses)
{
    const auto pipe = add(make<Yx::Pipe>());
    Yx::SyncAll();
    const auto dialog = open<_3DlgTransformProperties>(dynamicCast<_3Transform>(view.nodeOf(pipe)));
    dialog->showWindow();
    // Qt gives a widget the focus only in the active window, which the checks of hasFocus need.
    QApplication::setActiveWindow(dialog.get());
    dialog->page<_3DlgTransform>()->control<QCheckBox>("IDC_TRANSFORM_AUTOAPPLY")->click();
    auto* width = dialog->control<QLineEdit>("IDC_SCALEX");
    width->setFocus();
    ASSERT_TRUE(width->hasFocus());
    // The typed 2 has to replace the 1 in the field and not be added to it.
    width->selectAll();
    QTest::keyClicks(width, "2");
    listening().told.clear();
    auto* cancel = dialog->control<QPushButton>("IDCANCEL");
    // The focus is moved with the reason of a mouse click, as pressing the button would do. This
    // is the moment at which the field is left and Auto Apply looks at it.
    cancel->setFocus(Qt::MouseFocusReason);
    // A refusal would normally put the focus back into the field. Here it has to stay on the
    // button, or the click would be lost.
    EXPECT_TRUE(cancel->hasFocus());
    EXPECT_TRUE(listening().told.empty());
    cancel->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(pipe->get(Yx::Pipe::Radius), 1);
}

TEST_F(TransformDialog, AFieldThatHoldsNoNumberIsRefusedByItsRowAndColumn)
{
    const auto dialog = openOnFolder();
    for (const auto& [id, told] : {std::pair{"IDC_POS_Y_3D", "Position Y: please enter a number."},
                                   {"IDC_ANGLE_Z_3D", "Rot. Angle Z: please enter a number."},
                                   {"IDC_SCALEX", "Scale Width: please enter a number."}}) {
        // The old text goes back after the check, so that each case has one unreadable field and
        // the message can name no other.
        const QString before = shown(*dialog, id);
        type(*dialog, id, "abc");
        listening().told.clear();
        press(*dialog, "IDC_SET_3D");
        EXPECT_THAT(listening().told, testing::ElementsAre(String(told))) << id;
        type(*dialog, id, before);
    }
    // Checked once after all cases, since none of them may have written anything.
    EXPECT_EQ(*folder->getDTrafoOut(), Mat4d<double>());
}

TEST_F(TransformDialog, ARefusedFieldThatGetsTheFocusBackIsNotRefusedAgain)
{
    const auto dialog = openOnFolder();
    type(*dialog, "IDC_SCALEX", "-1");
    listening().told.clear();
    press(*dialog, "IDC_SET_3D");
    // Asserted, because the counts below build on this first message.
    ASSERT_EQ(listening().told.size(), 1u);
    // Tab leaves the field, which refuses it, and enters the next, which becomes the sliders' target.
    Q_EMIT dialog->control<QLineEdit>("IDC_SCALEX")->editingFinished();
    // The event is sent directly and carries its reason, by which the page can tell a user moving
    // on from a focus that was handed back.
    QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(dialog->control<QLineEdit>("IDC_SCALEY"), &tab);
    // One message from the Apply and one from leaving the field. Entering the next field adds
    // none.
    EXPECT_EQ(listening().told.size(), 2u);
    // After the message the refused field is given the focus again, and the window gets it back when the message
    // closes: another message on each would follow every OK for good.
    for (const Qt::FocusReason reason : {Qt::OtherFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent back(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(dialog->control<QLineEdit>("IDC_SCALEX"), &back);
        EXPECT_EQ(listening().told.size(), 2u) << reason;
    }
    EXPECT_EQ(*folder->getDTrafoOut(), Mat4d<double>());
}

TEST_F(TransformDialog, AnUnchangedApplyWritesNothingAndKeepsEveryDigit)
{
    // The first figure has more digits than a field may show. An Apply that wrote the field's text
    // back could shorten it, so an unchanged field must not be written at all.
    const Mat4d<double> placed = Mat4d<double>::translation({1.234567891, -1.715, 0});
    folder->setDTrafoOut(placed);
    const auto point = make<Yx::Point3d>();
    point->set(Yx::Point3d::Position, {1, 2, 3});
    add(point);
    Yx::SyncAll();
    context->setModified(false);
    const auto onFolder = openOnFolder();
    EXPECT_EQ(shown(*onFolder, "IDC_POS_Y_3D"), "-1.715");
    const auto onPoint = open<_3DlgTransformProperties>(dynamicCast<_3Transform>(view.nodeOf(point)));
    // Both kinds of object are covered: the folder, which holds a matrix, and the point, whose
    // position is an attribute of its own.
    for (const auto* dialog : {onFolder.get(), onPoint.get()})
        press(*dialog, "IDC_SET_3D");
    Yx::SyncAll();
    // An exact comparison on purpose, because a tolerance would hide a lost digit.
    EXPECT_EQ(*folder->getDTrafoOut(), placed);
    EXPECT_EQ(point->get(Yx::Point3d::Position), Vec3d<double>(1, 2, 3));
    EXPECT_FALSE(context->isModified());
}

// Large and small figures come back written out, digit for digit, as they were typed.
TEST_F(TransformDialog, TheFiguresTypedShowAgainAsTypedWithoutAnExponent)
{
    // Each figure is one that a short number format could write with an exponent or cut off, such
    // as 100000000 or 0.0005. They all lie within the bounds, so they can be applied together.
    const std::pair<const char*, const char*> fields[] = {
        {"IDC_SCALEX", "200000"},     {"IDC_SCALEY", "0.0005"}, {"IDC_SCALEZ", "0.25"},
        {"IDC_POS_X_3D", "-2500000"}, {"IDC_POS_Y_3D", "0.25"}, {"IDC_POS_Z_3D", "100000000"},
    };
    const auto dialog = openOnFolder();
    // The bound of a refusal is written out as well.
    type(*dialog, "IDC_SCALEX", "400000");
    press(*dialog, "IDC_SET_3D");
    EXPECT_THAT(listening().told,
                testing::ElementsAre(String("Scale Width: please enter a number of at most 280000.")));
    listening().told.clear();

    for (const auto& [field, typed] : fields)
        type(*dialog, field, typed);
    press(*dialog, "IDC_SET_3D");
    Yx::SyncAll();
    EXPECT_THAT(listening().told, testing::IsEmpty());
    // A new dialog reads the figures back from the node, so they have to survive the way through
    // the matrix and not just stay in the fields where they were typed.
    const auto again = openOnFolder();
    for (const auto& [field, typed] : fields)
        EXPECT_EQ(shown(*again, field), typed) << field;
}

TEST_F(TransformDialog, NoSliderStepIsRefused)
{
    // A pipe's width and height both scale its radius: the slider moves them together.
    const auto pipe = add(make<Yx::Pipe>());
    const auto point = make<Yx::Point3d>();
    point->set(Yx::Point3d::Position, {1, 2, 3});
    add(point);
    Yx::SyncAll();
    const auto onPipe = open<_3DlgTransformProperties>(dynamicCast<_3Transform>(view.nodeOf(pipe)));
    auto* page = onPipe->page<_3DlgTransform>();
    page->control<QCheckBox>("IDC_TRANSFORM_AUTOAPPLY")->click();
    auto* increment = page->control<QComboBox>("IDC_SLIDER_INC_3D");
    increment->setCurrentIndex(2);
    // Sent by hand as well, since setCurrentIndex alone does not count as a choice by the user.
    Q_EMIT increment->activated(2);
    page->chooseTarget(_3DlgTransform::Scale, 0);
    listening().told.clear();
    // The slider's middle is 20. Ten steps to the right take the factor from 1 to 2 with this
    // increment, and the pipe's default radius of 1 becomes 2.
    page->control<QSlider>("IDC_SCALESLIDER")->setValue(30);
    Yx::SyncAll();
    EXPECT_TRUE(listening().told.empty());
    // The slider was aimed at the first column alone. If the third did not follow, the pipe would
    // turn oval and the step would be refused.
    EXPECT_EQ(shown(*onPipe, "IDC_SCALEZ"), shown(*onPipe, "IDC_SCALEX"));
    EXPECT_DOUBLE_EQ(pipe->get(Yx::Pipe::Radius), 2);

    // A point has no size and no turn of its own, so only its position slider moves.
    const auto onPoint = open<_3DlgTransformProperties>(dynamicCast<_3Transform>(view.nodeOf(point)));
    EXPECT_TRUE(onPoint->control("IDC_POSSLIDER_3D")->isEnabled());
    EXPECT_FALSE(onPoint->control("IDC_SCALESLIDER")->isEnabled());
    EXPECT_FALSE(onPoint->control("IDC_ANGLESLIDER_3D")->isEnabled());
}

TEST_F(TransformDialog, APointMovesButRefusesATypedTurnOrScaleInASentence)
{
    const auto point = make<Yx::Point3d>();
    point->set(Yx::Point3d::Position, {1, 2, 3});
    add(point);
    Yx::SyncAll();
    const auto dialog = open<_3DlgTransformProperties>(dynamicCast<_3Transform>(view.nodeOf(point)));
    struct Case {
        const char* id;
        const char* typed;
        const char* told;
    };
    for (const Case& c :
         {Case{"IDC_ANGLE_Z_3D", "10", "Rot. Angle: a point has no turn of its own; only its Position changes."},
          Case{"IDC_SCALEY", "2", "Scale: a point has no size; only its Position changes."}}) {
        type(*dialog, c.id, c.typed);
        // A valid move is typed along with the refused value. The point must not move either,
        // since a refusal covers the whole Apply and not just the field it names.
        type(*dialog, "IDC_POS_X_3D", "5");
        listening().told.clear();
        press(*dialog, "IDC_SET_3D");
        Yx::SyncAll();
        EXPECT_THAT(listening().told, testing::ElementsAre(String(c.told))) << c.id;
        EXPECT_EQ(point->get(Yx::Point3d::Position), Vec3d<double>(1, 2, 3)) << c.id;
        // Reads the fields anew, which clears the refused value and the typed move before the next
        // case.
        press(*dialog, "IDC_GET_3D");
    }
    // With nothing else changed, the same move is now accepted.
    type(*dialog, "IDC_POS_X_3D", "5");
    listening().told.clear();
    press(*dialog, "IDC_SET_3D");
    Yx::SyncAll();
    EXPECT_TRUE(listening().told.empty());
    EXPECT_EQ(point->get(Yx::Point3d::Position), Vec3d<double>(5, 2, 3));
}

// A square of side 2 around its position, with a triangular hole, all at z = 3. Each call makes a
// new plane, so a test can also use one as the untouched original to compare with.
SmartPtr<Yx::PlaneEx> planeAroundOneTwoThree()
{
    auto plane = make<Yx::PlaneEx>();
    plane->set(Yx::PlaneEx::Position, {1, 2, 3});
    plane->set(Yx::PlaneEx::Outline, {{0, 1, 3}, {2, 1, 3}, {2, 3, 3}, {0, 3, 3}});
    plane->set(Yx::PlaneEx::Holes, {{{0.5, 1.5, 3}, {1, 1.5, 3}, {1, 2, 3}}});
    return plane;
}

void expectNear(const Yx::Polygon3d& polygon, const Yx::Polygon3d& expected)
{
    // Unequal sizes end this function before the loop reads past the shorter polygon, but they do
    // not end the test that called it.
    ASSERT_EQ(polygon.size(), expected.size());
    for (size_t i = 0; i < polygon.size(); ++i)
        EXPECT_LT((polygon[i] - expected[i]).length(), 1e-9) << i;
}

TEST_F(TransformDialog, AnExtendedPlaneStaysPutOnAnUnchangedApplyAndTakesATypedMoveAndTurnWhichInitialRestores)
{
    const auto plane = add(planeAroundOneTwoThree());
    Yx::SyncAll();
    context->setModified(false);
    const auto dialog = open<_3DlgTransformProperties>(dynamicCast<_3Transform>(view.nodeOf(plane)));
    EXPECT_EQ(
        (QStringList{shown(*dialog, "IDC_POS_X_3D"), shown(*dialog, "IDC_POS_Y_3D"), shown(*dialog, "IDC_POS_Z_3D")}),
        (QStringList{"1", "2", "3"}));
    // The opening values are applied as they are, which must neither move the plane nor mark the
    // model as changed.
    press(*dialog, "IDC_SET_3D");
    Yx::SyncAll();
    EXPECT_EQ(plane->get(Yx::PlaneEx::Position), Vec3d<double>(1, 2, 3));
    EXPECT_FALSE(context->isModified());

    type(*dialog, "IDC_POS_X_3D", "2");
    type(*dialog, "IDC_ANGLE_Z_3D", "90");
    // Pressed twice, as Apply and then OK would: the turn is of the plane that the page read.
    press(*dialog, "IDC_SET_3D");
    Yx::SyncAll();
    press(*dialog, "IDC_SET_3D");
    Yx::SyncAll();
    EXPECT_TRUE(context->isModified());
    EXPECT_LT((plane->get(Yx::PlaneEx::Position) - Vec3d<double>(2, 2, 3)).length(), 1e-9);
    // Each corner turns about the old position and then moves with it. The corner 0, 1 lies at -1,
    // -1 from 1, 2. A quarter turn makes that 1, -1, and from the new position 2, 2 this is 3, 1.
    // Turning again on the second press would have put the corners elsewhere.
    expectNear(plane->get(Yx::PlaneEx::Outline), {{3, 1, 3}, {3, 3, 3}, {1, 3, 3}, {1, 1, 3}});
    // The hole takes the same way: 0.5, 1.5 lies at -0.5, -0.5 from the position, which turns to
    // 0.5, -0.5 and lands on 2.5, 1.5.
    expectNear(plane->get(Yx::PlaneEx::Holes).at(0), {{2.5, 1.5, 3}, {2.5, 2, 3}, {2, 2, 3}});
    EXPECT_LT((plane->get(Yx::PlaneEx::Normal) - Vec3d<double>(0, 0, 1)).length(), 1e-9);
    // The view shows the plane where it now is.
    view.lookAt({2, 2, 20}, {2, 2, 3});
    // The point lies within the moved square, clear of the hole, and outside the old square, which
    // ended at x = 2.
    EXPECT_FALSE(isBlack(view.colorAt({2.8f, 1.2f, 3})));
    press(*dialog, "IDC_GET_3D");
    EXPECT_EQ(shown(*dialog, "IDC_POS_X_3D"), "2");
    // The turn is now part of the outline and the plane keeps no angle of its own, so a new read
    // starts from 0.
    EXPECT_EQ(shown(*dialog, "IDC_ANGLE_Z_3D"), "0");
    // The new outline has the plane's nodes made anew; the page follows them.
    EXPECT_EQ(dialog->page<_3DlgTransform>()->getObject(), view.nodeOf(plane));

    press(*dialog, "IDC_INITIAL_3D");
    Yx::SyncAll();
    EXPECT_EQ(plane->get(Yx::PlaneEx::Position), Vec3d<double>(1, 2, 3));
    // Compared exactly and not with expectNear: turning the outline back could leave rounding in
    // it, whereas the kept values return as they were.
    EXPECT_EQ(plane->get(Yx::PlaneEx::Outline), planeAroundOneTwoThree()->get(Yx::PlaneEx::Outline));
    EXPECT_EQ(shown(*dialog, "IDC_POS_X_3D"), "1");
}

TEST_F(TransformDialog, AMovedExtendedPlaneShowsItsGlobalPlaceUnderAMovedFolder)
{
    folder->setDTrafoOut(Mat4d<double>::translation({10, 0, 0}));
    const auto plane = add(planeAroundOneTwoThree(), folder.get());
    Yx::SyncAll();
    const auto dialog = open<_3DlgTransformProperties>(dynamicCast<_3Transform>(view.nodeOf(plane)));
    type(*dialog, "IDC_POS_X_3D", "2");
    press(*dialog, "IDC_SET_3D");
    Yx::SyncAll();
    dialog->page<_3DlgTransform>()->control<QCheckBox>("IDC_GLOBAL_COORD_3D")->click();
    // The place within the folder is 2 and the folder is shifted by 10, so the global value is 12.
    // The read has to use the plane's place after the move; the one from the opening would give
    // 11.
    EXPECT_EQ(shown(*dialog, "IDC_POS_X_3D"), "12");
}

// Both ways of importing the same site are tried. With a project cloud the stations share one set
// of points, so moving one alone would tear them from it. With points of its own a scan can move
// freely.
TEST_F(TransformDialog, AStationOfAProjectCloudRefusesToMoveAloneWhileAScanWithItsOwnPointsMoves)
{
    for (const bool project : {true, false}) {
        const auto site = Yx::importSampleSite(*context, {.points = 3'000, .stations = 2}, {.projectCloud = project});
        const auto station = site->collect<Yx::PtSetObject>().at(0);
        const Mat4d<double> placed = *station->getDTrafoOut();
        // The cloud's own placement is noted besides the station's, as a refused move must leave
        // both alone.
        const Mat4d<double> cloudPlaced = station->getDataBase()->getTrafoToGlobal();
        const auto dialog = open<_3DlgTransformProperties>(dynamicCast<_3Transform>(view.nodeOf(station)));
        listening().told.clear();
        // An Apply without a change raises no message even on a station that may not move, so
        // closing the dialog with OK stays possible.
        press(*dialog, "IDC_SET_3D");
        EXPECT_TRUE(listening().told.empty()) << project;
        // QString::number writes six significant digits by default, so the close comparison below
        // holds as long as the shifted place needs no more than that.
        type(*dialog, "IDC_POS_X_3D", QString::number(placed.getTranslation().x + 5));
        press(*dialog, "IDC_SET_3D");
        Yx::SyncAll();
        if (project) {
            EXPECT_THAT(listening().told,
                        testing::ElementsAre(String("Position: a station of a project cloud shares its points with the "
                                                    "other stations and is placed only with them, by their folder.")));
            EXPECT_EQ(*station->getDTrafoOut(), placed);
            EXPECT_EQ(station->getDataBase()->getTrafoToGlobal(), cloudPlaced);
        } else {
            EXPECT_TRUE(listening().told.empty());
            EXPECT_NEAR(station->getDTrafoOut()->getTranslation().x, placed.getTranslation().x + 5, 1e-9);
        }
        // The site is taken out before the next round imports another, so that both rounds start
        // from the same model.
        site->remove();
        Yx::SyncAll();
    }
}

// No camera is needed here: the row is hidden by an option of the dialog, so the folder's node
// will do.
TEST_F(TransformDialog, ACameraShowsNoScaleRow)
{
    auto dialog = make<_3DlgTransformProperties>();
    // Built by hand instead of through open, because the option has to be set before
    // ensureInitialised sets up the page.
    dialog->setOption("showScaling", false);
    dialog->setObject(view.nodeOf(folder));
    dialog->ensureInitialised();
    for (const char* id : {"IDC_SCALEX", "IDC_SCALESLIDER", "IDC_STATIC_SCALE"})
        EXPECT_TRUE(dialog->page<_3DlgTransform>()->control(id)->isHidden()) << id;
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

// The layer is chosen by a name that the model does not know yet. Applying has to create it, give
// it to the folder and to all below, and do so in the model as well as in the view.
TEST_F(TransformDialog, TheGeneralPageNamesTheNodeAndGivesItsLayerToAllBelowIt)
{
    context->setModified(false);
    const auto dialog = openOnFolder();
    const auto node = view.nodeOf(folder);
    auto* general = dialog->page<_3DlgTransformProps>();
    auto* layer = general->control<QComboBox>("IDC_LAYER3COMBO");
    EXPECT_EQ(layer->currentText(), "none");
    // The text is typed into the combo box and not picked from its list, as there is no such layer
    // to pick so far.
    layer->setEditText("Pipes");
    general->control<QCheckBox>("IDC_ASSIGNTOCHILDRENCHECK_3D")->click();
    general->control<QLineEdit>("IDC_EDIT_GENERALEXT_NAME_3D")->setText("Rack");
    press(*dialog, "IDC_SET_3D");
    const int pipes = context->getLayerManager().getID("Pipes");
    // Asserted, because the comparisons below would also pass on objects without a layer if the
    // lookup had found none.
    ASSERT_NE(pipes, Yx::NoLayer);
    // The model's folder takes them, so that they are saved; the view's nodes follow.
    EXPECT_EQ(folder->getName(), "Rack");
    EXPECT_TRUE(context->isModified());
    EXPECT_EQ(node->getDisplayName(), "Rack");
    // The model's objects and the view's nodes are gone through separately, so a layer that
    // reached one side only is noticed, and the message names the class that was left out.
    for (const auto& below : folder->collect<Yx::Object>())
        EXPECT_EQ(below->getLayer(), pipes) << below->getClassType()->getName();
    for (const auto& below : node->collect<Yx::Object>())
        EXPECT_EQ(below->getLayer(), pipes) << below->getClassType()->getName();
    // The field is emptied without applying it, so the name shown after the read can only come
    // from the node or its object.
    general->control<QLineEdit>("IDC_EDIT_GENERALEXT_NAME_3D")->setText("");
    press(*dialog, "IDC_GET_3D");
    EXPECT_EQ(general->control<QLineEdit>("IDC_EDIT_GENERALEXT_NAME_3D")->text(), "Rack");
}

} // namespace
} // namespace Yx3d
