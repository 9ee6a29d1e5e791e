#pragma once

#include "VRML/VRMLNode.h"

namespace Yx3d {

class _3Material;

/// Shape: becomes a mesh, or a primitive for the primitive geometries, with a geometry container that the geometry
/// and the appearance below it fill. Each place of use gets a copy with a container of its own.
class VRMLShape : public VRMLNode {
    KW_CLASS(VRMLShape, VRMLNode)
public:
    static constexpr Yx::FieldDefinition<VRMLNode> Appearance{0, "appearance"};
    static constexpr Yx::FieldDefinition<VRMLNode> Geometry{1, "geometry"};
    YX_FIELDS(Appearance, Geometry)

    Result translateAndConnectTo(VRMLNode* parent) override;
    /// Whether its primitive refused its size, once the Shape's fields are translated. Such an object would show
    /// at the size its attributes start with, so it is left out of the scene.
    bool refusedItsPrimitive() const;

private:
    /// The scene object for the geometry's class, with its container; null for a class that has none.
    SmartPtr<_3Object> createSceneObject() const;
};

/// Appearance: one _3Appearance, set on the container of every Shape that uses the node.
class VRMLAppearance : public VRMLNode {
    KW_CLASS(VRMLAppearance, VRMLNode)
public:
    static constexpr Yx::FieldDefinition<VRMLNode> Material{0, "material"};
    static constexpr Yx::FieldDefinition<VRMLNode> Texture{1, "texture"};
    static constexpr Yx::FieldDefinition<VRMLNode> TextureTransform{2, "texturetransform"};
    YX_FIELDS(Material, Texture, TextureTransform)

    Result translateAndConnectTo(VRMLNode* parent) override;
};

/// Material: its values are read straight into a _3Material, which exists from `init` on.
class VRMLMaterial : public VRMLNode {
    KW_CLASS(VRMLMaterial, VRMLNode)
public:
    void init(CreateType type, const Yx::AttrContainer* source) override;
    Yx::AttrContainer* theAttrContainer() override;
    _3Material* getMaterial() const;

    Result translateAndConnectTo(VRMLNode* parent) override;

private:
    /// Whether the shininess has been taken from the file's scale of 0 to 1 to the exponent's.
    bool m_shininessScaled = false;
};

} // namespace Yx3d
