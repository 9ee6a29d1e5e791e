/*
 * Bakes the sun's shadows once into a height map on the floor plane, then mixes sun and sky light
 * for surface points from it. A point finds its texel by sliding along the sun's direction to z =
 * 0, in building and in lookup alike. The constructor lets each solid raise the heights that its
 * shadow covers; afterwards the map is only read.
 */
#include "points/site/SiteLight.h"

namespace Yx {
namespace {

using Point = Vec3d<double>;

constexpr double TexelSize = 0.035, Margin = 0.5, AboveAll = 10;
constexpr Point ToSun{0.48, -0.36, 0.8};
constexpr Vec3f SunColor{0.52f, 0.49f, 0.43f}, SkyColor{0.55f, 0.58f, 0.64f};

Point shadowOnFloor(const Point& point)
{
    // A point at height 4 slides 4 / 0.8 = 5 along the beam and lands 2.4 towards -x and 1.8
    // towards +y.
    return point - ToSun * (point.z / ToSun.z);
}

BoundingBoxTemplate<double> shadowOnFloor(const BoundingBoxTemplate<double>& box)
{
    BoundingBoxTemplate<double> shadow;
    for (int i = 0; i < box.NumCorners; ++i)
        shadow.add(shadowOnFloor(box.getCorner(i)));
    return shadow;
}

} // namespace

const SiteLight& SiteLight::the()
{
    static const SiteLight light(SiteGeometry::the());
    return light;
}

SiteLight::SiteLight(const SiteGeometry& site)
{
    const auto area = shadowOnFloor(site.bounds());
    // Set before toTexels is called, which subtracts it. The margin leaves room for the neighbour
    // texel and the offset point of a lookup.
    m_corner = area.min - Point(Margin, Margin, 0);
    m_size = Vec2i(toTexels(area.max + Point(Margin, Margin, 0)));
    m_heights.assign(size_t(m_size.x * m_size.y), float(-AboveAll));
    for (const SiteSolid& solid : site.solids)
        castShadow(solid);
}

SVec2d<double> SiteLight::toTexels(const Point& point) const
{
    const Point offset = (shadowOnFloor(point) - m_corner) * (1 / TexelSize);
    return {offset.x, offset.y};
}

void SiteLight::castShadow(const SiteSolid& solid)
{
    const auto area = shadowOnFloor(solid.bounds());
    const Vec2i first(toTexels(area.min)), last(toTexels(area.max));
    for (int y = first.y; y <= last.y; ++y) {
        for (int x = first.x; x <= last.x; ++x) {
            const SiteRay beam{m_corner + Point(x, y, 0) * TexelSize + ToSun * AboveAll, -ToSun};
            float& height = m_heights[size_t(y * m_size.x + x)];
            // A miss makes z minus infinity, which leaves the height alone; of several solids the
            // highest counts, as it stops the beam first.
            height = std::max(height, float(beam.at(solid.intersect(beam)).z));
        }
    }
}

float SiteLight::sunShare(const Point& point) const
{
    const SVec2d<double> at = toTexels(point);
    const Vec2i texel(at);
    const Vec2f weight(at - SVec2d<double>(texel));
    // Verdicts are blended, not heights: if only the two left texels are lit and weight.x is 0.25,
    // the share is 0.75.
    const auto lit = [&](int dx, int dy) {
        return float(m_heights[size_t((texel.y + dy) * m_size.x + texel.x + dx)] <= point.z);
    };
    const auto row = [&](int dy) { return lit(0, dy) + (lit(1, dy) - lit(0, dy)) * weight.x; };
    return row(0) + (row(1) - row(0)) * weight.y;
}

Vec3f SiteLight::at(const Point& point, const Point& normal) const
{
    // Asked a little off the surface, which would else shade itself between the texels.
    const double facing = normal.dot(ToSun);
    const float sun = facing > 0 ? float(facing) * sunShare(point + normal * (1.5 * TexelSize)) : 0;
    const float sky = float(0.95 + 0.15 * normal.z - 0.12 * normal.y);
    return SunColor * sun + SkyColor * sky;
}

} // namespace Yx
