/*
 * Places clipping boxes, finds the special folder above them and makes rows of copies of a box.
 * Both alignWithSurface overloads end in placeGlobally, which builds a global matrix and converts
 * it to the parent's frame. createClippingBoxesAlongAxis takes the box's matrix relative to its
 * special folder, shifts it with calcTrafoForNthSlice for each copy, and hangs the copies in one
 * group under that folder. Matrices hold the axes in their rows, so the left factor of a product
 * applies first.
 */
#include "model/ClippingBox.h"

#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/RootObject.h"

#include <numbers>
#include <numeric>

namespace Yx {

ExecReturn ClippingBox::changedNotify(const Notification& change)
{
    // Only a Joined message about this box itself reaches the root; the base class gets every
    // change.
    if (RootObject* root = change.container == this && change.message == Message::Joined ? findRoot() : nullptr)
        root->send(Message::ClippingBoxesChanged);
    return Base::changedNotify(change);
}

bool ClippingBoxHelper::isClippingBoxFolder(const Object* object)
{
    const RootObject* root = object ? object->findRoot() : nullptr;
    // Both tests are needed: an ordinary object may bear the same name, and other special folders
    // have other names.
    return root && root->isSpecialFolder(object) && object->getName() == ObjNames::key(ObjName::ClippingBoxes);
}

void ClippingBox::placeGlobally(const Vec3d<double>& x, const Vec3d<double>& z, const Vec3d<double>& centre)
{
    const Mat4d<double> now = calcTrafoTo(nullptr);
    // The lengths of the rows are the box's present global scale, which the new axes take over;
    // only direction and centre change.
    const Vec3d<double> size(now.getRow(0).length(), now.getRow(1).length(), now.getRow(2).length());
    // Z is kept and x loses its part along z: x (1,0,1) with z (0,0,2) gives the axes (1,0,0) and
    // (0,0,1). The two must not be parallel, or nothing is left of x.
    const Vec3d<double> unitZ = z.normalized(), unitX = (x - unitZ * x.dot(unitZ)).normalized();
    const Mat4d<double> global =
        Mat4d<double>::fromAxes(unitX * size.x, unitZ.cross(unitX) * size.y, unitZ * size.z, centre);
    // Without a parent this stays the identity, and the global matrix is used as it is.
    Mat4d<double> fromParent = getParent() ? getParent()->calcTrafoTo(nullptr) : Mat4d<double>();
    fromParent.invert();
    setDTrafoOut(global * fromParent);
}

void ClippingBox::alignWithSurface(const Vec3d<double>& normal, const std::vector<Vec3d<double>>& points)
{
    if (points.size() < 2)
        return;
    // The mean becomes the centre, and the first two points give the x axis: (0,0,0) and (2,0,0)
    // put the centre at (1,0,0).
    const Vec3d<double> mean = std::accumulate(points.begin(), points.end(), Vec3d<double>()) / double(points.size());
    placeGlobally(points[1] - points[0], normal, mean);
}

void ClippingBox::alignWithSurface(const Vec3d<double>& point, const Vec3d<double>& normal)
{
    const Vec3d<double> up(0, 0, 1), unit = normal.normalized();
    const Vec3d<double> axis = up.cross(unit);
    Mat4d<double> turn;
    // A vertical normal gives no axis to turn about. Facing up needs no turn; facing down takes
    // half a turn about x, which leaves the x axis as it was.
    if (axis.length() > 1e-12)
        turn.setRotation(axis.normalized(), up.angle(unit));
    else if (unit.z < 0)
        turn.setRotation({1, 0, 0}, std::numbers::pi);
    placeGlobally(turn.transformDirection({1, 0, 0}), unit, point);
}

SmartPtr<Transform> ClippingBoxHelper::inquireClippingBoxesFolder(RootObject* root)
{
    return root ? root->getSpecialFolder(ObjName::ClippingBoxes, true) : nullptr;
}

void ClippingBoxHelper::checkGlobalClippingShowWarning()
{
    if (const auto app = theApp(); app && !app->get(AppInterface::GlobalClipping))
        app->informUser("Clipping boxes cut the points only while global clipping is on.");
}

ClippingBoxContainerConstraint ClippingBoxHelper::getClippingBoxConstraint(const Object* box)
{
    const auto* group = isA<ClippingBox>(box) ? box->findUpwards<ClippingBoxContainer>() : nullptr;
    // Zero, so no locked freedoms, for anything but a clipping box and for a box without a
    // container above it.
    return ClippingBoxContainerConstraint(group ? group->get(ClippingBoxContainer::LockedFreedoms) : 0);
}

Mat4d<double> ClippingBoxHelper::getClippingBoxTrafoInSystemOfClippingBoxFolder(const Object& box)
{
    const RootObject* root = box.findRoot();
    const Object* folder = &box;
    // Ends at the nearest special folder, or at the root when there is none between. Without a
    // root the result is the global matrix.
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
    // Counted from the original box: slice 3 at a distance of 2 lies 6 along the axis, however the
    // box is scaled.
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
    // Looks for the same kind of folder as the helper that supplies boxTrafo, because the group is
    // added there and the copies' matrices are relative to it.
    while (root && folder && folder != root && !root->isSpecialFolder(folder))
        folder = folder->getParent();
    if (!folder)
        return nullptr;

    const Mat4d<double> boxTrafo = ClippingBoxHelper::getClippingBoxTrafoInSystemOfClippingBoxFolder(*this);
    auto group = make<ClippingBoxContainer>();
    group->setName(folderName);
    ObjectList boxes;
    // Each requested side gets its own run from 1: number 2 with both bits makes -1, -2, +1 and
    // +2. The box itself stays where it is, outside the group.
    for (const int bit : {Negative, Positive}) {
        if (!(signBits & bit))
            continue;
        const Vec3d<double> direction = bit == Negative ? -axis : axis;
        for (int n = 1; n <= number; ++n) {
            auto box = duplicateOf(*this);
            // A box without a name is shown by its kind, and its row is named after that.
            box->setName(getDisplayName() + String::printf(" %c%d", bit == Negative ? '-' : '+', n));
            box->setDTrafoOut(calcTrafoForNthSlice(boxTrafo, n, direction, originDistance));
            boxes.push_back(box);
        }
    }
    group->addChildren(boxes);
    folder->addChild(group);
    return group;
}

} // namespace Yx
