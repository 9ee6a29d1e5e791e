/*
 * Keeps a primitive's place in its attributes, from which the outgoing transformation and the
 * global picking position are both derived. To move a primitive is to set that one attribute, and
 * the attributes' notification then updates the views.
 */
#include "view3d/shapes/_3Primitive.h"

#include "view3d/scene/ShapeParts.h"
#include "view3d/shapes/FitColors.h"

namespace Yx3d {

Yx::ExecReturn _3PrimitiveAttrContainer::changedNotify(const Yx::Notification& change)
{
    // Changes of other containers, such as a followed fit, come here too, so the token alone would
    // not tell a move of this primitive.
    if (change.container != this || change.token != Position)
        return handleObjectFit(*this, change);
    updateViews(true);
    return Yx::ExecReturn::Done;
}

bool _3Primitive::CompareDistance::operator()(const Yx::Object* a, const Yx::Object* b) const
{
    return _3Object::isNearerHit2d(a, b, m_reference);
}

bool _3Primitive::CompareDistance::isNearer(const Vec3d<double>& a, const Vec3d<double>& b) const
{
    // Squared lengths have the same order as lengths and spare the roots.
    return (a - m_reference).squaredLength() < (b - m_reference).squaredLength();
}

_3PrimitiveAttrContainer* _3Primitive::getPrimitiveAttrContainer() const
{
    return dynamicCast<_3PrimitiveAttrContainer>(getAttrContainer());
}

Vec3f _3Primitive::getPosition() const
{
    return shapeAttr<_3PrimitiveAttrContainer>(*this, _3PrimitiveAttrContainer::Position);
}

std::optional<Mat4d<double>> _3Primitive::getDTrafoOut() const
{
    return Mat4d<double>::translation(Vec3d<double>(getPosition()));
}

std::optional<Vec3d<double>> _3Primitive::getHit2dPosition() const
{
    const Vec3d<double> position(getPosition());
    const Yx::Object* parent = getParent();
    // A node without a parent has its position in global coordinates already.
    return parent ? parent->calcTrafoTo(nullptr).transformPoint(position) : position;
}

void _3Primitive::adjustGlobalParamsToTrafo(const Mat4d<double>& trafo)
{
    // Without such attributes the call changes nothing. The transformation is computed in double
    // and only its result is rounded to float.
    if (auto* attributes = getPrimitiveAttrContainer()) {
        const Vec3d<double> position(attributes->getPosition());
        attributes->set(_3PrimitiveAttrContainer::Position, Vec3f(trafo.transformPoint(position)));
    }
}

int _3Primitive::draw3d(Draw3dInfo& info)
{
    if (isVisible(info))
        pushMatrix(info);
    return Visit::Continue;
}

} // namespace Yx3d
