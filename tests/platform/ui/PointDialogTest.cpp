/*
 * Tests the dialog of a newly placed point through its fields and buttons. The fixture puts a
 * point in a folder and opens the dialog on it with cancelling enabled, so Cancel may take the
 * point out of the folder again. The tests then check what OK and Apply write to the point, when
 * Cancel removes it, and which positions are refused with which message.
 */
#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/Shapes.h"
#include "model/Transform.h"
#include "ui/DlgPointContainer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

namespace Yx {
namespace {

/// Keeps what the dialog tells the user.
struct ListeningApp : AppInterface {
    void informUser(const String& text) override { told.push_back(text); }
    std::vector<String> told;
};

/// A reference point just set in a folder, and its dialog as the placement opens it.
class PointDialog : public testing::Test {
protected:
    PointDialog()
    {
        Models::the()->setAppInterface(app);
        point->setName("Point 1");
        // The x value has more digits than the field displays, which is what the test of unchanged
        // fields relies on.
        point->set(Point3d::Position, {1.23456, -2, 0.5});
        folder->addChild(point);
        dialog->setObject(point);
        dialog->setOption("generalPageFirst", true);
        dialog->setOption("enableCancelFit", true);
        // Comes last, so the object and both options are in place when the dialog opens.
        dialog->showWindow();
    }
    ~PointDialog() override
    {
        dialog->closeWindow();
        QCoreApplication::sendPostedEvents();
        Models::the()->setAppInterface(make<AppInterface>());
    }

    QLineEdit* field(const char* id) const { return dialog->control<QLineEdit>(id); }
    void press(const char* id) const { QTest::mouseClick(dialog->control<QPushButton>(id), Qt::LeftButton); }

    const SmartPtr<ListeningApp> app = make<ListeningApp>();
    const SmartPtr<Transform> folder = make<Transform>();
    const SmartPtr<Point3d> point = make<Point3d>();
    const SmartPtr<DlgPointContainer> dialog = dynamicCast<DlgPointContainer>(DlgBase::create("DlgPointContainer"));
};

TEST_F(PointDialog, ShowsTheNameAndPositionAndWritesOnlyWhatWasChanged)
{
    ASSERT_TRUE(dialog) << "found by its class name";
    EXPECT_EQ(field("IDC_POINT_NAME")->text(), "Point 1");
    EXPECT_EQ(field("IDC_POINT_X")->text().toDouble(), 1.2346);
    EXPECT_EQ(field("IDC_POINT_Y")->text().toDouble(), -2);

    field("IDC_POINT_NAME")->setText("Corner");
    field("IDC_POINT_Z")->setText("0.75");
    press("IDOK");
    EXPECT_EQ(point->getName(), "Corner");
    const Vec3d<double> position = point->get(Point3d::Position);
    // The field shows 1.2346. Writing that back on OK would shift the point, so a field the user
    // left alone must not be written.
    EXPECT_EQ(position.x, 1.23456) << "a field that only shows it rounded keeps it";
    EXPECT_EQ(position.z, 0.75);
    EXPECT_EQ(point->getParent(), folder.get());
}

TEST_F(PointDialog, CancelTakesTheNewPointBackUnlessItWasApplied)
{
    press("IDC_SET_3D");
    press("IDCANCEL");
    EXPECT_EQ(point->getParent(), folder.get()) << "applied, it is the user's";

    dialog->showWindow();
    // The Apply above made the point permanent, so taking it back has to be enabled anew.
    dialog->enableCancelFit();
    field("IDC_POINT_X")->setText("abc");
    // The unreadable X does not matter here: Cancel removes the point without needing valid
    // fields.
    press("IDCANCEL");
    EXPECT_EQ(point->getParent(), nullptr);
}

// A point placed where no view draws it is refused by the field's name, with the bounds written out.
TEST_F(PointDialog, APositionBeyondWhatIsDrawnIsRefusedByTheFieldsName)
{
    const struct {
        const char* field;
        const char* typed;
        const char* told;
    } rows[] = {
        {"IDC_POINT_X", "1e300", "X: please enter a number from -1000000000000000000 to 1000000000000000000."},
        {"IDC_POINT_Z", "-2e18", "Z: please enter a number from -1000000000000000000 to 1000000000000000000."},
        {"IDC_POINT_Y", "nan", "Y: please enter a number."},
    };
    // Each round spoils one field and expects exactly one message and an unchanged point. A number
    // out of range is answered with the bounds, while "nan" does not count as a number at all.
    for (const auto& row : rows) {
        const QString before = field(row.field)->text();
        field(row.field)->setText(row.typed);
        app->told.clear();
        press("IDC_SET_3D");
        EXPECT_THAT(app->told, testing::ElementsAre(String(row.told))) << row.typed;
        EXPECT_EQ(Vec3d<double>(point->get(Point3d::Position)), Vec3d<double>(1.23456, -2, 0.5)) << row.typed;
        // The good text goes back, or the next round would be refused for this field as well.
        field(row.field)->setText(before);
    }
    // The bound itself is allowed: 1e18 is accepted and stored, without a message.
    field("IDC_POINT_X")->setText("1e18");
    app->told.clear();
    press("IDC_SET_3D");
    EXPECT_TRUE(app->told.empty());
    EXPECT_EQ(Vec3d<double>(point->get(Point3d::Position)).x, 1e18);
}

} // namespace
} // namespace Yx
