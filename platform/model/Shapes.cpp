#include "model/Shapes.h"

#include "model/RootObject.h"

namespace Yx {

static constexpr const char* LikeSurfaceName = "LikeSurface";

std::vector<Uuid> MeasureObject::getPointScans() const
{
    std::vector<Uuid> scans;
    for (const String& uuid : get(PointScans))
        scans.push_back(Uuid::fromString(uuid));
    return scans;
}

void MeasureObject::setObjectLikeSurface(Object& object, bool likeSurface)
{
    // An attribute that is there stays: another thread may be reading it.
    if (!object.findAttribute<bool>(LikeSurfaceName))
        object.addAttribute(LikeSurfaceName, make<Attr<bool>>());
    object.findAttribute<bool>(LikeSurfaceName)->setValue(likeSurface);
}

bool MeasureObject::isObjectLikeSurface(const Object& object)
{
    const auto* mark = object.findAttribute<bool>(LikeSurfaceName);
    return mark && mark->get();
}

ObjectList MeasureObject::getMeasuredObjects() const
{
    RootObject* root = findRoot();
    ObjectList objects;
    for (const String& uuid : get(MeasuredObjects))
        objects.push_back(root ? root->findObject(Uuid::fromString(uuid)) : nullptr);
    return objects;
}

Vec3d<double> Plane::calcShortestDistancePoint(const Vec3d<double>& point, const Mat4d<double>* toGlobal) const
{
    const Mat4d<double> frame = toGlobal ? *toGlobal : Mat4d<double>();
    const Vec3d<double> origin = frame.transformPoint(get(Position));
    const Vec3d<double> normal = frame.transformDirection(get(Normal)).normalized();
    return point - normal * (point - origin).dot(normal);
}

Vec3d<double> Pipe::calcShortestDistancePoint(const Vec3d<double>& point, const Mat4d<double>* toGlobal) const
{
    const Mat4d<double> frame = toGlobal ? *toGlobal : Mat4d<double>();
    const Vec3d<double> centre = frame.transformPoint(get(Position));
    const Vec3d<double> axis = frame.transformDirection(get(Axis)).normalized();
    const double along = (point - centre).dot(axis), halfLength = get(Length) / 2;
    const Vec3d<double> onAxis = centre + axis * std::clamp(along, -halfLength, halfLength);
    Vec3d<double> outwards = point - (centre + axis * along);
    // From a point on the axis every way out is as short.
    if (outwards.squaredLength() < 1e-24)
        outwards = axis.cross(std::abs(axis.x) < 0.9 ? Vec3d<double>(1, 0, 0) : Vec3d<double>(0, 1, 0));
    return onAxis + outwards.normalized() * get(Radius);
}

SmartPtr<ObjectFit> ObjectFit::getActiveIn(const Object* object)
{
    for (const auto& child : object ? object->getChildren() : ObjectList()) {
        if (auto fit = dynamicCast<ObjectFit>(child); fit && fit->get(Active))
            return fit;
    }
    return nullptr;
}

} // namespace Yx
