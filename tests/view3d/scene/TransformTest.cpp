/*
 * Tests how transform nodes keep their matrix and its inverse, what they do to the draw state, and
 * how they follow objects of the data model. The drawing tests call draw3d and draw3dDone by hand
 * in the nesting order of a traversal and look at the Draw3dInfo in between. Matrices act on row
 * vectors, so in a product the left factor is applied first. The later tests change model objects
 * and check the nodes that observe them, with Yx::SyncAll() where the change arrives later.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "model/DlgBase.h"
#include "support/ViewFixture.h"
#include "view3d/scene/_3ActionDefinition.h"
#include "view3d/scene/_3DataContainer.h"
#include "view3d/scene/_3TrafoCompensationFolder.h"

namespace Yx3d {
namespace {

using Mat4dd = Mat4d<double>;

SmartPtr<_3Transform> transformWith(const Mat4f& matrix)
{
    const auto node = make<_3Transform>();
    node->setTrafoOut(matrix);
    return node;
}

TEST(Transform, TheInverseFollowsEveryWayOfWriting)
{
    const auto node = transformWith(Mat4f::translation({1, 2, 3}));
    EXPECT_EQ(node->getTrafoIn(), Mat4f::translation({-1, -2, -3}));

    // Writes to the data directly, past the node's setters, so the inverse has to notice the
    // change by itself. Powers of two keep the expected values exact.
    node->getTransformData()->set(_3TransformData::Transformation, Mat4f::scaling({2, 4, 8}));
    EXPECT_EQ(node->getTrafoIn(), Mat4f::scaling({0.5f, 0.25f, 0.125f}));

    const Mat4f awkward =
        Mat4f::rotation({1, 2, 3}, 0.7f) * Mat4f::scaling({3, 7, 0.3f}) * Mat4f::translation({5, 6, 7});
    // A given inverse must come back bit for bit, which inverting it twice would not ensure.
    node->setTrafoIn(awkward);
    EXPECT_EQ(node->getTrafoIn(), awkward);
    // The inverse takes the origin to (5,6,7), so the node takes that point back to the origin, up
    // to float rounding.
    EXPECT_LT(node->transform({5, 6, 7}).length(), 1e-4);

    // The limit lies between these two: a squared axis length of 1.001 counts as scaling, 1.0004
    // does not.
    EXPECT_TRUE(hasScaling(Mat4f::scaling({1, 1, std::sqrt(1.001f)})));
    EXPECT_FALSE(hasScaling(Mat4f::scaling({1, 1, std::sqrt(1.0004f)})));
}

TEST(Transform, WithoutItsDataItPlacesNothing)
{
    const auto node = make<_3Transform>();
    // The new container holds no transform data, so the setter below has nothing to write to and
    // drawing pushes no matrix.
    node->setData(make<_3DataContainer>());
    node->setTrafoOut(Mat4f::translation({1, 0, 0}));
    EXPECT_FALSE(node->getDTrafoOut() || node->getDTrafoIn());
    Draw3dInfo info;
    EXPECT_EQ(node->draw3d(info), Visit::Continue);
    EXPECT_TRUE(info.getMatrixStack().empty());
}

TEST(Transform, TheOutermostScalingSwitchesNormalisationForItsOwnViewOnly)
{
    const auto outer = make<_3Transform>(), inner = transformWith(Mat4f::scaling({3, 3, 3}));
    const auto innerElsewhere = Yx::duplicateOf(*inner, CreateType::Shared);
    Draw3dInfo info, otherView;
    outer->draw3d(info);
    // An identity transform leaves the stack alone, and its draw3dDone must then not pop either.
    EXPECT_TRUE(info.getMatrixStack().empty());
    outer->draw3dDone(info);

    outer->getTransformData()->set(_3TransformData::Transformation,
                                   Mat4f::scaling({2, 2, 2}) * Mat4f::translation({1, 0, 0}));
    outer->draw3d(info);
    inner->draw3d(info);
    innerElsewhere->draw3d(otherView);
    // The inner scaling comes first: 1 becomes 3, the outer one makes it 6, and the shift adds 1
    // to x only.
    EXPECT_EQ(info.getMatrixStack().top().transformPoint({1, 1, 1}), Vec3f(7, 6, 6));

    inner->draw3dDone(info);
    innerElsewhere->draw3dDone(otherView);
    // The outer node switched normalisation on, so the end of the inner one must not switch it
    // off. In the other view the duplicate was itself the outermost, and there its end does.
    EXPECT_TRUE(info.normalizationSet());
    EXPECT_FALSE(otherView.normalizationSet());
    outer->draw3dDone(info);
    EXPECT_FALSE(info.normalizationSet());
    EXPECT_TRUE(info.getMatrixStack().empty());
}

TEST(Transform, TheOutermostHighlightLastsForItsSubtree)
{
    const auto outer = make<_3Transform>(), inner = make<_3Transform>();
    outer->setHighlighted(true);
    inner->setHighlighted(true);
    Draw3dInfo info;
    outer->draw3d(info);
    inner->draw3d(info);
    inner->draw3dDone(info);
    // The inner node found the highlight already set, so it must leave it for the outer one to
    // end.
    EXPECT_EQ(info.highlightMode(), Highlight::Look);
    outer->draw3dDone(info);
    EXPECT_EQ(info.highlightMode(), Highlight::None);
}

TEST(Transform, APushLeftOpenDoesNotPopTheParentLater)
{
    const auto parent = transformWith(Mat4f::translation({1, 0, 0})),
               child = transformWith(Mat4f::translation({0, 1, 0}));
    Draw3dInfo info;
    parent->draw3d(info);
    child->draw3d(info);

    // Stands for a traversal that was broken off: both nodes have pushed, and neither has had its
    // draw3dDone.
    info.getMatrixStack().clear();
    child->setVisible(false);
    parent->draw3d(info);
    EXPECT_EQ(child->draw3d(info), Visit::SkipChildren);
    child->draw3dDone(info);
    // The one matrix left is the parent's. Had the child still counted its earlier push as open,
    // its draw3dDone would have popped it.
    EXPECT_EQ(info.getMatrixStack().size(), 1u);
}

/// Takes the place of the real one, which the tests do not load.
class _3DlgTransformProperties : public Yx::DlgBase {
    KW_CLASS(_3DlgTransformProperties, Yx::DlgBase)
public:
    // Static because the test never holds the dialog itself; it gains one entry for each window
    // shown.
    static inline std::vector<bool> shownWithScaling;

    void setObject(SmartPtr<Yx::Object>) override {}
    void setTitle(const String&) override {}
    // Each call sets the flag anew, so it tells only whether the last option was showScaling and
    // on.
    void setOption(std::string_view name, bool on) override { m_scaling = name == "showScaling" && on; }
    void showWindow() override { shownWithScaling.push_back(m_scaling); }

private:
    bool m_scaling = false;
};

TEST_F(OneView, ATransformsDialogOpensOnTheUiThreadAndCannotScaleACamera)
{
    auto& shown = _3DlgTransformProperties::shownWithScaling;
    // The list is shared by the whole program and must be emptied before use.
    shown.clear();
    const auto node = make<_3Transform>();
    // After the join the request has surely been made, so an empty list means that it was put off
    // until the sync.
    std::thread([&] { node->request(Yx::Message::OpenProperties); }).join();
    EXPECT_TRUE(shown.empty());
    Yx::SyncAll();

    // A node that stands for a camera gets its dialog without scaling, hence the false in second
    // place.
    node->setCorrespondingYXObject(view.camera());
    node->request(Yx::Message::OpenProperties);
    EXPECT_EQ(shown, std::vector({true, false}));
}

TEST_F(ModelTest, TransformDataFollowsAPointUnlessAskedNotTo)
{
    const auto point = make<Yx::Object3d>();
    const auto node = make<_3Transform>();
    point->attr(Yx::Object2d::Position).addObserver(node->getTransformData());
    {
        const Yx::AllocMain lock;
        point->set(Yx::Object2d::Position, {1, 2, 3});
        // Read while the lock is still held: the data is updated within set, not after the lock is
        // released.
        EXPECT_EQ(node->getTrafoOut(), Mat4f::translation({1, 2, 3}));
    }
    // The restriction passed along keeps the observer from hearing of this change, so the old
    // position stays.
    point->set(Yx::Object2d::Position, {4, 5, 6}, {.info = make<Yx::InfoNotifyRestriction>()});
    EXPECT_EQ(node->getTrafoOut(), Mat4f::translation({1, 2, 3}));
}

TEST_F(ModelTest, ACompensationFolderUndoesItsObjectsPlacementWhereverThatGoes)
{
    const auto cluster = add(make<Yx::Transform>()), otherCluster = add(make<Yx::Transform>());
    const auto scan = add(make<Yx::Transform>(), cluster);
    scan->setDTrafoOut(Mat4dd::translation({1, 0, 0}));
    const auto folder = _3TrafoCompensationFolder::create(scan);
    EXPECT_EQ(folder->getTrafoOut(), Mat4f::translation({-1, 0, 0}));

    cluster->setDTrafoOut(Mat4dd::translation({0, 2, 0}));
    // The folder holds the inverse of the whole chain: (1,0,0) from the scan and (0,2,0) from its
    // cluster give (-1,-2,0).
    EXPECT_EQ(folder->getTrafoOut(), Mat4f::translation({-1, -2, 0}));

    // The new parent has no offset yet, so the share of the old cluster drops out. From here on
    // the folder must follow otherCluster instead.
    otherCluster->addChild(scan);
    EXPECT_EQ(folder->getTrafoOut(), Mat4f::translation({-1, 0, 0}));
    otherCluster->setDTrafoOut(Mat4dd::translation({0, 0, 3}));
    EXPECT_EQ(folder->getTrafoOut(), Mat4f::translation({-1, 0, -3}));
}

TEST_F(OneView, TheSceneRootKeepsAMapSizedOffsetInDoubles)
{
    // Floats near 5.4 million are 0.5 apart, so the y value would lose its 0.0625; doubles hold
    // all three exactly.
    const Vec3d<double> offset{512345.125, 5412345.0625, 300};
    const Mat4dd turn = Mat4dd::rotation({0, 0, 1}, 0.5);
    {
        const Yx::AllocMain lock;
        model->setDTrafoOut(turn * Mat4dd::translation(offset));
        // Unlike the matrix itself, the scene root lags behind: under the lock it still has no
        // offset.
        EXPECT_EQ(view.scene().getParentTranslation(), Vec3d<double>());
    }
    Yx::SyncAll();
    EXPECT_EQ(view.scene().getParentTranslation(), offset);
    // Only the rotation is left in the float matrix, as the offset is kept apart from it.
    EXPECT_EQ(view.scene().getTrafoOut(), Mat4f(turn));
}

TEST_F(OneView, ALooseTransformTakesThePlaceOfItsChildsParent)
{
    const auto cluster = add(make<Yx::Transform>());
    const auto object = add(make<Yx::Object3d>(), cluster);
    const auto holder = view.addNode(make<_3Transform>());
    const auto node = make<_3Object>();
    node->setCorrespondingYXObject(object);
    holder->addChild(node);
    // The token tells the holder to treat a notification as a change of transform. It watches the
    // cluster, the parent of the object its child stands for, and so takes over that parent's
    // placement.
    cluster->attr(Yx::Transform::Transformation)
        .addObserver(holder, Yx::Priority::Normal, _3ActionDefinition::token(ActionToken::TransformChange));

    cluster->setDTrafoOut(Mat4dd::translation({4, 5, 6}));
    EXPECT_EQ(holder->getTrafoOut(), Mat4f::translation({4, 5, 6}));
}

} // namespace
} // namespace Yx3d
