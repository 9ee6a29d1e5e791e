#include "fits/SurfaceDeviation.h"

#include "fits/ObjectFits.h"

#include <functional>
#include <limits>

namespace Yx {
namespace {

using Point = Vec3d<double>;

/// The points within reach of a surface, given by its signed distance and by whether a box may hold any of them.
class SurfaceBand : public SelectionVolume {
public:
    using Distance = std::function<double(const Point&)>;
    using Reaches = std::function<bool(const BoundingBoxTemplate<double>&)>;

    SurfaceBand(Distance distance, double reach, Reaches reaches)
        : m_distance(std::move(distance)), m_reach(reach), m_reaches(std::move(reaches))
    {}

    double distance(const Point& global) const { return m_distance(global); }
    bool contains(const Point& global) const override { return std::abs(m_distance(global)) <= m_reach; }
    VolumeOverlap classify(const BoundingBoxTemplate<double>& global) const override
    {
        return m_reaches(global) ? VolumeOverlap::Partly : VolumeOverlap::Outside;
    }

private:
    Distance m_distance;
    double m_reach;
    Reaches m_reaches;
};

/// Whether a box meets the box around balls of that radius about the points.
SurfaceBand::Reaches meetsBoxAround(std::initializer_list<Point> centers, double radius)
{
    BoundingBoxTemplate<double> around;
    for (const Point& center : centers) {
        around.add(center - Point(radius, radius, radius));
        around.add(center + Point(radius, radius, radius));
    }
    return [around](const BoundingBoxTemplate<double>& box) { return box.intersects(around); };
}

std::optional<SurfaceBand> bandOf(const Object& shape, double reach)
{
    const Object* parent = shape.getParent();
    const Mat4d<double> toGlobal = parent ? parent->calcTrafoTo(nullptr) : Mat4d<double>();
    const Point center = toGlobal.transformPoint(shape.get(Object2d::Position));
    // A plane has no bounds: a box reaches it where its corners do not all lie on one side, beyond reach.
    if (const auto* plane = dynamicCast<Plane>(&shape)) {
        const Point normal = toGlobal.transformDirection(plane->get(Plane::Normal)).normalized();
        const auto distance = [=](const Point& p) { return (p - center).dot(normal); };
        const auto reaches = [=](const BoundingBoxTemplate<double>& box) {
            double nearest = std::numeric_limits<double>::max(), farthest = -nearest;
            for (int corner = 0; corner < BoundingBoxTemplate<double>::NumCorners; ++corner) {
                const double d = distance(box.getCorner(corner));
                nearest = std::min(nearest, d), farthest = std::max(farthest, d);
            }
            return nearest <= reach && farthest >= -reach;
        };
        return SurfaceBand(distance, reach, reaches);
    }
    if (const auto* pipe = dynamicCast<Pipe>(&shape)) {
        const Point axis = toGlobal.transformDirection(pipe->get(Pipe::Axis)).normalized();
        const double radius = pipe->get(Pipe::Radius), halfLength = pipe->get(Pipe::Length) / 2;
        const auto distance = [=](const Point& p) {
            const double along = (p - center).dot(axis);
            if (std::abs(along) > halfLength)
                return std::numeric_limits<double>::infinity();
            return (p - center - axis * along).length() - radius;
        };
        return SurfaceBand(distance, reach,
                           meetsBoxAround({center - axis * halfLength, center + axis * halfLength}, radius + reach));
    }
    if (const auto* sphere = dynamicCast<Sphere>(&shape)) {
        const double radius = sphere->get(Sphere::Radius);
        return SurfaceBand([=](const Point& p) { return (p - center).length() - radius; }, reach,
                           meetsBoxAround({center}, radius + reach));
    }
    return std::nullopt;
}

} // namespace

ObjectFit::VaryStatistics measureDeviation(const Object& shape, Object& top, double reach)
{
    ObjectFit::VaryStatistics statistics;
    const auto band = bandOf(shape, reach);
    if (!band)
        return statistics;
    double sum = 0, sumOfSquares = 0;
    forEachPointWithin(*band, top, [&](const Point& point) {
        const double distance = std::abs(band->distance(point));
        sum += distance;
        sumOfSquares += distance * distance;
        ++statistics.numPoints;
    });
    if (statistics.numPoints > 0) {
        const auto count = double(statistics.numPoints);
        statistics.meanDistance = sum / count;
        statistics.rmsDistance = std::sqrt(sumOfSquares / count);
    }
    return statistics;
}

} // namespace Yx
