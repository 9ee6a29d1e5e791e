#include "model/ClippingBox.h"

#include "model/RootObject.h"

namespace Yx {

ExecReturn ClippingBox::changedNotify(const Notification& change)
{
    if (RootObject* root = change.container == this && change.message == Message::Joined ? findRoot() : nullptr)
        root->send(Message::ClippingBoxesChanged);
    return Base::changedNotify(change);
}

bool ClippingBoxHelper::isClippingBoxFolder(const Object* object)
{
    const RootObject* root = object ? object->findRoot() : nullptr;
    return root && root->isSpecialFolder(object) && object->getName() == ObjNames::key(ObjName::ClippingBoxes);
}

ClippingBoxContainerConstraint ClippingBoxHelper::getClippingBoxConstraint(const Object* box)
{
    const auto* group = isA<ClippingBox>(box) ? box->findUpwards<ClippingBoxContainer>() : nullptr;
    return ClippingBoxContainerConstraint(group ? group->get(ClippingBoxContainer::LockedFreedoms) : 0);
}

Mat4d<double> ClippingBoxHelper::getClippingBoxTrafoInSystemOfClippingBoxFolder(const Object& box)
{
    const RootObject* root = box.findRoot();
    const Object* folder = &box;
    while (root && folder != root && !root->isSpecialFolder(folder))
        folder = folder->getParent();
    return box.calcTrafoTo(root ? folder : nullptr);
}

} // namespace Yx
