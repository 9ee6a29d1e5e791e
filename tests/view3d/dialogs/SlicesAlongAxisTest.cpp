// The dialog that makes a row of clipping boxes along an axis of one box.

#include "model/ClippingBox.h"
#include "model/RootObject.h"
#include "support/DialogInView.h"
#include "view3d/dialogs/DlgCreateSlicesAlongAxis.h"

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace Yx3d {
namespace {

using Dialog = DlgCreateSlicesAlongAxis;

// Each test starts with one clipping box named "Cut" in the folder of clipping boxes. Its scale of
// 2 along Z is the height from which the expected spacings follow: 1.1 * 2 = 2.2 between origins,
// and 2.2 - 2 = 0.2 between boxes.
class SlicesAlongAxis : public DialogInView {
protected:
    SlicesAlongAxis()
    {
        view.lookAt({0, -20, 0});
        box->setName("Cut");
        box->setDTrafoOut(Mat4d<double>::scaling({1, 1, 2}));
        add(box, folder.get());
        Yx::SyncAll();
    }

    SmartPtr<Dialog> openOnBox()
    {
        // The box is handed over before the dialog is initialised, so that the first spacing can
        // be worked out from it. A dialog without a box starts with a spacing of 1 instead.
        auto dialog = make<Dialog>();
        dialog->setSelectedClippingBox(box);
        dialog->ensureInitialised();
        return dialog;
    }

    static QString textOf(const Dialog& dialog, const char* id) { return dialog.control<QLineEdit>(id)->text(); }
    static QString pictureOf(const Dialog& dialog, const char* id)
    {
        // The label carries the name of its picture as a property, so the tests compare names and
        // not pixels.
        return dialog.control<QLabel>(id)->property("resource").toString();
    }
    static void click(const Dialog& dialog, const char* id)
    {
        // QAbstractButton is the common base of push buttons, check boxes and radio buttons, so
        // one helper serves them all.
        QTest::mouseClick(dialog.control<QAbstractButton>(id), Qt::LeftButton);
    }

    // Holds just the box once the constructor is done. In the tests a child count of 1 therefore
    // means that no row was made, and 2 that one was.
    SmartPtr<Yx::Transform> folder = model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true);
    SmartPtr<Yx::ClippingBox> box = make<Yx::ClippingBox>();
};

TEST_F(SlicesAlongAxis, StartsOnTheZAxisPositiveWithOriginsOnePointOneBoxHeightsApartAndTwoPreviews)
{
    const auto dialog = openOnBox();
    EXPECT_EQ(textOf(*dialog, "IDC_SPACE_BETWEEN_SLICES"), "2.2");
    EXPECT_EQ(textOf(*dialog, "IDC_NUMBER_SLICES"), "2");
    EXPECT_EQ(dialog->control<QComboBox>("IDC_COMBO_DIST_BETWEEN_SLICES")->currentText(), "Space between box origins");
    EXPECT_TRUE(dialog->control<QRadioButton>("IDC_Z_AXIS")->isChecked());
    EXPECT_FALSE(dialog->control<QRadioButton>("IDC_X_AXIS")->isChecked());
    EXPECT_TRUE(dialog->control<QCheckBox>("IDC_POSITIVE_AXIS")->isChecked());
    EXPECT_EQ(pictureOf(*dialog, "IDC_ICON_AXIS_BOX"), "IDI_ICON_POSITIVE_Z_AXIS");
    EXPECT_EQ(pictureOf(*dialog, "IDC_ICON_DISTANCE"), "IDI_ICON_DIST_BETWEEN_BOXORIGIN");
    EXPECT_EQ(dialog->control<QLabel>("IDC_LENGTH_UNIT")->text(), "[m]");
    ASSERT_EQ(dialog->getPreview().getBoxes().size(), 2u);
    // The previews leave out the box the row starts from: the first lies one spacing away and the
    // second, at index 1, two, so 2 * 2.2 = 4.4.
    EXPECT_NEAR(dialog->getPreview().getBoxes()[1]->getDTrafoOut()->getTranslation().z, 4.4, 1e-9);
    EXPECT_FALSE(dialog->control<QCheckBox>("IDC_DISABLE_CLIPPING_TEMP")->isChecked());
}

TEST_F(SlicesAlongAxis, TheSpacingTurnsIntoTheGapBetweenBoxesAndBack)
{
    const auto dialog = openOnBox();
    auto* mode = dialog->control<QComboBox>("IDC_COMBO_DIST_BETWEEN_SLICES");
    // Index 0 measures the gap between boxes, index 1 the distance between origins. Switching
    // converts the figure, 2.2 - 2 = 0.2, and must leave the boxes where they are.
    mode->setCurrentIndex(0);
    EXPECT_EQ(textOf(*dialog, "IDC_SPACE_BETWEEN_SLICES"), "0.2");
    EXPECT_EQ(pictureOf(*dialog, "IDC_ICON_DISTANCE"), "IDI_ICON_DIST_BETWEEN_BOXES");
    EXPECT_NEAR(dialog->getPreview().getBoxes()[0]->getDTrafoOut()->getTranslation().z, 2.2, 1e-9) << "the same boxes";
    EXPECT_NEAR(dialog->getSpaceBetweenSlice(), 0.2, 1e-12);
    mode->setCurrentIndex(1);
    EXPECT_EQ(textOf(*dialog, "IDC_SPACE_BETWEEN_SLICES"), "2.2");
}

TEST_F(SlicesAlongAxis, WithoutADirectionTheSettingsAndOkAreOffAndNothingIsShown)
{
    const auto dialog = openOnBox();
    // The positive direction starts checked, so this click takes it away and leaves neither
    // chosen, which getSign() gives as 0.
    click(*dialog, "IDC_POSITIVE_AXIS");
    EXPECT_EQ(dialog->getSign(), 0);
    EXPECT_TRUE(dialog->getPreview().getBoxes().empty());
    EXPECT_EQ(pictureOf(*dialog, "IDC_ICON_AXIS_BOX"), "IDI_ICON_NO_AXIS");
    for (const char* id : {"IDOK", "IDC_NUMBER_SLICES", "IDC_SPACE_BETWEEN_SLICES", "IDC_COMBO_DIST_BETWEEN_SLICES"})
        EXPECT_FALSE(dialog->control(id)->isEnabled()) << id;
    // Choosing the other direction brings the settings back; the row now runs the other way, with
    // its first box at -2.2.
    click(*dialog, "IDC_NEGATIVE_AXIS");
    EXPECT_TRUE(dialog->control("IDOK")->isEnabled());
    EXPECT_EQ(pictureOf(*dialog, "IDC_ICON_AXIS_BOX"), "IDI_ICON_NEGATIVE_Z_AXIS");
    ASSERT_EQ(dialog->getPreview().getBoxes().size(), 2u);
    EXPECT_NEAR(dialog->getPreview().getBoxes()[0]->getDTrafoOut()->getTranslation().z, -2.2, 1e-9);
}

TEST_F(SlicesAlongAxis, TheNumberStepsButNeverBelowOneAndTypingFollowsEachKey)
{
    const auto dialog = openOnBox();
    QTest::mouseClick(dialog->control<QWidget>("IDC_NUMBER_SLICES_SPIN_DOWN"), Qt::LeftButton);
    // The count starts at 2, so the first click reaches 1 and this second one must have no effect.
    QTest::mouseClick(dialog->control<QWidget>("IDC_NUMBER_SLICES_SPIN_DOWN"), Qt::LeftButton);
    EXPECT_EQ(dialog->getNumberOfSlices(), 1);
    EXPECT_EQ(dialog->getPreview().getBoxes().size(), 1u);
    auto* number = dialog->control<QLineEdit>("IDC_NUMBER_SLICES");
    // Selected first, so that the key replaces the old number; otherwise the digit would be added
    // to the 1 already there.
    number->selectAll();
    QTest::keyClicks(number, "4");
    EXPECT_EQ(dialog->getPreview().getBoxes().size(), 4u);
    QTest::mouseClick(dialog->control<QWidget>("IDC_SPACE_BETWEEN_SLICES_SPIN_UP"), Qt::LeftButton);
    EXPECT_EQ(textOf(*dialog, "IDC_SPACE_BETWEEN_SLICES"), "2.3");
    // The box at index 3 is the fourth, so it lies four spacings away: 4 * 2.3 = 9.2. This shows
    // that both the typed count and the stepped spacing have reached the preview.
    EXPECT_NEAR(dialog->getPreview().getBoxes()[3]->getDTrafoOut()->getTranslation().z, 4 * 2.3, 1e-9);
}

TEST_F(SlicesAlongAxis, OkMakesTheBoxesWhereThePreviewWasAndSwitchesClippingOn)
{
    const auto dialog = openOnBox();
    // Clipping is switched off first, so that finding it on after OK proves that OK did it.
    click(*dialog, "IDC_DISABLE_CLIPPING_TEMP");
    EXPECT_FALSE(app->get(Yx::AppInterface::GlobalClipping));
    // The matrices are copied before OK, so the comparison does not depend on the preview still
    // being there afterwards.
    std::vector<Mat4d<double>> previewed;
    for (const auto& shown : dialog->getPreview().getBoxes())
        previewed.push_back(*shown->getDTrafoOut());

    box->request(Yx::Message::Selected);
    Yx::SyncAll();
    const auto shown = view.nodeOf(box);
    // Makes sure the box is highlighted to begin with; without this the later check would pass
    // even if OK did nothing about it.
    ASSERT_TRUE(shown && shown->getHighlightedFlg());

    click(*dialog, "IDOK");
    EXPECT_TRUE(app->get(Yx::AppInterface::GlobalClipping));
    // The box the row starts from no longer looks chosen.
    Yx::SyncAll();
    EXPECT_FALSE(shown->getHighlightedFlg());
    const auto row = dynamicCast<Yx::ClippingBoxContainer>(folder->findChild("MultipleClippingBoxes"));
    ASSERT_TRUE(row);
    const auto made = row->getChildren();
    ASSERT_EQ(made.size(), previewed.size());
    // The made boxes sit one level deeper, inside the row's container. Taking their transformation
    // up to the folder includes the container's own, which makes them comparable with the
    // previewed ones.
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i]->calcTrafoTo(folder.get()), previewed[i]);
}

TEST_F(SlicesAlongAxis, TheRowOfABoxWithoutANameIsNamedAsTheTreeShowsTheBoxAndACountOfNoneIsRefused)
{
    box->setName("");
    const auto dialog = openOnBox();
    // Shown because the test later asks whether the dialog is still visible after a refused OK.
    dialog->show();
    auto* number = dialog->control<QLineEdit>("IDC_NUMBER_SLICES");
    number->selectAll();
    QTest::keyClicks(number, "0");
    EXPECT_TRUE(dialog->getPreview().getBoxes().empty());
    EXPECT_TRUE(listening().told.empty()) << "typing is not refused";
    click(*dialog, "IDOK");
    EXPECT_TRUE(dialog->isVisible());
    // Stops here if nothing was told, as the next line reads the first entry.
    ASSERT_EQ(listening().told.size(), 1u);
    EXPECT_EQ(listening().told[0],
              "Number of Clipping Boxes along an axis: please enter a whole number from 1 to 32767.");
    EXPECT_EQ(folder->getNumChildren(), 1u);

    // Carries on in the same dialog: after the refusal it must still take a corrected number.
    number->selectAll();
    QTest::keyClicks(number, "2");
    click(*dialog, "IDOK");
    const auto row = dynamicCast<Yx::ClippingBoxContainer>(folder->findChild("MultipleClippingBoxes"));
    ASSERT_TRUE(row);
    std::vector<std::string> names;
    for (const auto& made : row->getChildren())
        names.push_back(made->getName().utf8());
    const std::string shown = box->getDisplayName().utf8();
    // The numbering starts at 1 and follows the name shown for the box, which stands in for the
    // empty one.
    EXPECT_EQ(names, std::vector<std::string>({shown + " +1", shown + " +2"}));
}

// A row that cannot be made or drawn is refused by the field's name, with its bounds written out, and makes nothing;
// typing it shows no preview of millions of boxes.
TEST_F(SlicesAlongAxis, ARowOfTooManyBoxesOrReachingBeyondWhatIsDrawnIsRefusedByTheFieldsName)
{
    // The bound on the spacing depends on the count, as the last box may lie at most 1e18 away:
    // 1e18 / 2 = 5e17 for two boxes, 1e18 / 4 = 2.5e17 for four. So -3e17 is refused with four
    // boxes, whose last would lie at -1.2e18. The unfinished "1e" is no number, so its refusal
    // names no bounds.
    const struct {
        const char* number;
        const char* spacing;
        const char* told;
    } rows[] = {
        {"2000000000", "2.2", "Number of Clipping Boxes along an axis: please enter a whole number from 1 to 32767."},
        {"32768", "2.2", "Number of Clipping Boxes along an axis: please enter a whole number from 1 to 32767."},
        {"2", "1e300",
         "Space between box origins: please enter a number from -500000000000000000 to "
         "500000000000000000."},
        {"4", "-3e17",
         "Space between box origins: please enter a number from -250000000000000000 to "
         "250000000000000000."},
        {"2", "1e", "Space between box origins: please enter a number."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.number << " boxes, " << row.spacing << " apart");
        listening().told.clear();
        const auto dialog = openOnBox();
        dialog->show();
        // The count is typed before the spacing, key by key, so the preview also passes through
        // each half-typed state.
        for (const auto& [id, text] :
             {std::pair{"IDC_NUMBER_SLICES", row.number}, {"IDC_SPACE_BETWEEN_SLICES", row.spacing}}) {
            auto* edit = dialog->control<QLineEdit>(id);
            edit->selectAll();
            QTest::keyClicks(edit, text);
        }
        // Four is the largest acceptable count among the rows. The counts beyond 32767 must not
        // reach the preview as that many boxes.
        EXPECT_LE(dialog->getPreview().getBoxes().size(), 4u);
        EXPECT_THAT(listening().told, testing::IsEmpty()) << "typing is not refused";
        // The preview follows each key but must not rewrite the field under the user's hands.
        EXPECT_EQ(dialog->control<QLineEdit>("IDC_SPACE_BETWEEN_SLICES")->text(), row.spacing);
        listening().told.clear();
        click(*dialog, "IDOK");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_THAT(listening().told, testing::ElementsAre(String(row.told)));
        EXPECT_EQ(folder->getNumChildren(), 1u);
        dialog->closeWindow();
    }
    // At the bound the row is made.
    const auto dialog = openOnBox();
    dialog->show();
    auto* spacing = dialog->control<QLineEdit>("IDC_SPACE_BETWEEN_SLICES");
    spacing->selectAll();
    // Two boxes at 5e17 put the last at 1e18, exactly on the limit, which still counts as allowed.
    QTest::keyClicks(spacing, "5e17");
    listening().told.clear();
    click(*dialog, "IDOK");
    EXPECT_THAT(listening().told, testing::IsEmpty());
    EXPECT_EQ(folder->getNumChildren(), 2u);
}

TEST_F(SlicesAlongAxis, CancelLeavesClippingAsTheBoxLeftItAndMakesNothing)
{
    {
        // The block gives up the test's hold on the dialog before clipping is checked, so the
        // check also covers what happens as it goes away.
        const auto dialog = openOnBox();
        click(*dialog, "IDC_DISABLE_CLIPPING_TEMP");
        click(*dialog, "IDCANCEL");
    }
    // Cancel does not undo the check box: clipping was switched off by it and stays off.
    EXPECT_FALSE(app->get(Yx::AppInterface::GlobalClipping));
    EXPECT_EQ(folder->getNumChildren(), 1u);
}

TEST_F(SlicesAlongAxis, WithoutABoxNothingIsShownAndOkStaysOpen)
{
    const auto dialog = open<Dialog>();
    // There is no box height to multiply by 1.1, so the spacing falls back to 1.
    EXPECT_EQ(textOf(*dialog, "IDC_SPACE_BETWEEN_SLICES"), "1");
    EXPECT_TRUE(dialog->getPreview().getBoxes().empty());
    dialog->show();
    // With no box to start a row from, OK must leave the dialog open.
    click(*dialog, "IDOK");
    EXPECT_TRUE(dialog->isVisible());
    dialog->closeWindow();
}

} // namespace
} // namespace Yx3d
