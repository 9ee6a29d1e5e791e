/*
 * Builds the nodes for spheres, pipes and droplets on one pattern: a node is made on an attribute
 * container, it or a transform above it is adopted as the aspect, and the model's attributes are
 * mirrored into the container. The active fit is followed through the same container. The order of
 * these steps matters for the colour, and differs for the droplet.
 */
#include "view3d/shapes/RoundAspectConstructors.h"

#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/shapes/FitColors.h"
#include "view3d/shapes/_3Droplet.h"
#include "view3d/shapes/_3Pipe.h"
#include "view3d/shapes/_3Sphere.h"

namespace Yx3d {

void Sphere3dAspectConstructor::build(Yx::Sphere& sphere)
{
    using Attributes = _3SphereAttrContainer;
    const auto attributes = makeShapeAttributes<Attributes>("SphereAttributes");
    adoptAsAspect(sphere, *makeShape<_3Sphere>(attributes));

    // Comes after the node is made, so that there is already something to colour, unlike with the
    // droplet.
    followActiveFit(sphere, *attributes);
    mirrorAttribute(sphere.attr(Yx::Sphere::Radius), attributes->attr(Attributes::Radius));
    mirrorAttribute(sphere.attr(Yx::Sphere::Position), attributes->attr(Attributes::Position));
}

void Pipe3dAspectConstructor::build(Yx::Pipe& pipe)
{
    using Attributes = _3PipeAttrContainer;
    const auto attributes = makeShapeAttributes<Attributes>("PipeAttributes");
    const auto node = makeShape<_3Pipe>(attributes);
    // The starting colour has to be set before followActiveFit, or it would replace the one that
    // comes from the fit.
    node->getAppearance()->getMaterial()->setDiffuseColor(UnfittedColor);
    const auto transform = make<_3Transform>();
    transform->addChild(node);
    adoptAsAspect(pipe, *transform);

    followActiveFit(pipe, *attributes);
    mirrorAttribute(pipe.attr(Yx::Pipe::Radius), attributes->attr(Attributes::Radius));
    mirrorAttribute(pipe.attr(Yx::Pipe::Position), attributes->attr(Attributes::Position));
    mirrorAttribute(pipe.attr(Yx::Pipe::Length), attributes->attr(Attributes::Length));
    mirrorAttribute(pipe.attr(Yx::Pipe::Axis), attributes->attr(Attributes::Axis));
}

void Droplet3dAspectConstructor::build(Yx::Droplet& droplet)
{
    using Attributes = _3DropletAttrContainer;
    const auto attributes = makeShapeAttributes<Attributes>("DropletAttributes");
    // While there is nothing to colour yet: a droplet stays grey until the state of its fit changes.
    followActiveFit(droplet, *attributes);

    constexpr double Transparency = 0.5;
    const auto node = makeShape<_3Droplet>(attributes);
    node->getAppearance()->getMaterial()->setTransparency(Transparency);
    // Derived from the same constant as the transparency, so the two stay in step if it is
    // changed.
    node->getAppearance()->setMixMode(_3Appearance::getMixMode(Transparency));
    adoptAsAspect(droplet, *node);

    const auto centre = droplet.get(Yx::Droplet::Position);
    // MajorAxis and MinorAxis are points, not directions, so the centre is subtracted first. With
    // the centre at (1, 0, 0) and MajorAxis at (3, 0, 0), RadiusX becomes 4. These two are set
    // once, whereas the points themselves are mirrored below.
    attributes->set(Attributes::RadiusX, 2 * (droplet.get(Yx::Droplet::MajorAxis) - centre).length());
    attributes->set(Attributes::RadiusY, 2 * (droplet.get(Yx::Droplet::MinorAxis) - centre).length());
    mirrorAttribute(droplet.attr(Yx::Droplet::Position), attributes->attr(Attributes::Position));
    mirrorAttribute(droplet.attr(Yx::Droplet::MajorAxis), attributes->attr(Attributes::PosX));
    mirrorAttribute(droplet.attr(Yx::Droplet::MinorAxis), attributes->attr(Attributes::PosY));
    mirrorAttribute(droplet.attr(Yx::Droplet::Normal), attributes->attr(Attributes::Normal));
    mirrorAttribute(droplet.attr(Yx::Droplet::Rotation), attributes->attr(Attributes::Rotation));
}

} // namespace Yx3d
