#include "view3d/export/ExportedShapes.h"

#include "export/ExportHelper.h"
#include "view3d/export/AxisAngle.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Cone.h"
#include "view3d/shapes/_3Pipe.h"
#include "view3d/shapes/_3Sphere.h"

namespace Yx3d {
namespace {

using Point = Vec3d<double>;

/// At the precision of the file formats, no size at all.
bool isNegligible(double size)
{
    constexpr double Resolution = 100000;
    return std::round(size * Resolution) == 0;
}

} // namespace

bool exportPrimitive(Yx::Object& object, const Mat4d<double>& m, Yx::ExportHelper& helper)
{
    const String name = object.getName();
    if (const auto* sphere = dynamicCast<_3Sphere>(&object)) {
        helper.exportSphere(m.transformPoint(Point(sphere->getPosition())), sphere->getRadius(), name);
    } else if (const auto* pipe = dynamicCast<_3Pipe>(&object)) {
        if (!isNegligible(pipe->getRadius()) && !isNegligible(pipe->getLength()))
            helper.exportPipe(m.transformPoint(Point(pipe->getPosition())),
                              m.transformDirection(Point(pipe->getAxis())), pipe->getRadius(), pipe->getLength(), name);
    } else if (const auto* cone = dynamicCast<_3Cone>(&object)) {
        helper.exportCone(m.transformPoint(Point(cone->getPosition())), m.transformDirection(Point(cone->getAxis())),
                          cone->getRadius(), cone->getLength(), name);
    } else if (const auto* box = dynamicCast<_3Box2>(&object)) {
        Vec4d<double> rotation;
        matrixToAxisAngle(m, rotation);
        helper.exportBox(m.getTranslation(), rotation, Point(box->getSize()), name);
    } else {
        return false;
    }
    return true;
}

} // namespace Yx3d
