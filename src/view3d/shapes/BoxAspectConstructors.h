/*
 * Declares how clipping boxes, their groups, layout plans and bounds get their 3D nodes. The base
 * class does the locking, the test for an existing aspect and the taking up of kept texture and
 * material. The classes here only supply `build`, which `createFrom` calls while the object has no
 * `_3Object` as its aspect.
 */
#pragma once

#include "model/ClippingBox.h"
#include "model/Shapes.h"
#include "view3d/shapes/AspectConstructor.h"

namespace Yx3d {

class ClippingBox3dAspectConstructor : public AspectConstructor<Yx::ClippingBox> {
    KW_CLASS(ClippingBox3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::ClippingBox& box) override;
};

class TransformWithScale3dAspectConstructor : public AspectConstructor<Yx::ClippingBoxContainer> {
    KW_CLASS(TransformWithScale3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::ClippingBoxContainer& group) override;
};

class LayoutPlan3dAspectConstructor : public AspectConstructor<Yx::LayoutPlan> {
    KW_CLASS(LayoutPlan3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::LayoutPlan& plan) override;
};

/// Only a Yx::BoundsFallbackObject gets a node, and that does not follow it afterwards.
class Bounds3dAspectConstructor : public AspectConstructor<Yx::Bounds> {
    KW_CLASS(Bounds3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::Bounds& bounds) override;
};

} // namespace Yx3d
