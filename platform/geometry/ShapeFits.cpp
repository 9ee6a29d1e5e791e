#include "geometry/ShapeFits.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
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

using Residuals = std::function<void(const std::vector<double>&, cv::Mat&)>;

/// The residuals at the parameters, and their derivatives by the parameters, by forward differences.
void linearise(const std::vector<double>& parameters, const Residuals& residuals, cv::Mat& current, cv::Mat& jacobian)
{
    cv::Mat shifted(current.rows, 1, CV_64F);
    residuals(parameters, current);
    for (int column = 0; column < jacobian.cols; ++column) {
        std::vector<double> moved = parameters;
        const double step = 1e-7 * std::max(1.0, std::abs(moved[size_t(column)]));
        moved[size_t(column)] += step;
        residuals(moved, shifted);
        jacobian.col(column) = (shifted - current) / step;
    }
}

/// Minimises the sum of squared residuals over the parameters, from where they start. False when the problem has no
/// unique solution there.
bool refineByGaussNewton(std::vector<double>& parameters, size_t numResiduals, const Residuals& residuals)
{
    const int n = int(parameters.size());
    cv::Mat current(int(numResiduals), 1, CV_64F), jacobian(int(numResiduals), n, CV_64F);
    for (int iteration = 0; iteration < 30; ++iteration) {
        linearise(parameters, residuals, current, jacobian);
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

/// The standard deviations of the parameters at a least-squares solution, from the scatter of the residuals and
/// the shape of the problem. Empty where the residuals leave some combination of the parameters undetermined.
std::vector<double> precisionsAt(const std::vector<double>& parameters, size_t numResiduals, const Residuals& residuals)
{
    const int n = int(parameters.size());
    if (numResiduals <= parameters.size())
        return {};
    cv::Mat current(int(numResiduals), 1, CV_64F), jacobian(int(numResiduals), n, CV_64F);
    linearise(parameters, residuals, current, jacobian);
    const cv::SVD svd(jacobian);
    // Sorted from the largest down.
    if (!(svd.w.at<double>(n - 1) > 1e-9 * svd.w.at<double>(0)))
        return {};
    const double variance = current.dot(current) / double(numResiduals - parameters.size());
    // The covariance is V W⁻² Vᵀ times the variance of the residuals.
    std::vector<double> precisions;
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (int k = 0; k < n; ++k) {
            const double share = svd.vt.at<double>(k, i) / svd.w.at<double>(k);
            sum += share * share;
        }
        precisions.push_back(std::sqrt(sum * variance));
    }
    return precisions;
}

/// The angle that directions in a plane cover, given as their angles: a full turn less the widest gap between them.
double arcAbout(std::vector<double> angles)
{
    if (angles.size() < 2)
        return 0;
    std::ranges::sort(angles);
    double widestGap = angles.front() + 2 * std::numbers::pi - angles.back();
    for (size_t i = 1; i < angles.size(); ++i)
        widestGap = std::max(widestGap, angles[i] - angles[i - 1]);
    return 2 * std::numbers::pi - widestGap;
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

/// The eigenvector of the smallest spread of the points about their own centres.
std::optional<Point> leastSpreadDirection(FitPoints points, const std::function<Point(size_t)>& centreOf)
{
    cv::Matx33d covariance = cv::Matx33d::zeros();
    for (size_t i = 0; i < points.size(); ++i) {
        const Point d = points[i] - centreOf(i);
        const cv::Vec3d column(d.x, d.y, d.z);
        covariance += column * column.t();
    }
    cv::Mat eigenvalues, eigenvectors;
    cv::eigen(cv::Mat(covariance), eigenvalues, eigenvectors);
    // Sorted from the largest down: points on one line leave two at zero.
    const double spread = eigenvalues.at<double>(0);
    if (!(spread > 0) || eigenvalues.at<double>(1) < 1e-12 * spread)
        return {};
    return Point(eigenvectors.at<double>(2, 0), eigenvectors.at<double>(2, 1), eigenvectors.at<double>(2, 2))
        .normalized();
}

/// Where the sorted values are best cut in two, as the count below the cut: the cut that leaves the least spread
/// within both parts. Each part keeps at least `least` values.
size_t bestCut(const std::vector<double>& sorted, size_t least)
{
    std::vector<double> sums(1, 0.0), squares(1, 0.0);
    for (const double value : sorted) {
        sums.push_back(sums.back() + value);
        squares.push_back(squares.back() + value * value);
    }
    const size_t n = sorted.size();
    const auto spreadOf = [&](size_t from, size_t to) {
        const double count = double(to - from), sum = sums[to] - sums[from];
        return squares[to] - squares[from] - sum * sum / count;
    };
    size_t best = least;
    double lowest = INFINITY;
    for (size_t cut = least; cut + least <= n; ++cut) {
        if (const double spread = spreadOf(0, cut) + spreadOf(cut, n); spread < lowest)
            lowest = spread, best = cut;
    }
    return best;
}

double standardDeviation(std::span<const double> values)
{
    double sum = 0, squares = 0;
    for (const double value : values)
        sum += value, squares += value * value;
    const double mean = sum / double(values.size());
    return std::sqrt(std::max(0.0, squares / double(values.size()) - mean * mean));
}

} // namespace

std::pair<Vec3d<double>, Vec3d<double>> axesOfPlane(const Vec3d<double>& normal)
{
    const Point unit = normal.normalized();
    Point first = Point(0, 0, 1).cross(unit);
    if (first.squaredLength() < 1e-12)
        first = {1, 0, 0};
    first.normalize();
    return {first, unit.cross(first)};
}

std::optional<FittedSphere> fitSphereOfRadius(FitPoints points, double radius, const Vec3d<double>& start)
{
    if (points.size() < 4 || !(radius > 0))
        return {};
    const Point centroid = centroidOf(points);
    const Point offset = start - centroid;
    std::vector<double> parameters{offset.x, offset.y, offset.z};
    const auto residuals = [&](const std::vector<double>& q, cv::Mat& out) {
        const Point c(q[0], q[1], q[2]);
        for (int i = 0; i < out.rows; ++i)
            out.at<double>(i) = (points[size_t(i)] - centroid - c).length() - radius;
    };
    if (!refineByGaussNewton(parameters, points.size(), residuals))
        return {};
    const Point center = centroid + Point(parameters[0], parameters[1], parameters[2]);
    FittedSphere sphere{center, radius, {}};
    sphere.deviation = deviationOf(points, [&](const Point& p) { return (p - center).length() - radius; });
    return sphere;
}

std::optional<FittedSlab> fitSlab(FitPoints points, const Vec3d<double>& up)
{
    const auto plane = fitPlane(points);
    if (!plane)
        return {};
    const auto facing = [&](const Point& normal) { return normal.dot(up) < 0 ? -normal : normal; };
    FittedSlab slab{{plane->centroid, facing(plane->normal), plane->deviation}, 0, plane->deviation};

    std::vector<double> offsets;
    for (const Point& point : points)
        offsets.push_back((point - plane->centroid).dot(slab.top.normal));
    std::vector<size_t> order(points.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::ranges::sort(order, {}, [&](size_t i) { return offsets[i]; });
    std::vector<double> sorted;
    for (const size_t i : order)
        sorted.push_back(offsets[i]);

    // A face needs a share of the points, so that a few strays do not make one. A face seen at a glancing angle
    // has few.
    const size_t least = std::max<size_t>(5, points.size() / 200);
    if (sorted.size() < 2 * least)
        return slab;
    const size_t cut = bestCut(sorted, least);
    const std::span<const double> lower(sorted.data(), cut), upper(sorted.data() + cut, sorted.size() - cut);
    const double meanLower = std::accumulate(lower.begin(), lower.end(), 0.0) / double(lower.size());
    const double meanUpper = std::accumulate(upper.begin(), upper.end(), 0.0) / double(upper.size());
    // One noisy face cut in two leaves halves about as far apart as they are wide.
    constexpr double ThinnestSlab = 0.005;
    if (meanUpper - meanLower <= std::max(ThinnestSlab, 4 * (standardDeviation(lower) + standardDeviation(upper))))
        return slab;

    std::vector<bool> isUpper(points.size(), false);
    for (size_t rank = cut; rank < order.size(); ++rank)
        isUpper[order[rank]] = true;
    Point centres[2];
    size_t counts[2] = {};
    for (size_t i = 0; i < points.size(); ++i)
        centres[isUpper[i]] += points[i], ++counts[isUpper[i]];
    centres[0] /= double(counts[0]);
    centres[1] /= double(counts[1]);
    // Both faces share the normal of their spreads about their own centres.
    const auto normal = leastSpreadDirection(points, [&](size_t i) { return centres[isUpper[i]]; });
    if (!normal)
        return slab;
    const Point n = facing(*normal);
    const bool upperOnTop = (centres[1] - centres[0]).dot(n) > 0;
    const Point& top = centres[upperOnTop ? 1 : 0];
    const Point& bottom = centres[upperOnTop ? 0 : 1];
    const auto deviationFrom = [&](const auto& counts) {
        FitDeviation deviation;
        size_t counted = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            if (!counts(i))
                continue;
            const double off = (points[i] - centres[isUpper[i]]).dot(n);
            deviation.mean += std::abs(off);
            deviation.rms += off * off;
            ++counted;
        }
        deviation.mean /= double(counted);
        deviation.rms = std::sqrt(deviation.rms / double(counted));
        return deviation;
    };
    slab.top = {top, n, deviationFrom([&](size_t i) { return isUpper[i] == upperOnTop; })};
    slab.thickness = (top - bottom).dot(n);
    slab.deviation = deviationFrom([](size_t) { return true; });
    return slab;
}

std::optional<PlaneOutline> outlineOnPlane(FitPoints points, const FittedPlane& plane, double cellSize)
{
    if (points.empty() || !(cellSize > 0))
        return {};
    const auto [across, up] = axesOfPlane(plane.normal);
    std::vector<cv::Point2d> flat;
    cv::Point2d lowest(INFINITY, INFINITY), highest(-INFINITY, -INFINITY);
    for (const Point& point : points) {
        const Point d = point - plane.centroid;
        const cv::Point2d onPlane(d.dot(across), d.dot(up));
        flat.push_back(onPlane);
        lowest = {std::min(lowest.x, onPlane.x), std::min(lowest.y, onPlane.y)};
        highest = {std::max(highest.x, onPlane.x), std::max(highest.y, onPlane.y)};
    }
    // Beyond a raster of that many cells a side the cells grow, so that a whole site stays cheap.
    constexpr int MaxCells = 4096, Border = 2;
    const double cell =
        std::max(cellSize, std::max(highest.x - lowest.x, highest.y - lowest.y) / (MaxCells - 2 * Border - 1));
    const int columns = int((highest.x - lowest.x) / cell) + 1 + 2 * Border;
    const int rows = int((highest.y - lowest.y) / cell) + 1 + 2 * Border;
    cv::Mat raster = cv::Mat::zeros(rows, columns, CV_8U);
    for (const cv::Point2d& p : flat)
        raster.at<uint8_t>(Border + int((p.y - lowest.y) / cell), Border + int((p.x - lowest.x) / cell)) = 255;
    cv::morphologyEx(raster, raster, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));

    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(raster, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    int largest = -1;
    double largestArea = -1;
    for (int i = 0; i < int(contours.size()); ++i) {
        if (hierarchy[size_t(i)][3] >= 0)
            continue;
        if (const double area = cv::contourArea(contours[size_t(i)]); area > largestArea)
            largest = i, largestArea = area;
    }
    if (largest < 0)
        return {};

    // A contour runs through the middles of the cells along the region's edge.
    const auto toPlane = [&](const std::vector<cv::Point>& contour) {
        std::vector<cv::Point> simpler;
        cv::approxPolyDP(contour, simpler, 0.7, true);
        std::vector<Point> polygon;
        for (const cv::Point& corner : simpler)
            polygon.push_back(plane.centroid + across * (lowest.x + (corner.x - Border + 0.5) * cell) +
                              up * (lowest.y + (corner.y - Border + 0.5) * cell));
        return polygon;
    };
    PlaneOutline result{toPlane(contours[size_t(largest)]), {}};
    for (int hole = hierarchy[size_t(largest)][2]; hole >= 0; hole = hierarchy[size_t(hole)][0])
        if (cv::contourArea(contours[size_t(hole)]) > 1)
            result.holes.push_back(toPlane(contours[size_t(hole)]));
    return result;
}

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

Vec3d<double> facing(const Vec3d<double>& normal, const Vec3d<double>& sight)
{
    return normal.dot(sight) < 0 ? -normal : normal;
}

Vec3d<double> sightFromStations(FitPoints points, std::span<const Vec3d<double>> stations)
{
    // The side is the same for every point of a plane that one station saw: a sample decides it as well as all do.
    constexpr size_t MostPointsAsked = 4096;
    Point sight;
    if (stations.empty())
        return sight;
    const size_t step = std::max<size_t>(1, points.size() / MostPointsAsked);
    for (size_t index = 0; index < points.size(); index += step) {
        const Point& point = points[index];
        const auto nearest = std::ranges::min_element(
            stations, {}, [&](const Point& station) { return (station - point).squaredLength(); });
        if (const Point towards = *nearest - point; towards.squaredLength() > 0)
            sight += towards.normalized();
    }
    return sight;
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
    const std::vector<double> precisions = precisionsAt(parameters, points.size(), residuals);
    cylinder.radiusPrecision = precisions.empty() ? INFINITY : precisions[4];
    const auto [side1, side2] = basisAcross(direction);
    std::vector<double> angles;
    for (const Point& point : points) {
        const Point off = point - base;
        angles.push_back(std::atan2(off.dot(side2), off.dot(side1)));
    }
    cylinder.arc = arcAbout(std::move(angles));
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
