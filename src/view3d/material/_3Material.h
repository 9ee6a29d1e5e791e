/*
 * Describes a surface's reaction to light as six attributes in the base container, with typed
 * getters and setters over them. The setters hand an optional sender on to the container along
 * with the new value. None of them limits its argument to a range.
 */
#pragma once

#include "view3d/scene/_3AttrContainer.h"

namespace Yx3d {

/// How a surface answers to light. Many appearances may share one. Changed under the scene lock.
class _3Material : public _3AttrContainer {
    KW_CLASS(_3Material, _3AttrContainer)
public:
    // Every attribute here has a number and a name of its own. Both must stay unique within the
    // class.
    static constexpr Yx::AttrDefinition<double> AmbientIntensity{1, "ambientIntensity", 0.2};
    static constexpr Yx::AttrDefinition<Vec3f> DiffuseColor{2, "diffuseColor", {0.8f, 0.8f, 0.8f}};
    static constexpr Yx::AttrDefinition<Vec3f> EmissiveColor{3, "emissiveColor"};
    static constexpr Yx::AttrDefinition<double> Shininess{4, "shininess", 0.2};
    static constexpr Yx::AttrDefinition<Vec3f> SpecularColor{5, "specularColor"};
    // Above 0 it makes an appearance that is read in Copy mode switch to alpha blending, where 1
    // is the upper limit.
    static constexpr Yx::AttrDefinition<double> Transparency{6, "transparency"};
    // A new attribute must be listed here, and also in isIdentical, which names its attributes
    // itself.
    YX_ATTRIBUTES(AmbientIntensity, DiffuseColor, EmissiveColor, Shininess, SpecularColor, Transparency)

    double getAmbientIntensity() const { return get(AmbientIntensity); }
    Vec3f getDiffuseColor() const { return get(DiffuseColor); }
    Vec3f getEmissiveColor() const { return get(EmissiveColor); }
    double getShininess() const { return get(Shininess); }
    Vec3f getSpecularColor() const { return get(SpecularColor); }
    double getTransparency() const { return get(Transparency); }

    void setAmbientIntensity(double value, const Yx::Sender& sender = {}) { set(AmbientIntensity, value, sender); }
    void setDiffuseColor(const Vec3f& color, const Yx::Sender& sender = {}) { set(DiffuseColor, color, sender); }
    void setEmissiveColor(const Vec3f& color, const Yx::Sender& sender = {}) { set(EmissiveColor, color, sender); }
    void setShininess(double value, const Yx::Sender& sender = {}) { set(Shininess, value, sender); }
    void setSpecularColor(const Vec3f& color, const Yx::Sender& sender = {}) { set(SpecularColor, color, sender); }
    // Does not touch the mix mode of the appearances that use this material; that is a separate
    // setting.
    void setTransparency(double value, const Yx::Sender& sender = {}) { set(Transparency, value, sender); }

    /// All six values are exactly equal.
    bool isIdentical(const _3Material* other) const;
};

} // namespace Yx3d
