/*
 * Tells what the current context can do, sends driver errors to the log, and draws geometry with a
 * material. The version and debug checks both begin with whether this thread has a context.
 * Drawing puts back the vertex array and the point size switch afterwards, but not the program.
 */
#include "gl/Tgx.h"

#include "base/Log.h"
#include "gl/Gl.h"
#include "gl/GlContext.h"

#include <GL/glu.h>

namespace Tgx {
namespace {

void GLAPIENTRY logDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* text, const void*)
{
    if (type == GL_DEBUG_TYPE_ERROR)
        Yx::log(Yx::LogLevel::Debug, Yx::String("OpenGL: ") + text);
}

} // namespace

bool ogl_LoadFunctions()
{
    return Yx::GlContext::current() != nullptr;
}

bool hasVersion(int major, int minor)
{
    return ogl_LoadFunctions() && epoxy_gl_version() >= 10 * major + minor;
}

bool hasDebugOutput()
{
    static const bool available = hasVersion(4, 3) || epoxy_has_gl_extension("GL_KHR_debug");
    return available;
}

void InitTgx(bool debugOutput)
{
    // The context is tested first, since hasDebugOutput() keeps its first answer for the rest of
    // the run.
    if (!debugOutput || !ogl_LoadFunctions() || !hasDebugOutput())
        return;
    glDebugMessageCallback(logDebugMessage, nullptr);
    glEnable(GL_DEBUG_OUTPUT);
}

const char* errorString(unsigned error)
{
    const GLubyte* text = gluErrorString(error);
    return text ? reinterpret_cast<const char*>(text) : "unknown error";
}

void AbstractRenderer::draw(const std::shared_ptr<Material>& material, const std::shared_ptr<Geometry>& geometry,
                            size_t first, size_t count)
{
    if (!material || !geometry)
        throw Exception("Drawing needs a material and a geometry.");
    if (geometry->hasBuffers()) {
        // With 6 vertices and a first of 2, a count of 0 or 9 becomes 4; a first of 10 gives 0
        // rather than wrapping below zero.
        const size_t available = geometry->getVertexCount() - std::min(first, geometry->getVertexCount());
        count = count ? std::min(count, available) : available;
    }
    material->bind();

    const GLint vertexArray = getInteger(GL_VERTEX_ARRAY_BINDING);
    // A switch that the caller already had on is left alone, and so stays on after the draw.
    const bool needsPointSize = geometry->getPrimitive() == GL_POINTS && !glIsEnabled(GL_PROGRAM_POINT_SIZE);
    geometry->bind(*material);
    if (needsPointSize)
        glEnable(GL_PROGRAM_POINT_SIZE);
    glDrawArrays(geometry->getPrimitive(), GLint(first), GLsizei(count));
    if (needsPointSize)
        glDisable(GL_PROGRAM_POINT_SIZE);
    glBindVertexArray(vertexArray);
}

} // namespace Tgx
