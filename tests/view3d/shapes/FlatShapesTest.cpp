/*
 * Draws planes, rectangles, slabs, lines, markers and screen polygons in small test views and
 * checks the pixels, boxes and geometry that result. Most tests add a model object, take a frame
 * from one or both views and compare its inked area, stroke count or hue with the projection of
 * known world points. The eye stands on the negative y axis, so x runs right and z up in the
 * picture. Changes made through model objects should reach both views, while highlighting set on a
 * scene node belongs to one view. Nodes that are already in a scene are mostly altered under its
 * write lock.
 */
#include "model/Shapes.h"
#include "support/Hue.h"
#include "support/Pictures.h"
#include "support/ViewFixture.h"
#include "view3d/material/Texture2dMapping.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/MeshGenerators.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/shapes/PlaneGrids.h"
#include "view3d/shapes/PointAspectConstructor.h"
#include "view3d/shapes/_3Line.h"
#include "view3d/shapes/_3PlaneEx.h"
#include "view3d/shapes/_3Point.h"
#include "view3d/shapes/_3Polygon2d.h"
#include "view3d/viewer/PickDescriptor.h"

#include <thread>

namespace Yx3d {
namespace {

using Point = Vec3d<double>;
constexpr Point TowardsEye{0, -1, 0};

// Returns a plane that is not yet in the model. Slab, Rectangle and PlaneEx take the same Normal
// attribute as Plane, so one helper serves them all. The normal is passed on at its given length.
template <class Plane = Yx::Plane>
SmartPtr<Plane> facing(const Point& normal)
{
    auto plane = make<Plane>();
    plane->set(Yx::Plane::Normal, normal);
    return plane;
}

/// Upright, at y = 0.
Yx::Polygon3d square(double x, double z, double half)
{
    // The corners run counterclockwise as seen from the eye, beginning at the lower left.
    // square(0.5, 0.5, 0.25) therefore spans 0.25 to 0.75 in both x and z.
    return {{x - half, 0, z - half}, {x + half, 0, z - half}, {x + half, 0, z + half}, {x - half, 0, z + half}};
}

SmartPtr<Yx::PlaneEx> wallWith(const std::vector<Yx::Polygon3d>& holes)
{
    auto plane = facing<Yx::PlaneEx>(TowardsEye);
    plane->set(Yx::PlaneEx::Position, {-0.9, 0, -0.9});
    plane->set(Yx::PlaneEx::Outline, square(0, 0, 1));
    plane->set(Yx::PlaneEx::Holes, holes);
    return plane;
}

// Counts the changes from black to ink along one row, so a line lying in the row counts once
// however long it is. A stroke that already covers column 0 is not counted, as the scan starts at
// column 1.
int countStrokesInRow(const Yx::Frame& frame, int y)
{
    int strokes = 0;
    for (int x = 1; x < frame.size.x; ++x)
        strokes += !isBlack(frame.at(x, y)) && isBlack(frame.at(x - 1, y));
    return strokes;
}

/// All that the view shows fills the rectangle between these points, give or take a pixel.
void expectInk(const TestView& view, const Vec3f& topLeft, const Vec3f& bottomRight)
{
    // The right and bottom bounds are exclusive, hence the - 1 below before they are compared with
    // the pixel of the last corner. Anything else left in the view widens the bounds, so a test
    // must remove other shapes first.
    const Rect ink = Yx::inkBounds(view.frame());
    const Vec2i from = view.pixelOf(topLeft), to = view.pixelOf(bottomRight);
    EXPECT_NEAR(ink.left, from.x, 1);
    EXPECT_NEAR(ink.top, from.y, 1);
    EXPECT_NEAR(ink.right - 1, to.x, 1);
    EXPECT_NEAR(ink.bottom - 1, to.y, 1);
}

// Starts with both views four units in front of the origin. The perspective factors in the tests,
// such as 4 / 3.5, rest on this distance.
class FlatShapes : public TwoViews {
protected:
    FlatShapes() { lookFrom(4); }

    void lookFrom(double distance)
    {
        left.lookAt(TowardsEye * distance);
        right.lookAt(TowardsEye * distance);
    }

    // For tests that touch scene nodes directly instead of going through a model object. The lock
    // lives until the action has returned, so whatever must happen as one step belongs in one
    // action.
    void change(const auto& action)
    {
        const AllocScene lock(nullptr, AllocScene::getWriteContext());
        action();
    }
};

TEST_F(FlatShapes, APlaneIsASmallGridAndALargeOneWhileHighlighted)
{
    // The normal is five units long, yet the grid must still reach only 0.5 to either side: its
    // length has no effect on the size.
    const auto plane = add(facing(TowardsEye * 5));
    expectInk(left, {-0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
    EXPECT_EQ(countStrokesInRow(left.frame(), left.pixelOf({0, 0, 0.25f}).y), 7);

    // The large grid reaches 10 units to either side and needs the greater distance to fit into
    // the picture. Only the node in the left scene is highlighted, so the right view must keep the
    // small grid.
    lookFrom(25);
    change([&] { left.scene().lookupMatchToObject(plane)->setHighlighted(true); });
    expectInk(left, {-10, 0, 10}, {10, 0, -10});
    EXPECT_EQ(countStrokesInRow(left.frame(), left.pixelOf({0, 0, 0}).y), 56);
    expectInk(right, {-0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
}

TEST_F(FlatShapes, ThePlanesArrowFollowsItsNormalAndPosition)
{
    const auto plane = add(facing({0, 0, 1}));
    // Seen edge-on, the grid collapses to the row of z = 0 and the arrow rises 0.3 above it. The
    // near edge at y = -0.5 is 3.5 from the eye, so its half width of 0.5 looks like 0.5 * 4 / 3.5
    // = 0.571 at y = 0. The other corner is given at its true depth and projects to the same
    // width.
    expectInk(left, {-0.5f * 4 / 3.5f, 0, 0.3f}, {0.5f, -0.5f, 0});
    plane->set(Yx::Plane::Normal, {0, 0, -1});
    expectInk(left, {-0.5f, -0.5f, 0}, {0.5f * 4 / 3.5f, 0, -0.3f});

    plane->set(Yx::Plane::Normal, TowardsEye);
    // With the centre at x = 0.3 and z = 0.2, half a unit to either side gives -0.2 to 0.8 across
    // and 0.7 down to -0.3.
    plane->set(Yx::Plane::Position, {0.3, 0, 0.2});
    for (const TestView* view : {&left, &right})
        expectInk(*view, {-0.2f, 0, 0.7f}, {0.8f, 0, -0.3f});

    // The normal has length 5, so the grid's tilted half edge of 0.5 reaches 0.5 * 4 / 5 = 0.4 in
    // y and 0.5 * 3 / 5 = 0.3 in z. The box leaves out the position: its maximum x is 0.5, not
    // 0.8.
    plane->set(Yx::Plane::Normal, {0, 3, 4});
    EXPECT_LT((left.nodeOf(plane)->getBBox().max - Vec3f(0.5f, 0.4f, 0.3f)).length(), 1e-5);
}

TEST_F(FlatShapes, PlanesShowTheStateOfTheirFit)
{
    for (const auto& plane : Yx::ObjectList{facing(TowardsEye), facing<Yx::Slab>(TowardsEye), wallWith({})}) {
        const auto fit = add(make<Yx::ObjectFit>(), plane);
        add(plane);
        EXPECT_EQ(hueOf(left.frame()), "b");
        // All four values have bit 0x2 set. Adding 0x4 gives green and 0x8 red with green, while
        // 0x10 gives the same red as 0x2 alone.
        for (const auto& [state, hue] : {std::pair{0x6, "g"}, {0xA, "rg"}, {0x12, "r"}, {0x2, "r"}}) {
            fit->set(Yx::ObjectFit::State, state);
            EXPECT_EQ(hueOf(left.frame()), hue) << plane->getClassType()->getName() << ' ' << state;
        }
        // Without this the next kind of plane would be drawn together with this one, and the hue
        // would be read from both.
        plane->remove();
    }
}

// Two different planes in two views must use the same geometry, so altering it for one plane would
// alter the others. The vertex counts pin down the shape of the shared grids.
TEST_F(FlatShapes, AllPlanesOfAModelShareTheirGrids)
{
    EXPECT_EQ(left.nodeOf(add(make<Yx::Plane>()))->getGeometry(), right.nodeOf(add(make<Yx::Plane>()))->getGeometry());
    for (const auto& [grid, vertices] : {std::pair{getSmallPlaneGeometry(), 34u},
                                         {getLargePlaneGeometry(), 230u},
                                         {getSmallSlabGeometry(), 118u},
                                         {getLargeSlabGeometry(), 902u},
                                         {getSmallRectangleGeometry(), 8u}})
        EXPECT_EQ(grid->getVertexBuffer()->getCount(), vertices);
}

TEST_F(FlatShapes, ARectangleSpansTwiceItsAxesAndIsYellowWhereItIsHighlighted)
{
    lookFrom(8);
    const auto rectangle = facing<Yx::Rectangle>(TowardsEye);
    // The axes are half extents: a major axis of 2 reaches from x = -2 to x = 2.
    rectangle->set(Yx::Rectangle::MajorAxis, {2, 0, 0});
    rectangle->set(Yx::Rectangle::MinorAxis, {0, 0, 1});
    add(rectangle);
    expectInk(left, {-2, 0, 1}, {2, 0, -1});
    rectangle->set(Yx::Rectangle::MinorAxis, {0, 0, 0.5});
    expectInk(left, {-2, 0, 0.5f}, {2, 0, -0.5f});

    // Highlighted in the left scene only, so the right view has to stay blue.
    change([&] { left.scene().lookupMatchToObject(rectangle)->setHighlighted(true); });
    EXPECT_EQ(hueOf(left.frame()), "rg");
    EXPECT_EQ(hueOf(right.frame()), "b");
}

// With the normal pointing down, the body fills z = 0 up to z = 0.5 and the arrow hangs below it.
// At half thickness the arrow's 0.3 shrinks to 0.15.
TEST_F(FlatShapes, ASlabsThicknessLiesAgainstItsNormal)
{
    const auto slab = add(facing<Yx::Slab>({0, 0, -1}));
    slab->set(Yx::Slab::Thickness, 0.5);
    // The arrow is scaled with it.
    expectInk(left, {-0.5f, -0.5f, 0.5f}, {0.5f * 4 / 3.5f, 0, -0.15f});
}

TEST_F(FlatShapes, WhatLiesBehindAnExtendedPlaneShowsUnblendedThroughItsHoles)
{
    const auto plane = wallWith({square(0.5, 0.5, 0.25)});
    // The first over surrounds the sample point at x = -0.5, z = 0.4 and must let the background
    // through just as a hole does. The second has two points and no area, and must not disturb the
    // rest.
    plane->set(Yx::PlaneEx::Overs, {{{-0.8, 0, 0.2}, {-0.2, 0, 0.2}, {-0.5, 0, 0.8}}, {{0, 0, 0}, {1, 0, 0}}});
    plane->setLayer(context->getLayerManager().addLayer("Walls"));
    plane->setName("Wall");
    const Vec3f inHole(0.5f, 0, 0.5f), inOver(-0.5f, 0, 0.4f), onSurface(0.5f, 0, -0.5f);

    const auto behind = make<Yx::Sphere>();
    // The sphere's front is at y = 6 - 5 = 1, behind the wall at y = 0. Its colours are sampled
    // without the wall first, as the reference for what holes and overs must show.
    behind->set(Yx::Sphere::Position, {0, 6, 0});
    behind->set(Yx::Sphere::Radius, 5);
    add(behind);
    const Rgba8 holeColor = left.colorAt(inHole), overColor = left.colorAt(inOver), bare = left.colorAt(onSurface);
    // So that it is drawn after the plane's mask.
    behind->remove();
    add(plane);
    add(behind);

    // The result has to be the same with and without the name drawn. On the surface itself 0.6 of
    // the background's red remains, and the wall adds blue.
    for (const bool withName : {false, true}) {
        left.host->getVisibilityManager()->setNameVisibility(plane->getLayer(), withName);
        left.host->refresh();
        EXPECT_EQ(left.colorAt(inHole), holeColor);
        EXPECT_EQ(left.colorAt(inOver), overColor);
        EXPECT_NEAR(left.colorAt(onSurface).r, bare.r * 0.6, 2);
        EXPECT_GT(left.colorAt(onSurface).b, bare.b * 0.6 + 20);
    }
}

TEST_F(FlatShapes, ASingleTriangularHoleIsCutAndLeavesOtherPlanesWhole)
{
    // It reaches beyond the outline, where nothing erases the mask.
    add(wallWith({{{0, 0, -0.5}, {3, 0, 0}, {0, 0, 0.5}}}));
    // This outline spans x = 1.2 to 1.8, inside the part of the first wall's triangle that lies
    // beyond that wall's edge at x = 1. The hole must not cut it.
    const auto other = wallWith({});
    other->set(Yx::PlaneEx::Outline, square(1.5, 0, 0.3));
    add(other);
    EXPECT_TRUE(isBlack(left.colorAt({0.5f, 0, 0})));
    EXPECT_FALSE(isBlack(left.colorAt({-0.5f, 0, 0})));
    EXPECT_FALSE(isBlack(left.colorAt({1.5f, 0, 0})));

    // The image rendered separately has to show the same hole as the view, at the same pixels.
    const auto picture = left.ogl().renderToImage(false, true, true);
    const Vec2i inHole = left.pixelOf({0.5f, 0, 0}), onSurface = left.pixelOf({-0.5f, 0, 0});
    EXPECT_TRUE(isBlack(picture->getColor(inHole.x, inHole.y)));
    EXPECT_FALSE(isBlack(picture->getColor(onSurface.x, onSurface.y)));
}

TEST_F(FlatShapes, EveryViewShowsOnlyTheNewestOutline)
{
    const auto plane = wallWith({});
    // At the centre, whatever is drawn at the position stays inside the smaller outlines and
    // cannot widen the measured ink.
    plane->set(Yx::PlaneEx::Position, {});
    add(plane);
    const auto expectSquare = [&](float half) {
        for (const TestView* view : {&left, &right}) {
            expectInk(*view, {-half, 0, half}, {half, 0, -half});
            // A new outline must replace the old surface node. One that was merely added would
            // make this 2, even where it is hidden by a larger one.
            EXPECT_EQ(view->scene().collect<_3PlaneEx>().size(), 1u);
        }
    };
    expectSquare(1);
    // The outline changes while the plane is selected, and the highlight has to survive that
    // change.
    model->setSelection({plane});
    plane->set(Yx::PlaneEx::Outline, square(0, 0, 0.5));
    EXPECT_TRUE(left.nodeOf(plane)->isHighlighted());
    model->setSelection({});
    expectSquare(0.5f);

    plane->set(Yx::PlaneEx::Outline, {});
    EXPECT_EQ(Yx::inkBounds(left.frame()), Rect());
    {
        // Both outlines are set while the main lock is held. Only the second may show: a surface
        // left from the first would reach 0.9 instead of 0.7.
        const Yx::AllocMain lock;
        plane->set(Yx::PlaneEx::Outline, square(0, 0, 0.9));
        plane->set(Yx::PlaneEx::Outline, square(0, 0, 0.7));
    }
    expectSquare(0.7f);
}

TEST_F(FlatShapes, AnExtendedPlanesTextureFillsItsOutlineBothWays)
{
    const auto plane = facing<Yx::PlaneEx>({0, 0, -1});
    plane->set(Yx::PlaneEx::Position, {1, 0.5, 0});
    plane->set(Yx::PlaneEx::Outline, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
    const auto surface = left.nodeOf(add(plane))->collect<_3PlaneEx>().at(0);
    // The box is relative to the position: the outline ends at y = 1 and the position is at 0.5,
    // which leaves 0.5. It also reaches 0.3 along the normal.
    EXPECT_FLOAT_EQ(surface->getBBox().max.y, 0.5f);
    EXPECT_FLOAT_EQ(surface->getBBox().min.z, -0.3f);

    // Before scaling, the picture covers the 2 by 1 outline once, from 0 to 1 both ways. A scale
    // of 2 about the middle turns u into -0.5 to 1.5, and the offset turns v into 0.5 to 1.5.
    const TextureMappingParams params{.scaleU = 2, .offsetV = 0.5f};
    change([&] { surface->addDefaultTextureCoordinates(&params); });
    const auto coordinates = surface->getGeometry()->getTexCoordBuffer(0)->getElements<Vec2f>();
    EXPECT_EQ(coordinates[0], Vec2f(-0.5f, 0.5f));
    EXPECT_EQ(coordinates[2], Vec2f(1.5f, 1.5f));

    // Without a model object there is no outline to build from, and the box must be empty.
    EXPECT_TRUE(makeShape<_3PlaneEx>(nullptr)->getBBox().isEmpty());
}

TEST(OwnTextureCoordinates, PutThePictureUprightOnceOverAWallWhicheverWayItFacesAndWhateverItsProportions)
{
    struct Row {
        const char* kind;
        Vec3f across;
        float width, height;
    };
    const Row rows[] = {
        {"mesh", {1, 0, 0}, 1, 3},           {"mesh", {0, 1, 0}, 1, 3},           {"mesh", {1, 0, 0}, 3, 1},
        {"mesh", {0, 1, 0}, 3, 1},           {"extended plane", {1, 0, 0}, 1, 3}, {"extended plane", {0, 1, 0}, 1, 3},
        {"extended plane", {0, 1, 0}, 3, 1}, {"extended plane", {1, 1, 0}, 2, 5},
    };
    for (const Row& row : rows) {
        // Normalizing keeps the width true for a diagonal wall: across {1, 1, 0} at width 2 gives
        // about {1.41, 1.41, 0}. The corners run lower left, lower right, upper right, upper left,
        // which is the order the checks below index by.
        const Vec3f right = row.across.normalized() * row.width, up{0, 0, row.height};
        const MeshArrays wall{.vertices = {{}, right, right + up, up}, .indices = {0, 1, 2, 0, 2, 3}};
        SmartPtr<_3Object> node;
        if (std::string_view(row.kind) == "mesh")
            node = makeShape<_3Mesh>(nullptr, wall.toGeometry());
        else
            node = makeShape<_3PlaneEx>(nullptr, wall.toGeometry());
        node->addDefaultTextureCoordinates(nullptr);
        const auto coordinates = node->getGeometry()->getTexCoordBuffer(0)->getElements<Vec2f>();
        const std::string described = std::string(row.kind) + " across " + std::to_string(row.across.x) + " " +
                                      std::to_string(row.across.y) + ", " + std::to_string(row.width) + " by " +
                                      std::to_string(row.height);
        // Stops the test here if the count differs, because the checks below read corners 0 to 3.
        ASSERT_EQ(coordinates.size(), 4u) << described;
        // The picture's rows go up the wall, bottom to top, and its columns across it, from one edge to the other.
        for (const auto& [corner, v] : {std::pair{0, 0.0f}, {1, 0.0f}, {2, 1.0f}, {3, 1.0f}})
            EXPECT_NEAR(coordinates[corner].y, v, 1e-5) << described << ", corner " << corner;
        EXPECT_NEAR(coordinates[0].x, coordinates[3].x, 1e-5) << described;
        EXPECT_NEAR(coordinates[1].x, coordinates[2].x, 1e-5) << described;
        // The picture may run across in either direction. A span of 1 together with a minimum of 0
        // accepts 0 to 1 as well as 1 to 0.
        EXPECT_NEAR(std::abs(coordinates[1].x - coordinates[0].x), 1, 1e-5) << described;
        EXPECT_NEAR(std::min(coordinates[0].x, coordinates[1].x), 0, 1e-5) << described;
    }
}

TEST_F(FlatShapes, ALineIsOrangeAndFollowsItsPolygonWhileItIsDrawn)
{
    const auto line = add(make<Yx::Line>());
    EXPECT_EQ(Yx::inkBounds(left.frame()), Rect());
    // The polygon is set from another thread, which opens its own scope for the model, and is
    // joined before the views are read. The counts shrink from 200 points to 1, all at {1, 0, 1}.
    // That point lies outside the final line, so a leftover would widen both the ink and the box.
    std::thread([&] {
        const Yx::CurrentModelScope current(context);
        for (int count = 200; count > 0; --count)
            line->set(Yx::Line::Polygon, Yx::Polygon3d(count, {1, 0, 1}));
        line->set(Yx::Line::Polygon, {{-1, 0, 0.51}, {0.71, 0, 0.51}, {0.71, 0, -1}});
    }).join();
    for (const TestView* view : {&left, &right}) {
        expectInk(*view, {-1, 0, 0.51f}, {0.71f, 0, -1});
        const Rgba8 color = view->colorAt({0, 0, 0.51f});
        EXPECT_EQ(color.r, 255);
        EXPECT_NEAR(color.g, 128, 1);
        EXPECT_EQ(color.b, 0);
    }
    EXPECT_EQ(left.nodeOf(line)->getBBox(), Yx::Box({-1, 0, -1}, {0.71f, 0, 0.51f}));
}

TEST_F(FlatShapes, AHelperLineIsAStripSegmentsOrDashes)
{
    const auto line = make<_3Line>();
    // These points are in pixels, with y counted from the bottom: in a picture of 240 rows, 39.5
    // falls in row 200. As a strip they join into one stroke. As segments they pair up into 10 to
    // 42 and 74 to 106, and the dashes then break these into four strokes.
    line->setLines({{10, 39.5f, 0}, {42, 39.5f, 0}, {74, 39.5f, 0}, {106, 39.5f, 0}}, true);
    left.addNode(line);
    EXPECT_EQ(countStrokesInRow(left.frame(), 200), 1);
    change([&] { line->setLineMode(LineFlag::Segments); });
    EXPECT_EQ(countStrokesInRow(left.frame(), 200), 2);
    change([&] { line->setDrawBiColoredLine(false); });
    EXPECT_EQ(countStrokesInRow(left.frame(), 200), 4);

    // The description is drawn although the line itself is hidden. Its centre is the middle of the
    // first segment, (10 + 42) / 2 = 26.
    change([&] { line->setVisible(false), line->enableDescription("HH", true); });
    const Rect text = Yx::inkBounds(left.frame());
    EXPECT_NEAR((text.left + text.right) / 2.0, 26, 1.5);
    EXPECT_NEAR((text.top + text.bottom) / 2.0, 200.5, 1.5);
}

TEST_F(FlatShapes, AForcedLineShowsInFrontOfTheNearPlane)
{
    left.camera()->setZNear(1);
    const auto line = make<_3Line>();
    // The eye is at y = -4, so the line is 0.5 away and is clipped by the near plane at 1 until
    // drawing is forced.
    line->setLines({{-0.1f, -3.5f, 0}, {0.1f, -3.5f, 0}}, false);
    left.addNode(line);
    EXPECT_EQ(Yx::inkBounds(left.frame()), Rect());
    change([&] { line->setForceDrawing(true); });
    EXPECT_GT(Yx::inkBounds(left.frame()).width(), 20);
}

TEST_F(FlatShapes, ALineInTheSecondarySceneIsSeenThroughTheMainCamera)
{
    ASSERT_TRUE(left.ogl().createSecondaryScene());
    const auto line = make<_3Line>();
    line->setVisible(true);
    line->setLines({{-1, 0, 0.5f}, {0.7f, 0, -0.3f}}, false);
    change([&] { left.ogl().getSecondarySceneRoot()->addChild(line); });
    // The camera moves after the line was added, so the line must be projected with the main
    // camera's present position and not with the one it started from.
    left.lookAt({2, -7, 1});
    expectInk(left, {-1, 0, 0.5f}, {0.7f, 0, -0.3f});
}

TEST_F(FlatShapes, AMarkerFollowsItsPointAndShrinksFarAway)
{
    const auto point = add(make<Yx::Point3d>());
    // The marker is 15 columns by 13 rows, as the right and bottom bounds are exclusive. It begins
    // 8 pixels left of and above its point, which the checks below rely on.
    EXPECT_EQ(Yx::inkBounds(left.frame()), (Rect{152, 112, 167, 125}));
    point->set(Yx::Point3d::Position, {1, 0, 0.5});
    for (const TestView* view : {&left, &right}) {
        const Rect ink = Yx::inkBounds(view->frame());
        EXPECT_NEAR(ink.left, view->pixelOf({1, 0, 0.5f}).x - 8, 1);
        EXPECT_NEAR(ink.top, view->pixelOf({1, 0, 0.5f}).y - 8, 1);
    }

    // At this distance the marker is down to half its 15 columns, which is 7.5.
    lookFrom(left.camera()->getWindowPartX(1, 1) / 0.025);
    EXPECT_NEAR(Yx::inkBounds(left.frame()).width(), 7.5, 0.5);
}

TEST_F(FlatShapes, OnlyACorrespondenceViewShowsMarkersThroughGeometry)
{
    TestView correspondences({320, 240}, Yx::ViewerRole::Correspondence);
    correspondences.lookAt(TowardsEye * 4);
    add(make<Yx::Sphere>());
    // Both frames are taken before the point is added, so the differences are the marker alone. It
    // sits inside the sphere: the ordinary view must not change at all, while the other shows all
    // 2 * 7 * 7 + 1 = 99 pixels.
    const Yx::Frame plain = left.frame(), other = correspondences.frame();
    add(make<Yx::Point3d>());
    EXPECT_EQ(countDifferences(plain, left.frame()), 0u);
    EXPECT_EQ(countDifferences(other, correspondences.frame()), 2 * 7 * 7 + 1u);
}

TEST_F(FlatShapes, AQuickViewShrinksTheLargeGridAndShowsMarkersThroughGeometry)
{
    TestView quick({320, 240}, Yx::ViewerRole::QuickView);
    quick.lookAt(TowardsEye * 8);
    const auto plane = add(facing(TowardsEye));
    // Selecting brings up the large grid, which reaches 2.5 to either side in this view instead of
    // 10.
    model->setSelection({plane});
    expectInk(quick, {-2.5f, 0, 2.5f}, {2.5f, 0, -2.5f});
    plane->remove();

    add(make<Yx::Sphere>());
    const Yx::Frame plain = quick.frame();
    add(make<Yx::Point3d>());
    EXPECT_EQ(countDifferences(plain, quick.frame()), 2 * 7 * 7 + 1u);
}

// Adds the shapes one after another, so a hit can only come from the shape at hand. A plane facing
// away from the eye must be hit too, and {1.5, 0, 0} lies outside them all.
TEST_F(FlatShapes, SurfacesAndMarkersCanBePicked)
{
    const auto rectangle = facing<Yx::Rectangle>(TowardsEye);
    rectangle->set(Yx::Rectangle::MinorAxis, {0, 0, 1});
    // Each is hit between its lines.
    for (const auto& [shape, point] : {std::pair<SmartPtr<Yx::Object>, Vec3f>{facing(TowardsEye), {0.41f, 0, 0.41f}},
                                       {facing(-TowardsEye), {0.41f, 0, 0.41f}},
                                       {facing<Yx::Slab>(TowardsEye), {0.41f, 0, 0.41f}},
                                       {rectangle, {0.8f, 0, 0.8f}},
                                       {wallWith({square(0, 0, 0.2)}), {0.8f, 0, 0.8f}},
                                       {make<Yx::Point3d>(), {0.05f, 0, 0}}}) {
        const auto node = left.nodeOf(add(shape));
        const auto pickAt = [&](const Vec3f& place) {
            // A frame is drawn before the pick, so that the pick meets the scene with the shape
            // just added.
            left.frame();
            return left.ogl().pick(left.scene().collect(1), left.pixelOf(place), false).hitObject;
        };
        EXPECT_EQ(pickAt(point), node) << shape->getClassType()->getName();
        EXPECT_EQ(pickAt({1.5f, 0, 0}), nullptr);
        shape->remove();
    }
}

TEST(MarkerImage, APictureLiesUprightInTheLowerLeftCornerWithItsWhiteLeftOut)
{
    const auto picture = plainImage({10, 20, 30, 255}, {20, 10});
    picture->setColor(3, 0, {255, 255, 255, 255});
    const MarkerImage marker = MarkerImage::from(*picture);
    // The size grows to the next powers of two, 20 by 10 becoming 32 by 16. The picture's ten rows
    // then take rows 6 to 15, so its pixel (3, 0) lands at (3, 6). Alpha is turned round: 0 marks
    // the picture, 255 what is left out, both white pixels and the padding above and beside it.
    ASSERT_EQ(marker.texels->getSize(), Vec2i(32, 16));
    EXPECT_EQ(marker.texels->row(6)[19], (Rgba8{10, 20, 30, 0}));
    for (const Vec2i leftOut : {Vec2i(3, 6), {0, 5}, {20, 6}})
        EXPECT_EQ(marker.texels->row(leftOut.y)[leftOut.x].a, 255);
    EXPECT_EQ(MarkerImage::from(*plainImage({}, {16, 16})).texels->getSize(), Vec2i(16, 16));
}

TEST_F(FlatShapes, APointMeshIgnoresItsOwnTransformation)
{
    const auto point = makeShape<_3Point>(nullptr, SphereMeshGenerator::generate(8).toGeometry());
    // Were the translation by 100 applied, the sphere would be far off to the side and the origin
    // would stay black.
    point->setDTrafoOut(Mat4d<double>::translation({100, 0, 0}));
    left.addNode(point);
    EXPECT_FALSE(isBlack(left.colorAt({})));
    EXPECT_EQ(point->getAttrToken("OpMode"), 8u);
}

SmartPtr<_3Polygon2d> closedPolygon(const _3Polygon2d::Points& points)
{
    auto polygon = make<_3Polygon2d>();
    polygon->setMode(_3Polygon2d::CLOSED_POLYGON);
    polygon->setPolygon(points, 0, {});
    return polygon;
}

TEST_F(FlatShapes, AScreenPolygonIsALineUntilItIsClosed)
{
    // A concave shape with a notch down to (50, 30), y counted from the bottom. Pixel (50, 220)
    // lies at about y = 20, inside it, and (50, 180) at about y = 60, in the notch, so filling the
    // hull instead would show.
    const _3Polygon2d::Points clockwise{{10.5, 10.5}, {10.5, 90.5}, {50, 30}, {90.5, 90.5}, {90.5, 10.5}};
    const auto polygon = make<_3Polygon2d>();
    polygon->setVisible(true);
    ASSERT_TRUE(left.ogl().createSecondaryScene());
    change([&] { left.ogl().getSecondarySceneRoot()->addChild(polygon); });
    change([&] { polygon->setPolygon(clockwise, 0, {}); });
    EXPECT_EQ(hueOf(left.frame()), "rg");
    EXPECT_TRUE(isBlack(left.frame().at(50, 220)));

    change([&] { polygon->setMode(_3Polygon2d::CLOSED_POLYGON); });
    // Red 200 at alpha 128 over black gives 200 * 128 / 255, about 100. The second round passes
    // green and still expects that red, so the colour given first has to stay.
    for (const Rgba8 color : {Rgba8{200, 0, 0, 128}, Rgba8{0, 200, 0, 255}}) {
        change([&] { polygon->setPolygon(clockwise, -1, color); });
        EXPECT_NEAR(left.frame().at(50, 220).r, 100, 1);
        EXPECT_TRUE(isBlack(left.frame().at(50, 180)));
    }
    // Two points make no polygon, and the former one is kept. It is returned in reverse, because
    // clockwise input is stored counterclockwise.
    polygon->setPolygon({{0, 0}, {1, 1}}, 0, {});
    EXPECT_EQ(polygon->getPolygon(), _3Polygon2d::Points(clockwise.rbegin(), clockwise.rend()));

    left.host->makeActive();
    // The polygon lies on the near plane: the eye is at y = -4 and looks along positive y.
    EXPECT_NEAR(polygon->getBBox().getCenter().y, -4 + left.camera()->getZNear(), 1e-4);
}

TEST_F(FlatShapes, AScreenPolygonKnowsWhatLiesInItsHull)
{
    using Points = _3Polygon2d::Points;
    // The hull drops the notch at (5, 5), the repeated start and the middle point of the bottom
    // edge, but keeps (10, 5) on the right edge. Points all on one line give an empty hull.
    for (const auto& [points, hull] : std::vector<std::pair<Points, Points>>{
             {{{10, 10}, {0, 10}, {5, 5}, {0, 0}, {10, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
             {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 0}}, {{0, 0}, {10, 0}, {10, 10}}},
             {{{0, 0}, {10, 0}, {10, 5}, {10, 10}}, {{0, 0}, {10, 0}, {10, 5}, {10, 10}}},
             {{{0, 0}, {1, 1}, {2, 2}}, {}}})
        EXPECT_EQ(closedPolygon(points)->getConvexHull(), hull);

    // The polygons below are in no scene, so the active view is the one to turn rows into heights.
    // Row 220 is at about y = 20, inside the band from 10 to 30, while row 20 is far above it and
    // row 230 no longer counts as inside.
    left.host->makeActive();
    const auto band = closedPolygon({{10, 10}, {90, 10}, {90, 30}, {10, 30}});
    EXPECT_TRUE(band->containsConvexHullPolyPt({50, 220}));
    EXPECT_FALSE(band->containsConvexHullPolyPt({50, 20}));
    EXPECT_FALSE(band->containsConvexHullPolyPt({50, 230}));
    // Without a hull there is nothing to exclude a point, and the answer is true wherever it lies.
    EXPECT_TRUE(closedPolygon({{0, 0}, {1, 1}, {2, 2}})->containsConvexHullPolyPt({200, 5}));
}

} // namespace
} // namespace Yx3d
