/*
 * Draws a polyline or loose segments whose points other threads may replace at any time. Points
 * come from a changed Polygon attribute or from setLines and land in m_path, which is read and
 * written under m_pathLock. draw3d takes one copy of the path and passes it to the helpers, so
 * points, coordinate flag and line mode stay consistent through the frame. The bounding box is
 * cached in the same path and filled on demand, while the style lies outside that lock.
 */
#include "view3d/shapes/_3Line.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "model/AllocMain.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/ShapeDrawing.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

// The patterns share no bit and together give 0xFFFF, so strokes with Gaps fill just what strokes
// with Dashes leave open.
constexpr int Dashes = 0x00FF, Gaps = 0xFF00;
constexpr Vec3f Black{0, 0, 0};

Vec3f colorOf(const _3Appearance* appearance)
{
    const _3Material* material = appearance ? appearance->getMaterial() : nullptr;
    return material ? material->getDiffuseColor() : Black;
}

// Measures the straight distance to the eye, not the depth, so the result is never less than the
// depth: (3, 0, -4) in eye space gives 5, not 4. Without points it is 0.
float farthestFromEye(std::span<const Vec3f> points, const Mat4f& toEye)
{
    float distance = 0;
    for (const Vec3f& point : points)
        distance = std::max(distance, toEye.transformPoint(point).length());
    return distance;
}

Vec3f toWorld(const _3Object& node, const Vec3f& point)
{
    const Yx::Object* parent = node.getParent();
    const _3Root* root = node.find3Root();
    if (!parent)
        return point;
    return Vec3f(parent->calcTrafoTo(root ? root->getParent() : nullptr).transformPoint(Vec3d<double>(point)));
}

/// The main scene's camera for a child of the secondary scene's root; else null.
SmartPtr<Camera> borrowedCameraOf(const _3Object& node, const iRender3D& renderer)
{
    const OglViewer* viewer = OglViewer::of(&renderer);
    const _3Root* secondary = viewer ? viewer->getSecondarySceneRoot() : nullptr;
    // Testing `secondary` first keeps a node without a parent from matching a missing root, as
    // both would be null. Only a direct child qualifies.
    return secondary && secondary == node.getParent() ? viewer->getSceneRoot()->getCamera() : nullptr;
}

} // namespace

Yx::ExecReturn _3LineAttrContainer::changedNotify(const Yx::Notification& change)
{
    if (change.container != this || change.token != Polygon)
        return Base::changedNotify(change);

    const Yx::AllocMain lock;
    const Yx::Polygon3d polygon = getPolygon();
    _3Line::Path path;
    // All nodes share this one vector. As the Path is new, setPath also puts the line mode back to
    // Strip, clears the window flag and empties the cached box.
    path.points = std::make_shared<const std::vector<Vec3f>>(polygon.begin(), polygon.end());
    for (const auto& node : extractSharedObjects()) {
        if (auto* line = dynamicCast<_3Line>(node.get()))
            line->setPath(path);
    }
    updateViews(true);
    return Yx::ExecReturn::Done;
}

void _3Line::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (const auto* original = dynamicCast<_3Line>(source)) {
        // Shares the original's point vector, which works because a published vector is replaced
        // as a whole and never edited.
        m_path = original->getPath();
        m_style = original->m_style;
    } else if (!source && !data()) {
        setData(makeGeoContainer(make<_3AttrContainer>(), nullptr, _3Appearance::withColor({0, 255, 0})));
    }
}

_3Line::Path _3Line::getPath() const
{
    const std::scoped_lock lock(m_pathLock);
    return m_path;
}

void _3Line::setPath(Path path)
{
    const std::scoped_lock lock(m_pathLock);
    // The old path leaves in the parameter, which outlives the lock, so its points are not freed
    // while the spin lock is held.
    std::swap(m_path, path);
}

void _3Line::setLines(std::vector<Vec3f> points, bool inWindowCoords)
{
    // Allocated before the lock is taken, and declared before it so that the swapped-out points
    // are released after unlocking.
    Points shared = std::make_shared<const std::vector<Vec3f>>(std::move(points));
    const std::scoped_lock lock(m_pathLock);
    m_path.points.swap(shared);
    m_path.inWindowCoords = inWindowCoords;
}

void _3Line::forceNewTess()
{
    const std::scoped_lock lock(m_pathLock);
    m_path.box.clear();
}

void _3Line::setLineMode(int mode)
{
    const std::scoped_lock lock(m_pathLock);
    // Replaces all bits, so the Stippled bit from setDrawBiColoredLine is lost unless `mode`
    // carries it.
    m_path.lineMode = mode;
}

void _3Line::setDrawBiColoredLine(bool biColored)
{
    m_style.drawBiColored = biColored;
    const std::scoped_lock lock(m_pathLock);
    m_path.lineMode |= LineFlag::Stippled;
}

void _3Line::enableDescription(const String& description, bool enabled)
{
    m_style.description = description;
    enableDescription(enabled);
}

Yx::Box _3Line::getBBox() const
{
    const std::scoped_lock lock(m_pathLock);
    if (m_path.points->empty())
        return Base::getBBox();
    // Computed once, then kept: new points from setLines do not show here until forceNewTess has
    // cleared the box.
    if (m_path.box.isEmpty()) {
        for (const Vec3f& point : *m_path.points)
            m_path.box.add(point);
    }
    return m_path.box;
}

int _3Line::draw3d(Draw3dInfo& info)
{
    updateVisibilityFlgs(info);
    const iRender3D* renderer = info.getRenderer3D();
    if (!renderer)
        return Visit::Continue;

    const Path path = getPath();
    if (isVisible(info)) {
        const auto borrowed = borrowedCameraOf(*this, *renderer);
        const auto camera = borrowed ? borrowed : cameraOf(info);
        if (!camera)
            return Visit::Continue;
        // A borrowed camera belongs to another scene than the matrix stack, so the matrix to the
        // eye must come from the same camera.
        drawPath(info, path, *camera, borrowed ? camera->getMatOut() : info.getMatrixStack().top());
    }
    // The test for points protects drawDescription, which reads points[0] unconditionally.
    if (isDescriptionEnabled() && !path.points->empty())
        drawDescription(info, path);
    return childrenVisit(*this);
}

void _3Line::drawPath(Draw3dInfo& info, const Path& path, Camera& camera, const Mat4f& toEye)
{
    const std::vector<Vec3f>& points = *path.points;
    std::optional<EnsureCameraFrustum> depthRange;
    // If the farthest point is 12 away, the far plane goes to 12.5. The margin also keeps far
    // beyond near when the distance is 0. The optional lives until the function ends, so the range
    // covers the name too.
    if (isDrawingForced() && !path.inWindowCoords)
        depthRange.emplace(&camera, 0.01f, farthestFromEye(points, toEye) + 0.5f);
    visualizeSelection(toEye * camera.getMatIn(), info);
    if (points.empty())
        return;

    iRender3D& renderer = *info.getRenderer3D();
    std::optional<PixelSpace> pixels;
    if (path.inWindowCoords)
        pixels.emplace(renderer);
    else
        renderer.loadMatrix(toEye);
    const ScopedLighting unlit(renderer, false);

    renderer.applyAppearance(getAppearance());
    drawStrokes(renderer, path, colorOf(appearanceToDraw(*this, info)));
    if (showsName(*this, info))
        drawObjName(info, toEye.transformPoint(points[points.size() / 2]));
    renderer.applyAppearance(nullptr);
}

void _3Line::drawStrokes(iRender3D& renderer, const Path& path, const Vec3f& color) const
{
    const auto stroke = [&](int pattern, const Vec3f& rgb) {
        renderer.setLineWidth(m_style.width, false, pattern);
        renderer.drawLines(*path.points, rgb, path.lineMode);
    };
    const bool dashed = path.lineMode & LineFlag::Stippled;
    // Needs both flags: a two-coloured line whose Stippled bit is gone is drawn once, solid.
    if (dashed && m_style.drawBiColored)
        stroke(Gaps, Black);
    stroke(dashed ? Dashes : SolidLine, color);
    renderer.setLineWidth(1);
}

void _3Line::drawDescription(Draw3dInfo& info, const Path& path) const
{
    const std::vector<Vec3f>& points = *path.points;
    // A single point is its own middle; (0, 0, 0) and (10, 4, 0) give (5, 2, 0). Further points do
    // not matter.
    Vec3f middle = points.size() > 1 ? (points[0] + points[1]) / 2 : points[0];
    if (!path.inWindowCoords) {
        const auto camera = cameraOf(info);
        if (!camera)
            return;
        // The result is used as pixels below, which is why the view size goes in.
        middle = camera->fromWorldToClipSpace(toWorld(*this, middle), info.getViewSizeX(), info.getViewSizeY());
    }

    iRender3D& renderer = *info.getRenderer3D();
    if (const auto context = _3Models::context())
        renderer.set2DFont(context->get2DFont(FontId::Plain));
    const std::string text = getDescription().stringAnsi();
    const Rect extent = renderer.get2DFont() ? renderer.get2DFont()->getTextExtent(text) : Rect();
    // Centres the text: an extent 40 wide and 12 high about (100, 50) starts at (80, 44).
    const Vec2i start(int(std::lround(middle.x - float(extent.width()) / 2)),
                      int(std::lround(middle.y - float(extent.top - extent.bottom) / 2)));
    renderer.drawTextAtPixel(text, start, colorOf(getAppearance()));
}

} // namespace Yx3d
