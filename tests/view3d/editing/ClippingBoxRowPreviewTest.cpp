// The preview of a row of clipping boxes, and the boxes that the row then makes.

#include "view3d/editing/ClippingBoxRowPreview.h"
#include "model/ClippingBox.h"
#include "support/ViewFixture.h"
#include "view3d/shapes/_3ClippingBox.h"

namespace Yx3d {
namespace {

using Matrix = Mat4d<double>;

// Puts one box into the clipping box folder of the model and the view, stretched to twice its size
// along z, so that a mix-up of axes shows in the extents and spacings the tests check.
class ClippingBoxRowInView : public OneView {
protected:
    ClippingBoxRowInView()
    {
        view.lookAt({0, -20, 0});
        view.host->makeActive();
        box->setName("Cut");
        box->setDTrafoOut(Matrix::scaling({1, 1, 2}));
        add(box, folder.get());
    }

    /// The red of a preview, as opposed to the blue of a box that clips.
    bool showsRedAt(const Vec3f& point) const
    {
        const Rgba8 color = view.colorAt(point);
        // The margin of 5 keeps a grey or nearly neutral pixel from counting as red.
        return color.r > color.b + 5;
    }

    SmartPtr<Yx::Transform> folder = model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true);
    SmartPtr<Yx::ClippingBox> box = make<Yx::ClippingBox>();
};

TEST_F(ClippingBoxRowInView, TheBoxesOfTheRowShowWhereTheRowWillMakeThem)
{
    EXPECT_DOUBLE_EQ(extentOfClippingBoxAlong(*box, {0, 0, 1}), 2);
    EXPECT_DOUBLE_EQ(extentOfClippingBoxAlong(*box, {1, 0, 0}), 1);
    // Sign 3 makes the row run both ways, so number 2 gives four boxes; a distance of 2.2 against
    // an extent of 2 leaves gaps of 0.2.
    const ClippingBoxRow row{.axis = {0, 0, 1}, .sign = 3, .number = 2, .originDistance = 2.2};
    ClippingBoxRowPreview preview;
    preview.show(box, row);
    const auto& shown = preview.getBoxes();
    // Has to stop the test on failure, since the loop below indexes zs by the position in shown.
    ASSERT_EQ(shown.size(), 4u);
    // The negative side comes first, each side counted outwards from the box.
    const double zs[] = {-2.2, -4.4, 2.2, 4.4};
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_NEAR(shown[i]->getDTrafoOut()->getTranslation().z, zs[i], 1e-9);
    EXPECT_TRUE(showsRedAt({0, 0, 2.2f}));
    EXPECT_TRUE(showsRedAt({0, 0, -2.2f}));
    // The box itself, in the view and in the model, stays where it was.
    EXPECT_EQ(*box->getDTrafoOut(), Matrix::scaling({1, 1, 2}));
    EXPECT_EQ(*view.nodeOf(box)->getDTrafoOut(), Matrix::scaling({1, 1, 2}));
    EXPECT_FALSE(showsRedAt({0, 0, 0}));

    const auto made = box->createClippingBoxesAlongAxis("Row", row.number, row.axis, row.sign, row.originDistance);
    ASSERT_TRUE(made);
    const auto boxes = made->getChildren();
    ASSERT_EQ(boxes.size(), shown.size());
    // The made boxes sit below a new parent, so their transforms are taken relative to the folder
    // before comparing, pair by pair in the same order.
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->calcTrafoTo(folder.get()), *shown[i]->getDTrafoOut());
}

TEST_F(ClippingBoxRowInView, ANewRowTakesThePlaceOfTheOldAndRemovingLeavesNone)
{
    ClippingBoxRowPreview preview;
    preview.show(box, {.sign = 1, .number = 2, .originDistance = 2.2});
    ASSERT_EQ(preview.getBoxes().size(), 2u);
    // Only the second box, from 3.4 to 5.4, covers 4.4; the first ends at 3.2.
    EXPECT_TRUE(showsRedAt({0, 0, 4.4f}));
    preview.show(box, {.sign = 1, .number = 1, .originDistance = 2.2});
    EXPECT_EQ(preview.getBoxes().size(), 1u);
    EXPECT_FALSE(showsRedAt({0, 0, 4.4f}));
    // One shape for the box itself and one for the new row; a leftover old row would make it four.
    EXPECT_EQ(view.scene().collect<_3ClippingBox>().size(), 2u);
    preview.remove();
    EXPECT_EQ(view.scene().collect<_3ClippingBox>().size(), 1u);
    EXPECT_FALSE(showsRedAt({0, 0, 2.2f}));
}

} // namespace
} // namespace Yx3d
