// Keeping the view's scene in step with the model and with its visibility settings.

#include "model/ClippingBox.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/Registration.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3ActionDefinition.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3ScanNode.h"
#include "view3d/scene/_3TrafoCompensationFolder.h"
#include "view3d/scene/visitors/Create3dSceneVisitor.h"
#include "view3d/scene/visitors/MaintenanceVisitors.h"
#include "view3d/scene/visitors/ReferenceVisitors.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

using Yx::VisibilityManager;

// Builds, shows, hides and removes scene nodes so that a view matches the model and a set of
// visibility settings. SceneUpdate copies the wanted settings into the view's own
// VisibilityManager and applies them to the nodes, calling back into OglViewer where nodes have to
// be built. Model objects and nodes are paired through lookupMatchToObject, which tells whether
// something is built already. Building happens under the AllocScene write lock, whereas several
// lookups and walks take AllocMain. Objects from outside the shown one hang below a marked folder
// under the scene root, or below a transform of their own.
SmartPtr<Yx::Base3dViewer> hostOf(const OglViewer& view)
{
    return dynamicCast<Yx::Base3dViewer>(Yx::BaseViewer::getViewer(&view));
}

const String& markerName()
{
    return Yx::AttrNames::key(Yx::AttrName::Marker);
}

const String& externalFolderMarker()
{
    return Yx::AttrStrings::key(Yx::Message::ExternalFolder);
}

/// The object in whose frame the view's scene lies.
SmartPtr<Yx::Object> frameOfScene(const Yx::BaseViewer& host)
{
    SmartPtr<Yx::Object> shown = host.getViewObject();
    // A quick view lies in the frame of the shown object itself, other views in that of its
    // parent.
    if (!shown || host.getViewerRole() == Yx::ViewerRole::QuickView)
        return shown;
    // A reference stands for its scan: the container of its point set replaces it, and the parent
    // of that container is the frame. Without a point set or container, the parent of the
    // reference itself is used.
    if (const auto reference = dynamicCast<Yx::PtReference>(shown)) {
        if (const auto points = reference->getPointSet(); points && points->getContainer())
            shown = points->getContainer();
    }
    return shown->getParent();
}

// Both callers hold the AllocScene write lock, which this function doesn't take itself.
void buildBelow(_3Object* parent, Yx::Object& top, VisibilityManager* visibility)
{
    Create3dSceneVisitor builder(parent, visibility);
    top.structureVisitor(builder);
}

/// Builds `folder` below a new transform, which follows the ancestors that the folder does not share with the scene.
void buildFreeStanding(_3Root& scene, Yx::Transform& folder, VisibilityManager* visibility)
{
    const Yx::Object* shown = scene.getRefRootObject();
    const auto placement = make<_3Transform>();
    // The folder's own node places its children, so this one must place only the folder.
    if (const Yx::Object* parent = folder.getParent())
        placement->setTrafoOut(Mat4f(parent->calcTrafoTo(shown)));
    // The subtree is completed before it is added, so the scene receives it in one step.
    buildBelow(placement, folder, visibility);
    scene.addChild(placement);

    // Moving a shared ancestor moves the folder and the scene alike, which leaves their relative
    // placement as it was. Without a reference object nothing counts as shared.
    const auto isShared = [&](const Yx::Object* object) {
        return shown && (object == shown || shown->isDescendandOf(object));
    };
    // With root > A > shown and root > B > folder, B is observed and the loop ends at root, which
    // is an ancestor of shown too.
    for (Yx::Object* above = folder.getParent(); above && !isShared(above); above = above->getParent()) {
        if (const auto* transform = dynamicCast<Yx::Transform>(above)) {
            transform->attr(Yx::Transform::Transformation)
                .addObserver(placement, Yx::Priority::Normal, _3ActionDefinition::token(ActionToken::TransformChange));
        }
    }
}

// A node without a PtSetObject counts as having a scanner; SFM scans are the exception.
bool hasScannerToShow(const _3ScanNode& node)
{
    const auto scan = dynamicCast<Yx::PtSetObject>(node.getCorrespondingYXObject());
    return !scan || !scan->isSFMScan();
}

/// Brings one view, and its own visibility manager, in line with other settings. Works without a caller's lock.
class SceneUpdate {
public:
    // Everything is held by reference, so the view, host and settings must outlive this object,
    // and the host must have a visibility manager.
    SceneUpdate(OglViewer& view, const Yx::Base3dViewer& host, const VisibilityManager& wanted)
        : m_view(view), m_host(host), m_own(*host.getVisibilityManager()), m_wanted(wanted)
    {}

    void run()
    {
        updateModels();
        updateReferences();
        updateScanPositions();
        updateCameras();
        updateScanObjects();
        updateDistances();
    }

private:
    void updateModels();
    void updateReferences();
    void updateScanPositions();
    void updateCameras();
    void updateScanObjects();
    void updateDistances();

    bool isQuickView() const { return m_host.getViewerRole() == Yx::ViewerRole::QuickView; }
    // The returned SmartPtr keeps the node alive after AllocMain is given up.
    SmartPtr<_3Object> nodeOf(const Yx::Object* object) const
    {
        const Yx::AllocMain lock;
        return m_scene ? m_scene->lookupMatchToObject(object) : nullptr;
    }
    Yx::MutableObjectList<_3ScanNode> scanNodes() const
    {
        const Yx::AllocMain lock;
        return m_scene ? m_scene->collect<_3ScanNode>() : Yx::MutableObjectList<_3ScanNode>();
    }

    OglViewer& m_view;
    const Yx::Base3dViewer& m_host;
    VisibilityManager& m_own;
    const VisibilityManager& m_wanted;
    // Initialized from m_view, which therefore has to stay declared above it.
    const SmartPtr<_3Root> m_scene = m_view.getSceneRoot();
    const SmartPtr<Yx::RootObject> m_model = Yx::Models::theRoot();
};

void SceneUpdate::updateModels()
{
    const auto folder = m_model ? m_model->getSpecialFolder(Yx::ObjName::Models) : nullptr;
    const auto node = nodeOf(folder);
    if (m_wanted.modelsVisible()) {
        // Set before the build, because addExternalFolder hands this same manager to its builder.
        m_own.setModelsVisible(true);
        node ? node->setVisible(true) : m_view.addExternalFolder(folder);
    } else if (node) {
        // Taking the node out changes the scene tree, hence the write lock. The local pointer
        // keeps the node valid through remove().
        const AllocScene lock(&m_view, AllocScene::getWriteContext());
        m_own.setModelsVisible(false);
        node->setVisible(false);
        node->remove();
    }
}

void SceneUpdate::updateReferences()
{
    // A quick view shows the references of its scan's group only.
    SmartPtr<Yx::Object> top = m_model;
    // Both conditions must hold; a quick view of something other than a scan walks the whole
    // model.
    if (const auto scan = dynamicCast<Yx::PtSetObject>(m_host.getViewObject()); scan && isQuickView())
        top = Yx::ReferenceObjectConflict::getNextParentCluster(*scan);
    if (!top)
        return;
    m_own.setReferencesVisible(m_wanted.referencesVisible());
    VisualizeReferencesVisitor references(m_scene, &m_own, m_own.referencesVisible());
    {
        const Yx::AllocMain lock;
        top->structureVisitor(references);
    }
    // Runs after the block above has ended, so without the AllocMain taken for the walk.
    references.finalize();
}

void SceneUpdate::updateScanPositions()
{
    const bool show = m_wanted.positionsVisible();
    // The view's own manager remembers what was applied last, so an unchanged setting costs no
    // walk over the nodes.
    if (show == m_own.positionsVisible())
        return;
    m_own.setPositionsVisible(show);
    for (const auto& node : scanNodes()) {
        const int bits = node->get(_3ScanNode::ShowPos);
        // Hiding clears the two position bits and leaves the others. Showing keeps the value if
        // ShowScanPos is set already, and otherwise replaces it by ShowScanPos alone.
        int wanted = bits & ~(_3ScanNode::ShowScanPos | _3ScanNode::ShowScanPosOnly);
        if (show && hasScannerToShow(*node))
            wanted = bits & _3ScanNode::ShowScanPos ? bits : _3ScanNode::ShowScanPos;
        if (wanted != bits)
            node->set(_3ScanNode::ShowPos, wanted);
    }
}

void SceneUpdate::updateCameras()
{
    const bool show = m_wanted.renderCameras();
    // Stored ahead of the early return, so the setting is kept even when there are no views or no
    // scene.
    m_own.setCamerasVisible(show);
    const auto views = m_model ? m_model->findViews() : nullptr;
    if (!views || !m_scene)
        return;
    if (show)
        m_scene->attachCameraVisualizer();
    for (const auto& other : views->collect<_3Root>(1, 1)) {
        // A view skips the symbol of its own camera: among views A, B and C, updating A switches
        // the symbols of B and C within A's scene.
        if (const auto symbol = other != m_scene ? nodeOf(other->getCameraVisualizer()) : nullptr)
            symbol->setVisible(show);
    }
}

void SceneUpdate::updateScanObjects()
{
    if (!m_scene)
        return;
    // Both settings must be stored before the loop, since updateScanObjectsVisibility reads them
    // from the view's manager and not from m_wanted.
    m_own.setScanObjects(m_wanted.scanObjects());
    m_own.setWhenLoaded(m_wanted.whenLoaded());
    for (const auto& node : scanNodes())
        m_view.updateScanObjectsVisibility(dynamicCast<Yx::PtSetObject>(node->getCorrespondingYXObject()), node);
}

void SceneUpdate::updateDistances()
{
    m_own.setMinDist(m_wanted.getMinDist());
    m_own.setMaxDist(m_wanted.getMaxDist());
    m_own.setDocObjectMaxDist(m_wanted.getDocObjectMaxDist());
    if (const auto camera = m_scene ? m_scene->getCamera() : nullptr) {
        const AllocScene lock(&m_view, AllocScene::getWriteContext());
        // The values are read back from m_own, so the camera gets what the view's manager now
        // holds.
        camera->setZNear(float(m_own.getMinDist()));
        camera->setZFar(float(m_own.getMaxDist()));
        camera->setDocObjZFar(float(m_own.getDocObjectMaxDist()));
    }
}

} // namespace

SmartPtr<Yx::Object> OglViewer::inqViewObject()
{
    const auto host = Yx::BaseViewer::getViewer(this);
    return host ? host->getViewObject() : nullptr;
}

SmartPtr<VisibilityManager> OglViewer::getVisibilityManager() const
{
    const auto host = dynamicCast<Yx::CanvasViewer>(Yx::BaseViewer::getViewer(this));
    return host ? host->getVisibilityManager() : nullptr;
}

void OglViewer::updateScene(VisibilityManager* settings)
{
    // The local host pointer keeps the viewer alive during run(), which holds mere references to
    // it.
    if (const auto host = hostOf(*this); host && settings)
        SceneUpdate(*this, *host, *settings).run();
}

_3Object* OglViewer::findBaseExternalFolder() const
{
    const SmartPtr<_3Root> scene = m_sceneRoot;
    if (!scene)
        return nullptr;
    // It is made as a child of the root, so there is no need to walk the scene.
    for (const auto& folder : scene->collect<_3TrafoCompensationFolder>(1, 1)) {
        // The root may have other folders of this type; the marker attribute tells the external
        // one apart.
        const auto* marker = folder->findAttribute<String>(markerName());
        if (marker && marker->get() == externalFolderMarker())
            return folder;
    }
    return nullptr;
}

_3Object* OglViewer::inqBaseExternalFolder()
{
    const auto host = Yx::BaseViewer::getViewer(this);
    if (_3Object* existing = findBaseExternalFolder(); existing || !host || !getSceneRoot())
        return existing;

    const AllocScene lock(this, AllocScene::getWriteContext());
    // The first search ran without the lock, so another thread may have added the folder before
    // the lock was obtained. Without this second look there could be two.
    if (_3Object* madeMeanwhile = findBaseExternalFolder())
        return madeMeanwhile;
    const auto folder = _3TrafoCompensationFolder::create(frameOfScene(*host));
    folder->setName(externalFolderMarker());
    // This is what findBaseExternalFolder searches for; unmarked, the folder would not be found
    // and the next call would make another.
    folder->addAttribute(markerName(), make<Yx::Attr<String>>(externalFolderMarker()));
    // The root is asked for again under the lock. If it is gone or refuses the child, the caller
    // gets null and no observers are registered.
    if (!getSceneRoot() || !getSceneRoot()->addChild(folder))
        return nullptr;
    folder->addObservers();
    folder->updateTrafo();
    return folder;
}

void OglViewer::addExternalFolder(Yx::Object* folder)
{
    if (!folder)
        return;
    // inqBaseExternalFolder takes this lock again when it has to make the folder, so the code
    // relies on one thread being able to nest it.
    const AllocScene lock(this, AllocScene::getWriteContext());
    const auto model = Yx::Models::theRoot();
    _3Object* base = model ? inqBaseExternalFolder() : nullptr;
    if (!base)
        return;

    const bool isBuilt = isA<_3Transform>(getSceneRoot()->lookupMatchToObject(folder));
    const bool showsWholeModel = hostOf(*this) && inqViewObject() == model;
    // The clipping box folder is built just for a view of the whole model; other folders are built
    // in any view. A folder that has its transform node is not built twice.
    if (!isBuilt && (showsWholeModel || !Yx::ClippingBoxHelper::isClippingBoxFolder(folder))) {
        Create3dSceneExternalFolders builder(base, getVisibilityManager(), folder->getName());
        folder->structureVisitor(builder);
    }
    // Covers everything below the base folder, even if nothing was added by this call.
    UpdateManipulatorSupportFlagsVisitor supportFlags;
    base->traverseVisitor(supportFlags, Walk::PreAndDone);
}

void OglViewer::addExternalFolders()
{
    if (const auto model = Yx::Models::theRoot()) {
        for (const auto& folder : model->getSpecialFolders())
            addExternalFolder(folder);
    }
}

void OglViewer::addFolderToScene(Yx::Transform* folder)
{
    const auto host = hostOf(*this);
    if (!host || !folder || folder->getNumChildren() == 0)
        return;
    const AllocScene lock(this, AllocScene::getWriteContext());
    _3Root* scene = getSceneRoot();
    if (!scene)
        return;
    // If the parent transform has a node, that node already places the folder. Otherwise the
    // folder gets a transform of its own that stands in for the ancestors.
    if (_3Object* parent = scene->lookupMatchToObject(dynamicCast<Yx::Transform>(folder->getParent())))
        buildBelow(parent, *folder, host->getVisibilityManager());
    else
        buildFreeStanding(*scene, *folder, host->getVisibilityManager());
}

void OglViewer::addScans(VisibilityManager* settings)
{
    const auto scan = dynamicCast<Yx::PtSetObject>(inqViewObject());
    if (!scan)
        return;
    // The scan's own root comes first, so a scan that belongs to another model gets its neighbours
    // from there.
    const SmartPtr<Yx::RootObject> model = scan->findRoot() ? SmartPtr(scan->findRoot()) : Yx::Models::theRoot();
    const AllocScene lock(this, AllocScene::getWriteContext());
    _3Object* base = model ? inqBaseExternalFolder() : nullptr;
    if (!base)
        return;

    CreateQuickviewExternalScansSceneVisitor builder(base, settings, scan);
    model->structureVisitor(builder);
    const bool showPositions = settings && settings->positionsVisible();
    // Unlike updateScanPositions, this overwrites the whole value, and it reaches nodes that were
    // below the base folder before. Null settings mean no positions.
    for (const auto& node : base->collect<_3ScanNode>())
        node->set(_3ScanNode::ShowPos, showPositions && hasScannerToShow(*node) ? _3ScanNode::ShowScanPos : 0);
}

// Does nothing for views whose role is not Main, so SceneUpdate may call it for any view.
void OglViewer::updateScanObjectsVisibility(Yx::PtSetObject* scan, _3Object* pointSet)
{
    const auto host = hostOf(*this);
    const SmartPtr<_3Root> scene = m_sceneRoot;
    if (!scan || !scene || !host || host->getViewerRole() != Yx::ViewerRole::Main)
        return;
    const auto& visibility = host->getVisibilityManager();
    // A scan that announces its unloading still has its points.
    const bool staysLoaded = scan->isLoaded() && scan->get(Yx::PtSetObject::Loaded);
    // With whenLoaded on, a scan that is still loaded but has its Loaded attribute cleared is
    // hidden already. With whenLoaded off, scanObjects alone decides.
    const bool show = visibility->scanObjects() && (!visibility->whenLoaded() || staysLoaded);

    Yx::AllocMain lock;
    for (const auto& object : scan->collect<Yx::Object3d>(1, 1)) {
        if (_3Object* node = scene->lookupMatchToObject(object)) {
            // A node that hangs elsewhere in the scene is left as it is.
            if (node->getParent() == pointSet)
                node->setVisible(show);
        } else if (show) {
            // AllocMain is given up before the scene lock is requested. At the end of the scope
            // the scene lock goes first and AllocMain is taken again, so this method doesn't hold
            // its two locks together. Objects that are to stay hidden are not built at all.
            const Yx::ReleaseAllocMain released(lock);
            const AllocScene sceneLock(this, AllocScene::getWriteContext());
            buildBelow(pointSet, *object, visibility);
        }
    }
}

void OglViewer::unrefTexturesOfObjects()
{
    // The loaded pointer keeps the scene alive during the walk, even if m_sceneRoot is replaced
    // meanwhile.
    if (const auto scene = m_sceneRoot.load()) {
        for (const auto& node : scene->collect<_3Object>())
            node->unrefTextures();
    }
}

} // namespace Yx3d
