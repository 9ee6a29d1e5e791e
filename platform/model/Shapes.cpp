#include "model/Shapes.h"

#include "model/RootObject.h"

namespace Yx {

static constexpr const char* LikeSurfaceName = "LikeSurface";

std::pair<Vec3d<double>, Vec3d<double>> Plane::calcDefaultAxes() const
{
    const Vec3d<double> normal = get(Normal).normalized();
    Vec3d<double> first = Vec3d<double>(0, 0, 1).cross(normal);
    // A level plane has no level direction of its own.
    if (first.squaredLength() < 1e-12)
        first = {1, 0, 0};
    first.normalize();
    return {first, normal.cross(first)};
}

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

SmartPtr<ObjectFit> ObjectFit::getActiveIn(const Object* object)
{
    for (const auto& child : object ? object->getChildren() : ObjectList()) {
        if (auto fit = dynamicCast<ObjectFit>(child); fit && fit->get(Active))
            return fit;
    }
    return nullptr;
}

} // namespace Yx
