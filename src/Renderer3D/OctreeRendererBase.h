#pragma once

#include "Renderer3D/PointRenderingShaderProgram.h"
#include "Renderer3D/RenderScopes.h"
#include "gl/ScopedState.h"

#include <optional>

namespace Yx3d {

/// Saves the GL attributes, and the program, buffer and vertex array that are bound, for a scope.
class GLAttribGuard {
public:
    explicit GLAttribGuard(iRender3D& renderer) : m_attributes(renderer) {}

private:
    ScopedAttribs m_attributes;
    Tgx::SavedBindings m_bindings;
};

/// What the two point renderers share. One lives for one database and one frame, on the render thread.
class OctreeRendererBase {
public:
    static constexpr Rgb8 White{255, 255, 255}, Yellow{255, 255, 0};

    /// Tints what is drawn from now on. Both are for the time between the renderer's `start` and `finish`.
    void setUniqueColor(Rgb8 color);
    void resetUniqueColor();
    /// White while there is none.
    Rgb8 getUniqueColor() const { return m_uniqueColor.value_or(White); }
    bool hasUniqueColor() const { return m_uniqueColor.has_value(); }

    Draw3dInfo& getDrawInfo() const { return m_drawInfo; }

protected:
    OctreeRendererBase(PointRenderingMode mode, Draw3dInfo& info);
    ~OctreeRendererBase() = default;

    /// Saves the GL state, unless it is saved already, and gives the program the view's uniforms.
    void beginPass();
    /// Puts the state back, as the destructor does.
    void endPass() { m_attribGuard.reset(); }

    PointRenderingShaderProgram& program() const { return *m_program; }

private:
    Draw3dInfo& m_drawInfo;
    const std::shared_ptr<PointRenderingShaderProgram> m_program;
    std::optional<Rgb8> m_uniqueColor;
    std::optional<GLAttribGuard> m_attribGuard;
};

} // namespace Yx3d
