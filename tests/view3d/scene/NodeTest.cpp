/*
 * These tests check how scene nodes behave as children, parents and copies, and how containers
 * keep track of the nodes that share them. Copies as a view would hold them are made from an
 * aspect and share its containers, which is how the removal of the aspect reaches them.
 * Visibility, child lookup, picking and boxes are checked on small trees built by hand. One test
 * makes copies on a second thread while the first lists them.
 */
#include "Tile.h"
#include "support/ViewFixture.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3StencilClipper.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The copy uses the aspect's containers, not its own. Taking it out of the main tree is what later
// makes it go when the aspect is removed; a plain duplicate stays. An inner node that mirrors
// nothing itself passes no object.
SmartPtr<_3Object> viewCopyOf(const _3Object& aspect, Yx::Object* mirrored = nullptr)
{
    const auto copy = Yx::duplicateOf(aspect, CreateType::Shared);
    copy->setInMainTree(false);
    copy->setCorrespondingYXObject(mirrored);
    return copy;
}

TEST(Node, OnlyItsOwnHidingAlsoHidesItsChildren)
{
    const auto node = make<_3Object>();
    Draw3dInfo info;
    // A node that was never made visible skips its children when drawn, yet drawChildren() is
    // still true, because nobody has hidden it explicitly.
    EXPECT_EQ(node->draw3d(info), Visit::SkipChildren);
    EXPECT_TRUE(node->drawChildren());

    node->setVisible(true);
    EXPECT_TRUE(node->isVisible(info) && node->getVisibleGeometryFlg());
    // This clears both flags, just as hiding would, but must leave drawChildren() alone. Only
    // setVisible(false) below turns that off.
    node->updateVisibilityFlgs(false);
    EXPECT_FALSE(node->getVisibleFlg() || node->getVisibleGeometryFlg());
    EXPECT_TRUE(node->drawChildren());
    node->setVisible(false);
    EXPECT_FALSE(node->drawChildren());
}

TEST(Node, FindsTheChildOfAnObjectWhileChildrenComeAndGo)
{
    const auto parent = make<_3Object>(), aspect = make<_3Object>();
    const auto a = make<Yx::Object>(), b = make<Yx::Object>(), c = make<Yx::Object>();
    const auto nodeA = viewCopyOf(*aspect, a), nodeB = viewCopyOf(*aspect, b);
    parent->addChild(nodeA);
    // Asks for b before its node is there. If the miss were remembered, the same question after
    // the next addChild would get a wrong answer.
    EXPECT_EQ(parent->lookupMatchToChildRef(b), _3Object::NoMatch);
    parent->addChild(nodeB);
    EXPECT_EQ(parent->lookupMatchToChildRef(b), 1u);

    // The node of b moves from index 1 to 0 and the node of c takes index 1. An index kept from
    // before would now lead to the wrong child.
    nodeA->remove();
    parent->addChild(viewCopyOf(*aspect, c));
    EXPECT_EQ(parent->lookupMatchToChildRef(a), _3Object::NoMatch);
    EXPECT_EQ(parent->lookupMatchToChildRef(c), 1u);

    // No child is added or removed here, but the lookup has to follow the new object all the same.
    nodeB->setCorrespondingYXObject(a);
    EXPECT_EQ(parent->lookupMatchToChildRef(a), 0u);
    EXPECT_EQ(parent->lookupMatchToChildRef(b), _3Object::NoMatch);
}

TEST(Node, AnInnerNodeStandsForWhatItsParentMirrors)
{
    const auto object = make<Yx::Object>();
    object->setName("Pillar");
    const auto aspect = make<_3Object>();
    const auto outer = viewCopyOf(*aspect, object), inner = viewCopyOf(*aspect);
    outer->addChild(inner);

    EXPECT_EQ(inner->getDisplayName(), "Pillar");
    // The inner node mirrors no object, so a hit on it counts for its parent, whose object also
    // gave it the name above.
    EXPECT_EQ(inner->matchPickResult(inner, 0), outer);
    EXPECT_EQ(outer->matchPickResult(outer, 0), outer);
    // Asked about a node other than itself, the outer node has no match to offer, even when that
    // node is its child.
    EXPECT_EQ(outer->matchPickResult(inner, 0), nullptr);
}

TEST(Node, BoxesTakeInTheDescendants)
{
    const auto outer = make<_3Transform>(), inner = make<_3Transform>();
    outer->setTrafoOut(Mat4f::translation({100, 0, 0}));
    inner->setTrafoOut(Mat4f::scaling({2, 3, 1}));
    outer->addChild(inner);
    // Without any geometry the local box is empty, while the total box falls back to a cube from
    // -1 to 1. The translation by 100 does not move that cube.
    EXPECT_TRUE(outer->getLocalBBox().isEmpty());
    EXPECT_EQ(outer->getTotalBBox(), Yx::Box({-1, -1, -1}, {1, 1, 1}));

    inner->addChild(TileNode::create());
    // The tile reaches from 0 to 2, which the inner scaling by 2 and 3 turns into 4 and 6. The
    // outer node's own translation shows only in the total box, as 100 to 104.
    EXPECT_EQ(outer->getLocalBBox(), Yx::Box({0, 0, 0}, {4, 6, 0}));
    EXPECT_EQ(outer->getTotalBBox(nullptr, false), Yx::Box({100, 0, 0}, {104, 6, 0}));
}

TEST(Node, LeavesWithItsReferenceObject)
{
    struct Referrer : _3Object {
        // Every object but the node itself counts as a reference here, so the two objects below
        // differ only in that one was taken off the list again.
        bool isRefObject(const Yx::Object* object) const override { return object != this; }
    };
    const auto parent = make<_3Object>();
    const auto node = make<Referrer>();
    const auto kept = make<Yx::Object>(), dropped = make<Yx::Object>();
    parent->addChild(node);
    node->addRefObject(kept);
    node->addRefObject(dropped);
    node->rmRefObject(dropped);

    dropped->remove();
    EXPECT_EQ(node->getParent(), parent);
    kept->remove();
    EXPECT_EQ(node->getParent(), nullptr);
}

TEST(Node, TheSelectedLookIsATintedCopy)
{
    const auto node = make<_3Object>();
    EXPECT_EQ(node->setSelectionAppearance(nullptr), nullptr);

    const auto plain = _3Appearance::withColor({1, 1, 0});
    plain->setZBufMode(ZBufMode::Always);
    const auto tinted = node->setSelectionAppearance(plain);
    // Green falls to 0.825 and blue rises from 0 to 3.5. The result is not cut off at 1.
    EXPECT_LT((tinted->getMaterial()->getDiffuseColor() - Vec3f(1, 0.825f, 3.5f)).length(), 1e-6);
    EXPECT_EQ(tinted->getZBufMode(), ZBufMode::Always);
    // The given appearance may be in use elsewhere, so its material must not take on the tint. The
    // texture below is likewise replaced by one that is not identical.
    EXPECT_EQ(plain->getMaterial()->getDiffuseColor(), Vec3f(1, 1, 0));

    const auto textured = make<_3Appearance>();
    textured->setTexture(make<_3Texture>());
    const auto brightened = node->setSelectionAppearance(textured);
    ASSERT_TRUE(brightened->getTexture());
    EXPECT_FALSE(brightened->getTexture()->isIdentical(textured->getTexture()));
}

TEST(Containers, ListEachNodeThatUsesThemOnce)
{
    const auto aspect = TileNode::create();
    EXPECT_THAT(aspect->extractSharedObjects(), IsEmpty());

    const auto attributes = make<_3AttrContainer>();
    aspect->data()->setAttributes(attributes);
    // setAttributes() has already entered this host, so it is now in the list twice. The nodes
    // must still be named once.
    attributes->addHost(aspect->data());
    auto copy = viewCopyOf(*aspect);
    EXPECT_THAT(attributes->extractSharedObjects(), ElementsAre(aspect.get(), copy.get()));
    EXPECT_THAT(aspect->extractSharedObjects(), ElementsAre(copy.get()));

    copy.reset();
    // Takes back only the additional entry. The one made by setAttributes() keeps the aspect in
    // the list.
    EXPECT_TRUE(attributes->rmHost(aspect->data()));
    EXPECT_THAT(attributes->extractSharedObjects(), ElementsAre(aspect.get()));
    EXPECT_TRUE(_3GeoContainer::isGeometryOfLitObject(aspect->getGeometry()));
    EXPECT_FALSE(_3GeoContainer::isGeometryOfTexturedObject(aspect->getGeometry()));
}

TEST(Containers, RemovingAnAspectTakesItsCopiesAlong)
{
    const auto aspect = TileNode::create();
    aspect->attr(Yx::Object::ActionAttr).addObserver(aspect->data());
    const auto sharing = viewCopyOf(*aspect), dependent = viewCopyOf(*aspect);
    // The same kind of duplicate, but without the settings of viewCopyOf, so it must survive the
    // removal of the aspect.
    const auto inModel = Yx::duplicateOf(*aspect, CreateType::Shared);
    // Gives this copy a geometry of its own but leaves it the shared appearance. That one shared
    // container is enough to list it among the others and to remove it with the aspect.
    ASSERT_TRUE(aspect->createViewDependentContainerData(*dependent));
    EXPECT_NE(dependent->getGeometry(), aspect->getGeometry());
    EXPECT_EQ(dependent->getAppearance(), aspect->getAppearance());
    EXPECT_THAT(dependent->extractSharedObjects(), ElementsAre(aspect.get(), sharing.get(), inModel.get()));

    const auto parent = make<_3Object>();
    parent->addChildren({sharing, dependent, inModel});
    aspect->remove();
    EXPECT_THAT(parent->getChildren(), ElementsAre(inModel.get()));
}

TEST(Containers, NeverHandOutADyingHost)
{
    const auto aspect = TileNode::create();
    // Each copy dies as soon as it is made, so nodes keep coming and going while the loop below
    // lists them. The thread is declared after the aspect, and its destructor asks it to stop and
    // waits for it. It therefore ends before the aspect goes, even when an assertion leaves the
    // test early.
    std::jthread copier([&](std::stop_token stop) {
        while (!stop.stop_requested())
            viewCopyOf(*aspect);
    });
    for (int round = 0; round < 20'000; ++round) {
        // Both checks are aimed at a node caught in the middle of its destruction.
        for (const auto& node : aspect->getAppearance()->extractSharedObjects())
            ASSERT_TRUE(!node->isBeingDestroyed() && isA<TileNode>(node));
    }
}

TEST(StencilClipper, ItsBoxSkipsIndicesWithoutAVertex)
{
    const auto clipper = make<_3StencilClipper>();
    EXPECT_TRUE(clipper->getBBox().isEmpty());

    const auto container = make<_3GeoContainer>();
    container->setGeometry(makeSquare());
    // Of the four vertices 0 to 3, index 4 is the first beyond the end and 0xFFFFFFFF is the
    // largest possible. Only 1 and 2 are left, (2, 0, 0) and (2, 2, 0), which make a box without
    // width.
    container->getGeometry()->setIndexBuffer(_3BufferItem::from(std::vector<uint32_t>{4, 1, 2, 0xFFFFFFFF}));
    clipper->setData(container);
    EXPECT_EQ(clipper->getBBox(), Yx::Box({2, 0, 0}, {2, 2, 0}));
}

TEST_F(ModelTest, AManipulatorKeepsItsHistory)
{
    const auto node = make<_3Transform>();
    const auto manipulator = node->getManipulatorCustom();
    ASSERT_TRUE(manipulator);
    // Searches the manipulator again at each call, so the later check sees what it holds by then.
    const auto undoList = [&] {
        return manipulator->findAttribute<std::vector<Mat4d<double>>>(Yx::AttrStrings::key(Yx::Message::TrafoUndo));
    };
    undoList()->setValue({Mat4d<double>()});

    // Asking again must give the same manipulator with its one entry. Only after
    // removeManipulator() is a new one made.
    EXPECT_EQ(node->getManipulator(), manipulator);
    EXPECT_EQ(undoList()->get().size(), 1u);
    node->removeManipulator();
    EXPECT_NE(node->getManipulatorCustom(), manipulator);
}

} // namespace
} // namespace Yx3d
