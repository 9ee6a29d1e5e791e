/*
 * Selects the scan points close to a plane, a pipe or a sphere and sums up how far they scatter
 * about its surface. A shape is turned into two kinds of closure: a band, which picks the points,
 * and a distance, which measures them. Both copy the geometry in global coordinates, so they
 * neither follow the shape nor need it afterwards. The band is kept with the frame each scan had
 * at that time; when the points are visited, a scan that has moved since is tested through a
 * transform back to its old frame. The sums are taken during the visit, without storing the
 * points.
 */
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

    // The absolute value takes points on both sides of the surface, and an infinite distance keeps
    // a point out of a band of finite reach.
    bool contains(const Point& global) const override { return std::abs(m_distance(global)) <= m_reach; }
    VolumeOverlap classify(const BoundingBoxTemplate<double>& global) const override
    {
        // Partly is the cautious answer for a box that is reached: it does not promise that the
        // points in it belong, which is left for `contains` to tell.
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
    // Two opposite corners of the cube around each ball are enough, and with two centres the box
    // also covers all that lies between them. The test can accept a box that the surface misses,
    // but does not refuse one that it reaches.
    BoundingBoxTemplate<double> around;
    for (const Point& center : centers) {
        around.add(center - Point(radius, radius, radius));
        around.add(center + Point(radius, radius, radius));
    }
    return [around](const BoundingBoxTemplate<double>& box) { return box.intersects(around); };
}

// The callers pass in positions and axes held in the parent's frame, so the shape's own transform
// plays no part here.
Mat4d<double> toGlobalOfParentOf(const Object& shape)
{
    const Object* parent = shape.getParent();
    return parent ? parent->calcTrafoTo(nullptr) : Mat4d<double>();
}

std::shared_ptr<const SurfaceBand> bandOf(const Object& shape, double reach)
{
    const Mat4d<double> toGlobal = toGlobalOfParentOf(shape);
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
            // With a reach of 0.1, corners from 0.05 to 3 or from -3 to 3 are reached, while
            // corners from 0.2 to 3 lie wholly beyond it.
            return nearest <= reach && farthest >= -reach;
        };
        return std::make_shared<SurfaceBand>(distance, reach, reaches);
    }
    if (const auto* pipe = dynamicCast<Pipe>(&shape)) {
        const Point axis = toGlobal.transformDirection(pipe->get(Pipe::Axis)).normalized();
        const double radius = pipe->get(Pipe::Radius), halfLength = pipe->get(Pipe::Length) / 2;
        const auto distance = [=](const Point& p) {
            const double along = (p - center).dot(axis);
            // Past its ends the pipe has no band, even close to the rim; `distanceToSurfaceOf`
            // measures such points to the end instead.
            if (std::abs(along) > halfLength)
                return std::numeric_limits<double>::infinity();
            return (p - center - axis * along).length() - radius;
        };
        return std::make_shared<SurfaceBand>(
            distance, reach, meetsBoxAround({center - axis * halfLength, center + axis * halfLength}, radius + reach));
    }
    if (const auto* sphere = dynamicCast<Sphere>(&shape)) {
        const double radius = sphere->get(Sphere::Radius);
        return std::make_shared<SurfaceBand>([=](const Point& p) { return (p - center).length() - radius; }, reach,
                                             meetsBoxAround({center}, radius + reach));
    }
    return nullptr;
}

} // namespace

SurfaceDistance distanceToSurfaceOf(const Object& shape)
{
    const Mat4d<double> toGlobal = toGlobalOfParentOf(shape);
    if (const auto* plane = dynamicCast<Plane>(&shape)) {
        const Point center = toGlobal.transformPoint(plane->get(Plane::Position));
        const Point normal = toGlobal.transformDirection(plane->get(Plane::Normal)).normalized();
        return [=](const Point& p) { return std::abs((p - center).dot(normal)); };
    }
    if (const auto* pipe = dynamicCast<Pipe>(&shape)) {
        const Point center = toGlobal.transformPoint(pipe->get(Pipe::Position));
        const Point axis = toGlobal.transformDirection(pipe->get(Pipe::Axis)).normalized();
        const double radius = pipe->get(Pipe::Radius), halfLength = pipe->get(Pipe::Length) / 2;
        // To the nearest point of the mantle: round the axis, and along it back to the pipe's end.
        return [=](const Point& p) {
            const double along = (p - center).dot(axis);
            const double across = (p - center - axis * along).length() - radius;
            // For a radius of 1, a half length of 2 and a point 5 from the axis and 5 along it,
            // `across` is 4 and `beyond` is 3, which gives 5. Within the length `beyond` is 0.
            const double beyond = std::abs(along) - std::min(std::abs(along), halfLength);
            return std::sqrt(across * across + beyond * beyond);
        };
    }
    const Point center = toGlobal.transformPoint(shape.get(Object2d::Position));
    if (const auto* sphere = dynamicCast<Sphere>(&shape)) {
        const double radius = sphere->get(Sphere::Radius);
        return [=](const Point& p) { return std::abs((p - center).length() - radius); };
    }
    if (isA<Point3d>(&shape))
        return [=](const Point& p) { return (p - center).length(); };
    return nullptr;
}

namespace {

/// A volume laid where a scan was, for that scan where it is now.
class CarriedVolume : public SelectionVolume {
public:
    CarriedVolume(const SelectionVolume& laid, const Mat4d<double>& nowToThen) : m_laid(laid), m_nowToThen(nowToThen) {}

    bool contains(const Point& global) const override { return m_laid.contains(m_nowToThen.transformPoint(global)); }
    VolumeOverlap classify(const BoundingBoxTemplate<double>& global) const override
    {
        // The box around the carried corners holds the whole carried box, so Outside is true of
        // both. It can be larger when the scan has turned, and any other answer is passed on as
        // Partly.
        BoundingBoxTemplate<double> then;
        for (int corner = 0; corner < BoundingBoxTemplate<double>::NumCorners; ++corner)
            then.add(m_nowToThen.transformPoint(global.getCorner(corner)));
        return m_laid.classify(then) == VolumeOverlap::Outside ? VolumeOverlap::Outside : VolumeOverlap::Partly;
    }

private:
    // Only a reference: the laid volume must outlive this one, as it does during a call in
    // `PointsNear::forEach`.
    const SelectionVolume& m_laid;
    Mat4d<double> m_nowToThen;
};

} // namespace

std::shared_ptr<const PointsNear> PointsNear::of(const Object& shape, double reach, Object& top)
{
    auto band = reach > 0 ? bandOf(shape, reach) : nullptr;
    if (!band)
        return nullptr;
    auto points = std::make_shared<PointsNear>();
    points->m_band = std::move(band);
    for (const auto& dataBase : dataBasesBelow(top))
        points->m_scansThen.emplace_back(dataBase.get(), dataBase->getTrafoToGlobal());
    return points;
}

void PointsNear::forEach(Object& top, const std::function<void(const Point&)>& sink) const
{
    for (const auto& dataBase : dataBasesBelow(top)) {
        const auto then = std::ranges::find(m_scansThen, dataBase.get(),
                                            &std::pair<const ScanPointOctDataBase*, Mat4d<double>>::first);
        const Mat4d<double> now = dataBase->getTrafoToGlobal();
        // A scan that was not below `top` when the band was laid has no old frame, so its points
        // are tested where they lie now. So are those of a scan whose frame is unchanged, which
        // saves a transform for each point.
        if (then == m_scansThen.end() || then->second == now) {
            forEachPointWithin(*m_band, *dataBase, sink);
            continue;
        }
        // A point goes by the inverse of the present frame into the scan, and from there by the
        // old frame to where it lay; the factors cannot be swapped.
        forEachPointWithin(CarriedVolume(*m_band, now.inverted() * then->second), *dataBase, sink);
    }
}

namespace {

/// Sums the distances of points one at a time.
class Scatter {
public:
    explicit Scatter(const SurfaceDistance& distance) : m_distance(distance) {}

    void add(const Point& point)
    {
        const double d = m_distance(point);
        m_sum += d;
        m_sumOfSquares += d * d;
        ++m_statistics.numPoints;
    }
    ObjectFit::VaryStatistics statistics() const
    {
        ObjectFit::VaryStatistics statistics = m_statistics;
        // Without points the division is skipped and both means keep their initial values.
        // Distances of 3 and 4 give a mean of 3.5 and an rms of sqrt(12.5), about 3.54.
        if (const auto count = double(statistics.numPoints); count > 0) {
            statistics.meanDistance = m_sum / count;
            statistics.rmsDistance = std::sqrt(m_sumOfSquares / count);
        }
        return statistics;
    }

private:
    const SurfaceDistance& m_distance;
    double m_sum = 0, m_sumOfSquares = 0;
    ObjectFit::VaryStatistics m_statistics;
};

} // namespace

ObjectFit::VaryStatistics measureDeviation(std::span<const Point> points, const SurfaceDistance& distance)
{
    Scatter scatter(distance);
    for (const Point& point : points)
        scatter.add(point);
    return scatter.statistics();
}

ObjectFit::VaryStatistics measureDeviation(const PointsNear& points, const SurfaceDistance& distance, Object& top)
{
    Scatter scatter(distance);
    points.forEach(top, [&](const Point& point) { scatter.add(point); });
    return scatter.statistics();
}

ObjectFit::VaryStatistics measureDeviation(const Object& shape, Object& top, double reach)
{
    const auto points = PointsNear::of(shape, reach, top);
    const SurfaceDistance distance = distanceToSurfaceOf(shape);
    // A Point3d has a distance but no band, so it too ends in the default statistics.
    return points && distance ? measureDeviation(*points, distance, top) : ObjectFit::VaryStatistics();
}

} // namespace Yx
