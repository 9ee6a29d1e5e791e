/*
 * Works out bounds, ray hits, normals and distances for blocks, pipes and spheres, branching on
 * the shape that the variant holds. intersect clips a Stretch of the ray by one condition after
 * another. For blocks and pipes, normalAt and signedDistance compare how far a point lies beyond
 * the faces, with PipeFrame splitting it into parts along and across the axis.
 */
#include "points/site/SiteSolid.h"

namespace Yx {
namespace {

using Point = Vec3d<double>;

/// The stretch of a ray that lies within a convex body.
struct Stretch {
    double enter = -NoHit, leave = NoHit;

    void keepBetween(double start, double speed, double low, double high)
    {
        // From 5 at speed -1, the faces 0 and 2 are met at 5 and 3, hence the sorting below. A ray
        // parallel to the faces has no crossing to divide for: it lies between them throughout or
        // misses.
        if (speed != 0) {
            const double a = (low - start) / speed, b = (high - start) / speed;
            keep(std::min(a, b), std::max(a, b));
        } else if (start < low || start > high) {
            enter = NoHit;
        }
    }

    void keepWithin(const Point& start, const Point& speed, double radius)
    {
        // Solves |start + t * speed| = radius. Radius 1, start (-5, 0, 0) and speed (1, 0, 0) give
        // b = -5, c = 24 and discriminant 1, so t runs from 4 to 6.
        const double a = speed.squaredLength(), b = start.dot(speed), c = start.squaredLength() - radius * radius;
        const double discriminant = b * b - a * c;
        // A ray along a pipe's axis has zero speed across it, which makes the discriminant 0; the
        // sign of c then tells whether it runs outside or within.
        if (discriminant > 0)
            keep((-b - std::sqrt(discriminant)) / a, (-b + std::sqrt(discriminant)) / a);
        else if (c > 0)
            enter = NoHit;
    }

    void keep(double from, double to) { enter = std::max(enter, from), leave = std::min(leave, to); }
    // A body behind the ray or around its origin has enter at or below 0 and counts as not hit.
    double entry() const { return enter > 0 && enter <= leave ? enter : NoHit; }
};

/// A point as seen from a pipe's axis.
struct PipeFrame {
    double length;
    Point axis;
    double along;
    Point across;

    PipeFrame(const SitePipe& pipe, const Point& point)
        : length((pipe.end - pipe.start).length()), axis((pipe.end - pipe.start) * (1 / length)),
          along((point - pipe.start).dot(axis)), across(point - pipe.start - axis * along)
    {}

    double beyondEnds() const { return std::abs(along - length / 2) - length / 2; }
};

Point beyondFaces(const SiteBlock& block, const Point& point)
{
    return componentMax(block.min - point, point - block.max);
}

/// The signed distance to a body that is bounded in perpendicular directions, from how far a point is beyond each.
double combine(const Point& beyond)
{
    // Outside, the positive parts span the way to the nearest face, edge or corner: (3, 4, -1)
    // gives 5. Inside, the least negative part counts: (-1, -2, -3) gives -1.
    return componentMax(beyond, {}).length() + std::min(std::max({beyond.x, beyond.y, beyond.z}), 0.0);
}

} // namespace

BoundingBoxTemplate<double> SiteSolid::bounds() const
{
    if (const auto* block = std::get_if<SiteBlock>(&shape))
        return *block;
    if (const auto* pipe = std::get_if<SitePipe>(&shape)) {
        const Point axis = (pipe->end - pipe->start).normalized();
        Point rim;
        // The end discs reach less far the closer the axis is to a coordinate: not at all along z
        // for an upright pipe. max keeps rounding from putting a negative number under the root.
        for (size_t i = 0; i < 3; ++i)
            rim[i] = pipe->radius * std::sqrt(std::max(1 - axis[i] * axis[i], 0.0));
        return {componentMin(pipe->start, pipe->end) - rim, componentMax(pipe->start, pipe->end) + rim};
    }
    const auto& [center, radius] = std::get<SiteSphere>(shape);
    return {center - Point(radius, radius, radius), center + Point(radius, radius, radius)};
}

double SiteSolid::intersect(const SiteRay& ray) const
{
    Stretch stretch;
    if (const auto* block = std::get_if<SiteBlock>(&shape)) {
        for (size_t i = 0; i < 3; ++i)
            stretch.keepBetween(ray.origin[i], ray.direction[i], block->min[i], block->max[i]);
    } else if (const auto* pipe = std::get_if<SitePipe>(&shape)) {
        const PipeFrame start(*pipe, ray.origin);
        const double speed = ray.direction.dot(start.axis);
        stretch.keepBetween(start.along, speed, 0, start.length);
        stretch.keepWithin(start.across, ray.direction - start.axis * speed, pipe->radius);
    } else {
        const auto& sphere = std::get<SiteSphere>(shape);
        stretch.keepWithin(ray.origin - sphere.center, ray.direction, sphere.radius);
    }
    return stretch.entry();
}

Point SiteSolid::normalAt(const Point& point) const
{
    if (const auto* block = std::get_if<SiteBlock>(&shape)) {
        const Point beyond = beyondFaces(*block, point);
        // At a surface point the largest part is the one near 0, so it names the face without a
        // tolerance. On an edge, z wins over y and y over x.
        const size_t face = beyond.x > beyond.y && beyond.x > beyond.z ? 0 : beyond.y > beyond.z ? 1 : 2;
        Point normal;
        normal[face] = point[face] > block->getCenter()[face] ? 1 : -1;
        return normal;
    }
    if (const auto* pipe = std::get_if<SitePipe>(&shape)) {
        const PipeFrame frame(*pipe, point);
        if (frame.beyondEnds() > frame.across.length() - pipe->radius)
            return frame.along > frame.length / 2 ? frame.axis : -frame.axis;
        return frame.across / pipe->radius;
    }
    const auto& sphere = std::get<SiteSphere>(shape);
    return (point - sphere.center) / sphere.radius;
}

double SiteSolid::signedDistance(const Point& point) const
{
    if (const auto* block = std::get_if<SiteBlock>(&shape))
        return combine(beyondFaces(*block, point));
    if (const auto* pipe = std::get_if<SitePipe>(&shape)) {
        const PipeFrame frame(*pipe, point);
        // A pipe has just two such directions; minus infinity is never the largest and adds
        // nothing to the length.
        return combine({frame.beyondEnds(), frame.across.length() - pipe->radius, -NoHit});
    }
    const auto& sphere = std::get<SiteSphere>(shape);
    return (point - sphere.center).length() - sphere.radius;
}

} // namespace Yx
