/*
 * Checks the dialog that shows how well an object was fitted to its points: names, figures, graded
 * lights and the buttons. The fixture sets the length unit to millimetres and hangs a fit below a
 * named parent in the model. Tests then store figures on the fit, open the dialog through a
 * request to the fit or create it by name, and read the widgets by id. Figures are stored in
 * metres and shown in millimetres, so 0.01 appears as 10. Names travel both ways, from the objects
 * into the fields and back on OK or Set.
 */
#include "model/Transform.h"
#include "support/DialogFixture.h"
#include "ui/Controls.h"
#include "view3d/dialogs/_3DlgObjectFitProperties.h"
#include "view3d/fitting/_3ObjectFit.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <thread>

namespace Yx3d {
namespace {

class FitProperties : public DialogTest {
protected:
    FitProperties()
    {
        // In millimetres, as the labels say by default.
        app->general().set(Yx::GeneralSettings::MainLengthUnit, int(Yx::LengthUnit::Millimetre));
        parent->setName("Pipe 1");
        add(parent);
        fit->setName("Fit");
        parent->addChild(fit);
    }

    /// The dialog that the fit opens when it is asked for its properties.
    SmartPtr<_3DlgObjectFitProperties> opened()
    {
        // The list is searched straight after the request, with no event processing between, so
        // the dialog has to be listed by the time the request returns. If none is, the helper
        // records a failure and returns null, which callers must check before using the result.
        fit->request(Yx::Message::OpenFitProperties);
        for (const auto& dialog : Yx::DlgBase::getDlgList())
            if (auto properties = dynamicCast<_3DlgObjectFitProperties>(dialog))
                return properties;
        ADD_FAILURE() << "no dialog opened";
        return nullptr;
    }

    template <class Control = QWidget>
    static Control* in(const QWidget& dialog, const char* id)
    {
        // findChild gives null if no child has this name and class. Callers use the result
        // unchecked, so a renamed control crashes the test rather than failing an expectation.
        return dialog.findChild<Control*>(id);
    }

    // Both objects are held here as well as in the model, so they can still be inspected after a
    // test has removed the fit from its parent.
    const SmartPtr<Yx::Transform> parent = make<Yx::Transform>();
    const SmartPtr<_3ObjectFit> fit = make<_3ObjectFit>();
};

TEST_F(FitProperties, ShowsTheNamesAndFiguresWithALightForEachGrade)
{
    // One figure for each grade: 1500 points are green, an RMS distance of 10 mm is yellow and a
    // mean distance of 30 mm is red.
    fit->set(Yx::ObjectFit::UsedPoints, 1500);
    fit->set(Yx::ObjectFit::RmsDistance, 0.01);
    fit->set(Yx::ObjectFit::MeanDistance, 0.03);
    const auto dialog = opened();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Object Fit Properties");
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_EDIT_3DOBJECTNAME")->text(), "Pipe 1");
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_EDIT_NAME_3D")->text(), "Fit");
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_PROP_FITNUMPOINTS_3D")->text(), "1500");
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_PROP_FITPOINTDIST_3D")->text(), "10");
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_PROP_FITPOINTDRIFT_3D")->text(), "30");
    EXPECT_EQ(in<QLabel>(*dialog, "IDC_STATIC_LENGTH1_3D")->text(), "[mm]");
    const struct {
        const char* light;
        const char* resource;
    } lights[] = {{"IDC_LIGHTS_FITNUMPOINTS_3D", "LIGHT_3D_GREEN"},
                  {"IDC_LIGHTS_FITPOINTDIST_3D", "LIGHT_3D_YELLOW"},
                  {"IDC_LIGHTS_FITPOINTDRIFT_3D", "LIGHT_3D_RED"}};
    for (const auto& [light, resource] : lights) {
        auto* label = in<QLabel>(*dialog, light);
        // The property tells which light was chosen; the pixmap check after it tells that this
        // name also led to a picture.
        EXPECT_EQ(label->property("resource").toString(), resource) << light;
        EXPECT_FALSE(label->pixmap().isNull()) << resource;
    }

    in<QLineEdit>(*dialog, "IDC_EDIT_3DOBJECTNAME")->setText("Pipe 2");
    in<QLineEdit>(*dialog, "IDC_EDIT_NAME_3D")->setText("");
    QTest::mouseClick(in<QPushButton>(*dialog, "IDOK"), Qt::LeftButton);
    EXPECT_EQ(parent->getName(), "Pipe 2");
    // An emptied field is stored as a null name, not as an empty string.
    EXPECT_TRUE(fit->getName().isNull());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(FitProperties, TheFiguresFollowTheFitWhileItIsOpenAndLeaveTheNamesBeingTyped)
{
    fit->set(Yx::ObjectFit::UsedPoints, 1500);
    fit->set(Yx::ObjectFit::RmsDistance, 0.001);
    fit->set(Yx::ObjectFit::MeanDistance, 0.0005);
    const auto dialog = opened();
    ASSERT_TRUE(dialog);
    in<QLineEdit>(*dialog, "IDC_EDIT_3DOBJECTNAME")->setText("Pipe 2, half typed");

    // The object moved off its points, measured again on the thread of a save.
    std::thread([&] {
        // The figures change on another thread while the widgets belong to this one. The join
        // makes sure that all three are written before the queued events are handled, and handling
        // those is what brings the new figures into the fields.
        fit->set(Yx::ObjectFit::UsedPoints, 40);
        fit->set(Yx::ObjectFit::RmsDistance, 0.03);
        fit->set(Yx::ObjectFit::MeanDistance, 0.01);
    }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_PROP_FITNUMPOINTS_3D")->text(), "40");
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_PROP_FITPOINTDIST_3D")->text(), "30");
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_PROP_FITPOINTDRIFT_3D")->text(), "10");
    // 40 points are too few and 30 mm is too far, so both lights turn red, while the mean distance
    // of 10 mm turns yellow.
    for (const char* light : {"IDC_LIGHTS_FITNUMPOINTS_3D", "IDC_LIGHTS_FITPOINTDIST_3D"})
        EXPECT_EQ(in<QLabel>(*dialog, light)->property("resource").toString(), "LIGHT_3D_RED") << light;
    EXPECT_EQ(in<QLabel>(*dialog, "IDC_LIGHTS_FITPOINTDRIFT_3D")->property("resource").toString(), "LIGHT_3D_YELLOW");
    // The refresh must touch the figures alone: refilling the names would wipe out what the user
    // is typing.
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_EDIT_3DOBJECTNAME")->text(), "Pipe 2, half typed");
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_EDIT_NAME_3D")->text(), "Fit");
    dialog->closeWindow();
}

TEST_F(FitProperties, AFitWithoutParentShowsQuestionMarksAndWritesOnlyItsOwnName)
{
    // Detached before the dialog gets the fit, so there is no parent whose name it could show.
    parent->rmChild(fit.get());
    auto dialog = create<_3DlgObjectFitProperties>("_3DlgObjectFitProperties");
    dialog->setObject(fit);
    dialog->showWindow();
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_EDIT_3DOBJECTNAME")->text(), "???");
    in<QLineEdit>(*dialog, "IDC_EDIT_NAME_3D")->setText("Loose");
    dialog->onSet();
    EXPECT_EQ(fit->getName(), "Loose");
    EXPECT_EQ(parent->getName(), "Pipe 1");
}

TEST_F(FitProperties, InNewObjectModeDeleteRemovesTheFitAndTheDialogStaysOpen)
{
    const auto dialog = opened();
    ASSERT_TRUE(dialog);
    dialog->enterNewObjectMode();
    auto* cancel = in<QPushButton>(*dialog, "IDCANCEL");
    EXPECT_EQ(cancel->text(), "Delete");
    EXPECT_TRUE(in<QPushButton>(*dialog, "IDCLOSE")->isVisible());
    // The name comes up selected, so typing replaces it at once.
    EXPECT_EQ(in<QLineEdit>(*dialog, "IDC_EDIT_3DOBJECTNAME")->selectedText(), "Pipe 1");

    QTest::mouseClick(cancel, Qt::LeftButton);
    Yx::SyncAll();
    // In this mode the Cancel button deletes: the fit leaves its parent, but the dialog stays up
    // until IDCLOSE is clicked.
    EXPECT_EQ(fit->getParent(), nullptr);
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(in<QPushButton>(*dialog, "IDCLOSE"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
} // namespace Yx3d
