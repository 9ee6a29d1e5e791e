#pragma once

#include "view3d/scene/_3Object.h"

namespace Yx3d {

class _3Texture;

/// A scene node that works on what has been drawn by the time the traversal reaches it. Render thread; it may be
/// enabled and disabled on any.
class _3PostProcessBase : public _3Object {
    KW_CLASS(_3PostProcessBase, _3Object)
public:
    ~_3PostProcessBase() override;

    void enable() { m_enabled = true; }
    void disable() { m_enabled = false; }

    int draw3dPrepare(Draw3dInfo& info) override;
    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;

    /// Before and after the node's children, while it is enabled.
    virtual void preRender(Draw3dInfo& info) = 0;
    virtual void postRender(Draw3dInfo& info) = 0;

    /// The last copy of the viewport; null before the first.
    virtual _3Texture* getColorResult() const { return m_sceneTexture.get(); }
    virtual _3Texture* getDepthResult() const { return nullptr; }
    virtual bool isDepthResultPreTranslated() const { return false; }
    virtual void setCopyToBackbuffer(bool on) { m_copyToBackbuffer = on; }
    virtual bool getCopyToBackBuffer() const { return m_copyToBackbuffer; }

    /// Calls `resize` when the view's size is not the one seen last.
    void handleResize(Draw3dInfo& info);
    /// Covers the view with the lower left part of the texture. The MixMode `blendMode` stays set.
    static void drawViewportQuad(Draw3dInfo& info, _3Texture& texture, uint32_t blendMode);

protected:
    _3PostProcessBase();

    virtual void resize(Vec2i viewSize);
    void copyViewportToSceneTexture(Draw3dInfo& info);
    /// The part of the texture that a picture of the view's size fills.
    static Vec2f usedPartOf(_3Texture& texture, const Draw3dInfo& info);

private:
    SmartPtr<_3Texture> m_sceneTexture;
    Vec2i m_viewSize;
    std::atomic<bool> m_enabled = true;
    bool m_copyToBackbuffer = false;
};

} // namespace Yx3d
