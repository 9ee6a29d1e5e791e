#pragma once

#include "Renderer3D/BaseShaderProgram.h"
#include "Renderer3D/RenderModes.h"
#include "Renderer3D/_3RenderTargetManager.h"
#include "base/Result.h"

#include <optional>

namespace Yx3d {

class Draw3dInfo;

/// A screen-space pass: it reads the colour and depth of off-screen targets and draws over the whole viewport.
/// Passes set no depth or blend state. They count on GL_LESS with depth writes and no blending, under which a
/// background fragment (depth 1) leaves the target as it is. Render thread; may be destroyed on any.
class PostProcess {
public:
    using Inputs = std::vector<SmartPtr<_3RenderTargetHandle>>;

    PostProcess() = default;
    PostProcess(const PostProcess&) = delete;
    virtual ~PostProcess() = default;

    /// Failed, with nothing drawn, for the wrong number or kind of inputs. Unless a pass says otherwise, it draws
    /// into the bound target and does not look at `output`. Throws Tgx::Exception when its shader does not build.
    virtual Result process(const Inputs& inputs, _3RenderTargetHandle* output, Draw3dInfo& info) = 0;

    /// What the renderer's `beginDraw` is given before each draw. Until this is called, colour and depth are cleared.
    void setFlags(int flags) { m_flags = flags; }

    /// A picture in the textures of a target.
    struct Source {
        _3Texture* color = nullptr;
        _3Texture* depth = nullptr;
        Vec2i size;    ///< Of the picture.
        Vec2f uvScale; ///< The part of the textures that it fills.
    };

protected:
    /// Empty unless the target is off-screen and has colour.
    static std::optional<Source> sourceOf(const _3RenderTargetHandle* target, Vec2i pictureSize);
    /// A picture of the view's size. Empty unless there is one input, it has colour and depth, and `info` has a
    /// renderer that is set up.
    static std::optional<Source> singleSource(const Inputs& inputs, const Draw3dInfo& info);

    /// Starts a draw into the bound target.
    iRender3D& beginDraw(Draw3dInfo& info) const;

    FullScreenQuadShaderProgram m_program;
    int m_flags = DrawFlag::Clear;
};

/// What it takes to turn a depth back into a distance or a position.
struct Projection {
    Mat4f matrix;
    float zNear = 0, zFar = 0;

    bool isOrthographic() const { return matrix.at(2, 3) == 0; }
    /// How far from the eye, along the view, lies what a depth from 0 to 1 stands for.
    float eyeDistance(float depth) const
    {
        return isOrthographic() ? zNear + (zFar - zNear) * depth : -1 / ((depth - 1) / zNear - depth / zFar);
    }
    /// Half the view's width and height: in world units when orthographic, else at a distance of 1.
    Vec2f halfExtent() const { return {1 / matrix.at(0, 0), 1 / matrix.at(1, 1)}; }
};

/// A pass whose result depends on the camera that the picture was drawn with.
class PostProcess3d : public PostProcess {
public:
    /// Applies the pass with the camera of `info`, and fails without one.
    Result process(const Inputs& inputs, _3RenderTargetHandle* output, Draw3dInfo& info) final;
    virtual Result apply(const Inputs& inputs, _3RenderTargetHandle* output, const Projection& projection,
                         Draw3dInfo& info) = 0;
};

/// A target that a pass keeps between frames for an intermediate picture. It is made when it is first bound, and again
/// for a renderer that has been set up anew.
class ScratchTarget {
public:
    ScratchTarget(String name, bool hasDepth) : m_name(std::move(name)), m_hasDepth(hasDepth) {}
    ScratchTarget(const ScratchTarget&) = delete;
    ~ScratchTarget();

    BoundRenderTarget bind(_3RenderTargetManager& manager, Vec2i size);
    _3RenderTargetHandle* get() const { return m_target; }

private:
    const String m_name;
    const bool m_hasDepth;
    SmartPtr<_3RenderTargetManager> m_manager;
    SmartPtr<_3RenderTargetHandle> m_target;
};

} // namespace Yx3d
