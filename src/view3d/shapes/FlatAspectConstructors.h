#pragma once

#include "model/Shapes.h"
#include "view3d/shapes/AspectConstructor.h"

namespace Yx3d {

// These three build nothing for a model without a 3D extension, which would hold their grids.

class Plane3dAspectConstructor : public AspectConstructor<Yx::Plane> {
    KW_CLASS(Plane3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::Plane& plane) override;
};

class Rectangle3dAspectConstructor : public AspectConstructor<Yx::Rectangle> {
    KW_CLASS(Rectangle3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::Rectangle& rectangle) override;
};

class Slab3dAspectConstructor : public AspectConstructor<Yx::Slab> {
    KW_CLASS(Slab3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::Slab& slab) override;
};

class Line3dAspectConstructor : public AspectConstructor<Yx::Line> {
    KW_CLASS(Line3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::Line& line) override;
};

} // namespace Yx3d
