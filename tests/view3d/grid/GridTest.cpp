#include "Renderer3D/iFont.h"
#include "mesh/Trigon.h"
#include "model/Command.h"
#include "model/DlgBase.h"
#include "model/Mesh.h"
#include "model/Shapes.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/PtSetObject.h"
#include "storage/ModelStorage.h"
#include "support/MemoryCloud.h"
#include "support/TempFolder.h"
#include "support/ViewFixture.h"
#include "view3d/Strings.h"
#include "view3d/grid/_3BasicGridStyle.h"
#include "view3d/grid/_3DistanceGrid.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/interaction/PlacementBehaviours.h"
#include "view3d/scene/MeshGenerators.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/_3ObjectSelector.h"
#include "window/Keys.h"

#include <gmock/gmock.h>
#include <numbers>
#include <set>

namespace Yx3d {
namespace {

using A = _3GridAttrContainer;
constexpr double Pi = std::numbers::pi;

class Grids : public OneView {
protected:
    // The eye is 12 above the plane of the grid and looks straight down at the origin. A unit is
    // about 18 pixels long from there, which the tolerances of picks and the tests of labels and
    // finer lines build on.
    Grids() { view.lookAt({0, 0, 12}, {0, 0, 0}); }

    Yx::CommandState evaluate(const String& id) const { return Yx::UIDispatcher::getCommand(id)->evaluate(context()); }
    bool run(const String& id) const { return Yx::UIDispatcher::run(id, context()); }
    // Made anew at each call, so a command sees the selection as it is at that moment.
    Yx::StateContext context() const { return {view.host, selection}; }

    _3Grid* defaultGrid() const
    {
        const Yx::AllocMain lock;
        // With false the lookup makes no grid, so this is null until Grid3d:Show has run. The lock
        // covers the lookup only and is gone when the pointer is returned.
        return _3Grid::getDefaultInstance(&view.scene(), false);
    }
    // Needs a default grid: both pointers are followed unchecked, so a test has to run Grid3d:Show
    // before it comes here.
    A& attributes() const { return *defaultGrid()->getGridAttrContainer(); }

    template <class T>
    void write(const Yx::AttrDefinition<T>& key, const T& value)
    {
        // The lock is held for this one change. Several writes in a row are therefore separate
        // changes, and the grid passes through each state in between, such as a new extent with
        // the old step.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        attributes().set(key, value);
    }

    Yx::SelectionList selection;
};

TEST_F(Grids, ShowMakesTheDefaultGridAndASecondShowHidesIt)
{
    EXPECT_EQ(defaultGrid(), nullptr);
    ASSERT_TRUE(run("Grid3d:Show"));
    _3Grid* grid = defaultGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getName(), "Default_3Grid");
    EXPECT_EQ(grid->getParent(), &view.scene());
    EXPECT_EQ(grid->getLayer(), -1);
    EXPECT_EQ(grid->getAttachedTo(), _3Grid::Created);
    EXPECT_FALSE(grid->isDeletableByUser());
    // The refusal is the default grid's own. The scene above it can still be deleted.
    EXPECT_TRUE(view.scene().isDeletableByUser());
    EXPECT_EQ(attributes().get(A::GridStyle), "_3RasterGridStyle");
    EXPECT_EQ(attributes().get(A::GridXScale), SVec2d<double>(-5, 5));
    EXPECT_EQ(attributes().get(A::GridResolution), SVec2d<double>(1, 1));
    EXPECT_EQ(evaluate("Grid3d:Show").switchability, Yx::Switchability::On);

    // The x half-axis is orange and the y one green; the line x = 0 runs only below the origin.
    EXPECT_EQ(view.colorAt({3, 0, 0}).r, 255);
    EXPECT_EQ(view.colorAt({3, 0, 0}).g, 127);
    EXPECT_EQ(view.colorAt({0, 3, 0}).r, 127);
    EXPECT_EQ(view.colorAt({0, 3, 0}).g, 255);
    EXPECT_FALSE(isBlack(view.colorAt({0, -3, 0})));
    // (2, 2.5) is on the line x = 2 and (2.5, 2.5) in the middle of a cell. Together they show
    // that lines are drawn and that the cells between them stay empty.
    EXPECT_FALSE(isBlack(view.colorAt({2, 2.5f, 0})));
    EXPECT_TRUE(isBlack(view.colorAt({2.5f, 2.5f, 0})));

    // The second run hides the grid but does not remove it: the same object stays the default
    // grid, with its attributes.
    ASSERT_TRUE(run("Grid3d:Show"));
    EXPECT_EQ(defaultGrid(), grid);
    EXPECT_FALSE(grid->getVisibleFlg());
    EXPECT_TRUE(isBlack(view.colorAt({3, 0, 0})));
    for (const char* id :
         {"Grid3d:Properties", "Grid3d:Finer", "Grid3d:Coarse", "Grid3d:AttachToObject", "Grid3d:AttachToCamera",
          "Grid3d:Detach", "Grid3d:Store", "Grid3d:_3RasterGridStyle", "Grid3d:_3DistanceGridStyle"})
        EXPECT_FALSE(evaluate(id).isEnabled()) << id;
    // The hidden grid still has the raster style, yet its entry reads as not selected: entries
    // that show a choice do so only for a grid that can be seen.
    for (const char* id : {"Grid3d:AttachToCamera", "Grid3d:Detach", "Grid3d:_3RasterGridStyle"})
        EXPECT_EQ(evaluate(id).switchability, Yx::Switchability::NotSelected) << id;
    EXPECT_TRUE(evaluate("Grid3d:Show").isEnabled());
    EXPECT_TRUE(evaluate("Grid3d:Layer").isEnabled());
}

TEST_F(Grids, FinerAndCoarserStopAtTheirLimits)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(run("Grid3d:Finer"));
    // Each run halves both steps: 1, 0.5, 0.25, 0.125. Over an extent of 10 that makes 10 / 0.125
    // = 80 cells each way; another halving would make 160, which the command refuses.
    EXPECT_EQ(attributes().get(A::GridResolution), SVec2d<double>(0.125, 0.125));
    EXPECT_EQ(defaultGrid()->getResolutionRatios(), SVec2d<double>(80, 80));
    EXPECT_FALSE(evaluate("Grid3d:Finer").isEnabled());

    write(A::GridResolution, {1, 1});
    EXPECT_TRUE(run("Grid3d:Coarse"));
    EXPECT_TRUE(run("Grid3d:Coarse"));
    // Coarser doubles the steps, 1, 2, 4, which leaves 2.5 cells over the extent of 10. A step of
    // 8 would leave little more than one, and the command is disabled before that.
    EXPECT_EQ(attributes().get(A::GridResolution), SVec2d<double>(4, 4));
    EXPECT_FALSE(evaluate("Grid3d:Coarse").isEnabled());
}

TEST_F(Grids, AttributesAreRepaired)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    write(A::GridFlags, 0x5);
    // The low nine bits are kept as written and all the bits above them are set: 0x5 | 0xFFFFFE00.
    // With all nine flags on, the value therefore reads as -1.
    EXPECT_EQ(uint32_t(attributes().get(A::GridFlags)), 0xFFFFFE05u);
    write(A::GridXScale, {7, -3});
    // Ends in the wrong order are swapped, not refused, so the lower one comes first afterwards.
    // An end beyond 1e10 is cut back to that.
    EXPECT_EQ(attributes().get(A::GridXScale), SVec2d<double>(-3, 7));
    write(A::GridXScale, {0, 1e12});
    EXPECT_EQ(attributes().get(A::GridXScale), SVec2d<double>(0, 1e10));
    write(A::GridResolution, {0, -2});
    // Each component is repaired by itself: 0 is raised to the smallest step, 0.001, and -2 loses
    // its sign.
    EXPECT_EQ(attributes().get(A::GridResolution), SVec2d<double>(0.001, 2));
    write(A::GridXColor, String("blue"));
    // A text that is no colour turns into black instead of leaving the old colour. In a text of
    // three numbers each is limited to 0 to 255 by itself: 300 becomes 255, -4 becomes 0 and 12
    // stays.
    EXPECT_EQ(attributes().get(A::GridXColor), "0, 0, 0");
    write(A::GridYColor, String("300, -4, 12"));
    EXPECT_EQ(attributes().get(A::GridYColor), "255, 0, 12");

    // Made this fine over this extent, the grid would not fit into memory: it shows nothing instead.
    EXPECT_EQ(defaultGrid()->getGeometry(), nullptr);
    // The extent and the step have to be sensible again before the geometry can return; the
    // unknown style name alone does no harm, as the raster style takes its place.
    write(A::GridXScale, {-5, 5});
    write(A::GridResolution, {1, 1});
    write(A::GridStyle, String("NoSuchStyle"));
    EXPECT_EQ(attributes().get(A::GridStyle), "_3RasterGridStyle");
    EXPECT_NE(defaultGrid()->getGeometry(), nullptr);
}

TEST_F(Grids, AColourAloneRebuildsTheLinesButNotTheStyle)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    // These pointers serve as marks to compare with later and are not followed, since the geometry
    // is replaced by the write below.
    const _3GridStyle* style = defaultGrid()->getGridStyle();
    const _3Geometry* lines = defaultGrid()->getGeometry();
    write(A::GridXColor, String("0, 0, 255"));
    EXPECT_EQ(defaultGrid()->getGridStyle(), style);
    EXPECT_NE(defaultGrid()->getGeometry(), lines);
    EXPECT_EQ(view.colorAt({3, 0, 0}).b, 255);
}

TEST_F(Grids, PlacementFollowsPositionNormalAndRotation)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    write(A::Position, {1, 2, 3});
    // The outward transform leads from the grid to its parent and the inward one is its inverse,
    // so the same position shows up with opposite signs.
    EXPECT_EQ(attributes().getDTrafoOut(), Mat4d<double>::translation({1, 2, 3}));
    EXPECT_EQ(attributes().getDTrafoIn(), Mat4d<double>::translation({-1, -2, -3}));

    Mat4d<double> turn;
    // Between opposite directions any axis square to them would do. The function settles on -x and
    // a half turn, which keeps the result the same from call to call.
    EXPECT_DOUBLE_EQ(calcRotationBetweenVectors(turn, {0, 0, 1}, {0, 0, -1}), Pi);
    const Vec4d<double> axisAngle = turn.getAxisAngle();
    EXPECT_NEAR(axisAngle.x, -1, 1e-9);
    EXPECT_NEAR(axisAngle.w, Pi, 1e-9);
    EXPECT_DOUBLE_EQ(calcRotationBetweenVectors(turn, {0, 0, 1}, {0, 0, 1}), 0);
    EXPECT_TRUE(turn.isIdentity());
    // (1, 2, 2) has the length 3, so dividing by 3 makes a unit vector. The turned z axis has to
    // fall on it: x = 1/3 and z = 2/3.
    calcRotationBetweenVectors(turn, {0, 0, 1}, Vec3d<double>(1, 2, 2) / 3.0);
    const Vec3d<double> tilted = turn.transformDirection({0, 0, 1});
    EXPECT_NEAR(tilted.x, 1 / 3.0, 1e-12);
    EXPECT_NEAR(tilted.z, 2 / 3.0, 1e-12);
}

TEST_F(Grids, TheRegistryListsBothStylesInOrder)
{
    auto& factory = GridStyleFactory::the();
    // The index follows the order of the names, not that of registration by a caller. One past the
    // last gives a null name, which ends a loop over the styles.
    EXPECT_EQ(String(factory.describeImplementation(0, true).first), "_3DistanceGridStyle");
    EXPECT_EQ(String(factory.describeImplementation(1, true).first), "_3RasterGridStyle");
    EXPECT_EQ(factory.describeImplementation(2, true).first, nullptr);
    // Names are matched without regard to case, and each call makes a new style, so grids do not
    // share one. For the same reason a name that differs only in case counts as taken when it is
    // registered again.
    const auto style = factory.createInstance(L"_3rastergridstyle");
    EXPECT_TRUE(isA<_3RasterGridStyle>(style));
    EXPECT_NE(style, factory.createInstance(L"_3RasterGridStyle"));
    EXPECT_FALSE(factory.registerImplementation(L"_3RASTERGRIDSTYLE", nullptr, nullptr));

    GridStyleFactory::DescriptionMap listed;
    // The second argument limits how many entries a call adds. With 1, the first call adds one
    // style and the next the other, and both return false, even the one that completes the map.
    // With 0 there is no limit and the result is true.
    EXPECT_FALSE(factory.enumerateImplementations(listed, 1, true));
    EXPECT_EQ(listed.size(), 1u);
    EXPECT_FALSE(factory.enumerateImplementations(listed, 1, true));
    EXPECT_EQ(listed.size(), 2u);
    GridStyleFactory::DescriptionMap all;
    EXPECT_TRUE(factory.enumerateImplementations(all, 0, true));
    EXPECT_EQ(all.size(), 2u);

    // The menu entries that choose a style carry the names that the dialog lists.
    for (const auto& [name, descriptor] : all) {
        const Yx::Command* choose = Yx::UIDispatcher::getCommand(String("Grid3d:") + String(name));
        ASSERT_NE(choose, nullptr) << String(name);
        EXPECT_EQ(choose->getTitle(), loadString(descriptor->displayName)) << String(name);
    }
    EXPECT_EQ(Yx::UIDispatcher::getCommand("Grid3d:_3DistanceGridStyle")->getTitle(), "Polar");
}

TEST_F(Grids, ThePolarStyleResetsExtentsAndDrawsRingsAndRays)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    EXPECT_EQ(evaluate("Grid3d:_3RasterGridStyle").switchability, Yx::Switchability::Selected);
    ASSERT_TRUE(run("Grid3d:_3DistanceGridStyle"));
    // For this style x is the radius and y the angle, so the extents of the raster grid would make
    // no sense and are replaced by 0 to 5 and a full turn.
    EXPECT_EQ(attributes().get(A::GridXScale), SVec2d<double>(0, 5));
    EXPECT_EQ(attributes().get(A::GridYScale), SVec2d<double>(0, 2 * Pi));
    // The steps are a tenth of each extent: 5 / 10 = 0.5 and 2 pi / 10 = 0.628. The raster grid
    // before had ten cells each way too.
    EXPECT_EQ(attributes().get(A::GridResolution), SVec2d<double>(0.5, 0.6283185307179586));
    EXPECT_EQ(evaluate("Grid3d:_3DistanceGridStyle").switchability, Yx::Switchability::Selected);

    // Back to the descriptor's steps: rings at 1 to 5, rays every 30 degrees.
    write(A::GridResolution, {1, Pi / 6});
    const auto* style = dynamicCast<_3BasicGridStyle>(defaultGrid()->getGridStyle());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->getLayout()->xAxisRange.count, 2);
    // Sixty steps of 6 degrees add up to just below a full turn, so each ring closes with a 61st, tiny segment.
    EXPECT_EQ(style->getLayout()->yAxisRange.count, 61 * 2);
    // Of the five rings one is drawn as the y axis, which leaves four here. Of the twelve rays,
    // 360 / 30, the one at angle 0 is the x axis, which leaves eleven.
    EXPECT_EQ(style->getLayout()->xLineRange.count, 4 * 61 * 2);
    EXPECT_EQ(style->getLayout()->yLineRange.count, 11 * 2);
    EXPECT_FALSE(isBlack(view.colorAt({0, 3, 0})));
    EXPECT_FALSE(isBlack(view.colorAt({3, 0, 0})));
}

TEST_F(Grids, ACameraGridStaysOnScreenAndDetachingKeepsItsPlace)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    ASSERT_TRUE(run("Grid3d:AttachToCamera"));
    _3Grid* grid = defaultGrid();
    EXPECT_EQ(grid->getParent(), view.camera().get());
    EXPECT_EQ(grid->getAttachedTo(), _3Grid::ToCamera);
    EXPECT_EQ(evaluate("Grid3d:AttachToCamera").switchability, Yx::Switchability::Selected);
    // The grid lies 1 percent behind the near plane, as close to the eye as it can be without
    // being cut away.
    const float zNear = view.camera()->getZNear() * 1.01f;
    EXPECT_EQ(attributes().get(A::Position), Vec3f(0, 0, -zNear));

    // Its cells fit the view at that distance: lines run across all of it, not two axes alone.
    const double across = view.camera()->getWidth(zNear);
    const SVec2d<double> xExtent = attributes().get(A::GridXScale), spacing = attributes().get(A::GridResolution);
    // The extent has to reach half the width of the view on both sides of the centre, and the step
    // has to cut that width into 5 to 25 cells. An extent of -5 to 5 with a step of 1 need not do
    // that at this distance.
    EXPECT_LE(xExtent.x, -across / 2);
    EXPECT_GE(xExtent.y, across / 2);
    EXPECT_GE(across / spacing.x, 5);
    EXPECT_LE(across / spacing.x, 25);

    // Where the camera goes, the grid goes along, and looks the same.
    const Yx::Frame before = view.frame();
    // The frame has 320 x 240 = 76800 pixels, so this asks for about 3 percent of them. Without
    // it, two black frames would pass the comparison below.
    EXPECT_GT(std::ranges::count_if(before.pixels, std::not_fn(isBlack)), 2500);
    view.lookAt({5, -3, 8}, {1, 1, 0});
    EXPECT_EQ(countDifferences(before, view.frame()), 0u);
    const auto origin = [&] { return defaultGrid()->calcTrafoTo(&view.scene()).getTranslation(); };
    // The expected origin is worked out from the camera alone: its position plus the distance
    // along the normalized viewing direction. It is taken once, after the move, so it also serves
    // as the reference after detaching.
    const Vec3d<double> ahead =
        Vec3d<double>(view.camera()->getCamPos()) + Vec3d<double>(view.camera()->extractCamDir().normalized()) * zNear;
    EXPECT_NEAR((origin() - ahead).length(), 0, 1e-4);

    ASSERT_TRUE(run("Grid3d:Detach"));
    // Detaching makes the grid a child of the scene again and has to rewrite its position so that
    // its place in the world stays. The state then reads ToObject, not the Created of a new grid.
    EXPECT_EQ(grid->getParent(), &view.scene());
    EXPECT_NEAR((origin() - ahead).length(), 0, 1e-4);
    EXPECT_EQ(grid->getAttachedTo(), _3Grid::ToObject);
}

TEST_F(Grids, ATiltedGridKeepsItsPlaceAndTurnBetweenParents)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    auto folder = make<Yx::Transform>();
    // The shift sits on the folder and not on the plane, so the conversion has to go through the
    // whole chain of parents and not just the nearest one.
    folder->setDTrafoOut(Mat4d<double>::translation({10, 0, 0}));
    add(folder);
    auto plane = make<Yx::Plane>();
    add(plane, folder.get());
    const SmartPtr<_3Object> planeNode = view.nodeOf(plane);
    ASSERT_NE(planeNode, nullptr);
    write(A::Normal, {1, 0, 0});
    write(A::Rotation, Pi / 4);
    const Mat4d<double> before = defaultGrid()->calcTrafoTo(&view.scene());

    selection = {plane};
    ASSERT_TRUE(evaluate("Grid3d:AttachToObject").isEnabled());
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        // With false the grid keeps its place in the world and only its attributes change. With
        // true, as other tests use it, it moves to the origin of the new parent.
        ASSERT_TRUE(defaultGrid()->attachGridTo3Object(planeNode, false));
    }
    EXPECT_EQ(defaultGrid()->getParent(), planeNode.get());
    // The grid was at x = 0 in the world and its new parent is at 10, so its own position has to
    // become 0 - 10 = -10.
    EXPECT_NEAR(attributes().get(A::Position).x, -10, 1e-5);
    const Mat4d<double> after = defaultGrid()->calcTrafoTo(&view.scene());
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(after[i], before[i], 1e-5) << i;

    ASSERT_TRUE(run("Grid3d:Detach"));
    // The angle has to come back as pi/4 itself. Position, normal and rotation are taken out of a
    // matrix at each change of parent, and another mix of normal and rotation would surprise the
    // user in the dialog.
    EXPECT_NEAR(attributes().get(A::Rotation), Pi / 4, 1e-5);
    EXPECT_NEAR(attributes().get(A::Position).x, 0, 1e-5);
}

TEST_F(Grids, APickOnTheDefaultGridYieldsTheGridEvenBelowAnObject)
{
    auto plane = make<Yx::Plane>();
    plane->set(Yx::Plane::Position, {20, 0, 0});
    add(plane);
    ASSERT_TRUE(run("Grid3d:Show"));
    view.frame();
    _3ObjectSelector& selector = *_3Models::context()->get3ObjectSelector();
    EXPECT_EQ(selector.pick(&view.ogl(), view.pixelOf({2, 0, 0})).hitObject, defaultGrid());

    const SmartPtr<_3Object> planeNode = view.nodeOf(plane);
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        // The grid goes to the origin of the plane, which is at x = 20. The point (23, 0, 0)
        // picked below is thus on the grid's x axis, three units out.
        ASSERT_TRUE(defaultGrid()->attachGridTo3Object(planeNode, true));
    }
    view.lookAt({20, 0, 12}, {20, 0, 0});
    view.frame();
    // The grid is now a child of the plane's node, and the plane lies at the same height. The pick
    // still has to name the grid and not its parent.
    EXPECT_EQ(selector.pick(&view.ogl(), view.pixelOf({23, 0, 0})).hitObject, defaultGrid());
}

TEST_F(Grids, StoringLeavesAGridOnTheGridLayerThatAFileKeeps)
{
    model->setName("Site");
    ASSERT_TRUE(run("Grid3d:Show"));
    write(A::GridXColor, String("0, 0, 255"));
    ASSERT_TRUE(run("Grid3d:Store"));
    // Storing hides the default grid, so whatever is drawn from here on comes from the stored one.
    // It takes the name of its parent followed by Grid, here that of the model.
    EXPECT_FALSE(defaultGrid()->getVisibleFlg());
    EXPECT_FALSE(evaluate("Grid3d:Store").isEnabled());
    const auto stored = dynamicCast<_3Grid>(model->findChild("SiteGrid"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getLayer(), int(Yx::ObjName::Grids));
    EXPECT_EQ(view.colorAt({3, 0, 0}).b, 255);

    // Values that no change would have let through, as a file from elsewhere may hold them.
    A& written = *stored->getGridAttrContainer();
    // The attribute is written directly here, past the repair that set() makes, so the file holds
    // the ends in the wrong order and flags without their upper bits.
    written.attr(A::GridFlags).store(0x1FF);
    written.attr(A::GridYScale).store({7, -3});
    const Yx::TempFolder folder;
    ASSERT_EQ(Yx::ModelStorage().save(folder / "model.Yxmod"), Result::Ok);
    stored->remove();
    Yx::SyncAll();
    // The stored grid was the only visible one, so black here proves that the colours found after
    // loading come from the file.
    EXPECT_TRUE(isBlack(view.colorAt({3, 0, 0})));
    ASSERT_EQ(Yx::ModelStorage().load(folder / "model.Yxmod"), Result::Ok);
    const auto read = model->collect<_3Grid>(1, 1);
    ASSERT_EQ(read.size(), 1u);
    A& again = *read.front()->getGridAttrContainer();
    EXPECT_EQ(again.get(A::GridXColor), "0, 0, 255");
    // Loading repairs the values like a change does: 0x1FF | 0xFFFFFE00 has all 32 bits set, which
    // reads as -1, and 7 and -3 are swapped.
    EXPECT_EQ(again.get(A::GridFlags), -1);
    EXPECT_EQ(again.get(A::GridYScale), SVec2d<double>(-3, 7));
    EXPECT_EQ(view.colorAt({3, 0, 0}).b, 255);
    EXPECT_EQ(view.colorAt({0, 3, 0}).g, 255);

    // Changed without a lock, or under the model lock alone, a stored grid is rebuilt out of the view's way.
    again.set(A::GridXColor, String("255, 0, 0"));
    EXPECT_EQ(view.colorAt({3, 0, 0}), (Rgba8{255, 0, 0, 255}));
    {
        const Yx::AllocMain lock;
        again.set(A::GridXColor, String("0, 255, 0"));
    }
    Yx::SyncAll();
    EXPECT_EQ(view.colorAt({3, 0, 0}), (Rgba8{0, 255, 0, 255}));
}

TEST_F(Grids, TheGridLayerCanBeHidden)
{
    model->setName("Site");
    ASSERT_TRUE(run("Grid3d:Show"));
    ASSERT_TRUE(run("Grid3d:Store"));
    EXPECT_EQ(evaluate("Grid3d:Layer").switchability, Yx::Switchability::On);
    ASSERT_TRUE(run("Grid3d:Layer"));
    EXPECT_EQ(evaluate("Grid3d:Layer").switchability, Yx::Switchability::Off);
    // The default grid was hidden by storing it, so only the stored grid could light this pixel,
    // and it is on the layer just switched off.
    EXPECT_TRUE(isBlack(view.colorAt({3, 0, 0})));
}

TEST_F(Grids, PropertiesAreAskedOfTheDialog)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    ASSERT_TRUE(run("Grid3d:Properties"));
    Yx::SyncAll();
    EXPECT_EQ(countLogged("_3DlgGridProperties"), 1u);
}

TEST_F(Grids, AStoredGridOfAPlaneIsFoundAndToggled)
{
    auto plane = make<Yx::Plane>();
    plane->setName("Plane");
    add(plane);
    for (const char* name : {"PlaneGrid", "PlaneGrid 2", "PlaneGrid 10"}) {
        auto grid = make<_3Grid>();
        grid->init(CreateType::New, nullptr);
        grid->setName(name);
        add(grid, plane.get());
    }
    {
        const Yx::AllocMain lock;
        // Ten wins over two, although "10" sorts before "2" as text. Comparing the names as plain
        // strings would give the second grid.
        EXPECT_EQ(_3Grid::lookupObjectGrid(plane, nullptr)->getName(), "PlaneGrid 10");
    }
    for (const auto& grid : plane->collect<_3Grid>(1, 1))
        grid->remove();

    selection = {plane};
    ASSERT_TRUE(evaluate("_3Grid:Create").isEnabled());
    // The command is executed directly because the test needs the object it made; run() only tells
    // whether it succeeded.
    const SmartPtr<Yx::Object> made = Yx::UIDispatcher::getCommand("_3Grid:Create")->execute(context());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), "PlaneGrid");
    EXPECT_EQ(made->getParent(), plane.get());
    Yx::SyncAll();
    EXPECT_EQ(countLogged("_3DlgGridProperties"), 1u) << "its dialog is asked for";
    EXPECT_FALSE(isBlack(view.colorAt({3, 0, 0})));
    EXPECT_EQ(evaluate("_3Grid:ToggleVisible").switchability, Yx::Switchability::On);

    ASSERT_TRUE(run("_3Grid:ToggleVisible"));
    EXPECT_TRUE(isBlack(view.colorAt({3, 0, 0})));
    EXPECT_EQ(evaluate("_3Grid:ToggleVisible").switchability, Yx::Switchability::Off);
    ASSERT_TRUE(run("_3Grid:ToggleVisible"));
    EXPECT_FALSE(isBlack(view.colorAt({3, 0, 0})));

    ASSERT_TRUE(run("_3Object:ToggleVisible"));
    // The selected plane itself is hidden now, and its grid with it. Toggling the grid would
    // change nothing on the screen, so the entry is disabled, not just off.
    EXPECT_EQ(evaluate("_3Grid:ToggleVisible").accessibility, Yx::Accessibility::Disabled);
}

TEST_F(Grids, TheGridMenuWorksOnASelectedGridAndMakesAGridForNothingSelected)
{
    model->setName("Site");
    auto plane = make<Yx::Plane>();
    plane->setName("Plane");
    add(plane);
    selection = {plane};
    ASSERT_TRUE(run("_3Grid:Create"));
    ASSERT_TRUE(run("_3Grid:Create"));
    Yx::SyncAll();
    const auto grids = plane->collect<_3Grid>(1, 1);
    ASSERT_EQ(grids.size(), 2u);
    // Both grids have the same plain name: creating does not number them. The lookup below
    // therefore cannot go by name alone and takes the one added last.
    EXPECT_EQ(grids[0]->getName(), "PlaneGrid");
    EXPECT_EQ(grids[1]->getName(), "PlaneGrid");
    {
        const Yx::AllocMain lock;
        EXPECT_EQ(_3Grid::lookupObjectGrid(plane, nullptr), grids[1]) << "the newest is the object's grid";
    }
    grids[1]->remove();
    Yx::SyncAll();
    const SmartPtr<_3Grid> grid = grids[0];
    // Creating the two grids has already asked for dialogs, so the count so far is the base for
    // the check below.
    const size_t dialogs = countLogged("_3DlgGridProperties");

    // Selected, the grid is what the entries that edit a grid work on, while the view has no grid of its own.
    selection = {grid};
    EXPECT_FALSE(evaluate("_3Grid:Create").isEnabled()) << "a grid is no place for a grid";
    for (const char* id : {"Grid3d:Properties", "Grid3d:Finer", "Grid3d:Coarse", "Grid3d:_3DistanceGridStyle"})
        EXPECT_TRUE(evaluate(id).isEnabled()) << id;
    EXPECT_EQ(evaluate("Grid3d:_3RasterGridStyle").switchability, Yx::Switchability::Selected);
    for (const char* id : {"Grid3d:AttachToCamera", "Grid3d:Detach", "Grid3d:Store"})
        EXPECT_FALSE(evaluate(id).isEnabled()) << id << " places or stores the view's own grid";
    ASSERT_TRUE(run("Grid3d:Finer"));
    EXPECT_EQ(grid->getGridAttrContainer()->get(A::GridResolution), SVec2d<double>(0.5, 0.5));
    ASSERT_TRUE(run("Grid3d:Properties"));
    Yx::SyncAll();
    EXPECT_EQ(countLogged("_3DlgGridProperties"), dialogs + 1);
    // None of the entries run above has made a default grid on the side. They worked on the
    // selected one.
    EXPECT_EQ(defaultGrid(), nullptr);
    EXPECT_EQ(evaluate("_3Grid:ToggleVisible").switchability, Yx::Switchability::On);
    ASSERT_TRUE(run("_3Grid:ToggleVisible"));
    // Toggling changes the node that shows the grid in this view, so the flag is read from the
    // node matching the object and not from the object.
    EXPECT_FALSE(view.scene().lookupMatchToObject(grid)->getVisibleFlg());
    EXPECT_TRUE(evaluate("_3Grid:ToggleVisible").isEnabled()) << "and it can be shown again";

    // With the view's grid shown, an unselected grid leaves the entries to it.
    selection = {};
    ASSERT_TRUE(run("Grid3d:Show"));
    ASSERT_TRUE(run("Grid3d:Finer"));
    EXPECT_EQ(attributes().get(A::GridResolution), SVec2d<double>(0.5, 0.5));
    // The new default grid went from 1 to 0.5. The other one was at 0.5 already and would be at
    // 0.25 had the command reached it as well.
    EXPECT_EQ(grid->getGridAttrContainer()->get(A::GridResolution), SVec2d<double>(0.5, 0.5));

    ASSERT_TRUE(evaluate("_3Grid:Create").isEnabled());
    ASSERT_TRUE(run("_3Grid:Create"));
    Yx::SyncAll();
    EXPECT_NE(model->findChild("SiteGrid"), nullptr) << "with nothing selected the grid is the model's";
}

TEST_F(Grids, AGridOnAPlaneLiesInThePlanesAxes)
{
    auto wall = make<Yx::Plane>();
    wall->set(Yx::Plane::Normal, {0, -1, 0});
    add(wall);
    auto outlined = make<Yx::PlaneEx>();
    outlined->set(Yx::PlaneEx::Position, {4, 0, 2});
    add(outlined);
    ASSERT_TRUE(run("Grid3d:Show"));

    selection = {wall};
    ASSERT_TRUE(run("Grid3d:AttachToObject"));
    EXPECT_EQ(defaultGrid()->getAttachedTo(), _3Grid::ToObject);
    // Row 0 is where the grid's x axis points in the scene and row 1 its y axis. Their cross
    // product, (1, 0, 0) x (0, 0, 1) = (0, -1, 0), is the normal of the wall, so the grid lies in
    // it and faces its way.
    const Mat4d<double> onWall = defaultGrid()->calcTrafoTo(&view.scene());
    EXPECT_NEAR((onWall.getRow(0) - Vec3d<double>(1, 0, 0)).length(), 0, 1e-6) << "level";
    EXPECT_NEAR((onWall.getRow(1) - Vec3d<double>(0, 0, 1)).length(), 0, 1e-6) << "up the wall";

    selection = {outlined};
    ASSERT_TRUE(run("Grid3d:AttachToObject"));
    EXPECT_EQ(defaultGrid()->getParent(), view.nodeOf(outlined).get());
    const Mat4d<double> onOutline = defaultGrid()->calcTrafoTo(&view.scene());
    // The position is an attribute of the plane, so the grid has to pick it up from there or from
    // the node to end at (4, 0, 2).
    EXPECT_NEAR((onOutline.getTranslation() - Vec3d<double>(4, 0, 2)).length(), 0, 1e-5);
}

TEST_F(Grids, AGridAttachedToAnObjectWhoseNameEndsInOneGoesToThatObjectAndIsStoredThere)
{
    auto folder = make<Yx::PtSetFolder>();
    folder->setName("hall.ptx");
    add(folder);
    auto scan = make<Yx::PtSetObject>();
    scan->setName("hall 1");
    scan->setDTrafoOut(Mat4d<double>::translation({10, 1.5, 1.6}));
    add(scan, folder.get());
    ASSERT_TRUE(run("Grid3d:Show"));
    // Moves the grid off its origin first. If attaching kept this offset, the grid would not end
    // exactly at the origin of the scan.
    write(A::Position, {3, 3, 0});

    selection = {scan};
    ASSERT_TRUE(run("Grid3d:AttachToObject"));
    EXPECT_EQ(defaultGrid()->getParent(), view.nodeOf(scan).get());
    EXPECT_NEAR((defaultGrid()->calcTrafoTo(&view.scene()).getTranslation() - Vec3d<double>(10, 1.5, 1.6)).length(), 0,
                1e-6)
        << "at the object's origin";
    ASSERT_TRUE(run("Grid3d:Store"));
    const auto stored = scan->collect<_3Grid>(1, 1);
    ASSERT_EQ(stored.size(), 1u);
    // The name of the object is used whole, with its number, and Grid is appended. The folder
    // above is checked as well, since a name cut down to "hall" could lead there.
    EXPECT_EQ(stored[0]->getName(), "hall 1Grid");
    EXPECT_TRUE(folder->collect<_3Grid>(1, 1).empty());
}

TEST_F(Grids, BelowAScaledParentAGridKeepsItsSpacingInTheWorld)
{
    auto box = make<Yx::Transform>();
    // Vectors are rows, so the left factor acts first: a point is scaled by 2 and then moved by 5.
    box->setDTrafoOut(Mat4d<double>::scaling({2, 2, 2}) * Mat4d<double>::translation({5, 0, 0}));
    add(box);
    const SmartPtr<_3Object> node = view.nodeOf(box);
    ASSERT_TRUE(run("Grid3d:Show"));
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        ASSERT_TRUE(defaultGrid()->attachGridTo3Object(node, false));
    }
    const Mat4d<double> placed = defaultGrid()->calcTrafoTo(&view.scene());
    // The length of row 0 is the scale of the grid in the world. The grid has to undo the factor 2
    // of its parent, or cells of one metre would show as two. Its place stays at 0, which in the
    // parent is -2.5, as -2.5 * 2 + 5 = 0.
    EXPECT_NEAR(placed.getRow(0).length(), 1, 1e-6);
    EXPECT_NEAR((placed.getTranslation() - Vec3d<double>(0, 0, 0)).length(), 0, 1e-6);
}

TEST_F(Grids, APickPutsTheDefaultGridAtTheSurface)
{
    auto plane = make<Yx::Plane>();
    plane->set(Yx::Plane::Position, {1, 1, 0});
    add(plane);
    view.frame();
    const auto pickWith = [&](const Vec3f& at) {
        const auto pick = make<PickPointHandler>(PickPointHandler::SetPosDefaultGrid);
        // As a temporary handler it gives way after one click. The local pointer keeps it alive
        // after that, so it can be compared with the view's handler at the end; true means that
        // the mode is over.
        pick->setTemporary(true);
        view.host->setEventHandler(pick);
        const Vec2i pixel = view.pixelOf(at);
        pick->OnLButtonDown(0, pixel);
        pick->OnLButtonUp(0, pixel);
        return view.host->getEventHandler() != pick;
    };
    EXPECT_TRUE(pickWith({1, 1, 0}));
    EXPECT_EQ(defaultGrid(), nullptr) << "without a default grid nothing happens";

    ASSERT_TRUE(run("Grid3d:Show"));
    view.frame();
    EXPECT_TRUE(pickWith({1, 1, 0})) << "one pick ends the mode";
    EXPECT_EQ(defaultGrid()->getAttachedTo(), _3Grid::AtPoint);
    // A pixel is about 1/18 = 0.056 units wide here, so rounding to whole pixels shifts the point
    // by about 0.03, within the tolerance.
    EXPECT_NEAR(attributes().get(A::Position).x, 1, 0.05);
    EXPECT_NEAR(attributes().get(A::Position).y, 1, 0.05);
}

/// Takes the place of the point dialog, which the tests do not load.
class DlgPointContainer : public Yx::DlgBase {
    KW_CLASS(DlgPointContainer, Yx::DlgBase)
public:
    struct Shown {
        SmartPtr<Yx::Object> object;
        String title;
        std::vector<std::string> options;
    };
    // Shared by all instances and kept from test to test, so a test that counts entries has to
    // clear it first.
    static inline std::vector<Shown> shown;

    void setObject(SmartPtr<Yx::Object> object) override { m_shown.object = std::move(object); }
    void setTitle(const String& title) override { m_shown.title = title; }
    void setOption(std::string_view name, bool on) override
    {
        // Only options that are switched on are recorded, in the order of the calls. The tests
        // compare the whole list, so that order counts.
        if (on)
            m_shown.options.emplace_back(name);
    }
    // Records a copy of what was set up to now. An object, title or option set after the window is
    // shown would be missing, which makes the order of the calls part of the check.
    void showWindow() override { shown.push_back(m_shown); }

private:
    Shown m_shown;
};

TEST_F(Grids, ReferencePointsAreMadeWhereTheUserPresses)
{
    DlgPointContainer::shown.clear();
    auto folder = make<Yx::Transform>();
    folder->setName(Yx::ObjNames::key(Yx::ObjName::Models));
    folder->setLayer(Yx::ObjName::Grids);
    // The folder is raised by 5, so a point pressed at height 0 must be stored at z = -5. That
    // shows whether the position is converted to the folder or left in scene coordinates.
    folder->setDTrafoOut(Mat4d<double>::translation({0, 0, 5}));
    add(folder);
    auto plane = make<Yx::Plane>();
    add(plane);
    view.frame();
    const auto handler = make<SetReferencePointHandler>();
    handler->setTemporary(true);
    view.host->setEventHandler(handler);
    for (const Vec3f& at : {Vec3f(0.3f, 0, 0), Vec3f(0, 0.3f, 0), Vec3f(-0.3f, -0.3f, 0)}) {
        handler->OnLButtonDown(0, view.pixelOf(at));
        handler->OnLButtonUp(0, view.pixelOf(at));
    }
    // A press in the corner of the view meets nothing, so it makes no point and no dialog: the
    // counts below stay at three.
    handler->OnLButtonDown(0, {2, 2});
    handler->OnLButtonUp(0, {2, 2});
    const auto points = folder->collect<Yx::Point3d>(1, 1);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[0]->get(Yx::Point3d::Position).x, 0.3, 0.05);
    EXPECT_NEAR(points[0]->get(Yx::Point3d::Position).z, -5, 1e-3);
    // Each point is on its folder's layer and has a dialog of its own, opened on its general page.
    const auto& shown = DlgPointContainer::shown;
    ASSERT_EQ(shown.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i]->getLayer(), int(Yx::ObjName::Grids));
        EXPECT_EQ(shown[i].object, points[i]);
        // As the tree names the new point, not by its path, which ends in the name that it does not have yet.
        EXPECT_EQ(shown[i].title, String("Point"));
        EXPECT_EQ(shown[i].options, std::vector<std::string>({"generalPageFirst", "enableCancelFit"}));
    }
    // Though marked temporary, this handler stays for further points, also after a press that
    // found nothing. Escape ends it, unlike the pick for the default grid, which ends after one
    // click.
    EXPECT_EQ(view.host->getEventHandler(), handler);
    handler->OnKeyUp(Yx::Key::Escape);
    EXPECT_NE(view.host->getEventHandler(), handler);
}

TEST_F(Grids, AReferencePointInAModelWithoutItsFolderMakesTheFolder)
{
    DlgPointContainer::shown.clear();
    add(make<Yx::Plane>());
    view.frame();
    // Makes sure that the folder found after the press was made by it and did not come with the
    // model.
    ASSERT_FALSE(model->getSpecialFolder(Yx::ObjName::Models));
    const auto handler = make<SetReferencePointHandler>();
    handler->setTemporary(true);
    view.host->setEventHandler(handler);
    handler->OnLButtonDown(0, view.pixelOf({0.3f, 0, 0}));
    handler->OnLButtonUp(0, view.pixelOf({0.3f, 0, 0}));
    const auto folder = model->getSpecialFolder(Yx::ObjName::Models);
    ASSERT_TRUE(folder);
    const auto points = folder->collect<Yx::Point3d>(1, 1);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0]->get(Yx::Point3d::Position).x, 0.3, 0.05);
    ASSERT_EQ(DlgPointContainer::shown.size(), 1u);
    EXPECT_EQ(DlgPointContainer::shown[0].object, points[0]);
}

TEST_F(Grids, ADistanceGridLiesLevelBelowTheCamera)
{
    view.lookAt({0, -10, 3}, {0, 0, 0});
    selection = {model->inqViews()};
    ASSERT_TRUE(run("_3DistanceGrid:Create"));
    const auto grids = view.scene().collect<_3DistanceGrid>(1, 1);
    ASSERT_EQ(grids.size(), 1u);
    const SmartPtr<_3DistanceGrid> grid = grids.front();
    view.frame();
    // Drawing the frame has built the lines, and nothing is left to do. The checks after
    // setDimension() rely on this state.
    EXPECT_FALSE(grid->needsRebuild());
    const auto tubes = PipeMeshGenerator::generate(32, 20, 0.04f);
    // 42 is 21 lines for each of the two directions, and each is one tube with the mesh generated
    // here.
    EXPECT_EQ(grid->getGeometry()->getIndexBuffer()->getCount(), 42 * tubes.indices.size());
    const Mat4d<double> placed = grid->calcTrafoTo(&view.scene());
    const Vec3f eye = view.camera()->getCamPos();
    // The grid lies 1.8 below the eye, here at 3 - 1.8 = 1.2. It stays level although the camera
    // looks down at an angle, so its z axis keeps pointing straight up.
    EXPECT_NEAR(placed.getTranslation().z, eye.z - 1.8, 1e-4);
    EXPECT_NEAR(placed.transformDirection({0, 0, 1}).z, 1, 1e-5);
    const auto picked = _3Models::context()->get3ObjectSelector()->pick(&view.ogl(), {160, 200});
    EXPECT_NE(picked.hitObject, grid) << "it is never picked";
    // 21 is the number it has already, so there is nothing to rebuild. Zero lines are refused and
    // leave the number as it was.
    grid->setDimension(21);
    EXPECT_FALSE(grid->needsRebuild());
    grid->setDimension(0);
    EXPECT_EQ(grid->getDimension(), 21);
}

TEST_F(Grids, ADistanceGridHasANameForItsRowAndIsRemovedSelectedOrElseTheLastOne)
{
    EXPECT_FALSE(evaluate("_3DistanceGrid:Remove").isEnabled());
    selection = {model->inqViews()};
    ASSERT_TRUE(run("_3DistanceGrid:Create"));
    ASSERT_TRUE(run("_3DistanceGrid:Create"));
    const auto grids = view.scene().collect<_3DistanceGrid>(1, 1);
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(grids[0]->getDisplayName(), "Distance Grid");
    // These pointers keep both grids alive once they are out of the scene, so their parent can
    // still be asked for after the removal.
    const SmartPtr<_3DistanceGrid> first = grids[0], second = grids[1];

    selection = {};
    ASSERT_TRUE(run("_3DistanceGrid:Remove"));
    EXPECT_EQ(second->getParent(), nullptr) << "the one made last goes first";
    selection = {model->inqViews()};
    ASSERT_TRUE(run("_3DistanceGrid:Create"));
    selection = {first};
    ASSERT_TRUE(run("_3DistanceGrid:Remove"));
    EXPECT_EQ(first->getParent(), nullptr);
    // One more was made in between, so the scene held two. The selected one goes although it is
    // the older, and the last one stays.
    EXPECT_EQ(view.scene().collect<_3DistanceGrid>(1, 1).size(), 1u);
    selection = {};
    ASSERT_TRUE(run("_3DistanceGrid:Remove"));
    EXPECT_TRUE(view.scene().collect<_3DistanceGrid>(1, 1).empty());
    EXPECT_FALSE(evaluate("_3DistanceGrid:Remove").isEnabled());
}

TEST_F(Grids, NearTheCameraTheMainLinesShowThroughWhatIsDrawnBefore)
{
    // The top of a ball just above the grid, which the view draws before the grid.
    auto ball = make<Yx::Sphere>();
    // The top of the ball is at -4.7 + 5 = 0.3, just above the grid. Over the tested point at x =
    // 2 it is still at 0.29, so by depth alone the ball hides the line there.
    ball->set(Yx::Sphere::Position, {2.25, 0.5, -4.7});
    ball->set(Yx::Sphere::Radius, 5);
    add(ball);
    ASSERT_TRUE(run("Grid3d:Show"));
    write(A::GridFlags, int(GridFlag::PrimaryX | GridFlag::PrimaryY | GridFlag::NearOnTop));
    const Vec3f onLine(2, 0.5f, 0), inCell(2.25f, 0.5f, 0);
    // Main lines without a material are (0.9, 0.9, 0.9).
    const auto showsLine = [&] {
        view.frame();
        const Rgba8 colour = view.colorAt(onLine);
        return colour.r == 230 && colour.g == 230 && colour.b == 230;
    };
    view.lookAt({0, 0, 9.9}, {0, 0, 0});
    // The point in the cell has no line near it, so a colour there proves that the ball is drawn.
    // Otherwise the checks of the line would say nothing about covering.
    ASSERT_FALSE(isBlack(view.colorAt(inCell)));
    EXPECT_TRUE(showsLine()) << "nearer than 10 the lines are drawn over everything";
    write(A::GridFlags, int(GridFlag::PrimaryX | GridFlag::PrimaryY));
    EXPECT_FALSE(showsLine()) << "without the flag the ball covers them";
    write(A::GridFlags, int(GridFlag::PrimaryX | GridFlag::PrimaryY | GridFlag::NearOnTop));
    view.lookAt({0, 0, 10.1}, {0, 0, 0});
    EXPECT_FALSE(showsLine()) << "farther than 10 they are not";
}

TEST_F(Grids, DistanceLabelsReadUprightAndLeaveOutTheMiddleWhereTheSetsMeet)
{
    const auto grid = make<_3DistanceGrid>();
    grid->init(CreateType::New, nullptr);
    const auto texts = [](const std::vector<_3DistanceGrid::Label>& labels, size_t from, size_t count) {
        std::vector<std::string> result;
        for (size_t i = from; i < from + count && i < labels.size(); ++i)
            result.push_back(labels[i].text.utf8());
        return result;
    };
    const float halfPi = float(Pi / 2);

    // Seen from above with x to the right: the first set, along y, keeps all 21; the second drops the middle one.
    auto labels = grid->layoutLabels({1, 0, 0});
    // 21 labels of the first set and 20 of the second, whose own begin at index 21.
    ASSERT_EQ(labels.size(), 41u);
    EXPECT_EQ(texts(labels, 0, 2), std::vector<std::string>({"0.0m", "1.0m"}));
    EXPECT_EQ(labels[20].text, "20.0m");
    EXPECT_EQ(labels[0].at, Vec3f(0, -10, 0));
    EXPECT_EQ(labels[20].at, Vec3f(0, 10, 0));
    EXPECT_EQ(labels[0].turn, 0.f);
    EXPECT_EQ(texts(labels, 21, 1), std::vector<std::string>({"20.0m"}));
    EXPECT_EQ(labels[21].at, Vec3f(-10, 0, 0));
    EXPECT_EQ(labels[21].turn, halfPi);
    // Index 30 is the tenth of the second set, at -10 + 9 = -1. The next would be at 0, where the
    // first set already has its label, so index 31 goes on at 1.
    EXPECT_EQ(labels[30].at, Vec3f(-1, 0, 0));
    EXPECT_EQ(labels[31].at, Vec3f(1, 0, 0)) << "the one at the centre is left out";

    // With x pointing left, the first set turns half round and counts from the other end, each at its place.
    labels = grid->layoutLabels({-1, 0, 0});
    ASSERT_EQ(labels.size(), 41u);
    // The places still run from -10 upwards, but the numbers run down from 20. A half turn alone
    // would leave the texts readable but each at the wrong end.
    EXPECT_EQ(labels[0].text, "20.0m");
    EXPECT_EQ(labels[0].at, Vec3f(0, -10, 0));
    EXPECT_EQ(labels[0].turn, 2 * halfPi);

    // With x running towards the viewer, the first set gives way instead, and the second turns the other way.
    labels = grid->layoutLabels({0, 0, -1});
    ASSERT_EQ(labels.size(), 41u);
    // Now the first set has only 20 labels, so its gap is between the indices 9 and 10 and the
    // second set begins at 20.
    EXPECT_EQ(labels[9].at, Vec3f(0, -1, 0));
    EXPECT_EQ(labels[10].at, Vec3f(0, 1, 0));
    EXPECT_EQ(labels[20].text, "0.0m");
    EXPECT_EQ(labels[20].at, Vec3f(-10, 0, 0));
    EXPECT_EQ(labels[20].turn, -halfPi);

    // An even number of lines leaves out the two nearest the centre.
    grid->setDimension(20);
    labels = grid->layoutLabels({1, 0, 0});
    // Twenty lines lie at -9.5, -8.5 and so on to 9.5, none at the centre. The second set drops
    // those at -0.5 and 0.5, which makes 20 + 18 = 38, with -1.5 and 1.5 next to each other.
    ASSERT_EQ(labels.size(), 38u);
    EXPECT_EQ(labels[20 + 8].at, Vec3f(-1.5f, 0, 0));
    EXPECT_EQ(labels[20 + 9].at, Vec3f(1.5f, 0, 0));

    grid->setDimension(1);
    labels = grid->layoutLabels({1, 0, 0});
    ASSERT_EQ(labels.size(), 1u) << "the only line is the middle of both sets";
    EXPECT_EQ(labels[0].text, "0.0m");
}

/// The labels that the grid's style kept from its last refinement frame.
_3BasicGridStyle::LabelMap labelsOf(TestView& view, _3Grid& grid)
{
    // The labels are worked out while a frame is drawn, so the cache is read only after one. It is
    // read under the lock and handed back as a copy, which stays good once the lock is gone;
    // without a cache the result is empty.
    view.frame();
    const AllocScene lock(&view.ogl(), AllocScene::getReadContext());
    const auto* cache = static_cast<_3BasicGridStyle::cache_type*>(grid.getStyleCache_unsafe(grid.getGridStyle()));
    return cache ? cache->labels : _3BasicGridStyle::LabelMap();
}

size_t countPixels(const Yx::Frame& frame, Rgba8 color)
{
    // Alpha is left out of the comparison, so only the visible colour counts.
    return std::ranges::count_if(frame.pixels,
                                 [&](Rgba8 p) { return p.r == color.r && p.g == color.g && p.b == color.b; });
}

TEST_F(Grids, LabelsShowTheDecimalsOfTheStepAndKeepApart)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    const auto check = [&](size_t decimals) {
        const auto labels = labelsOf(view, *defaultGrid());
        ASSERT_GE(labels.size(), 2u);
        for (auto a = labels.begin(); a != labels.end(); ++a) {
            EXPECT_TRUE(a->first.x >= 0 && a->first.y >= 0 && a->first.x < 320 && a->first.y < 240);
            const std::string text = a->second.text.utf8();
            const size_t point = text.find('.');
            // Counts the characters after the point: "0.5" has 3 - 1 - 1 = 1 and a text without a
            // point has 0. The number has to follow the step, so all labels of one grid show
            // equally many.
            EXPECT_EQ(point == std::string::npos ? 0 : text.size() - point - 1, decimals) << text;
            for (auto b = std::next(a); b != labels.end(); ++b) {
                const Vec2i d = a->first - b->first;
                // Compares squares to stay with whole numbers. The anchors of any two labels must
                // be at least 40 pixels apart.
                EXPECT_GE(d.x * d.x + d.y * d.y, 40 * 40);
            }
        }
    };
    check(0);
    // Nearer, so that a unit is still larger than 18 pixels.
    view.lookAt({0, 0, 8}, {0, 0, 0});
    write(A::GridResolution, {0.5, 0.5});
    check(1);

    // Without the half-axes, all that is orange is the labels of x.
    write(A::GridResolution, {1, 1});
    write(A::GridFlags, int(GridFlag::Labels | GridFlag::PrimaryX | GridFlag::PrimaryY));
    const Rgba8 orange{255, 127, 0, 255};
    EXPECT_GT(countPixels(view.frame(), orange), 0u);
    // From far away a cell is far below 18 pixels, and so is a unit; from near by, a cell is larger than four views.
    view.lookAt({0, 0, 3000}, {0, 0, 0});
    EXPECT_EQ(countPixels(view.frame(), orange), 0u);
    view.lookAt({0, 0, 0.3}, {0, 0, 0});
    EXPECT_EQ(countPixels(view.frame(), orange), 0u);
    view.lookAt({0, 0, 12}, {0, 0, 0});
    EXPECT_GT(countPixels(view.frame(), orange), 0u);
}

TEST_F(Grids, EachLabelNamesTheLineItStandsOnAndTheCornersKeepBothValues)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    // From 60 up a unit is about 3.6 pixels, so the grid of 40 by 24 takes some 144 by 86 pixels
    // and all of its border is in view.
    view.lookAt({0, 0, 60}, {0, 0, 0});
    write(A::GridXScale, {-20, 20});
    write(A::GridYScale, {-12, 12});
    // Lines of x fall on multiples of 10 and those of y on multiples of 6. Within these extents
    // they share only the value 0, so a label that names the wrong axis is noticed.
    write(A::GridResolution, {10, 6});
    const auto labels = labelsOf(view, *defaultGrid());
    ASSERT_GE(labels.size(), 2u);
    std::set<std::string> xTexts, yTexts;
    for (const auto& [key, label] : labels) {
        const std::string text = label.text.utf8();
        const std::string x = std::to_string(int(label.position.x)), y = std::to_string(int(label.position.y));
        // Bit 1 says that the label names the value of x and bit 2 that of y. A corner where both
        // kinds of lines end has both bits, 3, and its text has to hold both numbers.
        if (label.kind & 1)
            xTexts.insert(x);
        if (label.kind & 2)
            yTexts.insert(y);
        EXPECT_THAT(text, testing::HasSubstr(label.kind == 2 ? y : x)) << "at " << x << ", " << y;
        if (label.kind == 3) {
            EXPECT_THAT(text, testing::HasSubstr(y)) << "at " << x << ", " << y;
        }
    }
    // The grid's own border ends every line within the view, its corners too.
    EXPECT_TRUE(xTexts.contains("-20") && xTexts.contains("20"));
    EXPECT_TRUE(yTexts.contains("-12") && yTexts.contains("12"));
}

/// The pixels of the text of a label, as its key places it: from the lower left, right and top exclusive.
Rect textBoxOf(Vec2i key, const String& text)
{
    const Rect extent = _3Models::context()->get2DFont(FontId::Large)->getTextExtent(text.stringAnsi());
    // The extent may run upwards or downwards, so the height is taken without its sign. The key is
    // the lower left corner, which makes the bottom the key's y and the top the y plus the height.
    return {key.x, key.y + std::abs(extent.top - extent.bottom), key.x + extent.width(), key.y};
}

/// Whether two boxes of `textBoxOf` (y upwards: top above bottom) keep at least `gap` pixels between them.
bool textBoxesApart(const Rect& first, const Rect& second, int gap = 0)
{
    // It is enough that one box is wholly to one side of the other in one direction. As right and
    // top are exclusive, boxes that just meet are apart with a gap of 0: one may end at 10 and the
    // next begin at 10.
    return first.right + gap <= second.left || second.right + gap <= first.left || first.top + gap <= second.bottom ||
           second.top + gap <= first.bottom;
}

TEST_F(Grids, NoLabelIsPrintedOverAnother)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    struct Case {
        const char* what;
        Vec3d<double> eye;
        SVec2d<double> range, resolution;
    };
    const Case cases[] = {
        {"from above, a step of a metre", {0, 0, 12}, {-5, 5}, {1, 1}},
        {"nearer, half a metre: the corner names both values", {0, 0, 8}, {-5, 5}, {0.5, 0.5}},
        {"seen aslant", {3, -9, 6}, {-5, 5}, {0.5, 0.5}},
        {"long numbers", {1005, 1005, 14}, {1000, 1010}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(A::GridXScale, c.range);
        write(A::GridYScale, c.range);
        write(A::GridResolution, c.resolution);
        // Both axes have the same range, so the middle of it, 1005 for the long numbers, is the
        // target in x and in y.
        view.lookAt(c.eye, {(c.range.x + c.range.y) / 2, (c.range.x + c.range.y) / 2, 0});
        const auto labels = labelsOf(view, *defaultGrid());
        // With fewer than two labels the pairs below would be none and the test would pass without
        // comparing anything.
        ASSERT_GE(labels.size(), 4u);
        for (auto a = labels.begin(); a != labels.end(); ++a) {
            const Rect first = textBoxOf(a->first, a->second.text);
            for (auto b = std::next(a); b != labels.end(); ++b) {
                const Rect second = textBoxOf(b->first, b->second.text);
                EXPECT_TRUE(textBoxesApart(first, second))
                    << a->second.text.utf8() << " at " << a->first.x << ", " << a->first.y << " and "
                    << b->second.text.utf8() << " at " << b->first.x << ", " << b->first.y;
            }
        }
    }
}

// The labels along one border name every line, every second, every fifth and so on, at one step: where they crowd
// each other, whole lines give way, not whichever label happens to have the most neighbours.
TEST_F(Grids, TheLabelsAlongABorderFallOnLinesAtEvenSteps)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    write(A::GridXScale, {-5, 5});
    write(A::GridYScale, {-5, 5});
    write(A::GridResolution, {1, 1});
    for (const double height : {9.0, 12.0, 14.0, 16.0, 18.0, 21.0, 25.0, 30.0}) {
        SCOPED_TRACE(height);
        // From straight above, each border of the view or the grid runs along an axis: the labels of one border share
        // the coordinate that is not their value.
        view.lookAt({0.3, -0.2, height}, {0.3, -0.2, 0});
        // The key is the axis named and the other coordinate in hundredths of a unit. Rounding to
        // whole numbers keeps labels of one border together even if their floats differ in the
        // last digits.
        std::map<std::pair<unsigned, int>, std::set<int>> lineIndicesOfBorder;
        for (const auto& [key, label] : labelsOf(view, *defaultGrid())) {
            const Vec3f at = label.position;
            if (label.kind & 1)
                lineIndicesOfBorder[{1, int(std::lround(at.y * 100))}].insert(int(std::lround(at.x)));
            if (label.kind & 2)
                lineIndicesOfBorder[{2, int(std::lround(at.x * 100))}].insert(int(std::lround(at.y)));
        }
        ASSERT_FALSE(lineIndicesOfBorder.empty());
        for (const auto& [border, lines] : lineIndicesOfBorder) {
            std::set<int> steps;
            // The set holds the distances between neighbours: lines at -4, -2, 0 and 2 give just
            // 2, whereas -4, -2 and 1 would give 2 and 3. A border is entered with its first line,
            // so the set of lines is not empty here.
            for (auto line = lines.begin(); std::next(line) != lines.end(); ++line)
                steps.insert(*std::next(line) - *line);
            // One distance means even steps. None is fine too: it is what a border with a single
            // label gives.
            EXPECT_LE(steps.size(), 1u) << "axis " << border.first << " at " << border.second / 100.0 << ": "
                                        << testing::PrintToString(lines);
        }
    }
}

/// A mesh of one rectangle, from `corner` along `right` and `up`.
SmartPtr<Yx::Mesh> meshRectangle(Vec3f corner, Vec3f right, Vec3f up, Vec3f rgb)
{
    const auto at = [](Vec3f p) { return Trigon::Vertex{{p.x, p.y, p.z}}; };
    // The four corners go round the rectangle, and the two triangles share the diagonal from
    // corner 0 to corner 2.
    Trigon::Mesh square{.vertices = {at(corner), at(corner + right), at(corner + right + up), at(corner + up)},
                        .faces = {{0, 1, 2}, {0, 2, 3}},
                        .material = std::make_shared<Trigon::Material>(Trigon::Material{.diffuse = rgb})};
    return Yx::Mesh::createFromTrigonMesh(square);
}

/// Whether the texts of two labels, or their anchors, lie so near that one of them gives way.
bool wouldTouch(const std::pair<const Vec2i, _3BasicGridStyle::label_type>& a,
                const std::pair<const Vec2i, _3BasicGridStyle::label_type>& b)
{
    constexpr int MinDistance = 40, Gap = 4;
    const Vec2i d = a.first - b.first;
    const Rect first = textBoxOf(a.first, a.second.text), second = textBoxOf(b.first, b.second.text);
    // Either reason is enough: anchors nearer than 40 pixels, or texts with less than 4 pixels
    // between them. Long texts can touch although their anchors are far enough apart.
    return d.x * d.x + d.y * d.y < MinDistance * MinDistance || !textBoxesApart(first, second, Gap);
}

TEST_F(Grids, ALabelShowsExactlyWhereItsGridPointShows)
{
    const Yx::TempFolder cache;
    // Sends files that go to the user's cache folder into the temporary one instead. The last
    // argument replaces a value that is set already.
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    ASSERT_TRUE(run("Grid3d:Show"));
    // Without the half-axes, all that is orange is the labels of x.
    write(A::GridFlags, int(GridFlag::Labels | GridFlag::PrimaryX | GridFlag::PrimaryY));
    const Rgba8 orange{255, 127, 0, 255};
    const Vec3f eye(2, -9, 7), target(0, 0, 0);

    const auto scanOf = [&](double height) {
        const auto scan = make<Yx::PtSetObject>();
        // 1001 points at steps of 0.02 reach from -10 to 10 both ways, so the cloud covers the
        // whole grid of -5 to 5 without a gap to see through.
        scan->setOwnDataBase(make<Yx::ScanPointOctDataBase>(
            Yx::ScanPointOctDataBase::Kind::Scan,
            Yx::MemoryCloud().addWall({-10, -10, height}, {0.02, 0, 0}, {0, 0.02, 0}, 1001, {180, 180, 180}).octree()));
        return scan;
    };
    const auto putThere = [&](SmartPtr<Yx::Object> object) {
        add(object);
        // The returned function holds a pointer of its own to the object, so it can take it out of
        // its parent later, when the local one here is gone.
        return [object] { object->getParent()->rmChild(object); };
    };
    // A wall upright between the eye and the grid, from far left to x = `edge`.
    constexpr float WallY = -6;
    const auto wallUpTo = [&](float edge) {
        // The wall starts at x = -30 and is 30 + edge wide, so it ends at the edge. It rises from
        // z = -5 to 15 at y = -6, between the eye at -9 and the grid, which begins at -5.
        return putThere(meshRectangle({-30, WallY, -5}, {30 + edge, 0, 0}, {0, 0, 20}, {0.1f, 0.1f, 0.5f}));
    };
    /// Seen or hidden along the line of sight to the point, or nothing for a point too near the wall's edge to tell.
    using Sight = std::function<std::optional<bool>(Vec3f from, Vec3f point)>;
    const auto always = [](bool seen) -> Sight { return [=](Vec3f, Vec3f) { return seen; }; };
    const auto besideWallUpTo = [&](float edge) -> Sight {
        return [=](Vec3f from, Vec3f point) -> std::optional<bool> {
            // t is how far along the line of sight the wall is met. From the eye (2, -9, 7) to the
            // origin it is 3 / 9, so x there is 2 - 2 / 3 = 1.33, to the right of an edge at 0.2:
            // the origin is seen.
            const float t = (WallY - from.y) / (point.y - from.y);
            const float x = from.x + (point.x - from.x) * t;
            if (std::abs(x - edge) < 0.15f)
                return std::nullopt;
            return x > edge;
        };
    };
    struct Case {
        const char* what;
        std::function<std::function<void()>()> cover; ///< Puts it there; what it returns takes it away.
        Sight sight;
        SVec2d<double> resolution{1, 1};
    };
    const Case cases[] = {
        {"an open floor", [] { return [] {}; }, always(true)},
        {"a floor of scan points at the grid's height", [&] { return putThere(scanOf(0)); }, always(false)},
        {"a mesh floor at the grid's height",
         [&] {
             return putThere(meshRectangle({-10, -10, 0}, {20, 0, 0}, {0, 20, 0}, {0.1f, 0.1f, 0.5f}));
         },
         always(false)},
        {"a mesh ceiling above the grid",
         [&] {
             return putThere(meshRectangle({-20, -20, 3}, {40, 0, 0}, {0, 40, 0}, {0.1f, 0.5f, 0.1f}));
         },
         always(false)},
        {"a ceiling of scan points above the grid", [&] { return putThere(scanOf(3)); }, always(false)},
        {"a floor below the grid", [&] { return putThere(scanOf(-1)); }, always(true)},
        {"a wall in front of half of the labels", [&] { return wallUpTo(0.2f); }, besideWallUpTo(0.2f)},
        {"labels that would touch, one hidden and one shown",
         [&] { return wallUpTo(-1.1f); },
         besideWallUpTo(-1.1f),
         {0.25, 0.25}},
    };
    for (const int mode : {_3Root::Perspective, _3Root::Orthographic}) {
        view.scene().set(_3Root::CameraMode, mode);
        view.lookAt(Vec3d<double>(eye), Vec3d<double>(target));
        if (mode == _3Root::Orthographic)
            view.camera()->setWidth(14, 12);
        const Vec3f viewDirection = (target - eye).normalized();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mode == _3Root::Orthographic ? ", orthographic" : ", perspective"));
            write(A::GridResolution, c.resolution);
            const auto takeAway = c.cover();
            // Waits until the cover has reached the view. The frame has to come after that, since
            // the labels read below are those which it left behind.
            Yx::SyncAll();
            const Yx::Frame frame = view.frame();
            // The first map holds the labels as placed and the second those that are left to draw.
            // Both are copied under one lock, so they belong to the same frame.
            const auto [placedLabels, drawn] = [&] {
                const AllocScene lock(&view.ogl(), AllocScene::getReadContext());
                const auto* kept = static_cast<_3BasicGridStyle::cache_type*>(
                    defaultGrid()->getStyleCache_unsafe(defaultGrid()->getGridStyle()));
                return kept ? std::pair(kept->placed, kept->labels)
                            : std::pair<_3BasicGridStyle::LabelMap, _3BasicGridStyle::LabelMap>();
            }();
            ASSERT_GE(placedLabels.size(), 4u);
            size_t seen = 0;
            for (const auto& entry : placedLabels) {
                const Vec3f point = entry.second.position;
                // In the orthographic view the lines of sight are parallel, so there is no common
                // eye. Each starts 100 units before its point, against the viewing direction,
                // which is well in front of the wall.
                const Vec3f from = mode == _3Root::Orthographic ? point - viewDirection * 100 : eye;
                const std::optional<bool> shows = c.sight(from, point);
                const std::string name = entry.second.text.utf8() + " at " + std::to_string(entry.first.x) + ", " +
                                         std::to_string(entry.first.y);
                if (!shows)
                    continue;
                seen += *shows;
                if (!*shows) {
                    // A hidden point must not have its label drawn, whatever its neighbours do. A
                    // visible one may lack its label only if a label that is drawn is too near;
                    // one that is hidden itself is no excuse.
                    EXPECT_FALSE(drawn.contains(entry.first)) << name << " is drawn over what hides its point";
                } else if (!drawn.contains(entry.first)) {
                    EXPECT_TRUE(std::ranges::any_of(drawn, [&](const auto& other) { return wouldTouch(entry, other); }))
                        << name << " can be seen, but gave way to no label that is drawn";
                }
            }
            if (seen == 0)
                EXPECT_EQ(countPixels(frame, orange), 0u);
            else
                EXPECT_GE(drawn.size(), 2u);
            // Takes the cover out and waits for the view before the next case, or the covers would
            // pile up and hide what the next one expects to see.
            takeAway();
            Yx::SyncAll();
        }
    }
}

TEST_F(Grids, PlacementsThatChangeNothingOrFindNothing)
{
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        // Hiding a default grid that does not exist must not make one first. Without a parent no
        // grid is made either, and the count below confirms that nothing was left in the model.
        _3Grid::setDefaultInstanceVisible(&view.scene(), false);
        EXPECT_EQ(_3Grid::getDefaultInstance(&view.scene(), false), nullptr) << "hiding makes none";
        EXPECT_EQ(_3Grid::createGridTo(nullptr, false), nullptr);
    }
    EXPECT_EQ(model->collect<_3Grid>().size(), 0u);

    ASSERT_TRUE(run("Grid3d:Show"));
    write(A::Position, {1, 2, 3});
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        // The second argument asks for the origin of the target, but the scene is the parent
        // already, so the call succeeds and leaves the position alone.
        EXPECT_TRUE(defaultGrid()->attachGridTo3Object(&view.scene(), true));
        EXPECT_EQ(attributes().get(A::Position), Vec3f(1, 2, 3)) << "already there: nothing is reset";
        bool oneClick = true;
        EXPECT_TRUE(defaultGrid()->attachGridToSurface({4, 0, 0}, {0, 0, 1}, oneClick));
    }
    // The surface point becomes the position as it is, since the parent is the scene. The normal
    // is straight up, so no rotation is needed.
    EXPECT_EQ(attributes().get(A::Position), Vec3f(4, 0, 0));
    EXPECT_EQ(attributes().get(A::Rotation), 0.0);
    EXPECT_EQ(defaultGrid()->getAttachedTo(), _3Grid::OnSurface);

    // The root and the camera are no objects to attach to.
    auto plane = make<Yx::Plane>();
    add(plane);
    view.nodeOf(plane);
    selection = {plane};
    EXPECT_TRUE(evaluate("Grid3d:AttachToObject").isEnabled());
    selection = {view.camera()};
    EXPECT_FALSE(evaluate("Grid3d:AttachToObject").isEnabled());
}

TEST_F(Grids, ASelectionClickHighlightsTheDefaultGrid)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    const Yx::Frame plain = view.frame();
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        // The message goes to the grid directly, under the write lock, so the test covers the
        // reaction of the grid and not the way from a click to it.
        defaultGrid()->request(Yx::Message::Selected);
    }
    EXPECT_TRUE(defaultGrid()->isHighlighted());
    EXPECT_GT(countDifferences(plain, view.frame()), 0u);
}

TEST_F(Grids, FinerLinesShowOnlyOnceTheirStepIsLongOnTheScreen)
{
    ASSERT_TRUE(run("Grid3d:Show"));
    write(A::GridFlags, int(GridFlag::SecondaryX | GridFlag::SecondaryY));
    // Draws a new frame at each call and counts the pixels that are not black. As only finer lines
    // are switched on, any such pixel belongs to one of them.
    const auto lit = [&] { return std::ranges::count_if(view.frame().pixels, std::not_fn(isBlack)); };
    // A unit is about 18 pixels long here, so even the coarsest level, half a unit, is far below 64.
    EXPECT_EQ(lit(), 0);
    // At 1.5 instead of 12 everything is eight times as large: a unit is about 144 pixels and half
    // a unit 72, which is above 64. The view still spans more than two units, so lines of that
    // level fall into it.
    view.lookAt({0.3, 0.3, 1.5}, {0.3, 0.3, 0});
    EXPECT_GT(lit(), 0);
}

} // namespace
} // namespace Yx3d
