/*
 * Hands the textures of one full-screen draw consecutive units from 0, and unbinds them when the
 * draw object dies.
 */
#include "Renderer3D/postprocess/FullScreenDraw.h"

#include "Renderer3D/iRender3D.h"
#include "gl/Gl.h"

namespace Yx3d {

FullScreenDraw::~FullScreenDraw()
{
    // The name is 0 unless sampleLinearly ran, and OpenGL ignores a 0 here.
    glDeleteSamplers(1, &m_linearSampler);
    while (m_unitCount > 0)
        m_renderer.bindTextureStage(--m_unitCount, nullptr);
}

FullScreenDraw& FullScreenDraw::sample(std::string_view sampler, _3Texture* texture)
{
    m_renderer.bindTextureStage(m_unitCount, texture);
    return set(sampler, int(m_unitCount++));
}

FullScreenDraw& FullScreenDraw::sampleLinearly(std::string_view sampler, _3Texture* texture)
{
    glGenSamplers(1, &m_linearSampler);
    glSamplerParameteri(m_linearSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    for (const GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T})
        glSamplerParameteri(m_linearSampler, axis, GL_CLAMP_TO_EDGE);
    // Bound before `sample`, which moves m_unitCount on; otherwise the sampler would land on the
    // next texture's unit.
    glBindSampler(m_unitCount, m_linearSampler);
    return sample(sampler, texture);
}

} // namespace Yx3d
