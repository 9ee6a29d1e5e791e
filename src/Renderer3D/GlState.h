#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <array>

namespace Yx3d {

/// A copy of the fixed-function state that a renderer manages. Each setter calls GL only when the value changes.
/// Belongs to one context.
class GlState {
public:
    static constexpr unsigned MaxTextureUnits = 4;

    enum Switch {
        DepthTest,
        Blend,
        Dither,
        StencilTest,
        CullFace,
        PolygonOffsetFill,
        Lighting,
        AlphaTest,
        Normalize,
        PointSmooth,
        LineStipple,
        LineSmooth,
        SwitchCount
    };

    /// For front and back faces.
    struct Material {
        Vec4f diffuse, ambient, specular, emission;
        float shininess = 0;
    };
    /// What a surface without a material shows: white, whatever the light.
    static constexpr Material Unlit{{1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}, 0};

    /// Takes everything over from the current context, except the material, which it makes white.
    void readFromGl();

    bool isOn(Switch which) const { return m_switches[which]; }
    void set(Switch which, bool on);

    void setDepthFunc(int func);
    void setDepthMask(bool writes);
    void setBlendFunc(int source, int destination);
    void setAlphaFunc(int func, float reference);
    void setStencilFunc(int func, int reference, int mask);
    void setStencilOp(int fail, int depthFail, int pass);
    void setCullFace(int face);
    void setPointSize(float size);
    void setLineWidth(float width);
    void setLineStipple(int factor, int pattern);
    void setMaterial(const Material& material);

    void setActiveTextureUnit(unsigned unit);
    bool isTexturing(unsigned unit) const { return m_texturing[unit]; }
    /// A change makes the unit the active one.
    void setTexturing(unsigned unit, bool on);
    /// 0 when it is not known.
    unsigned getBoundTexture(unsigned unit) const { return m_boundTextures[unit]; }
    /// Always calls GL, which gives the name of a deleted texture to the next. Makes the unit the active one.
    void bindTexture(unsigned unit, unsigned name);

private:
    void readTextureUnits();
    void resetMaterial();

    std::array<bool, SwitchCount> m_switches{};
    int m_depthFunc = 0;
    bool m_depthMask = true;
    std::array<int, 2> m_blendFunc{};
    std::pair<int, float> m_alphaFunc;
    std::array<int, 3> m_stencilFunc{}, m_stencilOp{};
    int m_cullFace = 0;
    float m_pointSize = 1, m_lineWidth = 1;
    std::array<int, 2> m_lineStipple{};
    Material m_material;
    unsigned m_activeTextureUnit = 0;
    std::array<bool, MaxTextureUnits> m_texturing{};
    std::array<unsigned, MaxTextureUnits> m_boundTextures{};
};

} // namespace Yx3d
