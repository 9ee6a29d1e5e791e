/*
 * Draws manipulator handles into an offscreen colour and depth picture and later lays that picture
 * over the frame. Between draw3d and draw3dDone of a handle's parent, the framebuffer and viewport
 * point at the picture, so whatever is drawn in between lands there. The picture is found through
 * a thread-local weak pointer and gathers the handles of a frame. The compositor must run after
 * them: it draws the picture twice, then clears it.
 */
#include "view3d/scene/_3LegacyManipulator.h"

#include "Renderer3D/BaseShaderProgram.h"
#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "gl/Gl.h"
#include "gl/Tgx.h"

namespace Yx3d {
namespace {

std::weak_ptr<Tgx::Target>& threadTarget()
{
    // The pointer is weak, so the picture lives only as long as some manipulator holds it in
    // m_target. Once the last one lets go, sharedTarget returns null.
    thread_local std::weak_ptr<Tgx::Target> target;
    return target;
}

int boundDrawFramebuffer()
{
    int name = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &name);
    return name;
}

void clearTarget(Tgx::Target& target)
{
    const int previous = boundDrawFramebuffer();
    // glClear leaves the depth buffer untouched while depth writes are off, so they are switched
    // on for the clear.
    const Tgx::ScopedState<Tgx::DepthWrite> depthWrites(true);
    glBindFramebuffer(GL_FRAMEBUFFER, target.getName());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, previous);
}

// The deleter travels with the pointer, so whichever owner is the last to let go, the object is
// handed to RenderThreadDelete.
template <class T, class... Args>
std::shared_ptr<T> makeOwned(const RenderThreadDelete& deleter, Args&&... args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), deleter);
}

} // namespace

_3LegacyManipulator::~_3LegacyManipulator() = default;

std::shared_ptr<Tgx::Target> _3LegacyManipulator::sharedTarget()
{
    return threadTarget().lock();
}

void _3LegacyManipulator::init3d(OglViewer& view)
{
    Base::init3d(view);
    m_deleter.emplace(&view);
}

int _3LegacyManipulator::draw3d(Draw3dInfo& info)
{
    // Cleared before the early returns, so that draw3dDone does not restore state that this call
    // never saved.
    m_redirected = false;
    if (!isVisible(info))
        return Visit::SkipChildren;
    if (info.getRenderer3D()->isSelectionFrame())
        return Visit::Continue;

    const int width = info.getViewSizeX(), height = info.getViewSizeY();
    m_target = sharedTarget();
    // A picture of 800 by 600 does not serve a view of 1024 by 768; it is replaced, and later
    // handles on this thread find the new one.
    const bool fits = m_target && m_target->getColorBuffer()->getWidth() == width &&
                      m_target->getColorBuffer()->getHeight() == height;
    if (!fits) {
        if (!m_deleter)
            return Visit::Continue;
        // Colour and depth are both textures because the compositor samples both.
        const auto texture = [&](Tgx::Texture::Format format) {
            return makeOwned<Tgx::Texture>(*m_deleter, width, height, format, GL_LINEAR, GL_LINEAR, GL_REPEAT,
                                           GL_REPEAT);
        };
        m_target = makeOwned<Tgx::Target>(*m_deleter, texture(Tgx::Texture::Format::Rgba),
                                          texture(Tgx::Texture::Format::Depth));
        threadTarget() = m_target;
        // Only a new picture is cleared here. Clearing a shared one would wipe the handles already
        // drawn in this frame.
        clearTarget(*m_target);
    }

    // The surrounding framebuffer need not be 0, so its name is asked for and put back in
    // draw3dDone.
    m_savedFramebuffer = boundDrawFramebuffer();
    glGetIntegerv(GL_VIEWPORT, m_savedViewport.data());
    glBindFramebuffer(GL_FRAMEBUFFER, m_target->getName());
    glViewport(0, 0, width, height);
    m_redirected = true;
    return Visit::Continue;
}

int _3LegacyManipulator::draw3dDone(Draw3dInfo& info)
{
    // The exchange resets the flag as it is tested, so one redirection is undone once.
    if (std::exchange(m_redirected, false)) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_savedFramebuffer);
        glViewport(m_savedViewport[0], m_savedViewport[1], m_savedViewport[2], m_savedViewport[3]);
    }
    return Base::draw3dDone(info);
}

// The compositor

_3DrawLegacyManipulators::~_3DrawLegacyManipulators() = default;

void _3DrawLegacyManipulators::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    // Set after the base class, so the node starts visible whatever Base::init made of the source.
    setVisible(true);
}

void _3DrawLegacyManipulators::init3d(OglViewer& view)
{
    Base::init3d(view);
    m_deleter.emplace(&view);
    // Keeps the bindings that the set-up below disturbs from leaking into the rest of the frame.
    const Tgx::SavedBindings bindings;
    m_material = makeOwned<Tgx::Material>(*m_deleter);
    for (const char* stage : {"Shader_TexturedQuad2D_VRT", "Shader_TexturedQuad2D_FRG"}) {
        const ShaderSource source = ShaderSource::load(stage);
        m_material->attachShader(std::make_shared<Tgx::Shader>(source.text, source.type));
    }

    struct Vertex {
        Vec2f position, texCoord;
    };
    // Four corners form a strip of two triangles over the full clip space. Positions from -1 to 1
    // go with texture coordinates from 0 to 1, so corner (1, -1) samples (1, 0). The field order
    // has to match the attribute list below.
    static constexpr Vertex quad[] = {{{-1, -1}, {0, 0}}, {{1, -1}, {1, 0}}, {{-1, 1}, {0, 1}}, {{1, 1}, {1, 1}}};
    auto buffer = std::make_shared<Tgx::Buffer>(
        GL_STATIC_DRAW, std::vector<Tgx::Attribute>{{"position", GL_FLOAT, 2}, {"tex_coord", GL_FLOAT, 2}});
    buffer->setData(quad);
    m_geometry = makeOwned<Tgx::Geometry>(*m_deleter, GL_TRIANGLE_STRIP);
    m_geometry->bindBuffer(std::move(buffer));
}

int _3DrawLegacyManipulators::draw3d(Draw3dInfo& info)
{
    if (!isVisible(info))
        return Visit::SkipChildren;
    iRender3D& renderer = *info.getRenderer3D();
    const auto target = _3LegacyManipulator::sharedTarget();
    // Picking frames also leave before the clear, so they do not erase the picture.
    if (renderer.isSelectionFrame() || !target || !m_material)
        return Visit::Continue;

    const Tgx::SavedBindings bindings;
    m_material->setUniform("tex_color", target->getColorBuffer());
    m_material->setUniform("tex_depth", target->getDepthBuffer());
    // What is in front of the scene, opaque.
    renderer.applyDepthStencilState(2);
    m_material->setUniform("alpha", 1.0f);
    renderer.drawMaterialGeometry(m_material, m_geometry);
    {
        // All of it, as a ghost.
        const Tgx::ScopedState<Tgx::DepthTest> noDepthTest(false);
        const Tgx::ScopedState<Tgx::Blending> blending(true);
        // With a source alpha of 0.5, a handle value of 1.0 over a scene value of 0.2 gives 0.6.
        // Where the first pass already drew the handle, 0.5c + 0.5c gives c again, so it still
        // looks opaque.
        const Tgx::ScopedState<Tgx::BlendFunction> mix(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        m_material->setUniform("alpha", 0.5f);
        renderer.drawMaterialGeometry(m_material, m_geometry);
    }
    // Must follow both passes, which sample this picture. The next frame's handles then start on
    // an empty one.
    clearTarget(*target);
    return Visit::Continue;
}

} // namespace Yx3d
