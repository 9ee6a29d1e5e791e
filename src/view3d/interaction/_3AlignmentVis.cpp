/*
 * Draws the picked points and the axes of a coordinate system over the scene, in the root's frame.
 * The axes come first, solid and then dashed, and the points go on top of them. Since the depth
 * test is set to let everything pass, the order of drawing decides what covers what.
 */
#include "view3d/interaction/_3AlignmentVis.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderModes.h"
#include "Renderer3D/iRender3D.h"
#include "gl/Gl.h"

namespace Yx3d {
namespace {

/// Eight pixels drawn, eight left out.
constexpr int Dashed = 0xFF00FF;
constexpr float LineWidth = 5, RimSize = 15, DotSize = 7.5f;
constexpr Vec4f AxisColors[] = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}};
constexpr Vec4f RimColor{0, 0, 0, 0.5f}, DotColor{1, 1, 0, 0.8f};

void vertex(const Vec3d<double>& point)
{
    // Coordinates stay in double precision up to here and are narrowed only for GL.
    glVertex3f(float(point.x), float(point.y), float(point.z));
}

void drawAxes(iRender3D& renderer, const Vec3d<double>& origin, const std::array<Vec3d<double>, 3>& axes, double sign)
{
    for (size_t i = 0; i < 3; ++i) {
        const Vec4f& color = AxisColors[i];
        // Colour and line width have to be set outside glBegin and glEnd; red, green and blue
        // stand for the first, second and third axis.
        renderer.setColor(color.x, color.y, color.z, color.w);
        glBegin(GL_LINES);
        vertex(origin);
        vertex(origin + axes[i] * sign);
        glEnd();
    }
}

} // namespace

double _3AlignmentVis::axisLength() const
{
    // Only the points in use count: with two points, the third one's default value has no
    // influence. If all points coincide, the length is 0 and the axes shrink to nothing.
    double length = 0;
    for (size_t i = 1; i < m_numPoints; ++i)
        length = std::max(length, (m_points[i] - m_points[0]).length());
    return length;
}

int _3AlignmentVis::draw3d(Draw3dInfo& info)
{
    if (!isVisible(info))
        return 0;
    iRender3D& renderer = *info.getRenderer3D();
    renderer.loadMatrix(info.getMatrixStack().top());
    renderer.setLighting(false);
    // Read before it is changed, to be put back at the end; the other states return to fixed
    // values.
    const int depthMode = renderer.getDepthStencilState();
    renderer.applyDepthStencilState(ZBufMode::Always);
    // Drawn over everything, but not into the depths: the next pick would take the axes for a surface.
    renderer.applyDepthStencilState(ZBufMode::NoWrite);
    renderer.setBlending(MixMode::Alpha);

    const double length = axisLength();
    // The cross product is as long as the other two axes only while these are perpendicular to
    // each other.
    const std::array<Vec3d<double>, 3> axes{m_xAxis * length, m_yAxis * length, m_xAxis.cross(m_yAxis) * length};
    renderer.setLineWidth(LineWidth, false, SolidLine);
    drawAxes(renderer, m_points[0], axes, 1);
    renderer.setLineWidth(LineWidth, false, Dashed);
    drawAxes(renderer, m_points[0], axes, -1);

    // All rims are drawn before the first dot, so a neighbour's rim never covers a dot. Sizes 15
    // and 7.5 leave a dark ring of 3.75 around the yellow.
    for (const auto& [size, color] : {std::pair{RimSize, RimColor}, std::pair{DotSize, DotColor}}) {
        renderer.setPointSize(size, true);
        renderer.setColor(color.x, color.y, color.z, color.w);
        for (size_t i = 0; i < m_numPoints; ++i) {
            glBegin(GL_POINTS);
            vertex(m_points[i]);
            glEnd();
        }
    }

    renderer.setPointSize(1, false);
    renderer.setLineWidth(1, false, SolidLine);
    renderer.applyDepthStencilState(depthMode);
    renderer.setBlending(MixMode::Copy);
    return 0;
}

} // namespace Yx3d
