#include "geometry/OOBBox.h"

#include "geometry/Box.h"

#include <opencv2/imgproc.hpp>

namespace Yx {
namespace {

using Point = Vec3d<double>;
using Axes = std::array<Point, 3>;

/// The directions in which points around the origin spread most and least.
Axes principalAxes(std::span<const Point> points)
{
    cv::Matx33d covariance;
    for (const Point& p : points)
        covariance += cv::Vec3d(p.data()) * cv::Vec3d(p.data()).t();
    cv::Vec3d spreads;
    cv::Matx33d directions;
    cv::eigen(covariance, spreads, directions);
    const auto row = [&](int i) { return Point(directions(i, 0), directions(i, 1), directions(i, 2)); };
    return {row(0), row(1), row(2)};
}

BoundingBoxTemplate<double> boundsAlong(const Axes& axes, std::span<const Point> points)
{
    BoundingBoxTemplate<double> bounds;
    for (const Point& p : points)
        bounds.add({p.dot(axes[0]), p.dot(axes[1]), p.dot(axes[2])});
    return bounds;
}

/// The volume, padded so that flat boxes still compare by their area.
double bulkAlong(const Axes& axes, std::span<const Point> points)
{
    const Point size = boundsAlong(axes, points).getSize();
    const double padding = size.length() * 1e-4;
    return (size.x + padding) * (size.y + padding) * (size.z + padding);
}

/// The axes turned about one of them, so that the box's outline seen along that one is smallest.
Axes tightenedAbout(size_t fixed, Axes axes, std::span<const Point> points)
{
    const size_t first = (fixed + 1) % 3, second = (fixed + 2) % 3;
    const Point u = axes[first], v = axes[second];
    std::vector<cv::Point2f> outline;
    outline.reserve(points.size());
    for (const Point& p : points)
        outline.emplace_back(float(p.dot(u)), float(p.dot(v)));

    const double angle = toRadians(double(cv::minAreaRect(outline).angle));
    axes[first] = u * std::cos(angle) + v * std::sin(angle);
    axes[second] = v * std::cos(angle) - u * std::sin(angle);
    return axes;
}

/// Principal axes alone may stand at any angle to a square or a cube, and lean towards where the points are dense.
Axes tightAxes(std::span<const Point> points)
{
    constexpr size_t MaxTurns = 12;
    Axes best = principalAxes(points);
    double leastBulk = bulkAlong(best, points);
    for (size_t turn = 0, inVain = 0; turn < MaxTurns && inVain < 3; ++turn) {
        const Axes turned = tightenedAbout(turn % 3, best, points);
        const double bulk = bulkAlong(turned, points);
        inVain = bulk < leastBulk * 0.9999 ? 0 : inVain + 1;
        if (bulk < leastBulk)
            best = turned, leastBulk = bulk;
    }
    return best;
}

Axes longestFirst(const Axes& axes, const Point& size)
{
    std::array<size_t, 3> order{0, 1, 2};
    std::ranges::sort(order, std::greater(), [&](size_t i) { return size[i]; });
    return {axes[order[0]], axes[order[1]], axes[order[0]].cross(axes[order[1]])};
}

} // namespace

void OOBBox::findOBB(std::span<const Vec3f> points)
{
    *this = {};
    std::vector<Point> centered;
    Point mean;
    for (const Vec3f& p : points)
        if (p.isFinite())
            mean += centered.emplace_back(p);
    if (centered.empty())
        return;
    mean /= double(centered.size());
    for (Point& p : centered)
        p -= mean;

    Axes fitted = tightAxes(centered);
    fitted = longestFirst(fitted, boundsAlong(fitted, centered).getSize());
    const auto bounds = boundsAlong(fitted, centered);
    const Point middle = bounds.getCenter();
    center = Vec3f(mean + fitted[0] * middle.x + fitted[1] * middle.y + fitted[2] * middle.z);
    axes = {Vec3f(fitted[0]), Vec3f(fitted[1]), Vec3f(fitted[2])};
    extents = Vec3f(bounds.getSize());
}

} // namespace Yx
