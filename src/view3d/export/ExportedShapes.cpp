/*
 * Turns one scene primitive into one call on the export helper. The shape is first rebuilt as
 * faces from its dimensions, and if none of them is sound it counts as handled without being
 * written. Otherwise its type picks the helper operation, with positions and directions mapped by
 * the transform. Rectangles share one outline routine between the size test and the output, so
 * both see the same corners.
 */
#include "view3d/export/ExportedShapes.h"

#include "export/ExportHelper.h"
#include "geometry/Tessellation.h"
#include "view3d/scene/AxisAngle.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Cone.h"
#include "view3d/shapes/_3Pipe.h"
#include "view3d/shapes/_3Rectangle.h"
#include "view3d/shapes/_3Sphere.h"

#include <optional>

namespace Yx3d {
namespace {

using Point = Vec3d<double>;

/// At the precision of the file formats, no size at all.
bool isNegligible(double size)
{
    // A size of 0.000004 gives 0.4 and rounds to 0, so it is negligible; 0.000006 gives 0.6,
    // rounds to 1 and is kept.
    constexpr double Resolution = 100000;
    return std::round(size * Resolution) == 0;
}

/// The corners of a rectangle, counter-clockwise about its normal, the last one the first again, mapped by `m`.
std::vector<Point> outlineOf(const _3Rectangle& rectangle, const Mat4d<double>& m)
{
    const auto* attributes = dynamicCast<_3RectangleAttrContainer>(rectangle.getPlaneAttrContainer());
    if (!attributes)
        return {};
    const Point centre(attributes->getPosition()), major = attributes->getMajorAxis(),
                                                   minor = attributes->getMinorAxis();
    // The minor axis is flipped when major x minor points against the normal, which keeps the
    // corners counter-clockwise. With major (1,0,0), minor (0,1,0) and normal (0,0,-1) the dot
    // product is -1, and around a centre at 0 the corners run (-1,1), (1,1), (1,-1), (-1,-1). The
    // axes are half edges, since each corner lies one whole axis away from the centre.
    const double sense = major.cross(minor).dot(Point(attributes->getNormal())) < 0 ? -1 : 1;
    const std::array<Point, 4> corners{centre - major - minor * sense, centre + major - minor * sense,
                                       centre + major + minor * sense, centre - major + minor * sense};
    std::vector<Point> outline;
    for (const Point& corner : corners)
        outline.push_back(m.transformPoint(corner));
    outline.push_back(outline.front());
    return outline;
}

/// The primitive's faces where the formats without solids write them: only its dimensions matter here.
std::optional<Yx::FacetedShape> facetsOf(const Yx::Object& object)
{
    // Any place and direction would do for this test, so the solids stand at the origin, and the
    // rectangle is taken unmapped. Size is therefore judged before any transform.
    const Point origin, up(0, 1, 0);
    if (const auto* rectangle = dynamicCast<_3Rectangle>(&object))
        return Yx::FacetedShape::convexFace(outlineOf(*rectangle, Mat4d<double>()));
    if (const auto* sphere = dynamicCast<_3Sphere>(&object))
        return Yx::FacetedShape::sphere(origin, sphere->getRadius());
    if (const auto* pipe = dynamicCast<_3Pipe>(&object))
        return Yx::FacetedShape::pipe(origin, up, pipe->getRadius(), pipe->getLength());
    if (const auto* cone = dynamicCast<_3Cone>(&object))
        return Yx::FacetedShape::cone(origin, up, cone->getRadius(), cone->getLength());
    if (const auto* box = dynamicCast<_3Box2>(&object))
        return Yx::FacetedShape::box(origin, {1, 0, 0, 0}, Point(box->getSize()));
    // No value means that the object is not one of these primitives, which differs from a
    // primitive whose faces all fail.
    return std::nullopt;
}

} // namespace

bool isPrimitiveOfNoSize(const Yx::Object& object)
{
    const auto facets = facetsOf(object);
    return facets && facets->soundFaces().empty();
}

bool exportPrimitive(Yx::Object& object, const Mat4d<double>* transform, Yx::ExportHelper& helper,
                     const Vec4d<double>& unplacedBoxRotation)
{
    const Mat4d<double> m = transform ? *transform : Mat4d<double>();
    const String name = object.getName();
    // True here means handled: the caller must not go on to try the object as something else.
    if (isPrimitiveOfNoSize(object))
        return true;
    if (const auto* sphere = dynamicCast<_3Sphere>(&object)) {
        helper.exportSphere(m.transformPoint(Point(sphere->getPosition())), sphere->getRadius(), name);
    } else if (const auto* pipe = dynamicCast<_3Pipe>(&object)) {
        // A pipe that fails this test is still reported as handled, because control runs on to the
        // final return.
        if (!isNegligible(pipe->getRadius()) && !isNegligible(pipe->getLength()))
            helper.exportPipe(m.transformPoint(Point(pipe->getPosition())),
                              m.transformDirection(Point(pipe->getAxis())), pipe->getRadius(), pipe->getLength(), name);
    } else if (const auto* cone = dynamicCast<_3Cone>(&object)) {
        helper.exportCone(m.transformPoint(Point(cone->getPosition())), m.transformDirection(Point(cone->getAxis())),
                          cone->getRadius(), cone->getLength(), name);
    } else if (const auto* rectangle = dynamicCast<_3Rectangle>(&object)) {
        const std::vector<Point> outline = outlineOf(*rectangle, m);
        // The transform may change the length of a direction, so the normal is brought back to
        // unit length after mapping.
        const Point normal = m.transformDirection(Point(rectangle->getNormal())).normalized();
        helper.exportPlanarFace(outline.front(), normal, outline, name);
    } else if (const auto* box = dynamicCast<_3Box2>(&object)) {
        // The caller's rotation survives only without a transform; otherwise matrixToAxisAngle
        // overwrites all four components, the axis in x, y, z and the angle in w. The box's place
        // is the translation of the matrix alone.
        Vec4d<double> rotation = unplacedBoxRotation;
        if (transform)
            matrixToAxisAngle(*transform, rotation);
        helper.exportBox(m.getTranslation(), rotation, Point(box->getSize()), name);
    } else {
        return false;
    }
    return true;
}

} // namespace Yx3d
