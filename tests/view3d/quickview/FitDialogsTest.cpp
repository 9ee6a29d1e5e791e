/*
 * Checks which dialog the identify tool opens for a fit, what it tells that dialog, and how
 * markings are named, reported and taken back. Fake dialogs write the calls they get into one
 * static list, and the tests read the outcome from there, from the model, from the log and from
 * the recording application. A dialog's setObject adds an entry and its later calls fill in that
 * entry, so setObject has to come first. The list and the count of cancels outlive a single test,
 * so the fixture resets both. Some tests mark a cell of a scanned room through createObjectMarker,
 * others hand openDialog an object with ready-made fits.
 */
#include "QuickViewFixture.h"
#include "Recorder.h"
#include "base/Log.h"
#include "fits/ObjectMarker.h"
#include "model/DlgBase.h"
#include "view3d/quickview/_3QuickviewIdentifyHandlers.h"

namespace Yx3d {
namespace {

/// What the stand-ins for the fit dialogs were asked, newest last.
struct Opened {
    // Class names as text: the dialog's own, and that of the object it was given, which stays
    // empty if that object was null.
    std::string dialog, fitClass;
    bool cancelsFit = false, cancelsMarker = false;
    // Stays unset until the tool sets the option, so a dialog that was told nothing differs from
    // one that was told false.
    std::optional<bool> unchangedBeforeFit;
};
std::vector<Opened>& opened()
{
    // Built on first use and shared by all the dialog classes below, so one list keeps the order
    // across kinds of dialog.
    static std::vector<Opened> list;
    return list;
}

/// Takes the place of a fit dialog, which these tests do not load.
class RecordingFitDialog : public Yx::DlgBase {
public:
    void setObject(SmartPtr<Yx::Object> object) override
    {
        // Only the two names are given here; the flags start out false and the option unset, so
        // nothing carries over from the dialog before.
        opened().push_back({std::string(getClassType()->getName()),
                            object ? std::string(object->getClassType()->getName()) : std::string()});
    }
    void setTitle(const String&) override {}
    // Joins the list of open dialogs, which is what tests look at through getDlgList.
    void showWindow() override { enterDlgList(); }
    void destroyWindow() override
    {
        // While the flag is set the dialog stays in the list of open dialogs, which is how a
        // caller can tell that it did not close.
        if (!refusesToClose)
            leaveDlgList();
    }
    void enableCancelFit(SmartPtr<Yx::Object> marker) override
    {
        // Writes to the newest entry, which needs a setObject before it, as back() on an empty
        // list is undefined.
        opened().back().cancelsFit = true;
        opened().back().cancelsMarker = marker != nullptr;
    }
    void enableCancelFit() override { opened().back().cancelsFit = true; }
    void cancelWindow() override
    {
        // Counted apart from destroyWindow, so that a test can tell a cancelled fit from a dialog
        // that was merely closed. It leaves the list even while refusesToClose is set.
        ++cancelled;
        leaveDlgList();
    }
    void setOption(std::string_view name, bool on) override
    {
        // Other options are let pass without a record.
        if (name == UnchangedBeforeFit)
            opened().back().unchangedBeforeFit = on;
    }

    /// As a window might that is busy.
    static inline bool refusesToClose = false;
    /// How many were closed as by their "Cancel".
    static inline int cancelled = 0;
};

// Each class differs in its name alone. That name is what getClassType() reports and what the
// tests compare, so it has to match the expected strings letter for letter.
#define RECORDING_DIALOG(Name)                                                                                         \
    class Name : public RecordingFitDialog {                                                                           \
        KW_CLASS(Name, Yx::DlgBase)                                                                                    \
    };
RECORDING_DIALOG(DlgSlabFitProperties)
RECORDING_DIALOG(DlgPlaneExFitProperties)
RECORDING_DIALOG(DlgPlaneFitProperties)
RECORDING_DIALOG(DlgPointFitProperties)
RECORDING_DIALOG(DlgSphereFitProperties)
#undef RECORDING_DIALOG

class FitDialogs : public QuickViewTest {
protected:
    // GoogleTest builds a new fixture for each test, so this runs before each body. It leaves
    // refusesToClose alone; a test that sets that flag has to clear it itself.
    FitDialogs() : QuickViewTest(make<RecordingApp>())
    {
        opened().clear();
        RecordingFitDialog::cancelled = 0;
    }
};

TEST_F(FitDialogs, TheFitOfASlabComesFirstThenOfAnExtendedPlaneAPlaneAPointAndASphere)
{
    app->set(Yx::AppInterface::AutoSaveMarkings, true);
    // An object with a fit of every kind; each round takes away the fit whose dialog opened.
    const auto object = make<Yx::Slab>();
    // Listed in the reverse of the expected order, so a tool that simply took the object's first
    // fit would open the sphere's dialog in the first round and fail.
    const SmartPtr<Yx::ObjectFit> fits[] = {make<Yx::SphereFit>(), make<Yx::PointFit>(), make<Yx::PlaneFit>(),
                                            make<Yx::PlaneExFit>(), make<Yx::SlabFit>()};
    for (const auto& fit : fits)
        object->addChild(fit);
    model->addChild(object);
    const auto marker = make<Yx::ObjectMarker>();
    marker->setName("Slab1");

    // Keeps just the marker's script lines out of all that is logged while the listener lives.
    std::vector<std::string> lines;
    const LogListener listener([&](LogLevel, const String& line) {
        if (line.utf8().starts_with("script SetObjectMarker"))
            lines.push_back(line.utf8());
    });
    auto tool = make<QuickviewIdentifyObjectsHandler>();
    struct Expected {
        const char *dialog, *fit;
    };
    for (const Expected& expected : {Expected{"DlgSlabFitProperties", "SlabFit"},
                                     {"DlgPlaneExFitProperties", "PlaneExFit"},
                                     {"DlgPlaneFitProperties", "PlaneFit"},
                                     {"DlgPointFitProperties", "PointFit"},
                                     {"DlgSphereFitProperties", "SphereFit"}}) {
        // The same tool, object and marker serve each round; only the fits still on the object
        // change.
        tool->openDialog(nullptr, object, marker);
        ASSERT_FALSE(opened().empty());
        const Opened shown = opened().back();
        EXPECT_EQ(shown.dialog, expected.dialog);
        EXPECT_EQ(shown.fitClass, expected.fit);
        EXPECT_TRUE(shown.cancelsFit);
        EXPECT_TRUE(shown.cancelsMarker) << "the cancel of " << expected.dialog << " leaves the marker";
        EXPECT_TRUE(tool->getDialog());
        // Walks the test's own array and not the object's children, so removing a child does not
        // disturb the loop. The array also keeps the removed fits alive, and fits[0] is used again
        // below.
        for (const auto& fit : fits)
            if (fit->getClassType()->getName() == std::string(expected.fit))
                object->rmChild(fit.get());
    }
    // With no fit left no dialog opens, yet the script line is still written: five rounds and this
    // call make six lines, against five dialogs.
    tool->openDialog(nullptr, object, marker);
    EXPECT_EQ(opened().size(), 5u);
    EXPECT_FALSE(tool->getDialog());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_THAT(lines[0], testing::StartsWith("script SetObjectMarker \"Slab1\""));

    // Without the application's setting there is neither a dialog nor a script line.
    app->set(Yx::AppInterface::AutoSaveMarkings, false);
    // Puts the sphere's fit back, so that the missing dialog can only come from the setting and
    // not from an object without fits.
    object->addChild(fits[0]);
    tool->openDialog(nullptr, object, marker);
    EXPECT_EQ(opened().size(), 5u);
    EXPECT_EQ(lines.size(), 6u);
}

TEST_F(FitDialogs, TellTheirCancelWhetherItLeavesTheModelAsItWasBeforeTheFit)
{
    app->set(Yx::AppInterface::AutoSaveMarkings, true);
    app->set(Yx::AppInterface::IdentifiedObjectType, String("Point"));
    const auto scan = importRoom();
    auto tool = make<QuickviewIdentifyObjectsHandler>();
    const Vec2i straightAhead{180, 60};

    // Clears what the import may have left, as the first answer is expected to be true only for a
    // model that was unmodified before the marking.
    model->setModified(false);
    ASSERT_TRUE(tool->createObjectMarker(scan, straightAhead));
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened().back().unchangedBeforeFit, true);
    // Now the model has the first point.
    ASSERT_TRUE(tool->createObjectMarker(scan, straightAhead + Vec2i(10, 0)));
    EXPECT_EQ(opened().back().unchangedBeforeFit, false);

    // The marker of a plane goes back with its fit too, whether it is in the model or not.
    tool = make<QuickviewIdentifyObjectsHandler>();
    // A new tool and a direct openDialog, with no marking before it. The expected answer is true
    // although nothing here has cleared the modified flag since the two points were marked.
    const auto wall = make<Yx::Plane>();
    wall->addChild(make<Yx::PlaneFit>());
    model->addChild(wall);
    const auto marker = make<Yx::ObjectMarker>();
    tool->openDialog(nullptr, wall, marker);
    EXPECT_EQ(opened().back().unchangedBeforeFit, true);
    // The first call had a loose marker; now the same one is a child of the model, and the answer
    // must not change.
    model->addChild(marker);
    tool->openDialog(nullptr, wall, marker);
    EXPECT_EQ(opened().back().unchangedBeforeFit, true);
    EXPECT_TRUE(opened().back().cancelsMarker);
}

TEST_F(FitDialogs, AMarkingInTheScansViewNamesItsMarkerLikeItsObjectAndHandsTheMarkerToTheCancel)
{
    app->set(Yx::AppInterface::AutoSaveMarkings, true);
    const auto scan = importRoom();
    auto tool = make<QuickviewIdentifyObjectsHandler>();
    std::vector<String> names;
    for (const auto& [type, cell] : {std::pair{"Point", Vec2i(180, 60)}, {"Plane", Vec2i(90, 60)}}) {
        SCOPED_TRACE(type);
        app->set(Yx::AppInterface::IdentifiedObjectType, String(type));
        ASSERT_TRUE(tool->createObjectMarker(scan, cell));
        const auto markers = scan->collect<Yx::ObjectMarker>(1, 1);
        const auto objects = scan->collect<Yx::Object3d>(1, 1);
        ASSERT_FALSE(markers.empty());
        const auto& marker = markers.back();
        // Markers turn up among the collected Object3d too, so they are skipped; otherwise the
        // marker would match its own name and the check would prove nothing.
        const auto object = std::ranges::find_if(objects, [&](const auto& found) {
            return !isA<Yx::ObjectMarker>(found) && found->getName() == marker->getName();
        });
        EXPECT_FALSE(marker->getName().isEmpty());
        EXPECT_NE(object, objects.end()) << "no object is named like its marker " << marker->getName();
        names.push_back(marker->getName());
        EXPECT_TRUE(opened().back().cancelsMarker);
    }
    // The plane gets number 1 and not 2, so numbers are counted for each kind by itself.
    EXPECT_EQ(names, (std::vector<String>{"Point1", "Plane1"})) << "each marking takes the next name of its kind";
}

TEST_F(FitDialogs, AMarkingTakesANameOfItsKindThatNoObjectOfTheModelHasAndACancelGivesItBack)
{
    app->set(Yx::AppInterface::AutoSaveMarkings, true);
    const auto scan = importRoom();
    // As a reopened model has it: points identified before, and the last identification a sphere.
    for (const char* name : {"Point1", "Point3"}) {
        const auto point = make<Yx::Point3d>();
        point->setName(name);
        scan->addChild(point);
    }
    // A last name of another kind must not steer the numbering: the marks below still give Point4
    // and Plane1.
    app->set(Yx::AppInterface::LastIdentifiedObject, String("Sphere2"));
    auto tool = make<QuickviewIdentifyObjectsHandler>();
    // Marks one cell as the given type and returns the newest marker's name, or an empty string if
    // the scan has no marker.
    const auto mark = [&](const char* type, Vec2i cell) {
        app->set(Yx::AppInterface::IdentifiedObjectType, String(type));
        EXPECT_TRUE(tool->createObjectMarker(scan, cell)) << type;
        const auto markers = scan->collect<Yx::ObjectMarker>(1, 1);
        return markers.empty() ? String() : markers.back()->getName();
    };
    // Point1 and Point3 are taken. The gap at 2 is not filled; the number after the highest one is
    // used.
    EXPECT_EQ(mark("Point", {180, 60}), "Point4");
    EXPECT_EQ(mark("Plane", {90, 60}), "Plane1");

    // The Cancel of the fit's dialog takes the plane and its marker back.
    for (const auto& object : scan->collect<Yx::Object3d>(1, 1))
        if (object->getName() == String("Plane1"))
            scan->rmChild(object.get());
    // Plane1 is free again once its objects are gone, so the number comes from what the model
    // holds and not from a counter that keeps running.
    EXPECT_EQ(mark("Plane", {90, 60}), "Plane1");
    const auto named = scan->collect<Yx::Object3d>(1, 1);
    // A plane or marker left over from the cancelled marking would raise this count above two.
    EXPECT_EQ(std::ranges::count_if(named, [](const auto& object) { return object->getName() == String("Plane1"); }), 2)
        << "one plane and its marker";
}

TEST_F(FitDialogs, AMarkingWhoseFitFindsNothingLeavesNoMarkerAndTakesNoName)
{
    app->set(Yx::AppInterface::AutoSaveMarkings, true);
    app->set(Yx::AppInterface::IdentifiedObjectType, String("Plane"));
    // Points some 0.7 m apart, as on a wall far away: too few near the marker to lay a plane through.
    const auto scan = importRoom({36, 12});
    // Cleared after the import, so that the check on isModified below speaks of the failed marking
    // alone.
    model->setModified(false);
    auto tool = make<QuickviewIdentifyObjectsHandler>();
    EXPECT_FALSE(tool->createObjectMarker(scan, {9, 6}));
    EXPECT_TRUE(scan->collect<Yx::Object3d>(1, 1).empty());
    EXPECT_FALSE(model->isModified());
    EXPECT_TRUE(opened().empty());

    app->set(Yx::AppInterface::IdentifiedObjectType, String("Point"));
    // The same tool and cell now succeed, as a point needs no neighbours to span a surface. The
    // single marker found is the point's, so the failed plane left none behind.
    ASSERT_TRUE(tool->createObjectMarker(scan, {9, 6}));
    const auto markers = scan->collect<Yx::ObjectMarker>(1, 1);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->getName(), "Point1");
}

TEST_F(FitDialogs, AMarkingWhoseFitFindsNothingTellsTheUserOnceWhatWasNotFound)
{
    app->set(Yx::AppInterface::AutoSaveMarkings, true);
    // The cast holds because the fixture's constructor passes in a RecordingApp.
    auto& recorder = static_cast<RecordingApp&>(*app);
    // As on a far wall, or a small ball far away: too few points near the marker for either fit.
    const auto scan = importRoom({36, 12});
    auto tool = make<QuickviewIdentifyObjectsHandler>();
    for (const auto& [type, said] : {std::pair{"Plane", "No plane"}, {"Sphere", "No sphere"}}) {
        SCOPED_TRACE(type);
        // Emptied in each round, so the size of one below counts the messages of this click only.
        recorder.reported.clear();
        app->set(Yx::AppInterface::IdentifiedObjectType, String(type));
        EXPECT_FALSE(tool->createObjectMarker(scan, {9, 6}));
        ASSERT_EQ(recorder.reported.size(), 1u) << "the user hears once why nothing came of the click";
        EXPECT_TRUE(recorder.reported[0].view().starts_with(String(said).view())) << recorder.reported[0];
        EXPECT_TRUE(recorder.reported[0].view().ends_with(L'.')) << recorder.reported[0];
    }
    recorder.reported.clear();
    app->set(Yx::AppInterface::IdentifiedObjectType, String("Point"));
    ASSERT_TRUE(tool->createObjectMarker(scan, {9, 6}));
    EXPECT_TRUE(recorder.reported.empty()) << "a marking that finds its object says nothing";
}

TEST_F(FitDialogs, ADialogThatDoesNotCloseStaysTheToolsAndNoSecondOpens)
{
    app->set(Yx::AppInterface::AutoSaveMarkings, true);
    const auto ball = make<Yx::Sphere>();
    const auto wall = make<Yx::Plane>();
    ball->addChild(make<Yx::SphereFit>());
    wall->addChild(make<Yx::PlaneFit>());
    model->addChildren({ball, wall});
    auto tool = make<QuickviewIdentifyObjectsHandler>();

    // No marker is passed: this test is about the dialog's lifetime, and the ball and the wall
    // bring their own fits.
    tool->openDialog(nullptr, ball, nullptr);
    const auto first = tool->getDialog();
    ASSERT_TRUE(first);
    RecordingFitDialog::refusesToClose = true;
    tool->openDialog(nullptr, wall, nullptr);
    // Reset before the first check that follows. A failing ASSERT returns from the test at once
    // and would leave the static flag set for later tests.
    RecordingFitDialog::refusesToClose = false;
    EXPECT_EQ(tool->getDialog(), first);
    // Still one entry, so the second dialog was not even given its object.
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0].dialog, "DlgSphereFitProperties");

    // Once it has closed, the next opens in its place.
    tool->openDialog(nullptr, wall, nullptr);
    EXPECT_NE(tool->getDialog(), first);
    ASSERT_EQ(opened().size(), 2u);
    EXPECT_EQ(opened()[1].dialog, "DlgPlaneFitProperties");
    // The first dialog has to leave the list of open dialogs when the second takes its place.
    EXPECT_THAT(Yx::DlgBase::getDlgList(), testing::Not(testing::Contains(first)));
}

TEST_F(FitDialogs, ClosingTheViewWhileTheFitsDialogIsOpenCancelsTheFitAndEndingTheToolKeepsIt)
{
    app->set(Yx::AppInterface::AutoSaveMarkings, true);
    app->set(Yx::AppInterface::IdentifiedObjectType, String("Point"));
    const auto scan = importRoom();
    // Each round builds its own view and tool on the same scan, so the second round starts with
    // the first one's point already there.
    for (const bool closeView : {false, true}) {
        SCOPED_TRACE(closeView ? "the view closes" : "the tool ends");
        openQuickView(*scan);
        view->makeActive();
        auto tool = make<QuickviewIdentifyObjectsHandler>();
        tool->setTemporary(true);
        view->setEventHandler(tool);
        ASSERT_TRUE(tool->createObjectMarker(scan, {180, 60}));
        ASSERT_TRUE(tool->getDialog());
        // The count runs on across both rounds, so only the difference is compared.
        const int cancelledBefore = RecordingFitDialog::cancelled;
        if (closeView)
            closeQuickView();
        else
            tool->leave();
        // Neither OK nor Cancel was pressed: a view that goes takes the fit that nobody saw through with it.
        EXPECT_EQ(RecordingFitDialog::cancelled - cancelledBefore, closeView ? 1 : 0);
        // After leave() the tool still holds its open dialog; after the view has closed it holds
        // none.
        EXPECT_EQ(bool(tool->getDialog()), !closeView);
        tool = nullptr;
        // Once the test lets go of the tool no dialog may remain, including the one that leave()
        // left open.
        EXPECT_TRUE(Yx::DlgBase::getDlgList().empty());
        // Needed for the round that only ended the tool; in the other round the view is closed
        // already and this is a second call.
        closeQuickView();
    }
}

} // namespace
} // namespace Yx3d
