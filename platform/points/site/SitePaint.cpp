/*
 * Computes a solid's colour from position alone, without stored textures, so a point looks the
 * same however it is reached. colorAt picks the pattern; floors and walls lay painted zones over
 * tiles.
 */
#include "points/site/SiteNoise.h"
#include "points/site/SiteSolid.h"

namespace Yx {
namespace {

constexpr Vec3f SafetyYellow{238, 190, 36}, Soot{44, 46, 50}, Walkway{88, 146, 118}, Navy{46, 84, 132};

/// The brightness of a tiled surface: every tile a little different, and darker joints.
float tileShade(double u, double v, double width, double height, double joint)
{
    const double column = std::floor(u / width), row = std::floor(v / height);
    if (u - column * width < joint || v - row * height < joint)
        return 0.84f;
    // Going through int64_t lets negative columns wrap to a valid hash input; the shade stays
    // between 0.965 and 1.035.
    return float(1 + 0.035 * signedUnit(scramble(uint64_t(int64_t(column) * 1009 + int64_t(row) + 77))));
}

Vec3f floorColor(const Vec3f& concrete, const Vec3d<double>& p)
{
    // A walkway runs from the door across the room, with a branch to the foot of the stairs.
    const double offMain = std::abs(p.y + 3.1) - 0.8;
    const double offBranch = std::max(std::abs(p.x + 4.15) - 0.7, std::abs(p.y + 2.0) - 1.0);
    // Negative inside either strip. At (-4.15, -2.35) the main strip alone gives -0.05, a yellow
    // edge, but the branch gives -0.65, so the junction stays open.
    const double offWalkway = std::min(offMain, offBranch);
    if (offWalkway < 0)
        return offWalkway > -0.1 ? SafetyYellow : Walkway;
    return concrete * tileShade(p.x, p.y, 1.5, 1.5, 0.03);
}

Vec3f wallColor(const Vec3f& plaster, const Vec3d<double>& p)
{
    constexpr double BlockLength = 0.8, BlockHeight = 0.4;
    if (p.z < 1.2)
        return p.z > 1.1 ? Navy : Vec3f(126, 156, 184);
    // Shifts each course by half a block; x + y runs along a wall that follows either axis.
    const double bond = std::floor(p.z / BlockHeight) * BlockLength / 2;
    return plaster * tileShade(p.x + p.y + bond, p.z, BlockLength, BlockHeight, 0.02);
}

} // namespace

Vec3f SitePaint::colorAt(const Vec3d<double>& p) const
{
    const Vec3f base(color.r, color.g, color.b);
    switch (pattern) {
    case Pattern::Floor: return floorColor(base, p);
    case Pattern::Wall: return wallColor(base, p);
    // floor keeps the stripes even across zero; an odd negative count gives -1, which also picks
    // Soot.
    case Pattern::Hazard: return int(std::floor((p.x + p.y + p.z) / 0.16)) % 2 ? Soot : SafetyYellow;
    case Pattern::Tank: return std::abs(p.z - 2.1) < 0.22 || std::abs(p.z - 1.74) < 0.04 ? Navy : base;
    case Pattern::Plain: break;
    }
    return base;
}

} // namespace Yx
