// The distance grid's dialog: its placement and its size.

#include "support/DialogInView.h"
#include "view3d/dialogs/_3DlgDistanceGrid.h"
#include "view3d/dialogs/_3DlgTransform.h"
#include "view3d/grid/_3DistanceGrid.h"

#include <gmock/gmock.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace Yx3d {
namespace {

using DistanceGridDialog = DialogInView;

TEST_F(DistanceGridDialog, TakesSizesUpTo200AndRefusesOthersByName)
{
    const auto grid = view.addNode(make<_3DistanceGrid>());
    // Ten is none of the sizes typed below, so finding it in the field shows that the page was
    // filled from the grid.
    grid->setDimension(10);
    const auto dialog = open<_3DlgDistanceGrid>(grid);
    // Index 1 is the tab that holds the size. Its page has no window until the tab is visited, as
    // the next test checks, so it has to be brought up before its controls are looked up.
    dialog->getSheet()->setCurrentIndex(1);
    dialog->page<_3DlgDistanceGridProps>()->ensureInitialised();
    auto* size = dialog->page<_3DlgDistanceGridProps>()->control<QLineEdit>("IDC_GRIDSIZE");
    EXPECT_EQ(size->text(), "10");
    EXPECT_EQ(dialog->page<_3DlgDistanceGridProps>()->control<QLabel>("IDC_UNIT")->text(), "[m]");
    // The rows share one dialog and one grid, so their order matters: 200 is taken first, and 0,
    // 201 and 500 must each leave that 200 in place. The closing 7 shows that a refusal does not
    // block the next good value.
    for (const auto& [typed, kept, refused] :
         {std::tuple{"200", 200, false}, {"0", 200, true}, {"201", 200, true}, {"500", 200, true}, {"7", 7, false}}) {
        listening().told.clear();
        size->setText(typed);
        QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
        EXPECT_EQ(grid->getDimension(), kept) << typed;
        if (refused)
            EXPECT_THAT(listening().told,
                        testing::ElementsAre(String("Grid size: please enter a whole number from 1 to 200.")))
                << typed;
        else
            EXPECT_TRUE(listening().told.empty()) << typed;
    }
    // Typed as the user types it, a sign stays in the field and is refused as well.
    size->selectAll();
    // Key events pass through a validator if the field has one, whereas setText would bypass it.
    QTest::keyClicks(size, "-5");
    EXPECT_EQ(size->text(), "-5");
    listening().told.clear();
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    // The 7 taken by the last row of the loop is still there.
    EXPECT_EQ(grid->getDimension(), 7);
    EXPECT_THAT(listening().told,
                testing::ElementsAre(String("Grid size: please enter a whole number from 1 to 200.")));
}

TEST_F(DistanceGridDialog, BeforeThePropertiesTabIsShownApplyWritesOnlyThePlacement)
{
    const auto grid = view.addNode(make<_3DistanceGrid>());
    grid->setDimension(10);
    const auto dialog = open<_3DlgDistanceGrid>(grid);
    EXPECT_FALSE(dialog->page<_3DlgDistanceGridProps>()->isWindowCreated());
    dialog->page<_3DlgTransform>()->control<QLineEdit>("IDC_POS_X_3D")->setText("3");
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(grid->getTrafoOut().getTranslation().x, 3);
    // The page with the size was never created, so Apply has nothing typed there to write and the
    // 10 must survive.
    EXPECT_EQ(grid->getDimension(), 10);
}

} // namespace
} // namespace Yx3d
