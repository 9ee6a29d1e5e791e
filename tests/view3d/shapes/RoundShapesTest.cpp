/*
 * Renders spheres, pipes, droplets, cones and sphere segments and checks their meshes, colours,
 * boxes and picking. Spheres, pipes and droplets are mostly model objects, which get a node in
 * both views of the fixture; cones and segments are bare nodes put into one view. Expected shapes
 * are tested by reading pixels at points in space, against a black background. Tests of the mesh
 * density first move the camera with zoomTo, which also draws a frame so that the mesh is up to
 * date when it is counted. The last tests need no view and cover sorting and reading old data.
 */
#include "Renderer3D/iRender3D.h"
#include "model/DlgBase.h"
#include "model/Shapes.h"
#include "storage/FormatContexts.h"
#include "storage/ModelInFormat.h"
#include "support/Hue.h"
#include "support/Pictures.h"
#include "support/ViewFixture.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/shapes/_3Cone.h"
#include "view3d/shapes/_3Droplet.h"
#include "view3d/shapes/_3Pipe.h"
#include "view3d/shapes/_3SphereSegment.h"
#include "view3d/viewer/PickDescriptor.h"

#include <thread>

namespace Yx3d {
namespace {

using std::numbers::pi;

SmartPtr<Yx::Sphere> sphereAt(const Vec3d<double>& centre, double radius)
{
    auto sphere = make<Yx::Sphere>();
    sphere->set(Yx::Sphere::Position, centre);
    sphere->set(Yx::Sphere::Radius, radius);
    return sphere;
}

SmartPtr<Yx::Pipe> pipeAt(const Vec3d<double>& centre, const Vec3d<double>& axis, double radius, double length)
{
    auto pipe = make<Yx::Pipe>();
    pipe->set(Yx::Pipe::Position, centre);
    pipe->set(Yx::Pipe::Axis, axis);
    pipe->set(Yx::Pipe::Radius, radius);
    pipe->set(Yx::Pipe::Length, length);
    return pipe;
}

/// Upright, facing -y.
SmartPtr<Yx::Droplet> dropletAt(const Vec3d<double>& centre, double halfWidth, double halfHeight)
{
    auto droplet = make<Yx::Droplet>();
    droplet->set(Yx::Droplet::Position, centre);
    // The axis attributes are points in space, not directions, hence the added centre: a droplet
    // at (3, 0, 0) with half width 1 gets (4, 0, 0).
    droplet->set(Yx::Droplet::MajorAxis, centre + Vec3d<double>(halfWidth, 0, 0));
    droplet->set(Yx::Droplet::MinorAxis, centre + Vec3d<double>(0, 0, halfHeight));
    return droplet;
}

// Returns a bare node without a model object, so callers add it to a single view with addNode.
SmartPtr<_3Cone> coneOf(double radius, double length)
{
    const auto attributes = make<_3ConeAttrContainer>();
    attributes->set(_3ConeAttrContainer::Radius, radius);
    attributes->set(_3ConeAttrContainer::Length, length);
    return makeShape<_3Cone>(attributes);
}

SmartPtr<Yx::ObjectFit> addFit(Yx::Object& object, int state)
{
    auto fit = make<Yx::ObjectFit>();
    // Active is added here alone. A later set() replaces the whole value, so the bit then depends
    // on the number given.
    fit->set(Yx::ObjectFit::State, state | Yx::FitState::Active);
    object.addChild(fit);
    return fit;
}

bool shows(const TestView& view, const Vec3f& point)
{
    return !isBlack(view.colorAt(point));
}

/// Looks along +y at the origin, from where a length of 1 that lies `nearerBy` in front of it covers so many pixels.
void zoomTo(TestView& view, double pixels, double nearerBy = 0)
{
    // The pixels that a length of 1 covers at distance 1. Size falls with distance, so if this is
    // 300, 12 pixels need a distance of 25, and `nearerBy` 1 moves the camera back to 26.
    const double atDepthOne = view.surface->getSize().x * view.camera()->getWindowPartX(1, 1);
    view.lookAt({0, -(atDepthOne / pixels + nearerBy), 0});
    view.frame();
}

template <class T>
std::vector<T> contentsOf(const _3BufferItem* buffer)
{
    // A missing buffer gives an empty list. The elements are copied, so the result stays valid
    // when the mesh is rebuilt.
    const auto elements = buffer ? buffer->getElements<T>() : std::span<const T>();
    return {elements.begin(), elements.end()};
}

size_t countTriangles(const _3Object& node)
{
    return contentsOf<uint32_t>(node.getGeometry()->getIndexBuffer()).size() / 3;
}

class RoundShapes : public TwoViews {
protected:
    RoundShapes()
    {
        left.lookAt({0, -12, 0});
        right.lookAt({0, -12, 0});
    }
};

TEST_F(RoundShapes, EachViewTessellatesASphereForItsOwnDistance)
{
    const auto sphere = add(sphereAt({}, 1));
    zoomTo(right, 5);
    // The sizes lie on both sides of the steps near 12.5, 17.5 and 22.5 pixels. Above the last one
    // the mesh stays at 760 triangles, even at 90 pixels. The right view stays at 5 pixels and
    // must keep its coarse mesh throughout.
    for (const auto& [pixels, triangles] :
         {std::pair{12.4, 60u}, {12.6, 126u}, {17.4, 126u}, {17.6, 480u}, {22.4, 480u}, {22.6, 760u}, {90.0, 760u}}) {
        zoomTo(left, pixels);
        EXPECT_EQ(countTriangles(*left.nodeOf(sphere)), triangles) << pixels;
        EXPECT_EQ(countTriangles(*right.nodeOf(sphere)), 60u);
    }
}

TEST_F(RoundShapes, ASphereFollowsItsAttributesInEveryView)
{
    const auto sphere = add(sphereAt({2, 0, 0}, 1));
    const auto expectSphere = [&](const Vec3f& centre, float radius) {
        for (const TestView* view : {&left, &right}) {
            // Probes at 0.85 and 1.15 of the radius enclose the edge, leaving room for a coarse
            // mesh.
            EXPECT_TRUE(shows(*view, centre + Vec3f(0, 0, 0.85f * radius)));
            EXPECT_FALSE(shows(*view, centre + Vec3f(0, 0, 1.15f * radius)));
        }
    };
    expectSphere({2, 0, 0}, 1);
    // The change comes from another thread, which sets up the current model and takes the lock
    // itself. Joining it makes sure that the change is complete before the views are read.
    std::thread([&] {
        const Yx::CurrentModelScope current(context);
        const Yx::AllocMain lock;
        sphere->set(Yx::Sphere::Radius, 2);
    }).join();
    expectSphere({2, 0, 0}, 2);
    sphere->set(Yx::Sphere::Position, {-2, 0, 0});
    expectSphere({-2, 0, 0}, 2);

    // A radius of zero is accepted: nothing is drawn and the box is empty.
    sphere->set(Yx::Sphere::Radius, 0);
    EXPECT_FALSE(shows(left, {-2, 0, 0}));
    EXPECT_TRUE(left.nodeOf(sphere)->getBBox().isEmpty());
}

TEST_F(RoundShapes, FitsColourSpheresAndPipesAtOnceAndDropletsFromTheirNextChange)
{
    const Yx::ObjectList shapes{sphereAt({-3, 0, 0}, 1), pipeAt({}, {0, 0, 1}, 1, 2), dropletAt({3, 0, 0}, 1, 1)};
    std::vector<SmartPtr<Yx::ObjectFit>> fits;
    for (const auto& shape : shapes) {
        fits.push_back(addFit(*shape, 0x12));
        add(shape);
    }
    const auto hues = [&] {
        return std::array{hueOf(right.colorAt({-3, 0, 0})), hueOf(right.colorAt({})), hueOf(right.colorAt({3, 0, 0}))};
    };
    // The fits were attached before the shapes were added. Spheres and pipes take their colour
    // from them straight away, while the droplet has none until its fit changes in the loop below.
    EXPECT_EQ(hues(), (std::array<std::string, 3>{"r", "r", ""}));

    // In these rows 0x4 wins over 0x10, as 0x12 is red and 0x16 green. Both need 0x2: 0x4 alone
    // gives the same blue as 0.
    for (const auto& [state, hue] :
         {std::pair{0x6, "g"}, {0xA, "rg"}, {0x2, "rg"}, {0x12, "r"}, {0x16, "g"}, {0x4, "b"}, {0, "b"}}) {
        for (const auto& fit : fits)
            fit->set(Yx::ObjectFit::State, state);
        EXPECT_EQ(hues(), (std::array<std::string, 3>{hue, hue, hue})) << state;
    }
}

TEST_F(RoundShapes, APipeLiesAlongItsAxisAndKeepsThatWhenMoved)
{
    const auto pipe = add(pipeAt({5, 0, 0}, {1, 0, 0}, 0.25, 3));
    const auto expectBox = [&](const Vec3f& centre, const Vec3f& size) {
        const Yx::Box box = right.nodeOf(pipe)->getTotalBBox();
        EXPECT_LT((box.getCenter() - centre).length() + (box.getSize() - size).length(), 1e-4);
    };
    expectBox({5, 0, 0}, {3, 0.5f, 0.5f});
    // The pipe runs from x 3.5 to 6.5, so this point is just inside its end.
    EXPECT_EQ(hueOf(left.colorAt({3.7f, 0, 0})), "b");
    EXPECT_FALSE(shows(left, {5, 0, 1}));

    pipe->set(Yx::Pipe::Position, {0, 2, 0});
    expectBox({0, 2, 0}, {3, 0.5f, 0.5f});
    // The axis gives a direction only; its length of 4 leaves the pipe 3 long.
    pipe->set(Yx::Pipe::Axis, {0, -4, 0});
    expectBox({0, 2, 0}, {0.5f, 3, 0.5f});
    pipe->set(Yx::Pipe::Axis, {0, 0, 2});
    // A zero axis is ignored and the pipe keeps pointing along z. The new length shows it: z 2.5
    // is outside a half length of 1.5 but inside one of 3.
    pipe->set(Yx::Pipe::Axis, {});
    EXPECT_FALSE(shows(left, {0, 2, 2.5f}));
    pipe->set(Yx::Pipe::Length, 6);
    expectBox({0, 2, 0}, {0.5f, 0.5f, 6});
    EXPECT_TRUE(shows(left, {0, 2, 2.5f}));
}

TEST_F(RoundShapes, AConeKeepsAMeshThatIsNearlyRightAndAPipeDoesNot)
{
    const auto cone = left.addNode(coneOf(1, 2));
    const auto pipe = dynamicCast<_3Pipe>(left.nodeOf(add(pipeAt({}, {0, 1, 0}, 1, 2)))->getChild(0));
    // The order of the rows matters. Going from 25 to 60 pixels, the cone keeps its 25 segments
    // while the pipe goes to 30; coming from 16, the cone is rebuilt with 30 too.
    for (const auto [pixels, coneSegments, pipeSegments] :
         {std::array{10, 6, 6}, {15, 9, 9}, {20, 16, 16}, {25, 25, 25}, {60, 25, 30}, {20, 16, 16}, {60, 30, 30}}) {
        // Both shapes reach 1 towards the camera, so the size is set for their front end.
        zoomTo(left, pixels, 1);
        // A cone of n segments has n triangles on its side and n - 2 in its base: 25 segments make
        // 48.
        EXPECT_EQ(int(countTriangles(*cone)), 2 * coneSegments - 2) << pixels;
        EXPECT_EQ(pipe->getTessSegments(), pipeSegments) << pixels;
    }

    cone->getConeAttrContainer()->set(_3ConeAttrContainer::Radius, 1.5);
    // x 1.3 lies outside the old radius of 1, so a mesh kept unchanged would leave it black.
    EXPECT_TRUE(shows(left, {1.3f, -1, 0}));
}

TEST_F(RoundShapes, ADropletTurnsWithItsAxisPointsButKeepsItsSize)
{
    const auto droplet = add(dropletAt({}, 3, 1));
    const auto node = dynamicCast<_3Droplet>(left.nodeOf(droplet));
    // In its own frame the droplet lies flat in x and y, although it stands upright in the scene.
    EXPECT_EQ(node->getBBox(), Yx::Box({-3, -1, -0.005f}, {3, 1, 0.005f}));
    EXPECT_TRUE(shows(left, {2.7f, 0, 0}));
    EXPECT_FALSE(shows(left, {0, 0, 1.3f}));

    // Until the next line both axis points lie along z from the centre, so the node has to cope
    // with parallel axes for a moment.
    droplet->set(Yx::Droplet::MajorAxis, {0, 0, 9});
    droplet->set(Yx::Droplet::MinorAxis, {-1, 0, 5});
    // The points are now 9 and about 5.1 away and not at right angles, yet the half sizes stay 3
    // and 1: the tip is between z 2.7 and 3.3, and x 1.3 is outside.
    EXPECT_TRUE(shows(left, {0, 0, 2.7f}));
    EXPECT_FALSE(shows(left, {0, 0, 3.3f}) || shows(left, {1.3f, 0, 0}));

    zoomTo(left, 10);
    EXPECT_EQ(node->getTessSegments(), 12);
    EXPECT_EQ(node->setSelectionAppearance(node->getAppearance())->getMaterial()->getTransparency(), 0.5);
}

TEST_F(RoundShapes, TheBackgroundShinesThroughADroplet)
{
    add(dropletAt({}, 3, 1));
    const Rgba8 overBlack = left.colorAt({});
    left.ogl().getRenderer3D()->setBackgroundMode(BackgroundMode::Uniform);
    left.ogl().getRenderer3D()->setBackgroundTopColor({1, 0, 0});
    left.ogl().update(true);
    // More red with the same green means that the background is blended in, not that the droplet
    // itself got brighter.
    EXPECT_GT(left.colorAt({}).r, overBlack.r + 50);
    EXPECT_EQ(left.colorAt({}).g, overBlack.g);
}

TEST_F(RoundShapes, NodesWithoutAGeometryDrawNothing)
{
    const Yx::Frame empty = left.frame();
    const auto droplet = left.addNode(make<_3Droplet>());
    const auto pipe = left.addNode(make<_3Pipe>());
    droplet->getDropletAttrContainer()->set(_3DropletAttrContainer::RadiusX, 3);
    // Must return quietly with neither parameters nor a geometry to work on.
    droplet->addDefaultTextureCoordinates(nullptr);
    EXPECT_EQ(countDifferences(left.frame(), empty), 0u);
    EXPECT_TRUE(droplet->getBBox().isEmpty() && pipe->getBBox().isEmpty());
}

TEST_F(RoundShapes, TheSelectionBoxSurroundsAConeThatIsOffTheOrigin)
{
    // The cone is thin along the view direction, so perspective hardly shifts the edge of its box.
    const auto cone = coneOf(1, 0.1);
    cone->getConeAttrContainer()->set(_3ConeAttrContainer::Position, {2, 0, 0});
    left.addNode(cone);
    const Yx::Frame plain = left.frame();
    cone->send(Yx::Message::Selected);
    const Yx::Frame selected = left.frame();

    int rightmost = 0;
    for (int y = 0; y < plain.size.y; ++y) {
        for (int x = 0; x < plain.size.x; ++x) {
            if (plain.at(x, y) != selected.at(x, y))
                rightmost = std::max(rightmost, x);
        }
    }
    // The cone reaches x 3 and the box stands 0.1 further out. A box left around the origin would
    // end near 1.1.
    EXPECT_NEAR(rightmost, left.pixelOf({3.1f, 0, 0}).x, 1);
}

TEST_F(RoundShapes, ANameIsBlackWhateverWasDrawnBeforeIt)
{
    // The backdrop's front is at y 1, behind the ball, which ends at y 0.5. It fills the area
    // below the ball with colour, so that black pixels there can come from the name alone.
    const auto backdrop = sphereAt({0, 8, 0}, 7), ball = sphereAt({0, 0, 1}, 0.5);
    addFit(*backdrop, Yx::FitState::Fitted | Yx::FitState::Good);
    ball->setName("Target");
    ball->setLayer(Yx::ObjName::References);
    left.host->getVisibilityManager()->setNameVisibility(ball->getLayer(), true);
    add(backdrop);
    add(ball);

    const auto countBlackBelowBall = [](const TestView& view) {
        const Yx::Frame shown = view.frame();
        // A field of 60 by 20 pixels, centred just below the ball, whose lower edge is at z 0.5.
        const Vec2i corner = view.pixelOf({0, 0, 0.4f}) - Vec2i(30, 0);
        int count = 0;
        for (int i = 0; i < 60 * 20; ++i)
            count += isBlack(shown.at(corner.x + i % 60, corner.y + i / 60));
        return count;
    };
    EXPECT_GT(countBlackBelowBall(left), 50);
    // The right view doesn't show names, so its zero proves that the backdrop covers the whole
    // field.
    EXPECT_EQ(countBlackBelowBall(right), 0);
}

TEST_F(RoundShapes, EachCanBePickedUntilItIsHidden)
{
    const std::pair<SmartPtr<Yx::Object>, Vec3f> shapes[] = {{add(sphereAt({-3, 0, 0}, 1)), {-3, 0, 0}},
                                                             {add(pipeAt({}, {0, 0, 1}, 1, 2)), {}},
                                                             {add(dropletAt({3, 0, 0}, 1, 1)), {3, 0, 0}}};
    for (const auto& [shape, centre] : shapes) {
        const auto node = left.nodeOf(shape);
        const auto pick = [&] {
            return left.ogl().pick(left.scene().collect(1), left.pixelOf(centre), false).hitObject;
        };
        left.frame();
        EXPECT_EQ(pick(), node);
        shape->request(Yx::Message::Hide);
        EXPECT_FALSE(shows(left, centre));
        EXPECT_EQ(pick(), nullptr);
    }
}

TEST_F(RoundShapes, ConesAndSegmentsCanBePickedToo)
{
    const auto segment = make<_3SphereSegment>();
    segment->getSphereAttrContainer()->set(_3SphereAttrContainer::Position, {3, 0, 0});
    segment->getSphereAttrContainer()->set(_3SphereAttrContainer::Radius, 1);
    for (const SmartPtr<_3Primitive>& node : {SmartPtr<_3Primitive>(coneOf(1, 2)), SmartPtr<_3Primitive>(segment)}) {
        left.addNode(node);
        left.frame();
        EXPECT_EQ(left.ogl().pick(left.scene().collect(1), left.pixelOf(node->getPosition()), false).hitObject, node);
    }
}

TEST_F(RoundShapes, AnAspectPassesItsTextureMappingToItsCopies)
{
    const auto sphere = add(sphereAt({}, 1));
    // The nodes in the views are copies of this aspect, so what is set on it has to reach them by
    // the next frame.
    auto* aspect = dynamicCast<_3Sphere>(sphere->get3dAspect());
    const auto firstTexCoord = [&] {
        right.frame();
        return contentsOf<Vec2f>(right.nodeOf(sphere)->getGeometry()->getTexCoordBuffer(0)).at(0);
    };
    right.frame();
    {
        // The lock ends with its block, before firstTexCoord draws the next frame.
        const AllocScene lock(nullptr, AllocScene::getWriteContext());
        aspect->getAppearance()->setTexture(textureOf(*plainImage({255, 0, 0, 255})));
    }
    EXPECT_EQ(firstTexCoord(), Vec2f(1, 0.5f));
    EXPECT_EQ(hueOf(right.colorAt({})), "r");

    const TextureMappingParams params{.scaleU = 2, .offsetV = 0.25f};
    // The second round passes null, which keeps the mapping set before. From (1, 0.5), v becomes
    // 0.5 + 0.25 and u becomes 1.5, which fits doubling about the middle: 0.5 + 2 * 0.5.
    for (const auto* given : {&params, static_cast<const TextureMappingParams*>(nullptr)}) {
        {
            const AllocScene lock(nullptr, AllocScene::getWriteContext());
            aspect->addDefaultTextureCoordinates(given);
        }
        EXPECT_EQ(firstTexCoord(), Vec2f(1.5f, 0.75f));
    }
}

TEST_F(RoundShapes, ASphereSegmentIsSeenFromItsCentre)
{
    const auto segment = make<_3SphereSegment>();
    segment->getSphereAttrContainer()->set(_3SphereAttrContainer::Radius, 4);
    segment->getAppearance()->setDefault();
    segment->generateSphere();
    const _3Geometry& geometry = *segment->getGeometry();
    EXPECT_EQ(countTriangles(*segment), 10'000u);
    // 10,000 triangles fit a grid of 100 by 50 cells with two each. Such a grid has 101 * 51 =
    // 5151 corners, which makes 5150 the last index.
    EXPECT_EQ(contentsOf<Vec2f>(geometry.getTexCoordBuffer(0)).at(5150), Vec2f(1, 1));
    EXPECT_LT((contentsOf<Vec3f>(geometry.getVertexBuffer()).at(0) - Vec3f(0, 0, 4)).length(), 1e-5);

    left.addNode(segment);
    // The camera stands in the centre, so these checks see the sphere from the inside.
    left.lookAt({}, {1, 0, 0});
    EXPECT_TRUE(shows(left, {4, 1, 1}) && shows(left, {4, -1, -1}));
    segment->setSegmentBorders({0, pi / 4}, {pi / 2, pi / 4}, {0, 0}, {pi / 2, 0});
    EXPECT_TRUE(shows(left, {4, -1, 1}));
    EXPECT_FALSE(shows(left, {4, 1, 1}) || shows(left, {4, -1, -1}));
    EXPECT_EQ(countTriangles(*segment), 650u);

    // With all four corners the same, the segment has no extent, but still gets a small mesh.
    segment->setSegmentBorders({1, 1}, {1, 1}, {1, 1}, {1, 1});
    left.frame();
    EXPECT_EQ(countTriangles(*segment), 8u);
}

/// Stands in for the dialog library.
class _3DlgMeshProperties : public Yx::DlgBase {
    KW_CLASS(_3DlgMeshProperties, Yx::DlgBase)
public:
    // Static, so the list outlives each dialog and the test can read it; the test clears it before
    // use.
    static inline std::vector<const Yx::Object*> shown;

    void setObject(SmartPtr<Yx::Object> object) override { m_object = object; }
    void setTitle(const String&) override {}
    void showWindow() override { shown.push_back(m_object); }

private:
    SmartPtr<Yx::Object> m_object;
};

TEST_F(RoundShapes, PropertiesOpenForTheAskedNodeOnlyAndNeverUnderTheModelLock)
{
    const auto sphere = add(sphereAt({}, 1));
    const auto node = left.nodeOf(sphere);
    _3DlgMeshProperties::shown.clear();
    sphere->request(Yx::Message::OpenProperties);
    {
        // The node is asked while the model lock is held. The request must not open the dialog
        // there; it shows up once SyncAll has run, and for this node alone, not for the request to
        // the sphere.
        const Yx::AllocMain lock;
        node->request(Yx::Message::OpenProperties);
    }
    EXPECT_TRUE(_3DlgMeshProperties::shown.empty());
    Yx::SyncAll();
    EXPECT_EQ(_3DlgMeshProperties::shown, std::vector<const Yx::Object*>{node});
}

class RoundShapeData : public ModelTest {};

TEST_F(RoundShapeData, PrimitivesSortByTheirDistanceInTheSceneAndBeforeOtherObjects)
{
    const auto sphereNodeAt = [](float x) {
        auto node = make<_3Sphere>();
        node->getPrimitiveAttrContainer()->set(_3PrimitiveAttrContainer::Position, {x, 0, 0});
        return node;
    };
    // The folder moves `near` from 100 to 2, so seen from (1, 0, 0) the distances are 1, 4 and 4.
    // By its own position alone it would be 99 away and come last.
    const auto near = sphereNodeAt(100), far = sphereNodeAt(5), asFar = sphereNodeAt(-3);
    const auto folder = make<_3Transform>();
    folder->setTrafoOut(Mat4f::translation({-98, 0, 0}));
    folder->addChild(near);

    const _3Primitive::CompareDistance before({1, 0, 0});
    EXPECT_TRUE(before(near, far) && before(far, folder));
    // The folder and the model are both no primitives and neither comes before the other, just
    // like two equal distances below. Sorting needs that to be consistent.
    EXPECT_FALSE(before(far, near) || before(folder, far) || before(folder, model));
    EXPECT_FALSE(before(far, asFar) || before(asFar, far));
}

TEST_F(RoundShapeData, AConeFromAnOldFileLosesItsLeadingRadiusAndGetsAnAxis)
{
    Yx::ReadContextBase readContext;
    // The text starts inside the container, so its last brace closes the container itself. The
    // leading radius of 7 is dropped.
    Yx::ModelInFormat in("Radius 7\nAttr \"Length\" \"DoubleAttr\" {\nValue 3\n}\n}\n", readContext);
    const auto attributes = make<_3ConeAttrContainer>();
    EXPECT_EQ(attributes->readFrom(in), Result::Ok);
    attributes->initRead();

    const auto cone = makeShape<_3Cone>(attributes);
    // Radius 1 is used instead of 7, and the length of 3 gives 1.5 to either side along y, an axis
    // that the text doesn't contain.
    EXPECT_EQ(cone->getBBox(), Yx::Box({-1, -1.5f, -1}, {1, 1.5f, 1}));
    EXPECT_EQ(cone->getAxis(), Vec3f(0, 1, 0));
}

} // namespace
} // namespace Yx3d
