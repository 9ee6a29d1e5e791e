/*
 * Clicks and picks in a small rendered view and checks what the object selector finds, how far
 * away it is, and what ends up selected. The fixture puts two spheres in line with the camera and
 * draws a frame before a test begins. pick() asks the selector for a descriptor of the hit, while
 * click() goes on to change the selection, which the tests read back from the selector and from
 * the model. Label and Tripwire are scene nodes made for the tests: one is hit at any pixel, the
 * other runs code in the middle of a pick. Tests that change the scene or the camera mostly draw a
 * frame before they pick, except where the pending change is the point.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "model/ClippingBox.h"
#include "model/Shapes.h"
#include "support/ViewFixture.h"
#include "view3d/mesh/MeshFixture.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Models.h"
#include "view3d/shapes/_3Primitive.h"
#include "view3d/viewer/_3ObjectSelector.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;

/// Covers the whole view, and remembers where it was clicked.
class Label : public _3Primitive {
public:
    // Uses neither argument, so a filter may call it with a null viewer to tell labels from other
    // nodes.
    bool hit2d(Vec2i, OglViewer*) const override { return true; }
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override
    {
        // Other notifications pass by without touching clickedAt. All of them, clicks included, go
        // on to the base class.
        if (change.action == Yx::Message::Click)
            clickedAt = change.lookupNotifyInfo<Yx::View2dPosInfo>()->position;
        return _3Primitive::changedNotify(change);
    }

    Vec2i clickedAt;
};

/// A square that runs the test's code once, while it is drawn for a pick.
class Tripwire : public _3Mesh {
public:
    /// Facing the camera at `distance`, with sides of 2.
    static SmartPtr<Tripwire> at(float distance)
    {
        // The square stands upright in the xz plane with its normal towards -y, back to the
        // camera. Its two triangles share the diagonal from corner 0 to corner 2.
        const MeshArrays square{
            .vertices = {{-1, distance, -1}, {1, distance, -1}, {1, distance, 1}, {-1, distance, 1}},
            .normals = std::vector<Vec3f>(4, {0, -1, 0}),
            .texCoords = {},
            .indices = {0, 1, 2, 0, 2, 3}};
        return makeShape<Tripwire>(nullptr, square.toGeometry(), _3Appearance::withColor({1, 0, 0}));
    }

    int draw3d(Draw3dInfo& info) override
    {
        // Ordinary frames leave the action alone. The exchange empties onPick before the action
        // runs, so a draw that the action itself brings about cannot start it again.
        if (info.getRenderer3D()->isSelectionFrame()) {
            if (const auto action = std::exchange(onPick, {}))
                action();
        }
        return _3Mesh::draw3d(info);
    }

    // Set by a test just before its pick. Finding it empty afterwards proves that the pick drew
    // this node.
    std::function<void()> onPick;
};

/// The camera looks from the origin along +y, at two spheres behind each other.
class Picking : public OneView {
protected:
    // The members below are built before this body runs, so the first frame already contains both
    // spheres.
    Picking() { view.frame(); }

    SmartPtr<Yx::Sphere> addSphere(const Vec3d<double>& centre, double radius, Yx::Object* parent = nullptr)
    {
        const auto sphere = make<Yx::Sphere>();
        sphere->set(Yx::Sphere::Position, centre);
        sphere->set(Yx::Sphere::Radius, radius);
        return add(sphere, parent);
    }

    SmartPtr<Label> addLabel(const Vec3f& position)
    {
        const auto attributes = make<_3PrimitiveAttrContainer>();
        attributes->set(_3PrimitiveAttrContainer::Position, position);
        return view.addNode(makeShape<Label>(attributes));
    }

    PickDescriptor pick(Vec2i pixel, bool refine = false, const _3ObjectSelector::Filter& filter = {})
    {
        return selector.pick(&view.ogl(), pixel, nullptr, filter, refine);
    }
    bool click(Vec2i pixel, int mode = _3ObjectSelector::Replace)
    {
        return selector.makeSelection(&view.ogl(), pixel, mode);
    }

    // The view is 320 x 240 pixels. Middle looks along the line through both spheres, Corner looks
    // past them.
    static constexpr Vec2i Middle{160, 120}, Corner{2, 2};
    _3ObjectSelector& selector = *_3Models::context()->get3ObjectSelector();
    // Has to stay declared before the spheres, because the front one is put into it during
    // initialisation.
    const SmartPtr<Yx::Transform> folder = add(make<Yx::Transform>());
    // The near surfaces lie at 20 - 6 = 14 and 10 - 1 = 9, the distances that the tests expect.
    const SmartPtr<Yx::Sphere> back = addSphere({0, 20, 0}, 6), front = addSphere({0, 10, 0}, 1, folder);
};

TEST_F(Picking, TheNearerObjectIsHitAndBothAreListed)
{
    const Yx::Frame before = view.frame();
    const uint64_t frames = view.ogl().getFrameCount();
    const float zNear = view.camera()->getZNear(), zFar = view.camera()->getZFar();

    // The middle pixel's centre lies half a pixel right of the middle of the view and half a pixel below it.
    const double halfPixel = view.camera()->getWidth(9) / 320 / 2;
    // Both ways of picking must agree on the nodes and stay within the same tolerances.
    for (const bool refine : {false, true}) {
        const PickDescriptor hit = pick(Middle, refine);
        EXPECT_EQ(hit.hitObject, view.nodeOf(front));
        EXPECT_THAT(hit.hitObjects, ElementsAre(view.nodeOf(front), view.nodeOf(back)));
        EXPECT_NEAR(hit.distance, 9, 0.02);
        EXPECT_NEAR((hit.hitPoint - Vec3d<double>(halfPixel, 9, -halfPixel)).length(), 0, 0.02);
    }
    // The camera's depth range and picking state must come out of a pick as they went in, since
    // later frames use the same camera.
    EXPECT_EQ(view.camera()->getZNear(), zNear);
    EXPECT_EQ(view.camera()->getZFar(), zFar);
    EXPECT_FALSE(view.camera()->isPicking());
    EXPECT_EQ(view.ogl().getFrameCount(), frames) << "a view at rest is not drawn again";

    view.ogl().update(true);
    EXPECT_EQ(countDifferences(before, view.frame()), 0u);
}

TEST_F(Picking, ARefinedPointLiesOnTheSurfaceInGlobalCoordinates)
{
    const Vec3d<double> origin(500'000, 5'400'000, 300);
    // The model now has large global coordinates while the scene keeps its small ones. Hit points
    // come back global, so origin is taken off before comparing.
    model->setDTrafoOut(Mat4d<double>::translation(origin));
    for (const int mode : {_3Root::Perspective, _3Root::Orthographic}) {
        view.scene().set(_3Root::CameraMode, mode);
        // A width of 30 at distance 20 makes room for the back sphere, which is 12 across, in
        // either camera mode.
        view.camera()->setWidth(30, 20);
        view.frame();
        // The direction leans towards the camera, right and up. The point is about (3.2, 15.2,
        // 1.6), which is seen past the front sphere's radius of 1.
        const Vec3f onBack = Vec3f(0, 20, 0) + Vec3f(2, -3, 1).normalized() * 6;
        const PickDescriptor hit = pick(view.pixelOf(onBack), true);
        EXPECT_EQ(hit.hitObject, view.nodeOf(back));
        EXPECT_NEAR((hit.hitPoint - origin - Vec3d<double>(onBack)).length(), 0, 0.2) << mode;
        // The tolerances differ on purpose. A pixel is about 0.09 wide at this distance, so the
        // point may slide sideways a little, but it has to stay on the sphere's surface.
        EXPECT_NEAR((hit.hitPoint - origin - Vec3d<double>(0, 20, 0)).length(), 6, 0.06) << mode;
    }
}

TEST_F(Picking, AClippingBoxIsHitOnItsFace)
{
    const auto box = make<Yx::ClippingBox>();
    // The box grows to sides of 2 around y = 5, which puts the face towards the camera at y = 4.
    box->setDTrafoOut(Mat4d<double>::scaling({2, 2, 2}) * Mat4d<double>::translation({0, 5, 0}));
    add(box, model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true));
    view.frame();

    const PickDescriptor hit = pick({170, 115}, true);
    ASSERT_TRUE(hit.hitObject);
    EXPECT_EQ(hit.hitObject->getCorrespondingYXObject(), box);
    EXPECT_NEAR(hit.distance, 4, 0.01);
}

TEST_F(Picking, WhatIsMissedFilteredOrHiddenIsNotHit)
{
    // Inside the sphere's box, but beside the sphere.
    const PickDescriptor miss = pick(view.pixelOf({5.5f, 20, 5.5f}));
    // The offset of 5.5 on two axes is within the box's half side of 6, but about 7.8 from the
    // centre, outside the radius.
    EXPECT_FALSE(miss.hitObject);
    EXPECT_EQ(miss.distance, -1);

    const auto isFront = [&](_3Object* node) { return node->getCorrespondingYXObject() == front; };
    // The filter names what to leave out: with the front sphere skipped, the hit is on the back
    // one at 14.
    EXPECT_NEAR(pick(Middle, false, isFront).distance, 14, 0.06);
    // A start node limits the pick to its branch, so the back sphere is not listed although it
    // lies on the same line.
    EXPECT_THAT(selector.pick(&view.ogl(), Middle, view.nodeOf(folder)).hitObjects, ElementsAre(view.nodeOf(front)));
    view.host->setObjectsVisible({front}, false);
    EXPECT_EQ(pick(Middle).hitObject, view.nodeOf(back));
    // An invisible view yields no hit, even though the back sphere is still shown in the model.
    view.ogl().informVisible(false);
    EXPECT_FALSE(pick(Middle).hitObject);
}

TEST_F(Picking, AFrameThatAPickCutsShortIsDrawnAfterwards)
{
    for (int round = 0; round < 20; ++round) {
        // Even rounds move the back sphere far out of view and odd rounds bring it back, so a
        // frame left over from the round before would show the wrong colour.
        const double x = round % 2 ? 0 : 100;
        back->set(Yx::Sphere::Position, {x, 20, 0});
        EXPECT_EQ(pick(Middle).hitObject, view.nodeOf(front));
        // x = 4 is within the back sphere's radius of 6 and clear of the front sphere, so the
        // pixel is black just when the back sphere is away.
        ASSERT_EQ(isBlack(view.colorAt({4, 20, 0})), x != 0) << round;
    }
}

TEST_F(Picking, TheNearestLabelComesFirstAndHearsOfItsClick)
{
    addLabel({0, 50, 0});
    // Added after the farther label, so coming first cannot be due to the order of insertion.
    const auto nearest = addLabel({0, 30, 0});
    EXPECT_TRUE(click({10, 40}));
    EXPECT_EQ(selector.getSelection(0), nearest);
    // The label is told the position counted from the bottom: 240 - 40 = 200.
    EXPECT_EQ(nearest->clickedAt, Vec2i(10, 200));

    const auto isLabel = [](_3Object* node) { return node->hit2d({}, nullptr); };
    EXPECT_EQ(pick(Middle, false, isLabel).hitObject, view.nodeOf(front));
}

TEST_F(Picking, AClickSelectsInTheModelAndOneOnNothingChangesNothing)
{
    EXPECT_TRUE(click(Middle));
    EXPECT_THAT(model->getSelectionList(), ElementsAre(front));
    // Even Replace leaves the selection alone when nothing is hit, instead of clearing it.
    for (const int mode : {_3ObjectSelector::Replace, _3ObjectSelector::LevelUp, _3ObjectSelector::LevelDown})
        EXPECT_FALSE(click(Corner, mode));
    EXPECT_EQ(selector.getSelection(0), front);

    EXPECT_EQ(pick(Middle).hitObject, view.nodeOf(front));
    // The pick in between must not cost the selected node its highlight.
    EXPECT_TRUE(view.nodeOf(front)->isHighlighted());
    EXPECT_TRUE(click(view.pixelOf({4, 20, 0})));
    EXPECT_THAT(model->getSelectionList(), ElementsAre(back));
    EXPECT_EQ(selector.getNumSelected(), 1u);
}

TEST_F(Picking, WhatIsDeselectedDuringAPickStaysDeselected)
{
    // The pick draws selected nodes plain for a while. The selection does not wait for it.
    const auto tripwire = view.addNode(Tripwire::at(15));
    // Taken with the tripwire already in place. At y = 15 it lies inside the back sphere, which
    // begins at 14, so it shows in no picture and does not get in the way of the click.
    const Yx::Frame unselected = view.frame();
    EXPECT_TRUE(click(Middle));
    ASSERT_TRUE(view.nodeOf(front)->isHighlighted());

    // Clears the selection while the pick is under way. Restoring the highlight afterwards must
    // not bring back what was deselected meanwhile.
    tripwire->onPick = [this] { model->setSelection({}); };
    EXPECT_EQ(pick(Middle).hitObject, view.nodeOf(front));
    ASSERT_FALSE(tripwire->onPick) << "drawn for the pick";
    EXPECT_FALSE(view.nodeOf(front)->isHighlighted());
    EXPECT_EQ(countDifferences(view.frame(), unselected), 0u);
}

TEST_F(Picking, TheSelectionWalksUpAndDownThePathToTheHit)
{
    click(Middle);
    const int deepest = selector.getPickLevel();
    click(Middle, _3ObjectSelector::LevelDown);
    // Going down from the deepest level is no error and changes nothing.
    EXPECT_EQ(selector.getPickLevel(), deepest);

    click(Middle, _3ObjectSelector::LevelUp);
    EXPECT_THAT(model->getSelectionList(), ElementsAre(folder));
    // A level beyond either end is not taken over, and the current one is returned: the click
    // upwards left it at deepest - 1.
    EXPECT_EQ(selector.setPickLevel(deepest + 1), deepest - 1);
    EXPECT_EQ(selector.setPickLevel(-1), deepest - 1);
    // With both bits set the selection returns to the hit itself.
    click(Middle, _3ObjectSelector::LevelUp | _3ObjectSelector::LevelDown);
    EXPECT_THAT(model->getSelectionList(), ElementsAre(front));
}

TEST_F(Picking, EntriesAreAddedOnceAndGoWithTheirObjects)
{
    const auto beside = addSphere({-4, 10, 0}, 1, folder);
    const PickDescriptor first = pick(Middle), second = pick(view.pixelOf({-4, 10, 0}));
    EXPECT_TRUE(selector.select(&view.ogl(), first));
    // Adding an entry that is already there returns false and does not count it twice.
    EXPECT_FALSE(selector.select(&view.ogl(), first, _3ObjectSelector::Add));
    EXPECT_TRUE(selector.select(&view.ogl(), second, _3ObjectSelector::Add));
    EXPECT_EQ(selector.getNumSelected(), 2u);

    front->remove();
    // The entry of the removed sphere goes and the later one moves up to index 0. Asking beyond
    // the end gives empty results.
    EXPECT_EQ(selector.getSelection(0), beside);
    EXPECT_FALSE(selector.getSelection(1));
    EXPECT_FALSE(selector.getSelectionPickDescriptor(1).hitObject);
}

TEST_F(Picking, ABoxOfAGroupGivesWayToTheGroup)
{
    const auto group = make<Yx::ClippingBoxContainer>();
    const auto box = add(make<Yx::ClippingBox>(), group);
    group->setDTrafoOut(Mat4d<double>::translation({0, 5, 0}));
    box->setDTrafoOut(Mat4d<double>::scaling({0.5, 2, 0.5}));
    add(group, model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true));
    view.frame();
    // The box itself is among the nodes hit, yet the group that holds it is named as the hit
    // object.
    EXPECT_THAT(pick({165, 115}).hitObjects, testing::Contains(view.nodeOf(box)));
    EXPECT_EQ(pick({165, 115}).hitObject, view.nodeOf(group));
}

TEST_F(Picking, ANodeOfTheSecondarySceneIsHitToo)
{
    ASSERT_TRUE(view.ogl().createSecondaryScene());
    const auto mesh = squareMesh();
    mesh->setVisible(true);
    {
        // The write lock is held just for adding the node. The braces release it before the view
        // draws and picks.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        view.ogl().getSecondarySceneRoot()->addChild(mesh);
    }
    view.lookAt({0, -5, 0});
    view.frame();
    // Picks through the viewer and names the nodes to try, without going through the selector.
    const PickDescriptor hit = view.ogl().pick({mesh}, Middle, true);
    EXPECT_EQ(hit.hitObject, mesh);
    EXPECT_NEAR(hit.distance, 5, 0.01);
}

TEST_F(Picking, AClickOnAMeshMeansTheTransformsAroundIt)
{
    const auto outer = make<_3Transform>(), inner = add(make<_3Transform>(), outer);
    add(squareMesh(), inner);
    add(outer, folder);
    view.lookAt({0, -5, 0});
    view.frame();
    EXPECT_TRUE(click(Middle));
    // The click lands on the mesh but selects the outermost of the two nested transforms, not the
    // inner one and not the folder above them.
    EXPECT_EQ(selector.getSelection(0), outer);
}

TEST_F(Picking, AnotherViewsCameraIsSelectedWholeAndForgottenWhenThatViewCloses)
{
    TestView other;
    // The other camera stands at y = 3 on this view's line of sight, in front of the spheres, so
    // the click meets it first.
    other.lookAt({0, 3, 0}, {1, 3, 0});
    view.ogl().getVisibilityManager()->setCamerasVisible(true);
    view.ogl().updateScene(view.ogl().getVisibilityManager());
    view.frame();
    EXPECT_TRUE(click(Middle));
    EXPECT_EQ(selector.getSelection(0), other.scene().getCameraVisualizer());

    other.host->destroyWindow();
    view.frame();
    // Nobody deselects the camera: its entry goes with the closed view, and the next pick reaches
    // the sphere behind it.
    EXPECT_EQ(selector.getNumSelected(), 0u);
    EXPECT_EQ(pick(Middle).hitObject, view.nodeOf(front));
}

} // namespace
} // namespace Yx3d
