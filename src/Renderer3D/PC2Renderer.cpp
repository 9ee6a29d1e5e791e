/*
 * Draws the lists of a visibility pass, a grid either as a quad or as points, and other lists as
 * points from the program's buffer. Calls go from start, through the optional size and matrix
 * settings, to render and finish.
 */
#include "Renderer3D/PC2Renderer.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/PointGridProgram.h"
#include "gl/Gl.h"

namespace Yx3d {

PC2Renderer::PC2Renderer(Draw3dInfo& info, const RenderPointLists& lists, PointRenderingMode mode,
                         const Mat4d<double>& scanTrafo)
    : OctreeRendererBase(mode, info), m_pointLists(lists), m_scanTrafo(scanTrafo),
      m_gridPath(PointGridProgram::isFasterThanPoints() ? GridPath::Quad : GridPath::Points)
{}

void PC2Renderer::start()
{
    beginPass();
    if (!drawsGrid())
        program().setUniform("scanTrafo", m_scanTrafo);
}

void PC2Renderer::render()
{
    // Smoothing would round the squares off, and leave gaps between them.
    glDisable(GL_POINT_SMOOTH);
    for (const auto& points : m_pointLists) {
        if (points.empty())
            continue;
        // The quad path is for grids alone; m_gridPath has no effect on other lists.
        if (drawsGrid() && m_gridPath == GridPath::Quad) {
            program().getGridProgram().drawGrid(getDrawInfo(), points);
        } else {
            program().getBuffer()->setData(points);
            program().draw(*getDrawInfo().getRenderer3D());
        }
    }
}

void PC2Renderer::adaptPC2MultiScanPointCloudPointSizes(float physicalScale, float fixedOffset)
{
    // Starts from the renderer's size, so repeated calls do not add up. A fixed size of 3 with
    // offset 1 gives 4, while 0 stays 0.
    const PointSize size = PointRenderingShaderProgram::determinePointSize(*getDrawInfo().getRenderer3D());
    program().setPointSize({size.physical * physicalScale, size.fixed != 0 ? size.fixed + fixedOffset : 0});
}

} // namespace Yx3d
