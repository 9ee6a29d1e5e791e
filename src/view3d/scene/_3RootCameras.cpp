/*
 * Makes, swaps and releases the view's camera, derives the two stereo eyes from it, and shows its
 * symbol in the other views. defineCamera builds a camera when CameraMode asks for another kind
 * and passes it to setCamera, which installs it under the scene lock, releases the old one after
 * that lock, and has the other views fetch the symbol. Locks are taken in the order scene, model,
 * camera. Work that would break this order is posted to the model's thread, so it may be done only
 * after the call has returned.
 */
#include "view3d/scene/_3Root.h"

#include "model/AppInterface.h"
#include "model/Functors.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/VisualizerRegistry.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/visitors/Create3dSceneVisitor.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

// For a view's first camera; installCamera replaces them as soon as there are view settings.
constexpr float DefaultNear = 0.2f, DefaultFar = 300;

/// How far behind the near plane the pictures of the two eyes meet.
constexpr double ConvergenceOffset = 0.2;
/// The window is shifted as if half of it were this wide.
constexpr double ReferenceHalfWindow = 0.3;

/// Runs work that locks other views: at once, or later if the caller's locks would come in the wrong order.
void whenUnlocked(const std::function<void()>& work)
{
    // The work may outlive the caller's frame, so it must hold what it uses by smart pointer.
    if (Yx::holdsSceneLock() || Yx::holdsModelLock())
        Yx::postToModelThread(work);
    else
        work();
}

void fitAspectRatio(Camera& camera, const OglViewer* viewer)
{
    // Without a view, or while the view has no area, the camera keeps the ratio that it has.
    if (const Vec2i size = viewer ? viewer->getViewSize() : Vec2i(); size.x != 0 && size.y != 0)
        camera.setAspectRatio(double(size.y) / size.x);
}

void setDistances(Camera& camera, double zNear, double zFar, double docObjZFar)
{
    camera.setZNear(float(zNear));
    camera.setZFar(float(zFar));
    camera.setDocObjZFar(float(docObjZFar));
}

/// From between the eyes to the right one.
Vec3d<double> rightEyeOffset(Camera& camera, double eyeDistance)
{
    // Looking along (0, 1, 0) with (0, 0, 1) up, the cross product is (1, 0, 0), to the right. An
    // eye distance of 0.06 then gives (0.03, 0, 0).
    const Vec3d<double> ahead(camera.extractCamDir()), up(camera.extractCamUpDir());
    return ahead.cross(up).normalized() * (eyeDistance / 2);
}

SmartPtr<PerspCamera> makeEye(const PerspCamera& camera, const Vec3d<double>& offset)
{
    // Moves a duplicate, so the view's own camera stays where it is.
    const auto eye = Yx::duplicateOf(camera);
    eye->setCamPos(Vec3f(Vec3d<double>(camera.getCamPos()) + offset));
    return eye;
}

/// The scene roots of the host's 3D views.
std::vector<SmartPtr<_3Root>> allSceneRoots()
{
    // The roots are collected under the model lock but returned as owning pointers, so that the
    // caller can lock their views after it is released.
    std::vector<SmartPtr<_3Root>> roots;
    const Yx::AllocMain lock;
    for (const auto& hostViewer : Yx::BaseViewer::getViewerList()) {
        if (const auto viewer = OglViewer::of(hostViewer); _3Root* root = viewer ? viewer->getSceneRoot() : nullptr)
            roots.emplace_back(root);
    }
    return roots;
}

/// Null when its file does not load.
SmartPtr<_3Object> waitForCameraModel()
{
    const auto context = _3Models::context();
    if (!context)
        return nullptr;

    const Yx::ReleaseAllocMain loaderNeedsIt;
    // Null with the status Ok means that loading goes on; any other status ends the wait with
    // null. Messages are handled meanwhile, so the caller must expect the scene to have changed
    // when this returns.
    for (Result status = Result::Ok;;) {
        _3Object* model = context->visualizers().getVisualizer(VIS_CAMERAPOS, &status);
        if (model || status != Result::Ok)
            return model;
        Yx::YxProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

SmartPtr<Camera> _3Root::getCamera() const
{
    return m_camera;
}

Vec3f _3Root::getCamPos() const
{
    const auto camera = getCamera();
    return camera ? camera->getCamPos() : Vec3f();
}

void _3Root::setCamPos(const Vec3f& position)
{
    if (const auto camera = getCamera()) {
        camera->setCamPos(position);
        updateView();
    }
}

void _3Root::defineCamera()
{
    // setCamera takes the scene lock, which must not follow the model lock. The posted work keeps
    // the root alive, and the caller goes on without the new camera.
    if (Yx::holdsModelLock())
        return Yx::postToModelThread([root = SmartPtr<_3Root>(this)] { root->defineCamera(); });

    if (const auto camera = createCameraFromMode()) {
        // Raised before setCamera, whose redraw should already fit the viewport.
        m_environmentStale = true;
        setCamera(camera, true, false);
        Yx::theApp()->viewSettingsChanged();
    }
}

void _3Root::switchProjection(Projection projection, Yx::Observer* who)
{
    // A camera that stands at the centre sees nothing there to keep.
    constexpr float ShortestDistance = 1e-6f;
    const auto before = getCamera();
    float distance = 0, width = 0;
    if (before) {
        // The old camera is measured before CameraMode is written, since that write replaces it.
        // Its lock ends with this block, because the replacement takes the model lock, which comes
        // first.
        const AllocCamera lock(before);
        distance = (before->getCamPos() - before->getRotCenter()).length();
        width = before->getWidth(distance);
    }
    set(CameraMode, projection, {.who = who});
    const auto camera = getCamera();
    // Nothing is fitted if the mode change left the same camera in place.
    if (!before || camera == before || distance < ShortestDistance)
        return;

    const AllocCamera lock(camera);
    if (projection == Orthographic)
        return camera->setWidth(width, distance);
    camera->setWidth();
    // A perspective width grows in proportion to the distance. If 10 was seen and the width at
    // distance 1 is 0.5, the camera must stand 20 away; from a distance of 15 the next line moves
    // it by 15 - 20, which is 5 backwards.
    const float seenFrom = width / camera->getWidth(1);
    camera->setCamPos(camera->getCamPos() + camera->extractCamDir().normalized() * (distance - seenFrom));
}

/// Null when the present camera is of the right kind.
SmartPtr<Camera> _3Root::createCameraFromMode() const
{
    const auto current = getCamera();
    const bool orthographic = get(CameraMode) == Orthographic;
    if (current && isA<OrthoCamera>(current) == orthographic)
        return nullptr;

    const auto camera = orthographic ? SmartPtr<Camera>(make<OrthoCamera>()) : SmartPtr<Camera>(make<PerspCamera>());
    camera->setWidth();
    fitAspectRatio(*camera, retainViewer());
    if (!current) {
        setDistances(*camera, DefaultNear, DefaultFar, DefaultFar);
        // The first camera orbits the point at which it stands. Its distance is then 0, and
        // switchProjection leaves such a camera's successor unfitted.
        camera->setCamPos(get(CameraPosition));
        camera->setRotCenter(get(CameraPosition));
        return camera;
    }

    // Locked so that the pose is read as a whole. The new camera needs no lock, as nobody else
    // knows it yet.
    const AllocCamera lock(current);
    setDistances(*camera, current->getZNear(), current->getZFar(), current->getDocObjZFar());
    camera->setCamPos(current->getCamPos());
    camera->setRotXVal(current->getRotXVal());
    camera->setRotZVal(current->getRotZVal());
    camera->setRotCenter(current->getRotCenter());
    return camera;
}

void _3Root::setCamera(SmartPtr<Camera> camera, bool update, bool secondaryUpdate)
{
    if (camera == getCamera())
        return;

    const auto viewer = retainViewer();
    SmartPtr<Camera> old;
    {
        std::optional<AllocScene> sceneLock;
        if (viewer)
            sceneLock.emplace(viewer, AllocScene::getReadContext(), secondaryUpdate);
        old = getCamera();
        // Asked again under the lock, since another thread may have installed this camera after
        // the first test.
        if (old == camera)
            return;
        installCamera(camera, old, viewer);
    }
    // Done after the scene lock is given up, so that the old symbol can leave the other views at
    // once, unless the caller holds a lock itself.
    releaseCamera(old);
    if (!camera || !viewer)
        return;

    if (update)
        viewer->update(true);
    // The camera of a secondary scene is not announced. For others, each other root looks through
    // all views and picks up the symbols that it lacks, this one's included.
    if (!m_secondary) {
        whenUnlocked([self = SmartPtr<_3Root>(this)] {
            for (const auto& root : allSceneRoots()) {
                if (root != self)
                    root->attachCameraVisualizer();
            }
        });
    }
}

/// No camera is locked here: moving children and telling observers take the model lock, which comes first.
void _3Root::installCamera(Camera* camera, Camera* old, OglViewer* viewer)
{
    if (old && viewer)
        viewer->detachFromCamera(old);
    if (camera) {
        // What was attached to the old camera moves over, and draw3dDone goes on drawing it.
        if (old)
            camera->addChildren(old->getChildren());
        camera->addHost(this);
        // The view's settings take precedence over the distances that createCameraFromMode copied
        // from the old camera.
        if (const auto settings = viewer ? viewer->getVisibilityManager() : nullptr)
            setDistances(*camera, settings->getMinDist(), settings->getMaxDist(), settings->getDocObjectMaxDist());
        fitAspectRatio(*camera, viewer);
    }
    // Replaced before CameraMode is written, so that whoever reacts to the mode finds a camera of
    // the matching kind and defineCamera has nothing to do. Without a new camera the mode keeps
    // its value.
    m_camera = camera;
    if (!camera)
        return;

    set(CameraMode, isA<PerspCamera>(camera) ? Perspective : Orthographic, {.except = this});
    if (viewer)
        viewer->attachToCamera(camera);
}

/// The camera's removal takes the copies of its symbol out of the other views.
void _3Root::releaseCamera(SmartPtr<Camera> camera)
{
    if (!camera)
        return;
    camera->rmObserver(this);
    {
        const Yx::AllocMain lock;
        camera->rmHost(this);
    }
    const auto symbol = getCameraVisualizer();
    // Cleared here, so that the next inqCameraVisualizer builds a symbol for the new camera.
    m_cameraVisualizer = nullptr;
    if (!symbol)
        return camera->remove();

    // The two hold each other.
    camera->set3dAspect(nullptr);
    // The captured pointers keep both alive until the work has run.
    whenUnlocked([camera, symbol] {
        camera->remove();
        symbol->remove();
    });
}

SmartPtr<Camera> _3Root::getCameraObjectUsedForRendering() const
{
    // An eye is null until updateStereoCameras has run with a perspective camera.
    switch (m_renderCamera) {
    case RenderCamera::LeftEye: return m_leftEye.load();
    case RenderCamera::RightEye: return m_rightEye.load();
    case RenderCamera::View: return m_camera;
    }
    return nullptr;
}

void _3Root::updateStereoCameras()
{
    const OglViewer* viewer = getViewer();
    if (!viewer)
        return;
    // Starts from the present eyes, because an orthographic camera makes the cast null and the
    // call then leaves both as they are.
    SmartPtr<PerspCamera> left = m_leftEye, right = m_rightEye;
    adaptStereoCamerasParallel(dynamicCast<PerspCamera>(getCamera()), left, right,
                               viewer->getStereoscopicEyeSeparation());
    m_leftEye = left;
    m_rightEye = right;
}

void _3Root::adaptStereoCamerasParallel(SmartPtr<PerspCamera> camera, SmartPtr<PerspCamera>& left,
                                        SmartPtr<PerspCamera>& right, double eyeDistance)
{
    if (!camera)
        return;
    const Vec3d<double> offset = rightEyeOffset(*camera, eyeDistance);
    left = makeEye(*camera, -offset);
    right = makeEye(*camera, offset);

    double bottom, top, leftEdge, rightEdge;
    camera->getViewFrustumParamter(bottom, top, leftEdge, rightEdge);
    const double zNear = camera->getZNear();
    // Each window moves towards the other eye. With a near plane of 0.2, an eye distance of 0.06
    // and a right edge of 0.15, this is 0.2 * 0.03 / 0.4 * 0.5 = 0.0075.
    const double shift = zNear * (eyeDistance / 2) / (zNear + ConvergenceOffset) * (rightEdge / ReferenceHalfWindow);
    left->fixViewFrustumParameter(bottom, top, rightEdge + shift, leftEdge + shift);
    right->fixViewFrustumParameter(bottom, top, rightEdge - shift, leftEdge - shift);
}

void _3Root::adaptStereoCamerasToeIn(SmartPtr<PerspCamera> camera, SmartPtr<PerspCamera>& left,
                                     SmartPtr<PerspCamera>& right, double eyeDistance)
{
    if (!camera)
        return;
    const Vec3d<double> offset = rightEyeOffset(*camera, eyeDistance);
    const double focusDistance = (camera->getZNear() + ConvergenceOffset) * camera->getZFar();
    const Vec3d<double> toFocus = Vec3d<double>(camera->extractCamDir()).normalized() * focusDistance;

    left = makeEye(*camera, -offset);
    right = makeEye(*camera, offset);
    // The left eye stands at minus offset, so its way to the common point is toFocus plus offset;
    // for the right eye it is the reverse.
    left->setCamDir(Vec3f(toFocus + offset), camera->extractCamUpDir());
    right->setCamDir(Vec3f(toFocus - offset), camera->extractCamUpDir());
}

SmartPtr<_3Transform> _3Root::inqCameraVisualizer()
{
    if (!getCameraVisualizer())
        initCameraVisualizer();
    // Read again, since the symbol may have been bound by another caller meanwhile, or there may
    // still be none.
    return m_cameraVisualizer;
}

void _3Root::initCameraVisualizer()
{
    const auto viewer = retainViewer();
    const auto settings = viewer ? viewer->getVisibilityManager() : nullptr;
    const auto model = settings ? waitForCameraModel() : nullptr;
    if (!model)
        return;

    const auto symbol = make<_3Transform>();
    symbol->setSystemFlg(true);
    symbol->setName("Camera" + getName());
    // Copies the model's structure below the symbol. This needs no scene lock, because the symbol
    // belongs to no scene yet.
    Create3dSceneVisitor builder(symbol, settings);
    model->structureVisitor(builder);
    if (const auto body = dynamicCast<_3Object>(symbol->getChild(0)))
        body->setSystemFlg(true);

    // While the model loaded, the camera may have been replaced or have got a symbol.
    const AllocScene sceneLock(viewer, AllocScene::getReadContext());
    if (const auto camera = getCamera(); camera && !getCameraVisualizer())
        bindCameraVisualizer(*symbol, *camera);
}

void _3Root::bindCameraVisualizer(_3Transform& symbol, Camera& camera)
{
    const Yx::AllocMain lock;
    camera.set3dAspect(&symbol);
    symbol.setCorrespondingYXObject(&camera);
    symbol.setInMainTree(false);

    _3TransformData* placement = symbol.getTransformData();
    // The first placement is set by hand, as the observers below report only later changes. They
    // link both ways: the camera's transform moves the symbol, and a moved symbol moves the
    // camera.
    placement->setTrafoOut(camera.getMatIn());
    camera.attr(Camera::CameraTransform).addObserver(placement);
    camera.attr(ActionAttr).addObserver(placement);
    placement->attr(_3TransformData::Transformation).addObserver(&camera);
    // releaseCamera takes this observer off again.
    camera.addObserver(this, Yx::Priority::Early);
    m_cameraVisualizer = &symbol;
}

void _3Root::attachCameraVisualizer()
{
    const auto viewer = retainViewer();
    const auto settings = viewer ? viewer->getVisibilityManager() : nullptr;
    if (!settings || !settings->renderCameras())
        return;

    for (const auto& other : allSceneRoots()) {
        // An object of one model has no place in the scene of another.
        if (other == this || other->findRoot() != findRoot())
            continue;
        // May wait for the symbol's file, so it is called before the scene is locked.
        const auto symbol = other->inqCameraVisualizer();
        if (!symbol || lookupMatchToObject(symbol))
            continue;
        const AllocScene sceneLock(viewer, AllocScene::getWriteContext());
        // Both tests are repeated under the lock: while waiting for it, the other view may have
        // changed its camera, or another thread may have added the symbol here.
        if (symbol == other->getCameraVisualizer() && !lookupMatchToObject(symbol)) {
            Create3dSceneVisitor builder(this, settings);
            symbol->structureVisitor(builder);
        }
    }
}

} // namespace Yx3d
