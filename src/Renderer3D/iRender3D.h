#pragma once

#include "Renderer3D/RenderOptions.h"
#include "Renderer3D/iFont.h"
#include "base/Mat4d.h"
#include "geometry/DepthRect.h"

#include <memory>
#include <span>
#include <vector>

namespace Tgx {
class Geometry;
class IRenderer;
class Material;
} // namespace Tgx

namespace Yx {
struct Font;
}

namespace Yx3d {

class _3Appearance;
class _3Geometry;
class _3Object;
class _3RenderTargetHandle;
class _3RenderTargetManager;
class _3Texture;
class Draw3dInfo;
class iTextureHandle;
class iRenderedView;
class Light2;
class PointRenderingShaderProgram;

/// One hit record of a selection frame.
struct SelectionHit {
    _3Object* object = nullptr; ///< Alive until the next frame begins. Null for a name that nobody was given.
    uint32_t index = 0;         ///< What `loadPickName` returned for the name.
    uint32_t depth = 0;         ///< Of the nearest fragment: 0 at the near plane, all ones at the far plane.
};

/// What all drawing goes through; a view has one. It keeps a copy of the GL state and calls GL only for a change, so
/// code that changes GL state itself does that inside a ScopedAttribs (RenderScopes.h).
/// Options, capabilities and `getView` are for any thread, the rest for the render thread with its context current.
class iRender3D : public BaseNode, public RenderOptions {
    KW_CLASS(iRender3D, BaseNode)
public:
    /// For `drawObject` and `drawGeometry`: up to the last index.
    static constexpr uint32_t ToTheEnd = 0xFFFFFFFF;

    // Life and frames

    /// Sets up the current context; false without one. `info` and `view` must stay until `releaseRenderer`.
    /// Without a view there is no navigation border, and the camera of `info` stands for the scene's.
    virtual bool initRenderer(Draw3dInfo& info, iRenderedView* view) = 0;
    /// Before the context goes. Returns GL's error code.
    virtual int releaseRenderer() = 0;
    /// The view that it draws for, or null.
    virtual iRenderedView* getView() const = 0;

    /// `flags` are DrawFlag bits.
    virtual void beginDraw(int flags) = 0;
    /// Logs the frame's GL error, if it had one.
    virtual void finishDraw() = 0;
    virtual void flush() = 0;
    /// 0 between frames.
    virtual int getDrawBeginFlags() const = 0;
    bool isSelectionFrame() const { return getDrawBeginFlags() & DrawFlag::Selection; }

    // State

    /// Blending, depth-stencil code, material and textures. Null: no texture, no blending, ZBufMode::Less.
    virtual void applyAppearance(_3Appearance* appearance) = 0;
    virtual _3Appearance* getCurrentAppearance() const = 0;
    /// `code` is made of ZBufMode values.
    virtual void applyDepthStencilState(int code) = 0;
    /// The depth mode applied last.
    virtual int getDepthStencilState() const = 0;
    /// `mixMode` is a MixMode value.
    virtual void setBlending(uint32_t mixMode) = 0;
    /// Blends with one alpha for all fragments.
    virtual void setBlendFunc(float alpha) = 0;
    virtual void setLighting(bool on) = 0;
    virtual bool isLightingEnabled() const = 0;
    virtual void setNormalize(bool on) = 0;
    virtual bool isNormalizeEnabled() const = 0;
    virtual void enablePolygonOffset(float factor, float units) = 0;
    virtual void disablePolygonOffset() = 0;
    /// Lines or faces, by the wireframe option.
    virtual void setPolygonMode() = 0;
    virtual void resetPolygonMode() = 0;
    virtual void setPointSize(float size, bool smooth = false) = 0;
    virtual void setLineWidth(float width, bool smooth = false, int stipple = SolidLine) = 0;
    /// Only the low 16 bits count.
    virtual void setLineStipple(int pattern) = 0;
    virtual void setColor(float r, float g, float b, float a) = 0;
    virtual Vec4f getColor() const = 0;
    virtual void setColorMask(bool r, bool g, bool b, bool a) = 0;
    virtual void loadMatrix(const Mat4f& matrix) = 0;
    virtual void pushAttrib() = 0;
    /// Also makes the material white. The renderer still takes the depth mode applied last for the current one.
    virtual void popAttrib() = 0;

    /// Null unbinds the stage.
    virtual void bindTextureStage(unsigned stage, _3Texture* texture) = 0;
    /// Also ends the alpha test.
    virtual void unbindAllTextureStages() = 0;

    /// What is drawn from now on sets the stencil instead of the colour. False when there is no stencil buffer.
    virtual bool beginStencilMask() = 0;
    /// Back to drawing colour, with the stencil test off and the stencil cleared.
    virtual void clearStencil() = 0;
    /// From then until `clearStencil`, nothing is drawn where the geometry lies, unless a stencil mode says otherwise.
    virtual void drawGeometryToStencil(_3Geometry* geometry) = 0;

    // Lights: there is room for eight.

    virtual void addLight(Light2* light) = 0;
    virtual void updateLight(Light2* light) = 0;
    virtual void removeLight(Light2* light) = 0;
    virtual void disableAllLights() = 0;
    virtual void setLightModelAmbient(float r, float g, float b) = 0;

    // Picking

    /// How many hits the next selection frames have room for.
    virtual void setSelectionBufferSize(unsigned renderObjects) = 0;
    /// Gives what is drawn next a new name, and returns the index that a hit on it will have.
    virtual uint32_t loadPickName(_3Object* object) = 0;
    /// Of the selection frame just finished, in drawing order.
    virtual std::vector<SelectionHit> getSelectionHits() const = 0;

    /// Draws the geometry of the node's data container, from index `first` on. Of all that is drawn in model space,
    /// only this counts in a selection frame.
    virtual void drawObject(_3Object& object, uint32_t first = 0, uint32_t count = ToTheEnd) = 0;

    // Model space; nothing in a selection frame

    /// Lit exactly when it has normals.
    virtual void drawGeometry(_3Geometry* geometry, uint32_t first = 0, uint32_t count = ToTheEnd) = 0;
    /// `flags` are LineFlag bits.
    virtual void drawLines3d(std::span<const Vec3f> points, const Vec4f& rgba, int flags) = 0;
    /// A colour for each point of a strip, or for each segment.
    virtual void drawLines3d(std::span<const Vec3f> points, std::span<const Vec4f> colors, int flags) = 0;
    void drawLines(std::span<const Vec3f> points, const Vec3f& rgb, int flags = LineFlag::Segments);
    /// Segments whose dashes of 8 pixels (`fine`: 4) are coloured and black in turn; `invert` swaps the two.
    void drawDashedLine(std::span<const Vec3f> points, const Vec3f& rgb, bool invert = false, bool fine = false);
    void drawDashedLine(const Vec3f& from, const Vec3f& to, const Vec3f& rgb, bool invert = false, bool fine = false);
    virtual void drawBoxWithAxes(const Vec3f& minCorner, const Vec3f& maxCorner) = 0;
    virtual void drawFilledQuad3d(const std::array<Vec3f, 4>& corners, const Vec3f& rgb, float alpha) = 0;
    void drawRect(const Yx::DepthRect<float>& rect, const Vec3f& rgb, float alpha);
    /// With the texture, colour and blending that the caller has set.
    virtual void drawTexturedQuad3d(const std::array<Vec3f, 4>& corners, const std::array<Vec2f, 4>& texCoords) = 0;

    // Pixels from the lower left corner, between `pushPickMatrices` and `popPickMatrices` (or in a PixelSpace)

    /// Also ends face culling. While the camera is picking, the pick region applies here too.
    virtual void pushPickMatrices() = 0;
    /// Sets face culling by the option.
    virtual void popPickMatrices() = 0;
    virtual void drawFilledRect2d(const Rect& rect, const Vec3f& rgb, float alpha) = 0;
    virtual void drawPolyline2d(std::span<const Vec2i> points, const Vec3f& rgb, float alpha) = 0;
    virtual void drawTexturedQuad2d(const std::array<Vec2f, 4>& corners, const std::array<Vec2f, 4>& texCoords) = 0;
    /// The texels of `source`, unlit and without depth test. Row `source.top` comes to lie at `destination.bottom`.
    virtual void drawTexturedRect2d(_3Texture* texture, const Rect& source, const Rect& destination, float alpha) = 0;
    /// The same with depth test. Here row `source.top` comes to lie at `destination.top`.
    virtual void drawTexturedRect3d(_3Texture* texture, const Rect& source, const Yx::DepthRect<float>& destination,
                                    float alpha) = 0;
    /// The whole texture.
    void drawTexturedRect(_3Texture* texture, const Rect& destination, float alpha);
    void drawTexturedRect(_3Texture* texture, const Yx::DepthRect<float>& destination, float alpha);

    // Arcs switch to pixels themselves. Their degrees run clockwise from straight up.

    virtual void drawFilledArc2d(Vec2i center, int radius, const Vec3f& rgb, float alpha, int startDeg, int endDeg) = 0;
    /// Closed by its chord.
    virtual void drawArc2d(Vec2i center, int radius, const Vec3f& rgb, float alpha, int startDeg, int endDeg) = 0;
    virtual void drawArcBand2d(Vec2i center, int innerRadius, int outerRadius, const Vec3f& innerRgb,
                               const Vec3f& outerRgb, float alpha, int startDeg, int endDeg) = 0;

    // Text, in Latin-1; nothing in a selection frame

    /// Never null. A font serves all views.
    virtual SmartPtr<i2DFont> create2DFont(const Yx::Font& font) = 0;
    virtual SmartPtr<i3DFont> create3DFont(const Yx::Font& font, float extrusion = 0) = 0;
    virtual void set2DFont(i2DFont* font) = 0;
    virtual void set3DFont(i3DFont* font) = 0;
    virtual i2DFont* get2DFont() const = 0;
    virtual i3DFont* get3DFont() const = 0;
    /// The baseline starts at `pixel`, counted from the lower left corner. Leaves lighting and blending off.
    virtual void drawTextAtPixel(std::string_view text, Vec2i pixel, const Vec3f& rgb, float alpha = 1) = 0;
    virtual void drawText3d(std::string_view text, const Vec3f& position, const Vec4f& rgba, float scaleX,
                            float scaleY) = 0;
    void drawText3dRGB(std::string_view text, const Vec3f& position, const Vec3f& rgb, float scaleX, float scaleY);
    /// With the current matrix, colour and material; see i3DFont::drawText.
    virtual void drawText3dRaw(std::string_view text) = 0;

    // Backgrounds have alpha 0 and leave the depth alone; nothing in a selection frame.

    /// By the background mode.
    virtual void drawBackground() = 0;
    virtual void drawGradientBackground(const Vec3f& topColor, const Vec3f& bottomColor) = 0;
    virtual void drawEnvironmentBackground() = 0;
    /// These two are for any thread. The second takes the texture of the current model context.
    virtual SmartPtr<_3Texture> getEnvironmentMapTexture() const = 0;
    virtual void updateEnvironmentMapTexture() = 0;

    // Navigation overlays

    virtual void drawRotationCenter() = 0;
    virtual void drawNavigationBorder(float alpha) = 0;
    virtual void drawRollOverlay(bool showBars, bool showDisc, bool barsAtBorder) = 0;

    // Targets, programs and read-back

    /// Null before `initRenderer`.
    virtual _3RenderTargetManager* getRenderTargetManager() const = 0;
    /// The view's current off-screen target.
    virtual _3RenderTargetHandle* getRenderTargetHandle() const = 0;
    virtual void setRenderTargetHandle(_3RenderTargetHandle* target) = 0;
    /// Returns drawing to the window, and covers that with the target's picture.
    virtual void drawRenderTargetToScreen(Draw3dInfo& info, _3RenderTargetHandle* target) = 0;
    /// Copies the lower left pixels, unless the texture is too small. A side of 0 means the view's.
    /// The texture stays bound to stage 0.
    virtual void copyFramebufferToTexture(iTextureHandle* handle, Vec2i size = {}) = 0;
    void copyFramebufferToTexture(_3Texture* texture, Vec2i size = {});
    /// Depths from -1 to 1, bottom row first.
    virtual void readPixels(int x, int y, int width, int height, float* depths) = 0;
    virtual void readPixels(int x, int y, int width, int height, Rgba8* colors) = 0;

    /// See Tgx::IRenderer::draw.
    virtual void drawMaterialGeometry(const std::shared_ptr<Tgx::Material>& material,
                                      const std::shared_ptr<Tgx::Geometry>& geometry, size_t first = 0,
                                      size_t count = 0) = 0;
    virtual Tgx::IRenderer* getGraphicsRenderer() const = 0;
    /// Built when it is first asked for. An unknown mode gives the program for several clouds.
    virtual std::shared_ptr<PointRenderingShaderProgram> getPointRenderingShaderProgram(PointRenderingMode mode) = 0;

    // Capabilities

    /// Framebuffer objects, which all effects and off-screen rendering need.
    virtual bool isPostProcessingAvailable() const = 0;
    bool isGapfillerAvailable() const { return isPostProcessingAvailable(); }
    bool isClearViewPostProcessAvailable() const { return isPostProcessingAvailable(); }
    bool isSuperSamplingAvailable() const { return isPostProcessingAvailable(); }
    bool isOffscreenCapabilityAvailable() const { return isPostProcessingAvailable(); }
    virtual bool isStereoCapable() const = 0;
    bool isStereoAvailable() const { return isPostProcessingAvailable() && isStereoCapable(); }
    virtual bool supportsNonPowerOfTwoTextures() const = 0;

    /// Whether the graphics memory holds an effect's targets for a view as large as the screen.
    virtual bool canAllocateScreenTexture() const = 0;
    virtual bool canAllocateScreenTargets(unsigned superSamplingFactor) const = 0;
    bool canAllocateSuperSampledTargets() const { return canAllocateScreenTargets(getSuperSamplingFactor()); }
    virtual bool fitsMaxViewport(unsigned factor, unsigned width, unsigned height) const = 0;

    /// 0 is off; 1, 2 and 3 take 2, 3 and 4 samples along each side of a pixel.
    static constexpr int MaxSuperSamplingLevel = 3;
    void setSuperSamplingLevel(int level);
    int getSuperSamplingLevel() const;
};

} // namespace Yx3d
