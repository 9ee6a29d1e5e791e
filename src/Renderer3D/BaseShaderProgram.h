#pragma once

#include "gl/Geometry.h"
#include "gl/Material.h"
#include "view3d/Yx3d.h"

#include <initializer_list>

namespace Yx3d {

class iRender3D;

/// The text of one shader, and its stage: GL_VERTEX_SHADER, GL_GEOMETRY_SHADER or GL_FRAGMENT_SHADER.
struct ShaderSource {
    std::string_view text;
    unsigned type;

    /// One of the library's own, whose name ends in "_VRT" or "_FRG". Throws Tgx::Exception when there is none.
    static ShaderSource load(std::string_view resource);
};

/// A GLSL program with the vertices it draws. Copies share the GL objects. Built and drawn on a render thread; it may
/// be destroyed on any thread, because those objects put off their deletion until a context is current.
/// Building keeps the caller's GL bindings. Setting a uniform or drawing does not: see Tgx::SavedBindings.
class BaseShaderProgram {
public:
    virtual ~BaseShaderProgram() = default;

    /// Does nothing when the program is built already, or a source is of an unknown stage.
    /// Throws Tgx::Exception with the driver's log, and then stays unbuilt. `primitive` is GL_POINTS or the like.
    virtual void initShaderProgram(const std::vector<ShaderSource>& sources, unsigned primitive);
    bool isInitialised() const { return m_material != nullptr; }

    /// Draws all vertices of the bound buffers. This and the following need a built program.
    virtual BaseShaderProgram& draw(iRender3D& renderer);

    template <class T>
    BaseShaderProgram& setUniform(std::string_view name, const T& value)
    {
        m_material->setUniform(name, value);
        return *this;
    }

    /// Makes the buffer a source of vertices.
    BaseShaderProgram& bindBuffer(std::shared_ptr<Tgx::Buffer> buffer);
    /// Only keeps the buffer at hand, for a caller that refills it.
    BaseShaderProgram& setBuffer(std::shared_ptr<Tgx::Buffer> buffer);

    const std::shared_ptr<Tgx::Buffer>& getBuffer() const { return m_buffer; }
    const std::shared_ptr<Tgx::Geometry>& getGeometry() const { return m_geometry; }
    const std::shared_ptr<Tgx::Material>& getMaterial() const { return m_material; }

private:
    std::shared_ptr<Tgx::Buffer> m_buffer;
    std::shared_ptr<Tgx::Geometry> m_geometry;
    std::shared_ptr<Tgx::Material> m_material;
};

/// Draws a quad over the whole viewport, with the attributes "position" (-1 to 1) and "tex_coord" (0 to 1).
class FullScreenQuadShaderProgram : public BaseShaderProgram {
public:
    void initShaderProgram(const std::vector<ShaderSource>& sources, unsigned primitive) override;

    /// Builds the program, unless it is built, from these resources, the common vertex stage and the picture lookup.
    void build(std::initializer_list<std::string_view> fragmentShaders);
};

} // namespace Yx3d
