#include "model/ClippingBox.h"

#include "model/AllocMain.h"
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

namespace Yx {

Mat4d<double> ClippingBox::calcTrafoForNthSlice(const Mat4d<double>& boxTrafo, int n, const Vec3d<double>& direction,
                                                double originDistance)
{
    // The box's axis as the folder sees it, without the box's scale, which the distance does not depend on.
    const Vec3d<double> along = boxTrafo.transformDirection(direction).normalized();
    Mat4d<double> trafo = boxTrafo;
    trafo.setTranslation(boxTrafo.getTranslation() + along * (n * originDistance));
    return trafo;
}

SmartPtr<ClippingBoxContainer> ClippingBox::createClippingBoxesAlongAxis(const String& folderName, int number,
                                                                         const Vec3d<double>& axis, int signBits,
                                                                         double originDistance)
{
    if (number < 1 || !(signBits & (Positive | Negative)))
        return nullptr;
    const AllocMain lock;
    const RootObject* root = findRoot();
    Object* folder = getParent();
    while (root && folder && folder != root && !root->isSpecialFolder(folder))
        folder = folder->getParent();
    if (!folder)
        return nullptr;

    const Mat4d<double> boxTrafo = ClippingBoxHelper::getClippingBoxTrafoInSystemOfClippingBoxFolder(*this);
    auto group = make<ClippingBoxContainer>();
    group->setName(folderName);
    ObjectList boxes;
    for (const int bit : {Negative, Positive}) {
        if (!(signBits & bit))
            continue;
        const Vec3d<double> direction = bit == Negative ? -axis : axis;
        for (int n = 1; n <= number; ++n) {
            auto box = duplicateOf(*this);
            box->setName(getName() + String::printf(" %c%d", bit == Negative ? '-' : '+', n));
            box->setDTrafoOut(calcTrafoForNthSlice(boxTrafo, n, direction, originDistance));
            boxes.push_back(box);
        }
    }
    group->addChildren(boxes);
    folder->addChild(group);
    return group;
}

} // namespace Yx
