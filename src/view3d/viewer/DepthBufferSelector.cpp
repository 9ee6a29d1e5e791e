#include "view3d/viewer/DepthBufferSelector.h"

#include "base/FieldFigure.h"
#include "model/DlgBase.h"
#include "points/scan/View3dPtsCollector.h"
#include "storage/Image.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/DepthBufferGrabber.h"
#include "view3d/viewer/_3ObjectSelector.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace Yx3d {
namespace {

using namespace std::chrono_literals;
using Lock = std::unique_lock<CriticalSection>;

/// What leads from the coordinates of the view's scene to global ones.
Vec3d<double> sceneOffsetOf(const OglViewer* view)
{
    const _3Root* scene = view ? view->getSceneRoot() : nullptr;
    return scene ? scene->getParentTranslation() : Vec3d<double>();
}

/// Holds the grabbers' lock as soon as a frame of that size has filled the grabber; holds nothing when the time runs
/// out first. In a frame from before a resize, the same pixel is another place.
Lock lockWhenFilled(const DepthBufferGrabber& grabber, Vec2i size, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;; std::this_thread::sleep_for(1ms)) {
        if (Lock lock(OglViewer::csDepthGrabbers); grabber.valid && Vec2i(grabber.width, grabber.height) == size)
            return lock;
        if (std::chrono::steady_clock::now() >= deadline)
            return {};
    }
}

/// The same pixel counted from the other edge: a pixel that counts from the top is the row that counts from the
/// bottom, and back.
Vec2i flipped(Vec2i pixel, Vec2i viewSize)
{
    return {pixel.x, viewSize.y - 1 - pixel.y};
}

/// A pixel, counted from the bottom, at which something was drawn.
struct Sample {
    Vec2i pixel;
    float depth;
};

/// From `first` up to but without `end`. Under the grabbers' lock.
std::vector<Sample> samplesBetween(const DepthBufferGrabber& grabber, Vec2i first, Vec2i end)
{
    constexpr double NearPlane = -1 + 5e-6, FarPlane = 1 - 5e-7;
    std::vector<Sample> samples;
    for (int y = std::max(first.y, 0); y < std::min(end.y, grabber.height); ++y) {
        for (int x = std::max(first.x, 0); x < std::min(end.x, grabber.width); ++x) {
            const float depth = grabber.depth[size_t(y) * grabber.width + x];
            if (depth >= NearPlane && depth <= FarPlane)
                samples.push_back({{x, y}, depth});
        }
    }
    return samples;
}

/// The closest to the centre first.
std::vector<Sample> samplesAround(const DepthBufferGrabber& grabber, Vec2i center, int radius)
{
    auto samples = samplesBetween(grabber, center - Vec2i(radius, radius), center + Vec2i(radius + 1, radius + 1));
    std::ranges::stable_sort(samples, {}, [&](const Sample& sample) {
        const Vec2i offset = sample.pixel - center;
        return offset.dot(offset);
    });
    return samples;
}

/// Not under the grabbers' lock: a camera that has moved takes the model lock when it is read.
std::vector<Vec3f> pointsOf(std::span<const Sample> samples, const Mat4f& drawnWith, Camera& camera, Vec2i viewSize)
{
    // Input can move the camera faster than frames follow, and the depths count from where it was.
    const AllocCamera lock(&camera);
    const auto toDrawnPose = Mat4d<double>(camera.getMatOut()) * Mat4d<double>(drawnWith).inverted();
    std::vector<Vec3f> points;
    points.reserve(samples.size());
    for (const auto& [pixel, depth] : samples)
        points.emplace_back(
            toDrawnPose.transformPoint(camera.fromDepthBufferToWorld(pixel, depth, viewSize.x, viewSize.y)));
    return points;
}

} // namespace

void DepthBufferSelector::beginUsage(SmartPtr<OglViewer> viewer, bool pointsOnly)
{
    // Requested first, so that a grabber that stays in use keeps its depths.
    DepthBufferGrabber* grabber = viewer ? viewer->requestDepthBufferGrabberFullScreen(pointsOnly) : nullptr;
    endUsage();
    m_viewer = std::move(viewer);
    m_grabber = grabber;
    m_pointsOnly = pointsOnly;
}

void DepthBufferSelector::beginUsageIfNecessary(SmartPtr<OglViewer> viewer, bool pointsOnly)
{
    if (!isSameOglViewer(viewer))
        beginUsage(std::move(viewer), pointsOnly);
}

void DepthBufferSelector::endUsage()
{
    if (m_grabber)
        m_viewer->releaseDepthBufferGrabber(std::exchange(m_grabber, nullptr));
    m_viewer = nullptr;
    m_selectedPointFound = false;
}

Lock DepthBufferSelector::lockDepths(Patience patience) const
{
    const auto within = [this](auto timeout) { return lockWhenFilled(*m_grabber, m_viewer->getViewSize(), timeout); };
    if (Lock lock = within(0ms))
        return lock;
    if (Yx::holdsModelLock() || AllocScene::isViewerLockedByCallingThread(m_viewer))
        return {};

    m_viewer->updateMoreDetails(true);
    if (Lock lock = within(100ms))
        return lock;
    switch (patience) {
    case Patience::OneSecond: m_viewer->update(true); return within(1s);
    case Patience::FiveSeconds: m_viewer->redraw(); return within(5s);
    case Patience::TakeLastFrame: break;
    }
    return Lock(OglViewer::csDepthGrabbers);
}

std::vector<Vec3f> DepthBufferSelector::readPixelsFromBufferInternal(std::span<const Square> squares, Patience patience)
{
    m_selectedPointFound = false;
    const auto camera = isCreated() ? m_viewer->getSceneCamera() : nullptr;
    if (!camera)
        return {};
    const BlockIdleDraw noRefinement(m_viewer);
    const Vec2i viewSize = m_viewer->getViewSize();

    std::vector<Sample> samples;
    Mat4f drawnWith;
    if (const Lock lock = lockDepths(patience)) {
        drawnWith = m_grabber->viewMatrix;
        for (const auto& [center, radius] : squares) {
            if (samples.empty() && Rect{0, 0, m_grabber->width, m_grabber->height}.contains(center))
                samples = samplesAround(*m_grabber, flipped(center, viewSize), radius);
        }
    }
    if (samples.empty())
        return {};

    std::vector<Vec3f> points = pointsOf(samples, drawnWith, *camera, viewSize);
    const auto closest = std::span(samples).first(std::min(samples.size(), MAX_AMOUNT_OF_POINTS_TO_CHECK));
    const auto nearest = std::ranges::min_element(closest, {}, &Sample::depth);
    m_selectedPoint = points[size_t(nearest - closest.begin())];
    m_selectedPixel = flipped(nearest->pixel, viewSize);
    m_selectedPointFound = true;
    m_passedUpTo.reset();
    return points;
}

std::vector<std::optional<Vec3f>> DepthBufferSelector::readPointsUnder(std::span<const Vec2i> pixels, int radius)
{
    std::vector<std::optional<Vec3f>> found(pixels.size());
    const auto camera = isCreated() ? m_viewer->getSceneCamera() : nullptr;
    if (!camera)
        return found;
    const BlockIdleDraw noRefinement(m_viewer);
    const Vec2i viewSize = m_viewer->getViewSize();

    std::vector<Sample> chosen;
    std::vector<size_t> chosenFor;
    Mat4f drawnWith;
    if (const Lock lock = lockDepths(Patience::TakeLastFrame)) {
        drawnWith = m_grabber->viewMatrix;
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (!Rect{0, 0, m_grabber->width, m_grabber->height}.contains(pixels[i]))
                continue;
            const auto samples = samplesAround(*m_grabber, flipped(pixels[i], viewSize), radius);
            const auto closest = std::span(samples).first(std::min(samples.size(), MAX_AMOUNT_OF_POINTS_TO_CHECK));
            if (closest.empty())
                continue;
            chosen.push_back(*std::ranges::min_element(closest, {}, &Sample::depth));
            chosenFor.push_back(i);
        }
    }
    const std::vector<Vec3f> points = pointsOf(chosen, drawnWith, *camera, viewSize);
    for (size_t i = 0; i < points.size(); ++i)
        found[chosenFor[i]] = points[i];
    return found;
}

std::vector<Vec3f> DepthBufferSelector::readPixelsFromBuffer(Vec2i pixel, int radius)
{
    const Square square{pixel, radius};
    return readPixelsFromBufferInternal({&square, 1}, Patience::FiveSeconds);
}

std::vector<DepthBufferSelector::Square> DepthBufferSelector::quadraticPattern(Vec2i pixel, int centreRadius,
                                                                               int innerRadius, int outerRadius,
                                                                               int innerDistance, int outerDistance)
{
    const int a = innerDistance, b = outerDistance;
    const Vec2i inner[] = {{-a, 0}, {a, 0}, {0, -a}, {0, a}, {-a, -a}, {a, -a}, {-a, a}, {a, a}};
    const Vec2i outer[] = {{-b, 0},  {b, 0},  {0, -b}, {0, b}, {-b, -a}, {-b, a}, {b, -a}, {b, a},
                           {-a, -b}, {-a, b}, {a, -b}, {a, b}, {-b, -b}, {b, -b}, {-b, b}, {b, b}};

    std::vector<Square> squares{{pixel, centreRadius}};
    for (const Vec2i offset : inner)
        squares.push_back({pixel + offset, innerRadius});
    for (const Vec2i offset : outer)
        squares.push_back({pixel + offset, outerRadius});
    return squares;
}

void DepthBufferSelector::readPixelsInQuadraticPattern(Vec2i pixel, int centreRadius, int innerRadius, int outerRadius,
                                                       int innerDistance, int outerDistance)
{
    readPixelsFromBufferInternal(
        quadraticPattern(pixel, centreRadius, innerRadius, outerRadius, innerDistance, outerDistance),
        Patience::TakeLastFrame);
}

void DepthBufferSelector::readPixelsFromBuffer(std::vector<Vec3f>& points, const SmartPtr<Yx::Image>& mask)
{
    points.clear();
    m_selectedPointFound = false;
    if (!isCreated())
        return Yx::SyncMessageBoxUserInform("Bug caught in readPixelFromBuffer(): buffer grabber is not set");
    const auto camera = m_viewer->getSceneCamera();
    if (!camera || !mask)
        return;
    const BlockIdleDraw noRefinement(m_viewer);
    Lock lock = lockDepths(Patience::OneSecond);
    const bool wholePath = m_viewer->isFrameDirty();
    const Yx::Box& bounds = wholePath ? m_bboxPath : m_bboxSegment;
    if (!lock || bounds.isEmpty())
        return;
    auto samples =
        samplesBetween(*m_grabber, {int(bounds.min.x), int(bounds.min.y)}, {int(bounds.max.x), int(bounds.max.y)});
    const Mat4f drawnWith = m_grabber->viewMatrix;
    lock.unlock();

    std::erase_if(samples, [&](const Sample& sample) {
        const Rgba8 paint = mask->getColor(sample.pixel.x, mask->getHeight() - 1 - sample.pixel.y);
        return paint.g != 0 ? !wholePath : paint.r == 0;
    });
    points = pointsOf(samples, drawnWith, *camera, m_viewer->getViewSize());
    m_selectedPointFound = !points.empty();
}

namespace {

/// How far from the scan point that it stands for a pixel of a drawn point may be, in the view's units.
double drawnPointRadius(const OglViewer& view, double pixel)
{
    const _3ModelContext* context = _3Models::context();
    const ScanPointSettings settings = context ? context->getScanPointSettings(&view) : ScanPointSettings();
    if (settings.pointSizeMode == PointSizeMode::Physical)
        return settings.physicalPointSize / 2 + pixel;
    return settings.pointSize / 2 * pixel;
}

/// The first surface of scan points along the ray that lies at or behind the drawn depth `picked`, at most `lead`
/// behind it.
std::optional<Vec3d<double>> surfaceBehind(const Yx::BaseViewer& host, const Vec3d<double>& origin,
                                           const Vec3d<double>& direction, const Vec3d<double>& picked, double reach,
                                           double lead)
{
    if (!(reach > 0))
        return std::nullopt;
    // A search around a point on the ray gathers what lies within twice the reach of it: each step reaches as far on
    // as the one before.
    const double step = 2 * reach;
    const int steps = int(std::ceil(lead / step));
    for (int taken = 0; taken <= steps; ++taken) {
        if (const auto surface = Yx::View3dPtsCollector::getSurfacePoint(host, origin, direction,
                                                                         picked + direction * (taken * step), reach))
            return surface;
    }
    return std::nullopt;
}

} // namespace

std::optional<DepthBufferSelector::SelectedRay> DepthBufferSelector::selectedRay() const
{
    // The nodes that the octree display draws are at most a point wide, so their depth is off by as much; the surface
    // is fitted to the scan points a few pixels around.
    constexpr double ReachInPixels = 6;
    const auto camera = m_selectedPointFound ? m_viewer->getSceneCamera() : nullptr;
    const auto host = camera ? Yx::BaseViewer::getViewer(m_viewer.get()) : nullptr;
    if (!host)
        return std::nullopt;
    SelectedRay ray{.host = host, .camera = camera, .picked = getSelectedPointInGlobalCS()};
    ray.direction = getSelectedDirInGlobalCS();
    ray.offset = sceneOffsetOf(m_viewer.get());
    ray.origin =
        isA<OrthoCamera>(camera) ? ray.picked - ray.direction : Vec3d<double>(camera->getCamPos()) + ray.offset;
    const double pixel = pixelWidthAt(*camera, (ray.picked - ray.origin).dot(ray.direction));
    ray.reach = ReachInPixels * pixel + drawnPointRadius(*m_viewer, pixel);
    return ray;
}

bool DepthBufferSelector::settleOnScanSurface()
{
    const auto ray = selectedRay();
    if (!ray)
        return false;
    const auto& [host, camera, picked, direction, offset, origin, reach] = *ray;
    // Where a scan is sparse, the view fills a whole octree cell at the depth of its centre: at a slant that lies a
    // good part of the cell before the points, up to a tenth of their distance in the scans tried, so the search walks
    // on along the ray. Depths drawn with objects may be an object's, whose surface is what was meant.
    constexpr double FarthestLeadOfTheDistance = 0.15;
    const double fromTheEye = (picked - Vec3d<double>(camera->getCamPos()) - offset).dot(direction);
    const double lead = m_pointsOnly ? FarthestLeadOfTheDistance * std::max(fromTheEye, 0.0) : 0.0;
    const auto surface = surfaceBehind(*host, origin, direction, picked, reach, lead);
    if (!surface)
        return false;
    m_selectedPoint = Vec3f(*surface - offset);
    return true;
}

void DepthBufferSelector::settleOn(const Vec3f& inView)
{
    if (m_selectedPointFound)
        m_selectedPoint = inView;
}

bool DepthBufferSelector::takeScanPoint(Settling settling)
{
    if (!m_selectedPointFound)
        return false;
    const bool clearView = m_viewer->wasClearViewActive();
    if (!clearView && settling == Settling::InClearViewOnly)
        return true;
    if (clearView)
        passSurfacesSeenFromBehind();
    if (settleOnScanSurface() || !clearView || liesOnAnObject())
        return true;
    m_selectedPointFound = false;
    return false;
}

double DepthBufferSelector::pixelWidthAtSelectedPoint() const
{
    const auto camera = m_selectedPointFound ? m_viewer->getSceneCamera() : nullptr;
    return camera ? pixelWidthAt(*camera,
                                 Vec3d<double>(m_selectedPoint - camera->getCamPos()).dot(getSelectedDirInGlobalCS()))
                  : 0.0;
}

std::optional<ScanDots> DepthBufferSelector::drawScanDots(const Rect& pixels, double radius) const
{
    const auto camera = m_selectedPointFound ? m_viewer->getSceneCamera() : nullptr;
    const auto host = camera ? Yx::BaseViewer::getViewer(m_viewer.get()) : nullptr;
    if (!host)
        return std::nullopt;
    const double pixel = pixelWidthAtSelectedPoint();
    if (!(pixel > 0))
        return std::nullopt;
    const int dotRadius = std::clamp(int(std::lround(drawnPointRadius(*m_viewer, pixel) / pixel)), 1, 8);
    ScanDots dots(camera, m_viewer->getViewSize(), pixels);
    const Vec3d<double> offset = sceneOffsetOf(m_viewer.get());
    // What the pick passed is none of the surface taken, though it is drawn nearer to the eye.
    const Vec3f eye = camera->getCamPos(), ahead = camera->extractCamDir().normalized();
    const float passed = m_passedUpTo ? (*m_passedUpTo - eye).dot(ahead) : -std::numeric_limits<float>::infinity();
    Yx::View3dPtsCollector::forEachPointNear(
        *host, getSelectedPointInGlobalCS(), radius, [&](const Vec3d<double>& point) {
            if (const Vec3f inView(point - offset); (inView - eye).dot(ahead) >= passed)
                dots.draw(inView, dotRadius);
        });
    return dots;
}

ScanDots::ScanDots(SmartPtr<Camera> camera, Vec2i viewSize, const Rect& pixels)
    : m_camera(std::move(camera)), m_viewSize(viewSize), m_pixels(pixels),
      m_dots(size_t(std::max(pixels.width(), 0)) * size_t(std::max(pixels.height(), 0)))
{
    const AllocCamera lock(m_camera.get());
    m_toCamera = m_camera->getMatOut();
    m_eye = m_camera->getCamPos();
    m_ahead = m_camera->extractCamDir().normalized();
}

std::optional<ScanDots::Pixel> ScanDots::pixelOf(const Vec3f& point) const
{
    if ((point - m_eye).dot(m_ahead) <= 0)
        return std::nullopt;
    const Vec3f window = m_camera->fromCameraToClipSpace(m_toCamera.transformPoint(point), m_viewSize.x, m_viewSize.y);
    return Pixel{{int(std::lround(window.x)), int(std::lround(window.y))}, window.z};
}

void ScanDots::draw(const Vec3f& point, int dotRadius)
{
    const auto pixel = pixelOf(point);
    if (!pixel || pixel->depth < -1 || pixel->depth > 1)
        return;
    for (int y = std::max(pixel->at.y - dotRadius, m_pixels.top);
         y <= std::min(pixel->at.y + dotRadius, m_pixels.bottom - 1); ++y) {
        for (int x = std::max(pixel->at.x - dotRadius, m_pixels.left);
             x <= std::min(pixel->at.x + dotRadius, m_pixels.right - 1); ++x) {
            auto& dot = m_dots[size_t(y - m_pixels.top) * size_t(m_pixels.width()) + size_t(x - m_pixels.left)];
            if (!dot || pixel->depth < dot->depth)
                dot = Dot{pixel->depth, point};
        }
    }
}

float ScanDots::depthAt(Vec2i pixel) const
{
    if (!m_pixels.contains(pixel))
        return 1;
    const auto& dot =
        m_dots[size_t(pixel.y - m_pixels.top) * size_t(m_pixels.width()) + size_t(pixel.x - m_pixels.left)];
    return dot ? dot->depth : 1.0f;
}

std::optional<Vec3f> ScanDots::pointAt(Vec2i pixel) const
{
    if (!m_pixels.contains(pixel))
        return std::nullopt;
    const auto& dot =
        m_dots[size_t(pixel.y - m_pixels.top) * size_t(m_pixels.width()) + size_t(pixel.x - m_pixels.left)];
    return dot ? std::optional(dot->point) : std::nullopt;
}

std::vector<Vec3f> ScanDots::seen() const
{
    std::vector<Vec3f> points;
    for (const auto& dot : m_dots) {
        if (dot)
            points.push_back(dot->point);
    }
    const auto key = [](const Vec3f& p) { return std::tuple(p.x, p.y, p.z); };
    std::ranges::sort(points, {}, key);
    const auto repeated = std::ranges::unique(points, {}, key);
    points.erase(repeated.begin(), repeated.end());
    return points;
}

double DepthBufferSelector::pixelWidthAt(const Camera& camera, double depth) const
{
    return camera.getWidth(float(depth)) / std::max(m_viewer->getViewSize().x, 1);
}

std::optional<Vec3d<double>> DepthBufferSelector::objectHitAtSelectedPixel() const
{
    _3ObjectSelector* objects =
        m_pointsOnly || !_3Models::context() ? nullptr : _3Models::context()->get3ObjectSelector();
    if (!objects)
        return std::nullopt;
    // Objects keep their own depths in clear view; only the points are blended.
    const auto notAnObject = [](_3Object* node) { return !node || node->drawsScanPoints(); };
    const PickDescriptor hit = objects->pick(m_viewer.get(), m_selectedPixel, nullptr, notAnObject, true);
    if (!hit.hitObject || hit.distance == PickDescriptor::NoDistance)
        return std::nullopt;
    return hit.hitPoint;
}

bool DepthBufferSelector::liesOnAnObject() const
{
    const auto camera = m_viewer->getSceneCamera();
    const auto hit = camera ? objectHitAtSelectedPixel() : std::nullopt;
    if (!hit)
        return false;
    constexpr double ToleranceInPixels = 6;
    const Vec3d<double> picked = getSelectedPointInGlobalCS();
    const double depth = (Vec3d<double>(m_selectedPoint) - Vec3d<double>(camera->getCamPos())).length();
    return (*hit - picked).length() <= ToleranceInPixels * pixelWidthAt(*camera, depth);
}

void DepthBufferSelector::passSurfacesSeenFromBehind()
{
    const auto ray = selectedRay();
    if (!ray)
        return;
    // An object drawn on the ray hides what lies behind it, in clear view too.
    const auto object = objectHitAtSelectedPixel();
    const double farthest =
        object ? (*object - ray->origin).dot(ray->direction) : std::numeric_limits<double>::infinity();
    const auto surface =
        Yx::View3dPtsCollector::getFirstSurfaceFacing(*ray->host, ray->origin, ray->direction, ray->reach, farthest);
    if (!surface)
        return;
    const double taken = (surface->place - ray->origin).dot(ray->direction);
    const bool passed = surface->passedUpTo > 0;
    // Where the depth drawn lies on the first surface already, it is settled there as without clear view, which
    // knows the edges and corners of surfaces better.
    if (!passed && std::abs(taken - (ray->picked - ray->origin).dot(ray->direction)) <= 2 * ray->reach)
        return;
    m_selectedPoint = Vec3f(surface->place - ray->offset);
    // Halfway between the surfaces passed and the one taken, so that a surface taken at a slant keeps its points.
    if (passed)
        m_passedUpTo = Vec3f(ray->origin + ray->direction * ((surface->passedUpTo + taken) / 2) - ray->offset);
}

Vec3d<double> DepthBufferSelector::getSelectedPointInGlobalCS() const
{
    // The point is a float of the view's frame: what it stands for is its decimal, not the noise of its widening.
    return asWritten(m_selectedPoint) + sceneOffsetOf(m_viewer.get());
}

Vec3d<double> DepthBufferSelector::getSelectedDirInGlobalCS() const
{
    const auto camera = m_viewer ? m_viewer->getSceneCamera() : nullptr;
    if (!camera)
        return {};
    const Vec3d<double> direction(isA<OrthoCamera>(camera) ? camera->extractCamDir()
                                                           : m_selectedPoint - camera->getCamPos());
    constexpr double NoLength = 0.5e-16;
    return direction.squaredLength() < NoLength ? Vec3d<double>(1, 0, 0) : direction.normalized();
}

} // namespace Yx3d
