/*
 * Changes visibility settings or the model and then checks which nodes the scene holds, where they
 * lie and what is drawn. Settings go through applySettings(), which gives the viewer an altered
 * duplicate; model objects are found again through nodeOf(). The tests on FolderView open a second
 * kind of view whose root refers to one folder, so positions there are relative to it, and they
 * must end with destroyWindow().
 */
#include "Probe.h"
#include "model/ClippingBox.h"
#include "support/ProbeNodes.h"
#include "view3d/scene/_3ScanNode.h"

namespace Yx3d {
namespace {

// Stands in the scene as a scan node without any drawing settings of its own: the setters ignore
// their arguments and the 2D selection stays false. What the tests look at, such as ShowPos and
// the parent, comes from the base class.
class PlainScanNode : public _3ScanNode {
    KW_CLASS(PlainScanNode, _3ScanNode)
public:
    void setScanPtDrawColor(Rgb8) override {}
    bool getRender2dSelection() const override { return false; }
    void setRender2dSelection(bool) override {}
};

/// A view of one folder of the model, with a scene that is empty at first.
class FolderView : public Yx::Base3dViewer {
public:
    explicit FolderView(SmartPtr<Yx::Object> folder) : Base3dViewer(Yx::ViewerRole::Main, std::move(folder))
    {
        registerViewer(ogl);
        EXPECT_EQ(ogl->init(make<Yx::OffscreenSurface>(Vec2i(32, 32))), Result::Ok);
        // Makes the shown folder the origin of the scene: with the folder at (10, 0, 0), an object
        // at (1, 2, 3) in the model lies at (-9, 2, 3) here.
        ogl->getSceneRoot()->setRefRootObject(getViewObject());
    }

    void destroyWindow() override
    {
        // Pending synchronisation is finished first, while the viewer still runs; the viewer then
        // shuts down before the base class destroys the window.
        Yx::SyncAll();
        ogl->shutdown();
        Base3dViewer::destroyWindow();
    }

    SmartPtr<_3Object> nodeOf(const Yx::Object* object) const
    {
        // SyncAll() comes before the lock, which covers just the lookup. The result is null if the
        // scene has no node for the object.
        Yx::SyncAll();
        const Yx::AllocMain lock;
        return ogl->getSceneRoot()->lookupMatchToObject(object);
    }

    /// Where the origin of the object's node lies in the scene.
    Vec3d<double> placeOf(const Yx::Object* object) const
    {
        const auto node = nodeOf(object);
        // NaN equals nothing, itself included, so a missing node makes any EXPECT_EQ on the place
        // fail.
        return node ? node->calcTrafoTo(ogl->getSceneRoot()).getTranslation() : Vec3d<double>(NAN, NAN, NAN);
    }

    const SmartPtr<OglViewer> ogl = make<OglViewer>();
};

SmartPtr<Yx::Transform> folderAt(const Vec3d<double>& position)
{
    const auto folder = make<Yx::Transform>();
    folder->setDTrafoOut(Mat4d<double>::translation(position));
    return folder;
}

class SceneSync : public OneView {
protected:
    void applySettings(const std::function<void(Yx::VisibilityManager&)>& change)
    {
        // The change goes into a duplicate, so that the viewer's present settings keep the old
        // values until updateScene() has the new ones to compare with them.
        const auto settings = view.ogl().getVisibilityManager()->duplicate();
        change(*settings);
        view.ogl().updateScene(settings);
    }
};

TEST_F(SceneSync, HidingModelsOrReferencesRemovesTheirNodesAndShowingRebuildsThem)
{
    using Switch = void (Yx::VisibilityManager::*)(bool);
    const std::pair<Yx::ObjName, Switch> folders[] = {
        {Yx::ObjName::Models, &Yx::VisibilityManager::setModelsVisible},
        {Yx::ObjName::References, &Yx::VisibilityManager::setReferencesVisible}};
    for (const auto& [name, setVisible] : folders) {
        const auto member = add(make<Yx::Transform>(), model->getSpecialFolder(name, true));
        const auto show = [&, setVisible = setVisible](bool on) {
            applySettings([&](Yx::VisibilityManager& settings) { (settings.*setVisible)(on); });
        };
        ASSERT_TRUE(view.nodeOf(member));
        show(false);
        EXPECT_FALSE(view.nodeOf(member));
        show(true);
        EXPECT_TRUE(view.nodeOf(member));

        // Showing what is shown already must not add the nodes a second time, so the node count
        // has to stay the same.
        const size_t nodes = view.scene().collect().size();
        show(true);
        EXPECT_EQ(view.scene().collect().size(), nodes);
    }
}

TEST_F(SceneSync, ScanPositionsChangeOnlyWhenTheirSwitchDoes)
{
    std::vector<SmartPtr<PlainScanNode>> nodes;
    for (const int bits : {0, 2, 3, 4}) {
        nodes.push_back(view.addNode(make<PlainScanNode>()));
        nodes.back()->set(_3ScanNode::ShowPos, bits);
    }
    const auto bitsWith = [&](bool positions) {
        applySettings([&](Yx::VisibilityManager& settings) { settings.setPositionsVisible(positions); });
        std::vector<int> bits;
        for (const auto& node : nodes)
            bits.push_back(node->get(_3ScanNode::ShowPos));
        return bits;
    };

    // Written straight into the present settings, without updateScene(), so the next call brings
    // no change of the switch and must leave the nodes' bits alone.
    view.ogl().getVisibilityManager()->setPositionsVisible(false);
    EXPECT_EQ(bitsWith(false), (std::vector{0, 2, 3, 4}));
    // Switching on replaces the value by 1 where the lowest bit is clear, so 0, 2 and 4 become 1,
    // while 3 has that bit already and stays.
    EXPECT_EQ(bitsWith(true), (std::vector{1, 1, 3, 1}));
    nodes.back()->set(_3ScanNode::ShowPos, 4);
    // Switching off clears the values with the lowest bit set, so 1, 1 and 3 become 0; the 4 set
    // just before lacks it and stays.
    EXPECT_EQ(bitsWith(false), (std::vector{0, 0, 0, 4}));
}

TEST_F(SceneSync, ObjectsOfAScanFollowTheirSwitches)
{
    const auto scan = make<Yx::PtSetObject>();
    const auto target = add(make<Yx::Transform>(), scan);
    const auto scanNode = make<PlainScanNode>();
    // The link to the scan is made before the node joins the scene, so that the target's node can
    // find its parent there.
    scanNode->setCorrespondingYXObject(scan);
    view.addNode(scanNode);
    const auto isShownWith = [&](bool objects, bool whenLoaded) {
        applySettings([&](Yx::VisibilityManager& settings) {
            settings.setScanObjects(objects);
            settings.setWhenLoaded(whenLoaded);
        });
        const auto node = view.nodeOf(target);
        return node && node->getParent() == scanNode && node->getVisibleFlg();
    };

    EXPECT_FALSE(isShownWith(false, false));
    EXPECT_TRUE(isShownWith(true, false));
    // The second switch hides the target even though objects are on, as this test loads no points
    // into the scan.
    EXPECT_FALSE(isShownWith(true, true));
    EXPECT_TRUE(isShownWith(true, false));
}

TEST_F(SceneSync, TheFarDistanceClipsThePicture)
{
    view.addNode(square(Probe::Opaque, {0, 50, 0}, 5, Red));
    ASSERT_THAT(view.colorAt({0, 50, 0}), HasColor(Red));
    // The square at distance 50 was visible just before, so the limit of 40 alone explains the
    // black pixel.
    applySettings([](Yx::VisibilityManager& settings) { settings.setMaxDist(40); });
    EXPECT_TRUE(isBlack(view.colorAt({0, 50, 0})));
}

TEST_F(ModelTest, AViewOfAFolderPlacesTheExternalFoldersButHasNoClippingBoxes)
{
    const auto shown = add(make<Yx::Transform>(), add(folderAt({10, 0, 0})));
    const auto member = add(folderAt({1, 2, 3}), model->getSpecialFolder(Yx::ObjName::Models, true));
    const auto boxes = model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true);
    const auto view = make<FolderView>(shown);
    EXPECT_FALSE(view->ogl->findBaseExternalFolder());

    view->ogl->addExternalFolders();
    // A second call must add nothing, which the single child below confirms.
    view->ogl->addExternalFolders();
    EXPECT_EQ(view->placeOf(member), Vec3d<double>(-9, 2, 3));
    EXPECT_EQ(view->ogl->findBaseExternalFolder()->getNumChildren(), 1u);
    EXPECT_FALSE(view->nodeOf(boxes));
    view->destroyWindow();
}

TEST_F(ModelTest, AFolderWithoutAParentInTheViewStandsFreeAndFollowsThatParent)
{
    const auto parent = add(folderAt({0, 5, 0}));
    const auto folder = add(folderAt({0, 0, 1}), parent);
    add(make<Yx::Transform>(), folder);
    const auto view = make<FolderView>(add(folderAt({10, 0, 0})));

    view->ogl->addFolderToScene(folder);
    // The parent's (0, 5, 0) and the folder's (0, 0, 1) add up, less the view's (10, 0, 0), though
    // the parent itself is not in the view.
    EXPECT_EQ(view->placeOf(folder), Vec3d<double>(-10, 5, 1));
    parent->setDTrafoOut(Mat4d<double>::translation({0, 7, 0}));
    EXPECT_EQ(view->placeOf(folder), Vec3d<double>(-10, 7, 1));
    view->destroyWindow();
}

TEST_F(SceneSync, AnotherViewsCameraIsShownWhileCamerasAre)
{
    TestView other;
    other.lookAt({0, 3, 0}, {1, 3, 0});
    const auto pixelsWith = [&](bool cameras) {
        applySettings([&](Yx::VisibilityManager& settings) { settings.setCamerasVisible(cameras); });
        return std::ranges::count_if(view.frame().pixels, std::not_fn(isBlack));
    };
    // Nothing else is in the view, so any pixel that isn't black belongs to the other camera.
    // Going round twice shows that it can be removed and come back.
    for (const bool cameras : {false, true, false, true})
        EXPECT_EQ(pixelsWith(cameras) > 0, cameras);
}

TEST_F(ModelTest, AViewOfOneScanGetsTheOthersWithTheirPositions)
{
    const auto shown = add(loadedScanAt({1, 0, 0})), other = add(loadedScanAt({0, 9, 0}));
    const auto view = make<FolderView>(shown);
    const auto settings = make<Yx::VisibilityManager>();
    settings->setPositionsVisible(true);
    view->ogl->addScans(settings);

    const auto node = dynamicCast<_3ScanNode>(view->nodeOf(other));
    EXPECT_TRUE(node && node->get(_3ScanNode::ShowPos) == _3ScanNode::ShowScanPos);
    // Nothing is subtracted for the shown scan at (1, 0, 0), unlike in the views of a folder
    // above.
    EXPECT_EQ(view->placeOf(other), Vec3d<double>(0, 9, 0));
    EXPECT_FALSE(view->nodeOf(shown));
    view->destroyWindow();
}

} // namespace
} // namespace Yx3d
