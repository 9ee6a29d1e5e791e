#pragma once

#include "model/Shapes.h"
#include "view3d/shapes/AspectConstructor.h"

// For the objects that mark a place with a symbol.

namespace Yx3d {

class Origin3dAspectConstructor : public AspectConstructor<Yx::Origin> {
    KW_CLASS(Origin3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::Origin& origin) override;
};

} // namespace Yx3d
