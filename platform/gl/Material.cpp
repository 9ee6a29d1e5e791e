/*
 * Compiles shaders, links them into a program and feeds its uniforms. Linking happens on demand:
 * attaching a shader clears the link id, and the next uniform access or bind links again. Plain
 * values go straight into the program, whereas textures are remembered with their locations and
 * reach their units only in `bind`, which must therefore run before a draw that samples them.
 */
#include "gl/Material.h"

#include "gl/Gl.h"
#include "gl/Tgx.h"

#include <atomic>

namespace Tgx {
namespace {

/// Above the units that callers bind themselves, and among the 16 that every driver has.
constexpr int FirstTextureUnit = 8;

/// Throws the log of a shader or program whose `status` is false.
void throwIfFailed(GLuint name, GLenum status, PFNGLGETSHADERIVPROC getParameter, PFNGLGETSHADERINFOLOGPROC getLog,
                   const char* what)
{
    GLint succeeded = GL_FALSE, length = 0;
    getParameter(name, status, &succeeded);
    if (succeeded)
        return;
    getParameter(name, GL_INFO_LOG_LENGTH, &length);
    std::string log(length, '\0');
    getLog(name, length, &length, log.data());
    // The length asked for first counts the terminating null, the one written by `getLog` does
    // not, so this cuts the null off.
    throw Exception(what + log.substr(0, length));
}

void reportUnknownUniform(std::string_view name)
{
    if (!hasDebugOutput())
        return;
    const std::string text = "Attempt to set non-existing or inactive uniform variable '" + std::string(name) + "'";
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_ERROR, 0, GL_DEBUG_SEVERITY_MEDIUM, -1,
                         text.c_str());
}

} // namespace

Shader::Shader(std::string_view source, unsigned type)
    : m_name(glCreateShader(type), [](GLuint name) { glDeleteShader(name); })
{
    if (!m_name)
        throw Exception("Cannot create a shader of type " + std::to_string(type) + ".");
    // An empty view may hold a null pointer. The text need not end in a null either, hence the
    // explicit length.
    const char* text = source.empty() ? "" : source.data();
    const auto length = GLint(source.size());
    glShaderSource(m_name, 1, &text, &length);
    glCompileShader(m_name);
    // `m_name` is complete by now, so its destructor deletes the shader when this throws.
    throwIfFailed(m_name, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "A shader does not compile: ");
}

Material::Material() : m_name(glCreateProgram(), [](GLuint name) { glDeleteProgram(name); }) {}

void Material::attachShader(std::shared_ptr<Shader> shader)
{
    glAttachShader(m_name, shader->getName());
    m_shaders.push_back(std::move(shader));
    m_linkId = 0;
}

void Material::link()
{
    static std::atomic<uint64_t> lastLinkId = 0;

    // Cleared first, so that a failed link leaves the material unlinked. Linking may move uniforms
    // and resets their values, so old locations are void and textures have to be set again.
    m_linkId = 0;
    m_locations.clear();
    m_textures.clear();
    // Takes effect only at the next link, so it has to come before it.
    glBindAttribLocation(m_name, 0, "Position");
    glBindAttribLocation(m_name, 0, "position");
    glLinkProgram(m_name);
    throwIfFailed(m_name, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "A program does not link: ");
    m_linkId = ++lastLinkId;
}

int Material::getUniformLocation(std::string_view name)
{
    if (!isLinked())
        link();
    if (const auto known = m_locations.find(name); known != m_locations.end())
        return known->second;
    const std::string key(name);
    // A result of -1 is kept too, so the driver is asked once per name and link.
    return m_locations[key] = glGetUniformLocation(m_name, key.c_str());
}

int Material::prepareUniform(std::string_view name)
{
    const int location = getUniformLocation(name);
    // glUniform calls act on the current program, so this must precede `store`.
    glUseProgram(m_name);
    if (location < 0)
        reportUnknownUniform(name);
    return location;
}

void Material::store(int location, int value)
{
    glUniform1i(location, value);
}

void Material::store(int location, float value)
{
    glUniform1f(location, value);
}

void Material::store(int location, const Kw_1_1::Vec2f& value)
{
    glUniform2fv(location, 1, value.data());
}

void Material::store(int location, const Kw_1_1::Vec3f& value)
{
    glUniform3fv(location, 1, value.data());
}

void Material::store(int location, const Kw_1_1::Vec4f& value)
{
    glUniform4fv(location, 1, value.data());
}

void Material::store(int location, const Kw_1_1::Mat4f& value)
{
    glUniformMatrix4fv(location, 1, GL_FALSE, value.data());
}

void Material::store(int location, const std::shared_ptr<Texture>& texture)
{
    // The index in the list decides the unit: the first texture gets 8, the second 9, and setting
    // the first again keeps 8. For a new location the index is the list's size, the place it is
    // about to take.
    const auto slot = std::ranges::find(m_textures, location, [](const auto& entry) { return entry.first; });
    glUniform1i(location, FirstTextureUnit + int(slot - m_textures.begin()));
    if (slot == m_textures.end())
        m_textures.emplace_back(location, texture);
    else
        slot->second = texture;
}

void Material::bind()
{
    if (!isLinked())
        link();
    glUseProgram(m_name);
    if (m_textures.empty())
        return;
    const GLint activeUnit = getInteger(GL_ACTIVE_TEXTURE);
    GLenum unit = GL_TEXTURE0 + FirstTextureUnit;
    // Must count units in the same order as `store`. A null texture still uses up its unit, or the
    // later ones would shift.
    for (const auto& [location, texture] : m_textures) {
        glActiveTexture(unit++);
        glBindTexture(GL_TEXTURE_2D, texture ? texture->getName() : 0);
    }
    glActiveTexture(activeUnit);
}

} // namespace Tgx
