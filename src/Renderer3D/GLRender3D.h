/*
 * Declares the renderer that carries out drawing calls on one GL context between initRenderer and
 * releaseRenderer. Most switches go through m_state, which also answers questions about them, so
 * code that changes GL directly has to bring it up to date. A frame runs from beginDraw to
 * finishDraw; in between, applyAppearance sets the look and the draw methods use it. What the GL
 * context can do is found once for the process, while memory and viewport limits are read for each
 * renderer at its setup.
 */
#pragma once

#include "Renderer3D/GlState.h"
#include "Renderer3D/PickNames.h"
#include "Renderer3D/iRender3D.h"

#include <optional>

namespace Yx3d {

class iRenderCamera;
class FullScreenQuadShaderProgram;
class GLTextureCache;
struct YXGLExtensionManager;

/// The renderer, in OpenGL's compatibility profile. See iRender3D for what it does, and on which threads.
class GLRender3D final : public iRender3D {
    KW_CLASS(GLRender3D, iRender3D)
public:
    /// `graphicsRenderer` must outlive this one; null stands for a plain Tgx::AbstractRenderer.
    explicit GLRender3D(Tgx::IRenderer* graphicsRenderer = nullptr);
    // Defined in the source file, because a unique_ptr can't delete FullScreenQuadShaderProgram
    // where that class is only declared.
    ~GLRender3D() override;

    /// Finds the process's capabilities from the current context and the application's settings. They are all false
    /// until it has run on a thread with a context.
    static void initStaticCapabilities();
    // True when framebuffers with at least two colour attachments exist and the settings do not
    // forbid them. The first question finds the capabilities if nobody has yet.
    static bool staticIsGapfillerAvailable();
    static bool staticIsClearViewPostProcessAvailable() { return staticIsGapfillerAvailable(); }
    static bool staticIsSuperSamplingAvailable() { return staticIsGapfillerAvailable(); }
    // Asks for framebuffers as well as a stereo context, whereas isStereoCapable looks at the
    // context alone.
    static bool staticIsStereoAvailable();
    static const YXGLExtensionManager& getExtensionMananger();

    // Needs a current context. Both `info` and `view` are kept as plain pointers until
    // releaseRenderer, so they must live that long. False means that the GL functions could not be
    // loaded, and nothing was changed.
    bool initRenderer(Draw3dInfo& info, iRenderedView* view) override;
    // Returns the GL error found at the end, or GL_NO_ERROR at once when the renderer is not set
    // up.
    int releaseRenderer() override;
    iRenderedView* getView() const override { return m_view; }
    void beginDraw(int flags) override;
    void finishDraw() override;
    void flush() override;
    // DrawFlag::None outside beginDraw and finishDraw.
    int getDrawBeginFlags() const override { return m_frameFlags; }

    // Null stands for an opaque, unlit, untextured look with the ordinary depth test.
    void applyAppearance(_3Appearance* appearance) override;
    _3Appearance* getCurrentAppearance() const override { return m_currentAppearance; }
    void applyDepthStencilState(int code) override;
    int getDepthStencilState() const override { return m_depthMode; }
    void setBlending(uint32_t mixMode) override;
    void setBlendFunc(float alpha) override;
    void setLighting(bool on) override { m_state.set(GlState::Lighting, on); }
    bool isLightingEnabled() const override { return m_state.isOn(GlState::Lighting); }
    void setNormalize(bool on) override { m_state.set(GlState::Normalize, on); }
    bool isNormalizeEnabled() const override { return m_state.isOn(GlState::Normalize); }
    void setCullMode(CullingMode mode);
    void enablePolygonOffset(float factor, float units) override;
    void disablePolygonOffset() override { m_state.set(GlState::PolygonOffsetFill, false); }
    void setPolygonMode() override;
    void resetPolygonMode() override;
    void setPointSize(float size, bool smooth = false) override;
    void setLineWidth(float width, bool smooth = false, int stipple = SolidLine) override;
    void setLineStipple(int pattern) override;
    void setColor(float r, float g, float b, float a) override;
    Vec4f getColor() const override;
    void setColorMask(bool r, bool g, bool b, bool a) override;
    void loadMatrix(const Mat4f& matrix) override;
    void pushAttrib() override;
    void popAttrib() override;
    // Takes the handle of the texture's own stage 0, whatever `stage` it is bound to. Null
    // switches the stage off.
    void bindTextureStage(unsigned stage, _3Texture* texture) override;
    void unbindAllTextureStages() override;
    bool beginStencilMask() override;
    void clearStencil() override;
    void drawGeometryToStencil(_3Geometry* geometry) override;

    void addLight(Light2* light) override;
    void updateLight(Light2* light) override;
    void removeLight(Light2* light) override;
    void disableAllLights() override;
    void setLightModelAmbient(float r, float g, float b) override;

    // Counted in hits, not in words; 0 keeps GL out of select mode altogether. Don't change it
    // during a selection frame: finishDraw limits the hit count by it, while GL still fills the
    // buffer of the old size.
    void setSelectionBufferSize(unsigned renderObjects) override { m_selectionBufferSize = renderObjects; }
    // Call it before drawing the object. What is drawn before the first call of a frame is
    // recorded under the name 0.
    uint32_t loadPickName(_3Object* object) override;
    // Meaningful from finishDraw until the next beginDraw, which forgets the objects behind the
    // names.
    std::vector<SelectionHit> getSelectionHits() const override;

    // Draws in selection frames too, unlike drawGeometry. `first` and `count` are in indices and
    // are cut to what the geometry has: with 30 indices, a `first` of 24 and a `count` of 12 draw
    // the last 6.
    void drawObject(_3Object& object, uint32_t first = 0, uint32_t count = ToTheEnd) override;
    // Does nothing in a selection frame, so helper shapes without a pick name produce no hits.
    void drawGeometry(_3Geometry* geometry, uint32_t first = 0, uint32_t count = ToTheEnd) override;
    void drawLines3d(std::span<const Vec3f> points, const Vec4f& rgba, int flags) override;
    void drawLines3d(std::span<const Vec3f> points, std::span<const Vec4f> colors, int flags) override;
    void drawBoxWithAxes(const Vec3f& minCorner, const Vec3f& maxCorner) override;
    void drawFilledQuad3d(const std::array<Vec3f, 4>& corners, const Vec3f& rgb, float alpha) override;
    void drawTexturedQuad3d(const std::array<Vec3f, 4>& corners, const std::array<Vec2f, 4>& texCoords) override;

    void pushPickMatrices() override;
    void popPickMatrices() override;
    void drawFilledRect2d(const Rect& rect, const Vec3f& rgb, float alpha) override;
    void drawPolyline2d(std::span<const Vec2i> points, const Vec3f& rgb, float alpha) override;
    void drawTexturedQuad2d(const std::array<Vec2f, 4>& corners, const std::array<Vec2f, 4>& texCoords) override;
    void drawTexturedRect2d(_3Texture* texture, const Rect& source, const Rect& destination, float alpha) override;
    void drawTexturedRect3d(_3Texture* texture, const Rect& source, const Yx::DepthRect<float>& destination,
                            float alpha) override;
    void drawFilledArc2d(Vec2i center, int radius, const Vec3f& rgb, float alpha, int startDeg, int endDeg) override;
    void drawArc2d(Vec2i center, int radius, const Vec3f& rgb, float alpha, int startDeg, int endDeg) override;
    void drawArcBand2d(Vec2i center, int innerRadius, int outerRadius, const Vec3f& innerRgb, const Vec3f& outerRgb,
                       float alpha, int startDeg, int endDeg) override;

    SmartPtr<i2DFont> create2DFont(const Yx::Font& font) override;
    SmartPtr<i3DFont> create3DFont(const Yx::Font& font, float extrusion = 0) override;
    void set2DFont(i2DFont* font) override { m_font2D = font; }
    void set3DFont(i3DFont* font) override { m_font3D = font; }
    i2DFont* get2DFont() const override { return m_font2D; }
    i3DFont* get3DFont() const override { return m_font3D; }
    void drawTextAtPixel(std::string_view text, Vec2i pixel, const Vec3f& rgb, float alpha = 1) override;
    void drawText3d(std::string_view text, const Vec3f& position, const Vec4f& rgba, float scaleX,
                    float scaleY) override;
    void drawText3dRaw(std::string_view text) override;

    void drawBackground() override;
    void drawGradientBackground(const Vec3f& topColor, const Vec3f& bottomColor) override;
    void drawEnvironmentBackground() override;
    // Null until updateEnvironmentMapTexture has found a picture. It does not load one itself.
    SmartPtr<_3Texture> getEnvironmentMapTexture() const override;
    void updateEnvironmentMapTexture() override;

    void drawRotationCenter() override;
    void drawNavigationBorder(float alpha) override;
    void drawRollOverlay(bool showBars, bool showDisc, bool barsAtBorder) override;

    // Null before the first initRenderer.
    _3RenderTargetManager* getRenderTargetManager() const override { return m_renderTargetManager; }
    _3RenderTargetHandle* getRenderTargetHandle() const override { return m_renderTargetHandle; }
    // Only remembers the target for getRenderTargetHandle. It does not bind a framebuffer.
    void setRenderTargetHandle(_3RenderTargetHandle* target) override;
    void drawRenderTargetToScreen(Draw3dInfo& info, _3RenderTargetHandle* target) override;
    using iRender3D::copyFramebufferToTexture;
    void copyFramebufferToTexture(iTextureHandle* handle, Vec2i size = {}) override;
    void readPixels(int x, int y, int width, int height, float* depths) override;
    void readPixels(int x, int y, int width, int height, Rgba8* colors) override;
    void drawMaterialGeometry(const std::shared_ptr<Tgx::Material>& material,
                              const std::shared_ptr<Tgx::Geometry>& geometry, size_t first = 0,
                              size_t count = 0) override;
    Tgx::IRenderer* getGraphicsRenderer() const override { return m_graphicsRenderer; }
    std::shared_ptr<PointRenderingShaderProgram> getPointRenderingShaderProgram(PointRenderingMode mode) override;

    bool isPostProcessingAvailable() const override { return staticIsGapfillerAvailable(); }
    bool isStereoCapable() const override;
    bool supportsNonPowerOfTwoTextures() const override;
    bool canAllocateScreenTexture() const override;
    // Counts one target at screen size and one enlarged by the factor on both sides: a factor of 2
    // takes 2 * 2 + 1 = 5 screens.
    bool canAllocateScreenTargets(unsigned superSamplingFactor) const override;
    // The sides are rounded up to powers of two before they are multiplied by the factor.
    bool fitsMaxViewport(unsigned factor, unsigned width, unsigned height) const override;

private:
    /// A picture in the corner of a texture whose sides are powers of two.
    struct Picture {
        SmartPtr<_3Texture> texture;
        Rect texels;
    };

    // GL guarantees at least eight lights, so the driver need not be asked. Being one past the
    // last index, it can also stand for "not found".
    static constexpr size_t MaxLights = 8;

    void readDriverLimits();
    void setInitialState();
    void applySettings();
    void beginSelection();
    void applyShadeModel();
    void cullByOption();
    void applyDepthMode(int mode);
    void applyStencilMode(int mode);
    /// A see-through surface keeps its material's alpha where the texture would replace it with its own.
    void applyTexture(_3Texture& texture, const Mat4f& matrix, std::optional<float> surfaceAlpha);
    // False when the stage is out of range or the handle yields no GL texture; in the second case
    // the stage is switched off.
    bool bindTextureHandle(unsigned stage, iTextureHandle* handle, const Mat4f& matrix = {});
    void unbindTextureStage(unsigned stage);
    void setTextureMatrix(const Mat4f& matrix);
    void setTextureEnvMode(int mode);
    /// MaxLights when it is not there.
    size_t indexOfLight(const Light2* light) const;
    void programLight(size_t index);
    void sendLightDirections();
    void drawIndexed(const _3Geometry& geometry, uint32_t first, uint32_t count);
    bool prepareLines(std::span<const Vec3f> points, int flags);
    void loadRollImages();
    void drawRollSensitiveBars(float alpha, bool atBorder);
    void drawRollCenterImage(int radius);
    void drawRollDisc(int radius, int rollDegrees);
    void drawRollAngle(float degrees);
    Vec2i viewSize() const;
    // The view's camera if there is a view, otherwise the one of the draw info. Null when there is
    // neither.
    SmartPtr<iRenderCamera> sceneCamera() const;

    // Not owned.
    Tgx::IRenderer* const m_graphicsRenderer;
    // Atomic, so getView can be called while another thread sets the renderer up or releases it.
    std::atomic<iRenderedView*> m_view = nullptr;
    Draw3dInfo* m_info = nullptr; ///< Null while the renderer is not set up.

    // From the pixel format. Without stencil bits, setInitialState leaves out the clearing of the
    // stencil.
    bool m_hasStencil = false;
    bool m_zeroDepthBeforeRead = true;
    // 0 until readDriverLimits has run, so the canAllocate questions are answered with no before
    // that.
    std::atomic<uint64_t> m_gpuMemoryBytes = 0;
    std::atomic<Vec2i> m_maxViewportDims = Vec2i();

    // Refreshed with readFromGl at setup and on both sides of select mode.
    GlState m_state;
    int m_frameFlags = DrawFlag::None;
    int m_depthMode = ZBufMode::Keep;
    SmartPtr<_3Appearance> m_currentAppearance;
    std::array<SmartPtr<Light2>, MaxLights> m_lights;
    SmartPtr<i2DFont> m_font2D;
    SmartPtr<i3DFont> m_font3D;

    SmartPtr<GLTextureCache> m_textureCache;
    // What bindTextureHandle bound last to each stage. An entry outlives the switching off of its
    // stage, since a shader may still sample that texture; releaseRenderer drops them all.
    std::array<SmartPtr<iTextureHandle>, GlState::MaxTextureUnits> m_stageHandles;
    Mat4f m_textureMatrix; ///< The one loaded last, into whichever unit.

    PickNames m_pickNames;
    unsigned m_selectionBufferSize = 0;
    // GL holds a pointer to this memory during a selection frame, so it must not be resized before
    // finishDraw.
    std::vector<uint32_t> m_selectBuffer;
    uint32_t m_selectionHitCount = 0;
    size_t m_copiedArrayBytes = 0; ///< Since the last flush.

    SmartPtr<_3RenderTargetManager> m_renderTargetManager;
    SmartPtr<_3RenderTargetHandle> m_renderTargetHandle;
    // Loaded by the first drawEnvironmentBackground that needs it.
    Guarded<SmartPtr<_3Texture>> m_environmentMapTexture;
    Picture m_rollBar, m_rollCenter;
    // Built at first use. releaseRenderer drops them while the context is still there, as GL
    // programs can't be deleted without one.
    std::unique_ptr<FullScreenQuadShaderProgram> m_gradientProgram, m_environmentProgram;
    std::array<std::shared_ptr<PointRenderingShaderProgram>, 4> m_pointPrograms;
};

} // namespace Yx3d
