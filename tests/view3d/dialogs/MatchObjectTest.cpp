// The command and dialog that fit a selected object into the visible scans of a view.

#include "model/AllocMain.h"
#include "model/Shapes.h"
#include "support/DialogInView.h"
#include "support/Patience.h"
#include "view3d/dialogs/Dialogs.h"
#include "view3d/dialogs/_3DlgAdjustObject.h"
#include "view3d/mesh/GridScan.h"
#include "view3d/scene/_3Root.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <thread>

namespace Yx3d {
namespace {

// Tests the Object:MatchObject command and the dialog it opens, from the state of the command to
// the fit that the dialog leaves in the model. The fixture puts a sphere into a folder, and the
// folder serves as the selection; the tests add scans to the view, run the command, pick its
// dialog out of the list of open ones and click its buttons. MatchPipe builds on this with a pipe
// that stands off its scan, so that the movement of the shape and its undo steps can be measured.
class MatchObject : public DialogInView {
protected:
    MatchObject()
    {
        attachDialogs();
        // The folder exists already, since its initialiser runs before this body. The sphere goes
        // below it, which gives the selected folder a shape to fit.
        add(make<Yx::Sphere>(), folder.get());
        Yx::SyncAll();
    }

    // Asks the command anew at each call, so a test can change the scans between two calls and
    // compare the answers.
    Yx::CommandState evaluate() const { return command().evaluate({view.host, {folder}}); }
    Yx::Command& command() const { return *Yx::UIDispatcher::getCommand("Object:MatchObject"); }

    SmartPtr<_3PointSet> addPointSet(bool visible)
    {
        auto pointSet = make<_3PointSet>();
        view.addNode(pointSet);
        // The node is in the view by now, so its visibility is changed under the write lock, which
        // lasts until the return.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        pointSet->setVisible(visible);
        return pointSet;
    }

    /// A scan of the upper half of the sphere, from a scanner at its centre.
    void addScanOfTheSphere()
    {
        // The columns stand 30 degrees apart and the rows rise from 0.2 to 0.2 + 0.2 * 5 = 1.2
        // radians, so all 72 points lie above the equator. Each direction has length 1, which puts
        // the points on a sphere of radius 1 about the scanner.
        constexpr int Columns = 12, Rows = 6;
        add(loadedGridScan(Columns, Rows, [](int column, int row) -> std::optional<Yx::ScanPt> {
            const double azimuth = 2 * std::numbers::pi * column / Columns, elevation = 0.2 + 0.2 * row;
            const Vec3f direction(float(std::cos(azimuth) * std::cos(elevation)),
                                  float(std::sin(azimuth) * std::cos(elevation)), float(std::sin(elevation)));
            return Yx::ScanPt::withIntensity(direction, 900);
        }));
        Yx::SyncAll();
    }

    SmartPtr<Yx::Transform> folder = add(make<Yx::Transform>());
};

TEST_F(MatchObject, IsShownButNotEnabledWithoutVisibleScansAndUnavailableWithoutAView)
{
    EXPECT_EQ(evaluate().accessibility, Yx::Accessibility::Disabled);
    addPointSet(false);
    EXPECT_EQ(evaluate().accessibility, Yx::Accessibility::Disabled) << "hidden scans only";
    addPointSet(true);
    EXPECT_EQ(evaluate().accessibility, Yx::Accessibility::Enabled);
    // A visible scan is there by now, so only the lack of a view can make this answer differ from
    // the one before.
    EXPECT_NE(command().evaluate({nullptr, {folder}}).accessibility, Yx::Accessibility::Enabled);
    // Lasts to the end of the test, so it has to come after the checks that need a user.
    const Yx::DlgBaseBlock noUser;
    EXPECT_EQ(evaluate().accessibility, Yx::Accessibility::NotAvailable) << "nobody could answer the dialog";
}

TEST_F(MatchObject, TwoAppliesRefitOneFit)
{
    addScanOfTheSphere();
    ASSERT_TRUE(command().execute({view.host, {folder}}));
    SmartPtr<_3DlgAdjustObject> dialog;
    // The result of execute serves only as a sign of success; the dialog itself is found by its
    // type among the open ones.
    for (const auto& open : Yx::DlgBase::getDlgList()) {
        if (const auto match = dynamicCast<_3DlgAdjustObject>(open))
            dialog = match;
    }
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_NOOFSCANPOINTS")->text(), "100");
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_MAXDIST")->text(), "0.5");
    dialog->control<QLineEdit>("IDC_NOOFTRIANGLES")->setText("40");
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    const SmartPtr<_3ObjectFit> fit = dialog->getFit();
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->get(_3ObjectFit::MaxNumTriangles), 40);
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    // The same object, not just an equal one: the second Apply works on the fit that the first one
    // made, so the folder still holds a single fit.
    EXPECT_EQ(dialog->getFit(), fit);
    EXPECT_EQ(folder->collect<_3ObjectFit>(1, 1).size(), 1u);

    // The fit stores metres, which show as millimetres, to a hundredth.
    fit->set(Yx::ObjectFit::RmsDistance, 0.007373211693512778);
    fit->set(Yx::ObjectFit::MeanDistance, 0.00098765);
    // 0.007373 m is 7.373 mm and shows as 7.37; 0.00098765 m is 0.98765 mm and is rounded up to
    // 0.99.
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_BEST_SCANPTDIST")->text(), "7.37");
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_BEST_SCANPTDRIFT")->text(), "0.99");
    for (const char* unit : {"IDC_UNIT_4133", "IDC_UNIT_4134"})
        EXPECT_EQ(dialog->control<QLabel>(unit)->text(), "[mm]");
    dialog->closeWindow();
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

TEST_F(MatchObject, AScanThatLeftTheSceneTakesNoPartInTheNextApply)
{
    // The scan has to be visible while the command runs, and the pointer is kept to take it out
    // afterwards.
    const auto pointSet = addPointSet(true);
    ASSERT_TRUE(command().execute({view.host, {folder}}));
    SmartPtr<_3DlgAdjustObject> dialog;
    for (const auto& open : Yx::DlgBase::getDlgList()) {
        if (const auto match = dynamicCast<_3DlgAdjustObject>(open))
            dialog = match;
    }
    ASSERT_TRUE(dialog);
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        // The scan leaves while the dialog is open, so Apply has to go by the scene as it is at
        // the click. The lock ends with this block, before that click.
        pointSet->getParent()->rmChild(pointSet);
    }
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    // With no scans left the fit has nothing to fit into, which the model's root is told.
    Yx::SyncAll();
    EXPECT_FALSE(model->getExceptions().empty());
    // An Apply that found nothing to fit into leaves no fit behind in the folder.
    EXPECT_TRUE(folder->collect<_3ObjectFit>(1, 1).empty());
    dialog->closeWindow();
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

TEST_F(MatchObject, AResultThatAnotherThreadGivesShowsFromTheEventLoop)
{
    addScanOfTheSphere();
    ASSERT_TRUE(command().execute({view.host, {folder}}));
    SmartPtr<_3DlgAdjustObject> dialog;
    for (const auto& open : Yx::DlgBase::getDlgList()) {
        if (const auto match = dynamicCast<_3DlgAdjustObject>(open))
            dialog = match;
    }
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    const SmartPtr<_3ObjectFit> fit = dialog->getFit();
    ASSERT_TRUE(fit);

    // The thread is left running while the event loop shows its result: joining it first would order everything that
    // it did before the dialog's reading for the thread checker, whatever way the result took.
    std::jthread fitting([fit] {
        // The write comes from a second thread, which therefore takes the main lock itself. The
        // capture by value gives it a reference of its own to the fit.
        const Yx::AllocMain lock;
        fit->set(Yx::ObjectFit::RmsDistance, 0.0025);
    });
    const auto distance = [&] { return dialog->control<QLineEdit>("IDC_BEST_SCANPTDIST")->text(); };
    const QDeadlineTimer deadline(Yx::Patience);
    // The wait runs the event loop itself, since the result shows from there: 0.0025 m as 2.50 mm.
    // If it never shows, the deadline ends the loop and the check below fails, instead of the test
    // hanging.
    while (distance() != "2.50" && !deadline.hasExpired())
        QCoreApplication::processEvents();
    EXPECT_EQ(distance(), "2.50");
    // Joined before the dialog closes, so the write to the fit is over by then.
    fitting.join();
    dialog->closeWindow();
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

/// A fitted pipe, as fitting leaves it with its fit below it, and a scan of its wall 0.3 m beside it.
class MatchPipe : public MatchObject {
protected:
    MatchPipe()
    {
        // 240 points, 24 in each of 10 rings. The rings lie from 0.1 - 1 = -0.9 to 0.2 * 9 + 0.1 -
        // 1 = 0.9 about the height of wall, within a pipe of length 2 centred there.
        constexpr int Columns = 24, Rows = 10;
        add(loadedGridScan(Columns, Rows, [this](int column, int row) -> std::optional<Yx::ScanPt> {
            const double angle = 2 * std::numbers::pi * column / Columns;
            const Vec3d<double> point =
                wall + Vec3d<double>(0.5 * std::cos(angle), 0.5 * std::sin(angle), 0.2 * row + 0.1 - 1);
            return Yx::ScanPt::withIntensity(Vec3f(point), 900);
        }));
        pipe->set(Yx::Pipe::Position, wall + Vec3d<double>(0.3, 0, 0));
        pipe->set(Yx::Pipe::Axis, {0, 0, 1});
        pipe->set(Yx::Pipe::Radius, 0.5);
        pipe->set(Yx::Pipe::Length, 2.0);
        // Added before the pipe joins the model, so the pipe arrives with its fit and Apply has
        // one to use again.
        pipe->addChild(make<_3ObjectFit>());
        add(pipe, folder.get());
        Yx::SyncAll();
    }

    // Selects the pipe itself, not the folder. It checks with EXPECT because ASSERT can't leave a
    // function that returns a value; without a dialog it returns null, which the callers have to
    // check.
    SmartPtr<_3DlgAdjustObject> openDialog()
    {
        EXPECT_EQ(command().evaluate({view.host, {pipe}}).accessibility, Yx::Accessibility::Enabled);
        EXPECT_TRUE(command().execute({view.host, {pipe}}));
        for (const auto& open : Yx::DlgBase::getDlgList()) {
            if (const auto match = dynamicCast<_3DlgAdjustObject>(open))
                return match;
        }
        return nullptr;
    }

    // Distance between the two upright axes, at first hypot(0.3, 0) = 0.3. Height is left out, as
    // points on a straight wall don't say how far along its axis a pipe belongs.
    double offTheWall() const
    {
        const Vec3d<double> off = pipe->get(Yx::Pipe::Position) - wall;
        return std::hypot(off.x, off.y);
    }

    const Vec3d<double> wall{1, 2, 1};
    const SmartPtr<Yx::Pipe> pipe = make<Yx::Pipe>();
};

TEST_F(MatchPipe, ApplyWithTheDefaultsMovesThePipeIntoItsPointsAndRefitsTheFitItHas)
{
    const auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    ASSERT_GT(offTheWall(), 0.29);
    // Clears the mark left by what came before, so that the check below speaks of Apply alone.
    context->setModified(false);
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    Yx::SyncAll();
    EXPECT_LT(offTheWall(), 0.001);
    EXPECT_TRUE(context->isModified());
    const auto fits = pipe->collect<_3ObjectFit>(1, 1);
    ASSERT_EQ(fits.size(), 1u) << "no second fit beside the one the pipe has";
    EXPECT_EQ(dialog->getFit(), fits.front());
    // The scan's 240 points are enough for the 100 that the dialog offers by default.
    EXPECT_GE(fits.front()->getStatistics().numPoints, 100u);
    // The points lie on a cylinder of the pipe's own radius but for rounding to float, so what
    // remains is below 0.005 mm.
    EXPECT_EQ(dialog->control<QLineEdit>("IDC_BEST_SCANPTDIST")->text(), "0.00");
    dialog->closeWindow();
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

TEST_F(MatchPipe, UndoManipulationPutsTheMatchedPipeBackAndRedoMovesItAgain)
{
    const Yx::StateContext state{view.host, {pipe}};
    const auto accessibility = [&](const char* id) {
        return Yx::UIDispatcher::getCommand(id)->evaluate(state).accessibility;
    };
    const auto run = [&](const char* id) { Yx::UIDispatcher::getCommand(id)->execute(state); };
    // Placing the pipe through its attributes in the fixture has left no step to undo.
    EXPECT_EQ(accessibility("Object3D:ManipulatorUndo"), Yx::Accessibility::Disabled);
    const Vec3d<double> start = pipe->get(Yx::Pipe::Position);

    const auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->control<QPushButton>("IDC_SET_3D"), Qt::LeftButton);
    Yx::SyncAll();
    ASSERT_LT(offTheWall(), 0.001);
    const Vec3d<double> matched = pipe->get(Yx::Pipe::Position);
    // OK fits once more, from where the pipe is now: a step of its own, after the first.
    QTest::mouseClick(dialog->control<QPushButton>("IDOK"), Qt::LeftButton);
    Yx::SyncAll();
    EXPECT_EQ(accessibility("Object3D:ManipulatorUndo"), Yx::Accessibility::Enabled);
    // Two steps are there now, and this takes back the one made by OK. The pipe returns to where
    // the first fit put it, not to its start.
    run("Object3D:ManipulatorUndo");
    Yx::SyncAll();
    EXPECT_LT((pipe->get(Yx::Pipe::Position) - matched).length(), 1e-5);
    EXPECT_EQ(accessibility("Object3D:ManipulatorUndo"), Yx::Accessibility::Enabled) << "the first fit's step";

    // Cleared between the two undos, so that the mark found below comes from the undo itself.
    context->setModified(false);
    run("Object3D:ManipulatorUndo");
    Yx::SyncAll();
    EXPECT_LT((pipe->get(Yx::Pipe::Position) - start).length(), 1e-5);
    EXPECT_NEAR(pipe->get(Yx::Pipe::Axis).z, 1, 1e-6);
    EXPECT_TRUE(context->isModified());
    EXPECT_EQ(accessibility("Object3D:ManipulatorUndo"), Yx::Accessibility::Disabled);
    EXPECT_EQ(accessibility("Object3D:ManipulatorRedo"), Yx::Accessibility::Enabled);

    // One redo brings back the first fit alone, so the pipe is compared with the place noted after
    // that fit.
    run("Object3D:ManipulatorRedo");
    Yx::SyncAll();
    EXPECT_LT((pipe->get(Yx::Pipe::Position) - matched).length(), 1e-5);
    EXPECT_LT(offTheWall(), 0.001);
    run("Object3D:ManipulatorUndoAll");
    Yx::SyncAll();
    EXPECT_LT((pipe->get(Yx::Pipe::Position) - start).length(), 1e-5);
}

} // namespace
} // namespace Yx3d
