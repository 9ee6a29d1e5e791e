/*
 * Runs the command Host:DeleteObjects and checks what it does to the model, the views, the
 * modified flag and the user. Each test starts from the small model that the fixture builds and
 * hands a selection to deleteSelected(), which executes the command on the current state. An app
 * stands in for the user: it records what was asked and told, and its answer is no until a test
 * sets it. The marker tests also check that a marker follows the name of what it marks.
 */
#include "fits/ObjectMarker.h"
#include "model/Command.h"
#include "model/DlgBase.h"
#include "model/Shapes.h"
#include "storage/ModelStorage.h"
#include "support/AnsweringApp.h"
#include "support/TempFolder.h"
#include "support/ViewFixture.h"
#include "view3d/grid/_3DistanceGrid.h"
#include "view3d/mesh/GridScan.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

/// A model of a plane, a folder of notes, and a folder of stations whose scan holds a fit.
class DeleteObjects : public ModelTest {
protected:
    // user refers to the very app handed to the base class, which is why the cast holds and why an
    // answer set there reaches the command.
    DeleteObjects() : ModelTest(make<AnsweringApp>()), user(static_cast<AnsweringApp&>(*app))
    {
        view.host->makeActive();
        plane = add(make<Yx::Plane>());
        plane->setName("Wall");
        notes = add(make<Yx::Transform>());
        notes->setName("Notes");
        note = add(make<Yx::DocumentationObject>(), notes.get());
        stations = add(make<Yx::Transform>());
        stations->setName("Stations");
        scan = add(loadedGridScan(4, 3, flatWall(0.1), "First"), stations.get());
        fit = add(make<Yx::Sphere>(), scan.get());
        fit->setName("Ball");
        Yx::SyncAll();
        // Cleared last, after the sync, so that isModified() tells a test of its own deletion and
        // not of the building above.
        context->setModified(false);
    }

    /// As the window runs it: what went wrong is thrown, for the window to show.
    void deleteSelected(Yx::SelectionList selection)
    {
        // The selection is set before current() is taken, since the command is evaluated and
        // executed on that state. An exception from execute() passes on to the test and skips the
        // sync.
        model->setSelection(std::move(selection));
        const Yx::StateContext current = Yx::StateContext::current();
        Yx::Command* command = Yx::UIDispatcher::getCommand("Host:DeleteObjects");
        ASSERT_TRUE(command && command->evaluate(current).isEnabled());
        command->execute(current);
        Yx::SyncAll();
    }

    static bool isInModel(const Yx::Object& object) { return object.isPartOfMainTree(); }

    AnsweringApp& user;
    TestView view;
    SmartPtr<Yx::Plane> plane;
    SmartPtr<Yx::Transform> notes, stations;
    SmartPtr<Yx::DocumentationObject> note;
    SmartPtr<Yx::PtSetObject> scan;
    SmartPtr<Yx::Sphere> fit;
};

TEST_F(DeleteObjects, AskFirstAndTakeTheObjectsWithWhatTheyHoldOutOfTheModelAndTheViews)
{
    ASSERT_TRUE(view.nodeOf(plane));
    // Three objects are selected, but notes holds note, so the question counts 3 - 1 = 2. No
    // answer is set yet, which declines.
    deleteSelected({plane, notes, note});
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked.front(), "Delete the 2 selected objects and all that they hold? This cannot be undone.")
        << "the note goes with its folder";
    EXPECT_TRUE(isInModel(*plane) && isInModel(*note)) << "the answer was no";
    EXPECT_FALSE(context->isModified());

    user.answer = true;
    deleteSelected({plane, notes});
    EXPECT_FALSE(isInModel(*plane) || isInModel(*notes) || isInModel(*note));
    EXPECT_FALSE(view.nodeOf(plane));
    EXPECT_TRUE(context->isModified());
    EXPECT_TRUE(model->getSelectionList().empty());
    EXPECT_TRUE(isInModel(*scan) && isInModel(*fit));
}

TEST_F(DeleteObjects, AScanAndItsFolderStayWithASentenceAndWhatAScanHoldsCanGo)
{
    user.answer = true;
    // EXPECT_THROW looks at the type alone, so the inner catch checks the sentence and throws
    // again. The folder holds the scan, which leaves nothing to delete and so nothing to ask.
    EXPECT_THROW(
        {
            try {
                deleteSelected({stations});
            } catch (const std::runtime_error& error) {
                EXPECT_THAT(error.what(), testing::StartsWith("Nothing of the selection can be deleted. A scan is "));
                throw;
            }
        },
        std::runtime_error);
    EXPECT_TRUE(user.asked.empty());

    // The scan stays, but the fit below it can go, so one question names the fit and mentions the
    // other. It is the first question here, as the refusal above asked none.
    deleteSelected({scan, fit});
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_THAT(user.asked.front().utf8(),
                testing::StartsWith("Delete \"Ball\"? One of the selected objects stays. A scan is "));
    EXPECT_FALSE(isInModel(*fit));
    EXPECT_TRUE(isInModel(*scan) && isInModel(*stations));
}

TEST_F(DeleteObjects, AnIdentifiedObjectTakesItsMarkerAlong)
{
    // Identification in a scan's view leaves a marker beside the object that it names; the other names a plane.
    const auto marker = [&](const char* kind) {
        const auto made = add(make<Yx::ObjectMarker>(), scan.get());
        made->setName("Ball");
        made->set(Yx::ObjectMarker::ObjectType, String(kind));
        return made;
    };
    // Both markers bear the name of fit, so only the kind tells them apart: fit is a sphere, and
    // the plane's marker has to stay.
    const auto ballMarker = marker("Sphere"), planeMarker = marker("Plane");
    user.answer = true;
    deleteSelected({fit});
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked.front(), "Delete \"Ball\"? This cannot be undone.");
    EXPECT_FALSE(isInModel(*fit) || isInModel(*ballMarker));
    EXPECT_TRUE(isInModel(*planeMarker));

    deleteSelected({planeMarker});
    EXPECT_FALSE(isInModel(*planeMarker)) << "a marker goes as any object";

    // A path selects both, since they bear one name; the marker is still no object of its own to ask about.
    const auto ball = add(make<Yx::Sphere>(), scan.get());
    ball->setName("Ball");
    const auto markerBeside = marker("Sphere");
    deleteSelected({markerBeside, ball});
    // One question for each deletion: fit, planeMarker, then this pair, which counts as the one
    // object "Ball" though two are selected.
    ASSERT_EQ(user.asked.size(), 3u);
    EXPECT_EQ(user.asked.back(), "Delete \"Ball\"? This cannot be undone.");
    EXPECT_FALSE(isInModel(*ball) || isInModel(*markerBeside));
    EXPECT_TRUE(context->isModified());
}

TEST_F(DeleteObjects, ARenamedObjectTakesItsMarkerAlongAndTheMarkerBearsItsNewName)
{
    // As a model file brings them back, and as identification makes them: the marker first, then what it marks.
    const auto first = add(make<Yx::ObjectMarker>(), scan.get());
    first->setName("Ball");
    first->set(Yx::ObjectMarker::ObjectType, String("Sphere"));
    Yx::SyncAll();
    // This marker has its name and type before the plane of that name joins the scan; the sphere
    // of the first marker was there already.
    const auto identified = Yx::ObjectMarker::createAndAttachToModel(scan, {1, 1}, false);
    ASSERT_TRUE(identified);
    identified->setName("Wall 2");
    identified->set(Yx::ObjectMarker::ObjectType, String("Plane"));
    auto found = make<Yx::Plane>();
    found->setName("Wall 2");
    const auto wall = add(std::move(found), scan.get());
    Yx::SyncAll();

    fit->setName("Red ball");
    wall->setName("North wall");
    Yx::SyncAll();
    EXPECT_EQ(first->getName(), String("Red ball")) << "its row names what it marks";
    EXPECT_EQ(identified->getName(), String("North wall"));

    // The model file links them by name, as it did; read back, they still go together.
    const Yx::TempFolder folder;
    ASSERT_EQ(Yx::ModelStorage().save(folder / "model.Yxmod"), Result::Ok);
    // The scan, its shapes and its markers leave with the folder, so the single scan collected
    // below is the one read from the file. The earlier handles now name removed objects, hence the
    // search through reread.
    stations->remove();
    Yx::SyncAll();
    ASSERT_EQ(Yx::ModelStorage().load(folder / "model.Yxmod"), Result::Ok);
    Yx::SyncAll();
    const auto reread = model->collect<Yx::PtSetObject>();
    ASSERT_EQ(reread.size(), 1u);
    const auto ball = reread[0]->findChild("Red ball");
    ASSERT_TRUE(ball && isA<Yx::Sphere>(ball));
    ball->setName("Blue ball");
    Yx::SyncAll();
    std::vector<String> markers;
    for (const auto& marker : reread[0]->collect<Yx::ObjectMarker>())
        markers.push_back(marker->getName());
    EXPECT_EQ(markers, (std::vector<String>{"Blue ball", "North wall"}));

    const auto planes = reread[0]->collect<Yx::Plane>();
    ASSERT_EQ(planes.size(), 1u);
    user.answer = true;
    deleteSelected({ball, planes.front()});
    EXPECT_TRUE(reread[0]->collect<Yx::ObjectMarker>().empty());
    EXPECT_TRUE(reread[0]->collect<Yx::Sphere>().empty() && reread[0]->collect<Yx::Plane>().empty());
}

TEST_F(DeleteObjects, AMarkerFollowsWhatItFoundAndNotAnOlderObjectOfItsName)
{
    // A user has given an older point the name that the next marker takes.
    const auto older = add(make<Yx::Point3d>(), scan.get());
    older->setName("Spot");
    const auto marker = Yx::ObjectMarker::createAndAttachToModel(scan, {1, 1}, false);
    ASSERT_TRUE(marker);
    marker->set(Yx::ObjectMarker::ObjectType, String("Point"));
    marker->setName("Spot");
    const auto found = marker->findRelatingObject();
    ASSERT_TRUE(found);
    Yx::SyncAll();
    EXPECT_TRUE(marker->marks(*found));
    EXPECT_FALSE(marker->marks(*older));
    // The scan moves with all that it holds.
    const auto site = add(make<Yx::Transform>());
    ASSERT_TRUE(scan->moveTo(site.get(), false));
    Yx::SyncAll();
    EXPECT_TRUE(marker->marks(*found));
    EXPECT_FALSE(marker->marks(*older));

    // The older point is renamed first: a marker that went by the shared name "Spot" alone could
    // end up as "Old spot".
    older->setName("Old spot");
    found->setName("Found spot");
    Yx::SyncAll();
    EXPECT_EQ(marker->getName(), String("Found spot"));

    user.answer = true;
    deleteSelected({found});
    EXPECT_FALSE(isInModel(*marker));
    EXPECT_TRUE(isInModel(*older));
}

TEST_F(DeleteObjects, WithoutAnybodyToAskTheCommandIsTheAnswer)
{
    // Has to live until the deletion is done, hence the named object. The app's answer is still no
    // in this test, so the loss of note shows that it was not consulted.
    const Yx::DlgBaseBlock nobody;
    deleteSelected({note, scan});
    EXPECT_TRUE(user.asked.empty());
    EXPECT_FALSE(isInModel(*note));
    EXPECT_TRUE(isInModel(*notes) && isInModel(*scan));
    // With no question to carry it, the sentence about the scan that stays is told on its own.
    ASSERT_EQ(user.told.size(), 1u);
    EXPECT_THAT(user.told.front().utf8(), testing::StartsWith("A scan is not deleted"));
}

TEST_F(DeleteObjects, ADistanceGridLeavesItsViewAndTheModelHasNothingNewToSave)
{
    ASSERT_TRUE(Yx::UIDispatcher::run("_3DistanceGrid:Create", {view.host, {model->inqViews()}}));
    const auto grids = view.scene().collect<_3DistanceGrid>(1, 1);
    ASSERT_EQ(grids.size(), 1u);
    // Cleared once the grid is made, so that the last check speaks of the deletion alone.
    context->setModified(false);
    user.answer = true;
    deleteSelected({grids.front()});
    // The grid was collected from the view's scene and not from the model, so its lost parent
    // shows that it left.
    EXPECT_EQ(grids.front()->getParent(), nullptr);
    EXPECT_FALSE(context->isModified());
}

} // namespace
} // namespace Yx3d
