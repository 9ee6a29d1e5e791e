#include "geometry/ShapeFits.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <functional>
#include <vector>

namespace Yx {
namespace {

using Point = Vec3d<double>;

Point centroidOf(FitPoints points)
{
    Point sum;
    for (const Point& point : points)
        sum += point;
    return sum / double(points.size());
}

FitDeviation deviationOf(FitPoints points, const std::function<double(const Point&)>& distance)
{
    FitDeviation deviation;
    for (const Point& point : points) {
        const double off = distance(point);
        deviation.mean += std::abs(off);
        deviation.rms += off * off;
    }
    deviation.mean /= double(points.size());
    deviation.rms = std::sqrt(deviation.rms / double(points.size()));
    return deviation;
}

/// Two unit vectors square to each other and to `axis`.
std::pair<Point, Point> basisAcross(const Point& axis)
{
    const Point helper = std::abs(axis.x) < 0.9 ? Point(1, 0, 0) : Point(0, 1, 0);
    const Point first = axis.cross(helper).normalized();
    return {first, axis.cross(first).normalized()};
}

/// Minimises the sum of squared residuals over the parameters, from where they start. False when the problem has no
/// unique solution there.
bool refineByGaussNewton(std::vector<double>& parameters, size_t numResiduals,
                         const std::function<void(const std::vector<double>&, cv::Mat&)>& residuals)
{
    const int n = int(parameters.size());
    cv::Mat current(int(numResiduals), 1, CV_64F), shifted(int(numResiduals), 1, CV_64F);
    cv::Mat jacobian(int(numResiduals), n, CV_64F);
    for (int iteration = 0; iteration < 30; ++iteration) {
        residuals(parameters, current);
        for (int column = 0; column < n; ++column) {
            std::vector<double> moved = parameters;
            const double step = 1e-7 * std::max(1.0, std::abs(moved[size_t(column)]));
            moved[size_t(column)] += step;
            residuals(moved, shifted);
            jacobian.col(column) = (shifted - current) / step;
        }
        cv::Mat change;
        if (!cv::solve(jacobian, -current, change, cv::DECOMP_SVD))
            return false;
        double largest = 0;
        for (int i = 0; i < n; ++i) {
            parameters[size_t(i)] += change.at<double>(i);
            largest = std::max(largest, std::abs(change.at<double>(i)));
        }
        if (!std::isfinite(largest))
            return false;
        if (largest < 1e-10)
            break;
    }
    return true;
}

/// The circle through points of a plane, by the algebraic fit: x² + y² = 2ax + 2by + c.
std::optional<std::pair<cv::Vec2d, double>> fitCircle(const std::vector<cv::Vec2d>& points)
{
    cv::Mat lhs(int(points.size()), 3, CV_64F), rhs(int(points.size()), 1, CV_64F);
    for (int i = 0; i < lhs.rows; ++i) {
        const cv::Vec2d& p = points[size_t(i)];
        lhs.at<double>(i, 0) = 2 * p[0];
        lhs.at<double>(i, 1) = 2 * p[1];
        lhs.at<double>(i, 2) = 1;
        rhs.at<double>(i) = p.dot(p);
    }
    cv::Mat solution;
    if (!cv::solve(lhs, rhs, solution, cv::DECOMP_SVD))
        return {};
    const cv::Vec2d center(solution.at<double>(0), solution.at<double>(1));
    const double squared = solution.at<double>(2) + center.dot(center);
    if (!(squared > 0))
        return {};
    return std::pair{center, std::sqrt(squared)};
}

} // namespace

std::optional<FittedPlane> fitPlane(FitPoints points)
{
    if (points.size() < 3)
        return {};
    const Point centroid = centroidOf(points);
    cv::Matx33d covariance = cv::Matx33d::zeros();
    for (const Point& point : points) {
        const cv::Vec3d d(point.x - centroid.x, point.y - centroid.y, point.z - centroid.z);
        covariance += d * d.t();
    }
    cv::Mat eigenvalues, eigenvectors;
    cv::eigen(cv::Mat(covariance), eigenvalues, eigenvectors);
    // Sorted from the largest down: the normal belongs to the smallest, and points on one line leave two at zero.
    const double spread = eigenvalues.at<double>(0);
    if (!(spread > 0) || eigenvalues.at<double>(1) < 1e-12 * spread)
        return {};
    const Point normal =
        Point(eigenvectors.at<double>(2, 0), eigenvectors.at<double>(2, 1), eigenvectors.at<double>(2, 2)).normalized();
    FittedPlane plane{centroid, normal, {}};
    plane.deviation = deviationOf(points, [&](const Point& p) { return (p - centroid).dot(normal); });
    return plane;
}

std::optional<FittedSphere> fitSphere(FitPoints points)
{
    if (points.size() < 4)
        return {};
    // Relative to the centroid, which keeps the algebraic fit well conditioned far from the origin.
    const Point centroid = centroidOf(points);
    cv::Mat lhs(int(points.size()), 4, CV_64F), rhs(int(points.size()), 1, CV_64F);
    for (int i = 0; i < lhs.rows; ++i) {
        const Point p = points[size_t(i)] - centroid;
        lhs.at<double>(i, 0) = 2 * p.x;
        lhs.at<double>(i, 1) = 2 * p.y;
        lhs.at<double>(i, 2) = 2 * p.z;
        lhs.at<double>(i, 3) = 1;
        rhs.at<double>(i) = p.squaredLength();
    }
    cv::Mat solution;
    if (!cv::solve(lhs, rhs, solution, cv::DECOMP_SVD))
        return {};
    const cv::Mat singular = cv::SVD(lhs, cv::SVD::NO_UV).w;
    if (singular.at<double>(3) < 1e-9 * singular.at<double>(0))
        return {};
    Point center(solution.at<double>(0), solution.at<double>(1), solution.at<double>(2));
    const double squared = solution.at<double>(3) + center.squaredLength();
    if (!(squared > 0))
        return {};

    // The algebraic fit leans towards the side with more points; the geometric one does not.
    std::vector<double> parameters{center.x, center.y, center.z, std::sqrt(squared)};
    const auto residuals = [&](const std::vector<double>& q, cv::Mat& out) {
        const Point c(q[0], q[1], q[2]);
        for (int i = 0; i < out.rows; ++i)
            out.at<double>(i) = (points[size_t(i)] - centroid - c).length() - q[3];
    };
    if (!refineByGaussNewton(parameters, points.size(), residuals) || !(parameters[3] > 0))
        return {};
    center = centroid + Point(parameters[0], parameters[1], parameters[2]);
    FittedSphere sphere{center, parameters[3], {}};
    sphere.deviation = deviationOf(points, [&](const Point& p) { return (p - center).length() - sphere.radius; });
    return sphere;
}

std::optional<FittedCylinder> fitCylinder(FitPoints points, const Vec3d<double>& axisGuess)
{
    if (points.size() < 6)
        return {};
    const Point centroid = centroidOf(points);
    Point axis = axisGuess.normalized();
    auto [across1, across2] = basisAcross(axis);

    std::vector<cv::Vec2d> flat;
    flat.reserve(points.size());
    for (const Point& point : points) {
        const Point d = point - centroid;
        flat.emplace_back(d.dot(across1), d.dot(across2));
    }
    const auto circle = fitCircle(flat);
    if (!circle)
        return {};

    // Tilt of the axis (two), its offset across (two) and the radius.
    std::vector<double> parameters{0, 0, circle->first[0], circle->first[1], circle->second};
    const auto lineOf = [&](const std::vector<double>& q) {
        const Point direction = (axis + across1 * q[0] + across2 * q[1]).normalized();
        return std::pair{centroid + across1 * q[2] + across2 * q[3], direction};
    };
    const auto residuals = [&](const std::vector<double>& q, cv::Mat& out) {
        const auto [base, direction] = lineOf(q);
        for (int i = 0; i < out.rows; ++i)
            out.at<double>(i) = (points[size_t(i)] - base).cross(direction).length() - q[4];
    };
    if (!refineByGaussNewton(parameters, points.size(), residuals) || !(parameters[4] > 0))
        return {};
    const auto [base, direction] = lineOf(parameters);
    // A wide or strongly tilted result means that the points do not bend around an axis near the guess.
    if (direction.dot(axis) < std::cos(0.5))
        return {};

    double lowest = INFINITY, highest = -INFINITY;
    for (const Point& point : points) {
        const double along = (point - base).dot(direction);
        lowest = std::min(lowest, along);
        highest = std::max(highest, along);
    }
    FittedCylinder cylinder{
        base + direction * ((lowest + highest) / 2), direction, parameters[4], highest - lowest, {}};
    cylinder.deviation =
        deviationOf(points, [&](const Point& p) { return (p - base).cross(direction).length() - cylinder.radius; });
    return cylinder;
}

std::optional<Vec3d<double>> intersectRayWithPlane(const Vec3d<double>& origin, const Vec3d<double>& direction,
                                                   const Vec3d<double>& planePoint, const Vec3d<double>& normal)
{
    const double across = direction.dot(normal);
    if (std::abs(across) < 1e-12 * std::max(1e-300, direction.length() * normal.length()))
        return {};
    return origin + direction * ((planePoint - origin).dot(normal) / across);
}

} // namespace Yx
