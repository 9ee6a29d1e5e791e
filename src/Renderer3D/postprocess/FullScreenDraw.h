#pragma once

#include "Renderer3D/BaseShaderProgram.h"
#include "gl/ScopedState.h"

namespace Yx3d {

class _3Texture;

/// One draw of a built full-screen program into the bound target, written as a single expression:
///
///     FullScreenDraw(renderer, program).sample("tex_color", texture).set("alpha", 0.5f).draw();
///
/// Afterwards the texture units it used are unbound and the GL bindings are the caller's again. Render thread.
class [[nodiscard]] FullScreenDraw {
public:
    FullScreenDraw(iRender3D& renderer, BaseShaderProgram& program) : m_renderer(renderer), m_program(program) {}
    ~FullScreenDraw();

    /// Binds the texture to the next free unit, and points the sampler at that.
    FullScreenDraw& sample(std::string_view sampler, _3Texture* texture);
    /// The same with linear filtering, whatever the texture's own. For one texture of a draw.
    FullScreenDraw& sampleLinearly(std::string_view sampler, _3Texture* texture);

    template <class T>
    FullScreenDraw& set(std::string_view uniform, const T& value)
    {
        m_program.setUniform(uniform, value);
        return *this;
    }

    void draw() { m_program.draw(m_renderer); }

private:
    const Tgx::SavedBindings m_bindings;
    iRender3D& m_renderer;
    BaseShaderProgram& m_program;
    unsigned m_unitCount = 0;
    unsigned m_linearSampler = 0;
};

} // namespace Yx3d
