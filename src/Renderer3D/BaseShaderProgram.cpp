/*
 * Compiles and links shader sources into a material, pairs it with the geometry that holds the
 * vertices, and hands both to the renderer to draw. The quad variant loads its stages by resource
 * name, runs the common build and then binds its four corners. The material doubles as the mark of
 * a finished build, so uniforms, bound buffers and draws have to come after one that succeeded.
 */
#include "Renderer3D/BaseShaderProgram.h"

#include "Renderer3D/iRender3D.h"
#include "base/Module.h"
#include "gl/Exception.h"
#include "gl/Gl.h"
#include "gl/ScopedState.h"

namespace Yx3d {

namespace {

bool isOfKnownStage(const ShaderSource& source)
{
    return source.type == GL_VERTEX_SHADER || source.type == GL_GEOMETRY_SHADER || source.type == GL_FRAGMENT_SHADER;
}

} // namespace

ShaderSource ShaderSource::load(std::string_view resource)
{
    const std::string_view text = Module::loadStringResource(resource);
    if (text.empty())
        throw Tgx::Exception("There is no shader named " + std::string(resource));
    // A name without the "_VRT" ending counts as a fragment stage, so a geometry stage has to be
    // given as a ShaderSource made by hand.
    return {text, GLenum(resource.ends_with("_VRT") ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER)};
}

void BaseShaderProgram::initShaderProgram(const std::vector<ShaderSource>& sources, unsigned primitive)
{
    if (isInitialised() || !std::ranges::all_of(sources, isOfKnownStage))
        return;

    auto material = std::make_shared<Tgx::Material>();
    for (const auto& source : sources)
        material->attachShader(std::make_shared<Tgx::Shader>(source.text, source.type));
    material->link();

    // The material is set last because isInitialised tests it. When compiling, linking or making
    // the geometry throws, the program still counts as unbuilt and a later call can try again.
    m_geometry = std::make_shared<Tgx::Geometry>(primitive);
    m_material = std::move(material);
}

BaseShaderProgram& BaseShaderProgram::draw(iRender3D& renderer)
{
    renderer.drawMaterialGeometry(m_material, m_geometry, 0, 0);
    return *this;
}

BaseShaderProgram& BaseShaderProgram::bindBuffer(std::shared_ptr<Tgx::Buffer> buffer)
{
    m_geometry->bindBuffer(std::move(buffer));
    return *this;
}

BaseShaderProgram& BaseShaderProgram::setBuffer(std::shared_ptr<Tgx::Buffer> buffer)
{
    m_buffer = std::move(buffer);
    return *this;
}

void FullScreenQuadShaderProgram::initShaderProgram(const std::vector<ShaderSource>& sources, unsigned primitive)
{
    struct Vertex {
        Vec2f position, texCoord;
    };
    // In strip order: corners 0, 1, 2 make the lower left triangle and 1, 2, 3 the upper right
    // one.
    static constexpr Vertex quadVertices[] = {
        {{-1, -1}, {0, 0}}, {{1, -1}, {1, 0}}, {{-1, 1}, {0, 1}}, {{1, 1}, {1, 1}}};

    BaseShaderProgram::initShaderProgram(sources, primitive);
    // The base returns without building when a source has an unknown stage; there is then no
    // geometry to bind to.
    if (!isInitialised())
        return;

    const Tgx::SavedBindings bindings;
    auto quad = std::make_shared<Tgx::Buffer>(
        GL_STATIC_DRAW, std::vector<Tgx::Attribute>{{"position", GL_FLOAT, 2}, {"tex_coord", GL_FLOAT, 2}});
    quad->setData(quadVertices);
    bindBuffer(std::move(quad));
}

void FullScreenQuadShaderProgram::build(std::initializer_list<std::string_view> fragmentShaders)
{
    // Tested before the loads, so that repeated calls don't fetch the resources again.
    if (isInitialised())
        return;

    std::vector sources{ShaderSource::load("Shader_TexturedQuad2D_VRT"),
                        ShaderSource::load("Shader_PictureLookup_FRG")};
    for (const std::string_view name : fragmentShaders)
        sources.push_back(ShaderSource::load(name));
    initShaderProgram(sources, GL_TRIANGLE_STRIP);
}

} // namespace Yx3d
