#pragma once

#include "points/site/SiteGeometry.h"

namespace Yx {

/// Daylight on the sample site: a sun that casts shadows, and the sky. It does not depend on who looks, so the scans of
/// all stations agree in colour. Immutable.
class SiteLight {
public:
    static const SiteLight& the();

    /// The factor for red, green and blue at a point of a surface.
    Vec3f at(const Vec3d<double>& point, const Vec3d<double>& normal) const;

private:
    explicit SiteLight(const SiteGeometry& site);

    void castShadow(const SiteSolid& solid);
    SVec2d<double> toTexels(const Vec3d<double>& point) const;
    float sunShare(const Vec3d<double>& point) const;

    Vec3d<double> m_corner; ///< Of the shadow map, which lies on the floor.
    Vec2i m_size;
    std::vector<float> m_heights; ///< Where the sunbeam that would reach a texel is stopped.
};

} // namespace Yx
