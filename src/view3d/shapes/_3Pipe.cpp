/*
 * Turns the attributes of a pipe into a cylinder mesh and into the matrix of the transform above
 * it. Radius and length affect only the mesh, so a change reshapes the pipes that use the
 * container; axis and position affect only the matrix, and each keeps the other's part of it.
 */
#include "view3d/shapes/_3Pipe.h"

#include "model/AllocMain.h"
#include "view3d/scene/MeshGenerators.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/shapes/FitColors.h"

namespace Yx3d {

using Attributes = _3PipeAttrContainer;

Yx::ExecReturn _3PipeAttrContainer::changedNotify(const Yx::Notification& change)
{
    if (change.container != this)
        return handleObjectFit(*this, change);

    // Turning keeps the place and moving keeps the direction, so the two must take turns.
    const Yx::AllocMain lock;
    switch (change.token) {
    case Radius:
    case Length: _3Pipe::reshapeAllUsing(*this); break;
    case Axis: followAxis(); break;
    case Position: followPosition(); break;
    default: return Base::changedNotify(change);
    }
    return Yx::ExecReturn::Done;
}

SmartPtr<_3Transform> _3PipeAttrContainer::findTransform() const
{
    for (const auto& node : extractSharedObjects()) {
        if (auto* transform = dynamicCast<_3Transform>(node->getParent()); transform && isA<_3Pipe>(node))
            return transform;
    }
    return nullptr;
}

void _3PipeAttrContainer::followAxis()
{
    const auto transform = findTransform();
    Vec3f axis = get(Axis);
    // Normalizes a local copy, so the attribute keeps its length. A zero or non-finite axis has no
    // direction and leaves the transform as it was.
    if (!transform || !axis.isFinite() || !axis.normalize())
        return;
    // Built anew from the axis, with only the old translation carried over: (0, 0, 2) becomes (0,
    // 0, 1), and the pipe's y is turned onto z.
    Mat4f placement = rotationOnto({0, 1, 0}, axis);
    placement.setTranslation(transform->getTrafoOut().getTranslation());
    transform->setTrafoOut(placement);
}

void _3PipeAttrContainer::followPosition()
{
    if (const auto transform = findTransform()) {
        Mat4f scale, placement;
        // Splits off the scale; only the placement, with its translation replaced, is written
        // back.
        transform->getTrafoOut().decompose(scale, placement);
        placement.setTranslation(get(Position));
        transform->setTrafoOut(placement);
    }
}

double _3Pipe::getRadius() const
{
    return shapeAttr<Attributes>(*this, Attributes::Radius);
}

double _3Pipe::getLength() const
{
    return shapeAttr<Attributes>(*this, Attributes::Length);
}

Vec3f _3Pipe::getAxis() const
{
    return shapeAttr<Attributes>(*this, Attributes::Axis);
}

Vec3f _3Pipe::getPosition() const
{
    return shapeAttr<Attributes>(*this, Attributes::Position);
}

FittedShape _3Pipe::getFittedShape() const
{
    return {FittedShape::Pipe, {float(getLength()), float(getRadius()), 0}};
}

SmartPtr<_3GeoContainer> _3Pipe::makeDefaultData() const
{
    return makeGeoContainer(make<Attributes>());
}

Vec3f _3Pipe::getHalfSize() const
{
    return halfSizeAlongY(getRadius(), getLength());
}

int _3Pipe::chooseSegments(const ScreenScale& scale) const
{
    return segmentsAlongY(scale, getRadius(), getLength());
}

MeshArrays _3Pipe::tessellate(int segments) const
{
    // The generator takes length before radius, the reverse of halfSizeAlongY and segmentsAlongY.
    // Both are plain numbers, so a swap would compile unnoticed.
    return PipeMeshGenerator::generate(segments, float(getLength()), float(getRadius()));
}

} // namespace Yx3d
