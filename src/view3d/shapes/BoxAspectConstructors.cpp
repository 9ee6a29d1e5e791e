/*
 * Builds nodes for box-like objects: attributes first, then a shape node around them with a new
 * geometry and a see-through appearance, then the link to the object's transformation. Since that
 * link copies the value now and on each change, the box moves with its object. Bounds are the
 * exception and get a bare node with the corners of the moment.
 */
#include "view3d/shapes/BoxAspectConstructors.h"

#include "view3d/shapes/_3LayoutPlan.h"

#include "view3d/scene/ShapeParts.h"
#include "view3d/shapes/_3Bounds.h"
#include "view3d/shapes/_3ClippingBox.h"

namespace Yx3d {
namespace {

SmartPtr<_3Appearance> makeGlass(double transparency)
{
    // The appearance has to come with a material, for the lines below go straight to it.
    auto appearance = _3Appearance::withColor(_3BoxBase::diffuseColor(_3BoxBase::Color::KeepsInside));
    appearance->setMixMode(MixMode::Alpha);
    // Blended faces test depth but do not write it, so that what lies inside or behind the box can
    // still be drawn after it.
    appearance->setZBufMode(ZBufMode::LessNoWrite);
    _3Material& material = *appearance->getMaterial();
    material.setAmbientIntensity(0.5);
    material.setSpecularColor({0.99f, 0.99f, 0.99f});
    material.setShininess(1);
    material.setTransparency(transparency);
    return appearance;
}

// The caller makes the attributes and links what is special to them; only the transformation,
// which both kinds share, is linked here.
template <class Node>
void buildBox(Yx::Transform& object, _3BoxBaseAttrContainer& attributes, double transparency)
{
    const auto node = makeShape<Node>(&attributes, make<_3Geometry>(), makeGlass(transparency));
    mirrorAttribute(object.attr(Yx::Transform::Transformation),
                    attributes.attr(_3BoxBaseAttrContainer::Transformation));
    adoptAsAspect(object, *node);
}

} // namespace

void ClippingBox3dAspectConstructor::build(Yx::ClippingBox& box)
{
    const auto attributes = make<_3ClippingBoxAttrContainer>();
    attributes->follow(box);
    buildBox<_3ClippingBox>(box, *attributes, 0.9);
}

void TransformWithScale3dAspectConstructor::build(Yx::ClippingBoxContainer& group)
{
    const auto attributes = make<_3BoxBaseAttrContainer>();
    // Unlike `mirrorAttribute`, this asks for no copy and touches nothing, so the attributes get
    // no first value from here.
    group.attr(Yx::ClippingBoxContainer::Visible).addObserver(attributes);
    buildBox<_3BoxBase>(group, *attributes, 0.92);
}

void LayoutPlan3dAspectConstructor::build(Yx::LayoutPlan& plan)
{
    // A box whose faces do not show, and which the picture fills.
    auto appearance = _3Appearance::withColor({1, 1, 1});
    appearance->setMixMode(MixMode::Alpha);
    appearance->setZBufMode(ZBufMode::LessNoWrite);
    _3Material& material = *appearance->getMaterial();
    material.setAmbientIntensity(0.5);
    material.setSpecularColor({1, 1, 1});
    material.setEmissiveColor({0, 0, 0});
    material.setShininess(1);
    material.setTransparency(1);
    const auto attributes = make<_3LayoutPlanAttrContainer>();
    const auto node = makeShape<_3LayoutPlan>(attributes, make<_3Geometry>(), appearance);
    mirrorAttribute(plan.attr(Yx::Transform::Transformation), attributes->attr(_3BoxBaseAttrContainer::Transformation));
    adoptAsAspect(plan, *node);
}

void Bounds3dAspectConstructor::build(Yx::Bounds& bounds)
{
    // Other bounds keep the aspect they have, so `createFrom` comes here again the next time it is
    // asked.
    if (!isA<Yx::BoundsFallbackObject>(&bounds))
        return;
    const auto node = make<_3Bounds>();
    node->set(_3Bounds::BoundMin, bounds.get(Yx::Bounds::BoundMin));
    node->set(_3Bounds::BoundMax, bounds.get(Yx::Bounds::BoundMax));
    bounds.set3dAspect(node);
}

} // namespace Yx3d
