/*
 * Creates render targets, registers them and keeps the stack of those in use. Binding resizes a
 * target if needed, pushes it and binds its framebuffer; unbinding pops the top and binds what
 * lies below. A bound framebuffer implies a stack that is not empty, but not the reverse, since
 * releaseCurrent leaves the stack alone. Registration is separate from the stack, and each holds
 * its own reference to a target.
 */
#include "Renderer3D/_3RenderTargetManager.h"

#include "Renderer3D/GLTextureManager.h"
#include "Renderer3D/GlFramebuffer3D.h"
#include "view3d/material/_3Texture.h"

namespace Yx3d {

void _3RenderTargetManager::bindRenderTarget(_3RenderTargetHandle* target, Vec2i size)
{
    if (!target)
        return;

    resize(*target, GLTextureManager::textureSizeFor(size));
    // Binding the top target again adds no entry, but a target further down is pushed once more:
    // binding A on [A, B] gives [A, B, A].
    if (m_targetStack.empty() || m_targetStack.back() != target)
        m_targetStack.push_back(target);
    bindTop();
}

void _3RenderTargetManager::unbindRenderTarget(_3RenderTargetHandle* target)
{
    if (!target || !m_boundFramebuffer)
        return;

    // Must come before bindTop, because unbinding returns drawing to the window and would undo the
    // new bind.
    releaseCurrent();
    m_targetStack.pop_back();
    if (!m_targetStack.empty())
        bindTop();
}

void _3RenderTargetManager::releaseCurrent()
{
    if (const auto framebuffer = std::exchange(m_boundFramebuffer, nullptr))
        framebuffer->unbind();
}

void _3RenderTargetManager::bindTop()
{
    // Asks the target afresh, since a resize may have replaced its framebuffer while it lay lower
    // in the stack.
    m_boundFramebuffer = m_targetStack.back()->getFramebuffer();
    m_boundFramebuffer->bind();
}

void _3RenderTargetManager::resize(_3RenderTargetHandle& target, Vec2i size)
{
    const auto* old = target.getOffscreenFramebuffer();
    if (!old || old->getSize() == size)
        return;

    // Resizes the texture in place and hands the same object back, so whoever holds it keeps the
    // attached one. A null slot stays null.
    const auto resized = [&](_3Texture* texture) {
        if (texture)
            iOffscreenFramebuffer3D::resizeFbTexture(*texture, size);
        return texture;
    };
    // A framebuffer's size is constant, so another size takes a new framebuffer to which the old
    // textures are moved.
    const auto framebuffer = dynamicCast<iOffscreenFramebuffer3D>(old->createCompatible(size));
    for (int i = 0; i < iOffscreenFramebuffer3D::MaxColorTextures; ++i)
        framebuffer->attachColorTexture(i, resized(old->getColorTexture(i)));
    framebuffer->attachDepthTexture(resized(old->getDepthTexture()));
    framebuffer->attachStencilTexture(resized(old->getStencilTexture()));
    target.m_framebuffer = framebuffer;
}

bool _3RenderTargetManager::registerRenderTarget(_3RenderTargetHandle* target)
{
    return target && m_targets.insert(target).second;
}

bool _3RenderTargetManager::removeRenderTarget(_3RenderTargetHandle* target)
{
    return m_targets.erase(target) > 0;
}

bool _3RenderTargetManager::releaseRenderTarget(_3RenderTargetHandle* target)
{
    if (!target)
        return true;

    // The stack and the set may hold the last references, and the pointer is still needed after
    // the stack has dropped its own.
    const SmartPtr<_3RenderTargetHandle> keepAlive = target;
    const bool wasBound = m_boundFramebuffer && m_targetStack.back() == target;
    if (wasBound)
        releaseCurrent();
    // Removes every entry, not just the top: releasing A from [A, B, A] leaves [B], which is bound
    // again only if A was bound.
    std::erase(m_targetStack, target);
    if (wasBound && !m_targetStack.empty())
        bindTop();
    return removeRenderTarget(target);
}

void _3RenderTargetManager::releaseAllRenderTargets()
{
    // Starts from the beginning each time, because each release erases the element it was given.
    while (!m_targets.empty())
        releaseRenderTarget(*m_targets.begin());
}

iFrameBuffer3D* _3RenderTargetManager::getFramebufferOf(_3RenderTargetHandle* target) const
{
    return isRegistered(target) ? target->getFramebuffer() : nullptr;
}

SmartPtr<_3RenderTargetHandle> _3GlRenderTargetManager::createRenderTarget(const String& name, Vec2i size,
                                                                           int colorCount, bool depth, bool stencil)
{
    using Content = iOffscreenFramebuffer3D::Content;

    const auto framebuffer = make<GlOffScreenFramebuffer3D>(GLTextureManager::textureSizeFor(size));
    for (int i = 0; i < std::min(colorCount, GlOffScreenFramebuffer3D::getMaxColorAttachments()); ++i)
        framebuffer->attachColorTexture(i, iOffscreenFramebuffer3D::createFbTexture(size));

    // Depth and stencil share one texture. A stencil alone also gets the combined format, but is
    // attached only as stencil.
    if (depth || stencil) {
        const auto texture =
            iOffscreenFramebuffer3D::createFbTexture(size, stencil ? Content::DepthAndStencil : Content::Depth);
        if (depth)
            framebuffer->attachDepthTexture(texture);
        if (stencil)
            framebuffer->attachStencilTexture(texture);
    }
    return addTarget(name, framebuffer);
}

SmartPtr<_3RenderTargetHandle> _3GlRenderTargetManager::createOnScreenTarget(const String& name, Vec2i size,
                                                                             unsigned drawBuffer)
{
    return addTarget(name, make<GlOnScreenFramebuffer3D>(GLTextureManager::textureSizeFor(size), drawBuffer));
}

SmartPtr<_3RenderTargetHandle> _3GlRenderTargetManager::addTarget(const String& name, iFrameBuffer3D* framebuffer)
{
    auto target = make<_3RenderTargetHandle>(name, framebuffer);
    // The set's reference keeps the target alive until it is removed, even if the caller drops the
    // returned pointer.
    registerRenderTarget(target);
    return target;
}

} // namespace Yx3d
