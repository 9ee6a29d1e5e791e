// The grid's properties: style and ranges, placement and what shows.

#include "model/ModelContext.h"
#include "model/Transform.h"
#include "support/DialogInView.h"
#include "ui/Widgets.h"
#include "view3d/dialogs/_3DlgGridProperties.h"
#include "view3d/grid/_3BasicGridStyle.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/grid/_3GridContainers.h"
#include "view3d/scene/_3Transform.h"

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <functional>
#include <numbers>

namespace Yx3d {
namespace {

using A = _3GridAttrContainer;

/// Counts the changes of the attributes it observes.
class ChangeCounter : public Yx::Observer {
public:
    Yx::ExecReturn changedNotify(const Yx::Notification&) override
    {
        ++count;
        return Yx::ExecReturn::Done;
    }
    // Atomic, so a notification may arrive on a different thread from the one that reads the
    // count.
    std::atomic<int> count = 0;
};

class GridDialog : public DialogInView {
protected:
    // Makes the view's own grid on the first call and returns it. The write lock covers only the
    // lookup, so it is no longer held when the caller uses the reference or opens a dialog.
    _3Grid& defaultGrid()
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        return *_3Grid::getDefaultInstance(&view.scene(), true);
    }

    // A grid that is added as a node of its own, in contrast to the view's default one. It is
    // initialised as a new object before the view gets it.
    SmartPtr<_3Grid> otherGrid()
    {
        auto grid = make<_3Grid>();
        grid->init(CreateType::New, nullptr);
        return view.addNode(grid);
    }

    static QStringList tabsOf(const _3DlgGridProperties& dialog)
    {
        QStringList tabs;
        for (int index = 0; index < dialog.getSheet()->count(); ++index)
            tabs << dialog.getSheet()->tabText(index);
        return tabs;
    }
    static QString text(const _3DlgGridProperties& dialog, const char* id)
    {
        return dialog.control<QLineEdit>(id)->text();
    }
    // Index 0 is Polar and 1 is Regular. Qt emits activated only when a user picks an entry, not
    // on setCurrentIndex, so the signal is sent by hand to make the dialog react as it would to a
    // real choice.
    static void chooseStyle(const _3DlgGridProperties& dialog, int index)
    {
        auto* combo = dialog.control<QComboBox>("IDC_GRID_STYLE");
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }
};

// The two grids differ in who owns them: the default one belongs to the view, the other is an
// ordinary node, and only the latter gets the General tab.
TEST_F(GridDialog, TheViewsGridHasThreeTabsAndAnyOtherAGeneralOneBesides)
{
    const auto first = open<_3DlgGridProperties>(&defaultGrid());
    EXPECT_EQ(tabsOf(*first), (QStringList{"Grid", "Transformation", "Display Options"}));
    const auto second = open<_3DlgGridProperties>(otherGrid());
    EXPECT_EQ(tabsOf(*second), (QStringList{"Grid", "Transformation", "Display Options", "General"}));
}

TEST_F(GridDialog, PolarComesBeforeRegularAndTheStyleIsFoundInAnyCase)
{
    _3Grid& grid = defaultGrid();
    // The registered name in lower case. The dialog still has to find Regular at index 1, and
    // Apply then replaces the stored spelling.
    grid.getGridAttrContainer()->set(A::GridStyle, String("_3rastergridstyle"));
    const auto dialog = open<_3DlgGridProperties>(&grid);
    auto* combo = dialog->control<QComboBox>("IDC_GRID_STYLE");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Polar");
    EXPECT_EQ(combo->itemText(1), "Regular");
    EXPECT_EQ(combo->currentIndex(), 1);
    // The next apply writes the registered spelling.
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_EQ(grid.getGridAttrContainer()->get(A::GridStyle), "_3RasterGridStyle");
}

TEST_F(GridDialog, EachStyleKeepsItsTypedTextsAndItsUnits)
{
    _3Grid& grid = defaultGrid();
    const auto dialog = open<_3DlgGridProperties>(&grid);
    // Goes from Regular to Polar, back and to Polar again. The -7 typed under Regular must not
    // show under Polar, whose range has its own texts, and must return with Regular; the 8 typed
    // under Polar has to survive in the same way.
    chooseStyle(*dialog, 1);
    dialog->control<QLineEdit>("IDC_GRID_XFROM")->setText("-7");
    chooseStyle(*dialog, 0);
    EXPECT_EQ(text(*dialog, "IDC_GRID_XFROM"), "0");
    EXPECT_EQ(text(*dialog, "IDC_GRID_YTO"), "360");
    // Under Polar the second axis is an angle running to 360, so its label changes to the angle
    // unit, while the first axis remains a length in metres.
    EXPECT_EQ(dialog->control<QLabel>("IDC_UNIT_4125")->text(),
              Yx::toQt(Yx::AngleConverterOnUsage(Yx::LengthUsage::Main).getUnitAbbrev(true)));
    EXPECT_EQ(dialog->control<QLabel>("IDC_UNIT_4122")->text(), "[m]");
    dialog->control<QLineEdit>("IDC_GRID_XTO")->setText("8");
    chooseStyle(*dialog, 1);
    EXPECT_EQ(text(*dialog, "IDC_GRID_XFROM"), "-7");
    chooseStyle(*dialog, 0);
    EXPECT_EQ(text(*dialog, "IDC_GRID_XTO"), "8");
}

TEST_F(GridDialog, TheArrowsAddATenthOrWithShiftAWhole)
{
    const auto dialog = open<_3DlgGridProperties>(&defaultGrid());
    // From -5 the plain arrow gives -4.9, Shift adds a whole to make -3.9, and the down arrow
    // takes a tenth to reach -4. That last text must carry neither a decimal nor a rounding
    // remainder.
    dialog->control<QLineEdit>("IDC_GRID_XFROM")->setText("-5");
    QTest::mouseClick(dialog->control<QWidget>("IDC_SPIN_4136_UP"), Qt::LeftButton);
    EXPECT_EQ(text(*dialog, "IDC_GRID_XFROM"), "-4.9");
    QTest::mouseClick(dialog->control<QWidget>("IDC_SPIN_4136_UP"), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(text(*dialog, "IDC_GRID_XFROM"), "-3.9");
    QTest::mouseClick(dialog->control<QWidget>("IDC_SPIN_4136_DOWN"), Qt::LeftButton);
    EXPECT_EQ(text(*dialog, "IDC_GRID_XFROM"), "-4");
}

TEST_F(GridDialog, AnUncheckedItemClearsOnlyItsBitAndAnUnchangedApplyWritesNothing)
{
    _3Grid& grid = defaultGrid();
    A& attributes = *grid.getGridAttrContainer();
    attributes.set(A::GridFlags, int(GridFlag::PrimaryX | GridFlag::PrimaryY | GridFlag::LabelsX));
    // Read back instead of repeating the three flags, so the comparison at the end starts from
    // what the grid really holds.
    const int before = attributes.get(A::GridFlags);
    const auto dialog = open<_3DlgGridProperties>(&grid);

    // Observed only once the dialog is open, so that changes made while opening it are not
    // counted.
    const auto counter = make<ChangeCounter>();
    for (Yx::Token token = 1; token <= 10; ++token)
        attributes.getAttr(token)->addObserver(counter);
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    // Waits for outstanding work before counting; a notification still under way would otherwise
    // be missed and the zero would prove nothing.
    Yx::SyncAll();
    EXPECT_EQ(counter->count, 0);

    auto* list = dialog->control<QListWidget>("IDC_GRID_FLAGS");
    const auto items = list->findItems("Labels X", Qt::MatchExactly);
    // Stops the test if the item is missing, since the next line uses the first match.
    ASSERT_EQ(items.size(), 1);
    items[0]->setCheckState(Qt::Unchecked);
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    // Clearing one item must remove just the LabelsX bit. PrimaryX, PrimaryY and any other bit
    // held before have to stay.
    EXPECT_EQ(attributes.get(A::GridFlags), int(before & ~GridFlag::LabelsX));
}

TEST_F(GridDialog, ARangeTypedAndAppliedReachesTheGrid)
{
    _3Grid& grid = defaultGrid();
    const auto dialog = open<_3DlgGridProperties>(&grid);
    chooseStyle(*dialog, 1);
    dialog->control<QLineEdit>("IDC_GRID_XFROM")->setText("-2");
    dialog->control<QLineEdit>("IDC_GRID_YRESOLUTION")->setText("0.5");
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    const A& attributes = *grid.getGridAttrContainer();
    // The start of the X range is stored in the x part of GridXScale, whereas the Y resolution is
    // the y part of a value that both axes share.
    EXPECT_EQ(attributes.get(A::GridXScale).x, -2);
    EXPECT_EQ(attributes.get(A::GridResolution).y, 0.5);
}

TEST_F(GridDialog, AZeroResolutionOrAPlaceOrNormalThatIsNoNumberIsRefusedByTheFieldsNameAndChangesNothing)
{
    _3Grid& grid = defaultGrid();
    const A& attributes = *grid.getGridAttrContainer();
    // The values before any case. Every refusal below must leave all of them as they are, not only
    // the one whose field was wrong.
    const auto resolution = attributes.get(A::GridResolution);
    const Vec3f normal = attributes.get(_3PlaneAttrContainer::Normal);
    const Vec3f position = attributes.get(_3PlaneAttrContainer::Position);
    // Covers each way a text can fail: zero or negative where a positive number is needed, a
    // direction without length, "nan", one number too many, one too few, and plain letters.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"IDC_GRID_XRESOLUTION", "0", "X resolution: please enter a number above 0."},
        {"IDC_GRID_YRESOLUTION", "-1", "Y resolution: please enter a number above 0."},
        {"IDC_3PROP_NORMAL", "0 0 0", "Normal: please enter a direction; 0 0 0 points nowhere."},
        {"IDC_3PROP_NORMAL", "nan 0 1", "Normal: please enter three numbers."},
        {"IDC_3PROP_NORMAL", "0 0 1 5", "Normal: please enter three numbers."},
        {"IDC_3PROP_POSITION", "1 2", "Position: please enter three numbers."},
        {"IDC_3PROP_ROTATION", "abc", "Rotation: please enter a number."},
    };
    for (const auto& [field, typed, sentence] : cases) {
        // A new dialog for each case, so that a refused text from one row does not stay in its
        // field and add a second message to the next. ElementsAre demands exactly one message.
        const auto dialog = open<_3DlgGridProperties>(&grid);
        listening().told.clear();
        dialog->control<QLineEdit>(field)->setText(typed);
        QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
        EXPECT_THAT(listening().told, testing::ElementsAre(String(sentence))) << field;
        EXPECT_EQ(attributes.get(A::GridResolution), resolution) << field;
        EXPECT_EQ(attributes.get(_3PlaneAttrContainer::Normal), normal) << field;
        EXPECT_EQ(attributes.get(_3PlaneAttrContainer::Position), position) << field;
    }
}

TEST_F(GridDialog, MovingAGridOfTheModelChangesTheModelAndMovingTheViewsOwnDoesNot)
{
    const auto folder = add(make<Yx::Transform>());
    auto grid = make<_3Grid>();
    grid->init(CreateType::New, nullptr);
    grid->setVisible(true);
    folder->addChild(grid);
    // Lets the views catch up with the model, because nodeOf below needs the node made for this
    // grid.
    Yx::SyncAll();
    struct Case {
        SmartPtr<Yx::Object> shown;
        bool changesModel;
    };
    // The same steps run on both grids: the node of one that lies in the model, and the view's
    // own, which is no part of it. Only the first may mark the model as modified.
    for (const Case& c : {Case{view.nodeOf(grid), true}, Case{&defaultGrid(), false}}) {
        const auto dialog = open<_3DlgGridProperties>(c.shown);
        // Cleared after the dialog is open, so that only what Apply does is measured.
        context->setModified(false);
        QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
        EXPECT_FALSE(context->isModified()) << "nothing was typed";
        dialog->control<QLineEdit>("IDC_3PROP_POSITION")->setText("0 0 2");
        QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
        EXPECT_EQ(context->isModified(), c.changesModel);
    }
    // The move reached the grid object that was put into the model, not just what the view
    // displays.
    EXPECT_EQ(grid->getGridAttrContainer()->get(_3PrimitiveAttrContainer::Position), Vec3f(0, 0, 2));
}

TEST_F(GridDialog, TogglingGlobalCoordinatesTwiceShowsTheStoredValuesAgain)
{
    const auto parent = make<_3Transform>();
    // The parent shifts its children by (10, 20, 30), so the grid's own position (1.25, 0, 0) is
    // (11.25, 20, 30) globally. These numbers are exact in single precision, so the texts can be
    // compared as they are.
    parent->getTransformData()->setTrafoOut(Mat4f::translation({10, 20, 30}));
    view.addNode(parent);
    auto grid = make<_3Grid>();
    grid->init(CreateType::New, nullptr);
    grid->getGridAttrContainer()->set(_3PrimitiveAttrContainer::Position, Vec3f(1.25f, 0, 0));
    {
        // The parent is already part of the view, so its children are changed under the scene's
        // write lock.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        grid->setVisible(true);
        parent->addChild(grid);
    }
    const auto dialog = open<_3DlgGridProperties>(grid);
    auto* position = dialog->control<QLineEdit>("IDC_3PROP_POSITION");
    // The dialog starts in global coordinates, so the first click switches to the grid's own
    // values and each further click switches back.
    EXPECT_EQ(position->text(), "11.25 20 30 ");
    auto* global = dialog->control<QCheckBox>("IDC_GLOBAL_COORD");
    global->click();
    EXPECT_EQ(position->text(), "1.25 0 0 ");
    global->click();
    EXPECT_EQ(position->text(), "11.25 20 30 ");
    global->click();
    EXPECT_EQ(position->text(), "1.25 0 0 ");
    // A normal typed in global coordinates loses the parent's translation.
    global->click();
    // A direction takes only the parent's turn, and here there is none, so 0 1 0 is stored
    // unchanged. Converted like a point, it would come out as (-10, -19, -30).
    dialog->control<QLineEdit>("IDC_3PROP_NORMAL")->setText("0 1 0");
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_EQ(grid->getGridAttrContainer()->get(_3PlaneAttrContainer::Normal), Vec3f(0, 1, 0));
    // The position still showed its global figures when Apply was clicked, so it has to be
    // converted back, or left alone, to remain at 1.25.
    EXPECT_EQ(grid->getGridAttrContainer()->get(_3PrimitiveAttrContainer::Position), Vec3f(1.25f, 0, 0));
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

TEST_F(GridDialog, AChosenLineColourIsWrittenInItsTextForm)
{
    _3Grid& grid = defaultGrid();
    // Stands in for the colour dialog, so the click returns a fixed colour without waiting for a
    // user.
    Yx::setColorChooser([](const QColor&) { return QColor(10, 200, 30); });
    const auto dialog = open<_3DlgGridProperties>(&grid);
    QTest::mouseClick(dialog->control<QPushButton>("IDC_GRID_YCOLOR"), Qt::LeftButton);
    // The chooser is set through a free function and not on the dialog, so it is reset right after
    // the click to keep it out of later tests.
    Yx::setColorChooser(nullptr);
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    EXPECT_EQ(grid.getGridAttrContainer()->get(A::GridYColor), "10, 200, 30");
    // The neighbouring colour guards against a button that writes to the wrong axis.
    EXPECT_NE(grid.getGridAttrContainer()->get(A::GridXColor), "10, 200, 30");
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

/// Level on Surface leaves a normal of (-0, -1e-17, 1) and a turn of a single-precision half circle.
TEST_F(GridDialog, TheFramesFiguresShowWithoutASignOnZeroOrSinglePrecisionNoiseAndAnUnchangedApplyKeepsThem)
{
    // Pi rounded to single precision is slightly too large: turned into degrees in double
    // precision it gives about 180.000005, and the field must still show 180.
    const float halfTurn = float(std::numbers::pi);
    struct Row {
        const char* field;
        std::function<void(A&)> set;
        const char* shown;
    };
    // Each row stores a value with a setter and names the text it must show. For example, 2.1f
    // widened to double is about 2.0999999, yet has to appear as 2.1, and a zero must not show a
    // minus sign.
    const Row rows[] = {
        {"IDC_3PROP_NORMAL", [](A& a) { a.set(_3PlaneAttrContainer::Normal, Vec3f(-0.0f, -1e-17f, 1)); }, "0 0 1 "},
        {"IDC_3PROP_NORMAL", [](A& a) { a.set(_3PlaneAttrContainer::Normal, Vec3f(0, -1, -0.0f)); }, "0 -1 0 "},
        {"IDC_3PROP_POSITION", [](A& a) { a.set(_3PrimitiveAttrContainer::Position, Vec3f(-1e-17f, 2.1f, -0.0f)); },
         "0 2.1 0 "},
        {"IDC_3PROP_ROTATION", [&](A& a) { a.set(A::Rotation, double(halfTurn)); }, "180"},
        {"IDC_3PROP_ROTATION", [](A& a) { a.set(A::Rotation, double(-1e-17f)); }, "0"},
    };
    for (const Row& row : rows) {
        // A fresh grid for each row, so that no value set by an earlier row is left in it.
        const auto grid = otherGrid();
        A& attributes = *grid->getGridAttrContainer();
        // Stored before the dialog opens, which fills its fields from it, and before the observers
        // are added, so this change is not counted.
        row.set(attributes);
        const auto dialog = open<_3DlgGridProperties>(grid);
        EXPECT_EQ(text(*dialog, row.field).toStdString(), row.shown) << row.field;

        const auto counter = make<ChangeCounter>();
        // Tokens 1 to 10 are tried in turn, and those for which there is no attribute are passed
        // over.
        for (Yx::Token token = 1; token <= 10; ++token)
            if (const auto attribute = attributes.getAttr(token))
                attribute->addObserver(counter);
        QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
        Yx::SyncAll();
        // The texts are rounded, so writing them back would alter the stored values: 180 degrees
        // is not the single-precision half circle that the row had set. Apply must therefore write
        // only what was edited.
        EXPECT_EQ(counter->count, 0) << row.field << ": an Apply of what the dialog shows writes nothing";
        dialog->destroyWindow();
    }
}

} // namespace
} // namespace Yx3d
