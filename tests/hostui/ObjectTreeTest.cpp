/*
 * Checks that the boxes in the object tree and what a view draws stay in step. A test adds objects
 * to the model, lets Yx::SyncAll() bring the view and the tree up to date, then sets or reads a
 * row's check state and compares it with the visible flag of the object's node. The later tests
 * repeat this for a table of object kinds: each entry builds one object, the test names it
 * "Ticked" and hides it, and files saved before and after are compared to see whether the hidden
 * state is kept.
 */
#include "ObjectTree.h"
#include "fits/ObjectFits.h"
#include "fits/ObjectMarker.h"
#include "model/AllocMain.h"
#include "model/ClippingBox.h"
#include "model/Command.h"
#include "model/DataManager.h"
#include "model/Mesh.h"
#include "model/MeshImportDialog.h"
#include "model/ModelContext.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "storage/ModelStorage.h"
#include "support/SavedModel.h"
#include "support/TempFolder.h"
#include "support/ViewFixture.h"
#include "view3d/grid/_3DistanceGrid.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/mesh/GridScan.h"
#include "window/OffscreenSurface.h"

#include <fstream>

namespace Yx3d {
namespace {

/// The object tree of a model that one view shows.
class Tree : public ModelTest {
protected:
    // The view becomes the active one before the tree shows the model. The "stored grid" kind
    // depends on this too, since it finds its scene through the active viewer.
    Tree()
    {
        view.host->makeActive();
        tree.showModel(model);
    }

    // The name must match one row at any depth. With no match a failure is recorded and the result
    // is null, because QList::value() gives a default value for an index out of range; with
    // several, the first row comes back along with the failure.
    QTreeWidgetItem* row(const char* name) const
    {
        const auto rows = tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(rows.size(), 1) << name;
        return rows.value(0);
    }
    /// Unchecked, checked, or no box at all.
    static QVariant tick(const QTreeWidgetItem* item) { return item->data(0, Qt::CheckStateRole); }

    // Declared before the tree, so that it is built first and destroyed after it.
    TestView view;
    Host::ObjectTree tree;
};

// Both the note and the folder around it are new to the view, so both rows have to gain a box, not
// just the one for the object that was added last.
TEST_F(Tree, ObjectsAddedUnderTheModelLockGetTheirBoxesOnceTheViewShowsThem)
{
    {
        // As a tool adds them: the view makes their nodes after the lock is let go.
        const Yx::AllocMain lock;
        const auto folder = model->getSpecialFolder(Yx::ObjName::Documentation, true);
        const auto note = make<Yx::DocumentationObject>();
        note->setName("Note");
        folder->addChild(note);
    }
    // Stands outside the block on purpose: the lock is released by its destructor, and the view
    // can make the nodes that the boxes depend on only after that.
    Yx::SyncAll();
    EXPECT_EQ(tick(row("Note")), QVariant(Qt::Checked));
    // The folder's row carries the key text of its ObjName. The temporary UTF-8 string lives until
    // the end of the full expression, so its c_str() stays valid while row() searches.
    EXPECT_EQ(tick(row(Yx::ObjNames::key(Yx::ObjName::Documentation).utf8().c_str())), QVariant(Qt::Checked));
}

// Walks one folder with a shape and two scans through two clicks. Unchecking "Stations" unchecks
// all four rows; checking "First" then checks "First" and "Stations" again, while "Target" and
// "Second" stay unchecked.
TEST_F(Tree, UncheckingAFolderUnchecksWhatItHoldsAndCheckingOneOfThoseShowsItAndItsFolderAlone)
{
    // Scans are drawn apart from their folder, which cannot hide them by itself.
    const auto folder = add(make<Yx::Transform>());
    folder->setName("Stations");
    add(make<Yx::Sphere>(), folder.get())->setName("Target");
    const auto first = add(loadedGridScan(4, 3, flatWall(0.1), "First"), folder.get());
    const auto second = add(loadedGridScan(4, 3, flatWall(0.1), "Second"), folder.get());
    Yx::SyncAll();
    // The rows have to start checked, or unchecking the folder below would prove nothing.
    ASSERT_EQ(tick(row("First")), QVariant(Qt::Checked));

    row("Stations")->setCheckState(0, Qt::Unchecked);
    Yx::SyncAll();
    for (const char* name : {"Stations", "Target", "First", "Second"})
        EXPECT_EQ(tick(row(name)), QVariant(Qt::Unchecked)) << name;
    // The tick alone is not enough: the node in the view is asked as well, since a box could
    // change while the scan is still drawn.
    EXPECT_FALSE(view.nodeOf(first)->getVisibleFlg());

    row("First")->setCheckState(0, Qt::Checked);
    Yx::SyncAll();
    EXPECT_EQ(tick(row("First")), QVariant(Qt::Checked));
    EXPECT_EQ(tick(row("Stations")), QVariant(Qt::Checked)) << "else what it shows could not be seen";
    for (const char* name : {"Target", "Second"})
        EXPECT_EQ(tick(row(name)), QVariant(Qt::Unchecked)) << name;
    // The folder is shown again for the sake of one scan, so the other scan's node has to be
    // hidden by its own flag.
    EXPECT_TRUE(view.nodeOf(first)->getVisibleFlg());
    EXPECT_FALSE(view.nodeOf(second)->getVisibleFlg());
}

// A folder's click must not wipe out what was hidden earlier below it. Rows hidden on their own
// stay unchecked when the folder comes back, and rows that went only because of the folder return
// with it.
TEST_F(Tree, CheckingAFolderAgainShowsWhatItShowedAndLeavesHiddenWhatWasHiddenOnItsOwn)
{
    const auto site = add(make<Yx::Transform>());
    site->setName("Site");
    const auto inner = add(make<Yx::Transform>(), site.get());
    inner->setName("Inner");
    // "Deep" is never clicked itself. It goes with "Inner", and has to stay hidden when "Site"
    // returns because "Inner" does.
    add(loadedGridScan(4, 3, flatWall(0.1), "Deep"), inner.get());
    add(make<Yx::Sphere>(), site.get())->setName("Target");
    add(make<Yx::Sphere>(), site.get())->setName("Ball");
    for (const char* name : {"Shown", "Hidden"})
        add(loadedGridScan(4, 3, flatWall(0.1), name), site.get());
    Yx::SyncAll();
    // Looks the row up afresh for each click and syncs afterwards, so that every click starts from
    // a settled tree and view.
    const auto set = [&](const char* name, Qt::CheckState state) {
        row(name)->setCheckState(0, state);
        Yx::SyncAll();
    };
    // Each kind of row, hidden on its own before its folder is: a scan, a shape, and a folder with a scan.
    for (const char* name : {"Hidden", "Target", "Inner"})
        set(name, Qt::Unchecked);
    set("Site", Qt::Unchecked);
    set("Site", Qt::Checked);
    // "Shown" and "Ball" were hidden only by "Site" and come back. "Hidden", "Target" and "Inner"
    // were unchecked before it, and "Deep" lies below "Inner", so these four stay unchecked.
    const std::pair<const char*, Qt::CheckState> wanted[] = {
        {"Site", Qt::Checked},     {"Shown", Qt::Checked},   {"Ball", Qt::Checked},   {"Hidden", Qt::Unchecked},
        {"Target", Qt::Unchecked}, {"Inner", Qt::Unchecked}, {"Deep", Qt::Unchecked},
    };
    for (const auto& [name, state] : wanted)
        EXPECT_EQ(tick(row(name)), QVariant(state)) << name;

    // Once shown, a row hidden on its own before goes with its folder again.
    set("Hidden", Qt::Checked);
    set("Site", Qt::Unchecked);
    set("Site", Qt::Checked);
    // Checking "Hidden" by hand ended its being hidden on its own, so this second round through
    // "Site" brings it back. "Target" was not touched in between and stays hidden through both
    // rounds.
    EXPECT_EQ(tick(row("Hidden")), QVariant(Qt::Checked));
    EXPECT_EQ(tick(row("Target")), QVariant(Qt::Unchecked));
}

// With a quick view active, the tree goes on showing and changing the state of the fixture's view:
// a click must neither act on the quick view instead nor take the active place away from it.
TEST_F(Tree, WhileAQuickViewIsActiveTheBoxesFollowTheViewWhoseObjectsTheyShowAndHide)
{
    const auto scan = add(loadedGridScan(4, 3, flatWall(0.1), "First"));
    const auto target = add(make<Yx::Sphere>());
    target->setName("Target");
    Yx::SyncAll();
    // The quick view is opened for the scan and not for "Target", so the box that "Target" keeps
    // below cannot have come from the active viewer.
    const auto quickView =
        ModelView::open(make<Yx::OffscreenSurface>(Vec2i(160, 120)), Yx::ViewerRole::QuickView, scan);
    quickView->makeActive();
    // Makes the tree read its boxes again now that another viewer is active.
    tree.updateStates();
    EXPECT_EQ(tick(row("First")), QVariant(Qt::Checked));
    EXPECT_EQ(tick(row("Target")), QVariant(Qt::Checked));

    row("First")->setCheckState(0, Qt::Unchecked);
    Yx::SyncAll();
    // The click arrives in the fixture's view, although that is not the active one at this moment.
    EXPECT_FALSE(view.nodeOf(scan)->getVisibleFlg());
    EXPECT_EQ(tick(row("First")), QVariant(Qt::Unchecked));
    EXPECT_EQ(Yx::BaseViewer::getActiveViewer(), quickView) << "the quick view stays active";
    Yx::SyncAll();
    // The quick view is closed here by hand, before the fixture takes down its own view and tree.
    quickView->destroyWindow();
}

TEST_F(Tree, ARowWithoutABoxStandsInLineWithItsSiblingsAndNotAboveThem)
{
    // A marker has no node in the view, and so no box; the ball after it lies beside it, below the scan. Both have
    // one name, so that their texts are as wide.
    const auto scan = add(loadedGridScan(4, 3, flatWall(0.1), "First"));
    // The marker is added before the ball, and the checks below count on findItems() returning the
    // two in that order.
    add(make<Yx::ObjectMarker>(), scan.get())->setName("Twin");
    add(make<Yx::Sphere>(), scan.get())->setName("Twin");
    Yx::SyncAll();
    // Both rows lie below the scan, and visualItemRect() gives a usable rectangle only for rows
    // that are laid out and not inside a collapsed parent.
    tree.expandAll();
    tree.resize(300, 200);
    // Searches directly, because row() would report a failure for two rows of one name.
    const auto twins = tree.findItems("Twin", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(twins.size(), 2);
    // Confirms which twin is which: the marker's check state is an invalid QVariant, meaning no
    // box, and not Qt::Unchecked.
    ASSERT_FALSE(tick(twins[0]).isValid());
    ASSERT_EQ(tick(twins[1]), QVariant(Qt::Checked));

    // Where its text ends, in a colour that only the text and a tick have; the tick stands left of the text.
    const auto textEnd = [&](QTreeWidgetItem* item) {
        // The colour stays on the item after the call, which does no harm to the second
        // measurement because only the pixels inside the asked row's rectangle are read.
        item->setForeground(0, QColor(255, 0, 0));
        const QImage picture = tree.viewport()->grab().toImage();
        const QRect rect = tree.visualItemRect(item);
        // Stays -1 if no red pixel is found, which the check on the marker below turns into a
        // failure.
        int end = -1;
        // Columns run from left to right, so the last hit is the rightmost red pixel. The limits
        // are loose enough to count partly blended edges of the letters.
        for (int x = rect.left(); x <= rect.right(); ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                if (const QColor c = picture.pixelColor(x, y); c.red() > 150 && c.green() < 100 && c.blue() < 100)
                    end = x;
        return end;
    };
    const int marker = textEnd(twins[0]), ball = textEnd(twins[1]);
    ASSERT_GE(marker, 0);
    // Equal texts that begin at the same place also end at the same place. Two pixels are allowed
    // for differences in drawing; text moved left by the width of a missing box would miss by
    // more.
    EXPECT_NEAR(marker, ball, 2);
}

TEST_F(Tree, ARowFollowsARenameOfItsObjectAndKeepsItsBox)
{
    const auto folder = add(make<Yx::Transform>());
    folder->setName("Stations");
    const auto target = add(make<Yx::Sphere>(), folder.get());
    target->setName("Target");
    Yx::SyncAll();
    ASSERT_EQ(tick(row("Target")), QVariant(Qt::Checked));

    // Object and folder are renamed before one common sync, so the tree has to cope with both
    // changes at once and still keep one row below the other.
    target->setName("Tank");
    folder->setName("Plant");
    Yx::SyncAll();
    EXPECT_TRUE(tree.findItems("Target", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    EXPECT_EQ(tick(row("Tank")), QVariant(Qt::Checked));
    EXPECT_EQ(row("Tank")->parent(), row("Plant"));
}

// Follows a grid that a command creates through its whole life: its row appears, the box hides and
// shows it, selecting the row selects the grid, and removing it takes away both row and selection.
TEST_F(Tree, ADistanceGridHasARowWhoseBoxShowsItAndWhichGoesWithIt)
{
    // As the program does, the tree looks again after each command.
    const auto run = [&](const char* id, Yx::SelectionList selection) {
        // The result is kept until the tree has been updated, so that the tree looks again even
        // after a command that failed.
        const bool ran = Yx::UIDispatcher::run(id, {view.host, std::move(selection)});
        tree.updateStates();
        return ran;
    };
    ASSERT_TRUE(run("_3DistanceGrid:Create", {model->inqViews()}));
    const auto grids = view.scene().collect<_3DistanceGrid>(1, 1);
    ASSERT_EQ(grids.size(), 1u);
    // This reference keeps the grid alive after the remove command, so that its parent can still
    // be asked for below.
    const SmartPtr<_3DistanceGrid> grid = grids.front();
    QTreeWidgetItem* item = row("Distance Grid");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tick(item), QVariant(Qt::Checked));

    item->setCheckState(0, Qt::Unchecked);
    // Read without a sync in between: for this grid the box sets the flag at once.
    EXPECT_FALSE(grid->getVisibleFlg());
    item->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(grid->getVisibleFlg());

    // Chosen in the tree, the grid is what its entries work on.
    item->setSelected(true);
    EXPECT_EQ(model->getSelectionList(), Yx::SelectionList{grid});
    // Passes on the model's selection and not the grid itself, so the command works on just what
    // the click in the tree selected.
    ASSERT_TRUE(run("_3DistanceGrid:Remove", model->getSelectionList()));
    Yx::SyncAll();
    EXPECT_EQ(grid->getParent(), nullptr);
    EXPECT_TRUE(tree.findItems("Distance Grid", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    EXPECT_TRUE(model->getSelectionList().empty());
}

/// A kind of object that has a row with a box, and how one is put into the model, named "Ticked".
struct TickedKind {
    const char* what;
    // Gives null if the object could not be made, which the tests stop on. `folder` is there for
    // the kinds that first write a file and import it; the test sets the name "Ticked" after the
    // call.
    std::function<SmartPtr<Yx::Object>(Yx::RootObject& model, const Yx::TempFolder& folder)> add;
};

// GoogleTest finds this function by argument-dependent lookup and prints the kind's name in its
// messages, where it would otherwise print the raw bytes of the struct.
void PrintTo(const TickedKind& kind, std::ostream* out)
{
    *out << kind.what;
}

/// Adds the object below `parent`, as the tools do.
template <class T>
SmartPtr<T> placed(SmartPtr<T> object, Yx::Object* parent)
{
    // Held until the function returns, so the caller may sync right afterwards without holding the
    // lock itself. A refused child is recorded as a failure, but the object is still returned.
    const Yx::AllocMain lock;
    EXPECT_TRUE(parent->addChild(object));
    return object;
}
template <class T>
SmartPtr<T> placed(Yx::RootObject& model, SmartPtr<T> object)
{
    return placed(std::move(object), &model);
}

/// A shape with the fit that made it, placed in the model as a fit leaves it.
template <class Shape, class Fit>
SmartPtr<Yx::Object> fitted(Yx::RootObject& model)
{
    // Neither type can be deduced from the argument, so callers name both, as in fitted<Yx::Plane,
    // Yx::PlaneFit>(model). Both are made without arguments.
    const auto shape = placed(model, make<Shape>());
    shape->addChild(make<Fit>());
    return shape;
}

SmartPtr<Yx::Object> imported(const std::filesystem::path& file)
{
    // Keeps the import from opening its dialog, which nobody would answer in a test.
    Yx::theApp()->meshImport().set(Yx::MeshImportSettings::SuppressDialog, true);
    const auto result = Yx::DataManager::the().importFile(file);
    EXPECT_EQ(result.result, Result::Ok) << result.failure;
    // May be null after a failed import, since the check above does not end the function; callers
    // that go on to look inside the file test for that.
    return result.object;
}

// Each entry returns the object whose row gets ticked, which is not always the one that was placed
// last: the two folder kinds return the folder, and the kinds with two parts in a file return a
// part of it.
const TickedKind TickedKinds[] = {
    {"station",
     [](Yx::RootObject& model, auto&) { return placed(model, loadedGridScan(4, 3, flatWall(0.1), "Ticked")); }},
    {"scan folder",
     [](Yx::RootObject& model, auto&) {
         const auto folder = placed(model, make<Yx::PtSetFolder>());
         placed(loadedGridScan(4, 3, flatWall(0.1), "Station"), folder.get());
         return folder;
     }},
    {"object folder",
     [](Yx::RootObject& model, auto&) {
         const auto folder = placed(model, make<Yx::Transform>());
         // Has a name of its own, so that "Ticked" still matches a single row.
         placed(make<Yx::Sphere>(), folder.get())->setName("Ball");
         return folder;
     }},
    {"OBJ mesh",
     [](Yx::RootObject&, const Yx::TempFolder& folder) {
         // Four corners of a unit square and one face over them, so the file holds a single mesh,
         // and the ticked object is what the import itself returns.
         return imported(folder.write("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nf 1 2 3 4\n"));
     }},
    {"VRML shape",
     [](Yx::RootObject&, const Yx::TempFolder& folder) {
         return imported(folder.write("single.wrl", "#VRML V2.0 utf8\nShape { geometry Box {} }\n"));
     }},
    {"fitted plane", [](Yx::RootObject& model, auto&) { return fitted<Yx::Plane, Yx::PlaneFit>(model); }},
    {"fitted sphere", [](Yx::RootObject& model, auto&) { return fitted<Yx::Sphere, Yx::SphereFit>(model); }},
    {"fitted pipe", [](Yx::RootObject& model, auto&) { return fitted<Yx::Pipe, Yx::PipeFitSVD>(model); }},
    {"mesh in an OBJ",
     [](Yx::RootObject&, const Yx::TempFolder& folder) -> SmartPtr<Yx::Object> {
         // Two named objects with one triangle each. Face indices in OBJ count from 1 through the
         // whole file, so the second triangle is 4 5 6 and not 1 2 3 again.
         const auto file =
             imported(folder.write("two.obj", "o a\nv 0 0 0\nv 1 0 0\nv 1 0 1\nf 1 2 3\no b\nv 2 0 0\nv 3 0 0\n"
                                              "v 3 0 1\nf 4 5 6\n"));
         // Picks a mesh inside the imported file, not the object that stands for the file. An
         // import that failed leads to an empty list, and so to null.
         const auto meshes = file ? file->collect<Yx::Mesh>() : Yx::MutableObjectList<Yx::Mesh>();
         return meshes.empty() ? nullptr : meshes.front();
     }},
    {"shape in a VRML file",
     [](Yx::RootObject&, const Yx::TempFolder& folder) -> SmartPtr<Yx::Object> {
         // Two shapes below an outer transform, so that the import gives an object with something
         // below it; the first child is the one to be ticked.
         const auto file = imported(
             folder.write("two.wrl", "#VRML V2.0 utf8\nTransform { children [ Shape { geometry Box {} }\n"
                                     "Transform { translation 3 0 0 children Shape { geometry Sphere {} } } ] }\n"));
         return file ? file->getChild(0) : nullptr;
     }},
    {"fitted slab", [](Yx::RootObject& model, auto&) { return fitted<Yx::Slab, Yx::SlabFit>(model); }},
    {"identified point", [](Yx::RootObject& model, auto&) { return fitted<Yx::Point3d, Yx::PointFit>(model); }},
    {"clipping box",
     [](Yx::RootObject& model, auto&) {
         return placed(make<Yx::ClippingBox>(), model.getSpecialFolder(Yx::ObjName::ClippingBoxes, true).get());
     }},
    {"group of clipping boxes",
     [](Yx::RootObject& model, auto&) {
         const auto group = make<Yx::ClippingBoxContainer>();
         // The box goes into the group before the group goes into the model, so both arrive in one
         // step under the lock in placed().
         group->addChild(make<Yx::ClippingBox>());
         return placed(group, model.getSpecialFolder(Yx::ObjName::ClippingBoxes, true).get());
     }},
    {"measurement",
     [](Yx::RootObject& model, auto&) {
         const auto measurement = make<Yx::MeasureObject>();
         measurement->setMeasureLine(Yx::MeasureLine::InParentFrame);
         measurement->setSimplePolygon3d({{0, 0, 0}, {1, 0, 0}});
         return placed(measurement, model.getSpecialFolder(Yx::ObjName::Measurements, true).get());
     }},
    {"documentation note",
     [](Yx::RootObject& model, auto&) {
         const auto note = make<Yx::DocumentationObject>();
         note->set(Yx::DocumentationObject::Position, {1, 2, 3});
         return placed(note, model.getSpecialFolder(Yx::ObjName::Documentation, true).get());
     }},
    {"stored grid",
     [](Yx::RootObject&, auto&) -> SmartPtr<Yx::Object> {
         // The active viewer is the fixture's view. Its scene's default grid is switched on first,
         // so that there is one to fetch and to store in the model.
         const auto view = dynamicCast<ModelView>(Yx::BaseViewer::getActiveViewer());
         _3Grid::setDefaultInstanceVisible(&view->scene(), true);
         _3Grid* shown = _3Grid::getDefaultInstance(&view->scene(), false);
         return shown ? shown->storeInWorkspace(true) : nullptr;
     }},
    {"layout plan",
     [](Yx::RootObject& model, auto&) {
         return placed(make<Yx::LayoutPlan>(), model.getSpecialFolder(Yx::ObjName::LayoutPlans, true).get());
     }},
};

class TickedRow : public Tree, public testing::WithParamInterface<TickedKind> {
protected:
    // Saves to a new file in the test's folder and returns its content byte for byte. A file that
    // cannot be read gives an empty string.
    std::string savedBytes(const char* name) const
    {
        const auto file = folder.path() / name;
        EXPECT_EQ(Yx::ModelStorage().save(file), Result::Ok);
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Holds both the files that some kinds import and the models that the tests save; their names
    // differ, so neither overwrites the other.
    Yx::TempFolder folder;
};

// Compares two answers to one question: whether the model says it was modified, and whether a save
// really comes out different. This relies on an unchanged model being saved to the same bytes each
// time.
TEST_P(TickedRow, MarksTheModelExactlyWhereTheSaveThenWritesOtherBytes)
{
    const auto object = GetParam().add(*model, folder);
    ASSERT_TRUE(object);
    object->setName("Ticked");
    Yx::SyncAll();
    tree.showModel(model);
    const std::string shown = savedBytes("shown.Yxmod");
    // Adding and naming the object may have marked the model already; cleared here, the mark read
    // below can come only from the click.
    context->setModified(false);

    row("Ticked")->setCheckState(0, Qt::Unchecked);
    Yx::SyncAll();
    EXPECT_FALSE(view.nodeOf(object)->getVisibleFlg());
    // Read before the next save, so that saving cannot influence the answer.
    const bool marked = context->isModified();
    const bool saved = savedBytes("hidden.Yxmod") != shown;
    EXPECT_EQ(marked, saved) << (saved ? "the save writes the hidden state" : "the save writes nothing new");
}

/// Whether the object named "Ticked" is drawn in a view of the model that the file holds, opened on its own.
bool drawnOnceReopened(const std::filesystem::path& file)
{
    const auto current = Yx::Models::theContext();
    const auto reopened = Yx::Models::the()->newContext();
    // load() takes only a file, so the new context has to be current before the call; its root is
    // the one searched afterwards.
    reopened->makeCurrent();
    EXPECT_EQ(Yx::ModelStorage().load(file), Result::Ok);
    bool drawn = false;
    {
        // Lives in a block of its own, so that the view is gone before the context whose model it
        // shows is removed.
        const TestView view;
        const auto objects = reopened->root()->collect<Yx::Object>();
        const auto object = std::ranges::find(objects, String("Ticked"), &Yx::Object::getName);
        EXPECT_NE(object, objects.end());
        // The check above records a missing object but does not stop, so the end iterator must not
        // be dereferenced here. No object or no node counts as not drawn.
        const auto node = object != objects.end() ? view.nodeOf(*object) : nullptr;
        drawn = node && node->getVisibleFlg();
    }
    Yx::SyncAll();
    Yx::Models::the()->rmContext(reopened->getId());
    // The caller goes on saving its own model, so the context that was current on entry has to be
    // current again.
    current->makeCurrent();
    return drawn;
}

// Takes each kind through a full circle: shown, hidden, shown again. Each click has to mark the
// model, the hidden state has to survive a save and a reload, and the last save has to hold the
// same entries as the first.
TEST_P(TickedRow, UncheckingIsAChangeOfTheModelThatASaveKeepsAndCheckingTakesItBack)
{
    const auto object = GetParam().add(*model, folder);
    ASSERT_TRUE(object);
    object->setName("Ticked");
    Yx::SyncAll();
    tree.showModel(model);
    const auto shown = Yx::savedEntries(folder / "shown.Yxmod");
    context->setModified(false);
    // What cuts points away: the row's clipping boxes, its own or those of its group.
    const auto clips = [&] {
        // For a kind without clipping boxes the list is empty and the answer is false both times,
        // so the comparisons below say something only about the two clipping box kinds.
        return std::ranges::any_of(object->collect<Yx::ClippingBox>(),
                                   [](const auto& box) { return box->isClippingBoxEnabled(); });
    };
    const bool clipsWhenShown = clips();

    row("Ticked")->setCheckState(0, Qt::Unchecked);
    Yx::SyncAll();
    EXPECT_FALSE(view.nodeOf(object)->getVisibleFlg());
    EXPECT_TRUE(context->isModified()) << "the title gets its mark, and Quit asks";
    EXPECT_TRUE(Yx::savedEntries(folder / "hidden.Yxmod") != shown) << "a save writes that it is hidden";
    EXPECT_FALSE(drawnOnceReopened(folder / "hidden.Yxmod"));
    EXPECT_EQ(clips(), clipsWhenShown) << "a box hidden in the tree hides its frame and goes on cutting points away";

    // Cleared again, so that the mark checked below belongs to the second click alone.
    context->setModified(false);
    row("Ticked")->setCheckState(0, Qt::Checked);
    Yx::SyncAll();
    EXPECT_TRUE(view.nodeOf(object)->getVisibleFlg());
    EXPECT_TRUE(context->isModified());
    EXPECT_TRUE(Yx::savedEntries(folder / "again.Yxmod") == shown) << "nothing is left of the hiding";
    EXPECT_TRUE(drawnOnceReopened(folder / "again.Yxmod"));
    EXPECT_EQ(clips(), clipsWhenShown);
}

// No name generator is given, so the tests are numbered in table order, and PrintTo() tells which
// kind a number stands for.
INSTANTIATE_TEST_SUITE_P(Kinds, TickedRow, testing::ValuesIn(TickedKinds));

} // namespace
} // namespace Yx3d
