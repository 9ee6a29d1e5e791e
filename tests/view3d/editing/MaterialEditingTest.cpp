// What the material dialog does to the appearances of a node and of the nodes below it.

#include "view3d/editing/MaterialEditing.h"
#include "Renderer3D/RenderModes.h"
#include "model/Shapes.h"
#include "support/ViewFixture.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {
namespace {

using Mode = MaterialApplyMode;
using Value = MaterialEditing::Value;

// Puts spheres into a view that looks from (0, -20, 0) towards them, so that a test can compare
// the values in an appearance with the colour that is really drawn.
class MaterialEditingInView : public OneView {
protected:
    MaterialEditingInView() { view.lookAt({0, -20, 0}); }

    SmartPtr<Yx::Sphere> sphereAt(const Vec3d<double>& centre, Yx::Object* parent = nullptr)
    {
        auto sphere = make<Yx::Sphere>();
        sphere->set(Yx::Sphere::Position, centre);
        return add(sphere, parent);
    }

    /// The node below `node` that draws, which is where the appearance is.
    static SmartPtr<_3Object> drawing(const SmartPtr<_3Object>& node)
    {
        for (const auto& below : node->collect<_3Object>()) {
            if (below->getAppearance())
                return below;
        }
        // The failure is recorded and the node itself returned, so the caller gets an object and
        // not a null pointer.
        ADD_FAILURE() << "nothing draws";
        return node;
    }

    // Runs the change while holding the view's lock for writing, so that no frame reads the nodes
    // meanwhile. The lock is released when the function returns.
    template <class Change>
    void change(Change&& change)
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        change();
    }

    // Gives every value the same mode, as a starting point from which a test then changes the
    // modes it is about.
    static MaterialEditing::Controls allModes(Mode mode)
    {
        MaterialEditing::Controls controls;
        controls.modes.fill(mode);
        controls.modesShown = true;
        return controls;
    }
};

// Red has to lead both other channels by more than 60 steps, so that a grey or a slightly tinted
// shade does not pass: (200, 130, 130) is reddish, (200, 150, 130) is not.
bool isReddish(Rgba8 color)
{
    return color.r > color.g + 60 && color.r > color.b + 60;
}

TEST_F(MaterialEditingInView, OneNodeShowsItsValuesAndANewBaseColourAtOnceThenKeepsItInItsOwnAppearance)
{
    const auto node = view.nodeOf(sphereAt({}));
    const SmartPtr<_3Appearance> former = drawing(node)->getAppearance();
    // The fraction tells cutting from rounding: 40.7 is shown as 40, where rounding would show 41.
    former->getMaterial()->setShininess(40.7);
    former->getMaterial()->setAmbientIntensity(0.25);
    ASSERT_FALSE(isReddish(view.colorAt({0, 0, 0})));
    {
        // The block sets the lifetime of the editing. While it lives the node draws with a copy,
        // and its destructor puts the former appearance back, which is checked after the block.
        MaterialEditing editing(node);
        ASSERT_TRUE(editing.isSingle());
        EXPECT_NE(drawing(node)->getAppearance(), former.get());
        EXPECT_EQ(editing.getShownShininess(), 40);
        EXPECT_EQ(editing.getShownAmbientPercent(), 25);
        editing.showWorkColors();
        const Vec3f diffuse = former->getMaterial()->getDiffuseColor();
        EXPECT_EQ(editing.getSwatch(Value::Diffuse)->r, MaterialEditing::toByte(diffuse.x));

        EXPECT_TRUE(editing.pickColor(Value::Diffuse, Rgb8{255, 0, 0}));
        // Shininess, transparency and ambient repeat what is shown already, so the picked colour
        // is the one difference that apply can report.
        MaterialEditing::Controls controls{.shininess = 40, .transparencyPercent = 0, .ambientPercent = 25};
        EXPECT_TRUE(editing.apply(controls));
        EXPECT_TRUE(isReddish(view.colorAt({0, 0, 0})));
        // Without a local material the former appearance takes the change as well.
        EXPECT_EQ(former->getMaterial()->getDiffuseColor(), Vec3f(1, 0, 0));
        EXPECT_FALSE(editing.apply(controls)) << "nothing changed since";
    }
    // The same object is back, and it is still red because apply had written the colour into it
    // too.
    EXPECT_EQ(drawing(node)->getAppearance(), former.get());
    EXPECT_TRUE(isReddish(view.colorAt({0, 0, 0})));
}

TEST_F(MaterialEditingInView, AGroupStartsOnDontApplyAndAddCapsAmbientAtAHundredAndTransparencyAt255)
{
    const auto folder = add(make<Yx::Transform>());
    sphereAt({-3, 0, 0}, folder.get());
    sphereAt({3, 0, 0}, folder.get());
    MaterialEditing editing(view.nodeOf(folder));
    // Two, because the nodes that draw are counted and the folder above them is not.
    ASSERT_EQ(editing.getNodeCount(), 2u);
    EXPECT_FALSE(editing.isSingle());
    // The starting values are written straight into the copies, so that the sums below start from
    // a known 0.5 and a mode byte of 200.
    for (const auto& copy : editing.getCopies()) {
        copy->getMaterial()->setAmbientIntensity(0.5);
        copy->setMixMode(_3Appearance::getMixMode(200 / 255.0));
    }

    // With every value on DontApply nothing is written, and apply says so by returning false.
    EXPECT_FALSE(editing.apply(allModes(Mode::DontApply)));

    auto controls = allModes(Mode::DontApply);
    controls.modes[Value::Ambient] = Mode::Add;
    controls.modes[Value::Transparency] = Mode::Add;
    // Both sums go past their limit: 0.5 + 0.8 is capped at 1.0, and 200 plus 60 percent of 255,
    // which is 153, is capped at 255.
    controls.ambientPercent = 80;
    controls.transparencyPercent = 60;
    EXPECT_TRUE(editing.apply(controls));
    for (const auto& copy : editing.getCopies()) {
        EXPECT_EQ(copy->getMaterial()->getAmbientIntensity(), 1.0);
        EXPECT_EQ(copy->getMixMode(), MixMode::Alpha | 255u);
        // The renderer blends with the material's transparency, so that it follows the mode.
        EXPECT_EQ(copy->getMaterial()->getTransparency(), 1.0);
    }
}

TEST_F(MaterialEditingInView, AddingNothingToOpaqueStaysOpaqueAndOnePercentIsThree)
{
    const auto folder = add(make<Yx::Transform>());
    sphereAt({-3, 0, 0}, folder.get());
    sphereAt({3, 0, 0}, folder.get());
    MaterialEditing editing(view.nodeOf(folder));

    auto controls = allModes(Mode::DontApply);
    controls.modes[Value::Transparency] = Mode::Add;
    editing.apply(controls);
    // An opaque node stays in Copy mode and does not become an Alpha mode with an opaque byte.
    EXPECT_EQ(editing.getCopies()[0]->getMixMode(), MixMode::Copy);

    controls.modes[Value::Transparency] = Mode::Replace;
    // One percent of 255 is 2.55, which rounds to 3. Read back, 3 / 255 is about 1.18 percent and
    // shows as 1 again, so the value survives the trip through the byte.
    controls.transparencyPercent = 1;
    // The value is marked before it is replaced; the Add mode in the test above took effect
    // without a mark.
    editing.markChanged(Value::Transparency);
    EXPECT_TRUE(editing.apply(controls));
    EXPECT_EQ(editing.getCopies()[1]->getMixMode(), MixMode::Alpha | 3u);
    // The material keeps the percentage as it was typed; the mode holds it in its byte.
    EXPECT_EQ(editing.getCopies()[1]->getMaterial()->getTransparency(), 0.01);
    EXPECT_EQ(editing.getShownTransparencyPercent(), 1);
}

TEST_F(MaterialEditingInView, ALocalMaterialLeavesTheAppearancesOtherUsersAsTheyWere)
{
    const auto mine = view.nodeOf(sphereAt({-3, 0, 0}));
    const auto other = view.nodeOf(sphereAt({3, 0, 0}));
    const SmartPtr<_3Appearance> shared = drawing(other)->getAppearance();
    // From here both nodes draw with one appearance object, so a change written into it would show
    // on both spheres.
    change([&] { drawing(mine)->getGeoContainer()->setAppearance(shared); });
    const Vec3f before = shared->getMaterial()->getDiffuseColor();
    {
        MaterialEditing editing(mine);
        // Set before the colour is applied, since without a local material apply writes into the
        // former appearance, which is the shared one here.
        editing.setLocalMaterial(true);
        editing.pickColor(Value::Diffuse, Rgb8{255, 0, 0});
        editing.apply({});
    }
    EXPECT_EQ(shared->getMaterial()->getDiffuseColor(), before);
    // Closing the editing does not bring the shared appearance back this time: the node keeps one
    // of its own, with the new colour in it.
    EXPECT_NE(drawing(mine)->getAppearance(), shared.get());
    EXPECT_EQ(drawing(mine)->getAppearance()->getMaterial()->getDiffuseColor(), Vec3f(1, 0, 0));
    EXPECT_TRUE(isReddish(view.colorAt({-3, 0, 0})));
    EXPECT_FALSE(isReddish(view.colorAt({3, 0, 0})));
}

TEST_F(MaterialEditingInView, OpeningAndClosingGivesBackEvenAnAppearanceWithoutMaterial)
{
    const auto node = view.nodeOf(sphereAt({}));
    const auto bare = make<_3Appearance>();
    // A mode with a byte of its own shows that the copy takes the mode over even when there is no
    // material to copy.
    bare->setMixMode(MixMode::Alpha | 9u);
    change([&] { drawing(node)->getGeoContainer()->setAppearance(bare); });
    {
        MaterialEditing editing(node);
        EXPECT_FALSE(editing.getCopies()[0]->getMaterial());
        EXPECT_EQ(editing.getCopies()[0]->getMixMode(), MixMode::Alpha | 9u);
    }
    EXPECT_EQ(drawing(node)->getAppearance(), bare.get());
}

TEST_F(MaterialEditingInView, TheCopiesKeepTheTransparencyAndTheTextureTransform)
{
    const auto node = view.nodeOf(sphereAt({}));
    const SmartPtr<_3Appearance> former = drawing(node)->getAppearance();
    // Transparency is held twice, as a number in the material and as a byte in the mix mode, so
    // the test sets both and then checks both in the copy.
    former->getMaterial()->setTransparency(0.5);
    former->setMixMode(_3Appearance::getMixMode(0.5));
    const auto placement = make<_3Transform>();
    former->setTextureTransform(placement);
    MaterialEditing editing(node);
    const _3Appearance& copy = *editing.getCopies().front();
    EXPECT_EQ(copy.getMaterial()->getTransparency(), 0.5);
    EXPECT_EQ(copy.getMixMode(), former->getMixMode());
    // The copy refers to the same transform object and does not duplicate it.
    EXPECT_EQ(copy.getTextureTransform(), placement.get());
}

TEST_F(MaterialEditingInView, InitialBringsBackTheOpeningValuesEverywhere)
{
    const auto node = view.nodeOf(sphereAt({}));
    const SmartPtr<_3Appearance> former = drawing(node)->getAppearance();
    const Vec3f opening = former->getMaterial()->getDiffuseColor();
    MaterialEditing editing(node);
    // Two changes are applied one after the other, so that going back by only one step would give
    // red and not the opening colour.
    editing.pickColor(Value::Diffuse, Rgb8{255, 0, 0});
    editing.apply({});
    editing.pickColor(Value::Diffuse, Rgb8{0, 0, 255});
    editing.apply({});
    // Shows that the changes had reached the former appearance; otherwise the checks after the
    // restore would hold without any restoring.
    ASSERT_NE(former->getMaterial()->getDiffuseColor(), opening);

    editing.restoreInitial();
    // The opening colour has to return to all three places that hold one: the former appearance,
    // the node's copy and the work appearance that the next change starts from.
    EXPECT_EQ(former->getMaterial()->getDiffuseColor(), opening);
    EXPECT_EQ(editing.getCopies()[0]->getMaterial()->getDiffuseColor(), opening);
    EXPECT_EQ(editing.getWork().getMaterial()->getDiffuseColor(), opening);
    EXPECT_FALSE(isReddish(view.colorAt({0, 0, 0})));
}

} // namespace
} // namespace Yx3d
