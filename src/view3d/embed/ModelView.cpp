/*
 * Opens a 3D view on a surface, fills its scene from a model or from one part of it, and then
 * serves its host: camera moves, visibility, picking and pictures. The static open functions
 * construct the view and hand over to start, which tests OpenGL, initialises the OglViewer, builds
 * the scene and only then lets the view become the active one. Later calls mostly look up the
 * scene node that matches an object of the model, and send it a message or ask for its box.
 * AllocScene guards work on the scene, AllocMain the model and AllocCamera the camera.
 */
#include "view3d/embed/ModelView.h"

#include "Renderer3D/_3BufferManager.h"

#include "view3d/shapes/_3LabelObject.h"

#include "Renderer3D/iRender3D.h"
#include "Renderer3D/postprocess/_3PostProcessClearView.h"
#include "gl/GlContext.h"
#include "model/AllocMain.h"
#include "model/ClippingBox.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtSetObject.h"
#include "storage/Image.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/CameraAnimation.h"
#include "view3d/interaction/CameraHandlers.h"
#include "view3d/pointcloud/_3OctreeVis.h"
#include "view3d/scene/_3LegacyManipulator.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/visitors/Create3dSceneVisitor.h"
#include "view3d/scene/visitors/MaintenanceVisitors.h"
#include "view3d/shapes/_3DrawLabelObjects.h"
#include "view3d/shapes/_3LabelObject.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/_3ObjectSelector.h"
#include "window/Surface.h"

namespace Yx3d {
namespace {

// Null when the render thread does not report Ok, so a caller has to test what it gets.
SmartPtr<Yx::Image> readWindow(OglViewer& view)
{
    const auto picture = make<Yx::Image>(view.getViewSizeX(), view.getViewSizeY());
    const Result result = view.runOnRenderThread([&] {
        // Has to live until the pixels are read, which it does as a local of the lambda.
        const Yx::GlContext::ReadFrontBuffer shown;
        view.getRenderer3D()->readPixels(0, 0, picture->getWidth(), picture->getHeight(), picture->getImageData());
        return Result::Ok;
    });
    return result == Result::Ok ? picture : nullptr;
}

// Compares by identity and searches linearly. highlightChanges calls it for each object of both
// lists, so the cost grows with the product of their lengths.
bool contains(const Yx::SelectionList& list, const Yx::Object* object)
{
    return std::ranges::count(list, object, &SmartPtr<Yx::Object>::get) > 0;
}

using HighlightChanges = std::vector<std::pair<SmartPtr<_3Object>, Yx::Message>>;

/// What the nodes of `scene` must hear when the selection goes from `before` to `after`. They hear it without the
/// model lock, under which a node would put off being selected.
HighlightChanges highlightChanges(const _3Root& scene, const Yx::SelectionList& before, const Yx::SelectionList& after)
{
    const Yx::AllocMain lock;
    // Owning pointers, since the nodes are used after the lock that guards the lookup is gone.
    HighlightChanges changes;
    const auto add = [&](const Yx::SelectionList& objects, const Yx::SelectionList& others, Yx::Message message) {
        for (const auto& object : objects) {
            if (_3Object* node = contains(others, object) ? nullptr : scene.lookupMatchToObject(object))
                changes.emplace_back(node, message);
        }
    };
    // Only differences are told. With A and B selected before and B and C after, C hears Selected,
    // A hears Deselected and B hears nothing. An object without a node in this scene is passed
    // over.
    add(after, before, Yx::Message::Selected);
    add(before, after, Yx::Message::Deselected);
    return changes;
}

} // namespace

// Opens nothing yet. A null `shown` stands for the current model, and if there is none either, the
// view object stays null until start refuses it.
ModelView::ModelView(SmartPtr<Yx::Surface> surface, Yx::ViewerRole role, SmartPtr<Yx::Object> shown)
    : Base3dViewer(role, shown ? std::move(shown) : Yx::Models::theRoot()), m_surface(std::move(surface)),
      m_ogl(make<OglViewer>())
{}

ModelView::~ModelView() = default;

SmartPtr<ModelView> ModelView::open(SmartPtr<Yx::Surface> surface, Yx::ViewerRole role)
{
    // A SmartPtr holds the view before start runs, so an exception from there releases it.
    const SmartPtr<ModelView> view = new ModelView(std::move(surface), role);
    view->start();
    return view;
}

SmartPtr<ModelView> ModelView::open(SmartPtr<Yx::Surface> surface, Yx::ViewerRole role, SmartPtr<Yx::Object> shown)
{
    const SmartPtr<ModelView> view = new ModelView(std::move(surface), role, std::move(shown));
    view->start();
    return view;
}

// The first checks throw while there is nothing to undo. Once the viewer is registered, a failing
// init has to be taken back with destroyWindow before the exception leaves.
void ModelView::start()
{
    if (!getViewObject())
        throw Yx::Exception(Result::Missing, "no model is open");
    if (!_3Models::context())
        throw Yx::Exception(Result::NoOpenGl, {}, _3BufferManager::getStartUpFailure());
    // A program that only wrote files so far has not checked yet.
    if (const Result checked = _3BufferManager::checkOpenGl(); isSevere(checked))
        throw Yx::Exception(checked, {}, _3BufferManager::getStartUpFailure());

    registerViewer(m_ogl);
    // A result that is not Ok but not severe either lets the opening go on.
    if (const Result result = m_ogl->init(m_surface); isSevere(result)) {
        destroyWindow();
        throw Yx::Exception(result);
    }
    m_ogl->setViewerRole(getViewerRole());
    installDefaultHandler();
    // The first frame would see to this too, but the camera may be aimed before that.
    camera()->setAspectRatio(double(m_ogl->getViewSizeY()) / m_ogl->getViewSizeX());
    buildScene();
    // Only now: opening pumps events, and commands must not find a half-built view.
    if (!getActiveViewer())
        makeActive();
}

void ModelView::installDefaultHandler()
{
    // The circle waits for the mouse, and so stays out of the pictures of a view that has none.
    m_ogl->setAlphaValueOfNavigationCirle(0);
    setEventHandler(makeDefaultNavigation(*this));
}

// Fills the scene from a whole model; any other view object goes to buildSceneOfPart. Nodes and
// observers are set up under the scene's write lock, while the selection and updateScene follow
// after that lock is released.
void ModelView::buildScene()
{
    if (!isA<Yx::RootObject>(getViewObject()))
        return buildSceneOfPart(*getViewObject());
    auto& model = static_cast<Yx::RootObject&>(*getViewObject());
    _3Root& root = scene();
    // Outlives the scene lock below and holds until the function returns, so no frame comes
    // between the building and the highlighting of the scene.
    const BlockRender noHalfBuiltFrames(m_ogl, true);
    model.inqViews()->addChild(&root);
    {
        const AllocScene lock(m_ogl, AllocScene::getWriteContext());
        root.setRefRootObject(&model);
        Create3dSceneVisitor builder(&root, getVisibilityManager());
        model.structureVisitor(builder);

        const auto labels = make<_3DrawLabelObjects>();
        labels->setSystemFlg(true);
        labels->setVisible(true);
        root.addChild(labels);

        const auto handles = make<_3DrawLegacyManipulators>();
        handles->setSystemFlg(true);
        root.addChild(handles);

        ConnectTransformsToRootVisitor connector(&root);
        model.parentVisitor(connector);
        model.attr(Yx::Object::MessageAttr).addObserver(&root);

        // A quick view gets no node for clouds, which is why showsAsPointCloud answers false for
        // it.
        if (!isQuickView()) {
            const auto clouds = make<_3OctreeVis>();
            clouds->setSystemFlg(true);
            clouds->setVisible(true);
            // In clear view a single cloud leaves the number of its layers as alpha, which this turns into
            // transparency.
            const auto clearView = make<_3PostProcessClearView>();
            clearView->setSystemFlg(true);
            clearView->setVisible(true);
            clouds->addChild(clearView);
            root.addChild(clouds);
            // Tells the node whose clouds to draw. PointSetPhotographer later uses the same call
            // to narrow them to one object.
            clouds->setViewObject(&model);
        }
    }
    model.attr(Yx::Transform::Transformation).touch();
    m_ogl->addExternalFolders();
    // Has to follow the builder, because a highlight can reach only nodes that exist by now.
    showSelection(model);
    m_ogl->updateScene(getVisibilityManager());
    // The scans may have been hidden when the model was saved.
    if (!isQuickView())
        showProjectCloudWithItsScans();
}

// Runs no builder and makes no node for clouds: the root refers to the object itself and gets the
// labels and the external folders. Messages and the selection still come from the whole model,
// which is the one above the object or, if it has none, the current one.
void ModelView::buildSceneOfPart(Yx::Object& shown)
{
    const SmartPtr<Yx::RootObject> model = shown.findRoot() ? SmartPtr(shown.findRoot()) : Yx::Models::theRoot();
    if (!model)
        throw Yx::Exception(Result::Missing, "the object is in no model");
    _3Root& root = scene();
    const BlockRender noHalfBuiltFrames(m_ogl, true);
    model->inqViews()->addChild(&root);
    {
        const AllocScene lock(m_ogl, AllocScene::getWriteContext());
        root.setRefRootObject(&shown);
        const auto labels = make<_3DrawLabelObjects>();
        labels->setSystemFlg(true);
        labels->setVisible(true);
        root.addChild(labels);
        model->attr(Yx::Object::MessageAttr).addObserver(&root);
    }
    m_ogl->addExternalFolders();
    showSelection(*model);
    m_ogl->updateScene(getVisibilityManager());
}

void ModelView::showSelection(Yx::RootObject& model)
{
    // Telling the objects would select them again in every view, even after a deselection that came meanwhile. The
    // nodes hear of later changes by themselves, but this could overtake one, so it looks again until nothing changed.
    Yx::SelectionList shown;
    // The step moves the handled selection to `shown` and fetches the present one, so each round
    // sends just what is new. Say A is selected: round one sends it Selected. If the model then
    // reports A and B, round two tells only B, and when the next look finds A and B again the loop
    // ends. An empty selection ends it before the first round.
    for (Yx::SelectionList selection = model.getSelectionList(); selection != shown;
         shown = std::exchange(selection, model.getSelectionList())) {
        for (const auto& [node, message] : highlightChanges(scene(), shown, selection))
            node->send(message, {.who = &model});
    }
}

// Also the way back from a failed init, when there may be no scene root yet. Animations end and
// the root stops observing before the shutdown, so that neither works on a viewer that is going
// down.
void ModelView::destroyWindow()
{
    beginClosing();
    CameraAnimation::stopAll();
    if (_3Root* root = m_ogl->getSceneRoot())
        root->stopObserving();
    m_ogl->shutdown();
    Base::destroyWindow();
}

// Needs a viewer that has its scene root. getTrafoToGlobal and getTrafoFromGlobal ask the
// OglViewer instead, because they must answer without one too.
_3Root& ModelView::scene() const
{
    return *m_ogl->getSceneRoot();
}

SmartPtr<Camera> ModelView::camera() const
{
    return scene().getCamera();
}

// Goes from the surface to the viewer that draws on it and then to the handler, which so finds the
// view in its new size.
void ModelView::resize(Vec2i size)
{
    m_surface->resize(size);
    m_ogl->onSize(size.x, size.y, true);
    if (const auto handler = getEventHandler())
        handler->OnSize(size);
}

void ModelView::lookAt(const Vec3d<double>& eye, const Vec3d<double>& target)
{
    // Positions lose this offset, but the direction is a difference of two points and does not
    // need it. Subtracting in double before narrowing keeps precision: with an offset of 5000000
    // and an eye at 5000012.3 the camera gets 12.3, while a float of the eye itself would already
    // be 5000012.5.
    const Vec3d<double> origin = scene().getParentTranslation();
    {
        const auto current = camera();
        const AllocCamera lock(current);
        current->setCamPos(Vec3f(eye - origin));
        current->setCamDir(Vec3f(target - eye));
        current->setRotCenter(Vec3f(target - origin));
    }
    m_ogl->update(true);
}

// Goes round until the frame count stands still. The start value is the largest uint64_t, which no
// real count reaches, so the body runs at least once. If the count is 7 at the first look and 9 at
// the second, another round follows; if it is still 9 then, the wait is over. Each round gets the
// full timeout anew, so the whole call can take longer than that.
bool ModelView::waitUntilRefined(std::chrono::milliseconds timeout)
{
    // A frame can defer work that asks for another frame.
    for (uint64_t frames = ~uint64_t(0); std::exchange(frames, m_ogl->getFrameCount()) != m_ogl->getFrameCount();) {
        // Comes before the wait, so that the frame waited for includes the changes that were still
        // pending.
        Yx::SyncAll();
        if (!m_ogl->waitUntilRefined(timeout))
            return false;
    }
    return true;
}

bool ModelView::ranOutOfMemory() const
{
    return m_ogl->ranOutOfMemory();
}

SmartPtr<Yx::Image> ModelView::takePicture()
{
    // Some settings ask for no frame of their own.
    const uint64_t framesBefore = m_ogl->getFrameCount();
    // The count was read before this request, so that even a frame drawn at once is seen as new.
    m_ogl->update(true);
    // With an unchanged count nothing was drawn, and the pixels to be read would be those of an
    // earlier state or none.
    if (!waitUntilRefined(std::chrono::hours(1)) || m_ogl->getFrameCount() == framesBefore)
        return nullptr;

    // The view's own grabs end before the compass and the overlays, but only they can see an off-screen frame.
    const auto picture =
        m_ogl->isOffscreenRenderingEnabled() ? m_ogl->renderToImage(false, true, true) : readWindow(*m_ogl);
    if (picture)
        picture->setFormat(Yx::ImageFormat::Color);
    return picture;
}

void ModelView::setCursor(const Yx::CursorShape& shape)
{
    m_surface->setCursor(shape);
}

// Works on this view's nodes first and then, except in a quick view, on the flags in the model.
// The scene lock taken by setObjectsVisibleHere is released before the model lock is taken here.
void ModelView::setObjectsVisible(const Yx::ObjectList& objects, bool visible)
{
    setObjectsVisibleHere(objects, visible);
    if (isQuickView())
        return;
    const Yx::AllocMain lock;
    for (const auto& object : objects) {
        // An object outside the main tree keeps no choice in the model; it was shown or hidden in
        // this view alone.
        if (!object->isPartOfMainTree())
            continue;
        object->setShownByUser(visible);
        // Their folders too, which hide the symbols of the scanners with them.
        for (const auto& folder : object->collect<Yx::PtSetFolder>(1))
            folder->setShownByUser(visible);
        for (const auto& scan : object->collect<Yx::PtSetObject>(1))
            scan->setShownByUser(visible);
        // A box clips apart from its frame, which its group hides.
        for (const auto& box : object->collect<Yx::ClippingBox>(1))
            box->setShownByUser(visible);
    }
}

void ModelView::setObjectsVisibleHere(const Yx::ObjectList& objects, bool visible)
{
    const AllocScene lock(m_ogl, AllocScene::getWriteContext());
    const auto show = [&](const Yx::Object* object) {
        if (_3Object* node = scene().lookupMatchToObject(object))
            node->request(visible ? Yx::Message::Show : Yx::Message::Hide);
    };
    for (const auto& object : objects) {
        show(object);
        // Points are drawn apart from their folder, so it cannot hide them.
        std::ranges::for_each(object->collect<Yx::PtSetObject>(), show);
    }
    // The layer is derived from the nodes of the scans, so this has to follow the requests above.
    showProjectCloudWithItsScans();
}

// Gathers one box around the nodes in scene coordinates and then aims the camera at its centre.
// When nothing gives a valid box the camera stays as it is.
void ModelView::showObjects(const Yx::ObjectList& objects, std::optional<Vec3d<double>> eye,
                            std::optional<Vec3d<double>> up)
{
    Yx::Box box;
    {
        const AllocScene lock(m_ogl, AllocScene::getReadContext());
        for (const auto& object : objects) {
            _3Object* node = dynamicCast<_3Object>(object.get());
            // An object can itself be a node. One from another view's scene is no use here, so it
            // is looked up like an object of the model.
            if (!node || node->find3Root() != &scene())
                node = scene().lookupMatchToObject(object);
            // A label stands for what it annotates.
            if (auto* annotated = isA<_3LabelObject>(node) ? dynamicCast<_3Object>(node->getParent()) : nullptr)
                node = annotated;
            if (node)
                box.add(node->getTotalBBox(&scene()));
        }
    }
    const auto current = camera();
    if (!box.isValid() || !current)
        return;
    const Vec3f centre = box.getCenter();
    {
        const AllocCamera lock(current);
        Vec3f from = eye ? Vec3f(*eye) : Vec3f();
        if (!eye) {
            // Twice the diagonal, so a box of 3 by 4 by 0 is seen from 10 away. The lower limit of
            // 1 keeps the camera off the centre when the box is a single point.
            const float distance = std::max(2 * box.getSize().length(), 1.f);
            from = centre - current->extractCamDir().normalized() * distance;
        }
        current->setCamPos(from);
        current->setCamDir(centre - from, up ? Vec3f(*up) : Camera::WorldUp);
        current->setRotCenter(centre);
    }
    m_ogl->update(true);
}

void ModelView::showProjectCloudWithItsScans()
{
    auto scans = getViewObject()->collect<Yx::PtSetObject>();
    // Scans with no share in the project's database have no say. If none is left, the layer keeps
    // its state.
    std::erase_if(scans, [](const auto& scan) { return !scan->getProjectDataBase(); });
    if (scans.empty())
        return;
    // One visible scan is enough to keep the cloud: with three scans it stays while two are hidden
    // and goes with the third. A scan without a node counts as hidden.
    const bool anyShown = std::ranges::any_of(scans, [this](const auto& scan) {
        const _3Object* node = scene().lookupMatchToObject(scan);
        return node && node->getVisibleFlg();
    });
    getVisibilityManager()->setVisibility(int(Yx::ObjName::ProjectPointCloud), anyShown);
    refresh();
}

void ModelView::refresh()
{
    // Set before the update, so that the requested frame already works with the new layers.
    m_ogl->setVisibleLayerDirtyFlg(true);
    m_ogl->update(true);
}

// Gives an empty list while there is no context or no selector.
Yx::ObjectList ModelView::getObjectsAt(Vec2i pixel)
{
    const auto context = _3Models::context();
    _3ObjectSelector* selector = context ? context->get3ObjectSelector() : nullptr;
    return selector ? selector->pick(m_ogl, pixel).hitObjects : Yx::ObjectList();
}

bool ModelView::showsAsPointCloud(const Yx::Object& object) const
{
    const auto* scan = dynamicCast<Yx::PtSetObject>(&object);
    return scan && scan->hasDataBase() && !isQuickView();
}

bool ModelView::drawsPointsOf(const Yx::Object& object) const
{
    const auto* scan = dynamicCast<Yx::PtSetObject>(&object);
    if (!scan || !showsAsPointCloud(*scan))
        return false;
    const Yx::AllocMain lock;
    // buildScene puts the cloud node directly under the root, so the children are enough to
    // search. A view of a part has no such node and ends at false.
    for (const auto& child : scene().getChildren()) {
        if (const auto* clouds = dynamicCast<_3OctreeVis>(child.get()))
            return clouds->drawsPointsOf(*scan);
    }
    return false;
}

// The counterpart of getTrafoFromGlobal. With a root offset of (1000, 0, 0) a scene point (5, 0,
// 0) becomes (1005, 0, 0), and the other matrix leads back.
Mat4d<double> ModelView::getTrafoToGlobal() const
{
    const _3Root* root = m_ogl->getSceneRoot();
    return root ? Mat4d<double>::translation(root->getParentTranslation()) : Mat4d<double>();
}

Mat4d<double> ModelView::getTrafoFromGlobal() const
{
    const _3Root* root = m_ogl->getSceneRoot();
    return root ? Mat4d<double>::translation(-root->getParentTranslation()) : Mat4d<double>();
}

Mat4d<double> ModelView::getObjectMatrix(const Yx::Object& object) const
{
    const auto* node = dynamicCast<_3Object>(&object);
    return node ? node->calcTrafoToGlobal() : object.calcTrafoTo(nullptr);
}

} // namespace Yx3d
