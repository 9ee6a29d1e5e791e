/*
 * Tests how triangle meshes are fitted to grid scans, through the commands looked up by name and
 * through direct calls to the fit class. Each test makes a scan of known size, adds it to the
 * model, and checks the resulting mesh, its active fit and their geometry. The expected numbers
 * follow from the columns, rows and spacing of the scan. The fixture's app object counts the
 * questions about cancelling, so that a test can stop the work at a chosen tile.
 */
#include "model/Command.h"
#include "model/DlgBase.h"
#include "model/RootObject.h"
#include "view3d/fitting/_3MeshFit.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/mesh/GridScan.h"
#include "view3d/mesh/MeshFixture.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {
namespace {

using Params = _3MeshFit::MeshFitParams;

/// Says that the user cancels from the `after`-th question on.
struct CancellingApp : Yx::AppInterface {
    // Counts the question before comparing, so with `after` at 3 the first two are answered no,
    // and the third and later ones yes.
    bool isCancelRequested() const override { return ++asked >= after; }
    // Mutable because the overridden question is const. It counts from construction on and is not
    // reset.
    mutable int asked = 0;
    // High enough that a test which does not set it is in effect never cancelled.
    int after = 1 << 30;
};

class MeshFits : public ModelTest {
protected:
    MeshFits() : ModelTest(make<CancellingApp>()) {}

    // The scan is already in the model when it is returned. Its name matters, because the names of
    // the meshes are derived from it.
    SmartPtr<Yx::PtSetObject> wall(int columns, int rows, double spacing = 0.01, std::string name = "Station 1")
    {
        auto scan = loadedGridScan(columns, rows, flatWall(spacing), name);
        add(scan);
        return scan;
    }

    // Returns null both for an unknown command and for a disabled one, but only the unknown one
    // fails the test here. Callers therefore check the result themselves.
    SmartPtr<Yx::Object> run(const char* command, Yx::SelectionList selection)
    {
        // Has to be a named local, so that it lasts until the command has returned.
        const Yx::DlgBaseBlock noDialogs;
        const StateContextFor context{std::move(selection)};
        Yx::Command* found = Yx::UIDispatcher::getCommand(command);
        EXPECT_TRUE(found);
        if (!found || !found->evaluate(context.context).isEnabled())
            return nullptr;
        return found->execute(context.context);
    }

    // Counts the exceptions of the fit kind only, so others in the model do not disturb the tests.
    size_t fitExceptions() const
    {
        return std::ranges::count_if(model->getExceptions(), [](const Yx::Exception& exception) {
            return exception.getKind() == Yx::ExceptionKind::ObjectFit;
        });
    }

    // Builds the context in place from the selection, with null as its first argument.
    struct StateContextFor {
        explicit StateContextFor(Yx::SelectionList selection) : context(nullptr, std::move(selection)) {}
        Yx::StateContext context;
    };

    // The cast holds because the constructor hands a CancellingApp to the base.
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
    // 12 by 8 points enclose 11 by 7 cells, each with two triangles of three indices, which makes
    // 462.
    EXPECT_EQ(mesh->getGeometry()->getIndexBuffer()->getCount(), 3u * 2u * 11u * 7u);
    EXPECT_TRUE(fit->getTextureImage());
    EXPECT_TRUE(fit->get(Yx::ObjectFit::State) & Yx::FitState::Fitted);

    const SmartPtr<_3Geometry> geometry = fit->getGeometry();
    // Holding the old buffer keeps it alive, so the new one cannot get the same address and pass
    // for it in the comparison below.
    const SmartPtr<_3BufferItem> before = geometry->getIndexBuffer();
    EXPECT_EQ(fit->updateFit(), Result::Ok);
    EXPECT_EQ(fit->getGeometry(), geometry);
    EXPECT_NE(geometry->getIndexBuffer(), before) << "computed again";
    // The refit must not have put a second mesh beside the first.
    EXPECT_EQ(model->collect<_3Mesh>().size(), 1u);
}

TEST_F(MeshFits, MatchOnAFitMakesANewFitForTheSameMesh)
{
    const auto scan = wall(10, 6);
    const auto mesh = dynamicCast<_3Mesh>(run("_3MeshFit:Match", {scan}));
    ASSERT_TRUE(mesh);
    const auto first = _3MeshFit::getActiveIn(mesh);

    // With a fit selected instead of a scan, the command returns the mesh that the fit belongs to.
    EXPECT_EQ(run("_3MeshFit:Match", {first}), mesh);
    const auto second = _3MeshFit::getActiveIn(mesh);
    // An assertion, because the lines below dereference the second fit.
    ASSERT_TRUE(second && second != first);
    EXPECT_FALSE(first->isActive());
    EXPECT_EQ(second->getParent(), mesh.get());
    Yx::SyncAll();
    EXPECT_EQ(mesh->getGeoContainer()->getGeometry(), second->getGeometry()) << "the mesh shows the new fit";
    EXPECT_EQ(mesh->getParent(), scan.get());
    EXPECT_EQ(model->collect<_3Mesh>().size(), 1u);
}

TEST_F(MeshFits, MatchAllCutsWideSelectionsIntoOverlappingTiles)
{
    // 1600 columns, 1 mm apart, are enough for three tiles.
    const auto scan = wall(1600, 6, 0.001);
    const auto transform = dynamicCast<_3Transform>(run("_3MeshFit:MatchAll", {scan}));
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform->getName(), "Station 1_Mesh");
    EXPECT_EQ(transform->getParent(), scan.get());

    std::vector<int> firstColumns;
    for (const auto& child : transform->getChildren()) {
        const auto mesh = dynamicCast<_3Mesh>(child);
        ASSERT_TRUE(mesh);
        // Starts beyond any vertex of the scan, so the first vertex replaces it.
        float left = 1e9f;
        for (const Vec3f& vertex : contentsOf<Vec3f>(mesh->getGeometry()->getVertexBuffer()))
            left = std::min(left, vertex.x);
        // Turns the leftmost x back into a column: 0.799 / 0.001 gives 799. Rounding is needed
        // because the float quotient can fall just below the whole number.
        firstColumns.push_back(int(std::lround(left / 0.001f)));
        const auto fit = _3MeshFit::getActiveIn(mesh);
        ASSERT_TRUE(fit);
        EXPECT_EQ(fit->getSelectionData()->getRect(), scan->getPointSet()->getRect()) << "each fit holds it all";
    }
    // Tiles start 799 columns apart. The last one begins at 1598 and has only the columns 1598 and
    // 1599 left. The comparison also fixes the order of the children.
    EXPECT_EQ(firstColumns, (std::vector<int>{0, 799, 1598}));
}

TEST_F(MeshFits, CancellingKeepsTheTilesMadeSoFar)
{
    const auto scan = wall(1600, 6, 0.001);
    // The same scan gives three tiles when nobody cancels. Here the third question is answered
    // yes, and the two finished tiles must remain.
    user().after = 3;
    const auto transform = _3MeshFit::createFitsTo(referenceTo(*scan), {});
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform->getChildren().size(), 2u);
}

TEST_F(MeshFits, TooNarrowSelectionsAndFailingTilesLeaveNoMesh)
{
    const auto scan = wall(20, 10);
    // Three columns are too few, and the answer is null, as it is without a selection.
    EXPECT_FALSE(_3MeshFit::createFitsTo(referenceTo(*scan, Rect{0, 0, 3, 10}), {}));
    EXPECT_FALSE(_3MeshFit::createFitsTo(nullptr, {}));

    // Seen obliquely and with a tiny edge length, every face goes.
    const auto oblique = loadedGridScan(30, 10, [](int column, int row) -> std::optional<Yx::ScanPt> {
        // x equals y in every point, so the surface lies in a plane through the origin and is seen
        // edge-on from there.
        return Yx::ScanPt::withIntensity(Vec3f(1 + column * 0.01f, 1 + column * 0.01f, -row * 0.01f), 900);
    });
    add(oblique);
    Params removeAll;
    removeAll.triangleRemovalActive = true;
    removeAll.angle = std::numbers::pi / 2 - 0.01;
    removeAll.edgeLength = 0.0001;
    // Planted beforehand, so that a count of one at the end proves that the new fit exception took
    // the place of the old one.
    model->addException(Yx::ObjectFitException(Result::Missing));
    const auto transform = _3MeshFit::createFitsTo(referenceTo(*oblique), removeAll);
    ASSERT_TRUE(transform);
    // Unlike a selection that is too narrow, tiles that all fail still leave a transform, only
    // without children.
    EXPECT_TRUE(transform->getChildren().empty());
    EXPECT_EQ(fitExceptions(), 1u) << "only the last one stays";
    EXPECT_EQ(model->getExceptions().back().getCode(), Result::NoTriangles);
}

TEST_F(MeshFits, ACopyStartsAfreshAndFieldsKeepTheirNames)
{
    const auto scan = wall(10, 6);
    Params params;
    // This and the border size differ from the defaults, 100 and 3, or the comparison of the copy
    // with Params() would prove nothing.
    params.edgeLength = 3;
    params.minBorderSize = 7;
    const auto mesh = _3MeshFit::createFitTo(referenceTo(*scan), params);
    ASSERT_TRUE(mesh);
    const auto fit = _3MeshFit::getActiveIn(mesh);
    ASSERT_TRUE(fit && fit->getTextureImage());

    const auto copy = dynamicCast<_3MeshFit>(fit->duplicate(CreateType::New));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getMeshFitParams(), Params());
    EXPECT_FALSE(copy->getTextureImage());

    EXPECT_EQ(fit->getFieldToken(""), 0xFFFFFFFFu);
    // The class's own fields are numbered from 0 and converted before the lookup, so these two
    // lines fix their order as well as their names.
    EXPECT_EQ(fit->getFieldName(_3MeshFit::convertToNewFieldToken(0)), "appearance");
    EXPECT_EQ(fit->getFieldName(_3MeshFit::convertToNewFieldToken(1)), "geometry");
    EXPECT_TRUE(dynamicCast<_3MeshFit>(_3MeshFit::checkCreateObject("_3MeshFit")));
    // The factory answers to its own class name only and gives null for another.
    EXPECT_FALSE(_3MeshFit::checkCreateObject("_3ObjectFit"));
}

TEST_F(MeshFits, ARefitShowsItsNewMeshWithANewBox)
{
    const auto scan = wall(10, 6);
    const auto mesh = _3MeshFit::createFitTo(referenceTo(*scan), {});
    ASSERT_TRUE(mesh);
    scan->addChild(mesh);
    const auto fit = _3MeshFit::getActiveIn(mesh);
    // Kept by value, so the refit cannot change it.
    const Yx::Box before = mesh->getBBox();
    // Leaves 5 of the 10 columns. At a spacing of 0.01 the right edge moves from 0.09 to 0.04,
    // well over the 0.03 asked for below.
    fit->setSelectionData(make<Yx::RectSelection>(*scan->getPointSet(), Rect{0, 0, 5, 6}));
    ASSERT_EQ(fit->updateFit(), Result::Ok);
    const Yx::Box after = mesh->getBBox();
    EXPECT_LT(after.max.x, before.max.x - 0.03f) << "the box follows the new vertices";
}

} // namespace
} // namespace Yx3d
