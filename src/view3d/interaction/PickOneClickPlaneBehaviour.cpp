#include "view3d/interaction/PickOneClickPlaneBehaviour.h"

#include "geometry/ExtractPlaneParam.h"
#include "geometry/ShapeFits.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/BaseViewer.h"
#include "model/ClippingBox.h"
#include "model/Exception.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/interaction/ClickedPoint.h"
#include "view3d/interaction/NothingThere.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/DepthBufferGrabber.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "view3d/viewer/OglViewer.h"
#include "window/Keys.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <numbers>

namespace Yx3d {
namespace {

/// Of the depths around the press.
constexpr int WindowHalf = 50;
constexpr int PickRadius = 3;
constexpr int HistogramHalf = 4;
constexpr int StartRadius = 4;
constexpr float AngleTolerance = 0.5f;
constexpr double NoGradient = 0.001;
constexpr float NotDrawn = 1.0f;
/// Fewer candidates than this, or this many, and the plane comes from the nearest depths.
constexpr size_t FewestCandidates = 20;
constexpr size_t MostPointsSought = 150;
constexpr float Candidate = 0.5f, Filled = 1.0f;
/// How far around the press scan points are read, in widths of the window at the press.
constexpr double SearchedWindows = 3;
/// How far, in pixels at the press, the points of one surface may lie off its plane.
constexpr double SurfaceSlackInPixels = 4;
/// Enough points nearest to the press for a plane, few enough to keep to the surface under it.
constexpr size_t PatchAtPress = 24;
/// The fewest of them on one plane that still tell the surface under the press.
constexpr size_t FewestAtPress = 12;
/// How much nearer to the eye than the surface that a click takes there the drawn depth at the press may lie, as a
/// share of the distance: gap filling draws the points of a slanted surface up to about a centimetre in front of
/// them at 5 m.
constexpr double InFrontOfTheSurface = 0.02;

struct Depths {
    std::vector<float> values; ///< Bottom row first; 1 where nothing was drawn.
    int width = 0, height = 0;
};

Depths copyDepths(const DepthBufferSelector& selector)
{
    const std::scoped_lock lock(OglViewer::csDepthGrabbers);
    const DepthBufferGrabber* grabber = selector.getDepthBufferGrabber();
    if (!grabber || grabber->depth.size() < size_t(grabber->width) * size_t(grabber->height))
        return {};
    return {grabber->depth, grabber->width, grabber->height};
}

bool isInvalid(float value, float invalidValue)
{
    return invalidValue - 0.001f < value && value < invalidValue + 0.001f;
}

/// The point whose depth the pixel holds.
Vec3f pointAt(Camera& camera, const float* depth, int row, int column, int width, int height)
{
    const int fromBottom = height - row - 1;
    const float deviceDepth = depth[size_t(fromBottom) * size_t(width) + size_t(column)];
    return Vec3f(camera.fromDepthBufferToWorld({column, fromBottom}, deviceDepth, width, height));
}

double offPlane(const Vec3f& point, const Yx::FittedPlane& plane)
{
    return std::abs((Vec3d<double>(point) - plane.centroid).dot(plane.normal));
}

/// Whether `drawn` lies nearer to `eye` than `surface` by more than the slack of gap filling.
bool liesInFrontOf(const Vec3f& drawn, const Vec3f& surface, const Vec3f& eye)
{
    const double toSurface = (surface - eye).length();
    return (drawn - eye).length() < toSurface * (1 - InFrontOfTheSurface);
}

/// The plane of the surface under the press, of the points nearest to `pressed`: of the planes through the nearest
/// point and two more, the one that the most of them lie closest to, fitted to those within `slack` of it. Where a
/// sparse scan's points lie far apart, the nearest to a press beside a corner reach onto the other surface; a plane
/// through the corner's edge that holds some of both within the slack holds them less closely. None where too few lie
/// on one plane, as across the edge of a pillar with a wall far behind it, where a plane of them all would run through
/// the air between the two.
std::optional<Yx::FittedPlane> planeAtPress(std::vector<Vec3f>& points, const Vec3f& pressed, float slack)
{
    const auto nearer = [&](const Vec3f& a, const Vec3f& b) {
        return (a - pressed).squaredLength() < (b - pressed).squaredLength();
    };
    const size_t patch = std::min(points.size(), PatchAtPress);
    std::partial_sort(points.begin(), points.begin() + std::ptrdiff_t(patch), points.end(), nearer);
    const std::vector<Vec3d<double>> nearest(points.begin(), points.begin() + std::ptrdiff_t(patch));
    // Each point counts the more the closer it lies, and nothing beyond the slack.
    const auto closeness = [&](const Yx::FittedPlane& plane) {
        double sum = 0;
        for (const Vec3d<double>& p : nearest)
            sum += std::max(0.0, 1 - std::pow(offPlane(Vec3f(p), plane) / slack, 2));
        return sum;
    };
    std::optional<Yx::FittedPlane> best;
    double bestCloseness = 0;
    for (size_t second = 1; second < patch; ++second) {
        for (size_t third = second + 1; third < patch; ++third) {
            const Vec3d<double> normal = (nearest[second] - nearest[0]).cross(nearest[third] - nearest[0]);
            if (!(normal.length() > 0))
                continue;
            const Yx::FittedPlane candidate{nearest[0], normal.normalized(), {}};
            if (const double close = closeness(candidate); close > bestCloseness) {
                best = candidate;
                bestCloseness = close;
            }
        }
    }
    if (!best)
        return std::nullopt;
    std::vector<Vec3d<double>> on;
    std::ranges::copy_if(nearest, std::back_inserter(on),
                         [&](const Vec3d<double>& p) { return offPlane(Vec3f(p), *best) <= slack; });
    if (on.size() < std::min(patch, FewestAtPress))
        return std::nullopt;
    return Yx::fitPlane(on);
}

/// Of the points, those on the surface under the press: on the plane of the points nearest to the point pressed on,
/// within `slack`.
std::vector<Vec3f> pointsOnSurfaceAt(std::vector<Vec3f> points, const Vec3f& pressed, float slack)
{
    auto plane = planeAtPress(points, pressed, slack);
    if (!plane)
        return {};
    std::vector<Vec3d<double>> onPlane;
    // Near a corner the points of the other surface that lie within the slack tilt the plane: each fit keeps what lies
    // within three deviations of the one before, down to a small part of the slack.
    constexpr int Refinements = 3;
    constexpr double Deviations = 3, LeastOfSlack = 1.0 / 64;
    double limit = slack;
    for (int round = 0; round < Refinements; ++round) {
        onPlane.clear();
        for (const Vec3f& p : points) {
            if (offPlane(p, *plane) <= limit)
                onPlane.emplace_back(p);
        }
        const auto refined = Yx::fitPlane(onPlane);
        if (!refined)
            break;
        plane = refined;
        double squares = 0;
        for (const Vec3d<double>& p : onPlane)
            squares += std::pow(offPlane(Vec3f(p), *plane), 2);
        limit = std::max(Deviations * std::sqrt(squares / double(onPlane.size())), LeastOfSlack * slack);
    }
    std::erase_if(points, [&](const Vec3f& p) { return offPlane(p, *plane) > limit; });
    return points;
}

/// Without a word the press would seem to have done nothing.
void tellNoSurface()
{
    if (const auto model = Yx::Models::theRoot())
        model->addException(Yx::Exception(Result::PlaneNotFound, {},
                                          "No surface was found where you clicked: the points there lie on no one "
                                          "plane, as at an edge or a corner, or are too few."));
}

/// Whether clipping boxes cut scan points away now: global clipping is on, and so is a box.
bool clippingCutsPoints()
{
    const auto app = Yx::theApp();
    const auto model = Yx::Models::theRoot();
    if (!app || !model || !app->get(Yx::AppInterface::GlobalClipping))
        return false;
    const Yx::AllocMain lock;
    return std::ranges::any_of(model->collect<Yx::ClippingBox>(),
                               [](const auto& box) { return box->isClippingBoxEnabled(); });
}

/// Settles the press on the scan points. Where gaps between sparse points are filled, the drawn depth lies too far
/// before them to settle there: the press then takes the scan point of the pick that every tool shares.
bool settleOnScanPoints(DepthBufferSelector& selector, OglViewer& view, Vec2i pixel)
{
    if (selector.settleOnScanSurface())
        return true;
    // Of an object drawn at the press, the shared pick takes its drawn surface; scan points lie behind their depth.
    const auto onScan = surfacePointInViewAt(view, pixel);
    const double behind =
        onScan ? Vec3d<double>(*onScan - selector.getSelectedPointInViewCS()).dot(selector.getSelectedDirInGlobalCS())
               : 0.0;
    if (!(behind > selector.pixelWidthAtSelectedPoint()))
        return false;
    selector.settleOn(*onScan);
    return true;
}

} // namespace

String whyNothingIsThere()
{
    return clippingCutsPoints()
               ? "nothing is drawn where you clicked, where a clipping box may have cut the points away"
               : "nothing is drawn where you clicked";
}

PickOneClickPlaneBehaviour::PickOneClickPlaneBehaviour(ManipulatingHandler& handler)
    : PickPointBehaviour(handler), m_triangleVisual(make<_3TriangleAlign>())
{}

PickOneClickPlaneBehaviour::~PickOneClickPlaneBehaviour()
{
    m_triangleVisual->setVisible(false);
    if (m_viewer && Yx::BaseViewer::getViewer(m_viewer.get())) {
        const AllocScene lock(m_viewer.get(), AllocScene::getWriteContext());
        if (_3Root* root = m_viewer->getSceneRoot())
            root->rmChild(m_triangleVisual.get());
    }
    m_triangleVisual = nullptr;
    requestDeletion();
}

void PickOneClickPlaneBehaviour::processLButtonDown(unsigned, Vec2i point)
{
    const _3Root* root = m_viewer ? m_viewer->getSceneRoot() : nullptr;
    const auto camera = root ? root->getCamera() : nullptr;
    if (!camera)
        return;
    // As the frame that was pressed on shows it: the picks below may have frames drawn, and the first frame after a
    // change may be drawn without clear view.
    const bool clearView = m_viewer->wasClearViewActive();
    // A grid, a label, its caption or a marker drawn over the surface is no part of it: where the depths drawn with
    // them show something in front of the surface that a click takes, or nothing, as over a caption, the plane is
    // looked for among the scan points alone.
    const std::optional<Vec3f> surface = surfacePointInViewAt(*m_viewer, point);
    const auto selector = make<DepthBufferSelector>();
    selector->beginUsage(m_viewer, false);
    std::vector<Vec3f> picked = selector->readPixelsFromBuffer(point, PickRadius);
    if (surface && (!selector->hasSelectedPoint() ||
                    liesInFrontOf(selector->getSelectedPointInViewCS(), *surface, camera->getCamPos()))) {
        selector->beginUsage(m_viewer, true);
        picked = selector->readPixelsFromBuffer(point, PickRadius);
    }
    // In clear view the depths of a sparse scan's pixel may settle on no scan point where a measurement still takes
    // the nearest one: the press takes the point that every tool takes there.
    if (clearView && surface && selector->hasSelectedPoint()) {
        // The surfaces that the press passes, drawn nearer, are none of the plane.
        selector->passSurfacesSeenFromBehind();
        selector->settleOn(*surface);
    } else if (!selector->takeScanPoint(DepthBufferSelector::Settling::InClearViewOnly)) {
        selector->endUsage();
        m_viewer->update(true);
        tellNothingThere();
        return;
    }
    requestDeletion();

    Depths depths = copyDepths(*selector);
    const int width = depths.width, height = depths.height;
    if (point.x >= width || point.y > height || point.x < 0 || point.y < 0)
        return;

    const int y0 = std::max(point.y - WindowHalf, 0), y1 = std::min(point.y + WindowHalf + 1, height);
    const int x0 = std::max(point.x - WindowHalf, 0), x1 = std::min(point.x + WindowHalf + 1, width);
    // Where the press lies on scan points, the plane is found in the depths of the scan points themselves and fitted
    // to those points: a drawn point lies up to half its octree cell off them, and clear view blends the depths of
    // the points around a pixel, which then may lie behind the surface or between two. Clear view settled the press
    // already.
    const bool settled = clearView || settleOnScanPoints(*selector, *m_viewer, point);
    const double windowWidth = std::hypot(x1 - x0, y1 - y0) * selector->pixelWidthAtSelectedPoint();
    std::optional<ScanDots> dots =
        selector->drawScanDots({x0, height - y1, x1, height - y0}, SearchedWindows * windowWidth / 2);
    // Far off, the drawn points of a sparse scan cover the gaps between them with depths of no surface, so that the
    // press may not settle on the scan: where scan points lie about the depth pressed on, the plane is still fitted
    // to them rather than to those depths.
    if (dots && !settled) {
        const Vec3f pressedDepth = selector->getSelectedPointInViewCS();
        const auto seen = dots->seen();
        if (std::ranges::none_of(seen, [&](const Vec3f& p) { return (p - pressedDepth).length() < windowWidth / 4; }))
            dots.reset();
    }
    if (clearView && !dots) {
        selector->endUsage();
        m_viewer->update(true);
        return;
    }
    if (dots) {
        for (int row = y0; row < y1; ++row) {
            for (int column = x0; column < x1; ++column)
                depths.values[size_t(height - 1 - row) * size_t(width) + size_t(column)] =
                    dots->depthAt({column, height - 1 - row});
        }
    }
    cv::Mat window(y1 - y0, x1 - x0, CV_32FC1);
    for (int row = y0; row < y1; ++row) {
        for (int column = x0; column < x1; ++column)
            window.at<float>(row - y0, column - x0) =
                depths.values[size_t(height - 1 - row) * size_t(width) + size_t(column)];
    }
    // Closes gaps of a pixel between drawn points.
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3), cv::Point(1, 1));
    cv::dilate(window, window, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT);
    cv::erode(window, window, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT);

    cv::Mat gradientX, gradientY, magnitude, angle;
    sobel(window, gradientX, true, true, NotDrawn);
    sobel(window, gradientY, false, true, NotDrawn);
    cv::cartToPolar(gradientX, gradientY, magnitude, angle, false);
    const float mostFrequent = calcMostFrequentAngleValue(angle, HistogramHalf);

    int radius = StartRadius;
    std::vector<Vec3f> points =
        findPointsForPlane(angle, radius, mostFrequent, AngleTolerance, cv::Rect_<int>(x0, y0, x1 - x0, y1 - y0), point,
                           depths.values.data(), height, width, picked, m_viewer);
    // The pixels that slope alike may be a strip of the scan one row of points wide, about which a plane turns
    // freely: the points seen about the press are taken instead, of which the surface under it is chosen below.
    if (dots)
        points = dots->seen();
    // On the scans, the patch is centred where a measurement would take the press.
    const Vec3f pressed =
        (dots ? surfacePointInViewAt(*m_viewer, point) : std::nullopt).value_or(selector->getSelectedPointInViewCS());
    const float slack = float(SurfaceSlackInPixels * selector->pixelWidthAtSelectedPoint());
    points = pointsOnSurfaceAt(std::move(points), pressed, slack);

    Yx::ScanPtListIterator iterator(points, {0, 0, 0, 1});
    Yx::ExtractPlaneParam fit;
    fit.setPtIterator(&iterator);
    // A failed fit would hand on the plane of nobody.
    if (points.size() < 3 || fit.calcPlaneParam(3) != Yx::ExtractPlaneParam::Fitted) {
        tellNoSurface();
    } else {
        Vec3f planePoint(fit.getPlanePoint());
        // What is placed lies at the press, on the plane: the centroid of the points may be far from it, on a slant,
        // and along the ray the plane may be met far off, where the press lies at the foot of another surface.
        const Vec3d<double> planeNormal = Vec3d<double>(fit.getNormal()).normalized(), atPress(pressed);
        const double pressOffPlane = (atPress - fit.getPlanePoint()).dot(planeNormal);
        if (!clearView)
            planePoint = Vec3f(atPress - planeNormal * pressOffPlane);
        // In clear view the press lies on the scan point that every tool takes there, which is the place where it
        // lies on the surface: the plane, fitted to points farther about, may pass it by millimetres. Where it lies
        // off the surface, as on a wall above the floor that was found, the centroid of the surface's points is kept.
        else if (std::abs(pressOffPlane) <= slack)
            planePoint = pressed;
        // The fit's normal takes either side; what is laid on the surface faces the eye that saw it.
        Vec3f normal(Yx::facing(planeNormal, Vec3d<double>(towardsTheEye(*m_viewer, planePoint))));
        {
            // The render thread draws the visual's points.
            const AllocScene lock(m_viewer.get(), AllocScene::getWriteContext());
            m_triangleVisual->addPoint(planePoint);
        }
        processPlane(normal, planePoint, m_triangleVisual);
        const AllocScene lock(m_viewer.get(), AllocScene::getWriteContext());
        m_triangleVisual->setVisible(false);
    }
    selector->endUsage();
    m_viewer->update(true);
}

void PickOneClickPlaneBehaviour::sobel(const cv::Mat& src, cv::Mat& dst, const bool& horizontal,
                                       const bool& skipInvalid, float invalidValue)
{
    static constexpr float Horizontal[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
    static constexpr float Vertical[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
    const auto& kernel = horizontal ? Horizontal : Vertical;
    dst = cv::Mat::zeros(src.size(), src.type());
    const int rows = src.rows, columns = src.cols;
    const auto inside = [&](int r, int c) { return r >= 0 && r < rows && c >= 0 && c < columns; };
    const auto onRim = [&](int r, int c) { return r == 0 || c == 0 || r == rows - 1 || c == columns - 1; };

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (skipInvalid && (onRim(r, c) || isInvalid(src.at<float>(r, c), invalidValue)))
                continue;
            float sum = 0;
            for (int di = -1; di <= 1; ++di) {
                for (int dj = -1; dj <= 1; ++dj) {
                    int nr = r + di, nc = c + dj;
                    if (!skipInvalid) {
                        if (inside(nr, nc))
                            sum += kernel[di + 1][dj + 1] * src.at<float>(nr, nc);
                        continue;
                    }
                    // Looks past what was not drawn, to the surface beyond it.
                    while (isInvalid(src.at<float>(nr, nc), invalidValue) && !onRim(nr, nc) && (di || dj)) {
                        nr += di;
                        nc += dj;
                    }
                    const float value = src.at<float>(nr, nc);
                    if (!isInvalid(value, invalidValue) && value != invalidValue - 0.001f &&
                        value != invalidValue + 0.001f)
                        sum += kernel[di + 1][dj + 1] * value;
                }
            }
            dst.at<float>(r, c) = sum;
        }
    }
    if (rows > 0 && columns > 0) {
        dst.row(0).setTo(0);
        dst.row(rows - 1).setTo(0);
        dst.col(0).setTo(0);
        dst.col(columns - 1).setTo(0);
    }
}

float PickOneClickPlaneBehaviour::calcMostFrequentAngleValue(const cv::Mat& angle, const int& halfSize)
{
    constexpr int Bins = 12;
    const float binsPerRadian = float(6 / std::numbers::pi), binWidth = float(std::numbers::pi / 6),
                halfBin = float(std::numbers::pi / 12);
    std::array<int, Bins> counts{};
    const int top = (angle.rows - 1) / 2 - halfSize, left = (angle.cols - 1) / 2 - halfSize;
    for (int r = std::max(top, 0); r <= top + 2 * halfSize && r < angle.rows; ++r) {
        for (int c = std::max(left, 0); c <= left + 2 * halfSize && c < angle.cols; ++c) {
            const float a = angle.at<float>(r, c);
            if (double(a) < NoGradient)
                continue;
            ++counts[size_t(std::clamp(int(std::floor(a * binsPerRadian)), 0, Bins - 1))];
        }
    }
    const auto winner = std::ranges::max_element(counts) - counts.begin();
    return float(winner) * binWidth + halfBin;
}

std::vector<Vec3f> PickOneClickPlaneBehaviour::findPointsForPlane(
    const cv::Mat& angle, int& radius, const float& mostFrequentAngle, const float& angleTolerance,
    const cv::Rect_<int>& window, const Vec2i& press, const float* depth, const int& height, const int& width,
    std::vector<Vec3f> picked, const SmartPtr<OglViewer>& view)
{
    const _3Root* root = view ? view->getSceneRoot() : nullptr;
    const auto camera = root ? root->getCamera() : nullptr;
    if (!camera)
        return {};
    cv::Mat mask(angle.size(), CV_32FC1, cv::Scalar(-1));
    size_t count = 0;
    for (int r = 0; r < angle.rows; ++r) {
        for (int c = 0; c < angle.cols; ++c) {
            const float a = angle.at<float>(r, c);
            if (double(a) > NoGradient && std::abs(a - mostFrequentAngle) < angleTolerance) {
                mask.at<float>(r, c) = Candidate;
                ++count;
            }
        }
    }

    std::vector<Vec3f> result;
    const int cover =
        std::max(window.width, window.height) + std::abs(press.x - window.x) + std::abs(press.y - window.y);
    if (count > FewestCandidates) {
        const size_t target = std::min(count, MostPointsSought);
        while (result.size() < target) {
            result.clear();
            const int r = radius;
            for (int i = press.y - window.y - r; i <= press.y - window.y + r; ++i) {
                for (int j = press.x - window.x - r; j <= press.x - window.x + r; ++j) {
                    if (i >= 0 && i < mask.rows && j >= 0 && j < mask.cols && mask.at<float>(i, j) == Candidate)
                        cv::floodFill(mask, cv::Point(j, i), cv::Scalar(Filled), nullptr, cv::Scalar(0), cv::Scalar(0),
                                      4);
                }
            }
            for (int i = 0; i < mask.rows; ++i) {
                for (int j = 0; j < mask.cols; ++j) {
                    if (mask.at<float>(i, j) == Filled)
                        result.push_back(pointAt(*camera, depth, window.y + i, window.x + j, width, height));
                }
            }
            radius *= 2;
            // Once the square holds the whole window, every candidate that joins the press has been found.
            if (r > cover)
                break;
        }
        return result;
    }

    // Too few pixels slope the same way: the depths nearest the press.
    const auto selector = make<DepthBufferSelector>();
    selector->beginUsage(view, false);
    Vec3f mean;
    for (const Vec3f& p : picked)
        mean += p;
    mean /= float(std::max<size_t>(picked.size(), 1));
    const Vec3f reference = picked.empty() ? mean : *std::ranges::min_element(picked, {}, [&](const Vec3f& p) {
        return (p - mean).squaredLength();
    });
    const int viewCover = std::max(width, height);
    int r = 2 * radius;
    picked.clear();
    do {
        picked = selector->readPixelsFromBuffer(press, r);
        r *= 2;
    } while (picked.size() < FewestCandidates && r / 2 <= viewCover);
    // The view's size bounds the distance too: beyond its diagonal in scene units nothing more is found.
    float bound = float(r);
    while (true) {
        result.clear();
        for (const Vec3f& p : picked) {
            if ((p - reference).length() < bound)
                result.push_back(p);
        }
        bound *= 2;
        if (result.size() >= FewestCandidates || result.size() == picked.size())
            break;
    }
    selector->endUsage();
    return result;
}

} // namespace Yx3d
