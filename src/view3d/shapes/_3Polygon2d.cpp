/*
 * Turns a list of pixels into an outline or a filled area, and tests pixels against the area's
 * convex hull. The mode has to be set before setPolygon, since it picks the builder: one fills the
 * geometry container and the hull, the other feeds a separate line object. Drawing goes by the
 * mode of the moment, so a change of mode alone shows what was last built for it. The point list
 * is shared by both modes, but hull and area outlive a switch to lines.
 */
#include "view3d/shapes/_3Polygon2d.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "geometry/EarCutTriangulation.h"
#include "storage/Image.h"
#include "view3d/camera/Camera.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3Line.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
namespace {

using Points = _3Polygon2d::Points;
using Point = Points::value_type;

constexpr Vec3f LineColor{1, 1, 0};
constexpr float FarPlane = 1;

/// Positive when c lies to the left of the line from a to b, and 0 on it.
double computePtRelation(const Point& a, const Point& b, const Point& c)
{
    // This is twice the signed area of the triangle: a (0, 0), b (2, 0) and c (0, 1) give 1 * 2 -
    // 0 * 0 = 2.
    return (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x);
}

// Adds up the signed triangles that fan out from the first point. Parts outside a concave polygon
// cancel, so the sign holds there too. For (0, 0), (0, 1), (1, 0) the sum is -1, which is
// clockwise.
bool runsClockwise(const Points& polygon)
{
    double doubleArea = 0;
    for (size_t i = 2; i < polygon.size(); ++i)
        doubleArea += computePtRelation(polygon[0], polygon[i - 1], polygon[i]);
    return doubleArea < 0;
}

/// A Graham scan. Points in the middle of an edge stay, except on the two edges at the lowest point.
Points createConvexHull(Points points)
{
    // The lowest point, and the leftmost of several, is a corner of the hull. The list must not be
    // empty, which setPolygon's minimum of three ensures.
    const Point pivot = std::ranges::min(points, {}, [](const Point& p) { return std::pair(p.y, p.x); });
    // Every copy of the pivot has to go: its relation to any other point is 0, which would upset
    // the sorting by angle.
    std::erase(points, pivot);
    // Stable, because rounding can make the order inconsistent, which that sort survives.
    std::ranges::stable_sort(points, [&](const Point& a, const Point& b) {
        // All other points lie within a half turn around the pivot, so the side alone orders them
        // counter-clockwise. On one ray the nearer comes first.
        const double side = computePtRelation(pivot, a, b);
        return side != 0 ? side > 0 : (a - pivot).length() < (b - pivot).length();
    });

    Points hull{pivot};
    for (size_t i = 0; i < points.size(); ++i) {
        // Only the last, farthest point of a ray is kept: with the pivot at (0, 0), (1, 0) is
        // dropped in favour of (2, 0). This also removes repeated points.
        if (i + 1 < points.size() && computePtRelation(pivot, points[i], points[i + 1]) == 0)
            continue;
        // A right turn means that the last point lies inside the hull. The pivot and the first
        // point after it are never popped.
        while (hull.size() > 2 && computePtRelation(hull[hull.size() - 2], hull.back(), points[i]) < 0)
            hull.pop_back();
        hull.push_back(points[i]);
    }
    // Points that all lie on one line leave just the pivot and the farthest one, which enclose
    // nothing.
    return hull.size() < 3 ? Points() : hull;
}

template <class T>
std::vector<Vec3d<T>> atDepth(const Points& points, T depth)
{
    std::vector<Vec3d<T>> placed;
    for (const Point& point : points)
        placed.emplace_back(T(point.x), T(point.y), depth);
    return placed;
}

SmartPtr<_3Appearance> makeFill(Rgba8 color)
{
    const auto texels = make<Yx::Image>(2, 2);
    texels->fill(color);
    const auto texture = make<_3Texture>();
    // REPLACE takes the texel as it is, so neither the material's colour nor lighting tints the
    // fill.
    texture->setRGBFunction(0, TextureSettings::REPLACE, TextureSettings::TEXTURE_COLOR,
                            TextureSettings::PRIMARY_COLOR);
    texture->setALPHAFunction(0, TextureSettings::REPLACE, TextureSettings::TEXTURE_ALPHA,
                              TextureSettings::PRIMARY_COLOR);
    texture->setImage(texels, TextureFlag::NoMipmaps);

    auto appearance = make<_3Appearance>();
    appearance->setMixMode(MixMode::Alpha);
    appearance->setTexture(texture);
    return appearance;
}

SmartPtr<OglViewer> activeView()
{
    return OglViewer::of(Yx::BaseViewer::getActiveViewer());
}

} // namespace

_3Polygon2d::_3Polygon2d() = default;

_3Polygon2d::~_3Polygon2d() = default;

void _3Polygon2d::setPolygon(Points points, double depth, Rgba8 color)
{
    const bool closed = m_mode == CLOSED_POLYGON;
    // On this return the earlier polygon, hull and shape all stay in place.
    if (points.size() < (closed ? 3 : 2))
        return;
    m_polygon = std::move(points);
    if (closed)
        createClosedPolygon(depth, color);
    else
        createLines();
}

void _3Polygon2d::createClosedPolygon(double depth, Rgba8 color)
{
    // The hull sorts for itself; the reversal serves the area and the readers of getPolygon.
    if (runsClockwise(m_polygon))
        std::ranges::reverse(m_polygon);
    m_convexHull = createConvexHull(m_polygon);

    // The hull is set by now, so containsConvexHullPolyPt also works for a node without a
    // container.
    _3GeoContainer* container = getGeoContainer();
    if (!container)
        return;
    MeshArrays area;
    area.vertices = atDepth(m_polygon, float(depth));
    // Triangulated in double precision. The indices fit the float vertices because both lists keep
    // the order of m_polygon.
    area.indices = Yx::EarCutTriangulation(atDepth(m_polygon, 0.0)).getIndices();
    const auto geometry = area.toGeometry();
    geometry->setTexCoordBuffer(_3BufferItem::from(stretchOverUnitSquare(area.vertices)), 0);
    container->setGeometry(geometry);
    if (!container->getAppearance())
        container->setAppearance(makeFill(color));
}

void _3Polygon2d::createLines()
{
    if (!m_line) {
        m_line = make<_3Line>();
        m_line->setVisible(true);
        m_line->getAppearance()->getMaterial()->setDiffuseColor(LineColor);
        // The line lies on the far plane, where a depth test would let the scene cover it.
        m_line->getAppearance()->setZBufMode(ZBufMode::Off);
    }
    m_line->setLines(atDepth(m_polygon, FarPlane), true);
}

bool _3Polygon2d::containsConvexHullPolyPt(Vec2i pixel) const
{
    const auto view = activeView();
    if (!view)
        return false;
    // Turns the y axis over: in a view 600 pixels high, a pixel at y 10 becomes 590.
    const Point point(pixel.x, view->getViewSizeY() - pixel.y);
    for (size_t i = 0; i < m_convexHull.size(); ++i) {
        // Being on or to the right of one edge is enough to be outside, as the hull is convex and
        // runs counter-clockwise. The remainder closes the last edge to the first point.
        if (computePtRelation(m_convexHull[i], m_convexHull[(i + 1) % m_convexHull.size()], point) <= 0)
            return false;
    }
    return true;
}

int _3Polygon2d::draw3d(Draw3dInfo& info)
{
    if (!isVisible(info))
        return Visit::Continue;
    if (m_mode == CLOSED_POLYGON) {
        iRender3D& renderer = *info.getRenderer3D();
        const PixelSpace pixels(renderer);
        renderer.applyAppearance(getAppearance());
        renderer.drawObject(*this);
    } else if (m_line) {
        m_line->draw3d(info);
    }
    return Visit::Continue;
}

Yx::Box _3Polygon2d::getBBox() const
{
    // If any link from the geometry to the camera is missing, the box is empty.
    const _3Geometry* geometry = getGeometry();
    const auto view = geometry && geometry->getVertexBuffer() ? activeView() : nullptr;
    const _3Root* root = view ? view->getSceneRoot() : nullptr;
    const auto camera = root ? root->getCamera() : nullptr;
    if (!camera)
        return {};

    Yx::Box box;
    const Vec2i size = view->getViewSize();
    for (const Vec3f& vertex : geometry->getVertexBuffer()->getElements<Vec3f>()) {
        const Vec2i pixel(int(std::lround(vertex.x)), int(std::lround(vertex.y)));
        // The camera looks along negative z, so its near plane lies at minus the near distance.
        box.add(Vec3f(camera->fromClipSpaceToWorld(pixel, -camera->getZNear(), size.x, size.y)));
    }
    return box;
}

} // namespace Yx3d
