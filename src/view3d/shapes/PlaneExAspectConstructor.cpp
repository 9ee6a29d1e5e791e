/*
 * Turns a plane's outline into a translucent surface with an arrow along the normal, and its holes
 * and overs into one mask mesh. The node that holds the mask becomes the aspect, with the surface
 * as its child. Both meshes are made from the values the plane has when build runs; position, fit
 * and outline are then linked to the surface's attribute container.
 */
#include "view3d/shapes/PlaneExAspectConstructor.h"

#include "geometry/EarCutTriangulation.h"
#include "view3d/scene/MeshGenerators.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3StencilClipper.h"
#include "view3d/shapes/FitColors.h"
#include "view3d/shapes/_3PlaneEx.h"

namespace Yx3d {
namespace {

constexpr double SurfaceTransparency = 0.6;

/// Its triangles face the way of the normal. Empty for a polygon that cannot be cut into any.
MeshArrays fill(const Yx::Polygon3d& polygon, const Vec3d<double>& normal)
{
    MeshArrays mesh;
    if (polygon.size() < 3)
        return mesh;
    const Yx::EarCutTriangulation triangles(polygon, normal, Yx::EarCutTriangulation::VertexOrder::CounterClockwise);
    // A failed cut leaves the mesh empty, which the callers recognise by its missing indices.
    if (triangles.succeeded()) {
        mesh.vertices = std::vector<Vec3f>(polygon.begin(), polygon.end());
        mesh.normals.assign(polygon.size(), Vec3f(normal));
        mesh.indices = triangles.getIndices();
    }
    return mesh;
}

void addNormalArrow(MeshArrays& mesh, const Vec3f& base, const Vec3f& normal)
{
    constexpr int Segments = 12;
    constexpr float ShaftLength = 0.25f, ShaftRadius = 0.005f, HeadLength = 0.05f, HeadRadius = 0.02f;
    // Distances run from the base to the middle of a part: 0.25 + 0.05 / 2 = 0.275 for the head
    // and 0.125 for the shaft, so the two meet at 0.25 and the tip is at 0.3.
    const auto centredAt = [&](float distance) {
        return rotationOnto({0, 1, 0}, normal) * Mat4f::translation(base + normal * distance);
    };
    mesh.append(ConeMeshGenerator::generate(Segments, HeadLength, HeadRadius), centredAt(ShaftLength + HeadLength / 2));
    mesh.append(PipeMeshGenerator::generateTapered(Segments, ShaftLength, ShaftRadius), centredAt(ShaftLength / 2));
}

SmartPtr<_3Appearance> makeMatteBlue()
{
    auto appearance = _3Appearance::withColor(UnfittedColor);
    appearance->getMaterial()->setShininess(0);
    return appearance;
}

SmartPtr<_3Transform> makeHolesAndOvers(const Yx::PlaneEx& plane)
{
    MeshArrays mask;
    for (const auto* list : {&Yx::PlaneEx::Holes, &Yx::PlaneEx::Overs}) {
        for (const Yx::Polygon3d& polygon : plane.get(*list))
            mask.append(fill(polygon, plane.get(Yx::PlaneEx::Normal)));
    }
    // Also the case when there are polygons but none could be cut. The caller can add its child to
    // either kind of node.
    if (mask.indices.empty())
        return make<_3Transform>();
    mask.normals.clear();
    return makeShape<_3StencilClipper>(makeShapeAttributes<_3TransformData>("HolesAndOvers"), mask.toGeometry(),
                                       makeMatteBlue());
}

SmartPtr<_3Geometry> makeSurface(const Yx::PlaneEx& plane)
{
    const Vec3d<double> normal = plane.get(Yx::PlaneEx::Normal).normalized();
    MeshArrays surface = fill(plane.get(Yx::PlaneEx::Outline), normal);
    // Checked before the arrow is added, whose triangles would otherwise make a plane without a
    // surface look like one that has geometry.
    if (surface.indices.empty())
        return nullptr;
    addNormalArrow(surface, Vec3f(plane.get(Yx::PlaneEx::Position)), Vec3f(normal));
    return surface.toGeometry();
}

} // namespace

void PlaneEx3dAspectConstructor::build(Yx::PlaneEx& plane)
{
    const auto appearance = makeMatteBlue();
    appearance->getMaterial()->setTransparency(SurfaceTransparency);
    appearance->setMixMode(MixMode::Alpha);
    appearance->setZBufMode(ZBufMode::Less | ZBufMode::OutsideMaskErasing);

    const auto attributes = make<_3PlaneExAttrContainer>();
    const auto surface = makeShape<_3PlaneEx>(attributes, makeSurface(plane), appearance);
    surface->setVisible(true);
    const auto wrapper = makeHolesAndOvers(plane);
    wrapper->addChild(surface);
    adoptAsAspect(plane, *wrapper);

    mirrorAttribute(plane.attr(Yx::PlaneEx::Position), attributes->attr(_3PlaneExAttrContainer::Position));
    followActiveFit(plane, *attributes);
    plane.attr(Yx::PlaneEx::Outline).addObserver(attributes);
}

} // namespace Yx3d
