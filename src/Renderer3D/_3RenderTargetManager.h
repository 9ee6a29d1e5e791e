#pragma once

#include "Renderer3D/iFrameBuffer3D.h"
#include "base/String.h"

#include <set>
#include <vector>

namespace Yx3d {

/// A surface that a view or a pass draws into and later reads as textures.
class _3RenderTargetHandle : public BaseNode {
    KW_CLASS(_3RenderTargetHandle, BaseNode)
public:
    _3RenderTargetHandle(String name, SmartPtr<iFrameBuffer3D> framebuffer)
        : m_name(std::move(name)), m_framebuffer(std::move(framebuffer))
    {}

    /// Only a label.
    const String& getName() const { return m_name; }
    /// Replaced when the target is bound at another size.
    iFrameBuffer3D* getFramebuffer() const { return m_framebuffer; }
    /// Null for a buffer of the window.
    iOffscreenFramebuffer3D* getOffscreenFramebuffer() const
    {
        return dynamicCast<iOffscreenFramebuffer3D>(getFramebuffer());
    }

private:
    friend class _3RenderTargetManager;

    String m_name;
    SmartPtr<iFrameBuffer3D> m_framebuffer;
};

/// Makes a renderer's targets and keeps a stack of the bound ones, so that a pass can bind its own and return to its
/// caller's. A null target is ignored everywhere. Render thread.
class _3RenderTargetManager : public BaseNode {
    KW_CLASS(_3RenderTargetManager, BaseNode)
public:
    /// The target may be larger than `size`: see GLTextureManager::textureSizeFor.
    virtual SmartPtr<_3RenderTargetHandle> createRenderTarget(const String& name, Vec2i size, int colorCount = 1,
                                                              bool depth = true, bool stencil = false) = 0;
    virtual SmartPtr<_3RenderTargetHandle> createOnScreenTarget(const String& name, Vec2i size,
                                                                unsigned drawBuffer) = 0;

    /// An off-screen target of another size is resized first, and loses its picture. The viewport stays as it is.
    void bindRenderTarget(_3RenderTargetHandle* target, Vec2i size);
    /// Unbinds the top of the stack, whichever target that is, and binds the one below it again.
    void unbindRenderTarget(_3RenderTargetHandle* target);
    /// Returns drawing to the window, and leaves the stack as it is.
    void releaseCurrent();

    /// False when the target was null or already registered. The manager's own targets are registered from the start.
    bool registerRenderTarget(_3RenderTargetHandle* target);
    /// Forgets the target, even if it is bound. False when it was not registered.
    bool removeRenderTarget(_3RenderTargetHandle* target);
    /// Also unbinds it and takes it out of the stack. True for null.
    bool releaseRenderTarget(_3RenderTargetHandle* target);
    void releaseAllRenderTargets();

    bool isRegistered(_3RenderTargetHandle* target) const { return m_targets.contains(target); }
    /// Null unless the target is registered.
    iFrameBuffer3D* getFramebufferOf(_3RenderTargetHandle* target) const;
    iFrameBuffer3D* getCurrentFramebuffer() const { return m_boundFramebuffer; }
    bool hasCurrentFramebuffer() const { return m_boundFramebuffer != nullptr; }

private:
    static void resize(_3RenderTargetHandle& target, Vec2i size);
    void bindTop();

    std::vector<SmartPtr<_3RenderTargetHandle>> m_targetStack;
    SmartPtr<iFrameBuffer3D> m_boundFramebuffer;
    std::set<SmartPtr<_3RenderTargetHandle>, std::less<const _3RenderTargetHandle*>> m_targets;
};

class _3GlRenderTargetManager : public _3RenderTargetManager {
    KW_CLASS(_3GlRenderTargetManager, _3RenderTargetManager)
public:
    SmartPtr<_3RenderTargetHandle> createRenderTarget(const String& name, Vec2i size, int colorCount = 1,
                                                      bool depth = true, bool stencil = false) override;
    SmartPtr<_3RenderTargetHandle> createOnScreenTarget(const String& name, Vec2i size, unsigned drawBuffer) override;

private:
    SmartPtr<_3RenderTargetHandle> addTarget(const String& name, iFrameBuffer3D* framebuffer);
};

/// Binds a target for a scope.
class [[nodiscard]] BoundRenderTarget {
public:
    BoundRenderTarget(_3RenderTargetManager& manager, _3RenderTargetHandle* target, Vec2i size)
        : m_manager(manager), m_target(target)
    {
        m_manager.bindRenderTarget(m_target, size);
    }
    BoundRenderTarget(const BoundRenderTarget&) = delete;
    ~BoundRenderTarget() { m_manager.unbindRenderTarget(m_target); }

private:
    _3RenderTargetManager& m_manager;
    SmartPtr<_3RenderTargetHandle> m_target;
};

} // namespace Yx3d
