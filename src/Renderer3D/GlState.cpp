/*
 * Keeps a copy of the GL state and calls GL only where a new value differs from it. readFromGl has
 * to fill the copy from the current context before the setters can be relied on, and again after
 * other code has changed this state directly. Materials and texture bindings are not queried: the
 * material is sent afresh, and the bindings are forgotten.
 */
#include "Renderer3D/GlState.h"

#include "gl/Gl.h"

#include <utility>

namespace Yx3d {
namespace {

using Tgx::getInteger;

// In the order of the Switch enumerators, since set uses one index for this table and for
// m_switches.
constexpr std::array<GLenum, GlState::SwitchCount> SwitchNames{
    GL_DEPTH_TEST, GL_BLEND,      GL_DITHER,    GL_STENCIL_TEST, GL_CULL_FACE,    GL_POLYGON_OFFSET_FILL,
    GL_LIGHTING,   GL_ALPHA_TEST, GL_NORMALIZE, GL_POINT_SMOOTH, GL_LINE_STIPPLE, GL_LINE_SMOOTH};

// The largest exponent that fixed-function lighting accepts; GL rejects a higher one with an
// error.
constexpr float MaxShininess = 128;

/// Stores the value, and tells whether it is new.
template <class T>
bool changes(T& copy, const std::type_identity_t<T>& value)
{
    // The copy is updated even before the caller reaches GL, so each use must be followed by the
    // matching GL call. NaN differs from everything, itself included, and so forces a call.
    return std::exchange(copy, value) != value;
}

float getFloat(GLenum name)
{
    float value = 0;
    glGetFloatv(name, &value);
    return value;
}

} // namespace

void GlState::readFromGl()
{
    std::ranges::transform(SwitchNames, m_switches.begin(), [](GLenum name) { return glIsEnabled(name); });
    m_depthFunc = getInteger(GL_DEPTH_FUNC);
    m_depthMask = getInteger(GL_DEPTH_WRITEMASK);
    m_blendFunc = {getInteger(GL_BLEND_SRC), getInteger(GL_BLEND_DST)};
    m_alphaFunc = {getInteger(GL_ALPHA_TEST_FUNC), getFloat(GL_ALPHA_TEST_REF)};
    m_stencilFunc = {getInteger(GL_STENCIL_FUNC), getInteger(GL_STENCIL_REF), getInteger(GL_STENCIL_VALUE_MASK)};
    m_stencilOp = {getInteger(GL_STENCIL_FAIL), getInteger(GL_STENCIL_PASS_DEPTH_FAIL),
                   getInteger(GL_STENCIL_PASS_DEPTH_PASS)};
    m_cullFace = getInteger(GL_CULL_FACE_MODE);
    m_pointSize = getFloat(GL_POINT_SIZE);
    m_lineWidth = getFloat(GL_LINE_WIDTH);
    m_lineStipple = {getInteger(GL_LINE_STIPPLE_REPEAT), getInteger(GL_LINE_STIPPLE_PATTERN)};
    readTextureUnits();
    resetMaterial();
}

void GlState::readTextureUnits()
{
    // GL reports an enumerant, which becomes an index: GL_TEXTURE2 gives 2.
    m_activeTextureUnit = getInteger(GL_ACTIVE_TEXTURE) - GL_TEXTURE0;
    for (unsigned unit = 0; unit < MaxTextureUnits; ++unit) {
        // GL_TEXTURE_2D is enabled per unit, so each unit has to be active when asked. This calls
        // GL directly because m_activeTextureUnit must keep the unit to return to after the loop.
        glActiveTexture(GL_TEXTURE0 + unit);
        m_texturing[unit] = glIsEnabled(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0 + m_activeTextureUnit);
    m_boundTextures = {};
}

void GlState::resetMaterial()
{
    // No colour equals NaN, so the setMaterial call below sends all five values, whatever GL held
    // before.
    constexpr Vec4f Unknown(NAN, NAN, NAN, NAN);
    m_material = {Unknown, Unknown, Unknown, Unknown, NAN};
    setMaterial(Unlit);
}

void GlState::set(Switch which, bool on)
{
    if (changes(m_switches[which], on))
        Tgx::setEnabled(SwitchNames[which], on);
}

void GlState::setDepthFunc(int func)
{
    if (changes(m_depthFunc, func))
        glDepthFunc(func);
}

void GlState::setDepthMask(bool writes)
{
    if (changes(m_depthMask, writes))
        glDepthMask(writes);
}

void GlState::setBlendFunc(int source, int destination)
{
    if (changes(m_blendFunc, {source, destination}))
        glBlendFunc(source, destination);
}

void GlState::setAlphaFunc(int func, float reference)
{
    // Both values go out together, even if just one has changed, because GL sets them in a single
    // call.
    if (changes(m_alphaFunc, {func, reference}))
        glAlphaFunc(func, reference);
}

void GlState::setStencilFunc(int func, int reference, int mask)
{
    if (changes(m_stencilFunc, {func, reference, mask}))
        glStencilFunc(func, reference, mask);
}

void GlState::setStencilOp(int fail, int depthFail, int pass)
{
    if (changes(m_stencilOp, {fail, depthFail, pass}))
        glStencilOp(fail, depthFail, pass);
}

void GlState::setCullFace(int face)
{
    if (changes(m_cullFace, face))
        glCullFace(face);
}

void GlState::setPointSize(float size)
{
    if (changes(m_pointSize, size))
        glPointSize(size);
}

void GlState::setLineWidth(float width)
{
    if (changes(m_lineWidth, width))
        glLineWidth(width);
}

void GlState::setLineStipple(int factor, int pattern)
{
    // GL takes a 16-bit pattern, so the cast drops higher bits, while the copy keeps and compares
    // the full value.
    if (changes(m_lineStipple, {factor, pattern}))
        glLineStipple(factor, GLushort(pattern));
}

void GlState::setMaterial(const Material& material)
{
    const auto setColor = [](GLenum name, Vec4f& copy, const Vec4f& color) {
        if (changes(copy, color))
            glMaterialfv(GL_FRONT_AND_BACK, name, color.data());
    };
    setColor(GL_DIFFUSE, m_material.diffuse, material.diffuse);
    setColor(GL_AMBIENT, m_material.ambient, material.ambient);
    setColor(GL_SPECULAR, m_material.specular, material.specular);
    setColor(GL_EMISSION, m_material.emission, material.emission);
    // The copy holds the value as given and GL gets the clamped one: 200 is stored and 128 sent. A
    // following 300 counts as a change and sends 128 again.
    if (changes(m_material.shininess, material.shininess))
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material.shininess, 0.0f, MaxShininess));
}

void GlState::setActiveTextureUnit(unsigned unit)
{
    if (changes(m_activeTextureUnit, unit))
        glActiveTexture(GL_TEXTURE0 + unit);
}

void GlState::setTexturing(unsigned unit, bool on)
{
    if (changes(m_texturing[unit], on)) {
        // The unit is switched only when its texturing changes, so callers can't take it to be the
        // active one afterwards.
        setActiveTextureUnit(unit);
        Tgx::setEnabled(GL_TEXTURE_2D, on);
    }
}

void GlState::bindTexture(unsigned unit, unsigned name)
{
    setActiveTextureUnit(unit);
    m_boundTextures[unit] = name;
    // Binds even if the name is the one recorded, since GL reuses the names of deleted textures
    // and an equal name may mean another texture.
    glBindTexture(GL_TEXTURE_2D, name);
}

} // namespace Yx3d
