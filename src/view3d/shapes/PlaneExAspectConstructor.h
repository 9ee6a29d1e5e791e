#pragma once

#include "model/Shapes.h"
#include "view3d/shapes/AspectConstructor.h"

namespace Yx3d {

/// The aspect is a stencil clipper with the holes and overs, or a plain transform when there are none; the _3PlaneEx
/// is its child. That has no geometry while the outline encloses nothing.
class PlaneEx3dAspectConstructor : public AspectConstructor<Yx::PlaneEx> {
    KW_CLASS(PlaneEx3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::PlaneEx& plane) override;
};

} // namespace Yx3d
