#pragma once

#include "geometry/Box.h"

#include <limits>
#include <variant>

namespace Yx {

/// The direction has length 1.
struct SiteRay {
    Vec3d<double> origin, direction;

    Vec3d<double> at(double distance) const { return origin + direction * distance; }
};

inline constexpr double NoHit = std::numeric_limits<double>::infinity();

/// A cylinder with flat ends.
struct SitePipe {
    Vec3d<double> start, end;
    double radius = 0;
};

struct SiteSphere {
    Vec3d<double> center;
    double radius = 0;
};

using SiteBlock = BoundingBoxTemplate<double>;

struct SitePaint {
    enum class Pattern { Plain, Floor, Wall, Hazard, Tank };

    Rgb8 color;
    Pattern pattern = Pattern::Plain;

    Vec3f colorAt(const Vec3d<double>& point) const;
};

/// One of the bodies that the sample site is made of. They may overlap.
struct SiteSolid {
    std::variant<SiteBlock, SitePipe, SiteSphere> shape;
    SitePaint paint;

    BoundingBoxTemplate<double> bounds() const;
    /// How far a ray that starts outside travels before it enters; NoHit when it never does.
    double intersect(const SiteRay& ray) const;
    /// Outwards, at a point of the surface.
    Vec3d<double> normalAt(const Vec3d<double>& point) const;
    /// To the surface; negative inside.
    double signedDistance(const Vec3d<double>& point) const;
};

} // namespace Yx
