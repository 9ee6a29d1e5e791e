/*
 * Turns Shape, Appearance and Material nodes into scene objects that are filled from the top down.
 * A Shape makes its object and, for each parent, a copy that becomes its current `translatedNode`;
 * the geometry and appearance below then write into that copy's container. A parent must therefore
 * be translated before its fields, as each child looks up its parent's scene object to connect to.
 * A Material connects to the `_3Appearance` of its parent in the same way.
 */
#include "VRML/VRMLShapes.h"

#include "VRML/VRMLGeometries.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Cone.h"
#include "view3d/shapes/_3Pipe.h"
#include "view3d/shapes/_3Sphere.h"

namespace Yx3d {
namespace {

/// The geometry container that the scene object of a Shape holds, when it has one.
_3GeoContainer* containerOf(const VRMLNode* shape)
{
    const auto* object = shape ? dynamicCast<_3Object>(shape->get3Node()) : nullptr;
    return object ? dynamicCast<_3GeoContainer>(object->getField(_3Object::Data)) : nullptr;
}

// The container gets its attributes before the object receives it, so the object is never given
// data without them. The primitive's node later finds these attributes by their type and writes
// its sizes there.
template <class Primitive, class Attributes>
SmartPtr<_3Object> primitive()
{
    const auto container = make<_3GeoContainer>();
    container->setAttributes(make<Attributes>());
    const auto object = make<Primitive>();
    object->setData(container);
    return object;
}

} // namespace

// Null both for an empty geometry field and for a node that is no known geometry; the caller tells
// the two apart by looking at the field itself.
SmartPtr<_3Object> VRMLShape::createSceneObject() const
{
    const VRMLNode* geometry = fieldNode<VRMLGeometry>(Geometry);
    if (isA<VRMLIndexedFaceSet>(geometry) || isA<VRMLIndexedLineSet>(geometry) || isA<VRMLPointSet>(geometry)) {
        const auto mesh = make<_3Mesh>();
        mesh->setData(make<_3GeoContainer>());
        return mesh;
    }
    if (isA<VRMLBox>(geometry))
        return primitive<_3Box2, _3BoxAttrContainer2>();
    if (isA<VRMLSphere>(geometry))
        return primitive<_3Sphere, _3SphereAttrContainer>();
    if (isA<VRMLCylinder>(geometry))
        return primitive<_3Pipe, _3PipeAttrContainer>();
    if (isA<VRMLCone>(geometry))
        return primitive<_3Cone, _3ConeAttrContainer>();
    return nullptr;
}

Result VRMLShape::translateAndConnectTo(VRMLNode* parent)
{
    if (!translatedNode) {
        const SmartPtr<_3Object> object = createSceneObject();
        // A Shape without geometry, such as one that only carries a shared material, loses nothing.
        if (!object && !getField(Geometry))
            return Result::NoTranslation;
        if (!object) {
            const auto* other = dynamicCast<VRMLNode>(getField(Geometry));
            return failBecause("its geometry is a " + (other ? other->getTypeName() : String("node")) +
                               ", which is no geometry");
        }
        object->setName(getName());
        _3GeoContainer* container = object->getGeoContainer();
        // This placeholder is what `refusedItsPrimitive` recognises: an accepted primitive
        // replaces it, a refused one leaves it in place.
        container->setGeometry(make<_3Geometry>());
        // Only for a Shape without an Appearance node; otherwise `VRMLAppearance` sets its own on
        // the container.
        if (!fieldNode<VRMLAppearance>(Appearance))
            container->setAppearance(make<_3Appearance>());
        translatedNode = object;
    }
    if (!parent)
        return Result::Ok;

    const auto* original = dynamicCast<_3Object>(translatedNode.get());
    if (!original)
        return Result::Ok;
    // The object and its container are duplicated separately. With one container for both, the
    // geometry or appearance set for one place of use would change the other as well.
    const auto copy = duplicateOf(*original, CreateType::Shared);
    if (const auto* container = original->getGeoContainer())
        copy->setData(duplicateOf(*container, CreateType::Shared));
    if (auto* holder = dynamicCast<_3Transform>(parent->get3Node()))
        holder->addChild(copy);
    // Set even when the parent holds no transform, because the fields translated next must fill
    // this copy. The next place of use is copied from it in turn.
    translatedNode = copy;
    return Result::Ok;
}

// Valid only after the geometry has been translated: before that the container still holds the
// placeholder, and even a good primitive would count as refused. A sphere of radius 0 has a null
// scene node while the container holds the placeholder, so the two differ and the answer is true.
bool VRMLShape::refusedItsPrimitive() const
{
    const VRMLNode* geometry = fieldNode<VRMLGeometry>(Geometry);
    if (!isA<VRMLBox>(geometry) && !isA<VRMLSphere>(geometry) && !isA<VRMLCylinder>(geometry) &&
        !isA<VRMLCone>(geometry))
        return false;
    // An accepted primitive gives the container the geometry it made; a refused one leaves the Shape's own.
    const _3GeoContainer* container = containerOf(this);
    return container && container->getGeometry() != geometry->get3Node();
}

// The same `_3Appearance` goes to every Shape that uses the node, so a change made through one of
// them shows in all. A null parent is a failure, but the appearance is made by then and stays.
Result VRMLAppearance::translateAndConnectTo(VRMLNode* parent)
{
    if (!translatedNode)
        translatedNode = make<_3Appearance>();
    if (!parent)
        return failBecause(InNoShape);
    if (_3GeoContainer* container = containerOf(parent))
        container->setAppearance(static_cast<_3Appearance*>(translatedNode.get()));
    return Result::Ok;
}

// Makes a material only for a node that starts without a source. The flag is cleared in both
// cases, so the shininess is scaled at the next connection.
void VRMLMaterial::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (!source)
        translatedNode = make<_3Material>();
    m_shininessScaled = false;
}

// Falls back to the node itself as long as there is no material.
Yx::AttrContainer* VRMLMaterial::theAttrContainer()
{
    return translatedNode ? translatedNode.get() : this;
}

_3Material* VRMLMaterial::getMaterial() const
{
    return dynamicCast<_3Material>(translatedNode.get());
}

Result VRMLMaterial::translateAndConnectTo(VRMLNode* parent)
{
    if (!isA<VRMLAppearance>(parent))
        return failBecause(InNoAppearance);
    auto* appearance = dynamicCast<_3Appearance>(parent->get3Node());
    _3Material* material = getMaterial();
    if (!appearance || !material)
        return Result::Ok;
    appearance->setMaterial(material);
    // A Material shared through USE gets here once for each Appearance, but may be scaled only
    // once: 0.2 becomes 25.6, and a second pass would make it 3276.8.
    if (!std::exchange(m_shininessScaled, true))
        material->setShininess(material->getShininess() * 128.0);
    // An opaque material leaves the mix mode of the appearance as it was.
    if (const double transparency = material->getTransparency(); transparency > 0)
        appearance->setMixMode(_3Appearance::getMixMode(transparency));
    return Result::Ok;
}

} // namespace Yx3d
