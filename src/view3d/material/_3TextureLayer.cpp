/*
 * Keeps the blending and texture-coordinate settings of a layer, and an ordered list that pairs
 * layers with textures. Scroll and scale meet in one matrix; the scroll is also stored by itself,
 * so that a new scale, which rebuilds the matrix, can put it back. Removing an entry from the list
 * moves those above it down by one index.
 */
#include "view3d/material/_3TextureLayer.h"

namespace Yx3d {

void _3TextureLayer::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (const auto* original = dynamicCast<_3TextureLayer>(source))
        m_state = original->m_state;
}

void _3TextureLayer::setColorOperation(LayerBlendOperation operation)
{
    using enum LayerBlendOperationEx;
    // Indexed by the value of the plain operation, so the order must follow that enum: AlphaBlend
    // is 3 and gives BlendTextureAlpha. A value past the end changes nothing.
    constexpr std::array extended{Source1, Add, Modulate, BlendTextureAlpha};
    if (const auto index = static_cast<size_t>(operation); index < extended.size())
        setColorOperationEx(extended[index], LayerBlendSource::Texture, LayerBlendSource::Current, White, White, 0);
}

void _3TextureLayer::setColorOperationEx(LayerBlendOperationEx operation, LayerBlendSource source1,
                                         LayerBlendSource source2, const Vec4d<float>& arg1, const Vec4d<float>& arg2,
                                         float factor)
{
    // Replaces the whole mode, so the members not named here go back to their defaults.
    m_state.colorBlendMode = {.operation = operation,
                              .source1 = source1,
                              .source2 = source2,
                              .colorArg1 = arg1,
                              .colorArg2 = arg2,
                              .factor = factor};
}

void _3TextureLayer::setTextureScroll(float u, float v)
{
    m_state.scroll = {u, v};
    recalcTextureMatrix();
}

void _3TextureLayer::setTextureScale(float u, float v)
{
    // Drops what setTextureTransform put into the matrix; the scroll survives, from its own field.
    m_state.matrix = Mat4f::scaling({u, v, 1});
    recalcTextureMatrix();
}

void _3TextureLayer::recalcTextureMatrix()
{
    m_state.matrix.setTranslation({m_state.scroll.x, m_state.scroll.y, 0});
    m_state.matrix.at(3, 3) = 1;
}

void _3TextureLayers::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (const auto* original = dynamicCast<_3TextureLayers>(source))
        m_entries = original->m_entries;
}

_3TextureLayer* _3TextureLayers::getTextureLayer(size_t index) const
{
    return index < m_entries.size() ? m_entries[index].layer.get() : nullptr;
}

_3Texture* _3TextureLayers::getTexture(size_t index) const
{
    return index < m_entries.size() ? m_entries[index].texture.get() : nullptr;
}

void _3TextureLayers::removeTextureLayer(size_t index)
{
    if (index < m_entries.size())
        m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(index));
}

} // namespace Yx3d
