/*
 * Draws labels in a view and judges them by the pixels of the resulting frame. The tests paint a
 * label in one plain colour, put it into the scene, ask for a frame and measure the box of that
 * colour, or probe single pixels. Captions, cached positions and hits are read from the label as
 * well, mostly after a frame. Changes to nodes already in the scene go through a helper that holds
 * the scene's write lock and releases it before the next frame.
 */
#include "Renderer3D/iFont.h"
#include "model/Shapes.h"
#include "support/Pictures.h"
#include "support/ViewFixture.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/shapes/_3DrawLabelObjects.h"
#include "view3d/shapes/_3PlaneEx.h"
#include "window/Desktop.h"

namespace Yx3d {
namespace {

constexpr Vec3f Red{1, 0, 0}, Green{0, 1, 0};

/// Only a box in that colour, with a caption that cannot be seen.
template <class Label = _3LabelObject>
SmartPtr<Label> plainLabel(const Vec3f& color, SmartPtr<Label> label = make<Label>())
{
    // Caption and background share the colour, so the letters leave no holes in the box. Full
    // opacity keeps its pixels exactly equal to that colour, and without shadow or spot nothing
    // else adds to the measured area.
    label->setCaption("Label");
    label->setColorBackground(color);
    label->setColorTextBoth(color);
    label->setAlpha(1);
    label->setWithShadow(false);
    label->setWithSpot(false);
    return label;
}

// An exact match: only components that give a whole byte can succeed, such as 1, which gives 255.
// A blended pixel is not counted.
bool is(Rgba8 pixel, const Vec3f& color)
{
    return Vec3f(pixel.r, pixel.g, pixel.b) == color * 255;
}

// The frame comes by value, so blanking all other pixels leaves the caller's picture intact for a
// second colour. A colour that is nowhere to be seen gives an empty Rect.
Rect areaOf(Yx::Frame frame, const Vec3f& color)
{
    for (Rgba8& pixel : frame.pixels)
        pixel = is(pixel, color) ? pixel : Rgba8();
    return Yx::inkBounds(frame);
}

class Labels : public OneView {
protected:
    // The camera stands at y = -10 and looks along y, so a greater y means farther away.
    Labels() { view.lookAt({0, -10, 0}); }

    // The lock lasts just for the action; it is gone when a caller asks for the next frame.
    void change(const auto& action)
    {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        action();
    }

    // Gives the label a node of its own as parent instead of hanging it directly under the root,
    // where it would stay hidden.
    template <class Label>
    SmartPtr<Label> show(SmartPtr<Label> label)
    {
        const auto annotated = make<_3Object>();
        annotated->addChild(label);
        view.addNode(annotated);
        return label;
    }

    SmartPtr<_3DrawLabelObjects> registry() const { return view.scene().collect<_3DrawLabelObjects>().at(0); }
};

TEST_F(Labels, ALabelShowsThroughGeometryUntilItLeaves)
{
    const auto sphere = make<Yx::Sphere>();
    sphere->set(Yx::Sphere::Radius, 5);
    const auto node = view.nodeOf(add(sphere));
    const auto label = plainLabel(Red);
    change([&] { node->addChild(label); });
    EXPECT_TRUE(registry()->isLabelRegistered(label));

    // The anchor is the middle of the view, (160, 120).
    const Rect box = areaOf(view.frame(), Red);
    // Frame rows count from the top, hit rows from the bottom. The box fills frame rows 88 to 103,
    // so its bottom edge 104 becomes 240 - 104 = 136, and hits reach from row 136 to 151. The
    // right and upper ends are exclusive.
    EXPECT_EQ(box.left, 169);
    EXPECT_EQ(240 - box.bottom, 136);
    EXPECT_EQ(box.height(), 16);
    for (const auto& [pixel, hit] : {std::pair{Vec2i(169, 136), true},
                                     {{168, 136}, false},
                                     {{169, 152}, false},
                                     {{box.right - 1, 151}, true},
                                     {{box.right, 151}, false}})
        EXPECT_EQ(label->hit2d(pixel, nullptr), hit) << pixel.x << ", " << pixel.y;

    change([&] { node->rmChild(label); });
    EXPECT_FALSE(registry()->isLabelRegistered(label));
    EXPECT_EQ(areaOf(view.frame(), Red), Rect());
}

TEST_F(Labels, ALabelSharesNamePlaceHighlightAndVisibilityWithItsNode)
{
    const auto folder = make<Yx::Transform>();
    folder->setName("Tower");
    folder->setDTrafoOut(Mat4d<double>::translation({1, 0, 2}));
    const auto node = view.nodeOf(add(folder));
    const auto label = plainLabel(Red);
    label->setCaption("");
    // Until the label has a node, an empty caption reads as a blank; after the frame below, the
    // node's name takes its place.
    EXPECT_EQ(label->getCaption(), " ");
    label->setColorBackgroundHighlighted(Green);
    label->setOffset({0, 0, -1});
    change([&] { node->addChild(label); });
    view.frame();
    EXPECT_EQ(label->getCaption(), "Tower");
    // The node's place (1, 0, 2) plus the offset (0, 0, -1).
    EXPECT_EQ(label->getCachedPos(), Vec3f(1, 0, 1));

    // A global position replaces the node's place, but the offset still counts: (-2, 0, 0) becomes
    // (-2, 0, -1). The highlight is set on the node alone, yet the label turns green.
    change([&] { label->setGlobalPosition({-2, 0, 0}), node->setHighlighted(true); });
    EXPECT_EQ(areaOf(view.frame(), Green).height(), 16);
    EXPECT_EQ(label->getCachedPos(), Vec3f(-2, 0, -1));

    change([&] { node->setVisible(false); });
    EXPECT_EQ(areaOf(view.frame(), Green), Rect());
}

TEST_F(Labels, AStandaloneLabelShowsUnderTheRootWhereALabelOfANodeHidesWithIt)
{
    const auto result = plainLabel(Green, _3LabelObject::standalone());
    result->setName("Angle");
    result->setCaption("");
    const auto ofANode = plainLabel(Red);
    // The root never shows itself, so a label that follows its parent's visibility is never drawn under it.
    result->getPrimitiveAttrContainer()->set(_3PrimitiveAttrContainer::Position, Vec3f(-2, 0, 0));
    ofANode->getPrimitiveAttrContainer()->set(_3PrimitiveAttrContainer::Position, Vec3f(2, 0, 0));
    view.addNode(result);
    view.addNode(ofANode);
    const Yx::Frame frame = view.frame();
    EXPECT_EQ(areaOf(frame, Green).height(), 16);
    EXPECT_EQ(areaOf(frame, Red), Rect());
    EXPECT_EQ(result->getCachedPos(), Vec3f(-2, 0, 0));
    EXPECT_EQ(result->getCaption(), "Angle");

    change([&] { result->setHighlighted(true); });
    EXPECT_TRUE(result->isHighlighted());
    change([&] { result->setVisible(false); });
    EXPECT_EQ(areaOf(view.frame(), Green), Rect());
}

TEST_F(Labels, ALabelOnAnAspectShowsInTheViewsAsItWasSetUp)
{
    const auto sphere = make<Yx::Sphere>();
    const auto label = plainLabel(Red);
    label->setOffset({0, 0, 2});
    // The label hangs on the model object before that joins the model, so the label checked below
    // is the one found under the view's own node.
    sphere->create3dAspect(nullptr)->addChild(label);

    const auto copy = view.nodeOf(add(sphere))->collect<_3LabelObject>().at(0);
    EXPECT_EQ(areaOf(view.frame(), Red).height(), 16);
    EXPECT_EQ(copy->getCaption(), "Label");
    EXPECT_EQ(copy->getCachedPos(), Vec3f(0, 0, 2));
}

TEST_F(Labels, ALabelGrowsWithTheScreensResolution)
{
    struct FineDesktop : Yx::Desktop {
        Vec2i getDpi() const override { return {192, 192}; }
    } fine;
    view.frame();
    // Declared after the desktop it refers to, so it is destroyed first. At 192 dpi the box is 32
    // pixels high, twice the 16 of the other tests.
    const Yx::Desktop::Installed installed(fine);
    show(plainLabel(Red));
    EXPECT_EQ(areaOf(view.frame(), Red).height(), 32);
}

TEST_F(Labels, TheFartherLabelCoversTheNearerWithinTheLabelDistance)
{
    const auto far = show(plainLabel(Red)), near = show(plainLabel(Green));
    // Both anchors lie on the camera's axis, so the two boxes coincide and pixel (172, 96) is
    // inside both. The labels are 15 and 10 away from the camera.
    change([&] { far->setGlobalPosition({0, 5, 0}); });
    EXPECT_TRUE(is(view.frame().at(172, 96), Red));
    // A limit of 12 falls between the two distances: the label at 15 drops out and the one at 10
    // appears.
    change([&] { view.camera()->setDocObjZFar(12); });
    EXPECT_TRUE(is(view.frame().at(172, 96), Green));
    // Without a font the nearer label draws nothing, not even its background.
    change([&] { near->setFont(nullptr); });
    EXPECT_TRUE(isBlack(view.frame().at(172, 96)));
}

TEST_F(Labels, ALabelIsBlendedOverANodeThatCameLater)
{
    show(plainLabel(Red))->setAlpha(0.5f);
    MeshArrays wall;
    wall.vertices = {{-9, 0, -9}, {9, 0, -9}, {0, 0, 9}};
    wall.normals.assign(3, {0, -1, 0});
    wall.indices = {0, 1, 2};
    view.addNode(makeShape<_3PlaneEx>(nullptr, wall.toGeometry(), _3Appearance::withColor(Green)));
    const Rgba8 pixel = view.frame().at(170, 96);
    // Enough red shows that the label lies over the wall, and some green that the wall shines
    // through it.
    EXPECT_GT(pixel.r, 100);
    EXPECT_GT(pixel.g, 20);
}

TEST_F(Labels, ARegistryTakesInTheLabelsThatItFindsAndLetsGoWhenItLeaves)
{
    // The pointer keeps the registry alive while it is out of the scene. Put back, it has to find
    // the label that stayed there.
    const auto labels = registry();
    const auto label = show(plainLabel(Red));
    change([&] { view.scene().rmChild(labels); });
    EXPECT_FALSE(labels->isLabelRegistered(label));
    EXPECT_EQ(areaOf(view.frame(), Red), Rect());
    view.addNode(labels);
    EXPECT_EQ(areaOf(view.frame(), Red).height(), 16);
}

class LabelWithIcons : public _3LabelObject {
    KW_CLASS(LabelWithIcons, _3LabelObject)
public:
    // plainLabel creates the label through this default constructor.
    LabelWithIcons() : _3LabelObject({.compactLayout = false}) {}
    using _3LabelObject::isIconHit;

protected:
    _3Texture* getInfoIconTexture() const override { return m_info; }
    _3Texture* getIconTexture() const override { return m_icon; }
    double getIconRatio() const override { return 0.5; }

private:
    SmartPtr<_3Texture> m_info = textureOf(*plainImage({0, 255, 0, 255}));
    SmartPtr<_3Texture> m_icon = textureOf(*plainImage({0, 0, 255, 255}));
};

TEST_F(Labels, IconsStandAtTheRightEndWithTheInformationIconFirst)
{
    const auto label = show(plainLabel<LabelWithIcons>(Red));
    const Yx::Frame frame = view.frame();
    const Rect box = areaOf(frame, Red);
    EXPECT_EQ(box.height(), 26);
    // Inside a border of one pixel the icons are 26 - 2 = 24 high. The ratio 0.5 makes this one 12
    // wide; the information icon is 24 wide, and 16 pixels separate the two.
    EXPECT_EQ(areaOf(frame, {0, 0, 1}), (Rect{box.right - 13, box.top + 1, box.right - 1, box.bottom - 1}));
    EXPECT_EQ(areaOf(frame, Green), (Rect{box.right - 53, box.top + 1, box.right - 29, box.bottom - 1}));
    EXPECT_TRUE(label->isIconHit({float(box.right - 5), 150}));
    // This point lies on the information icon, which does not count as a hit on the other one.
    EXPECT_FALSE(label->isIconHit({float(box.right - 40), 150}));
}

} // namespace
} // namespace Yx3d
