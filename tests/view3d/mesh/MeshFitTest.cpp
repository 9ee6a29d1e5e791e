/*
 * Follows fits of meshes to scans from the command to the model file and back. `_3MeshFit:Match`
 * makes one mesh with an active fit below it, and `_3MeshFit:MatchAll` makes a transform with a
 * mesh for each tile of a wide scan. A fit keeps its selection, parameters and geometry, so
 * `updateFit` can compute the mesh again. The later tests cover the text form in which a selection
 * is stored, which is checked against the grid of its scan when it is read. Several tests call
 * `SyncAll` before they read the model, as a change may take effect only then.
 */
#include "model/Command.h"
#include "model/DlgBase.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/FilterStray.h"
#include "points/scan/ScanImport.h"
#include "points/selection/PointSelection.h"
#include "storage/ModelStorage.h"
#include "storage/StgFile.h"
#include "support/TempFolder.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/mesh/GridScan.h"
#include "view3d/mesh/MeshFixture.h"
#include "view3d/mesh/_3MeshFit.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {
namespace {

using Params = _3MeshFit::MeshFitParams;

/// Says that the user cancels from the `after`-th question on.
struct CancellingApp : Yx::AppInterface {
    // Each question counts, also the one being answered: with `after` at 3, the first two are
    // answered with no and the third and later ones with yes.
    bool isCancelRequested() const override { return ++asked >= after; }
    // Mutable because the question is asked through a const method.
    mutable int asked = 0;
    // So large that a test which leaves it alone is not cancelled.
    int after = 1 << 30;
};

class MeshFits : public ModelTest {
protected:
    // `user()` casts the application without a check, so the fixture has to be built with this
    // type.
    MeshFits() : ModelTest(make<CancellingApp>()) {}

    SmartPtr<Yx::PtSetObject> wall(int columns, int rows, double spacing = 0.01, std::string name = "Station 1")
    {
        auto scan = loadedGridScan(columns, rows, flatWall(spacing), name);
        add(scan);
        return scan;
    }

    // Runs a command as a user would: it is executed only if it is enabled for the selection. A
    // null result can therefore mean a disabled command as well as one that made nothing, while an
    // unknown name also fails the test.
    SmartPtr<Yx::Object> run(const char* command, Yx::SelectionList selection)
    {
        // A named object, so that it lasts until the command has returned.
        const Yx::DlgBaseBlock noDialogs;
        const StateContextFor context{std::move(selection)};
        Yx::Command* found = Yx::UIDispatcher::getCommand(command);
        EXPECT_TRUE(found);
        if (!found || !found->evaluate(context.context).isEnabled())
            return nullptr;
        return found->execute(context.context);
    }

    // Counts only the exceptions of fits, as the model may hold others.
    size_t fitExceptions() const
    {
        return std::ranges::count_if(model->getExceptions(), [](const Yx::Exception& exception) {
            return exception.getKind() == Yx::ExceptionKind::ObjectFit;
        });
    }

    struct StateContextFor {
        explicit StateContextFor(Yx::SelectionList selection) : context(nullptr, std::move(selection)) {}
        Yx::StateContext context;
    };

    CancellingApp& user() { return static_cast<CancellingApp&>(*app); }
};

TEST_F(MeshFits, MatchMeshesTheSelectedScanBelowItAndRefitsIntoTheSameGeometry)
{
    const auto scan = wall(12, 8, 0.1);
    const auto mesh = dynamicCast<_3Mesh>(run("_3MeshFit:Match", {scan}));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getName(), "Station 1_Mesh");
    EXPECT_EQ(mesh->getParent(), scan.get());
    const auto fit = _3MeshFit::getActiveIn(mesh);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->getMeshFitParams(), Params()) << "edge length 100, border 3, nothing else, not from a dialog";
    EXPECT_EQ(mesh->getGeometry(), fit->getGeometry());
    // A grid of 12 x 8 points has 11 x 7 squares of two faces, with three indices each.
    EXPECT_EQ(mesh->getGeometry()->getIndexBuffer()->getCount(), 3u * 2u * 11u * 7u);
    EXPECT_TRUE(fit->getTextureImage());
    EXPECT_TRUE(fit->get(Yx::ObjectFit::State) & Yx::FitState::Fitted);

    const SmartPtr<_3Geometry> geometry = fit->getGeometry();
    // Holding the old buffer keeps its memory in use. A new buffer therefore cannot get the same
    // address, and comparing the pointers shows that it was replaced.
    const SmartPtr<_3BufferItem> before = geometry->getIndexBuffer();
    EXPECT_EQ(fit->updateFit(), Result::Ok);
    // The mesh and its fit share this geometry object, so a refit must fill it anew and not
    // exchange it, or the mesh would go on showing the old one.
    EXPECT_EQ(fit->getGeometry(), geometry);
    EXPECT_NE(geometry->getIndexBuffer(), before) << "computed again";
    EXPECT_EQ(model->collect<_3Mesh>().size(), 1u);
}

TEST_F(MeshFits, MatchFromAnObjectBelowTheScanPutsTheMeshBelowThatObject)
{
    const auto scan = wall(10, 6, 0.1);
    // A transform can carry children, so a mesh made from it belongs below it, although the points
    // come from the scan above.
    const auto part = add(make<Yx::Transform>(), scan.get());
    part->setName("Part");
    const auto mesh = dynamicCast<_3Mesh>(run("_3MeshFit:Match", {part}));
    ASSERT_TRUE(mesh);
    Yx::SyncAll();
    EXPECT_EQ(mesh->getParent(), part.get());
}

TEST_F(MeshFits, MatchFromANoteOrAShapeBelowTheScanLeavesTheMeshBelowTheScan)
{
    const auto scan = wall(10, 6, 0.1);
    // As placed in the scan's quick view just before: hiding or deleting it would take the mesh along.
    const SmartPtr<Yx::Object> selected[] = {add(make<Yx::DocumentationObject>(), scan.get()),
                                             add(make<Yx::Sphere>(), scan.get())};
    for (const auto& object : selected) {
        // Names the selected class in a failure message, as both objects go through the same
        // checks.
        SCOPED_TRACE(object->getClassType()->getName());
        const auto mesh = dynamicCast<_3Mesh>(run("_3MeshFit:Match", {object}));
        ASSERT_TRUE(mesh);
        Yx::SyncAll();
        EXPECT_EQ(mesh->getParent(), scan.get());
        EXPECT_TRUE(object->getChildren().empty());
    }
}

// Commands act on the selected points where there are some. If those lie on another scan than the
// selected object, the command is hidden and not just disabled, so the points of one scan are not
// meshed under another.
TEST_F(MeshFits, PointsSelectedOnAnotherScanHideTheCommands)
{
    const auto first = wall(10, 6, 0.1, "First");
    const auto second = wall(10, 6, 0.1, "Second");
    // The selection holds pointers to non-const objects, hence the cast. The state is only
    // evaluated and no command is run.
    const auto stateOf = [](const char* command, const Yx::Object* selected) {
        return Yx::UIDispatcher::getCommand(command)->evaluate(
            {nullptr, {SmartPtr(const_cast<Yx::Object*>(selected))}});
    };
    for (const char* command : {"_3MeshFit:Match", "_3MeshFit:MatchAll"}) {
        EXPECT_TRUE(stateOf(command, first).isEnabled()) << command;
        model->setSelectedPoints2d(make<Yx::RectSelection>(*first->getPointSet(), Rect{2, 2, 6, 5}));
        EXPECT_TRUE(stateOf(command, first).isEnabled()) << command;
        EXPECT_EQ(stateOf(command, second).accessibility, Yx::Accessibility::Hidden) << command;
        // Clears the points, so that the second command also starts without a selection.
        model->setSelectedPoints2d(nullptr);
    }
    // A folder holds scans, but is on none of them.
    EXPECT_EQ(stateOf("_3MeshFit:Match", first->getParent()).accessibility, Yx::Accessibility::Disabled);
    // A scan whose grid cannot be read is no matter for tiles.
    const auto cloud = add(make<Yx::PtSetObject>());
    EXPECT_EQ(stateOf("_3MeshFit:MatchAll", cloud).accessibility, Yx::Accessibility::Disabled);

    model->setSelectedPoints2d(make<Yx::RectSelection>(*first->getPointSet(), Rect{2, 1, 8, 5}));
    const auto mesh = dynamicCast<_3Mesh>(run("_3MeshFit:Match", {first}));
    model->setSelectedPoints2d(nullptr);
    ASSERT_TRUE(mesh);
    // The rectangle holds 6 x 4 points, since its right and bottom edges are exclusive. That makes
    // 5 x 3 squares and 30 faces, where the whole scan would give 90.
    EXPECT_EQ(mesh->getGeometry()->getIndexBuffer()->getCount(), 3u * 2u * 5u * 3u) << "only the selected points";
}

TEST_F(MeshFits, TheMeshIsSeenWithTheColoursOfItsPoints)
{
    TestView view;
    view.lookAt({0.45, -2, -0.25}, {0.45, 1, -0.25});
    const auto scan = loadedGridScan(10, 6, [](int column, int row) -> std::optional<Yx::ScanPt> {
        return Yx::ScanPt::withColor(Vec3f(column * 0.1f, 1, -row * 0.1f), {250, 40, 30});
    });
    add(scan);
    const Vec3f middle(0.45f, 1, -0.25f);
    // Nothing is drawn at this spot before the mesh exists, so the red seen later comes from the
    // mesh and not from the scan.
    EXPECT_TRUE(isBlack(view.colorAt(middle)));
    ASSERT_TRUE(run("_3MeshFit:Match", {scan}));
    const Rgba8 seen = view.colorAt(middle);
    // Compares the channels with each other and not with fixed values, since shading may darken
    // the colour. The points have 250 to 40, a ratio of about 6, which leaves room above 3.
    EXPECT_GT(seen.r, 3 * seen.g) << "red, as the points are";
    EXPECT_GT(seen.r, 100);
}

TEST_F(MeshFits, TheMeshOfAScanAllAroundHasNoCrackWhereTheScanCloses)
{
    // A round room 2 m about the scanner, a column every 5 degrees, clockwise from azimuth 0.
    constexpr int Columns = 72, Rows = 20;
    const auto scan = loadedGridScan(Columns, Rows, [](int column, int row) -> std::optional<Yx::ScanPt> {
        // The first column lies at -2.5 degrees and the last at -357.5, so the gap to be closed is
        // centred on the x axis.
        const double azimuth = -2 * std::numbers::pi * (column + 0.5) / Columns;
        return Yx::ScanPt::withIntensity(
            Vec3f(float(2 * std::cos(azimuth)), float(2 * std::sin(azimuth)), 1 - 0.1f * float(row)), 3000);
    });
    add(scan);
    ASSERT_TRUE(run("_3MeshFit:Match", {scan}));
    TestView view;
    view.lookAt({0, 0, 0}, {1, 0, 0});
    // Azimuth 0 lies between the last column and the first.
    for (const float z : {-0.5f, 0.0f, 0.5f})
        EXPECT_FALSE(isBlack(view.colorAt({2, 0, z}))) << z;
    // A spot at about 17 degrees, away from the seam, as a check that the wall itself is in view.
    EXPECT_FALSE(isBlack(view.colorAt({2 * std::cos(0.3f), 2 * std::sin(0.3f), 0})));
}

TEST_F(MeshFits, MatchOnAFitMakesANewFitForTheSameMesh)
{
    const auto scan = wall(10, 6);
    const auto mesh = dynamicCast<_3Mesh>(run("_3MeshFit:Match", {scan}));
    ASSERT_TRUE(mesh);
    const auto first = _3MeshFit::getActiveIn(mesh);

    // The selected object is the fit and not the scan. Its mesh is reused and returned, while the
    // old fit stays in existence but is no longer the active one.
    EXPECT_EQ(run("_3MeshFit:Match", {first}), mesh);
    const auto second = _3MeshFit::getActiveIn(mesh);
    ASSERT_TRUE(second && second != first);
    EXPECT_FALSE(first->isActive());
    EXPECT_EQ(second->getParent(), mesh.get());
    Yx::SyncAll();
    // The mesh shows its geometry through a container, which has to change over to the new fit.
    EXPECT_EQ(mesh->getGeoContainer()->getGeometry(), second->getGeometry()) << "the mesh shows the new fit";
    EXPECT_EQ(mesh->getParent(), scan.get());
    EXPECT_EQ(model->collect<_3Mesh>().size(), 1u);
}

TEST_F(MeshFits, MatchAllCutsWideSelectionsIntoOverlappingTiles)
{
    // 1600 columns one millimetre apart, so that the x of a vertex in thousandths is its column.
    const auto scan = wall(1600, 6, 0.001);
    const auto transform = dynamicCast<_3Transform>(run("_3MeshFit:MatchAll", {scan}));
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform->getName(), "Station 1_Mesh");
    EXPECT_EQ(transform->getParent(), scan.get());

    std::vector<int> firstColumns;
    for (const auto& child : transform->getChildren()) {
        const auto mesh = dynamicCast<_3Mesh>(child);
        ASSERT_TRUE(mesh);
        // Starts above each x of the wall, so the first vertex replaces it.
        float left = 1e9f;
        for (const Vec3f& vertex : contentsOf<Vec3f>(mesh->getGeometry()->getVertexBuffer()))
            left = std::min(left, vertex.x);
        // Rounds, because 0.799 divided by 0.001 need not be exactly 799 in float arithmetic.
        firstColumns.push_back(int(std::lround(left / 0.001f)));
        const auto fit = _3MeshFit::getActiveIn(mesh);
        ASSERT_TRUE(fit);
        // The rectangle of a tile is not found in the selection of its fit, which covers the whole
        // scan. Code that needs the extent of a tile cannot take it from there.
        EXPECT_EQ(fit->getSelectionData()->getRect(), scan->getPointSet()->getRect()) << "each fit holds it all";
    }
    // The tiles start 799 columns apart. The scan ends at column 1599, so the last tile, from
    // 1598, has only two columns left.
    EXPECT_EQ(firstColumns, (std::vector<int>{0, 799, 1598}));
}

TEST_F(MeshFits, MeshesOfScansGoOnTheMatchedObjectsLayer)
{
    const auto scan = wall(1600, 6, 0.001);
    const auto single = dynamicCast<_3Mesh>(run("_3MeshFit:Match", {scan}));
    const auto tiles = dynamicCast<_3Transform>(run("_3MeshFit:MatchAll", {scan}));
    ASSERT_TRUE(single && tiles);
    const int matched = context->getLayerManager().getID(Yx::ObjectFit::MatchedObjectLayer);
    EXPECT_GT(matched, 0);
    EXPECT_EQ(single->getLayer(), matched);
    ASSERT_EQ(tiles->getChildren().size(), 3u);
    // The layer is looked up on each mesh and not on the transform that holds them.
    for (const auto& tile : tiles->getChildren())
        EXPECT_EQ(tile->getLayer(), matched);
}

TEST_F(MeshFits, EachPassOfTheStrayFilterTakesWhatThePassBeforeLeftStranded)
{
    // A block with a ladder to its right. A ladder cell has three neighbours, enough to stay, until the cells beyond
    // it go: each pass eats into the ladder from its free end, and the block stays.
    constexpr const char* Cells[] = {"XXX.........", //
                                     "XXXXXXXXXXX.", //
                                     "XXX.X.X.X.X."};
    const auto wallShape = flatWall(0.01);
    const auto scan = loadedGridScan(12, 3, [&](int column, int row) -> std::optional<Yx::ScanPt> {
        return Cells[row][column] == 'X' ? wallShape(column, row) : std::nullopt;
    });
    // The filter works on a selection, here the whole grid with its empty cells.
    const Yx::RectSelection all(*scan->getPointSet(), scan->getPointSet()->getRect());
    // Writes the cells that are kept as rows of X and dots, separated by bars, in the form of the
    // drawing above.
    const auto keptBy = [&](int passes) {
        Yx::FilterStray filter(passes, 0.02, 0.333, 0);
        filter.setSize(3, 3);
        const auto kept = filter.run(all);
        std::string shown;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 12; ++column)
                shown += kept->isSelected({column, row}) ? 'X' : '.';
            shown += row < 2 ? "|" : "";
        }
        return shown;
    };
    // The two cells in column 10 have two neighbours each and go. Column 9 still had four when
    // this pass began and stays, so a pass judges the cells by what the pass before it left.
    EXPECT_EQ(keptBy(1), "XXX.........|XXXXXXXXXX..|XXX.X.X.X...");
    // In the second pass column 9 is down to two neighbours and goes. That leaves two for each of
    // the cells in column 8, which go in the third.
    EXPECT_EQ(keptBy(3), "XXX.........|XXXXXXXX....|XXX.X.X.....");
    // The erosion stops at column 3, whose cell touches the three cells of the block's right edge.
    // Further passes change nothing, so a number far above what is needed does no harm to the
    // block.
    EXPECT_EQ(keptBy(20), "XXX.........|XXXX........|XXX.........") << "until nothing more goes";
}

TEST_F(MeshFits, CancellingKeepsTheTilesMadeSoFar)
{
    const auto scan = wall(1600, 6, 0.001);
    // Two questions answered with no let two of the three tiles through, and the third question
    // ends the work.
    user().after = 3;
    const auto transform = _3MeshFit::createFitsTo(referenceTo(*scan), {});
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform->getChildren().size(), 2u);
}

TEST_F(MeshFits, TooNarrowSelectionsAndFailingTilesLeaveNoMesh)
{
    const auto scan = wall(20, 10);
    // Three columns are too few, and no transform is made at all. This differs from the case
    // below, where the tiles are tried and fail.
    EXPECT_FALSE(_3MeshFit::createFitsTo(referenceTo(*scan, Rect{0, 0, 3, 10}), {}));
    EXPECT_FALSE(_3MeshFit::createFitsTo(nullptr, {}));

    // Seen obliquely and with a tiny edge length, every face goes.
    const auto oblique = loadedGridScan(30, 10, [](int column, int row) -> std::optional<Yx::ScanPt> {
        // The wall lies in a plane through the scanner, with x = y for each point, so it is seen
        // exactly edge-on.
        return Yx::ScanPt::withIntensity(Vec3f(1 + column * 0.01f, 1 + column * 0.01f, -row * 0.01f), 900);
    });
    add(oblique);
    Params removeAll;
    removeAll.triangleRemovalActive = true;
    removeAll.angle = std::numbers::pi / 2 - 0.01;
    removeAll.edgeLength = 0.0001;
    // An older exception with another code, to show that the failing fit replaces it and does not
    // add a second one.
    model->addException(Yx::ObjectFitException(Result::Missing));
    const auto transform = _3MeshFit::createFitsTo(referenceTo(*oblique), removeAll);
    ASSERT_TRUE(transform);
    // The transform is returned even though its one tile failed, so a caller has to look at the
    // children and not just at the pointer.
    EXPECT_TRUE(transform->getChildren().empty());
    EXPECT_EQ(fitExceptions(), 1u) << "only the last one stays";
    EXPECT_EQ(model->getExceptions().back().getCode(), Result::NoTriangles);
}

TEST_F(MeshFits, ACopyStartsAfreshAndFieldsKeepTheirNames)
{
    const auto scan = wall(10, 6);
    Params params;
    // Differs from the default edge length of 100, as the next value does from the default border
    // of 3; otherwise a copied parameter could not be told from a fresh one.
    params.edgeLength = 3;
    params.minBorderSize = 7;
    const auto mesh = _3MeshFit::createFitTo(referenceTo(*scan), params);
    ASSERT_TRUE(mesh);
    const auto fit = _3MeshFit::getActiveIn(mesh);
    ASSERT_TRUE(fit && fit->getTextureImage());

    // A copy of the kind `New` takes neither the parameters nor the texture image of its source.
    const auto copy = dynamicCast<_3MeshFit>(fit->duplicate(CreateType::New));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getMeshFitParams(), Params());
    EXPECT_FALSE(copy->getTextureImage());

    EXPECT_EQ(fit->getFieldToken(""), 0xFFFFFFFFu);
    EXPECT_EQ(fit->getFieldName(_3MeshFit::convertToNewFieldToken(0)), "appearance");
    EXPECT_EQ(fit->getFieldName(_3MeshFit::convertToNewFieldToken(1)), "geometry");
    EXPECT_TRUE(dynamicCast<_3MeshFit>(_3MeshFit::checkCreateObject("_3MeshFit")));
    // The factory creates only for a name it knows, and the name of another class gives null.
    EXPECT_FALSE(_3MeshFit::checkCreateObject("_3ObjectFit"));
}

TEST_F(MeshFits, ARefitShowsItsNewMeshWithANewBox)
{
    const auto scan = wall(10, 6);
    const auto mesh = _3MeshFit::createFitTo(referenceTo(*scan), {});
    ASSERT_TRUE(mesh);
    scan->addChild(mesh);
    const auto fit = _3MeshFit::getActiveIn(mesh);
    // The box is read once before the refit, so a box remembered from the old vertices would be
    // noticed afterwards.
    const Yx::Box before = mesh->getBBox();
    fit->setSelectionData(make<Yx::RectSelection>(*scan->getPointSet(), Rect{0, 0, 5, 6}));
    ASSERT_EQ(fit->updateFit(), Result::Ok);
    const Yx::Box after = mesh->getBBox();
    // The points reach to x = 0.09 with ten columns and to 0.04 with five, so the edge moves by
    // 0.05.
    EXPECT_LT(after.max.x, before.max.x - 0.03f) << "the box follows the new vertices";
}

TEST_F(MeshFits, AFitComesBackFromAModelFileAndCanBeRefitted)
{
    const Yx::TempFolder folder;
    const auto scan = wall(10, 6, 0.1);
    ASSERT_TRUE(run("_3MeshFit:Match", {scan}));
    ASSERT_EQ(Yx::ModelStorage().save(folder / "model.Yxmod"), Result::Ok);
    // The scan goes with the mesh below it, so that the one mesh found after loading is the one
    // from the file.
    scan->remove();
    Yx::SyncAll();
    ASSERT_EQ(Yx::ModelStorage().load(folder / "model.Yxmod"), Result::Ok);

    const auto meshes = model->collect<_3Mesh>();
    ASSERT_EQ(meshes.size(), 1u);
    const auto fit = _3MeshFit::getActiveIn(meshes[0]);
    ASSERT_TRUE(fit);
    // The geometry comes from the file itself: 9 x 5 squares are there before the scan has any
    // points again.
    EXPECT_EQ(meshes[0]->getGeometry()->getIndexBuffer()->getCount(), 3u * 2u * 9u * 5u);
    // A scan of the test has no file to read its points from again; it is given them as a file would.
    const auto reloaded = model->collect<Yx::PtSetObject>();
    ASSERT_EQ(reloaded.size(), 1u);
    // The grid must have the size of the saved one, since the stored cells are looked up on it.
    reloaded[0]->setPointSet(make<Yx::ScanDataXYZ>(std::make_shared<GridScan>(10, 6, flatWall(0.1))));
    EXPECT_TRUE(meshes[0]->getGeoContainer()->getAppearance()->getTexture());
    const auto selection = fit->getSelectionData();
    ASSERT_TRUE(selection) << "found again on the scan that was read";
    EXPECT_EQ(selection->getRect(), (Rect{0, 0, 10, 6}));
    EXPECT_EQ(fit->updateFit(), Result::Ok);
    EXPECT_TRUE(fit->getTextureImage());
}

// The text is the id of the scan, then left, top, right and bottom with the last two exclusive,
// then perhaps a mask. The mask gives run lengths that alternate between selected and not,
// beginning with selected. For 2 3 6 5, which has 4 x 2 cells, `mask 1 2 3 2` selects one, skips
// two, selects three and skips two, 8 in all. `mask 0 7 1` selects just the last cell.
TEST(SelectionFormula, TextAndMaskGoBothWays)
{
    const std::string scan = Yx::Uuid::generate().toString().utf8();
    const Rect grid{0, 0, 10, 6};
    // The whole rectangle; a mask that starts selected; one that starts with no selected cell; the whole grid; a
    // rectangle across the seam, from two columns left of the grid's first.
    for (const std::string cells :
         {" 2 3 6 5", " 2 3 6 5 mask 1 2 3 2", " 2 3 6 5 mask 0 7 1", " 0 0 10 6 mask 60", " -2 3 4 5"}) {
        const auto formula = Yx::PtSelectionFormula::fromText(String(scan + cells), grid);
        ASSERT_TRUE(formula) << cells;
        EXPECT_TRUE(formula->isOfCells());
        EXPECT_EQ(formula->toText().utf8(), scan + cells);
        EXPECT_EQ(Yx::PtSelectionFormula::scanOfText(formula->toText()).toString().utf8(), scan);
    }
    EXPECT_EQ(Yx::PtSelectionFormula::everything()->toText(), String()) << "only cells are kept as text";
}

TEST(SelectionFormula, ATextThatDoesNotFitItsScansGridIsRefusedWithItsReason)
{
    const std::string scan = Yx::Uuid::generate().toString().utf8();
    const Rect grid{0, 0, 10, 6};
    // The checks follow the order of the text: scan, four numbers, grid, the word after them,
    // mask. A text with several faults is refused for the first, so a huge rectangle is refused by
    // the grid even if its mask adds up. Each number must fit an `int`, so 2147483648 is not
    // accepted. A rectangle across the seam, such as -2 3 4 5, is good by itself but is refused
    // with a mask. The runs of a mask must add up to exactly the number of cells: for 8 cells, 1 2
    // 3 is too short and 1 2 3 2 1 too long.
    const struct {
        std::string text, reason;
    } refused[]{
        {"", "it names no scan"},
        {"xyz 0 0 1 1", "it names no scan"},
        {"00000000000000000000000000000000 0 0 2 2", "it names no scan"},
        {scan + " 0 0", "its cells are not four whole numbers"},
        {scan + " -1 3 0 5mask 2", "its cells are not four whole numbers"},
        {scan + " 0 0 2 2.5", "its cells are not four whole numbers"},
        {scan + " 0 0 2 2147483648", "its cells are not four whole numbers"},
        {scan + " -1 3 0 5 mask 2", "its cells -1 3 0 5 lie outside its scan's grid of 10 x 6 cells"},
        {scan + " 0 -2147483648 2 2", "lie outside its scan's grid"},
        {scan + " 0 0 1 2147483647 mask 0 2147483647", "lie outside its scan's grid"},
        {scan + " 0 0 11 6", "lie outside its scan's grid"},
        {scan + " 3 0 2 6", "lie outside its scan's grid"},
        {scan + " -5 0 5 6", "lie outside its scan's grid"},
        {scan + " -2 0 9 6", "lie outside its scan's grid"},
        {scan + " -2 0 3 7", "lie outside its scan's grid"},
        {scan + " -2 3 4 5 mask 12", "its cells -2 3 4 5 lie outside its scan's grid"},
        {scan + " 2 3 6 5 cells 8", "it holds more than its cells and their mask"},
        {scan + " 2 3 6 5 mask 1 2 18446744073709551615 2", "its mask does not cover its cells exactly"},
        {scan + " 2 3 6 5 mask 1 2 -1 2", "its mask does not cover its cells exactly"},
        {scan + " 2 3 6 5 mask 1 2 3", "its mask does not cover its cells exactly"},
        {scan + " 2 3 6 5 mask 1 2 3 2 1", "its mask does not cover its cells exactly"},
        {scan + " 2 3 6 5 mask 1 2 3 2 x", "its mask does not cover its cells exactly"},
    };
    for (const auto& [text, reason] : refused) {
        String refusal;
        EXPECT_FALSE(Yx::PtSelectionFormula::fromText(String(text), grid, &refusal)) << text;
        // Looks for a part of the refusal, as some reasons here leave out the cells or the size of
        // the grid that the message names.
        EXPECT_TRUE(refusal.contains(String(reason))) << text << ": " << refusal;
    }
}

TEST_F(MeshFits, AReferenceGivesBackTheFormulaOfItsSelection)
{
    const auto scan = wall(10, 6);
    const auto reference = referenceTo(*scan, Rect{1, 1, 5, 4});
    const auto formula = reference->getSelectionFormula();
    ASSERT_TRUE(formula);
    EXPECT_TRUE(formula->toText().utf8().starts_with(scan->getUuid().toString().utf8()));
    const auto other = make<Yx::PtReference>();
    // The formula is kept as it is given, so the same object comes back, and a reference outside
    // the model can hold one.
    other->setSelectionFormula(formula);
    EXPECT_EQ(other->getSelectionFormula(), formula);
    // As a file brings it back: the text alone, resolved once the reference is in the model with the scan.
    const auto reread = make<Yx::PtReference>();
    reread->setSelectionFormula(Yx::PtSelectionFormula::fromText(formula->toText(), scan->getPointSet()->getRect()));
    // Only in the model can the id in the formula lead to the scan, so the reference has to be
    // added before its selection is asked for.
    add(reread);
    ASSERT_TRUE(reread->getSelectionData());
    EXPECT_EQ(reread->getSelectionData()->getRect(), (Rect{1, 1, 5, 4}));
    // The same point set object as that of the scan, and not a second copy of the points.
    EXPECT_EQ(reread->getSelectionData()->getPoints(), scan->getPointSet());
}

/// A wall of `columns` × `rows` points a tenth apart, two units in front of the scanner, as a scan file holds it.
std::string wallPtx(int columns, int rows)
{
    std::ostringstream ptx;
    // The PTX header: columns, rows, the scanner position and its three axes, then a 4 x 4 matrix.
    // Both are the identity, so the points stay where they are written.
    ptx << columns << '\n' << rows << "\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    // PTX lists the points column by column, so the row is the inner loop. Each line holds x, y, z
    // and an intensity from 0 to 1.
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row)
            ptx << column * 0.1 << " 2 " << row * 0.1 << " 0.5\n";
    }
    return ptx.str();
}

TEST_F(MeshFits, AModelFileWhoseFitKeepsCellsOutsideTheGridOpensWithoutThatSelectionAndSaysSoOnce)
{
    const Yx::TempFolder folder;
    const auto file = folder / "model.Yxmod";
    // The scan is imported from a real file, so that the model opened later can find its points
    // and grid again.
    Yx::importPtx(*context, folder.write("wall.ptx", wallPtx(10, 6)), {.octree = Yx::OctreeKind::None});
    Yx::SyncAll();
    const auto scans = model->collect<Yx::PtSetObject>();
    ASSERT_EQ(scans.size(), 1u);
    ASSERT_EQ(scans[0]->load(), Result::Ok);
    const auto mesh = dynamicCast<_3Mesh>(run("_3MeshFit:Match", {scans[0]}));
    ASSERT_TRUE(mesh);
    // The text that the sound selection is stored as, kept in order to find that place in the
    // saved file.
    const String sound = _3MeshFit::getActiveIn(mesh)->getSelectionFormula()->toText();
    ASSERT_EQ(Yx::ModelStorage().save(file), Result::Ok);
    const String scanId = scans[0]->getUuid().toString();
    // Empties the model, so that what is found after loading comes from the file alone.
    for (const auto& child : model->getChildren())
        child->remove();
    Yx::SyncAll();

    // The stored cells become a column left of the grid, as a damaged file could hold them.
    Yx::StgFile container;
    ASSERT_EQ(container.load(file), Result::Ok);
    std::string tree = *container.findElement("Model");
    const size_t at = tree.find(sound.utf8());
    // If the text were stored in another form, nothing would be replaced, and the test would go on
    // with an undamaged file.
    ASSERT_NE(at, tree.npos);
    // One column from -1 to 0 and rows 3 and 4 make two cells, which the mask covers exactly. It
    // is thus the position that is refused and not the mask.
    tree.replace(at, sound.utf8().size(), scanId.utf8() + " -1 3 0 5 mask 2");
    container.setElement("Model", tree);
    ASSERT_EQ(container.save(file), Result::Ok);

    const String refused = mesh->getName() +
                           ": the stored selection of its points is refused: its cells -1 3 0 5 lie outside its "
                           "scan's grid of 10 x 6 cells.";
    // Loads the file and draws its mesh. The log is not cleared in between, so `timesRefused` is
    // the total over all loads so far. It is checked after loading and again after drawing, since
    // a fit that tried its stored text again on each use would add to it.
    const auto openAndDraw = [&](size_t timesRefused) {
        ASSERT_EQ(Yx::ModelStorage().load(file), Result::Ok);
        EXPECT_EQ(countLogged(refused), timesRefused) << "told as the file is read";
        const auto meshes = model->collect<_3Mesh>();
        ASSERT_EQ(meshes.size(), 1u);
        const auto fit = _3MeshFit::getActiveIn(meshes[0]);
        ASSERT_TRUE(fit);
        // The refused selection is dropped in both forms, but the fit and its mesh stay usable for
        // display.
        EXPECT_FALSE(fit->getSelectionData());
        EXPECT_FALSE(fit->getSelectionFormula());
        TestView view;
        view.lookAt({0.5, -3, 0.3}, {0.5, 2, 0.3});
        EXPECT_TRUE(view.host->waitUntilRefined());
        EXPECT_TRUE(view.nodeOf(meshes[0].get())) << "the mesh is drawn";
        EXPECT_EQ(countLogged(refused), timesRefused) << "and only once";
    };
    openAndDraw(1);
    // Saves the model while its fit has no usable selection. The second load shows that the
    // refused text was written back unchanged and not lost.
    ASSERT_EQ(Yx::ModelStorage().save(file), Result::Ok);
    for (const auto& child : model->getChildren())
        child->remove();
    Yx::SyncAll();
    // The file still holds what it was given, so it is refused again.
    openAndDraw(2);
}

} // namespace
} // namespace Yx3d
