/*
 * Draws lines, boxes, quads, arcs and bands in OpenGL's immediate mode. The shapes in model space
 * draw nothing in a selection frame, while the flat ones do not check for it. The arcs and bands
 * set up pixel space themselves; the flat rectangle, polyline and textured quad use whatever
 * matrices are current. pushPickMatrices and popPickMatrices switch to pixel coordinates and back
 * and have to be called in pairs. State is set before a GlPrimitive opens, because OpenGL accepts
 * little but vertex data between glBegin and glEnd.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/GlScopes.h"
#include "Renderer3D/RenderScopes.h"

namespace Yx3d {
namespace {

void color(const Vec3f& rgb, float alpha)
{
    glColor4f(rgb.x, rgb.y, rgb.z, alpha);
}

// Angles start straight up and grow towards the right: 0 gives (x, y + radius) and 90 gives (x +
// radius, y). Every arc, wedge and band here shares this convention.
void arcVertex(Vec2i center, int radius, int degrees)
{
    const double angle = toRadians(double(degrees));
    glVertex2f(float(center.x + radius * std::sin(angle)), float(center.y + radius * std::cos(angle)));
}

std::vector<Vec3f> edgesOfBox(const Vec3f& minCorner, const Vec3f& maxCorner)
{
    // Bit i of a corner's number chooses the upper bound on axis i.
    const auto corner = [&](int bits) {
        return Vec3f((bits & 1 ? maxCorner : minCorner).x, (bits & 2 ? maxCorner : minCorner).y,
                     (bits & 4 ? maxCorner : minCorner).z);
    };
    std::vector<Vec3f> ends;
    // Each of the 12 edges is written once, from the end whose axis bit is clear. Corner 1 with
    // axis bit 2, for example, gives the edge from 1 to 3. The result is 24 points, two per
    // segment.
    for (int from = 0; from < 8; ++from)
        for (const int axisBit : {1, 2, 4})
            if (!(from & axisBit))
                ends.insert(ends.end(), {corner(from), corner(from | axisBit)});
    return ends;
}

/// The part of each axis that spans both the origin and the box.
std::array<Vec3f, 6> axesOfBox(const Vec3f& minCorner, const Vec3f& maxCorner)
{
    std::array<Vec3f, 6> ends;
    for (size_t axis = 0; axis < 3; ++axis) {
        const float low = minCorner[axis], high = maxCorner[axis];
        // Bounds of -2 and 5 give a segment from -2 to 5. Bounds of 1 and 4 give 0 to 4, and -6
        // and -1 give 0 to -6, so a box on one side of the origin is reached at its far bound. The
        // components not set here rely on Vec3f starting at zero.
        const bool straddlesOrigin = low * high < 0;
        ends[2 * axis][axis] = straddlesOrigin ? low : 0;
        ends[2 * axis + 1][axis] = straddlesOrigin || std::abs(high) >= std::abs(low) ? high : low;
    }
    return ends;
}

} // namespace

// Common entry check of both drawLines3d overloads; false means that nothing may be drawn.
// Stippling is switched on or off on each successful call, so a dashed line does not affect the
// next one.
bool GLRender3D::prepareLines(std::span<const Vec3f> points, int flags)
{
    if (isSelectionFrame() || points.empty())
        return false;
    m_state.set(GlState::LineStipple, flags & LineFlag::Stippled);
    return true;
}

void GLRender3D::drawLines3d(std::span<const Vec3f> points, const Vec4f& rgba, int flags)
{
    if (!prepareLines(points, flags))
        return;
    glColor4fv(rgba.data());
    const GlPrimitive lines(flags & LineFlag::Strip ? GL_LINE_STRIP : GL_LINES);
    for (const Vec3f& point : points)
        glVertex3fv(point.data());
}

void GLRender3D::drawLines3d(std::span<const Vec3f> points, std::span<const Vec4f> colors, int flags)
{
    const bool strip = flags & LineFlag::Strip;
    // A strip needs one colour per point and is otherwise not drawn at all.
    if (!prepareLines(points, flags) || (strip && colors.size() != points.size()))
        return;
    const size_t pointsPerColor = strip ? 1 : 2;
    const GlPrimitive lines(strip ? GL_LINE_STRIP : GL_LINES);
    // For separate segments one colour serves two points, and points beyond the colours are
    // dropped: 6 points with 2 colours draw 4 points.
    for (size_t i = 0; i < std::min(points.size(), colors.size() * pointsPerColor); ++i) {
        glColor4fv(colors[i / pointsPerColor].data());
        glVertex3fv(points[i].data());
    }
}

void GLRender3D::drawBoxWithAxes(const Vec3f& minCorner, const Vec3f& maxCorner)
{
    if (isSelectionFrame())
        return;
    const auto edges = edgesOfBox(minCorner, maxCorner);
    drawLines(edges, {0, 0, 0});
    {
        // The white lines lie exactly as deep as the black ones.
        const ScopedDepthMode overBlack(*this,
                                        m_depthMode == ZBufMode::Less ? ZBufMode::LessEqualNoWrite : m_depthMode);
        drawLines(edges, {1, 1, 1});
    }

    // One colour per segment, in the order in which axesOfBox returns the axes: x, y, z.
    constexpr std::array<Vec4f, 3> AxisColors{{{1, 0, 0, 1}, {0, 0.7f, 0, 1}, {0, 0.7f, 1, 1}}};
    m_state.setLineWidth(2);
    drawLines3d(axesOfBox(minCorner, maxCorner), AxisColors, LineFlag::Segments);
    // The width goes back to 1, not to what it was before the call.
    m_state.setLineWidth(1);
}

void GLRender3D::drawFilledQuad3d(const std::array<Vec3f, 4>& corners, const Vec3f& rgb, float alpha)
{
    if (isSelectionFrame())
        return;
    color(rgb, alpha);
    const GlPrimitive quad(GL_QUADS);
    for (const Vec3f& corner : corners)
        glVertex3fv(corner.data());
}

void GLRender3D::drawTexturedQuad3d(const std::array<Vec3f, 4>& corners, const std::array<Vec2f, 4>& texCoords)
{
    if (isSelectionFrame())
        return;
    const GlPrimitive quad(GL_QUADS);
    for (size_t i = 0; i < corners.size(); ++i) {
        glTexCoord2fv(texCoords[i].data());
        glVertex3fv(corners[i].data());
    }
}

void GLRender3D::pushPickMatrices()
{
    // Flat shapes may be wound either way. The mirrored right-hand roll bar, for one, is wound
    // opposite to the left one, so culling could drop one of them.
    m_state.set(GlState::CullFace, false);
    const auto camera = m_info ? m_info->getCamera() : nullptr;
    const Vec2f size(viewSize());

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // While picking, the pick matrix stands leftmost and so acts last, on coordinates already
    // mapped from pixels.
    loadMatrix(camera && camera->isPicking() ? camera->getPickMatrix() : Mat4f());
    // Together with the scaling this maps pixels to the range from -1 to 1: in a view 800 wide, 0
    // becomes -1, 400 becomes 0 and 800 becomes 1.
    glTranslatef(-1, -1, 0);
    glScalef(2 / size.x, 2 / size.y, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void GLRender3D::popPickMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // The model-view matrix is popped last so that it stays the current one; drawText3d, for
    // example, pushes and moves whichever matrix is current.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Culling follows the option again, not the state found by pushPickMatrices.
    cullByOption();
}

Vec2i GLRender3D::viewSize() const
{
    // The 1 x 1 fallback keeps divisions by the view size, as in pushPickMatrices, from dividing
    // by zero.
    return m_info ? m_info->getViewSize() : Vec2i(1, 1);
}

void GLRender3D::drawFilledRect2d(const Rect& rect, const Vec3f& rgb, float alpha)
{
    color(rgb, alpha);
    glRecti(rect.left, rect.bottom, rect.right, rect.top);
}

void GLRender3D::drawPolyline2d(std::span<const Vec2i> points, const Vec3f& rgb, float alpha)
{
    // Always lets each pixel pass but also writes depth, as applyDepthMode shows.
    const ScopedDepthMode onTop(*this, ZBufMode::Always);
    const GlPrimitive strip(GL_LINE_STRIP);
    color(rgb, alpha);
    for (const Vec2i& point : points)
        glVertex2iv(point.data());
    // Leaves an opaque colour behind for whatever is drawn next without setting its own.
    color(rgb, 1);
}

void GLRender3D::drawTexturedQuad2d(const std::array<Vec2f, 4>& corners, const std::array<Vec2f, 4>& texCoords)
{
    const GlPrimitive quad(GL_QUADS);
    for (size_t i = 0; i < corners.size(); ++i) {
        glTexCoord2fv(texCoords[i].data());
        glVertex2fv(corners[i].data());
    }
}

void GLRender3D::drawFilledArc2d(Vec2i center, int radius, const Vec3f& rgb, float alpha, int startDeg, int endDeg)
{
    const PixelSpace pixels(*this);
    const GlPrimitive fan(GL_TRIANGLE_FAN);
    color(rgb, alpha);
    glVertex2iv(center.data());
    // The end is included, so 0 to 360 repeats the first rim point and closes the disc. Equal
    // angles give a single rim point and thus no area.
    for (int degrees = startDeg; degrees <= endDeg; ++degrees)
        arcVertex(center, radius, degrees);
}

void GLRender3D::drawArc2d(Vec2i center, int radius, const Vec3f& rgb, float alpha, int startDeg, int endDeg)
{
    const PixelSpace pixels(*this);
    // The loop joins the last point to the first, so an arc from 0 to 90 also gets its chord.
    const GlPrimitive loop(GL_LINE_LOOP);
    color(rgb, alpha);
    for (int degrees = startDeg; degrees <= endDeg; ++degrees)
        arcVertex(center, radius, degrees);
}

void GLRender3D::drawArcBand2d(Vec2i center, int innerRadius, int outerRadius, const Vec3f& innerRgb,
                               const Vec3f& outerRgb, float alpha, int startDeg, int endDeg)
{
    const PixelSpace pixels(*this);
    const GlPrimitive band(GL_TRIANGLE_STRIP);
    // Inner and outer points alternate, so each degree adds two triangles to the strip.
    for (int degrees = startDeg; degrees <= endDeg; ++degrees) {
        color(innerRgb, alpha);
        arcVertex(center, innerRadius, degrees);
        color(outerRgb, alpha);
        arcVertex(center, outerRadius, degrees);
    }
}

} // namespace Yx3d
