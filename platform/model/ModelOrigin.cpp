/*
 * Tests whether an import lies far from the root in the root's own frame and, if nothing with a
 * place is in the tree yet, shifts the root there.
 */
#include "model/ModelOrigin.h"

#include "model/Mesh.h"
#include "model/RootObject.h"
#include "points/scan/PtSetObject.h"

namespace Yx {
namespace {

using Point = Vec3d<double>;

bool hasPlace(const Object* object)
{
    const bool isFolder = object->getClassType() == Transform::Class() || isA<PtSetFolder>(object);
    return isA<Mesh>(object) || (isA<Object2d>(object) && !isFolder);
}

} // namespace

Point originNear(const Point& point)
{
    constexpr double Far = 2000, Round = 10;
    if (point.length() < Far)
        return {};
    // For example (2004, 3, 0) has a length above 2000 and becomes (2000, 0, 0).
    return Point(std::round(point.x / Round), std::round(point.y / Round), std::round(point.z / Round)) * Round;
}

void proposeOrigin(RootObject& root, const Point& origin)
{
    if (originNear(root.getDTrafoIn()->transformPoint(origin)) != Point() &&
        std::ranges::none_of(root.collect(1), hasPlace))
        root.setDTrafoOut(Mat4d<double>::translation(origin));
}

} // namespace Yx
