/*
 * Saves a model with a measurement, a note and a plan, replaces it by an empty one, loads the file
 * and compares what comes back. After the reload, objects are looked up through the new model,
 * since the ones made before belong to the removed context.
 */
#include "model/Shapes.h"
#include "storage/ModelStorage.h"
#include "support/TempFolder.h"
#include "support/ViewFixture.h"

namespace Yx3d {
namespace {

class AnnotationFile : public ModelTest {
protected:
    void startEmptyModel()
    {
        // Lets deferred changes arrive while their context still exists.
        Yx::SyncAll();
        Yx::Models::the()->rmContext(context->getId());
        // Both members of the base are replaced, as its destructor removes the context that they
        // name.
        context = Yx::Models::the()->newContext();
        context->makeCurrent();
        model = context->root();
    }

    // Declared before `file`, whose initial value is built from it.
    Yx::TempFolder folder;
    const std::filesystem::path file = folder / "site.Yxmod";
};

TEST_F(AnnotationFile, MeasurementsNotesAndPlansComeBackAsTheyWereSaved)
{
    auto measurement = make<Yx::MeasureObject>();
    measurement->set(Yx::MeasureObject::Mode, 5);
    measurement->setSimplePolygon3d({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}});
    measurement->setFinished(true);
    ASSERT_TRUE(measurement->attachToModel());
    const auto note = add(make<Yx::DocumentationObject>());
    note->set(Yx::DocumentationObject::Hyperlinks, {"A", "B"});
    note->set(Yx::DocumentationObject::PositionState, 2);
    const auto plan = add(make<Yx::LayoutPlan>());
    // No picture is written there; the path alone is compared.
    plan->set(Yx::LayoutPlan::PictureFile, String::fromPath(folder / "plan.png"));
    ASSERT_EQ(Yx::ModelStorage().save(file), Result::Ok);

    startEmptyModel();
    ASSERT_EQ(Yx::ModelStorage().load(file), Result::Ok);
    const auto measurements = model->collect<Yx::MeasureObject>();
    ASSERT_EQ(measurements.size(), 1);
    EXPECT_EQ(measurements[0]->get(Yx::MeasureObject::Mode), 5);
    EXPECT_EQ(measurements[0]->get(Yx::MeasureObject::LinePolygon).size(), 3);
    // The two segments measure 5 and 12.
    EXPECT_DOUBLE_EQ(measurements[0]->get(Yx::MeasureObject::Distance), 17);
    EXPECT_TRUE(measurements[0]->isFinished());
    const auto notes = model->collect<Yx::DocumentationObject>();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0]->get(Yx::DocumentationObject::Hyperlinks), (std::vector<String>{"A", "B"}));
    EXPECT_EQ(notes[0]->get(Yx::DocumentationObject::PositionState), 2);
    const auto plans = model->collect<Yx::LayoutPlan>();
    ASSERT_EQ(plans.size(), 1);
    EXPECT_EQ(plans[0]->get(Yx::LayoutPlan::PictureFile), String::fromPath(folder / "plan.png"));
}

} // namespace
} // namespace Yx3d
