#include "Framing.h"

#include "model/AllocMain.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/ScanDataRepository.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/CameraAnimation.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/visitors/SceneBoundingBoxVisitor.h"
#include "view3d/viewer/OglViewer.h"

// Camera::viewAll fits the front of a box around the scene, from a metre away at least. That leaves most of the window
// empty, so the host fits the sides of the view to the scene itself.

namespace Host {

using namespace Yx3d;

namespace {

using Matrix = Mat4d<double>;

/// The share of the window's width or height that the scene may fill.
constexpr float Fill = 0.95f;

/// The view and projection matrices that the last framing gave.
std::pair<Mat4f, Mat4f> lastFraming;

Yx::Box boxOfScene(ModelView& view, const Matrix& frame, bool withStrays)
{
    Yx::AllocMain lock;
    SceneBoundingBoxVisitor visitor(view.getViewObject(), false, nullptr, frame);
    visitor.outerModelLock = &lock;
    visitor.withStrays = withStrays;
    view.scene().traverseVisitor(visitor, Walk::PreAndDone);
    return visitor.getBBoxMaybeEmpty();
}

/// For x and y each on its own: where the nearest eye stands that sees everything within that slope to either side.
struct Fit {
    Vec2f place, depth;

    /// In axes that are turned like the camera's.
    Vec3f eye() const { return {place.x, place.y, std::max(depth.x, depth.y)}; }
};

Fit fitSides(ModelView& view, Vec2f slope, bool withStrays)
{
    // A point is in view while |x - eye.x| <= slope * (eye.z - z). The box of the sheared scene has the extremes.
    const auto sheared = [&](float sign) {
        const auto shear = Matrix::fromAxes({1, 0, 0}, {0, 1, 0}, {sign * slope.x, sign * slope.y, 1}, {});
        return boxOfScene(view, Matrix(view.camera()->getRotOut()) * shear, withStrays);
    };
    const Vec3f high = sheared(+1).max, low = sheared(-1).min;
    const Vec3f middle = (high + low) / 2, half = (high - low) / 2;
    const float clearOfTheFront = high.z + std::max({half.x, half.y, half.z}) / 4;
    return {{middle.x, middle.y},
            {std::max(half.x / slope.x, clearOfTheFront), std::max(half.y / slope.y, clearOfTheFront)}};
}

Vec3f nearestEye(ModelView& view, float sceneDepth, bool withStrays)
{
    const auto camera = view.camera();
    Vec2f slope = Vec2f(1, float(camera->getAspectRatio())) * (Fill * camera->getWidth(1) / 2);
    Fit fit = fitSides(view, slope, withStrays);
    const float depth = fit.eye().z;

    // The side that has room to spare is centred by narrowing it until it fits from the same distance.
    constexpr int Rounds = 2;
    for (int round = 0; round < Rounds; ++round) {
        for (size_t axis = 0; axis < 2; ++axis)
            slope[axis] *= std::min((fit.depth[axis] - sceneDepth) / (depth - sceneDepth), 1.f);
        fit = fitSides(view, slope, withStrays);
    }
    return {fit.place.x, fit.place.y, depth};
}

void frameScene(ModelView& view)
{
    const auto camera = view.camera();
    // A new camera would learn the window's shape only with its first frame.
    if (const Vec2i size = view.ogl().getViewSize(); size.x > 0 && size.y > 0)
        camera->setAspectRatio(double(size.y) / size.x);
    const Yx::Box box = boxOfScene(view, Matrix(camera->getRotOut()), false);
    if (box.getSize() == Vec3f())
        return camera->viewAll(false);

    if (isA<OrthoCamera>(camera)) {
        Yx::Box seen = boxOfScene(view, Matrix(camera->getMatOut()), false);
        seen.setSize(seen.getSize() / Fill);
        return camera->showWholeBoxInCamSpace(seen, true);
    }

    // Thin outskirts belong to the picture, unless they would shrink the rest to less than half.
    camera->setWidth();
    const float depth = box.getCenter().z;
    const Vec3f forDense = nearestEye(view, depth, false), forAll = nearestEye(view, depth, true);
    const Vec3f eye = forAll.z - depth < 2 * (forDense.z - depth) ? forAll : forDense;

    const AllocCamera lock(camera);
    const Mat4f toScene = camera->getRotIn();
    camera->setCamPos(toScene.transformPoint(eye));
    camera->setRotCenter(toScene.transformPoint(Vec3f(eye.x, eye.y, depth)));
}

/// Chooses near and far distances that suit a scene seen from that far away, be it a screw or a town.
void fitDepthRange(ModelView& view, double distance)
{
    const auto settings = view.getVisibilityManager();
    settings->setMinDist(std::min(distance / 200, 2.0));
    settings->setMaxDist(std::max(distance * 10, std::min(distance * 1000, 300.0)));
    view.ogl().updateScene(settings);
}

/// A depth camera leaves its cloud in a narrow cone along +z, with +y down. From the side it is a few loose shreds.
bool isFromDepthCamera()
{
    constexpr double LongestRange = 10;
    const auto cloud = Yx::ScanDataRepository::of(Yx::Models::theContext())->getSpatialDB();
    if (!cloud)
        return false;
    const auto box = cloud->getRootNode()->getBoundingBox().transform(cloud->getTrafoToGlobal());
    const double reach = std::max({-box.min.x, -box.min.y, box.max.x, box.max.y});
    return box.min.z > reach / 2 && box.max.z > 2 * reach && box.max.z < LongestRange;
}

/// What a camera sees, in doubles: seen from far away, floats keep no digits for the scene's own size.
class ViewVolume {
public:
    explicit ViewVolume(ModelView& view)
    {
        const auto camera = view.camera();
        const auto settings = view.getVisibilityManager();
        m_eye = view.scene().getParentTranslation() + Vec3d<double>(camera->getCamPos());
        m_toCamera = Matrix(camera->getRotOut());
        m_orthographic = isA<OrthoCamera>(camera);
        m_half = SVec2d<double>(1, camera->getAspectRatio()) * (camera->getWidth(1) / 2.0);
        m_depths = {settings->getMinDist(), settings->getMaxDist()};
    }

    /// Along x and y as the camera's, and the depth in front of it.
    Vec3d<double> fromScene(const Vec3d<double>& point) const
    {
        const Vec3d<double> seen = m_toCamera.transformPoint(point - m_eye);
        return {seen.x, seen.y, -seen.z};
    }

    /// All the points lie beyond one of the six planes that bound the view.
    bool missesAll(std::span<const Vec3d<double>> points) const
    {
        const auto allOf = [&](auto isBeyond) { return std::ranges::all_of(points, isBeyond); };
        const auto edge = [&](const Vec3d<double>& point, int axis) {
            return m_half[axis] * (m_orthographic ? 1 : point.z);
        };
        return allOf([&](auto& p) { return p.z < m_depths.x; }) || allOf([&](auto& p) { return p.z > m_depths.y; }) ||
               allOf([&](auto& p) { return p.x > edge(p, 0); }) || allOf([&](auto& p) { return p.x < -edge(p, 0); }) ||
               allOf([&](auto& p) { return p.y > edge(p, 1); }) || allOf([&](auto& p) { return p.y < -edge(p, 1); });
    }

    /// All the points lie in front and within one pixel across and one down.
    bool showsSmallerThanAPixel(std::span<const Vec3d<double>> points, Vec2i pixels) const
    {
        Yx::BoundingBoxTemplate<double> onScreen;
        for (const Vec3d<double>& point : points) {
            if (point.z <= 0)
                return false;
            const double scale = m_orthographic ? 1 : point.z;
            // From -1 to 1 between the edges of the view.
            onScreen.add({point.x / (m_half.x * scale), point.y / (m_half.y * scale), 0});
        }
        const Vec3d<double> covered = onScreen.getSize() / 2;
        return covered.x * pixels.x < 1 && covered.y * pixels.y < 1;
    }

private:
    Vec3d<double> m_eye;
    Matrix m_toCamera;
    bool m_orthographic = false;
    SVec2d<double> m_half, m_depths;
};

} // namespace

float distanceToCenter(const Camera& camera)
{
    return (camera.getCamPos() - camera.getRotCenter()).length();
}

void viewAll(ModelView& view, std::optional<Vec3f> direction, bool animate)
{
    const CameraAnimation flight(animate ? &view.ogl() : nullptr, true);
    if (direction)
        view.camera()->setCamDir(*direction);
    frameScene(view);
    fitDepthRange(view, distanceToCenter(*view.camera()));
    lastFraming = {view.camera()->getMatOut(), view.camera()->getPMat()};
}

bool isFramed(ModelView& view)
{
    return lastFraming == std::pair(view.camera()->getMatOut(), view.camera()->getPMat());
}

std::optional<String> describeSceneOutOfSight(ModelView& view)
{
    const Yx::Box box = boxOfScene(view, Matrix(), true);
    const Vec2i pixels = view.ogl().getViewSize();
    if (box.isEmpty() || pixels.x <= 0 || pixels.y <= 0)
        return {};
    const Vec3d<double> origin = view.scene().getParentTranslation();
    const ViewVolume volume(view);
    std::array<Vec3d<double>, 8> corners;
    for (int i = 0; i < 8; ++i)
        corners[i] = volume.fromScene(origin + Vec3d<double>(box.getCorner(i)));
    if (!volume.missesAll(corners) && !volume.showsSmallerThanAPixel(corners, pixels))
        return {};

    const Vec3d<double> low = origin + Vec3d<double>(box.min), high = origin + Vec3d<double>(box.max);
    // Enough digits to tell a thousandth of the scene's largest side.
    const double largest = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    const int digits = largest > 0 ? std::clamp(3 - int(std::floor(std::log10(largest))), 0, 9) : 3;
    const auto text = [&](const Vec3d<double>& p) {
        return "(" + String::figure(p.x, digits) + ", " + String::figure(p.y, digits) + ", " +
               String::figure(p.z, digits) + ")";
    };
    return "The view shows nothing of the model, which lies from " + text(low) + " to " + text(high) + ".";
}

void aimCamera(ModelView& view, const std::optional<Look>& look)
{
    constexpr Vec3f FromTheSouthEast(-9, 21, -16), AsItWasTaken(0, 0.1f, 1);
    // Parts of a new scene may still be on their way.
    Yx::SyncAll();
    viewAll(view, isFromDepthCamera() ? AsItWasTaken : FromTheSouthEast, false);
    if (look) {
        const Vec3d<double> center = view.scene().getParentTranslation() + Vec3d<double>(view.camera()->getRotCenter());
        fitDepthRange(view, std::max<double>(distanceToCenter(*view.camera()), (look->eye - center).length()));
        view.lookAt(look->eye, look->target);
    }
    view.ogl().update(true);
}

} // namespace Host
