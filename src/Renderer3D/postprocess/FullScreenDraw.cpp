#include "Renderer3D/postprocess/FullScreenDraw.h"

#include "Renderer3D/iRender3D.h"

namespace Yx3d {

FullScreenDraw::~FullScreenDraw()
{
    while (m_unitCount > 0)
        m_renderer.bindTextureStage(--m_unitCount, nullptr);
}

FullScreenDraw& FullScreenDraw::sample(std::string_view sampler, _3Texture* texture)
{
    m_renderer.bindTextureStage(m_unitCount, texture);
    return set(sampler, int(m_unitCount++));
}

} // namespace Yx3d
