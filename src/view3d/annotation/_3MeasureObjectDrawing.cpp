// How a measurement is drawn each frame, and found under the cursor.

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "Renderer3D/postprocess/PostProcessMergeDepth.h"
#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "model/LengthConverter.h"
#include "model/RootObject.h"
#include "view3d/annotation/_3MeasureObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"

#include <epoxy/gl.h>

namespace Yx3d {
namespace {

using Yx::MeasureState;

/// Whatever is drawn meanwhile lands at the nearest depth, in front of the scene.
class RestrictScopeToNearPlane {
public:
    explicit RestrictScopeToNearPlane(bool active) : m_active(active)
    {
        if (!m_active)
            return;
        glGetDoublev(GL_DEPTH_RANGE, m_saved.data());
        glDepthRange(0.0, 0.0);
    }
    RestrictScopeToNearPlane(const RestrictScopeToNearPlane&) = delete;
    ~RestrictScopeToNearPlane()
    {
        if (m_active)
            glDepthRange(m_saved[0], m_saved[1]);
    }

private:
    bool m_active;
    std::array<double, 2> m_saved{0, 1};
};

/// Lines of one pixel, or two while highlighted, and back to one at the end.
class ScopedMeasureLines {
public:
    ScopedMeasureLines(iRender3D& renderer, bool highlighted) : m_renderer(renderer), m_inFront(highlighted)
    {
        m_renderer.setLineWidth(highlighted ? 2.f : 1.f, false, SolidLine);
    }
    ScopedMeasureLines(const ScopedMeasureLines&) = delete;
    ~ScopedMeasureLines() { m_renderer.setLineWidth(1, false, SolidLine); }

private:
    iRender3D& m_renderer;
    RestrictScopeToNearPlane m_inFront;
};

/// The squared distance of `point` from the segment from `a` to `b`.
float squaredDistanceToSegment(const Vec3f& point, const Vec3f& a, const Vec3f& b)
{
    const Vec3f along = b - a;
    const float length = along.length();
    const Vec3f fromA = point - a;
    if (length < 1e-8f)
        return fromA.squaredLength();
    const float t = (along / length).dot(fromA);
    if (t <= 0)
        return fromA.squaredLength();
    if (t * t >= along.squaredLength())
        return (point - b).squaredLength();
    return fromA.squaredLength() - t * t;
}

constexpr float HitRadiusSquared = 25;

/// Moves points towards the eye, each along its line of sight, to where a mark on a surface at its distance is drawn.
/// The screen keeps them where they were. Between two points the pull follows the depth that the screen interpolates,
/// which on a line reaching three times as far as it begins pulls its middle some 15 % further than its ends.
class TowardsTheEye {
public:
    TowardsTheEye(Camera& camera, const Draw3dInfo& info)
        : m_toEye(camera.getMatOut()), m_toWorld(m_toEye.inverted()), m_orthographic(camera.isOrthographic()),
          m_zNear(camera.getZNear()), m_merged(info.mergesPointsWithObjects())
    {}

    void pull(std::vector<Vec3f>& points) const
    {
        for (Vec3f& point : points)
            point = pulled(point);
    }

private:
    Vec3f pulled(const Vec3f& point) const
    {
        // The eye looks along -z.
        Vec3f inEye = m_toEye.transformPoint(point);
        const float distance = -inEye.z;
        if (distance <= m_zNear)
            return point;
        const float drawn = std::max(PostProcessMergeDepth::markOnSurface(distance, m_merged), m_zNear);
        if (m_orthographic)
            inEye.z = -drawn;
        else
            inEye = inEye * (drawn / distance);
        return m_toWorld.transformPoint(inEye);
    }

    Mat4f m_toEye, m_toWorld;
    bool m_orthographic;
    float m_zNear;
    bool m_merged;
};

/// Whether every point of the measurement was taken on the scan that a view shows: what the user measured in the
/// quick view of a scan stays drawn there.
bool isTakenOnlyOn(const Yx::MeasureObject& measurement, const Yx::Object& shown)
{
    const std::vector<Yx::Uuid> scans = measurement.getPointScans();
    const auto onShown = [&shown](const Yx::Uuid& id) { return id == shown.getUuid(); };
    return !scans.empty() && std::ranges::all_of(scans, onShown);
}

} // namespace

int _3MeasureObject::draw3d(Draw3dInfo& info)
{
    updateVisibilityFlgs(info);
    iRender3D* renderer = info.getRenderer3D();
    OglViewer* viewer = OglViewer::of(renderer);
    if (viewer && isHiddenInPartialView(*viewer)) {
        removeAllLabels();
        return Visit::SkipChildren;
    }
    const int children = drawChildren() ? Visit::Continue : Visit::SkipChildren;
    if (!isVisible(info))
        return children;
    const auto camera = cameraOf(info);
    const _3Root* root = viewer ? viewer->getSceneRoot() : nullptr;
    if (!renderer || !camera || !root || renderer->isSelectionFrame())
        return Visit::Continue;
    // Without the material or the texture of whatever came before.
    renderer->applyAppearance(make<_3Appearance>());
    if (!initPositions(*root))
        return Visit::Continue;

    const Geometry geometry = m_geometry;
    const bool allPointsValid =
        std::ranges::all_of(geometry.pointStates, [](MeasureState state) { return state == MeasureState::Valid; });
    std::vector<MeasureState> segmentStates;
    if (const auto measurement = getMeasurement()) {
        const Yx::AllocMain lock;
        segmentStates = measurement->getSegmentStates();
    }

    {
        const ScopedLighting unlit(*renderer, false);
        renderer->loadMatrix(camera->getMatOut());
        const Yx::LengthConverterOnUsage converter(Yx::LengthUsage::Main);
        displayMainLabels(geometry, converter, allPointsValid);
        displaySegmentLabels(geometry, converter, segmentStates);
        drawSpots(*renderer, info, *camera, geometry);
        // So that they show over the points that they were measured on, and only what stands clearly before them
        // hides them.
        Geometry lines = geometry;
        const TowardsTheEye towardsTheEye(*camera, info);
        for (std::vector<Vec3f>* line : {&lines.segments, &lines.horizontalAxis, &lines.verticalAxis})
            towardsTheEye.pull(*line);
        drawAxisLines(*renderer, lines);
        drawSegmentLines(*renderer, lines, allPointsValid, segmentStates);
        if (getVisibleNameFlg())
            drawObjName(info, info.getMatrixStack().top().transformPoint(getBBox().getCenter()));
    }
    renderer->applyAppearance(nullptr);
    return children;
}

int _3MeasureObject::draw3dDone(Draw3dInfo&)
{
    return drawChildren() ? Visit::Continue : Visit::SkipChildren;
}

bool _3MeasureObject::isHiddenInPartialView(const OglViewer& viewer) const
{
    // A finished measurement of the whole model has no place in a view of a part of it, such as one scan.
    const auto measurement = getMeasurement();
    const Yx::AllocMain lock;
    const Yx::Object* folder = measurement ? measurement->getParent() : nullptr;
    if (!folder || !isA<Yx::RootObject>(folder->getParent()) || !measurement->isFinished())
        return false;
    const auto host = Yx::BaseViewer::getViewer(&viewer);
    const Yx::Object* shown = host ? host->getViewObject() : nullptr;
    return shown && !isA<Yx::RootObject>(shown) && !isTakenOnlyOn(*measurement, *shown);
}

void _3MeasureObject::drawSegmentLines(iRender3D& renderer, const Geometry& geometry, bool allPointsValid,
                                       const std::vector<MeasureState>& segmentStates) const
{
    const ScopedMeasureLines lines(renderer, isHighlighted());
    if (allPointsValid) {
        renderer.drawDashedLine(geometry.segments, COLOR_LINE, false, false);
        return;
    }
    for (size_t i = 0; 2 * i + 1 < geometry.segments.size(); ++i) {
        const Vec3f color = i < segmentStates.size() ? getLineColorByState(segmentStates[i]) : COLOR_LINE;
        renderer.drawDashedLine(geometry.segments[2 * i], geometry.segments[2 * i + 1], color, false, false);
    }
}

void _3MeasureObject::drawAxisLines(iRender3D& renderer, const Geometry& geometry) const
{
    const ScopedMeasureLines lines(renderer, isHighlighted());
    if (geometry.showHorizontal)
        renderer.drawDashedLine(geometry.horizontalAxis, COLOR_LINE_AXIS, false, false);
    if (geometry.showVertical)
        renderer.drawDashedLine(geometry.verticalAxis, COLOR_LINE_AXIS, false, false);
}

void _3MeasureObject::drawSpots(iRender3D& renderer, const Draw3dInfo& info, Camera& camera,
                                const Geometry& geometry) const
{
    // At the nearest depth, which the lines drawn later do not pass.
    const RestrictScopeToNearPlane inFront(true);
    const ScopedDepthMode always(renderer, ZBufMode::Always);
    const std::vector<Vec3f> points = getMeasurePoints();
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3f color = i < geometry.pointStates.size() ? getSpotColorByState(geometry.pointStates[i]) : COLOR_SPOT;
        const Vec3f window = camera.fromWorldToClipSpace(points[i], info.getViewSizeX(), info.getViewSizeY());
        if (camera.mapZFromDeviceToCam(window.z) > 0)
            continue;
        const Vec2i centre(int(std::lround(window.x)), int(std::lround(window.y)));
        renderer.drawFilledArc2d(centre, int(RADIUS_SPOT_OUTLINE), {0, 0, 0}, 1, 0, 360);
        renderer.drawFilledArc2d(centre, int(RADIUS_SPOT_FILL), color, 1, 0, 360);
    }
}

bool _3MeasureObject::hit2d(Vec2i pixel, OglViewer* viewer) const
{
    // What the view does not draw cannot be hit there.
    const Draw3dInfo* info = viewer ? viewer->getDraw3dInfo() : nullptr;
    if (!info || !isVisible(*info))
        return false;
    const _3Root* root = viewer->getSceneRoot();
    const auto camera = root ? root->getCamera() : nullptr;
    if (!camera)
        return false;

    const Geometry geometry = m_geometry;
    std::vector<Vec3f> line;
    if (geometry.showHorizontal && geometry.horizontalAxis.size() >= 2)
        line.push_back(geometry.horizontalAxis[1]);
    const std::vector<Vec3f> points = getMeasurePoints();
    line.insert(line.end(), points.begin(), points.end());
    if (geometry.showVertical && geometry.verticalAxis.size() >= 2)
        line.push_back(geometry.verticalAxis[1]);

    std::vector<Vec3f> onScreen;
    const Vec2i size = viewer->getViewSize();
    for (const Vec3f& point : line) {
        const Vec3f window = camera->fromWorldToClipSpace(point, size.x, size.y);
        if (camera->mapZFromDeviceToCam(window.z) <= 0)
            onScreen.push_back(window);
    }
    const Vec3f cursor(float(pixel.x), float(pixel.y), 0);
    for (size_t i = 1; i < onScreen.size(); ++i) {
        if (squaredDistanceToSegment(cursor, onScreen[i - 1], onScreen[i]) <= HitRadiusSquared)
            return true;
    }
    return false;
}

} // namespace Yx3d
