/*
 * Holds what a point renderer needs around its passes: the shader program for its mode, the saved
 * GL state and the tint.
 */
#include "Renderer3D/OctreeRendererBase.h"

#include "Renderer3D/Draw3dInfo.h"

namespace Yx3d {

OctreeRendererBase::OctreeRendererBase(PointRenderingMode mode, Draw3dInfo& info)
    : m_drawInfo(info), m_program(info.getRenderer3D()->getPointRenderingShaderProgram(mode))
{}

void OctreeRendererBase::beginPass()
{
    // A second call before endPass must not save again, or the pass's own state would replace the
    // caller's.
    if (!m_attribGuard)
        m_attribGuard.emplace(*m_drawInfo.getRenderer3D());
    m_program->setInitialUniformParameters(m_drawInfo);
}

void OctreeRendererBase::setUniqueColor(Rgb8 color)
{
    m_uniqueColor = color;
    m_program->setColorCast({color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1});
}

void OctreeRendererBase::resetUniqueColor()
{
    m_uniqueColor.reset();
    m_program->setColorCast({});
}

} // namespace Yx3d
