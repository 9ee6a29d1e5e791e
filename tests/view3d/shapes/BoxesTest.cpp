/*
 * Checks how boxes appear and behave in the 3D views: clipping boxes and their groups, the handles
 * for changing them, and the simpler box shapes without a model object. Most tests change the
 * model and then read colours, picked nodes or handle matrices from a view, and some compare two
 * views of one model. Handles and the application's selection messages can arrive through the UI
 * queue, so the helpers that count handles or fetch messages call SyncAll first. Colours are
 * sorted into a few named tints, as shading makes exact values unsuitable.
 */
#include "model/ClippingBox.h"
#include "storage/FormatContexts.h"
#include "storage/ModelInFormat.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/ViewFixture.h"
#include "view3d/material/Texture2dMapping.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3ClippingBox.h"
#include "view3d/shapes/_3LabelObject.h"
#include "view3d/viewer/PickDescriptor.h"

#include <thread>

namespace Yx3d {
namespace {

using Matrix = Mat4d<double>;
using Yx::ClippingBox;
using Yx::ClippingBoxContainer;
using Freedom = Yx::ClippingBoxContainerConstraint::Freedom;
namespace Support = Yx::ManipulatorSupport;

// Scaling comes first in the product and so acts first, which leaves the centre unscaled. Edges of
// 4 around the origin reach from -2 to 2. The name "Cut" is what the label and the selection
// messages are later compared with.
template <class Box = ClippingBox>
SmartPtr<Box> boxOf(const Vec3d<double>& edges, const Vec3d<double>& centre = {})
{
    auto box = make<Box>();
    box->setName("Cut");
    box->setDTrafoOut(Matrix::scaling(edges) * Matrix::translation(centre));
    return box;
}

/// Which colour the faces have, going by the channels that stand out from their white sheen.
std::string tintOf(Rgba8 color)
{
    if (isBlack(color))
        return "none";
    // The margins keep small differences between channels from counting as a tint. For example,
    // (200, 150, 100) is orange, (200, 100, 100) is red because green does not stand out from
    // blue, and (100, 100, 100) falls through to grey.
    if (color.b > color.r + 5)
        return "blue";
    if (color.r > color.b + 5)
        return color.g > color.b + 3 ? "orange" : "red";
    return "grey";
}

bool hasYellowNear(const Yx::Frame& frame, Vec2i pixel)
{
    // A thin edge may be drawn one pixel beside its projected place, so the neighbours to the left
    // and right count too.
    return std::ranges::any_of(std::array{-1, 0, 1}, [&](int dx) {
        const Rgba8 color = frame.at(pixel.x + dx, pixel.y);
        return color.r > 120 && color.g > 120 && color.b < 70;
    });
}

SmartPtr<_3BoxBase> boxNode(const TestView& view, const Yx::Object* object)
{
    return dynamicCast<_3BoxBase>(view.nodeOf(object));
}

/// From the frame of the handle with that name to the scene's.
Matrix handleToScene(const TestView& view, const String& name)
{
    // The first match wins. Names repeat from one manipulator to the next, so the answer is clear
    // only while a single box in the view has handles.
    for (const auto& node : view.scene().collect<_3Transform>()) {
        if (node->getName() == name)
            return node->calcTrafoTo(&view.scene());
    }
    // This does not end the test; the caller goes on with a default matrix.
    ADD_FAILURE() << "no handle " << name;
    return {};
}

// The size is read from the lengths of the matrix rows, which are the scales along the handle's
// axes and do not change when the handle is rotated.
void expectHandle(const TestView& view, const String& name, const Vec3d<double>& position, double size)
{
    const Matrix toScene = handleToScene(view, name);
    EXPECT_LT((toScene.getTranslation() - position).length(), 1e-5) << name;
    for (size_t axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(toScene.getRow(axis).length(), size, 1e-5) << name;
}

// The queue is emptied first, so that manipulators still waiting to be built or removed are
// accounted for.
size_t countManipulators(const TestView& view)
{
    Yx::SyncAll();
    return std::ranges::count(view.scene().collect<_3Transform>(), String("Manipulator"), &_3Transform::getName);
}

/// Writes down what it is told about selections.
class ListeningApp : public Yx::AppInterface {
public:
    // Entries are appended to one string with a semicolon after each, so a single comparison
    // covers both the messages and their order.
    void clippingBoxSelected(const String& name) override { heard += "box " + name.utf8() + ";"; }
    void clippingBoxDeselected() override { heard += "no box;"; }
    void transformSelected(const String& name) override { heard += "transform " + name.utf8() + ";"; }
    void transformDeselected() override { heard += "no transform;"; }

    std::string heard;
};

class Boxes : public ModelTest {
protected:
    // The camera looks along y, so points are told apart on the screen by x and z.
    Boxes() : ModelTest(make<ListeningApp>()) { view.lookAt({0, -12, 0}); }

    // Hands over what was heard since the last call and clears it. SyncAll comes first because
    // messages may still be queued. The cast relies on the constructor having installed a
    // ListeningApp.
    std::string takeHeard()
    {
        Yx::SyncAll();
        return std::exchange(static_cast<ListeningApp&>(*app).heard, {});
    }

    TestView view;
};

TEST_F(Boxes, AClippingBoxShowsItsStateInEveryView)
{
    TestView other;
    other.lookAt({12, 0, 0});
    const auto box = add(boxOf({4, 4, 4}));
    // The same point is looked at along y and along x, so a change that reaches only one view is
    // noticed.
    const auto expectTint = [&](const std::string& tint) {
        EXPECT_EQ(tintOf(view.colorAt({0, 0, -1})), tint);
        EXPECT_EQ(tintOf(other.colorAt({0, 0, -1})), tint);
    };

    expectTint("blue");
    box->set(ClippingBox::Mode, ClippingBox::RemoveInside);
    expectTint("orange");
    // Grey marks a box that does not clip at present, whether clipping is off for the whole
    // application or, further down, for this box alone.
    app->set(Yx::AppInterface::GlobalClipping, false);
    expectTint("grey");
    app->set(Yx::AppInterface::GlobalClipping, true);
    box->set(ClippingBox::Mode, 2);
    expectTint("blue");
    box->set(ClippingBox::Enabled, false);
    expectTint("grey");
    box->set(ClippingBox::Visible, false);
    expectTint("none");

    // A view opened while the box is hidden must start without it and still learn of the later
    // change. The box is then grey rather than blue, because it is still disabled.
    TestView later;
    later.lookAt({0, -12, 0});
    EXPECT_EQ(tintOf(later.colorAt({0, 0, -1})), "none");
    box->set(ClippingBox::Visible, true);
    EXPECT_EQ(tintOf(later.colorAt({0, 0, -1})), "grey");
}

TEST_F(Boxes, TheirLayerDoesNotShowWhatIsSwitchedOff)
{
    const auto box = boxOf({2, 2, 2}, {-2, 0, 0});
    const auto group = boxOf<ClippingBoxContainer>({2, 2, 2}, {2, 0, 0});
    box->set(ClippingBox::Visible, false);
    group->set(ClippingBoxContainer::Visible, false);
    const Yx::Frame empty = view.frame();
    // Layer and visibility are set before the objects are added, so the views meet them already
    // switched off.
    for (const auto& object : Yx::ObjectList{box, group}) {
        object->setLayer(Yx::ObjName::Surfaces);
        add(object);
    }
    EXPECT_EQ(countDifferences(view.frame(), empty), 0u);

    box->set(ClippingBox::Visible, true);
    // Switching the layer off and then on is the moment when the group could wrongly appear. The
    // box returns with its layer, while the group stays away because its own switch is still off.
    for (const bool shown : {false, true}) {
        view.host->getVisibilityManager()->setVisibility(box->getLayer(), shown);
        view.host->refresh();
        EXPECT_EQ(tintOf(view.colorAt({-2, 0, -0.7f})), shown ? "blue" : "none");
        EXPECT_EQ(tintOf(view.colorAt({2, 0, -0.7f})), "none");
    }
}

TEST_F(Boxes, AClippingBoxFollowsItsMatrixUnlessThatIsFlat)
{
    const Yx::Frame empty = view.frame();
    // With an edge of 0 the matrix is flat and there is no box to draw. The node's child is hidden
    // as well, so that it does not show up in the comparison of frames.
    const auto box = add(boxOf({0, 2, 2}));
    boxNode(view, box)->getChild(0)->request(Yx::Message::Hide);
    EXPECT_EQ(countDifferences(view.frame(), empty), 0u);

    // A quarter turn about y stands the long side upright.
    box->setDTrafoOut(Matrix::scaling({4, 1, 1}) * Matrix::rotation({0, 1, 0}, std::numbers::pi / 2) *
                      Matrix::translation({2, 0, 0}));
    // The box now spans 1.5 to 2.5 in x and -2 to 2 in z. The first point is inside only after the
    // turn, and the second would be inside only without it.
    EXPECT_EQ(tintOf(view.colorAt({2, 0, 1.7f})), "blue");
    EXPECT_EQ(tintOf(view.colorAt({3.7f, 0, 0})), "none");
    const _3Geometry& geometry = *boxNode(view, box)->getGeometry();
    // The matrix is worked into the vertices themselves: this corner is 2 + 0.5, 0.5 and 4 / 2.
    // The normal keeps its unit length in spite of the scaling.
    EXPECT_LT((geometry.getVertexBuffer()->getElements<Vec3f>()[0] - Vec3f(2.5f, 0.5f, 2)).length(), 1e-6);
    EXPECT_LT((geometry.getNormalBuffer()->getElements<Vec3f>()[0] - Vec3f(0, 0, 1)).length(), 1e-6);

    // A matrix with NaN is passed over, and the vertices stay as the last usable matrix left them.
    box->setDTrafoOut(Matrix::scaling({NAN, 1, 1}));
    EXPECT_LT((geometry.getVertexBuffer()->getElements<Vec3f>()[0] - Vec3f(2.5f, 0.5f, 2)).length(), 1e-6);
}

TEST_F(Boxes, AClippingBoxHasALabelButAPreviewIsRedAndHasNone)
{
    const auto box = add(boxOf({1, 1, 1}, {3, 0, 0}));
    const auto labels = view.nodeOf(box)->collect<_3LabelObject>();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->getCaption(), "Cut");
    model->setSelection({box});
    EXPECT_EQ(labels[0]->getColorBackground(), Vec3f(0.99f, 0.93f, 0.05f));
    model->setSelection({});
    EXPECT_EQ(labels[0]->getColorBackground(), Vec3f(1, 1, 1));

    const auto proposed = boxOf({2, 2, 2});
    const SmartPtr<_3ClippingBox> preview = dynamicCast<_3ClippingBox>(proposed->create3dAspect(nullptr));
    ASSERT_NE(preview.get(), nullptr);
    // The flag is set before the node joins the scene, so the preview is never shown as an
    // ordinary box.
    preview->setDrawPreviewFlag(true);
    view.addNode(preview);
    EXPECT_EQ(tintOf(view.colorAt({})), "red");
    EXPECT_EQ(preview->getNumChildren(), 0u);
}

TEST_F(Boxes, SelectedOnAWorkerItsEdgesTurnYellowAtOnceAndTheHandlesComeWithTheUiQueue)
{
    const auto box = add(boxOf({2, 4, 6}));
    const auto node = boxNode(view, box);
    // The box reaches 1, 2 and 3 from its centre, so this point lies on the upright edge at the
    // front right.
    const Vec2i onEdge = view.pixelOf({1, -2, -1.5f});
    EXPECT_FALSE(hasYellowNear(view.frame(), onEdge));

    // The thread is joined at once, so the selection is complete before the checks, but what it
    // queued for the UI has yet to run. A nil manipulator ID shows this; takeHeard later empties
    // the queue.
    std::thread([&] { model->setSelection({box}); }).join();
    EXPECT_TRUE(node->getManipulatorID().isNil());
    ASSERT_TRUE(view.ogl().waitUntilRefined(Yx::Patience));
    EXPECT_TRUE(hasYellowNear(view.surface->getFrame(), onEdge));
    EXPECT_NE(countLogged("to UI queue"), 0u);
    EXPECT_EQ(takeHeard(), "box Cut;");

    // Sizes follow from the edges, which add up to 12: the proportional handle at the corner
    // measures 12 / 6 = 2, and the one on a face 12 / 20 = 0.6.
    expectHandle(view, "ScaleProp", {1, 2, 3}, 2);
    expectHandle(view, "Scale x", {1, 0, 0}, 0.6);
    expectHandle(view, "Scale z negative", {0, 0, -3}, 0.6);
    // This point is 0.48 outside the box face at x = 1, so only the handle can colour it.
    const Rgba8 knob = view.colorAt({1.48f, 0, 0});
    EXPECT_GT(knob.r, 2 * knob.b);

    model->setSelection({});
    EXPECT_EQ(takeHeard(), "no box;");
    EXPECT_EQ(countManipulators(view), 0u);
    EXPECT_FALSE(hasYellowNear(view.frame(), onEdge));
    EXPECT_TRUE(isBlack(view.colorAt({1.48f, 0, 0})));
}

TEST_F(Boxes, AClippingBoxAndItsHandlesCanBePicked)
{
    const auto box = add(boxOf({2, 4, 6}));
    model->setSelection({box});
    view.frame();
    const auto node = boxNode(view, box);
    const auto pickAt = [&](const Vec3f& point) {
        return view.ogl().pick(view.scene().collect(1), view.pixelOf(point), false).hitObject;
    };

    EXPECT_EQ(pickAt({0.5f, -2, -1.5f}), node);
    const auto handle = pickAt({1.48f, 0, 0});
    ASSERT_TRUE(handle);
    // The pick returns the shape that was hit; the handle's name is on the transform above it.
    EXPECT_EQ(handle->getParent()->getName(), "Scale x");
}

TEST_F(Boxes, AHiddenBoxHidesItsHandlesToo)
{
    const auto box = add(boxOf({2, 4, 6}));
    const auto handleAt = [&] {
        view.frame();
        return view.ogl().pick(view.scene().collect(1), view.pixelOf({1.48f, 0, 0}), false).hitObject;
    };
    model->setSelection({box});
    ASSERT_TRUE(handleAt());

    // As the object tree hides it: by the switch in the model.
    box->setBoxVisible(false);
    EXPECT_FALSE(handleAt());
    box->setBoxVisible(true);
    EXPECT_TRUE(handleAt());

    // The other order: the box is hidden first and chosen afterwards, so the handles have to take
    // the hidden state over when they are made.
    model->setSelection({});
    box->setBoxVisible(false);
    model->setSelection({box});
    EXPECT_FALSE(handleAt()) << "chosen while hidden";
}

TEST_F(Boxes, AQueuedSelectionDoesNotUndoALaterDeselection)
{
    const auto box = add(boxOf({1, 1, 1}));
    // The manipulator is still queued when the selection is cleared. countManipulators then runs
    // the queue, and the late request must find the box deselected and build nothing.
    std::thread([&] { model->setSelection({box}); }).join();
    model->setSelection({});
    EXPECT_EQ(countManipulators(view), 0u);
}

TEST_F(Boxes, TogglingCyclesTheHandlesAndSkipsWhatTheGroupLocks)
{
    const auto group = add(make<ClippingBoxContainer>());
    const auto box = add(boxOf({2, 4, 6}), group);
    model->setSelection({box});
    const auto node = boxNode(view, box);
    const auto toggle = [&] {
        EXPECT_EQ(node->toggleManipulatorHandles(), Result::Ok);
        return node->getActiveHandles();
    };

    // A newly selected box starts with the proportional handles, so the first step leads to
    // rotation, the next to moving and the third back to the start.
    EXPECT_EQ(toggle(), Support::Rotate);
    // The radius is half the diagonal of the 4 by 6 face: the root of 16 + 36, divided by 2.
    expectHandle(view, "Rotate y", {}, std::sqrt(52) / 2);
    EXPECT_EQ(toggle(), Support::Move);
    expectHandle(view, "Move y negative", {0, -2, 0}, 2);
    EXPECT_EQ(toggle(), Support::ScaleProportional);

    // Locking one axis of rotation is enough to skip the rotation handles, so the step from
    // proportional scaling goes straight to moving. With scaling locked too, the step from moving
    // passes over it and lands on rotation.
    group->set(ClippingBoxContainer::LockedFreedoms, Freedom::RotateY);
    EXPECT_EQ(toggle(), Support::Move);
    group->set(ClippingBoxContainer::LockedFreedoms, Freedom::RotateY | Freedom::ScaleProportional);
    EXPECT_EQ(toggle(), Support::Rotate) << "what is fallen back on is not tested";
}

TEST_F(Boxes, TheManipulatorsOfAllViewsAndTheModelFollowEachOther)
{
    TestView other;
    const auto box = add(boxOf({2, 4, 6}));
    model->setSelection({box});
    const auto manipulator = boxNode(view, box)->getManipulatorCustom();

    // A change to one view's manipulator goes to the model and from there to the other view, whose
    // corner handle moves to 1 + 2, 2 and 2.
    manipulator->setDTrafoOut(Matrix::scaling({4, 4, 4}) * Matrix::translation({1, 0, 0}));
    EXPECT_EQ(box->getDTrafoOut(), Matrix::scaling({4, 4, 4}) * Matrix::translation({1, 0, 0}));
    expectHandle(other, "ScaleProp", {3, 2, 2}, 2);

    // The manipulators hold floats, which must not find their way back.
    const Matrix precise = Matrix::scaling({1, 2, 3}) * Matrix::translation({0.1, 0, 0});
    box->setDTrafoOut(precise);
    EXPECT_EQ(box->getDTrafoOut(), precise);
    expectHandle(view, "ScaleProp negative", {-0.4, -1, -1.5}, 1);

    // The box is removed while still selected, and its manipulators have to go from both views
    // with it.
    box->remove();
    EXPECT_EQ(countManipulators(view) + countManipulators(other), 0u);
}

TEST_F(Boxes, WhatHappensToADeselectedBoxDoesNotCostItItsNextManipulator)
{
    const auto box = add(boxOf({1, 1, 1}));
    model->setSelection({box});
    model->setSelection({});
    box->setDTrafoOut(Matrix::translation({1, 0, 0}));
    // Toggling a deselected box is accepted but builds no handles.
    EXPECT_EQ(boxNode(view, box)->toggleManipulatorHandles(), Result::Ok);
    EXPECT_EQ(countManipulators(view), 0u);

    model->setSelection({box});
    EXPECT_EQ(countManipulators(view), 1u);
    // The handle uses the matrix set in the meantime: the face is at 1 + 0.5, and edges adding up
    // to 3 give a size of 3 / 20.
    expectHandle(view, "Scale x", {1.5, 0, 0}, 0.15);
}

TEST_F(Boxes, AGroupPlacesItsBoxesAndLetsThemShowThrough)
{
    const auto group = add(boxOf<ClippingBoxContainer>({4, 2, 4}, {2, 0, 0}));
    // The group's matrix applies on top of the box's own: the centre lands at 0.25 * 4 + 2 = 3 and
    // the edges become 1, 1 and 2. At x = 1 only the group is seen, while at x = 3 the box adds
    // blue through it.
    const auto box = add(boxOf({0.25, 0.5, 0.5}, {0.25, 0, 0}), group);
    EXPECT_EQ(tintOf(view.colorAt({1, 0, -0.5f})), "red");
    EXPECT_GT(view.colorAt({3, 0, -0.5f}).b, view.colorAt({1, 0, -0.5f}).b + 5);

    model->setSelection({box});
    expectHandle(view, "ScaleProp", {3.5, 0.5, 1}, 4. / 6);
    model->setSelection({group});
    expectHandle(view, "ScaleProp", {4, 1, 2}, 10. / 6);
    model->setSelection({});
    // Both objects are named "Cut". Choosing the box gives the first entry, changing to the group
    // the next two, and clearing the selection the last.
    EXPECT_EQ(takeHeard(), "box Cut;no box;box Cut;no transform;");

    // A plain group is announced as a transform instead of a box and gets no manipulator.
    group->set(ClippingBoxContainer::Type, ClippingBoxContainer::Plain);
    model->setSelection({group});
    EXPECT_EQ(takeHeard(), "transform Cut;");
    EXPECT_EQ(countManipulators(view), 0u);

    group->set(ClippingBoxContainer::Visible, false);
    EXPECT_EQ(tintOf(view.colorAt({1, 0, -0.5f})), "none");
}

TEST_F(Boxes, AreRebuiltSafelyWhileTheyAreBeingDrawn)
{
    const auto box = add(boxOf({1, 1, 1}, {-2, 0, 0}));
    const auto solid = view.addNode(make<_3Box2>());
    // The loop is measured in drawn frames rather than steps, so that rebuilding overlaps with
    // drawing however fast either runs. It ends only if frames keep coming.
    const uint64_t enough = view.ogl().getFrameCount() + 20;
    for (int step = 0; view.ogl().getFrameCount() < enough; ++step) {
        // The remainders keep changing the sizes, 1 to 3 for the clipping box and 1 or 2 for the
        // solid one, so successive steps ask for different shapes.
        box->setDTrafoOut(Matrix::scaling({1, 1, 1. + step % 3}));
        solid->getAttrContainer()->set(_3BoxAttrContainer2::Size, {1, 1, float(1 + step % 2)});
    }
    box->setDTrafoOut(Matrix::translation({-3, 0, 0}));
    EXPECT_EQ(tintOf(view.colorAt({-3, 0, -0.3f})), "blue");
}

TEST_F(Boxes, ASimpleBoxFollowsItsSizeAndHides)
{
    const auto box = make<_3Box>();
    box->getBoxAttrContainer()->set(_3BoxAttrContainer::Position, {2, 0, 0});
    box->getBoxAttrContainer()->set(_3BoxAttrContainer::Size, {1, 1, 1});
    const Yx::Frame empty = view.frame();
    view.addNode(box);
    // An edge of 1 reaches up to z = 0.5, so z = 1.5 is empty; the edge of 4 set below reaches 2
    // and covers it.
    EXPECT_FALSE(isBlack(view.colorAt({2, 0, 0})));
    EXPECT_TRUE(isBlack(view.colorAt({2, 0, 1.5f})));

    box->getBoxAttrContainer()->set(_3BoxAttrContainer::Size, {1, 1, 4});
    EXPECT_FALSE(isBlack(view.colorAt({2, 0, 1.5f})));
    box->request(Yx::Message::Hide);
    EXPECT_EQ(countDifferences(view.frame(), empty), 0u);
}

TEST_F(Boxes, ASolidBoxStartsAsTheUnitCubeAndTakesOnlyPositiveSizes)
{
    const auto box = view.addNode(make<_3Box2>());
    // The size attribute reads as zero until it is set, although the box is already drawn with
    // edges of 1.
    EXPECT_EQ(box->getSize(), Vec3f());
    EXPECT_FALSE(isBlack(view.colorAt({0.4f, 0, 0.4f})));
    EXPECT_TRUE(isBlack(view.colorAt({0.9f, 0, 2.5f})));

    // The order matters: the good size comes first, and the one with a zero edge must then leave
    // the bounds and the picture of the first in place.
    for (const Vec3f size : {Vec3f(2, 4, 6), Vec3f(1, 0, 1)}) {
        box->getBoxAttrContainer()->set(_3BoxAttrContainer2::Size, size);
        EXPECT_EQ(box->getBBox(), Yx::Box({-1, -2, -3}, {1, 2, 3}));
        EXPECT_FALSE(isBlack(view.colorAt({0.9f, 0, 2.5f})));
    }
}

TEST_F(Boxes, ATexturedBoxGetsCoordinatesWhenItIsRebuilt)
{
    const auto box = make<_3Box2>();
    // The appearance has to exist before it can take a texture, and both must be there before the
    // size is set, since that rebuilds the box and adds the coordinates.
    box->getGeoContainer()->setAppearance(make<_3Appearance>());
    box->getAppearance()->setTexture(textureOf(*plainImage({0, 255, 0, 255})));
    box->getBoxAttrContainer()->set(_3BoxAttrContainer2::Size, {1, 1, 1});
    const auto coordinates = [&] { return box->getGeometry()->getTexCoordBuffer(0)->getElements<Vec2f>(); };
    // Six faces with four vertices each; corners are not shared between faces.
    ASSERT_EQ(coordinates().size(), 24u);
    EXPECT_EQ(coordinates()[4], Vec2f(1, 0));

    const TextureMappingParams twice{.scaleU = 2};
    box->addDefaultTextureCoordinates(&twice);
    // Scaling by 2 works around the middle of the texture: u = 1 becomes 0.5 + 2 * 0.5 = 1.5 and u
    // = 0 becomes -0.5, while v is unchanged.
    EXPECT_EQ(coordinates()[0], Vec2f(1.5f, 1));
    EXPECT_EQ(coordinates()[1], Vec2f(-0.5f, 1));
}

TEST_F(Boxes, OldFilesLoseTheirLeadingKeyword)
{
    const std::pair<SmartPtr<_3AttrContainer>, std::string> cases[] = {
        {make<_3BoxAttrContainer>(), "Size 1 2 3"},
        {make<_3BoxAttrContainer2>(), "Size 1 2 3"},
        {make<_3ClippingBoxAttrContainer>(), "Transformation 1 0 0 0"}};
    for (const auto& [attributes, record] : cases) {
        Yx::ReadContextBase readContext;
        // The text starts inside the container, so the last brace closes it. Reading Weight as 3
        // shows that the leading record was consumed exactly and the attributes after it are still
        // understood.
        const std::string text = record + "\nAttr \"Weight\" \"DoubleAttr\" {\nValue 3\n}\n}\n";
        Yx::ModelInFormat in(text, readContext);
        EXPECT_EQ(attributes->readFrom(in), Result::Ok) << record;
        EXPECT_EQ(Yx::getAttrValueOrDefault(attributes->findAttribute<double>("Weight")), 3);
    }
}

} // namespace
} // namespace Yx3d
