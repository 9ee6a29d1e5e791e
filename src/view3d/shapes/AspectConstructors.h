#pragma once

#include "model/Object.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// Gives the data-model types of a folder's constructors a new constructor each, or takes them away.
template <class... Constructors>
struct ConstructorList {
    static void add()
    {
        (Yx::Object::set3dAspectConstructor(Constructors::ObjectType::Class(), make<Constructors>()), ...);
    }
    static void remove() { (Yx::Object::remove3dAspectConstructor(Constructors::ObjectType::Class()), ...); }
};

/// Gives every data-model type that has a 3D counterpart among the shapes and meshes a new constructor for it.
void registerAspectConstructors();
void unregisterAspectConstructors();

} // namespace Yx3d
