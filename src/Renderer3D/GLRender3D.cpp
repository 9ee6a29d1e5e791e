/*
 * Sets the renderer up for a GL context, brackets each frame and takes everything down again.
 * initRenderer loads GL, brings GL and its mirror m_state into one known state, then creates the
 * texture cache and the render target manager. beginDraw and finishDraw enclose the draws of a
 * frame. In a selection frame they also switch GL into select mode and back, while loadPickName
 * labels what is drawn and getSelectionHits decodes the result afterwards. The GL calls need the
 * context to be current on the calling thread.
 */
#include "Renderer3D/GLRender3D.h"

#include "Renderer3D/BaseShaderProgram.h"
#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/GLTextureCache.h"
#include "Renderer3D/Light.h"
#include "Renderer3D/_3BufferManager.h"
#include "Renderer3D/_3RenderTargetManager.h"
#include "base/Log.h"
#include "gl/Gl.h"
#include "gl/Tgx.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"

#include <unistd.h>

namespace Yx3d {
namespace {

using Yx::AppInterface;

// Of 512 MiB, which is 536870912 bytes, this leaves 429496729 for the texture cache.
constexpr double TextureShareOfGpuMemory = 0.8;
/// A hit record with one name: the number of names, two depths and the name.
constexpr size_t WordsPerHit = 4;

// One static object, alive until the program exits, serves all renderers that are constructed with
// null.
Tgx::IRenderer* plainGraphicsRenderer()
{
    static Tgx::AbstractRenderer renderer;
    return &renderer;
}

void clearFrame(int flags)
{
    // Set before the early return, because setInitialState passes DrawFlag::None to get the clear
    // colour without clearing anything.
    glClearColor(1, 1, 1, 0);
    if (!(flags & DrawFlag::Clear))
        return;
    // The last object of the frame before may have switched depth writes off, which would also stop the clearing.
    const Tgx::ScopedState<Tgx::DepthWrite> depthWrites(true);
    // The stencil goes with the depth: it is undefined in a new or resized buffer, and shares that one's memory.
    glClear((flags & DrawFlag::ClearDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0) |
            (flags & DrawFlag::ClearColor ? GL_COLOR_BUFFER_BIT : 0));
}

void setSmoothingHints(int flags)
{
    // FinalFrame wins when both flags are set.
    const GLenum quality = flags & DrawFlag::FinalFrame    ? GL_NICEST
                           : flags & DrawFlag::Interactive ? GL_FASTEST
                                                           : GL_DONT_CARE;
    for (const GLenum hint : {GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT})
        glHint(hint, quality);
}

} // namespace

GLRender3D::GLRender3D(Tgx::IRenderer* graphicsRenderer)
    : m_graphicsRenderer(graphicsRenderer ? graphicsRenderer : plainGraphicsRenderer())
{
    _3BufferManager::init();
    const auto app = Yx::theApp();
    setBackgroundTopColor(app->get(AppInterface::BackgroundTopColor));
    setBackgroundBottomColor(app->get(AppInterface::BackgroundBottomColor));
    if (app->get(AppInterface::EnvironmentBackground))
        setBackgroundMode(BackgroundMode::Environment);
}

GLRender3D::~GLRender3D() = default;

bool GLRender3D::initRenderer(Draw3dInfo& info, iRenderedView* view)
{
    if (!Tgx::ogl_LoadFunctions())
        return false;
    m_info = &info;
    m_view = view;
    // Has to come first: setInitialState asks m_hasStencil, and the size of the texture cache is
    // worked out from m_gpuMemoryBytes.
    readDriverLimits();
    setInitialState();
    m_textureCache = GLTextureCache::acquire(uint64_t(TextureShareOfGpuMemory * double(m_gpuMemoryBytes)));
    m_renderTargetManager = make<_3GlRenderTargetManager>();
    applySettings();
    loadRollImages();
    return true;
}

void GLRender3D::setInitialState()
{
    m_state.readFromGl();
    m_depthMode = ZBufMode::Keep;
    // setTextureMatrix skips a matrix equal to this one, so it has to start out as what a new
    // context holds.
    m_textureMatrix = {};

    applyDepthStencilState(ZBufMode::Less);
    m_state.set(GlState::Dither, false);
    setLighting(true);
    setBlending(MixMode::Copy);
    cullByOption();
    // Back faces are lit with their normals reversed, so the inside of an open surface is not left
    // dark.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    if (m_hasStencil)
        glClear(GL_STENCIL_BUFFER_BIT);
    setLineWidth(1);
    clearFrame(DrawFlag::None);
    resetPolygonMode();
    applyShadeModel();
}

void GLRender3D::applySettings()
{
    const Yx::AllocMain modelLock;
    const auto app = Yx::theApp();
    setBackFaceCulling(app->get(AppInterface::BackFaceCulling));
    if (isPostProcessingAvailable() && app->get(AppInterface::GapFilling))
        m_info->setGapFillQuality(1);
    if (const String vendor = Tgx::getString(GL_VENDOR); vendor != app->get(AppInterface::GraphicsVendor))
        app->set(AppInterface::GraphicsVendor, vendor);
    // This only ever switches effects off. A permitting setting leaves the present value alone.
    if (!app->get(AppInterface::EffectsAllowed) || !isPostProcessingAvailable())
        setEffectsAllowed(false);
    setSuperSamplingLevel(app->get(AppInterface::SuperSamplingLevel));
}

int GLRender3D::releaseRenderer()
{
    // Makes a second call, or one after a failed initRenderer, harmless: m_info is set only once
    // the GL functions are loaded.
    if (!m_info)
        return GL_NO_ERROR;
    m_renderTargetManager->releaseAllRenderTargets();
    m_renderTargetHandle.reset();
    disableAllLights();
    m_pickNames.clear();
    m_selectBuffer = {};
    m_currentAppearance.reset();
    m_stageHandles = {};
    m_font2D.reset();
    m_font3D.reset();
    m_gradientProgram.reset();
    m_environmentProgram.reset();
    m_pointPrograms = {};
    // The stage handles, fonts and programs are dropped above, so the flush comes after whatever
    // their release hands to the cache.
    m_textureCache->flushPendingDeletes();
    m_textureCache.reset();
    m_info = nullptr;
    m_view = nullptr;
    glFinish();
    return int(glGetError());
}

void GLRender3D::beginDraw(int flags)
{
    // Cleared here and not in finishDraw, so that getSelectionHits can still turn names into
    // objects between two frames.
    m_pickNames.clear();
    m_frameFlags = flags;
    clearFrame(flags);
    setSmoothingHints(flags);
    if (flags & DrawFlag::EyeFixedLights)
        sendLightDirections();
    if (isSelectionFrame())
        beginSelection();
    applyShadeModel();
    m_state.setTexturing(0, false);
}

void GLRender3D::finishDraw()
{
    // With a selection buffer size of 0 GL never left render mode. glRenderMode then answers 0,
    // and there are no hits.
    if (isSelectionFrame()) {
        // After an overflow GL answers -1, which here means: as many as the buffer holds.
        m_selectionHitCount = std::min(uint32_t(glRenderMode(GL_RENDER)), m_selectionBufferSize);
        m_state.readFromGl();
    }
    // GL keeps an error until it is read, so one raised before beginDraw can turn up here too.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        log(LogLevel::Error,
            String::printf(
                "%d: GLRender3D::finishDraw(): OpenGL error 0x%08x during rendering frame with flags 0x%08x: %s",
                gettid(), error, m_frameFlags, Tgx::errorString(error)));
    m_frameFlags = DrawFlag::None;
}

void GLRender3D::flush()
{
    glFlush();
}

void GLRender3D::beginSelection()
{
    m_selectionHitCount = 0;
    if (m_selectionBufferSize == 0)
        return;
    m_selectBuffer.resize(WordsPerHit * m_selectionBufferSize);
    // GL refuses select mode without a buffer, and writes into this memory until finishDraw. For
    // 100 hits it has 400 words.
    glSelectBuffer(GLsizei(m_selectBuffer.size()), m_selectBuffer.data());
    glRenderMode(GL_SELECT);
    m_state.readFromGl();
    glInitNames();
    // glLoadName replaces the top of the name stack and fails on an empty one. The stack stays one
    // name deep, which WordsPerHit relies on.
    glPushName(0);
}

uint32_t GLRender3D::loadPickName(_3Object* object)
{
    // The name given to GL and the index returned to the caller may differ. GL ignores glLoadName
    // outside select mode, but the object is recorded all the same.
    const uint32_t name = m_pickNames.add(object);
    glLoadName(name);
    return m_pickNames.find(name).index;
}

std::vector<SelectionHit> GLRender3D::getSelectionHits() const
{
    return m_pickNames.decodeHits(m_selectBuffer, m_selectionHitCount);
}

void GLRender3D::setRenderTargetHandle(_3RenderTargetHandle* target)
{
    m_renderTargetHandle = target;
}

void GLRender3D::drawMaterialGeometry(const std::shared_ptr<Tgx::Material>& material,
                                      const std::shared_ptr<Tgx::Geometry>& geometry, size_t first, size_t count)
{
    m_graphicsRenderer->draw(material, geometry, first, count);
}

} // namespace Yx3d
