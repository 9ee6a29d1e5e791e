/*
 * Checks the drawing aids and handles of manipulators, first as plain numbers and labels, then in
 * rendered pictures. The picture tests change the scene, draw a frame and compare it with an
 * earlier one or sample single pixels at projected points. Aids shows the angle disc and the scale
 * band alone, while Ghosts selects a clipping box and looks at its handles. Changes to the scene's
 * nodes are made under a write lock that ends before the next picture, and the last tests cover
 * work that belongs to the render thread.
 */
#include "User.h"

#include "Renderer3D/iFont.h"
#include "gl/Texture.h"
#include "model/ClippingBox.h"
#include "support/Pictures.h"
#include "view3d/interaction/_3ManipulatorVisHelper.h"
#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/_3LegacyManipulator.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/shapes/_3BoxBase.h"
#include "view3d/viewer/RenderThreadDelete.h"

namespace Yx3d {
namespace {

using Matrix = Mat4d<double>;
using Aid = _3ManipulatorVisHelper;

// Colours of the rim for a forward turn, for a backward turn and for the part not turned through.
constexpr Vec4f Swept{1, 1, 1, 0.1f}, Reverse{0.5f, 0.5f, 0.6f, 0.1f}, Rest{0.8f, 0.8f, 0.8f, 0.1f};

TEST(AngleAid, ColoursTheSweptRimAndWritesTheAngleWithADegreeSign)
{
    // One colour per degree, with 0 and 360 both present, which makes 361 entries. A quarter turn
    // forwards colours 0 to 90, and one backwards counts down from the end and colours 270 to 360.
    const auto quarter = Aid::rimColors(std::numbers::pi / 2);
    for (int degree = 0; degree <= 360; ++degree)
        EXPECT_EQ(quarter[degree], degree <= 90 ? Swept : Rest) << degree;
    const auto back = Aid::rimColors(-std::numbers::pi / 2);
    for (int degree = 0; degree <= 360; ++degree)
        EXPECT_EQ(back[degree], degree >= 270 ? Reverse : Rest) << degree;
    EXPECT_EQ(Aid::rimColors(0)[1], Rest);
    // 7 radians are about 401 degrees, more than a full turn, so the whole rim is swept up to its
    // last entry.
    EXPECT_EQ(Aid::rimColors(7)[360], Swept);

    // \xB0 is the degree sign as a single Latin-1 byte, not as UTF-8.
    EXPECT_EQ(Aid::angleLabel(std::numbers::pi / 2), "90.00\xB0");
    EXPECT_EQ(Aid::angleLabel(-std::numbers::pi / 2), "-90.00\xB0");
    EXPECT_EQ(Aid::lengthLabel(0.12), "0.1200 m");
    EXPECT_EQ(Aid::angleLabel(-1e-6), "0.00\xB0") << "a turn that rounds to none has no sign";
    EXPECT_EQ(Aid::lengthLabel(-0.00001), "0.0000 m");
}

TEST(ScaleAid, HasATickEveryFiveHundredthsAndALongOneEveryUnit)
{
    using Ticks = std::vector<std::pair<double, float>>;
    // Each pair holds a tick's position and its length. 0.12 has room for ticks at 0, 0.05 and
    // 0.1: the long one of a whole unit, a short one, and the middle length at a tenth.
    const Ticks short_ = Aid::rulerTicks(0.12f);
    ASSERT_EQ(short_.size(), 3u);
    EXPECT_EQ(short_[0].second, 0.1f);
    EXPECT_EQ(short_[1].second, 0.02f);
    EXPECT_EQ(short_[2].second, 0.05f);
    EXPECT_NEAR(short_[2].first, 0.1, 1e-6);

    EXPECT_EQ(Aid::rulerTicks(1.0f).size(), 20u) << "single-precision steps pass 1 before it";
    // Slightly more than 1 lets in the tick that the rounded steps had pushed past the end, and as
    // a whole unit it is long again.
    const Ticks longer = Aid::rulerTicks(1.001f);
    ASSERT_EQ(longer.size(), 21u);
    EXPECT_EQ(longer.back().second, 0.1f);
    EXPECT_TRUE(Aid::rulerTicks(0).empty());
}

/// An aid for a manipulator at the origin of an empty scene, seen from 10 down the y axis.
struct Aids : User {
    // The aid is a node of its own in the scene, not a child of the manipulator, and knows it only
    // through setManipulator.
    Aids()
    {
        manipulator->setName("Manipulator");
        manipulator->addChild(make<_3Transform>());
        view.addNode(manipulator);
        aid->setManipulator(manipulator);
        view.addNode(aid);
    }

    const SmartPtr<_3Transform> manipulator = make<_3Transform>();
    const SmartPtr<Aid> aid = make<Aid>();
};

TEST_F(Aids, DrawNothingBeforeAModeIsChosenOrWithModeNothing)
{
    view.frame();
    const Yx::Frame empty = view.frame();
    for (const int mode : {Aid::Unset, Aid::Nothing}) {
        aid->setDrawMode(mode);
        // Direction and axis are set so that there is something to draw, and the mode alone keeps
        // it from showing.
        aid->setCircleDir({1, 0, 0}, false);
        aid->setRotAxis({0, 1, 0}, false);
        view.ogl().update(true);
        EXPECT_EQ(countDifferences(view.frame(), empty), 0) << mode;
    }
}

TEST_F(Aids, ADiscShowsAroundTheCentreWithItsLabelBesideIt)
{
    // The length of the direction is the disc's radius, so the points sampled about 1 from the
    // centre lie inside it and the one at 1.7 lies outside.
    aid->setCircleDir({1.5f, 0, 0}, false);
    // The axis points at the eye. A positive quarter turn about it goes from +x to +z, so (0.7, 0,
    // 0.7) is in the middle of the swept part and the opposite point is in the rest.
    aid->setRotAxis({0, -2, 0}, false);
    aid->setAngle(std::numbers::pi / 2);
    aid->setDrawMode(Aid::RotateAid);
    view.ogl().update(true);
    const Yx::Frame shown = view.frame();
    EXPECT_EQ(aid->getRotAxis(), Vec3f(0, -1, 0)) << "made a unit vector";

    // The disc is grey at alpha 0.1 over black; the swept quarter is lighter.
    const Rgba8 swept = shown.at(view.pixelOf({0.7f, 0, 0.7f}).x, view.pixelOf({0.7f, 0, 0.7f}).y);
    const Rgba8 rest = shown.at(view.pixelOf({-0.7f, 0, -0.7f}).x, view.pixelOf({-0.7f, 0, -0.7f}).y);
    EXPECT_GT(int(rest.r), 10);
    EXPECT_GT(int(swept.r), int(rest.r));
    EXPECT_TRUE(isBlack(shown.at(view.pixelOf({1.7f, 0, 0}).x, view.pixelOf({1.7f, 0, 0}).y)));

    // The label's box is white at alpha 0.5, from 50 to 70 pixels above the centre.
    const Vec2i centre = view.pixelOf({});
    const Rgba8 box = shown.at(centre.x - 27, centre.y - 52);
    // White at half opacity over black gives 255 / 2, about 128. Blue is checked as well as red,
    // since a tinted box could match in one channel.
    EXPECT_NEAR(int(box.r), 128, 3);
    EXPECT_NEAR(int(box.b), 128, 3);
    const auto font = _3Models::context()->get2DFont(FontId::Plain);
    ASSERT_TRUE(font);
    EXPECT_GT(font->getTextExtent("\xB0").width(), 0) << "the font has a degree sign";
}

TEST_F(Aids, AScaleBandRunsFromTheStartOfTheDragToItsEnd)
{
    aid->setPosInitial({-1, 0, 0});
    // With start and end at the same point the band has no length, which gives the picture to
    // compare with.
    aid->setPosCurrent({-1, 0, 0});
    aid->setDrawMode(Aid::ScaleAid);
    view.ogl().update(true);
    const Yx::Frame none = view.frame();
    aid->setPosCurrent({1, 0, 0});
    view.ogl().update(true);
    const Yx::Frame band = view.frame();
    EXPECT_GT(countDifferences(band, none), 100);
    // x = 0.325 is 1.325 from the start of the drag, midway between two multiples of 0.05, so the
    // sample keeps clear of the ticks and meets the band's own colour.
    const Vec2i middle = view.pixelOf({0.325f, 0, -0.07f});
    const Rgba8 yellow = band.at(middle.x, middle.y);
    EXPECT_GT(int(yellow.r), 80);
    EXPECT_LT(int(yellow.b), 10);
}

/// A clipping box of edge 4 with its scale handles, and a wall that can stand before it.
struct Ghosts : User {
    // The box must be selected before the frame is drawn, since its handles come with the
    // selection.
    Ghosts()
    {
        box->setDTrafoOut(Matrix::scaling({4, 4, 4}));
        add(box, model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true));
        model->setSelection({box});
        view.frame();
    }

    Rgba8 knobColor() const { return view.colorAt(Knob); }

    /// The handle on the +x face, and a spot of that side of the box below it.
    static constexpr Vec3f Knob{2.3f, 0, 0}, BesideKnob{2.3f, 0, -0.8f};
    const SmartPtr<Yx::ClippingBox> box = make<Yx::ClippingBox>();
};

TEST_F(Ghosts, AHandleBehindAWallShowsAtHalfOpacityAndInFrontAtFullColour)
{
    const Rgba8 handle = knobColor();
    ASSERT_FALSE(isBlack(handle));
    // The wall stands at y = -5, halfway between the eye at -10 and the centre of the box, so it
    // covers the handle.
    const auto wall = view.addNode(square(Probe::Opaque, {0, -5, 0}, 200, Green));
    view.frame();
    const Rgba8 ghost = knobColor();
    // The wall's own colour, taken to the side: seen from the eye, x = -3 at this depth hides x =
    // -6 at the depth of the box, far outside its edge at -2. Half of this and half of the
    // handle's colour must give the ghost.
    const Rgba8 plain = view.colorAt({-3, -5, -1.5f});
    EXPECT_NEAR(int(ghost.r), (int(handle.r) + int(plain.r)) / 2, 3);
    EXPECT_NEAR(int(ghost.g), (int(handle.g) + int(plain.g)) / 2, 3);
    EXPECT_NEAR(int(ghost.b), (int(handle.b) + int(plain.b)) / 2, 3);

    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        view.scene().rmChild(wall);
    }
    EXPECT_EQ(knobColor(), handle) << "in front of the box it is opaque";
}

TEST_F(Ghosts, AHiddenHolderDrawsNothingOfItsHandle)
{
    const auto holders = view.scene().collect<_3LegacyManipulator>();
    ASSERT_FALSE(holders.empty());
    // Without this difference the last check would also pass if the handle had not been visible to
    // begin with.
    ASSERT_NE(knobColor(), view.colorAt(BesideKnob));
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        for (const auto& holder : holders)
            holder->setVisible(false);
    }
    EXPECT_EQ(knobColor(), view.colorAt(BesideKnob));
}

TEST_F(Ghosts, OtherHandlesShowAtOnceAlsoWhenTheyCameWhileTheSceneCouldNotBeLocked)
{
    const Yx::Frame scaling = view.frame();
    const auto node = dynamicCast<_3BoxBase>(view.nodeOf(box));
    ASSERT_TRUE(node);
    {
        const Yx::AllocMain lock;
        // Makes sure that the lock above really keeps the scene from being locked, or the toggle
        // would take the ordinary path and prove nothing.
        ASSERT_FALSE(AllocScene::mayLock(&view.ogl()));
        EXPECT_EQ(node->toggleManipulatorHandles(), Result::Ok);
    }
    const Yx::Frame moving = view.frame();
    EXPECT_GT(countDifferences(moving, scaling), 100);

    // The same again with a different obstacle: here the write lock of another view's scene is in
    // the way. The result is compared with the handles of the first switch, so this one has to
    // show by itself.
    const TestView other;
    {
        const AllocScene lock(&other.ogl(), AllocScene::getWriteContext());
        ASSERT_FALSE(AllocScene::mayLock(&view.ogl()));
        EXPECT_EQ(node->toggleManipulatorHandles(), Result::Ok);
    }
    EXPECT_GT(countDifferences(view.frame(), moving), 100);
}

TEST_F(Ghosts, NoFrameIsDrawnWhileOneSetOfHandlesMakesWayForTheNext)
{
    const auto node = dynamicCast<_3BoxBase>(view.nodeOf(box));
    const auto manipulator = _3Models::context()->manipulators().getManipulatorCurrent();
    ASSERT_TRUE(node && manipulator && manipulator->getChild(0));
    // Between the sets the manipulator has no handles. Each frame looks while it draws, since the frame that the end
    // of a switch asks for may come before the switch has even returned.
    const SmartPtr<Yx::Object> handles = manipulator->getChild(0);
    // Atomic because the probe counts while a frame is drawn, which happens on the render thread,
    // and the test reads the totals on its own.
    std::atomic<int> frames = 0, framesWithoutHandles = 0;
    view.addNode(make<Probe>(Probe::Opaque, [&](Draw3dInfo&) {
        ++frames;
        // Adds 1 for a frame that finds no handles and 0 for any other.
        framesWithoutHandles += handles->getChildren().empty();
    }));
    for (int i = 0; i < 12; ++i) {
        const Yx::Frame before = view.frame();
        EXPECT_EQ(node->toggleManipulatorHandles(), Result::Ok);
        EXPECT_GT(countDifferences(view.frame(), before), 100) << "switch " << i;
    }
    // Shows that the probe did run. If it had drawn no frame, the count of frames without handles
    // would be 0 for the wrong reason.
    EXPECT_GE(frames, 12);
    EXPECT_EQ(framesWithoutHandles, 0);
}

TEST_F(Ghosts, AResizeGivesTheNextFrameATargetOfTheNewSize)
{
    const auto targetSize = [&] {
        Vec2i size;
        // The target is looked at on the render thread, and size is filled in by reference before
        // it is returned. If there is no target, size keeps its initial value.
        view.ogl().runOnRenderThread([&] {
            if (const auto target = _3LegacyManipulator::sharedTarget())
                size = {target->getColorBuffer()->getWidth(), target->getColorBuffer()->getHeight()};
            return Result::Ok;
        });
        return size;
    };
    EXPECT_EQ(targetSize(), Size);
    // The surface gets its new size before the view is told of it, and the target is only read
    // again after a frame has been drawn.
    view.surface->resize({320, 200});
    view.ogl().onSize(320, 200, false);
    view.ogl().update(true);
    view.frame();
    EXPECT_EQ(targetSize(), Vec2i(320, 200));
}

// Writes down the thread that destroys it. The atomic is held by reference and has to outlive the
// object.
struct Probed {
    explicit Probed(std::atomic<std::thread::id>& where) : where(where) {}
    ~Probed() { where = std::this_thread::get_id(); }
    std::atomic<std::thread::id>& where;
};

TEST_F(Ghosts, WhatTheyOwnIsDeletedOnTheRenderThread)
{
    // Starts as the id of no thread, so the comparison also fails if the object has not been
    // deleted by then.
    std::atomic<std::thread::id> where;
    RenderThreadDelete deleter(&view.ogl());
    deleter(new Probed(where));
    view.ogl().update(true);
    view.frame();
    EXPECT_EQ(where.load(), view.ogl().getRenderThreadId());
    // A null pointer must be accepted too. The cast gives it the type that a bare nullptr lacks.
    deleter(static_cast<Probed*>(nullptr));
}

} // namespace
} // namespace Yx3d
