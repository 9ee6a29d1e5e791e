/*
 * Changes a model and checks that two open views follow, both in their trees of nodes and in their
 * pictures. The tests edit model objects, then find a view's node with nodeOf or read pixels with
 * colorAt and frame. Several make their edits while holding the model's lock or one view's lock. A
 * view that cannot be updated at once must then stay as it was, and catch up after the release
 * without losing or doubling a node.
 */
#include "Tile.h"
#include "model/ClippingBox.h"
#include "model/Models.h"
#include "model/Shapes.h"
#include "support/ProbeNodes.h"
#include "support/ViewFixture.h"

#include <gmock/gmock.h>
#include <latch>

namespace Yx3d {
namespace {

using Yx::Message;

class ChangePropagation : public TwoViews {
protected:
    static constexpr Vec3f TileCentre{1, 1, 0};

    ChangePropagation()
    {
        // Both cameras aim at TileCentre from different places, so that point is in the middle of
        // each picture.
        left.lookAt({1, 0, 8}, {1, 1, 0});
        right.lookAt({1, -4, 7}, {1, 1, 0});
    }

    int viewsShowing(const Vec3f& point) const
    {
        // Adds two truth values: 0, 1 or 2 views whose pixel there is not black. It relies on a
        // black background, so a point where nothing is drawn counts as unseen.
        return !isBlack(left.colorAt(point)) + !isBlack(right.colorAt(point));
    }
    // Direct children, and of the left view's node only. The object must have a node there.
    size_t numNodesBelow(const Yx::Object* object) const { return left.nodeOf(object)->getNumChildren(); }

    const SmartPtr<Yx::Transform> folder = add(make<Yx::Transform>());
};

TEST_F(ChangePropagation, BothPicturesFollowAnObjectThroughItsLife)
{
    ASSERT_EQ(viewsShowing(TileCentre), 0);
    const auto tile = add(Tile::create(), folder);
    EXPECT_EQ(viewsShowing(TileCentre), 2);
    EXPECT_EQ(left.nodeOf(tile)->getAppearance(), right.nodeOf(tile)->getAppearance());

    tile->request(Message::Hide);
    EXPECT_EQ(viewsShowing(TileCentre), 0);
    tile->request(Message::Show);
    EXPECT_EQ(viewsShowing(TileCentre), 2);

    const Yx::Frame plainLeft = left.frame(), plainRight = right.frame();
    model->setSelection({tile});
    EXPECT_GT(countDifferences(left.frame(), plainLeft), 0u);
    EXPECT_GT(countDifferences(right.frame(), plainRight), 0u);
    model->setSelection({});
    EXPECT_EQ(countDifferences(left.frame(), plainLeft), 0u);

    // The tile hangs below the folder, so its centre moves along from (1, 1, 0) to (4, 1, 0).
    folder->setDTrafoOut(Mat4d<double>::translation({3, 0, 0}));
    EXPECT_EQ(viewsShowing(TileCentre), 0);
    EXPECT_EQ(viewsShowing({4, 1, 0}), 2);

    tile->remove();
    EXPECT_EQ(viewsShowing({4, 1, 0}), 0);
}

TEST_F(ChangePropagation, APlaneAndItsNameReachBothPictures)
{
    const int layer = context->getLayerManager().addLayer("Planes");
    for (const TestView* view : {&left, &right})
        view->host->getVisibilityManager()->setNameVisibility(layer, true);
    const Yx::Frame empty = left.frame();
    Yx::Frame lastLeft = empty, lastRight = right.frame();
    // Each call compares with the pictures of the call before and keeps the new ones, so a step
    // between two calls is judged alone. Both views are captured before the comparison, since &&
    // could otherwise skip the right one and leave it a step behind.
    const auto bothChanged = [&] {
        const Yx::Frame oldLeft = std::exchange(lastLeft, left.frame());
        const Yx::Frame oldRight = std::exchange(lastRight, right.frame());
        return countDifferences(oldLeft, lastLeft) > 0 && countDifferences(oldRight, lastRight) > 0;
    };

    const auto plane = make<Yx::Plane>();
    plane->setLayer(layer);
    add(plane);
    EXPECT_TRUE(bothChanged());
    EXPECT_EQ(left.nodeOf(plane)->getAppearance(), right.nodeOf(plane)->getAppearance());
    model->setSelection({plane});
    EXPECT_TRUE(bothChanged());
    plane->setName("Floor");
    EXPECT_TRUE(bothChanged());
    plane->setLayer(Yx::ObjName::Models);
    EXPECT_TRUE(bothChanged());
    plane->remove();
    EXPECT_TRUE(bothChanged());
    EXPECT_EQ(countDifferences(lastLeft, empty), 0u);
}

TEST_F(ChangePropagation, TheChildrenOfAShapeStayTogetherBelowItsGeometry)
{
    const auto pipe = make<Yx::Pipe>();
    // One tile joins before the pipe is in the model, the other after. Both must end up below the
    // pipe's geometry node, which is the single child of the pipe's own node.
    const auto early = add(Tile::create(), pipe);
    add(pipe);
    const auto late = add(Tile::create(), pipe);
    const auto geometry = left.nodeOf(pipe)->getChild(0);
    EXPECT_EQ(numNodesBelow(pipe), 1u);
    EXPECT_EQ(geometry->getNumChildren(), 2u);

    pipe->rmChild(early);
    EXPECT_FALSE(left.nodeOf(early));
    EXPECT_EQ(left.nodeOf(late)->getParent(), geometry);
}

TEST_F(ChangePropagation, EachViewHasItsOwnLayers)
{
    const int layer = context->getLayerManager().addLayer("Tiles"), hidden = context->getLayerManager().addLayer("Off");
    const auto tile = Tile::create();
    tile->setLayer(layer);
    add(tile);
    for (const TestView* view : {&left, &right})
        view->host->getVisibilityManager()->setVisibility(hidden, false);

    left.host->getVisibilityManager()->setVisibility(layer, false);
    left.host->refresh();
    EXPECT_TRUE(isBlack(left.colorAt(TileCentre)));
    EXPECT_FALSE(isBlack(right.colorAt(TileCentre)));

    // The left view was black here already; now the right one must lose the tile too.
    tile->setLayer(hidden);
    EXPECT_EQ(viewsShowing(TileCentre), 0);
}

TEST_F(ChangePropagation, ChangesUnderTheModelLockArriveLaterAndOnce)
{
    const auto node = left.nodeOf(folder);
    const size_t queuedBefore = countLogged("to thread queue.");
    {
        const Yx::AllocMain lock;
        // Fifty additions must share one or two queued updates rather than queue fifty.
        for (int count = 0; count < 50; ++count)
            add(Tile::create(), folder);
        EXPECT_EQ(node->getNumChildren(), 0u);
        // The first run may have started, and be waiting for the lock.
        EXPECT_THAT(countLogged("to thread queue.") - queuedBefore, testing::AnyOf(1u, 2u));

        folder->setDTrafoOut(Mat4d<double>::translation({3, 0, 0}));
        EXPECT_EQ(node->getDTrafoOut(), Mat4d<double>());
    }
    // The braces have released the lock. Exactly 50 means that no tile is missing and none was
    // added twice.
    EXPECT_EQ(numNodesBelow(folder), 50u);
    EXPECT_EQ(viewsShowing({4, 1, 0}), 2);
}

TEST_F(ChangePropagation, UnderOneViewsLockTheOtherFollowsLater)
{
    const auto leftNode = left.nodeOf(folder), rightNode = right.nodeOf(folder);
    {
        // Under the left view's write lock this thread updates the left nodes at once, while the
        // right view has to wait until the braces end.
        const AllocScene lock(&left.ogl(), AllocScene::getWriteContext());
        add(Tile::create(), folder);
        EXPECT_EQ(leftNode->getNumChildren(), 1u);
        EXPECT_EQ(rightNode->getNumChildren(), 0u);
    }
    EXPECT_EQ(viewsShowing(TileCentre), 2);
    // The update that serves the right view must not add the tile to the left a second time.
    EXPECT_EQ(leftNode->getNumChildren(), 1u);
}

TEST_F(ChangePropagation, NeighboursLeaveTogetherAndTheViewsOwnNodesStay)
{
    const Yx::ObjectList tiles{Tile::create(), Tile::create(), Tile::create(), Tile::create()};
    folder->addChildren(tiles);
    // A node with no model object behind it; updates of the folder must leave it alone.
    left.nodeOf(folder)->addChild(make<_3Object>());
    {
        const Yx::AllocMain lock;
        folder->rmChild(tiles[0]);
        folder->rmChild(tiles[1]);
        // Adding the tile to another parent takes it out of the folder too. Of four tiles and one
        // extra node, 5 - 3 = 2 stay there.
        model->addChild(tiles[2]);
    }
    EXPECT_EQ(numNodesBelow(folder), 2u);
    EXPECT_EQ(left.nodeOf(tiles[2])->getParent(), left.nodeOf(model));
    EXPECT_EQ(left.nodeOf(tiles[3])->getParent(), left.nodeOf(folder));
}

TEST_F(ChangePropagation, AnObjectThatLeavesAndReturnsUnderOneLockIsShownAgain)
{
    const auto tile = add(Tile::create(), folder);
    std::latch changesMade(1);
    // Keeps the model thread waiting, so that what is queued behind it runs only after the tile
    // has left and come back. The latch is captured by reference and must be released before the
    // test ends.
    Yx::postToModelThread([&] { changesMade.wait(); });
    {
        const Yx::AllocMain lock;
        add(make<Yx::Transform>(), folder);
        tile->remove();
        add(tile, folder);
    }
    changesMade.count_down();
    EXPECT_EQ(numNodesBelow(folder), 2u);
    EXPECT_EQ(viewsShowing(TileCentre), 2);
}

TEST_F(ChangePropagation, WhatLiesInAGroupWithoutANodeIsNeitherDoubledNorLost)
{
    const auto group = make<Yx::Object>();
    // The group gets no node, so its tile hangs straight below the folder's node: that tile and
    // the sibling make 2.
    group->addChild(Tile::create());
    add(group, folder);
    const auto sibling = add(Tile::create(), folder);
    EXPECT_EQ(numNodesBelow(folder), 2u);
    sibling->remove();
    EXPECT_EQ(numNodesBelow(folder), 1u);
    group->remove();
    EXPECT_EQ(numNodesBelow(folder), 0u);
}

TEST_F(ChangePropagation, TheLastSelectionCountsUnderAnyLock)
{
    const auto tile = add(Tile::create());
    {
        const Yx::AllocMain lock;
        model->setSelection({tile});
        // Replaces the selection before the lock is released, so the tile must not stay
        // highlighted from the first one.
        model->setSelection({folder});
    }
    EXPECT_FALSE(left.nodeOf(tile)->isHighlighted());
    EXPECT_TRUE(left.nodeOf(folder)->isHighlighted());
}

TEST_F(ChangePropagation, AViewThatOpensShowsTheSelectionAndSelectsNothingAgain)
{
    // Stands for another thread that deselects everything whenever the tile is said to be selected.
    struct Deselector : Yx::Observer {
        Yx::ExecReturn changedNotify(const Yx::Notification& change) override
        {
            if (change.message == Message::Selected)
                Yx::Models::theRoot()->setSelection({});
            return Yx::ExecReturn::Done;
        }
    };
    const auto tile = add(Tile::create(), folder);
    // Selected before the observer is added, which would otherwise undo this very selection.
    model->setSelection({tile});
    const auto deselector = make<Deselector>();
    tile->attr(Yx::Object::MessageAttr).addObserver(deselector, Yx::Priority::First);

    TestView third({64, 48});
    const bool selected = !model->getSelectionList().empty();
    EXPECT_TRUE(selected) << "the tile was told again";
    for (const TestView* view : {&left, &right, &third})
        EXPECT_EQ(view->nodeOf(tile)->isHighlighted(), selected);
}

TEST_F(ChangePropagation, OfTheSpecialObjectsAQuickViewGetsOnlyMeasurements)
{
    const TestView quick({64, 48}, Yx::ViewerRole::QuickView);
    mirrorAs<Yx::MeasureObject, _3Transform>();
    mirrorAs<Yx::DocumentationObject, _3Transform>();
    mirrorAs<Yx::LayoutPlan, _3Transform>();
    for (const auto& object :
         Yx::ObjectList{make<Yx::ClippingBox>(), make<Yx::DocumentationObject>(), make<Yx::LayoutPlan>()}) {
        add(object, folder);
        EXPECT_TRUE(left.nodeOf(object) && !quick.nodeOf(object)) << object->getDisplayName();
    }
    EXPECT_TRUE(quick.nodeOf(add(make<Yx::MeasureObject>(), folder)));
    EXPECT_TRUE(quick.nodeOf(add(Tile::create(), folder)));
}

TEST_F(ChangePropagation, ChangesFromSeveralThreadsLeaveBothViewsLikeTheModel)
{
    // Each thread leaves the tiles of its 20 even rounds, hence 3 * 20 = 60 nodes. The last move
    // of any thread is that of round 39, so whichever finishes last, x ends at 0.39.
    const auto churn = [&](bool underLock) {
        for (int round = 0; round < 40; ++round) {
            Yx::AllocMain lock;
            if (!underLock)
                lock.release();
            const auto tile = add(Tile::create(), folder);
            folder->setDTrafoOut(Mat4d<double>::translation({round * 0.01, 0, 0}));
            if (round % 2)
                tile->remove();
        }
    };
    {
        // The threads join at the closing brace, before the views are read.
        const std::jthread first(churn, true), second(churn, false), third(churn, false);
    }
    for (const TestView* view : {&left, &right}) {
        EXPECT_EQ(view->nodeOf(folder)->getNumChildren(), 60u);
        EXPECT_FLOAT_EQ(float(view->nodeOf(folder)->getDTrafoOut()->getTranslation().x), 0.39f);
    }
}

} // namespace
} // namespace Yx3d
