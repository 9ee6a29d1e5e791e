/*
 * Sets the fixed-function state of OpenGL: depth, stencil, blending, culling, lines, points,
 * colours and lights. Much of it goes through m_state, which popAttrib has to refresh. One code
 * carries both a depth and a stencil mode, and applyDepthStencilState splits it. A stencil mask is
 * begun by beginStencilMask, used or erased through the stencil modes and ended by clearStencil.
 * Lights live in slots whose index is also their offset from GL_LIGHT0.
 */
#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/GlScopes.h"
#include "Renderer3D/Light.h"

#include <utility>

namespace Yx3d {
namespace {

/// The stencil buffer holds a mask of one bit.
constexpr int MaskBit = 1;

// The first factor weighs the new colour, the second the one in the frame. No value means that
// blending is to be off.
std::optional<std::pair<GLenum, GLenum>> blendFactorsOf(uint32_t mixMode)
{
    switch (mixMode & MixMode::FunctionBits) {
    case MixMode::Multiply: return {{GL_ZERO, GL_SRC_COLOR}};
    // Both terms are the product of the two colours, so the sum is twice that product: a new
    // colour of 0.5 leaves the frame unchanged.
    case MixMode::MultiplyTwice: return {{GL_DST_COLOR, GL_SRC_COLOR}};
    case MixMode::Add: return {{GL_ONE, GL_ONE}};
    case MixMode::Alpha: return {{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}};
    // The frame keeps its colours, while depth and stencil can still be written.
    case MixMode::Invisible: return {{GL_ZERO, GL_ONE}};
    case MixMode::AddByFrameAlpha: return {{GL_DST_ALPHA, GL_ONE}};
    }
    return std::nullopt;
}

void sendDirection(size_t index, const Light2& light)
{
    // OpenGL transforms a light's position by the current model-view matrix. Under the identity,
    // the direction counts relative to the eye, and the w of 0 marks it as a direction instead of
    // a place.
    const GlIdentity eyeFrame(GL_MODELVIEW);
    glLightfv(GL_LIGHT0 + index, GL_POSITION, Vec4f(light.direction, 0).data());
}

} // namespace

void GLRender3D::applyDepthStencilState(int code)
{
    if (code == ZBufMode::Keep)
        return;
    const int depthMode = code & ZBufMode::DepthBits;
    // The new mode is stored in any case, but applied only if it differs from the last one. Depth
    // state changed elsewhere would therefore go unnoticed here.
    if (std::exchange(m_depthMode, depthMode) != depthMode)
        applyDepthMode(depthMode);
    // Unlike the depth mode, the stencil mode is not remembered and is applied on each call.
    if (m_hasStencil)
        applyStencilMode(code & ~ZBufMode::DepthBits);
}

void GLRender3D::applyDepthMode(int mode)
{
    // Sets all three values, so nothing is left over from an earlier Off or NoWrite.
    const auto test = [this](GLenum func, bool writes) {
        m_state.set(GlState::DepthTest, true);
        m_state.setDepthFunc(func);
        m_state.setDepthMask(writes);
    };
    switch (mode) {
    case ZBufMode::Off: return m_state.set(GlState::DepthTest, false);
    case ZBufMode::Always: return test(GL_ALWAYS, true);
    case ZBufMode::LessNoWrite: return test(GL_LESS, false);
    case ZBufMode::Less: return test(GL_LESS, true);
    case ZBufMode::EqualNoWrite: return test(GL_EQUAL, false);
    case ZBufMode::GreaterEqualNoWrite: return test(GL_GEQUAL, false);
    // Changes the mask alone; the test and its function stay as the previous mode left them.
    case ZBufMode::NoWrite: return m_state.setDepthMask(false);
    case ZBufMode::LessEqualNoWrite: return test(GL_LEQUAL, false);
    }
}

void GLRender3D::applyStencilMode(int mode)
{
    const auto test = [this](GLenum func, GLenum onFail, GLenum onPass) {
        m_state.setStencilFunc(func, MaskBit, MaskBit);
        // The same action serves for a failed and a passed depth test, so hidden pixels change the
        // mask just as visible ones do.
        m_state.setStencilOp(onFail, onPass, onPass);
    };
    // A mode that matches no case leaves the stencil settings as they are.
    switch (mode) {
    case ZBufMode::OutsideMask: return test(GL_NOTEQUAL, GL_KEEP, GL_KEEP);
    // Masked pixels reject the drawing and lose their mark at the same time, so each one blocks
    // only once.
    case ZBufMode::OutsideMaskErasing: return test(GL_NOTEQUAL, GL_ZERO, GL_KEEP);
    case ZBufMode::EraseMask: return test(GL_ALWAYS, GL_KEEP, GL_ZERO);
    }
}

bool GLRender3D::beginStencilMask()
{
    if (!m_hasStencil)
        return false;
    setColorMask(false, false, false, false);
    m_state.set(GlState::StencilTest, true);
    m_state.setStencilFunc(GL_ALWAYS, MaskBit, MaskBit);
    // The mask bit is written only where the depth test passes too. Colours stay off until
    // clearStencil or drawGeometryToStencil turns them on again.
    m_state.setStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    return true;
}

void GLRender3D::clearStencil()
{
    setColorMask(true, true, true, true);
    m_state.set(GlState::StencilTest, false);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void GLRender3D::drawGeometryToStencil(_3Geometry* geometry)
{
    if (beginStencilMask())
        drawGeometry(geometry);
    // Runs with or without a stencil buffer. With one, the stencil test stays on, so later drawing
    // is kept off the marked pixels until clearStencil.
    setColorMask(true, true, true, true);
    applyStencilMode(ZBufMode::OutsideMask);
}

void GLRender3D::setBlending(uint32_t mixMode)
{
    const auto factors = blendFactorsOf(mixMode);
    if (factors)
        m_state.setBlendFunc(factors->first, factors->second);
    // An unknown mode just switches blending off; the factors set before remain.
    m_state.set(GlState::Blend, factors.has_value());
}

void GLRender3D::setBlendFunc(float alpha)
{
    glBlendColor(1, 1, 1, alpha);
    // Weighs by one constant and ignores the alpha of the pixels: 0.25 mixes a quarter of the new
    // colour with three quarters of the frame.
    m_state.setBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    m_state.set(GlState::Blend, true);
}

void GLRender3D::setCullMode(CullingMode mode)
{
    m_state.set(GlState::CullFace, mode != CullingMode::None);
    if (mode != CullingMode::None)
        m_state.setCullFace(mode == CullingMode::Front ? GL_FRONT : GL_BACK);
}

void GLRender3D::cullByOption()
{
    setCullMode(isBackFaceCulling() ? CullingMode::Back : CullingMode::None);
}

void GLRender3D::applyShadeModel()
{
    glShadeModel(isSmoothShading() ? GL_SMOOTH : GL_FLAT);
}

void GLRender3D::enablePolygonOffset(float factor, float units)
{
    glPolygonOffset(factor, units);
    m_state.set(GlState::PolygonOffsetFill, true);
}

void GLRender3D::setPolygonMode()
{
    glPolygonMode(GL_FRONT_AND_BACK, isWireframe() ? GL_LINE : GL_FILL);
}

void GLRender3D::resetPolygonMode()
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void GLRender3D::setPointSize(float size, bool smooth)
{
    m_state.setPointSize(size);
    m_state.set(GlState::PointSmooth, smooth && size != 1);
}

void GLRender3D::setLineWidth(float width, bool smooth, int stipple)
{
    m_state.setLineWidth(width);
    m_state.set(GlState::LineSmooth, smooth);
    setLineStipple(stipple);
}

void GLRender3D::setLineStipple(int pattern)
{
    // What LineFlag::Stippled gives when nobody has chosen a pattern.
    constexpr int DefaultDashes = 0xFF00;
    pattern &= SolidLine;
    m_state.set(GlState::LineStipple, pattern != SolidLine);
    // A solid line turns stippling off but still loads the dashes, because prepareLines merely
    // switches stippling on and relies on the pattern being there.
    m_state.setLineStipple(1, pattern == SolidLine ? DefaultDashes : pattern);
}

void GLRender3D::setColor(float r, float g, float b, float a)
{
    glColor4f(r, g, b, a);
}

Vec4f GLRender3D::getColor() const
{
    std::array<float, 4> rgba{};
    // The colour is asked from OpenGL because drawing code sets it by direct glColor calls, past
    // m_state.
    glGetFloatv(GL_CURRENT_COLOR, rgba.data());
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

void GLRender3D::setColorMask(bool r, bool g, bool b, bool a)
{
    glColorMask(r, g, b, a);
}

void GLRender3D::loadMatrix(const Mat4f& matrix)
{
    glLoadMatrixf(matrix.data());
}

void GLRender3D::pushAttrib()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
}

void GLRender3D::popAttrib()
{
    glPopAttrib();
    // glPopAttrib restores values without m_state knowing, so the copy has to be read anew.
    m_state.readFromGl();
}

void GLRender3D::readPixels(int x, int y, int width, int height, float* depths)
{
    // Also keeps a negative extent from becoming a huge size in the span below. The buffer must
    // hold width * height values.
    if (width <= 0 || height <= 0)
        return;
    const std::span values(depths, size_t(width) * height);
    if (m_zeroDepthBeforeRead)
        std::ranges::fill(values, 0.0f);
    glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depths);
    // Turns window depth from 0 to 1 into device depth from -1 to 1: 0.5 becomes 0.
    for (float& depth : values)
        depth = 2 * depth - 1;
}

void GLRender3D::readPixels(int x, int y, int width, int height, Rgba8* colors)
{
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, colors);
}

size_t GLRender3D::indexOfLight(const Light2* light) const
{
    // Searching for null finds the first free slot. A light that is not found gives the index past
    // the last slot.
    return std::ranges::find(m_lights, light, &SmartPtr<Light2>::get) - m_lights.begin();
}

void GLRender3D::addLight(Light2* light)
{
    // Null lights and lights beyond the last free slot are ignored silently.
    if (const size_t index = indexOfLight(nullptr); light && index < MaxLights) {
        m_lights[index] = light;
        programLight(index);
    }
}

void GLRender3D::updateLight(Light2* light)
{
    // The check for null matters, since a search for null would succeed on a free slot.
    if (const size_t index = indexOfLight(light); light && index < MaxLights)
        programLight(index);
}

void GLRender3D::removeLight(Light2* light)
{
    if (const size_t index = indexOfLight(light); light && index < MaxLights) {
        // This may drop the last reference to the light, so only the index is used afterwards.
        m_lights[index].reset();
        glDisable(GL_LIGHT0 + index);
    }
}

void GLRender3D::disableAllLights()
{
    // removeLight empties slots without resizing the table, so the loop stays valid; it ignores
    // the null of a free slot.
    for (Light2* light : m_lights)
        removeLight(light);
}

void GLRender3D::programLight(size_t index)
{
    const Light2& light = *m_lights[index];
    const GLenum name = GL_LIGHT0 + index;
    // An inactive light keeps its slot but is switched off, and its values are sent once
    // updateLight finds it active. The slot must not be empty.
    if (light.active) {
        glLightfv(name, GL_DIFFUSE, light.diffuseColor.data());
        glLightfv(name, GL_SPECULAR, light.specularColor.data());
        glLightfv(name, GL_AMBIENT, light.ambientColor.data());
        sendDirection(index, light);
    }
    Tgx::setEnabled(name, light.active);
}

void GLRender3D::sendLightDirections()
{
    for (size_t index = 0; index < MaxLights; ++index)
        if (m_lights[index])
            sendDirection(index, *m_lights[index]);
}

void GLRender3D::setLightModelAmbient(float r, float g, float b)
{
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Vec4f(r, g, b, 1).data());
}

} // namespace Yx3d
