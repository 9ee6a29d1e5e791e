/*
 * Joins the data-model classes of shapes and meshes to the constructors that make their 3D nodes.
 * Adding and removing both expand over the one type list, so a constructor entered there is
 * covered by both. While static objects are initialised, the two functions below are handed to the
 * model context as a pair of pointers; nothing in this file calls them directly.
 */
#include "view3d/shapes/AspectConstructors.h"

#include "view3d/mesh/MeshConverter.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/shapes/BoxAspectConstructors.h"
#include "view3d/shapes/FlatAspectConstructors.h"
#include "view3d/shapes/PlaceAspectConstructors.h"
#include "view3d/shapes/PlaneExAspectConstructor.h"
#include "view3d/shapes/PointAspectConstructor.h"
#include "view3d/shapes/RoundAspectConstructors.h"
#include "view3d/shapes/TransformAspectConstructors.h"

namespace Yx3d {
namespace {

using AllConstructors = ConstructorList<   //
    Sphere3dAspectConstructor,             //
    Pipe3dAspectConstructor,               //
    Droplet3dAspectConstructor,            //
    Origin3dAspectConstructor,             //
    ClippingBox3dAspectConstructor,        //
    TransformWithScale3dAspectConstructor, //
    LayoutPlan3dAspectConstructor,         //
    Mesh3dAspectConstructor,               //
    Bounds3dAspectConstructor,             //
    Plane3dAspectConstructor,              //
    Rectangle3dAspectConstructor,          //
    Slab3dAspectConstructor,               //
    PlaneEx3dAspectConstructor,            //
    Point2d3dAspectConstructor,            //
    Line3dAspectConstructor,               //
    PtSet3dAspectConstructor,              //
    Transform3dAspectConstructor,          //
    PtSetFolder3dAspectConstructor>;

// The scene knows nothing of shapes, so they join the model context's constructors from here, as annotations do.
[[maybe_unused]] const bool s_joined =
    (_3ModelContext::addConstructorSet(&registerAspectConstructors, &unregisterAspectConstructors), true);

} // namespace

void registerAspectConstructors()
{
    // Each call makes fresh constructor objects, one for each entry, in the order of the list.
    AllConstructors::add();
}

void unregisterAspectConstructors()
{
    // Goes by the data-model class alone, so no pointer to an added constructor has to be kept.
    AllConstructors::remove();
}

} // namespace Yx3d
