#pragma once

#include "Renderer3D/RenderModes.h"
#include "base/Result.h"
#include "view3d/material/_3Material.h"

namespace Yx3d {

class _3Texture;
class _3Transform;

/// How a node's geometry is lit, textured, blended and depth-tested. Many nodes may share one; a copy always shares
/// its source's texture. Changed under the scene lock; read on the render threads.
class _3Appearance : public _3AttrContainer {
    KW_CLASS(_3Appearance, _3AttrContainer)
public:
    static constexpr Yx::FieldDefinition<_3Material> Material{0, "material"};
    static constexpr Yx::FieldDefinition<_3Texture> Texture{1, "texture"};
    static constexpr Yx::FieldDefinition<_3Transform> TextureTransform{2, "texturetransform"};
    YX_FIELDS(Material, Texture, TextureTransform)

    /// A new appearance with a default material of that diffuse colour.
    static SmartPtr<_3Appearance> withColor(const Vec3f& diffuse);

    void init(CreateType type, const Yx::AttrContainer* source) override;
    /// The mix mode is not stored: an appearance read with a transparent material and no mix mode blends by it.
    void initRead() override;
    /// Gives it a new material with the default values.
    Result setDefault();

    _3Material* getMaterial() const { return field(Material); }
    _3Texture* getTexture() const;
    _3Transform* getTextureTransform() const;

    /// Missing, and no change, for null.
    Result setMaterial(_3Material* material);
    Result setTextureTransform(_3Transform* transform);
    /// Null takes the texture away.
    Result setTexture(_3Texture* texture);

    /// A MixMode function, with a transparency in the low byte that counts when there is no material.
    uint32_t getMixMode() const { return m_mixMode; }
    void setMixMode(uint32_t mode) { m_mixMode = mode; }
    /// The mode for alpha blending with a transparency from 0 to 1.
    static uint32_t getMixMode(double transparency);

    /// A ZBufMode code.
    int getZBufMode() const { return m_zBufMode; }
    void setZBufMode(int mode) { m_zBufMode = mode; }

    /// Equal modes, materials and textures, and the very same texture transform.
    bool isIdentical(const _3Appearance* other) const;

private:
    Result setRequiredField(Yx::Token token, Yx::AttrContainer* value);

    std::atomic<uint32_t> m_mixMode = MixMode::Copy;
    std::atomic<int> m_zBufMode = ZBufMode::Less;
};

} // namespace Yx3d
