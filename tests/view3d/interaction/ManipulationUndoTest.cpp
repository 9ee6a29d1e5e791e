/*
 * Mouse drags and UI commands are run on the manipulator of a selected clipping box, and the
 * transformations that it passes through are checked. The `Undo` fixture selects the box, draws a
 * frame and then fetches the manipulator; `stretch` adds to the history, `list` copies the undo or
 * redo list, and `accessibility` asks whether a command can run. A `Recorder` created after the
 * drags sees just what the playback writes. Once something was dragged, the undo list ends with
 * the present state, so it is one entry longer than the number of steps that can be taken back.
 */
#include "User.h"

#include "model/ClippingBox.h"
#include "view3d/interaction/TransformationAnimation.h"
#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {
namespace {

using Matrix = Mat4d<double>;
using History = std::vector<Matrix>;

/// Keeps every transformation that a node is given.
class Recorder : public Yx::Observer {
public:
    // Keeps a reference and registers itself as observer, so the recorder has to go before the
    // node does.
    explicit Recorder(_3Transform& node) : m_node(node)
    {
        node.getTransformData()->attr(_3TransformData::Transformation).addObserver(this);
    }
    ~Recorder() override { m_node.getTransformData()->attr(_3TransformData::Transformation).rmObserver(this); }

    Yx::ExecReturn changedNotify(const Yx::Notification&) override
    {
        // The value is read from the node and not from the notification, so an entry is what the
        // node holds at the moment of the call.
        writes.push_back(m_node.getTrafoOut());
        return Yx::ExecReturn::Done;
    }

    std::vector<Mat4f> writes;

private:
    _3Transform& m_node;
};

bool isNear(const Mat4f& a, const Mat4f& b, float tolerance)
{
    for (size_t i = 0; i < 16; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    }
    return true;
}

TEST(Animation, PlaysNothingWithoutBothEndsOrTime)
{
    auto node = make<_3Transform>();
    {
        TransformationAnimation unset(nullptr, node);
        unset.setTrafoEnd(Mat4f::translation({1, 0, 0}));
    }
    // Checked after the inner block, when the animation is already destroyed. A node without a
    // matrix passes, and so does one that holds the default matrix.
    EXPECT_FALSE(node->getDTrafoOut() && *node->getDTrafoOut() != Matrix());
}

struct Undo : User {
    Undo()
    {
        box->setDTrafoOut(Matrix::scaling({4, 4, 4}));
        add(box, model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true));
        model->setSelection({box});
        view.frame();
        // Asked for after the selection and a frame. The cast gives null if there is no such
        // manipulator, which the first test asserts against.
        manipulator = dynamicCast<_3Transform>(_3Models::context()->manipulators().getManipulatorCurrent());
    }

    History list(Yx::Message which) const
    {
        // Returned by value, so a list taken before an undo still shows the old steps afterwards.
        // The attribute has to exist.
        return manipulator->findAttribute<History>(Yx::AttrStrings::key(which))->get();
    }

    /// Drags the handle on the +x face outwards.
    void stretch(int pixels)
    {
        // The handle is sought 0.3 beyond the face: 0 + 4 / 2 + 0.3 = 2.3 for the untouched box.
        // It is worked out anew for a drag, since the drags before it have moved the face.
        const Vec2i onHandle = view.pixelOf(
            {float(box->getDTrafoOut()->getTranslation().x + box->getDTrafoOut()->getRow(0).length() / 2 + 0.3), 0, 0});
        moveTo(onHandle);
        press(Left);
        moveTo(onHandle + Vec2i(pixels, 0));
        release(Left);
        clock.advance(1);
    }

    Yx::Accessibility accessibility(const char* id) const
    {
        return Yx::UIDispatcher::getCommand(id)->evaluate(Yx::StateContext::current()).accessibility;
    }

    const SmartPtr<Yx::ClippingBox> box = make<Yx::ClippingBox>();
    SmartPtr<_3Transform> manipulator;
};

TEST_F(Undo, AllPlaysEachStepBackAndRedoReplaysThemInOrder)
{
    ASSERT_TRUE(manipulator);
    EXPECT_EQ(accessibility("Object3D:ManipulatorUndo"), Yx::Accessibility::Disabled);
    for (const int pixels : {20, 30, 40})
        stretch(pixels);
    const History steps = list(Yx::Message::TrafoUndo);
    // The state before the first drag and one state after each of the three drags; `steps[3]` is
    // the present one.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(accessibility("Object3D:ManipulatorUndoAll"), Yx::Accessibility::Enabled);
    EXPECT_EQ(accessibility("Object3D:ManipulatorRedo"), Yx::Accessibility::Disabled);

    const Recorder recorder(*manipulator);
    ASSERT_TRUE(Yx::UIDispatcher::run("Object3D:ManipulatorUndoAll"));
    EXPECT_EQ(list(Yx::Message::TrafoUndo).size(), 1u);
    EXPECT_EQ(list(Yx::Message::TrafoRedo).size(), 3u);
    // One step writes between 2 and 18 transformations: at least its start and its end, with a
    // limited number in between.
    EXPECT_LE(recorder.writes.size(), 3u * 18);
    EXPECT_GE(recorder.writes.size(), 3u * 2);
    EXPECT_TRUE(isNear(recorder.writes.front(), Mat4f(steps[3]), 1e-6f));
    EXPECT_TRUE(isNear(recorder.writes.back(), Mat4f(steps[0]), 1e-6f));
    EXPECT_NEAR(box->getDTrafoOut()->getRow(0).length(), 4, 1e-5);

    // Redo number `step` leads to `steps[step]`, so the list is walked forwards from the start
    // state.
    for (size_t step = 1; step <= 3; ++step) {
        ASSERT_TRUE(Yx::UIDispatcher::run("Object3D:ManipulatorRedo"));
        EXPECT_TRUE(isNear(manipulator->getTrafoOut(), Mat4f(steps[step]), 1e-6f)) << step;
    }
    EXPECT_EQ(list(Yx::Message::TrafoRedo).size(), 0u);

    ASSERT_TRUE(Yx::UIDispatcher::run("Object3D:ManipulatorUndo"));
    EXPECT_EQ(list(Yx::Message::TrafoRedo).size(), 1u);
    stretch(10);
    EXPECT_EQ(list(Yx::Message::TrafoRedo).size(), 0u) << "a new drag starts a new future";
}

TEST_F(Undo, AnUndoWritesItsStartFirstAndItsEndLast)
{
    stretch(40);
    const History steps = list(Yx::Message::TrafoUndo);
    const Recorder recorder(*manipulator);
    ASSERT_TRUE(Yx::UIDispatcher::run("Object3D:ManipulatorUndo"));
    ASSERT_GE(recorder.writes.size(), 2u);
    EXPECT_LE(recorder.writes.size(), 18u);
    EXPECT_TRUE(isNear(recorder.writes.front(), Mat4f(steps[1]), 1e-6f));
    EXPECT_TRUE(isNear(recorder.writes.back(), Mat4f(steps[0]), 1e-6f)) << "all the way, however the time went";
    // One entry is left, the start state, and there is nothing before it to go back to.
    EXPECT_EQ(accessibility("Object3D:ManipulatorUndo"), Yx::Accessibility::Disabled);
    EXPECT_EQ(accessibility("Object3D:ManipulatorRedo"), Yx::Accessibility::Enabled);
}

TEST_F(Undo, ScalingUpThenDownLeavesNinetyNineHundredths)
{
    // The scale commands act on this child and not on the manipulator's own transformation, which
    // the history follows.
    const auto handles = dynamicCast<_3Transform>(manipulator->getChild(0));
    ASSERT_TRUE(handles);
    const Matrix before = *handles->getDTrafoOut();
    ASSERT_TRUE(Yx::UIDispatcher::run("Object3D:ManipulatorScaleUp"));
    ASSERT_TRUE(Yx::UIDispatcher::run("Object3D:ManipulatorScaleDown"));
    const Matrix after = *handles->getDTrafoOut();
    // The two factors are not inverse to each other; together they leave 0.99 of the size on all
    // three axes.
    for (size_t axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(after.getRow(axis).length(), 0.99 * before.getRow(axis).length(), 1e-6);
    EXPECT_EQ(after.getTranslation(), before.getTranslation());
    // Without a drag the list is empty; not even the start state is in it.
    EXPECT_TRUE(list(Yx::Message::TrafoUndo).empty()) << "no undo step";
}

struct WithoutManipulators : Yx::AppInterface {
    bool isManipulatorSupported() const override { return false; }
};

TEST_F(Undo, AreNotAvailableWhereTheApplicationHasNoManipulators)
{
    Yx::Models::the()->setAppInterface(make<WithoutManipulators>());
    for (const char* id : {"Object3D:ManipulatorUndo", "Object3D:ManipulatorUndoAll", "Object3D:ManipulatorRedo",
                           "Object3D:ManipulatorScaleUp", "Object3D:ManipulatorScaleDown"})
        EXPECT_EQ(accessibility(id), Yx::Accessibility::NotAvailable) << id;
    Yx::Models::the()->setAppInterface(app);
    // With the usual interface back the command is enabled again, so availability follows the
    // interface in use when it is evaluated.
    EXPECT_EQ(accessibility("Object3D:ManipulatorScaleUp"), Yx::Accessibility::Enabled);
}

} // namespace
} // namespace Yx3d
