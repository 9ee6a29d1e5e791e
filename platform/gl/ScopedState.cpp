/*
 * Guards that read a piece of GL state from the driver when constructed and write it back when
 * destroyed. They nest if destroyed in reverse order, and need the same context current at both
 * ends.
 */
#include "gl/ScopedState.h"

#include "gl/Gl.h"

namespace Tgx {
namespace {

GLenum glNameOf(int which)
{
    return which == DepthTest ? GL_DEPTH_TEST : which == DepthWrite ? GL_DEPTH_WRITEMASK : GL_BLEND;
}

// The depth mask can be queried like the other two but is no glEnable capability, hence its own
// call.
void setSwitch(int which, bool on)
{
    if (which == DepthWrite)
        glDepthMask(on);
    else
        setEnabled(glNameOf(which), on);
}

} // namespace

template <int Which>
ScopedState<Which>::ScopedState(bool on) : m_previous(getInteger(glNameOf(Which)))
{
    setSwitch(Which, on);
}

template <int Which>
ScopedState<Which>::~ScopedState()
{
    setSwitch(Which, m_previous);
}

// The member definitions are visible only here, so other files can link against just these three.
template class ScopedState<DepthTest>;
template class ScopedState<DepthWrite>;
template class ScopedState<Blending>;

// glBlendFunc sets colour and alpha factors alike, but they may have differed before, so all four
// are saved.
ScopedState<BlendFunction>::ScopedState(unsigned source, unsigned destination)
    : m_sourceRgb(getInteger(GL_BLEND_SRC_RGB)), m_destinationRgb(getInteger(GL_BLEND_DST_RGB)),
      m_sourceAlpha(getInteger(GL_BLEND_SRC_ALPHA)), m_destinationAlpha(getInteger(GL_BLEND_DST_ALPHA))
{
    glBlendFunc(source, destination);
}

ScopedState<BlendFunction>::~ScopedState()
{
    glBlendFuncSeparate(m_sourceRgb, m_destinationRgb, m_sourceAlpha, m_destinationAlpha);
}

ScopedState<Viewport>::ScopedState(int x, int y, int width, int height)
{
    glGetIntegerv(GL_VIEWPORT, m_previous.data());
    glViewport(x, y, width, height);
}

ScopedState<Viewport>::~ScopedState()
{
    glViewport(m_previous[0], m_previous[1], m_previous[2], m_previous[3]);
}

SavedBindings::SavedBindings()
    : m_program(getInteger(GL_CURRENT_PROGRAM)), m_arrayBuffer(getInteger(GL_ARRAY_BUFFER_BINDING)),
      m_vertexArray(getInteger(GL_VERTEX_ARRAY_BINDING))
{}

SavedBindings::~SavedBindings()
{
    // The scope may have deleted what was bound when it began.
    glBindVertexArray(m_vertexArray && glIsVertexArray(m_vertexArray) ? m_vertexArray : 0);
    // In the compatibility profile, binding a deleted buffer name would create a new, empty buffer
    // under it; 0 avoids that.
    glBindBuffer(GL_ARRAY_BUFFER, m_arrayBuffer && glIsBuffer(m_arrayBuffer) ? m_arrayBuffer : 0);
    glUseProgram(m_program && glIsProgram(m_program) ? m_program : 0);
}

ScopedPixelStore::ScopedPixelStore(unsigned parameter, int value)
    : m_parameter(parameter), m_previous(getInteger(parameter))
{
    glPixelStorei(parameter, value);
}

ScopedPixelStore::~ScopedPixelStore()
{
    glPixelStorei(m_parameter, m_previous);
}

} // namespace Tgx
