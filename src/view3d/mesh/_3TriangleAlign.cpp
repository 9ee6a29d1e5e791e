/*
 * Draws the picked points as markers and, from three points on, a translucent face with its
 * outline, all on top of the scene. draw3d sets up the render state, sends the points in immediate
 * mode and puts depth, blending and sizes back for the nodes that follow.
 */
#include "view3d/mesh/_3TriangleAlign.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderModes.h"
#include "Renderer3D/iRender3D.h"
#include "gl/Gl.h"

namespace Yx3d {
namespace {

constexpr Vec4f FaceColor{0, 0.3f, 0.5f, 0.3f}, OutlineColor{1, 1, 0, 0.7f}, RimColor{0, 0, 0, 0.5f},
    DotColor{1, 1, 0, 0.8f};
// A dot covers the middle half of its rim, which leaves a dark ring (15 − 7.5) / 2 = 3.75 wide.
constexpr float OutlineWidth = 2, RimSize = 15, DotSize = 7.5f;

void setColor(iRender3D& renderer, const Vec4f& color)
{
    renderer.setColor(color.x, color.y, color.z, color.w);
}

void vertex(const Vec3f& point)
{
    glVertex3f(point.x, point.y, point.z);
}

} // namespace

_3Object* _3TriangleAlign::matchPickResult(_3Object* picked, unsigned)
{
    return picked == this ? this : nullptr;
}

int _3TriangleAlign::draw3d(Draw3dInfo& info)
{
    if (!isVisible(info))
        return 0;
    iRender3D& renderer = *info.getRenderer3D();
    renderer.loadMatrix(info.getMatrixStack().top());
    renderer.setLighting(false);
    // Remembered because the depth state goes back to what it was, whereas blending, line width
    // and point size return to fixed values.
    const int depthMode = renderer.getDepthStencilState();
    // Every fragment passes the depth test, so the triangle shows even behind other geometry.
    renderer.applyDepthStencilState(ZBufMode::Always);
    renderer.setBlending(MixMode::Alpha);

    // Face and outline use the first three points; further ones get a marker only.
    if (m_triangle.size() >= 3) {
        setColor(renderer, FaceColor);
        glBegin(GL_TRIANGLES);
        for (size_t i = 0; i < 3; ++i)
            vertex(m_triangle[i]);
        glEnd();
        setColor(renderer, OutlineColor);
        renderer.setLineWidth(OutlineWidth);
        glBegin(GL_LINE_STRIP);
        // The first corner comes again at the end to close the strip: 0–1, 1–2, 2–0.
        for (size_t i : {0, 1, 2, 0})
            vertex(m_triangle[i]);
        glEnd();
    }
    // All rims are drawn before the first dot, so the rim of one point cannot cover the dot of a
    // close neighbour.
    for (const auto& [size, color] : {std::pair{RimSize, RimColor}, std::pair{DotSize, DotColor}}) {
        renderer.setPointSize(size, true);
        setColor(renderer, color);
        glBegin(GL_POINTS);
        for (const Vec3f& point : m_triangle)
            vertex(point);
        glEnd();
    }

    renderer.setPointSize(1, false);
    renderer.setLineWidth(1);
    renderer.applyDepthStencilState(depthMode);
    renderer.setBlending(MixMode::Copy);
    return 0;
}

} // namespace Yx3d
