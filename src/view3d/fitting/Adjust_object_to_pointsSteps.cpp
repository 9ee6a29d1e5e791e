// The adjuster's iteration: Gauss-Newton steps solved through a singular value decomposition, runs of them that are
// kept by the precision of their parameters, and a display of the pairs.

#include "view3d/fitting/Adjust_object_to_points.h"

#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Shapes.h"
#include "points/scan/PtSetObject.h"
#include "view3d/Strings.h"
#include "view3d/fitting/_3ObjectFit.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/shapes/_3Line.h"

#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>

namespace Yx3d {
namespace {

using Mat = Mat4d<double>;
using Vec = Vec3d<double>;

/// Smaller angles are not divided by; their columns are the turns' rates at 0.
constexpr double SmallestAngle = 1e-9;
/// A singular value that rounds to 0 at this scale determines nothing.
constexpr double SingularScale = 100000;
constexpr int RunsToFullProgress = 20;
constexpr double MostProgress = 0.9;

// How a direction changes as the frame turns from 0 about each axis, counter-clockwise.
Vec turnRateAboutX(const Vec& d)
{
    return {0, -d.z, d.y};
}
Vec turnRateAboutY(const Vec& d)
{
    return {d.z, 0, -d.x};
}
Vec turnRateAboutZ(const Vec& d)
{
    return {-d.y, d.x, 0};
}

/// NaN counts as larger, so that a run that has gone wrong is never taken for a better one.
bool isLarger(double value, double than)
{
    return value > than || std::isnan(value);
}

/// The turns that the pairs do not determine: those whose motion of the pairs a shift can do as well, such as every
/// turn for one pair, or the turn about a line on which all pairs lie. Directions in (phi, theta, alpha).
struct OpenTurns {
    std::vector<cv::Vec3d> directions;
    /// The shift that moves the pairs as a turn does, in so far as a shift can.
    cv::Matx33d shiftPerTurn;
};

/// From the Jacobian, whose columns are the three shifts and then the three turns.
OpenTurns openTurns(const cv::Mat& jacobian)
{
    const cv::Mat shifts = jacobian.colRange(0, 3), turns = jacobian.colRange(3, 6);
    OpenTurns open;
    open.shiftPerTurn = cv::Matx33d(cv::Mat((shifts.t() * shifts).inv(cv::DECOMP_SVD) * (shifts.t() * turns)));
    // What is left of each turn once the best shift has stood in for it. Formed before it is squared, so that what
    // vanishes stays small.
    const cv::Mat unmatched = turns - shifts * cv::Mat(open.shiftPerTurn);
    cv::Matx31d squares;
    cv::Matx33d directions;
    cv::eigen(cv::Matx33d(cv::Mat(unmatched.t() * unmatched)), squares, directions);
    for (int i = 0; i < 3; ++i) {
        // The singular values of what is left, under the rule of the step's own decomposition.
        if (std::lround(std::sqrt(std::max(squares(i), 0.0)) * SingularScale) == 0)
            open.directions.emplace_back(directions(i, 0), directions(i, 1), directions(i, 2));
    }
    return open;
}

/// Takes out of the step what would leave the turns other than 0 where the pairs leave them open, and shifts instead.
void keepOpenTurnsAtZero(const OpenTurns& open, const Adjust_object_to_points::Delta_params& params,
                         Adjust_object_to_points::Delta_params& step)
{
    // The turns start at a degree so that their columns can be formed; where the pairs do not determine a turn,
    // neither that start nor the share of it in the shortest step may stay in the result. The shift takes over what
    // the turn did to the pairs, which leaves the step's effect on them as it was.
    const cv::Vec3d turns(params.phi + step.phi, params.theta + step.theta, params.alpha + step.alpha);
    cv::Vec3d dropped;
    for (const cv::Vec3d& direction : open.directions)
        dropped += direction * direction.dot(turns);
    const cv::Vec3d shift = open.shiftPerTurn * dropped;
    step.x += shift[0], step.y += shift[1], step.z += shift[2];
    step.phi -= dropped[0], step.theta -= dropped[1], step.alpha -= dropped[2];
}

} // namespace

double Adjust_object_to_points::progressAfterRun(int run)
{
    return 100 * std::min(MostProgress, run * MostProgress / RunsToFullProgress);
}

Mat Adjust_object_to_points::get_transform_by_x() const
{
    return Mat::rotation({1, 0, 0}, m_params.theta);
}

Mat Adjust_object_to_points::get_transform_by_y() const
{
    return Mat::rotation({0, 1, 0}, m_params.alpha);
}

Mat Adjust_object_to_points::get_transform_by_z() const
{
    return Mat::rotation({0, 0, 1}, m_params.phi);
}

Mat Adjust_object_to_points::get_translation() const
{
    return Mat::translation({m_params.x, m_params.y, m_params.z});
}

Mat Adjust_object_to_points::get_transform() const
{
    return get_transform_by_x() * get_transform_by_y() * get_transform_by_z() * get_translation();
}

Mat Adjust_object_to_points::turnedAboutCentre(const Mat& turn) const
{
    return m_toCentre * turn * m_fromCentre * m_global;
}

Vec Adjust_object_to_points::limitColumn(const Vec& nearest, Vec (*axisTurn)(const Vec&)) const
{
    return m_global.transformDirection(axisTurn(nearest - m_fromCentre.getTranslation()));
}

void Adjust_object_to_points::calc_nearest_points_next_step()
{
    const Mat moved = turnedAboutCentre(get_transform());
    const Mat byPhi = turnedAboutCentre(get_transform_by_z()), byTheta = turnedAboutCentre(get_transform_by_x()),
              byAlpha = turnedAboutCentre(get_transform_by_y());
    const auto column = [&](const Vec& nearest, const Mat& turned, double angle, Vec (*rate)(const Vec&)) {
        if (std::abs(angle) < SmallestAngle)
            return limitColumn(nearest, rate);
        return (turned.transformPoint(nearest) - m_global.transformPoint(nearest)) / angle;
    };
    for (Point_correspondence& pair : m_correspondences) {
        pair.moved = moved.transformPoint(pair.nearest);
        pair.col_phi = column(pair.nearest, byPhi, m_params.phi, turnRateAboutZ);
        pair.col_theta = column(pair.nearest, byTheta, m_params.theta, turnRateAboutX);
        pair.col_alpha = column(pair.nearest, byAlpha, m_params.alpha, turnRateAboutY);
    }
}

void Adjust_object_to_points::calc_rest_and_jacobi(const Vec3f* points)
{
    m_sumDist2 = m_sumDistance = 0;
    CvMat* jacobian = m_jacobian.get();
    for (int k = 0; k < m_rows / 3; ++k) {
        const Point_correspondence& pair = m_correspondences[size_t(k)];
        const Vec error = m_global.transformPoint(Vec(points[pair.index])) - pair.moved;
        for (int j = 0; j < 3; ++j) {
            const int row = 3 * k + j;
            // The translation moves the object in its own frame, before the global matrix.
            for (int axis = 0; axis < 3; ++axis)
                cvSetReal2D(jacobian, row, axis, m_global[4 * size_t(axis) + size_t(j)]);
            cvSetReal2D(jacobian, row, 3, pair.col_phi[size_t(j)]);
            cvSetReal2D(jacobian, row, 4, pair.col_theta[size_t(j)]);
            cvSetReal2D(jacobian, row, 5, pair.col_alpha[size_t(j)]);
            cvSetReal1D(m_residuals.get(), row, error[size_t(j)]);
        }
        m_sumDist2 += error.squaredLength();
        m_sumDistance += error.length();
    }
    // The last step left its solution in the rows that only fill the system up.
    for (int row = m_rows; row < jacobian->rows; ++row) {
        for (int column = 0; column < m_numParams; ++column)
            cvSetReal2D(jacobian, row, column, 0);
    }
}

void Adjust_object_to_points::calc_delta(const Vec3f* points, Delta_params& step)
{
    calc_rest_and_jacobi(points);
    // Read before the decomposition overwrites the Jacobian.
    const OpenTurns open = openTurns(cv::cvarrToMat(m_jacobian.get()));
    cvSVD(m_jacobian.get(), m_w.get(), m_u.get(), m_v.get(), CV_SVD_MODIFY_A);
    for (int i = 0; i < m_numParams; ++i) {
        const double w = cvGetReal2D(m_w.get(), i, i);
        cvSetReal2D(m_w.get(), i, i, std::lround(w * SingularScale) == 0 ? 0 : 1 / w);
    }
    // Jacobian⁺ = U·W⁺·Vᵀ, and the step solves Jacobian·step = residuals in the least-squares sense.
    cvGEMM(m_v.get(), m_w.get(), 1.0, nullptr, 1.0, m_work1.get(), 0);
    cvTranspose(m_work1.get(), m_work2.get());
    cvGEMM(m_u.get(), m_work2.get(), 1.0, nullptr, 1.0, m_jacobian.get(), 0);
    cvGEMM(m_residuals.get(), m_jacobian.get(), 1.0, nullptr, 1.0, m_solution.get(), 0);
    for (int i = 0; i < m_numParams; ++i)
        step[i] = cvGetReal1D(m_solution.get(), i);
    keepOpenTurnsAtZero(open, m_params, step);
}

double Adjust_object_to_points::calcSigma(Delta_params& sigma, double variance)
{
    // W holds W⁺ since calc_delta.
    cvGEMM(m_v.get(), m_w.get(), 1.0, nullptr, 1.0, m_work1.get(), 0);
    cvMulTransposed(m_work1.get(), m_covariance.get(), 0, nullptr, 1.0);
    if (variance < 0)
        variance = calcPtDistance2();
    for (int i = 0; i < m_numParams; ++i)
        sigma[i] = std::sqrt(cvGetReal2D(m_covariance.get(), i, i) * variance);
    return variance;
}

double Adjust_object_to_points::calcPtDistance2() const
{
    double sum = 0, sumOfSquares = 0;
    for (int i = 0; i < m_rows; ++i) {
        const double residual = cvGetReal1D(m_residuals.get(), i);
        sum += residual;
        sumOfSquares += residual * residual;
    }
    const double mean = sum / m_rows;
    return sumOfSquares / m_rows - mean * mean;
}

double Adjust_object_to_points::rmsOf(uint64_t count) const
{
    return std::sqrt(m_sumDist2 / double(count));
}

void Adjust_object_to_points::writeTransform(Yx::Object& counterpart, const Mat& matrix)
{
    if (auto* transform = dynamicCast<Yx::Transform>(&counterpart)) {
        transform->setDTrafoOut(matrix);
    } else if (auto* node = dynamicCast<_3Transform>(&counterpart)) {
        const Yx::ReleaseAllocMain released;
        if (_3TransformData* data = node->getTransformData())
            data->setTrafoOut(Mat4f(matrix));
    } else if (!counterpart.getDTrafoOut()) {
        // A pipe keeps its place in its centre and axis: it moves by what takes its present frame to the new one.
        counterpart.adjustGlobalParamsToTrafo(m_placement.inverted() * matrix);
        m_placement = matrix;
    }
}

bool Adjust_object_to_points::adjustment(Delta_params& sigma)
{
    const Yx::AllocMain lock;
    const auto object = counterpart();
    if (!object)
        return false;
    const Mat start = placementOf(object.get());
    const uint64_t count = m_correspondences.size();

    Delta_params previous;
    double previousRms = 0;
    for (int i = 0;; ++i) {
        Delta_params step;
        calc_delta(m_points.data(), step);
        calcSigma(sigma, -1.0);
        const double rms = rmsOf(count);
        // A step that gains nothing ends the run, and one that has made it worse is taken back.
        if (i > 0 && !(rms < previousRms)) {
            if (i == 1) {
                m_result = start;
                writeTransform(*object, start);
            }
            return true;
        }
        for (int p = 0; p < m_numParams; ++p)
            m_params[p] += step[p];
        calc_nearest_points_next_step();
        if (i > 0) {
            for (int p = 0; p < m_numParams; ++p) {
                if (isLarger(sigma[p], previous[p]))
                    return true;
            }
        }
        m_result = m_toCentre * get_transform() * m_fromCentre * start;
        writeTransform(*object, m_result);
        previous = sigma;
        previousRms = rms;
        if (Yx::ProgressBar::isOperationSkipped()) {
            m_cancelled = true;
            return false;
        }
    }
}

void Adjust_object_to_points::adjust()
{
    const Yx::ProgressBar progress(loadString(StringId::ObjectFit));
    if (set_current_state() == 0)
        return;

    const auto keepAsBest = [this](const Delta_params& sigma) {
        const uint64_t count = m_correspondences.size();
        m_bestSigma = sigma;
        m_bestResult = m_result;
        m_bestSumDist2 = m_sumDist2;
        m_bestSumDistance = m_sumDistance;
        m_bestCount = count;
        if (count > 0 && m_fit) {
            m_fit->set(Yx::ObjectFit::RmsDistance, rmsOf(count));
            m_fit->set(Yx::ObjectFit::MeanDistance, m_sumDistance / double(count));
        }
    };
    Delta_params first;
    adjustment(first);
    keepAsBest(first);

    // A run is kept when none of its precisions is worse than the best and one is better.
    const auto isBetter = [this](const Delta_params& sigma) {
        bool gained = false;
        for (int p = 0; p < m_numParams; ++p) {
            if (isLarger(sigma[p], m_bestSigma[p]))
                return false;
            gained |= sigma[p] < m_bestSigma[p];
        }
        return gained;
    };
    for (int failures = 0, run = 0; failures < 2;) {
        if (set_current_state() == 0)
            break;
        Yx::ProgressBar::progress(progressAfterRun(++run));
        Delta_params sigma;
        if (!adjustment(sigma))
            break;
        Yx::ProgressBar::progress(progressAfterRun(run));
        if (isBetter(sigma)) {
            keepAsBest(sigma);
        } else {
            // The pairs are chosen anew, with the distance limit, from where the object is now.
            ++failures;
            m_correspondences.clear();
        }
    }

    m_result = m_bestResult;
    Yx::AllocMain lock;
    if (const auto object = counterpart()) {
        lock.release();
        writeTransform(*object, m_bestResult);
    }
}

Yx::Transform* Adjust_object_to_points::create_distance_visualizer()
{
    if (m_pointLists.size() != 1)
        return nullptr;
    const uint64_t count = set_current_state();
    const Yx::AllocMain lock;
    const auto object = counterpart();
    if (count == 0 || !object)
        return nullptr;

    for (const auto& child : object->getChildren()) {
        if (isA<Yx::Transform>(child) && child->getName() == "nearest_points") {
            object->rmChild(child);
            break;
        }
    }
    const auto folder = make<Yx::Transform>();
    const uint64_t stride = std::max<uint64_t>(count / 100, 1);
    const Mat4f toObject(m_containers[0]->calcTrafoTo(object.get()));
    std::vector<Vec3f> lines;
    for (uint64_t k = 0; k < count; k += stride) {
        const Point_correspondence& pair = m_correspondences[k];
        const auto sphere = make<Yx::Sphere>();
        sphere->set(Yx::Sphere::Radius, 0.01);
        sphere->set(Yx::Sphere::Position, pair.nearest);
        lines.push_back(Vec3f(pair.nearest));
        lines.push_back(toObject.transformPoint(m_pointLists[0][pair.index]));
        folder->addChild(sphere);
    }
    const auto marker = make<Yx::Sphere>();
    marker->set(Yx::Sphere::Radius, 0.1);
    marker->set(Yx::Sphere::Position, m_markerPoint);
    folder->addChild(marker);

    const auto line = make<_3Line>();
    line->setLines(std::move(lines), false);
    line->setLineMode(0);
    folder->addChild(line);
    folder->setName("nearest_points");
    object->addChild(folder);
    return folder;
}

} // namespace Yx3d
