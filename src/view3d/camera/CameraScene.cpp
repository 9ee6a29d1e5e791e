/*
 * Fits and flies the camera to what its scene shows, and keeps it in step with the symbol that
 * stands for it in the model. A move first measures its target under the model lock, then changes
 * the pose while a CameraAnimation is alive. Flights to an object or a point that are asked for on
 * the main thread restart themselves on a thread of their own. Notifications from the symbol
 * arrive in changedNotify, which passes a new pose on to follow.
 */
#include "view3d/camera/Camera.h"

#include "base/OnScopeExit.h"
#include "base/Threads.h"
#include "model/AllocMain.h"
#include "model/Functors.h"
#include "model/RootObject.h"
#include "view3d/camera/CameraAnimation.h"
#include "view3d/camera/CameraView.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/visitors/SceneBoundingBoxVisitor.h"

// The camera as a member of its scene: what it hears from other nodes, and the moves that look at them.

namespace Yx3d {
namespace {

/// All that the view shows, in camera coordinates; never empty.
Yx::Box boxOfScene(_3Root& root, Yx::Object* viewObject, const Mat4f& viewMatrix, Yx::AllocMain& lock)
{
    // The scene is restricted to the view object unless that is null, the model root itself, or in
    // one of the root's special folders.
    const Yx::RootObject* modelRoot = viewObject ? viewObject->findRoot() : nullptr;
    const bool onlyViewObject =
        viewObject && viewObject != modelRoot && !(modelRoot && modelRoot->isSpecialFolderOrDescendand(viewObject));
    SceneBoundingBoxVisitor scene(viewObject, onlyViewObject, nullptr, Mat4d<double>(viewMatrix));
    scene.outerModelLock = &lock;
    root.traverseVisitor(scene, Walk::PreAndDone);
    if (scene.getBBoxMaybeEmpty().isValid())
        return scene.getBBoxMaybeEmpty();

    // Nothing of the model had a box, so the bare nodes of the scene are measured instead.
    BoundingBoxVisitor nodes(nullptr, true, Mat4d<double>(viewMatrix));
    root.traverseVisitor(nodes, Walk::PreAndDone);
    Yx::Box box = nodes.getBBoxMaybeEmpty();
    if (!box.isValid()) {
        // With nothing to measure at all, a unit cube at the scene's origin gives the camera
        // something to look at.
        box.add((root.getTrafoOut() * viewMatrix).getTranslation());
        box.setSize({1, 1, 1});
    }
    return box;
}

/// A quarter of a short way, then ever less: 2 from 8 away, 3 from 32.
float distanceAfterFlight(float distance, float nearDistance)
{
    // The pieces meet at 8 (2) and at 32 (3). Up close the near distance can win: from 4 away it
    // is 1, but 1.5 if zNear is 0.5.
    if (distance <= 8)
        return std::max(distance / 4, 3 * nearDistance);
    return distance <= 32 ? 2 + (distance - 8) / 24 : 3 + (distance - 32) * 0.02f;
}

// Takes the model lock for the search alone. The owning pointer keeps the view alive after the
// lock is gone.
SmartPtr<CameraView> viewOf(const Camera& camera)
{
    const Yx::AllocMain lock;
    return camera.findView();
}

} // namespace

_3Root* Camera::find3Root() const
{
    const auto* host = dynamicCast<_3Object>(getHostContainer());
    return host ? host->find3Root() : Base::find3Root();
}

CameraView* Camera::findView() const
{
    const _3Root* root = find3Root();
    return root ? root->getCameraView() : nullptr;
}

void Camera::viewAll(bool animate)
{
    Yx::AllocMain lock;
    const SmartPtr<_3Root> root = find3Root();
    const SmartPtr<CameraView> viewer = findView();
    if (!viewer)
        return;
    const Yx::Box box = boxOfScene(*root, viewer->inqViewObject(), getMatOut(), lock);
    // The box is all that is needed from the model, so the model is not kept locked during the
    // flight.
    lock.release();

    // Without animation the flight gets a null view. It is declared before the camera lock and so
    // ends after that lock is released.
    const CameraAnimation flight(animate ? viewer : nullptr, true);
    const AllocCamera cameraLock(this);
    // Comes before the fit, because a perspective camera works out its distance from the lens in
    // effect.
    setWidth();
    showWholeBoxInCamSpace(box, true);
}

void Camera::flyOnAThreadOfItsOwn(std::function<void()> flight)
{
    // Counted before the thread starts, so there is no gap in which a requested flight goes
    // unnoticed. The guard in the thread counts down again even if the flight throws, and self
    // keeps the camera alive until then.
    ++m_flightsUnderWay;
    Yx::spawnFunctorThread([self = SmartPtr(this), flight = std::move(flight)] {
        const Yx::OnScopeExit landed([&] { --self->m_flightsUnderWay; });
        flight();
    });
}

void Camera::flyToObject(SmartPtr<_3Object> object)
{
    if (MainThreadIdContainer::isMainThread())
        return flyOnAThreadOfItsOwn([self = SmartPtr(this), object] { self->flyToObject(object); });

    Yx::AllocMain lock;
    const SmartPtr<CameraView> viewer = findView();
    if (!viewer || !object)
        return;
    // The root needs no check of its own: findView found the viewer through it, under the same
    // lock.
    Yx::Box box = object->getTotalBBox(find3Root()->lookupMatchToObject(object->getParent()), false);
    lock.release();

    constexpr float smallestEdge = 0.5f;
    // An object without extent, such as a point, still gets a box with a size to fit.
    box.setMinimalEdgeLength(smallestEdge);
    CameraAnimation flight(viewer, true);
    flight.setDuration(CameraAnimation::DURATION_MEDIUM);
    showWholeBox(box, true);
}

void Camera::flyToPoint(const Vec3f& target)
{
    if (MainThreadIdContainer::isMainThread())
        return flyOnAThreadOfItsOwn([self = SmartPtr(this), target] { self->flyToPoint(target); });

    Vec3f offset = getCamPos() - target;
    const float distance = offset.length();
    if (offset.normalize())
        offset *= distanceAfterFlight(distance, getZNear());
    // The centre of rotation moves even if there is no view, while the pose changes only with one.
    setRotCenter(target);

    if (const auto viewer = viewOf(*this)) {
        CameraAnimation flight(viewer, true);
        flight.setDuration(CameraAnimation::DURATION_MEDIUM);
        changePose([&](Pose& pose) {
            pose.position = target + offset;
            pose.look(-offset, WorldUp);
        });
    }
}

Yx::Object* Camera::get3dAspect() const
{
    std::scoped_lock lock(m_lock);
    return m_symbol;
}

void Camera::set3dAspect(Yx::Object* aspect)
{
    // Declared outside the block, so that the old symbol is let go after m_lock is released.
    // Observers are changed outside it as well.
    SmartPtr<Yx::Object> previous = aspect;
    {
        std::scoped_lock lock(m_lock);
        std::swap(m_symbol, previous);
    }
    // Removing comes before adding, so that setting the present symbol again leaves it observed.
    if (previous)
        previous->attr(ActionAttr).rmObserver(this);
    if (aspect)
        aspect->attr(ActionAttr).addObserver(this);
}

Yx::ExecReturn Camera::changedNotify(const Yx::Notification& change)
{
    using Yx::Message;
    Yx::AllocMain lock;
    const SmartPtr<Yx::Object> symbol = get3dAspect();

    if (isA<_3TransformData>(change.container) && change.token == _3TransformData::Transformation) {
        follow(change.sentValue<Mat4f>(), change.who);
        return Yx::ExecReturn::Done;
    }
    if (change.container == this && symbol) {
        if (change.action == Message::OpenProperties) {
            symbol->request(change.action, {.who = this, .except = this});
            return Yx::ExecReturn::Done;
        }
        if (change.message == Message::Selected || change.message == Message::Deselected)
            highlightSymbols(change.message == Message::Selected);
    }
    // A symbol removed from the model is given up, so that the camera neither holds nor observes
    // it any longer.
    if (symbol && change.container == symbol && change.action == Message::Remove)
        set3dAspect(nullptr);

    lock.release();
    return Base::changedNotify(change);
}

/// Takes the pose of the camera's symbol, which somebody has moved.
void Camera::follow(const Mat4f& cameraToWorld, Yx::Observer* who)
{
    // The symbol in turn follows the camera; that echo ends here.
    if (who == this)
        return;
    {
        const AllocCamera lock(this);
        setCamPos(cameraToWorld.getTranslation());
        // Row 2 of a camera-to-world matrix points backwards, hence the minus sign.
        setCamDir(-cameraToWorld.getRow(2));
    }
    // Sent after the camera lock is released. It names whoever moved the symbol, so that the mover
    // can recognise its own change as the test above does.
    notifySequence({.who = who});
}

void Camera::highlightSymbols(bool highlighted)
{
    const auto* symbol = dynamicCast<_3Object>(get3dAspect());
    for (const auto& copy : symbol ? symbol->extractSharedObjects() : _3ObjectList()) {
        if (copy->getHighlightedFlg() != highlighted) {
            copy->setHighlighted(highlighted);
            copy->update3dViewer(true);
        }
    }
}

} // namespace Yx3d
