#pragma once

#include "base/BaseNode.h"
#include "base/Vec.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class Draw3dInfo;

/// A directional light that stays fixed to the eye. After a change, give it to iRender3D::updateLight.
class Light2 : public BaseNode {
    KW_CLASS(Light2, BaseNode)
public:
    Vec4f diffuseColor{1, 1, 1, 1};
    Vec4f specularColor{0.3f, 0.3f, 0.3f, 1};
    Vec4f ambientColor;
    Vec3f direction{1, 1, 1}; ///< Towards the light.
    bool active = true;
};

/// A light of a scene root, which programs one GL light itself whenever it has changed.
/// Changed under the scene lock; drawn on the render thread.
class Light : public BaseNode {
    KW_CLASS(Light, BaseNode)
public:
    /// What `draw3d` sends besides the position.
    enum Mode : int { Enable = 0x01, Ambient = 0x02, Diffuse = 0x04, Specular = 0x08, Spot = 0x10, Directional = 0x20 };

    void resetParam() { *this = Light(); }
    bool isDirty() const { return m_dirty; }
    /// The position is taken in the current model-view frame.
    int draw3d(Draw3dInfo& info);

    /// These two take effect with the next change of another value.
    void setLightIndex(int index) { m_lightIndex = index; }
    void setLightMode(int mode) { m_lightMode = mode; }
    int getLightMode() const { return m_lightMode; }

    const Vec4f& getAmbientColor() const { return m_ambientColor; }
    void setAmbientColor(const Vec4f& rgba) { change(m_ambientColor, rgba); }
    const Vec4f& getDiffuseColor() const { return m_diffuseColor; }
    void setDiffuseColor(const Vec4f& rgba) { change(m_diffuseColor, rgba); }
    const Vec4f& getSpecularColor() const { return m_specularColor; }
    void setSpecularColor(const Vec4f& rgba) { change(m_specularColor, rgba); }
    Vec3f getPosition() const { return m_position; }
    void setPosition(const Vec3f& position) { change(m_position, position); }
    /// Kept for the owner; GL's spot always points along -z.
    const Vec3f& getSpotDir() const { return m_spotDir; }
    void setSpotDir(const Vec3f& direction) { change(m_spotDir, direction); }
    void setSpotCutOff(float degrees) { change(m_spotCutOff, degrees); }
    float getSpotExponent() const { return m_spotExponent; }
    void setSpotExonent(float exponent) { change(m_spotExponent, exponent); }

private:
    template <class T>
    void change(T& member, const T& value)
    {
        member = value;
        m_dirty = true;
    }

    bool m_dirty = true;
    int m_lightIndex = 0;
    int m_lightMode = Enable | Ambient | Diffuse | Specular | Directional;
    Vec4f m_ambientColor{0.3f, 0.3f, 0.3f, 1};
    Vec4f m_diffuseColor{0.7f, 0.7f, 0.7f, 1};
    Vec4f m_specularColor{1, 1, 1, 1};
    Vec3f m_position{-50, -50, 100};
    Vec3f m_spotDir{50, -50, -100};
    float m_spotCutOff = 60;
    float m_spotExponent = 100;
};

} // namespace Yx3d
