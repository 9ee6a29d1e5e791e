/*
 * Tests the window that reports the figures of a fit: its text, its following of later changes,
 * and what cancelling does to the model. The fixture builds a model with a sphere, the fit as the
 * sphere's child and a marker beside it, and open() creates a dialog by class name, gives it that
 * fit and shows it. The figures come from two places, the fit itself and the object above it, so a
 * fit must be attached to its object before its dialog is shown. Cancelling removes things from
 * the model only after enableCancelFit was called.
 */
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "ui/FitPropertiesWindow.h"

#include <QCoreApplication>

#include <numbers>
#include <thread>

#include <gmock/gmock.h>

namespace Yx {
namespace {

/// A model with a fitted sphere and the marker that led to it.
class FitWindow : public testing::Test {
protected:
    // The fit goes under the sphere, since the window describes the object above the fit; the
    // marker is a sibling of the sphere, as a cancelled fit may take both away.
    FitWindow()
    {
        model->makeCurrent();
        sphere->set(Sphere::Position, {1, 2, 3});
        sphere->set(Sphere::Radius, 0.1);
        fit->set(ObjectFit::UsedPoints, 321);
        fit->set(ObjectFit::RmsDistance, 0.0012);
        sphere->addChild(fit);
        model->root()->addChildren({sphere, marker});
    }
    // Closed dialogs let go of themselves through posted events. These are delivered first, while
    // the model the dialogs refer to is still registered.
    ~FitWindow() override
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        Models::the()->rmContext(model->getId());
    }

    // Can return null, after recording a failure. It uses EXPECT because the ASSERT macros return
    // without a value and so do not compile in a function that returns one.
    SmartPtr<FitPropertiesWindow> open(std::string_view className) const
    {
        auto dialog = dynamicCast<FitPropertiesWindow>(DlgBase::create(className));
        EXPECT_TRUE(dialog) << className;
        if (dialog) {
            dialog->setObject(fit);
            dialog->showWindow();
        }
        return dialog;
    }

    const SmartPtr<ModelContext> model = Models::the()->newContext();
    const SmartPtr<Sphere> sphere = make<Sphere>();
    const SmartPtr<ObjectFit> fit = make<ObjectFit>();
    const SmartPtr<Point3d> marker = make<Point3d>();
};

TEST_F(FitWindow, OneWindowServesEveryKindOfFitAndShowsItsFigures)
{
    for (const char* name : {"DlgSlabFitProperties", "DlgPlaneExFitProperties", "DlgPlaneFitProperties",
                             "DlgPointFitProperties", "DlgPipeFitProperties"}) {
        // Each of these names yields the same window class, even though the fit shown is that of a
        // sphere.
        const auto dialog = open(name);
        ASSERT_TRUE(dialog);
        dialog->destroyWindow();
    }
    const auto dialog = open("DlgSphereFitProperties");
    ASSERT_TRUE(dialog);
    EXPECT_THAT(dialog->getText().toStdString(), testing::HasSubstr("Points used: 321"));
    EXPECT_THAT(dialog->getText().toStdString(), testing::HasSubstr("RMS distance: 0.0012"));
    EXPECT_THAT(dialog->getText().toStdString(), testing::HasSubstr("Radius: 0.1000"));
    EXPECT_THAT(DlgBase::getDlgList(), testing::Contains(SmartPtr<DlgBase>(dialog)));

    dialog->setWindowPosition({120, 90});
    const auto place = dialog->getWindowRect();
    ASSERT_TRUE(place);
    EXPECT_EQ(place->left, 120);
    EXPECT_EQ(place->top, 90);
    EXPECT_GT(place->right, place->left);

    dialog->destroyWindow();
    // A destroyed window has no rectangle, so the answer is empty and not the last known place.
    EXPECT_FALSE(dialog->getWindowRect());
    EXPECT_THAT(DlgBase::getDlgList(), testing::Not(testing::Contains(SmartPtr<DlgBase>(dialog))));
    // Destroying is no cancelling: the fit stays.
    EXPECT_EQ(sphere->getParent(), model->root().get());
}

// Figures are shown with four decimals. Plain formatting would turn -1e-7 into "-0.0000"; the sign
// has to go when all shown digits are zero, while -1 keeps its own.
TEST_F(FitWindow, AComponentThatRoundsToZeroShowsWithoutItsSign)
{
    const auto pipe = make<Pipe>();
    pipe->set(Pipe::Axis, {-1e-7, -1, -2e-7});
    pipe->set(Pipe::Position, {-0.00001, 1, 2});
    const auto pipeFit = make<ObjectFit>();
    pipe->addChild(pipeFit);
    model->root()->addChild(pipe);
    const auto dialog = dynamicCast<FitPropertiesWindow>(DlgBase::create("DlgPipeFitProperties"));
    ASSERT_TRUE(dialog);
    dialog->setObject(pipeFit);
    dialog->showWindow();
    const std::string text = dialog->getText().toStdString();
    EXPECT_THAT(text, testing::HasSubstr("Axis: 0.0000, -1.0000, 0.0000"));
    EXPECT_THAT(text, testing::HasSubstr("Position: 0.0000, 1.0000, 2.0000"));
    dialog->destroyWindow();
}

TEST_F(FitWindow, WhatItShowsFollowsTheFitAndItsObjectWhileItIsOpen)
{
    const auto dialog = open("DlgSphereFitProperties");
    ASSERT_TRUE(dialog);
    // A move of the sphere, measured again on the thread of a save.
    std::thread([&] {
        sphere->set(Sphere::Position, {1, 2, 3.5});
        fit->set(ObjectFit::UsedPoints, 12);
        // The join below ensures that all three values are written before the events are
        // processed.
        fit->set(ObjectFit::RmsDistance, 0.25);
    }).join();
    // The change was made on another thread, and the window takes it up through the event loop of
    // its own; until this call it may show the old text.
    QCoreApplication::processEvents();
    const std::string text = dialog->getText().toStdString();
    EXPECT_THAT(text, testing::HasSubstr("Points used: 12"));
    EXPECT_THAT(text, testing::HasSubstr("RMS distance: 0.2500"));
    EXPECT_THAT(text, testing::HasSubstr("Position: 1.0000, 2.0000, 3.5000"));
    dialog->destroyWindow();
}

TEST_F(FitWindow, CancellingANewFitTakesItsObjectAndMarkerBack)
{
    auto kept = open("DlgSphereFitProperties");
    // enableCancelFit was not called here, so cancelling just closes the window and the sphere
    // stays.
    kept->onCancel();
    EXPECT_EQ(sphere->getParent(), model->root().get());

    auto dialog = open("DlgSphereFitProperties");
    dialog->enableCancelFit(marker);
    dialog->onCancel();
    EXPECT_FALSE(sphere->getParent());
    EXPECT_FALSE(marker->getParent());

    // As the window's "Cancel", for whoever closes it so.
    model->root()->addChildren({sphere, marker});
    dialog = open("DlgSphereFitProperties");
    dialog->enableCancelFit(marker);
    dialog->cancelWindow();
    EXPECT_FALSE(sphere->getParent());
    EXPECT_FALSE(marker->getParent());
    EXPECT_THAT(DlgBase::getDlgList(), testing::Not(testing::Contains(SmartPtr<DlgBase>(dialog))));
}

TEST_F(FitWindow, GivesTheFiguresOfAFitBelowAScanInTheProjectsCoordinates)
{
    // A station 10 along x, turned a quarter to the left: its x axis is the project's y axis.
    const auto station = make<Transform>();
    // The turn applies first and the shift after it. The sphere at (1, 2, 3) turns to (-2, 1, 3)
    // and moves to (8, 1, 3); the wall at (2, 0, 1) turns to (0, 2, 1) and moves to (10, 2, 1).
    // The normal is a direction, so it turns to (0, 1, 0) without the shift.
    station->setDTrafoOut(Mat4d<double>::rotation({0, 0, 1}, std::numbers::pi / 2) *
                          Mat4d<double>::translation({10, 0, 0}));
    model->root()->addChild(station);
    const auto wall = make<Plane>();
    wall->set(Plane::Position, {2, 0, 1});
    wall->set(Plane::Normal, {1, 0, 0});
    const auto wallFit = make<ObjectFit>();
    wall->addChild(wallFit);
    station->addChildren({wall, sphere});

    const auto dialog = open("DlgSphereFitProperties");
    EXPECT_THAT(dialog->getText().toStdString(), testing::HasSubstr("Position: 8.0000, 1.0000, 3.0000"));
    dialog->destroyWindow();
    const auto planeDialog = dynamicCast<FitPropertiesWindow>(DlgBase::create("DlgPlaneFitProperties"));
    ASSERT_TRUE(planeDialog);
    planeDialog->setObject(wallFit);
    planeDialog->showWindow();
    EXPECT_THAT(planeDialog->getText().toStdString(),
                testing::HasSubstr("Position: 10.0000, 2.0000, 1.0000\nNormal: 0.0000, 1.0000, 0.0000"));
    planeDialog->destroyWindow();
}

// Cancelling changes the model itself, by removing the objects. If the model was unmodified before
// the fit, the cancel restores that state, but not when something else changed in between.
TEST_F(FitWindow, CancellingTheFitOfAnUnchangedModelLeavesItUnchangedUnlessMoreChangedSince)
{
    struct Case {
        bool unchangedBefore, changeMeanwhile, modifiedAfter;
    };
    // In order: nothing else changed, so the mark is cleared; the radius changed while the window
    // was open, so it stays; the model was not known to be unchanged before, so the cancel leaves
    // it modified.
    for (const Case& step : {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}}) {
        model->root()->addChildren({sphere, marker});
        // Cleared after the objects are put back, so that this preparation does not count as a
        // change.
        model->setModified(false);
        const auto dialog = open("DlgSphereFitProperties");
        dialog->enableCancelFit(marker);
        dialog->setOption(DlgBase::UnchangedBeforeFit, step.unchangedBefore);
        if (step.changeMeanwhile)
            sphere->set(Sphere::Radius, 0.2);
        dialog->onCancel();
        EXPECT_FALSE(sphere->getParent());
        EXPECT_EQ(model->isModified(), step.modifiedAfter) << step.unchangedBefore << " " << step.changeMeanwhile;
    }
}

TEST_F(FitWindow, ASlabShowsItsThicknessAnExtendedPlaneItsOutlineAndTheirCancelLeavesTheMarkerAsAsked)
{
    const auto slab = make<Slab>();
    slab->set(Slab::Thickness, 0.06);
    const auto plane = make<PlaneEx>();
    // Four points make the "4 corners" expected below. The single inner list of three points is
    // one hole, so holes are counted and not their corners.
    plane->set(PlaneEx::Outline, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
    plane->set(PlaneEx::Holes, {{{0.5, 0.5, 0}, {0.6, 0.5, 0}, {0.6, 0.6, 0}}});
    const auto slabFit = make<ObjectFit>(), planeFit = make<ObjectFit>();
    slab->addChild(slabFit);
    plane->addChild(planeFit);
    model->root()->addChildren({slab, plane});
    const auto otherMarker = make<Point3d>();
    model->root()->addChild(otherMarker);

    auto slabDialog = dynamicCast<FitPropertiesWindow>(DlgBase::create("DlgSlabFitProperties"));
    ASSERT_TRUE(slabDialog);
    slabDialog->setObject(slabFit);
    slabDialog->showWindow();
    EXPECT_THAT(slabDialog->getText().toStdString(), testing::HasSubstr("Thickness: 0.0600"));
    // With a marker given, the slab's cancel removes both the slab and that marker.
    slabDialog->enableCancelFit(marker);
    slabDialog->onCancel();
    EXPECT_FALSE(slab->getParent());
    EXPECT_FALSE(marker->getParent());

    auto planeDialog = dynamicCast<FitPropertiesWindow>(DlgBase::create("DlgPlaneExFitProperties"));
    ASSERT_TRUE(planeDialog);
    planeDialog->setObject(planeFit);
    planeDialog->showWindow();
    EXPECT_THAT(planeDialog->getText().toStdString(), testing::HasSubstr("Outline: 4 corners\nHoles: 1"));
    // As with any plane, only the fitted object goes back; its marker stays.
    planeDialog->enableCancelFit(otherMarker);
    // This later call names no marker and thereby replaces the one given just before. Cancelling
    // stays enabled, but for the plane alone.
    planeDialog->enableCancelFit();
    EXPECT_TRUE(planeDialog->isCancelFitEnabled());
    planeDialog->onCancel();
    EXPECT_FALSE(plane->getParent());
    EXPECT_EQ(otherMarker->getParent(), model->root().get());
}

} // namespace
} // namespace Yx
