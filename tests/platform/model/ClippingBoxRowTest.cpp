// Rows of clipping boxes along one of a box's own axes.

#include "model/ClippingBox.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"

#include <gtest/gtest.h>

#include <numbers>

namespace Yx {
namespace {

constexpr double Tolerance = 1e-12;

void expectNear(const Vec3d<double>& actual, const Vec3d<double>& expected)
{
    EXPECT_NEAR(actual.x, expected.x, Tolerance);
    EXPECT_NEAR(actual.y, expected.y, Tolerance);
    EXPECT_NEAR(actual.z, expected.z, Tolerance);
}

/// A box 1 x 1 x 2 m, turned 90 degrees about x, at (1, 2, 3): its own z axis points along -y of the folder.
Mat4d<double> tallTurnedBox()
{
    // The factors act from left to right: stretch, turn, then move. Each of the first three rows
    // is thus one of the box's own axes at full length, row 2 being (0, -2, 0), and the
    // translation stays (1, 2, 3) because it comes last.
    return Mat4d<double>::scaling({1, 1, 2}) * Mat4d<double>::rotation({1, 0, 0}, std::numbers::pi / 2) *
           Mat4d<double>::translation({1, 2, 3});
}

TEST(ClippingBoxRow, TheNthBoxMovesAlongTheBoxsOwnAxisAndKeepsItsShape)
{
    const Mat4d<double> box = tallTurnedBox();
    struct Case {
        int n;
        Vec3d<double> direction;
        Vec3d<double> origin;
    };
    // The step of 2.5 is a plain distance, not a multiple of the box's size: n = 1 along z ends at
    // y = 2 - 2.5 = -0.5, although the box is 2 m long that way. With the direction reversed, n =
    // 2 gives y = 2 + 5 = 7.
    for (const Case& c : {Case{1, {0, 0, 1}, {1, 2 - 2.5, 3}}, Case{3, {0, 0, 1}, {1, 2 - 7.5, 3}},
                          Case{2, {0, 0, -1}, {1, 2 + 5, 3}}, Case{1, {1, 0, 0}, {3.5, 2, 3}}}) {
        const Mat4d<double> nth = ClippingBox::calcTrafoForNthSlice(box, c.n, c.direction, 2.5);
        expectNear(nth.getTranslation(), c.origin);
        for (size_t row = 0; row < 3; ++row)
            expectNear(nth.getRow(row), box.getRow(row));
    }
}

class ClippingBoxRowInModel : public testing::Test {
protected:
    ClippingBoxRowInModel()
    {
        context->makeCurrent();
        box->setName("Box");
        box->setDTrafoOut(tallTurnedBox());
        folder->addChild(box);
    }
    ~ClippingBoxRowInModel() override
    {
        SyncAll();
        Models::the()->rmContext(context->getId());
    }

    // Members are initialised in this order, so context has to stand before root and folder, which
    // are taken from it.
    SmartPtr<ModelContext> context = Models::the()->newContext();
    SmartPtr<RootObject> root = context->root();
    SmartPtr<Transform> folder = root->getSpecialFolder(ObjName::ClippingBoxes, true);
    SmartPtr<ClippingBox> box = make<ClippingBox>();
};

TEST_F(ClippingBoxRowInModel, BoxesGoIntoANewGroupInTheBoxsFolderNegativeOnesFirst)
{
    const auto group =
        box->createClippingBoxesAlongAxis("Row", 2, {0, 0, 1}, ClippingBox::Positive | ClippingBox::Negative, 2.2);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getParent(), folder.get());
    EXPECT_EQ(group->getName(), "Row");
    const auto made = group->getChildren();
    // Has to end the test on failure, as the loop below indexes the four entries of ys by the
    // number of boxes.
    ASSERT_EQ(made.size(), 4u);
    // The box's z points along -y, so the negative boxes lie at larger y: 4.2 and 6.4, then -0.2
    // and -2.4 for the positive ones. On each side the nearest comes first.
    const double ys[] = {2 + 2.2, 2 + 4.4, 2 - 2.2, 2 - 4.4};
    for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_TRUE(isA<ClippingBox>(made[i].get()));
        // Measured up to the folder, so a transformation of the group would count too.
        const Mat4d<double> placed = made[i]->calcTrafoTo(folder.get());
        expectNear(placed.getTranslation(), {1, ys[i], 3});
        expectNear(placed.getRow(2), box->getDTrafoOut()->getRow(2));
    }
    EXPECT_EQ(made[0]->getName(), "Box -1");
    EXPECT_EQ(made[3]->getName(), "Box +2");
    EXPECT_EQ(box->getParent(), folder.get());
}

TEST_F(ClippingBoxRowInModel, NoNumberOrNoDirectionMakesNothing)
{
    EXPECT_FALSE(box->createClippingBoxesAlongAxis("Row", 0, {0, 0, 1}, ClippingBox::Positive, 1));
    EXPECT_FALSE(box->createClippingBoxesAlongAxis("Row", 2, {0, 0, 1}, 0, 1));
    // The one child is the fixture's own box, so no empty group is left behind.
    EXPECT_EQ(folder->getNumChildren(), 1u);
}

} // namespace
} // namespace Yx
