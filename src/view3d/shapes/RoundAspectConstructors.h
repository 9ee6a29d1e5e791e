#pragma once

#include "model/Shapes.h"
#include "view3d/shapes/AspectConstructor.h"

namespace Yx3d {

class Sphere3dAspectConstructor : public AspectConstructor<Yx::Sphere> {
    KW_CLASS(Sphere3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::Sphere& sphere) override;
};

/// The aspect is a transform, with the pipe below it.
class Pipe3dAspectConstructor : public AspectConstructor<Yx::Pipe> {
    KW_CLASS(Pipe3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::Pipe& pipe) override;
};

/// The node follows the droplet's place and directions, but keeps the size that it had at first.
class Droplet3dAspectConstructor : public AspectConstructor<Yx::Droplet> {
    KW_CLASS(Droplet3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::Droplet& droplet) override;
};

} // namespace Yx3d
