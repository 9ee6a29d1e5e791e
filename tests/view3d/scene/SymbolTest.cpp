/*
 * Tests the two registries that a _3Models context hands out: one gives symbols for definitions,
 * the other keeps manipulators whose handles are named by the same kind of definition. A symbol
 * request does not wait for the file: it starts a load and gives null, so the tests call
 * Yx::SyncAll() and ask again. The static loadVisualizer gives its result at once and is used
 * where the loaded nodes themselves are checked. Manipulators are kept by id, and an id needs a
 * fresh copy before handles can be added to it.
 */
#include "model/Shapes.h"
#include "storage/ModelStorage.h"
#include "support/TempFolder.h"
#include "support/ViewFixture.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/VisualizerRegistry.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Models.h"

#include <future>
#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::UnorderedElementsAreArray;
namespace Support = Yx::ManipulatorSupport;

// The node must be a _3Object, since the inner cast is dereferenced at once. The result is null
// when its data is not a _3GeoContainer, which callers that walk mixed nodes have to check.
_3GeoContainer* containerOf(const Yx::Object* node)
{
    return dynamicCast<_3GeoContainer>(dynamicCast<_3Object>(node)->data());
}

class Symbols : public ModelTest {
protected:
    // Loads are counted by their log text, so a change to that message makes the count zero.
    size_t numLoads() const { return countLogged("Spawning Functor"); }

    VisualizerRegistry& visualizers = _3Models::context()->visualizers();
    // The order of these members matters: file is built from folder, and own copies file, so each
    // must be declared after the one it reads.
    Yx::TempFolder folder;
    const std::string file = folder / "own.Yxmod";
    // The third value is the name of the node to take from the file, the last the colour of the
    // sphere that stands in when the file holds no node.
    const VisualizerDefinition own{"Own", file, "Wanted", {0, 0, 1}};
};

TEST_F(Symbols, ASymbolIsLoadedOnceInTheBackgroundAndLeavesNoTrace)
{
    Result status = Result::Failed;
    // Null together with Ok means that the load is under way; status starts as Failed so that the
    // Ok must come from the call.
    EXPECT_FALSE(visualizers.getVisualizer(VIS_SCANPOS, &status));
    EXPECT_EQ(status, Result::Ok);
    // This request may arrive while the first load is still running and must join it, or the count
    // below would be 2.
    visualizers.getVisualizer(VIS_SCANPOS);
    Yx::SyncAll();

    _3Object* scanner = visualizers.getVisualizer(VIS_SCANPOS);
    ASSERT_TRUE(scanner);
    EXPECT_EQ(visualizers.getVisualizer(VIS_SCANPOS), scanner);
    EXPECT_EQ(numLoads(), 1u);
    EXPECT_EQ(scanner->getName(), "Scanner Visualizer");
    // One context and an empty, unmodified model show that nothing of the loading stays behind in
    // the user's data.
    EXPECT_EQ(Yx::Models::the()->getContexts().size(), 1u);
    EXPECT_EQ(model->getNumChildren(), 0u);
    EXPECT_FALSE(context->isModified());
}

TEST_F(Symbols, AFailedLoadIsToldOnceAndThenTriedAgain)
{
    // Nothing has been saved to the file yet, so this load fails, but only in the background; the
    // next request is the one that reports it.
    visualizers.getVisualizer(own);
    Yx::SyncAll();
    Result status = Result::Ok;
    EXPECT_FALSE(visualizers.getVisualizer(own, &status));
    EXPECT_EQ(status, Result::CannotOpen);
    EXPECT_TRUE(model->getExceptions().empty());

    // A file that holds no node gives the sphere.
    ASSERT_EQ(Yx::ModelStorage().save(file), Result::Ok);
    // The failure was handed out by the previous call, so this one starts over: null and Ok again,
    // now with a file to read.
    EXPECT_FALSE(visualizers.getVisualizer(own, &status));
    EXPECT_EQ(status, Result::Ok);
    Yx::SyncAll();
    const _3Object* sphere = visualizers.getVisualizer(own);
    ASSERT_TRUE(sphere);
    EXPECT_EQ(containerOf(sphere)->getAppearance()->getMaterial()->getDiffuseColor(), own.color);
    EXPECT_NEAR(containerOf(sphere)->getGeometry()->inqBBox().max.z, 0.3, 1e-6);
}

TEST_F(Symbols, PointMarkersShareOnePictureWhileASymbolFailsToLoad)
{
    TestView view;
    // Gives the texture handle of the first child of the point's aspect. Equal handles mean that
    // two markers use the same picture.
    const auto pictureOf = [&](const Yx::Object* point) {
        const SmartPtr<_3Object> aspect = view.nodeOf(point);
        return containerOf(aspect->getChild(0))->getAppearance()->getTexture()->getTextureHandle();
    };
    const auto first = add(make<Yx::Point3d>());
    ASSERT_TRUE(pictureOf(first));

    // Each try reads the file into a model of its own.
    Result status = Result::Ok;
    // Calls alternate between starting a load and reporting its failure: 0, 2 and 4 start one, 1,
    // 3 and 5 report CannotOpen. The number of calls must be even, as after an odd number status
    // would be Ok and the check below would fail.
    for (int call = 0; call < 6; ++call) {
        visualizers.getVisualizer(own, &status);
        Yx::SyncAll();
    }
    ASSERT_EQ(status, Result::CannotOpen);

    // The second point is made only after the failed loads, so an equal handle shows that they did
    // not displace the shared picture.
    const auto second = add(make<Yx::Point3d>());
    EXPECT_EQ(pictureOf(second), pictureOf(first));
}

TEST_F(Symbols, TheNamedNodeIsTakenOrElseTheFirstAndItIsOnNoLayer)
{
    // This plain object comes first in the model and is no _3Transform, so the type of the loaded
    // node tells which of the two was taken.
    add(make<_3Object>());
    const auto wanted = add(make<_3Transform>());
    // Both nodes get a layer before saving, so that NoLayer further down can only result from the
    // loading.
    wanted->setLayer(Yx::ObjName::Models);
    add(make<_3Transform>(), wanted)->setLayer(Yx::ObjName::Labels);
    ASSERT_EQ(Yx::ModelStorage().save(file), Result::Ok);
    // No node is called "Wanted" yet, so the first one is taken.
    EXPECT_FALSE(isA<_3Transform>(VisualizerRegistry::loadVisualizer(own).node));

    wanted->setName("Wanted");
    ASSERT_EQ(Yx::ModelStorage().save(file), Result::Ok);
    const auto parts = VisualizerRegistry::loadVisualizer(own).node->collect();
    // The two parts are the named node itself and its child, so the subtree comes along and its
    // layers are cleared too.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(parts[0]->getLayer() == Yx::NoLayer && parts[1]->getLayer() == Yx::NoLayer);
}

TEST_F(Symbols, AllTrianglesOfTheShippedSymbolsFaceOutwards)
{
    for (const auto* definition : {&VIS_SCANPOS, &VIS_PHOTOCAMPOS, &VIS_CAMERAPOS, &VIS_ORIGINPOS,
                                   &VIS_MANIPULATOR_ROT_ZB, &VIS_MANIPULATOR_MOVE_XY, &VIS_MANIPULATOR_SCALE_X}) {
        SCOPED_TRACE(definition->name);
        const auto [code, symbol] = VisualizerRegistry::loadVisualizer(*definition);
        ASSERT_EQ(code, Result::Ok);
        size_t outwards = 0, inwards = 0;
        for (const auto& node : symbol->collect<_3Object>()) {
            // Nodes without a geometry, such as mere groups, are passed over.
            const _3Geometry* geometry = containerOf(node) ? containerOf(node)->getGeometry() : nullptr;
            if (!geometry)
                continue;
            const auto at = geometry->getVertexBuffer()->getElements<Vec3f>();
            const auto normals = geometry->getNormalBuffer()->getElements<Vec3f>();
            const auto indices = geometry->getIndexBuffer()->getElements<uint32_t>();
            // The indices are read as a plain triangle list, three to a triangle.
            for (size_t i = 0; i < indices.size(); i += 3) {
                const Vec3f a = at[indices[i]], b = at[indices[i + 1]], c = at[indices[i + 2]];
                // The cross product follows the winding, and its dot product with the first
                // corner's normal gives the side. For (0,0,0), (1,0,0), (0,1,0) with normal
                // (0,0,1) it is 1; with the last two corners swapped it is -1.
                const float facing = (b - a).cross(c - a).dot(normals[indices[i]]);
                // Triangles with almost no area give a value near zero and count for neither side.
                outwards += facing > 1e-7f;
                inwards += facing < -1e-7f;
            }
        }
        // The lower bound keeps a symbol with no or hardly any triangles from passing.
        EXPECT_GT(outwards, 100u);
        EXPECT_EQ(inwards, 0u);
    }
}

class Manipulators : public ModelTest {
protected:
    using Tags = std::tuple<unsigned, int, bool>;

    /// Kind, axis and side of each handle.
    std::vector<Tags> handleTags() const
    {
        // The walk goes from the manipulator to its first child, whose children are the holders,
        // and on to the first child of each holder, which carries the three attributes. The
        // manipulator must exist and each attribute be present, as nothing is checked for null on
        // the way.
        std::vector<Tags> tags;
        for (const auto& holder : registry.getManipulatorByID(id)->getChild(0)->getChildren()) {
            const auto placement = holder->getChild(0);
            const auto number = [&](Yx::AttrName name) {
                return placement->findAttribute<int>(Yx::AttrNames::key(name))->get();
            };
            tags.emplace_back(number(Yx::AttrName::HandleKind), number(Yx::AttrName::HandleAxis),
                              placement->findAttribute<bool>(Yx::AttrNames::key(Yx::AttrName::HandleFlip))->get());
        }
        return tags;
    }

    ManipulatorRegistry& registry = _3Models::context()->manipulators();
    // A new id for each test keeps its manipulator apart from those that other tests put into the
    // registry.
    const Yx::Uuid id = Yx::Uuid::generate();
};

TEST_F(Manipulators, EveryHandleFileSaysWhatItsHandlesDo)
{
    // Move and scale handles come in pairs that differ only in the flip flag, while a rotation has
    // one unflipped handle.
    const auto bothSides = [](unsigned kind, int axis) {
        return std::vector<Tags>{{kind, axis, false}, {kind, axis, true}};
    };
    const std::pair<const VisualizerDefinition&, std::vector<Tags>> cases[] = {
        {VIS_MANIPULATOR_ROT_X, {{Support::Rotate, 0, false}}},
        {VIS_MANIPULATOR_ROT_Y, {{Support::Rotate, 1, false}}},
        {VIS_MANIPULATOR_ROT_Z, {{Support::Rotate, 2, false}}},
        {VIS_MANIPULATOR_ROT_ZB, {{Support::Rotate, 2, false}}},
        {VIS_MANIPULATOR_MOVE_YZ, bothSides(Support::Move, 0)},
        {VIS_MANIPULATOR_MOVE_XZ, bothSides(Support::Move, 1)},
        {VIS_MANIPULATOR_MOVE_XY, bothSides(Support::Move, 2)},
        {VIS_MANIPULATOR_SCALE_X, bothSides(Support::Scale, 0)},
        {VIS_MANIPULATOR_SCALE_Y, bothSides(Support::Scale, 1)},
        {VIS_MANIPULATOR_SCALE_Z, bothSides(Support::Scale, 2)},
        {VIS_MANIPULATOR_SCALE_PROP, bothSides(Support::ScaleProportional, 0)}};

    registry.getManipulatorFreshCopy(id);
    for (const auto& [definition, tags] : cases) {
        ASSERT_EQ(registry.addManipulatorHandle(id, definition), Result::Ok);
        EXPECT_THAT(handleTags(), UnorderedElementsAreArray(tags)) << definition.name;
        // The handles are cleared after each case; otherwise the next comparison would also see
        // the tags of this one.
        ASSERT_EQ(registry.removeAllManipulatorHandle(id), Result::Ok);
    }
}

TEST_F(Manipulators, EachIdHasItsOwnCopy)
{
    const auto other = Yx::Uuid::generate();
    // No copy has been made for this id, so there is nothing to add the handle to.
    EXPECT_EQ(registry.addManipulatorHandle(id, VIS_MANIPULATOR_ROT_X), Result::Missing);
    for (const auto& each : {id, other}) {
        registry.getManipulatorFreshCopy(each);
        registry.addManipulatorHandle(each, VIS_MANIPULATOR_ROT_X);
    }
    // A file that cannot be found gives the same code, although the id is known by now.
    EXPECT_EQ(registry.addManipulatorHandle(id, {"Lost", "no such file", "Lost"}), Result::Missing);

    const auto transforms = registry.getManipulatorByID(id)->collect<_3Transform>();
    const auto otherTransforms = registry.getManipulatorByID(other)->collect<_3Transform>();
    ASSERT_EQ(transforms.size(), 3u);
    // The transform data must be separate objects, or moving one manipulator would move the other
    // as well.
    for (size_t i = 0; i < transforms.size(); ++i)
        EXPECT_NE(transforms[i]->getTransformData(), otherTransforms.at(i)->getTransformData());
    EXPECT_EQ(transforms[0]->getManipulatorSupportFlgs(), unsigned(Support::None));
}

TEST_F(Manipulators, RemovingWorksWithAndWithoutAParent)
{
    const auto parent = make<_3Transform>();
    registry.getManipulatorFreshCopy(id);
    parent->addChild(registry.getManipulatorByID(id));
    registry.removeManipulatorByID(id);
    EXPECT_EQ(parent->getNumChildren(), 0u);
    EXPECT_FALSE(registry.getManipulatorByID(id));

    // This copy is never given a parent, so removal must not rely on there being one.
    registry.getManipulatorFreshCopy(id);
    registry.removeAllManipulators();
    EXPECT_FALSE(registry.getManipulatorByID(id));
}

TEST_F(Manipulators, TheRegistryStaysUsableUnderTheModelLockWhileHandlesAreAdded)
{
    registry.getManipulatorFreshCopy(id);
    // Declared outside the locked block because the destructor of a future from std::async waits
    // for its task, which may itself be waiting for the lock.
    std::future<Result> added;
    {
        const Yx::AllocMain lock;
        added =
            std::async(std::launch::async, [&] { return registry.addManipulatorHandle(id, VIS_MANIPULATOR_SCALE_X); });
        // These calls run while the other thread may be stuck in its own. If that one kept the
        // registry locked while waiting for the model, this loop would never end.
        for (const auto* definition : {&VIS_MANIPULATOR_ROT_X, &VIS_MANIPULATOR_ROT_Y, &VIS_MANIPULATOR_ROT_Z})
            EXPECT_EQ(registry.addManipulatorHandle(id, *definition), Result::Ok);
    }
    // Waiting is possible only here, after the model lock has been released.
    EXPECT_EQ(added.get(), Result::Ok);
    // Two sides of the scale handle and three rotations make five.
    EXPECT_EQ(handleTags().size(), 5u);
}

TEST_F(Manipulators, TheCurrentOneIsThatInTheActiveView)
{
    TestView left, right;
    registry.getManipulatorFreshCopy(id);
    const auto manipulator = right.addNode(registry.getManipulatorByID(id));
    left.host->makeActive();
    // The manipulator hangs in the right view only, so none is current while the left one is
    // active.
    EXPECT_FALSE(registry.getManipulatorCurrent());
    right.host->makeActive();
    EXPECT_EQ(registry.getManipulatorCurrent().get(), manipulator.get());

    registry.addManipulatorHandle(id, VIS_MANIPULATOR_ROT_X);
    EXPECT_EQ(registry.removeAllManipulatorHandle(id), Result::Ok);
    // The tags are read through the manipulator, so this also shows that it outlives its handles.
    EXPECT_TRUE(handleTags().empty());
}

} // namespace
} // namespace Yx3d
