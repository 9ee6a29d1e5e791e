/*
 * Keeps the folder's transform in step with where its model object is placed. create stores the
 * object, registers the folder with the transforms from that object upwards and computes the
 * matrix; changedNotify then repeats the computation when one of them moves or is hung elsewhere.
 * A change that comes while the viewer's scene may not be locked is deferred to the model thread.
 */
#include "view3d/scene/_3TrafoCompensationFolder.h"

#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

SmartPtr<_3TrafoCompensationFolder> _3TrafoCompensationFolder::create(SmartPtr<Yx::Object> object)
{
    const auto folder = make<_3TrafoCompensationFolder>();
    folder->m_corrObjectInModelTree = std::move(object);
    folder->addObservers();
    folder->updateTrafo();
    return folder;
}

bool _3TrafoCompensationFolder::getVisibleFlg() const
{
    const auto* parent = dynamicCast<_3Object>(getParent());
    return !parent || parent->getVisibleFlg();
}

void _3TrafoCompensationFolder::addObservers()
{
    const auto observe = [this](const Yx::Transform& transform) {
        transform.attr(MessageAttr).addObserver(this, Yx::Priority::First);
        transform.attr(Yx::Transform::Transformation).addObserver(this, Yx::Priority::First);
    };

    const Yx::AllocMain lock;
    // The root is observed only when there is no object; the walk below leaves it out.
    if (const auto root = m_corrObjectInModelTree ? nullptr : Yx::Models::theRoot())
        observe(*root);
    for (const Yx::Object* object = m_corrObjectInModelTree; object; object = object->getParent()) {
        if (const auto* transform = dynamicCast<Yx::Transform>(object); transform && !isA<Yx::RootObject>(object))
            observe(*transform);
    }
}

void _3TrafoCompensationFolder::updateTrafo()
{
    const Yx::AllocMain lock;
    // An object that is cut off from any root keeps the last matrix.
    if (!m_corrObjectInModelTree)
        setTrafoOut({});
    else if (const Yx::RootObject* root = m_corrObjectInModelTree->findRoot())
        setDTrafoOut(root->calcTrafoTo(m_corrObjectInModelTree));
}

Yx::ExecReturn _3TrafoCompensationFolder::changedNotify(const Yx::Notification& change)
{
    const bool rehung = change.message == Yx::Message::Joined && change.container != this;
    const bool moved = isA<Yx::Transform>(change.container) && change.token == Yx::Transform::Transformation;
    if (!rehung && !moved)
        return Base::changedNotify(change);

    const auto viewer = retainViewer();
    if (viewer && !AllocScene::mayLock(viewer))
        return Yx::deferToModelThread(change, *this);

    // Declared out here so that the lock lasts until the matrix has been updated.
    std::optional<AllocScene> scene;
    if (viewer)
        scene.emplace(viewer, AllocScene::getReadContext());
    // The ancestors may be others now, so the folder registers with them before it reads their
    // placement.
    if (rehung)
        addObservers();
    updateTrafo();
    return Yx::ExecReturn::Done;
}

} // namespace Yx3d
