/*
 * Checks the visitors that turn a model's object tree into a scene, and others that later maintain
 * or read the nodes. Several tests hang named objects below the model, let build() run a visitor
 * over them into a fresh scene, and compare the nested names from outlineBelow(). Tests that need
 * a view work on a TestView's scene instead.
 */
#include "model/ClippingBox.h"
#include "model/Correspondence.h"
#include "model/Shapes.h"
#include "points/scan/PtReference.h"
#include "support/ProbeNodes.h"
#include "view3d/annotation/CreateConnectionLinesVisitor.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/visitors/Create3dSceneVisitor.h"
#include "view3d/scene/visitors/MaintenanceVisitors.h"
#include "view3d/scene/visitors/ReferenceVisitors.h"
#include "view3d/scene/visitors/VisitorAdapters.h"

namespace Yx3d {
namespace {

using Yx::ObjName;

/// "a(b c)" for a node a with the children b and c.
std::string outlineBelow(const Yx::Object& parent)
{
    std::string text;
    for (const auto& child : parent.getChildren()) {
        text += (text.empty() ? "" : " ") + child->getName().utf8();
        if (child->getNumChildren() > 0)
            text += "(" + outlineBelow(*child) + ")";
    }
    return text;
}

class Building : public ModelTest {
protected:
    Building()
    {
        mirrorAs<Yx::PtSetObject, ScanProbe>();
        mirrorAs<Yx::MeasureObject, _3Transform>();
        mirrorAs<Yx::ClippingBox, _3Transform>();
    }

    // Names the object before it joins the tree. Without a parent it ends up below the model, as
    // the outlines that begin with Workspace show.
    template <class T = Yx::Transform>
    SmartPtr<T> named(const String& name, Yx::Object* parent = nullptr)
    {
        const auto object = make<T>();
        object->setName(name);
        return add(object, parent);
    }

    /// Builds into an empty scene.
    template <class Visitor = Create3dSceneVisitor, class... Args>
    std::string build(Yx::Object& top, Args... args)
    {
        // Each call starts from a new root, so a test can build several times without nodes of an
        // earlier build showing up in the outline.
        scene = make<_3Root>();
        Visitor visitor(scene, settings, args...);
        // Runs before the walk, so that a test can set the visitor's mode in time; Visitor must
        // therefore derive from Create3dSceneVisitor.
        setUp(visitor);
        top.structureVisitor(visitor);
        return outlineBelow(*scene);
    }

    SmartPtr<ScanProbe> probeOf(const Yx::Object* scan) const
    {
        return dynamicCast<ScanProbe>(scene->lookupMatchToObject(scan));
    }

    SmartPtr<_3Root> scene;
    SmartPtr<Yx::VisibilityManager> settings = make<Yx::VisibilityManager>();
    std::function<void(Create3dSceneVisitor&)> setUp = [](auto&) {};
};

TEST_F(Building, ObjectsWithoutAnAspectAreTransparent)
{
    const auto folder = named("folder");
    named("deep", named("first", folder));
    // The group is a plain Yx::Object without an aspect, so it gets no node and second moves up to
    // folder, between first and third.
    named("second", named<Yx::Object>("group", folder));
    named("third", folder);
    model->inqViews()->addChild(make<_3Transform>());
    EXPECT_EQ(build(*model), "Workspace(folder(first(deep) second third))");

    const _3Object* node = scene->lookupMatchToObject(folder);
    EXPECT_EQ(node->data(), dynamicCast<_3Object>(folder->get3dAspect())->data());
    EXPECT_FALSE(node->isInMainTree());
}

// One node carries the shape's name, and the geometry below it holds the child. Only the shape is
// given a layer, yet both nodes report 1234.
TEST_F(Building, AShapeGetsTwoNodesWhichTakeItsLayer)
{
    const auto shape = named<Yx::Object3d>("shape");
    shape->setLayer(1234);
    named("child", shape);
    // Has to come before the next line, which adds the probe below this aspect.
    shape->set3dAspect(make<_3Transform>());
    named<BoxProbe>("geometry", shape->get3dAspect());

    EXPECT_EQ(build(*shape), "shape(geometry(child))");
    EXPECT_EQ(scene->getChild(0)->getLayer(), 1234);
    EXPECT_EQ(scene->getChild(0)->getChild(0)->getLayer(), 1234);
}

// Without scans, target disappears together with the scan above it. The box needs both the second
// and the fourth flag, and mesh needs the third even when it is itself the top of the walk.
TEST_F(Building, FollowsTheModeAndTheViewsSettings)
{
    const auto cluster = named<Yx::PtSetFolder>("cluster");
    named("target", named<Yx::PtSetObject>("scan", cluster));
    named("mark", named("References", cluster));
    named<Yx::ClippingBox>("box", cluster);
    const auto mesh = named("mesh", model->getSpecialFolder(ObjName::Models, true));
    const auto withMode = [&](Yx::Object& top, bool scans, bool all, bool special, bool boxes) {
        // Captures by value, since setUp keeps the lambda after withMode has returned.
        setUp = [=](Create3dSceneVisitor& visitor) { visitor.setupMode(scans, all, special, boxes); };
        return build(top);
    };

    EXPECT_EQ(withMode(*model, false, true, false, true), "Workspace(cluster(References(mark) box))");
    EXPECT_EQ(withMode(*mesh, true, true, false, true), "");
    EXPECT_EQ(withMode(*cluster, true, false, true, true), "cluster(scan(target) References(mark))");
    EXPECT_EQ(withMode(*model, true, true, true, false),
              "Workspace(cluster(scan(target) References(mark)) Models(mesh))");

    settings->setReferencesVisible(false);
    settings->setModelsVisible(false);
    // No points were loaded for scan, so it keeps its own node but target below it gets none.
    settings->setWhenLoaded(true);
    EXPECT_EQ(withMode(*model, true, true, true, true), "Workspace(cluster(scan box))");
}

TEST_F(Building, ScanNodesGetTheirPointsAndTheirScanner)
{
    const auto loaded = add(loadedScanAt({})), chosen = add(loadedScanAt({})), cloud = add(scanAt({}));
    cloud->set(Yx::PtSetObject::Source, Yx::PtSetObject::PlyFile);
    // The visitor is handed a bare pointer, so this variable must live through the build. The
    // chosen scan's node ends up with this very reference, the loaded one with a reference to its
    // own points.
    const auto reference = Yx::PtReference::toWholeScan(*chosen->getPointSet());
    build<Create3dPtReferenceVisitor>(*model, reference.get());

    EXPECT_EQ(dynamicCast<Yx::PtReference>(probeOf(loaded)->reference)->getPointSet(), loaded->getPointSet());
    EXPECT_EQ(probeOf(chosen)->reference, reference);
    EXPECT_FALSE(probeOf(cloud)->reference);
    EXPECT_TRUE(probeOf(chosen)->showsSelection && !probeOf(loaded)->showsSelection);
    EXPECT_EQ(probeOf(loaded)->get(_3ScanNode::ShowPos), _3ScanNode::ShowScanPos);
    EXPECT_EQ(probeOf(cloud)->get(_3ScanNode::ShowPos), 0);
}

// The scan passed to the visitor is left out, and the outline begins at that scan's parent, not at
// Workspace. The object named plain gets no node, so second moves up beside first.
TEST_F(Building, AQuickViewsOtherScansStayBelowTheirOwnParent)
{
    const auto cluster = named<Yx::PtSetFolder>("cluster");
    const auto own = named<Yx::PtSetObject>("own", cluster);
    named<Yx::PtSetObject>("first", cluster);
    named<Yx::PtSetObject>("second", named("plain", cluster));
    named("mark", named("References", cluster));
    EXPECT_EQ(build<CreateQuickviewExternalScansSceneVisitor>(*model, own.get()),
              "cluster(first second References(mark))");
}

TEST_F(Building, AViewGetsOnlyTheMeasurementsThatMakeSenseInIt)
{
    using Measure = Yx::MeasureObject;
    const auto scan = named<Yx::PtSetObject>("scan");
    const auto unshown = named<Yx::Object>("unshown");
    const auto folder = model->getSpecialFolder(ObjName::Measurements, true);
    // Both lists name the same subject, so the outcome depends on the kind, the subject and the
    // role of the view.
    const auto measure = [&](const char* name, int kind, const Yx::Object& subject) {
        const auto measurement = named<Measure>(name, folder);
        measurement->set(Measure::Kind, kind);
        measurement->set(Measure::PointScans, {subject.getUuid().toString()});
        measurement->set(Measure::MeasuredObjects, {subject.getUuid().toString()});
    };
    measure("space", Measure::InSpace, *scan);
    measure("here", Measure::InSeveralScans, *scan);
    measure("elsewhere", Measure::InSeveralScans, *unshown);
    measure("toScan", Measure::BetweenObjects, *scan);
    measure("toUnshown", Measure::BetweenObjects, *unshown);
    const auto boxes = model->getSpecialFolder(ObjName::ClippingBoxes, true);

    const auto builtIn = [&](Yx::ViewerRole role) {
        TestView view({32, 24}, role);
        const auto top = view.addNode(make<_3Transform>());
        // Held over both walks and the outline, and released before the view is destroyed, since
        // it is declared after it.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        view.scene().setRefRootObject(scan);
        for (const auto& external : {folder, boxes}) {
            Create3dSceneExternalFolders visitor(top, settings, external->getName());
            external->structureVisitor(visitor);
        }
        return outlineBelow(*top);
    };
    // The measurement toUnshown is missing from both views, as its subject is a plain Yx::Object,
    // which gets no node. With scan as the root, the quick view also drops space, elsewhere and
    // the clipping box folder, but keeps here, which names scan.
    EXPECT_EQ(builtIn(Yx::ViewerRole::Main), "Measurements(space here elsewhere toScan) Clipping boxes");
    EXPECT_EQ(builtIn(Yx::ViewerRole::QuickView), "Measurements(here toScan)");
}

TEST_F(Building, ReferenceFoldersCanBeHiddenAndShownAgain)
{
    const auto mark = named("mark", named("References", named<Yx::PtSetFolder>("cluster")));
    TestView view;
    // Each state is asked for twice, so a repeated request must leave the tree as it is. Hiding
    // the folder takes mark away with it.
    for (const bool show : {false, false, true, true}) {
        VisualizeReferencesVisitor visitor(&view.scene(), settings, show);
        model->structureVisitor(visitor);
        visitor.finalize();
        EXPECT_EQ(outlineBelow(*view.nodeOf(model)), show ? "cluster(References(mark))" : "cluster");
    }
}

// Although a and b name each other, once as Found and once as Forced, a single a=b results. The
// pair d and e below a Yx::Line gives no line, and a slash stands for the anti coloring.
TEST_F(Building, EachCorrespondenceAsksForOneLine)
{
    struct Recorder : CreateConnectionLinesVisitor {
        using CreateConnectionLinesVisitor::CreateConnectionLinesVisitor;
        void addConnectionLine(Yx::Object3d* first, Yx::Object3d* second, _3Object*,
                               const SmartPtr<Yx::CorrespondenceColoringStrategy>& coloring) override
        {
            lines +=
                first->getName() + (isA<Yx::CTAntiColoringStrategy>(coloring) ? "/" : "=") + second->getName() + " ";
        }
        String lines;
    } visitor(nullptr);

    using Type = Yx::CorrespondenceType;
    const auto a = named("a"), b = named("b"), c = named("c");
    const auto line = named<Yx::Line>("line");
    Yx::CorrespondenceObjectInterface(*b).addCorrespondence(*a, Type::Found);
    Yx::CorrespondenceObjectInterface(*a).addCorrespondence(*b, Type::Forced);
    Yx::CorrespondenceObjectInterface(*c).addCorrespondence(*b, Type::Anti);
    Yx::CorrespondenceObjectInterface(*named("d", line)).addCorrespondence(*named("e", line), Type::Found);
    model->structureVisitor(visitor);
    EXPECT_EQ(visitor.lines, "a=b b/c ");
}

// The object a has level 0 although the scene's root lies above its node. The invisible c and the
// system node of d are not handed on.
TEST_F(Building, AnAdapterHandsOnTheObjectsBehindTheNodes)
{
    struct Recorder : Yx::ObjectVisitor {
        int visit(Yx::Object* object) override { return calls << object->getName() << currentLevel, Visit::Continue; }
        int visitDone(Yx::Object*) override { return calls << ".", Visit::Continue; }
        String calls;
    };
    const auto a = named("a");
    named("b", a);
    const auto hidden = named("c", a), furniture = named("d", a);
    build(*a);
    scene->lookupMatchToObject(hidden)->setVisible(false);
    scene->lookupMatchToObject(furniture)->setSystemFlg(true);

    for (const auto& [walk, expected] :
         {std::pair(Walk::PreOrder, "a0b1"), {Walk::PostOrder, "b1a0"}, {Walk::PreAndDone, "a0b1.."}}) {
        Recorder recorder;
        CorrespondingObjectVisitorAdapter adapter(recorder, walk, true, false);
        // The scene is walked with PreAndDone in each case; the adapter's own walk decides when
        // the recorder hears of an object, so PostOrder gives b1 before a0.
        scene->traverseVisitor(adapter, Walk::PreAndDone);
        EXPECT_EQ(recorder.calls, expected);
    }
}

// Flags rise through middle, which starts with None, but they do not sink: top gains Rotate, while
// leaf does not take on Move.
TEST_F(Building, ManipulatorSupportRisesToTheAncestors)
{
    using namespace Yx::ManipulatorSupport;
    const auto top = make<_3Transform>(), middle = add(make<_3Transform>(), top),
               leaf = add(make<_3Transform>(), middle);
    top->setManipulatorSupportFlgs(Move);
    middle->setManipulatorSupportFlgs(None);
    leaf->setManipulatorSupportFlgs(Rotate);
    UpdateManipulatorSupportFlagsVisitor visitor;
    top->traverseVisitor(visitor, Walk::PreAndDone);
    EXPECT_EQ(top->getManipulatorSupportFlgs(), Move | Rotate);
    EXPECT_EQ(leaf->getManipulatorSupportFlgs(), Rotate);
}

TEST_F(Building, AStoredTextureIsUnloadedOnceNoViewUsesIt)
{
    const auto image = make<Yx::Image>(2, 2, Yx::ImageFormat::Color);
    const auto texture = make<_3Texture>();
    texture->setImage(image);
    _3Models::context()->addTexture("Brick", texture, image)->setStoredInModel(true);

    const auto data = make<_3GeoContainer>();
    data->setAppearance(make<_3Appearance>());
    data->getAppearance()->setTexture(texture);
    const auto wall = named<Yx::Object3d>("wall");
    wall->set3dAspect(make<BoxProbe>());
    dynamicCast<_3Object>(wall->get3dAspect())->setData(data);

    TextureDescriptorVisitor visitor;
    build(*wall);
    _3Models::context()->getTextureDescriptors()->structureVisitor(visitor);
    EXPECT_TRUE(texture->getTextureHandle());
    // Takes away the one node that showed the texture. The wall and its data still refer to it, so
    // the second pass must go by the use in the scene and not by references in the model.
    scene->getChild(0)->remove();
    _3Models::context()->getTextureDescriptors()->structureVisitor(visitor);
    EXPECT_FALSE(texture->getTextureHandle());
}

TEST_F(Building, ShowingLeavesOutLayersThatAreOff)
{
    TestView view;
    view.host->getVisibilityManager()->setVisibility(1001, false);
    const auto top = view.addNode(make<_3Transform>());
    const auto on = make<_3Transform>(), off = make<_3Transform>();
    const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
    add(on, top)->setLayer(1000);
    // The two nodes are set up alike except for the layer, so the last check tells whether layer
    // 1001 kept this one hidden.
    add(off, top)->setLayer(1001);

    Visible3dVisitor hide(false), show(true);
    top->structureVisitor(hide);
    EXPECT_FALSE(top->getVisibleFlg() || on->getVisibleFlg());
    top->structureVisitor(show);
    EXPECT_TRUE(top->getVisibleFlg() && on->getVisibleFlg() && !off->getVisibleFlg());
}

} // namespace
} // namespace Yx3d
