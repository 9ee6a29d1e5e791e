#pragma once

#include "points/site/SiteSolid.h"

#include <string>
#include <vector>

namespace Yx {

/// A flat rectangle, with its corners at center ± halfWidth ± halfHeight.
struct SitePlane {
    Vec3d<double> center, halfWidth, halfHeight;

    /// Points into the room.
    Vec3d<double> normal() const { return halfWidth.cross(halfHeight).normalized(); }
};

template <class Shape>
struct SiteFeature : Shape {
    std::string name;
};

/// What the sample site truly is: a plant room of 18 by 12 metres around the origin, with its floor at z = 0. It has
/// no roof, and only kerbs to the south (-y) and east (+x), from where it is best seen. Immutable.
struct SiteGeometry {
    /// Everything that a ray can meet.
    std::vector<SiteSolid> solids;

    /// The large, clear surfaces that a surveyor would fit.
    std::vector<SiteFeature<SitePlane>> planes;
    std::vector<SiteFeature<SitePipe>> pipes;
    std::vector<SiteFeature<SiteSphere>> spheres;

    /// Where scanners stand, the most useful first. Each has half a metre of room.
    std::vector<Vec3d<double>> stations;

    static const SiteGeometry& the();

    BoundingBoxTemplate<double> bounds() const;
    /// To the nearest surface; negative within a solid.
    double signedDistance(const Vec3d<double>& point) const;
};

} // namespace Yx
