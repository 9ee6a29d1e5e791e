#pragma once

#include "view3d/material/_3Texture.h"

namespace Yx3d {

// Layered texturing, as a description for the host. The library itself draws with _3Texture's stages.

enum class TextureAddressingMode { Wrap = 0, Mirror = 1, Clamp = 2 };
enum class LayerBlendType { Color = 0, Alpha = 1 };
enum class LayerBlendSource { Current = 0, Texture = 1 };
enum class LayerBlendOperation { Replace = 0, Add = 1, Modulate = 2, AlphaBlend = 3 };
enum class LayerBlendOperationEx { Source1 = 0, Modulate = 2, Add = 5, BlendTextureAlpha = 10 };

struct LayerBlendModeEx {
    LayerBlendType blendType = LayerBlendType::Color;
    LayerBlendOperationEx operation = LayerBlendOperationEx::Source1;
    LayerBlendSource source1 = LayerBlendSource::Texture;
    LayerBlendSource source2 = LayerBlendSource::Current;
    Vec4d<float> colorArg1, colorArg2;
    float alphaArg1 = 0, alphaArg2 = 0;
    float factor = 0;
};

/// How one texture of several is laid over those below it. It has no lock.
class _3TextureLayer : public _3AttrContainer {
    KW_CLASS(_3TextureLayer, _3AttrContainer)
public:
    void init(CreateType type, const Yx::AttrContainer* source) override;

    int getTextureCoordSet() const { return m_state.coordSet; }
    void setTextureCoordSet(int set) { m_state.coordSet = set; }
    TextureAddressingMode getTextureAddressingMode() const { return m_state.addressingMode; }
    void setTextureAddressingMode(TextureAddressingMode mode) { m_state.addressingMode = mode; }

    LayerBlendModeEx getColorBlendMode() const { return m_state.colorBlendMode; }
    LayerBlendModeEx getAlphaBlendMode() const { return m_state.alphaBlendMode; }
    /// Combines the layer's texture with what is below it.
    void setColorOperation(LayerBlendOperation operation);
    void setColorOperationEx(LayerBlendOperationEx operation, LayerBlendSource source1, LayerBlendSource source2,
                             const Vec4d<float>& arg1, const Vec4d<float>& arg2, float factor);

    void setTextureScroll(float u, float v);
    void setTextureScale(float u, float v);
    /// Holds until the next scroll or scale is set.
    void setTextureTransform(const Mat4f& matrix) { m_state.matrix = matrix; }
    const Mat4f& getTextureTransform() const { return m_state.matrix; }

private:
    static constexpr Vec4d<float> White{1, 1, 1, 1};

    struct State {
        int coordSet = 0;
        TextureAddressingMode addressingMode = TextureAddressingMode::Wrap;
        LayerBlendModeEx colorBlendMode{.colorArg1 = White, .colorArg2 = White};
        LayerBlendModeEx alphaBlendMode{.blendType = LayerBlendType::Alpha,
                                        .operation = LayerBlendOperationEx::Modulate};
        Vec2f scroll;
        Mat4f matrix;
    };

    void recalcTextureMatrix();

    State m_state;
};

/// Layers with their textures, the lowest first. It has no lock.
class _3TextureLayers : public _3AttrContainer {
    KW_CLASS(_3TextureLayers, _3AttrContainer)
public:
    void init(CreateType type, const Yx::AttrContainer* source) override;

    void addLayer(_3TextureLayer* layer, _3Texture* texture) { m_entries.push_back({layer, texture}); }
    size_t getNumberOfTextureLayers() const { return m_entries.size(); }
    /// Null past the end.
    _3TextureLayer* getTextureLayer(size_t index) const;
    _3Texture* getTexture(size_t index) const;
    void removeTextureLayer(size_t index);
    void removeAllTextureLayers() { m_entries.clear(); }

private:
    struct Entry {
        SmartPtr<_3TextureLayer> layer;
        SmartPtr<_3Texture> texture;
    };

    std::vector<Entry> m_entries;
};

} // namespace Yx3d
