#pragma once

#include "base/Guarded.h"
#include "geometry/DepthRect.h"
#include "view3d/shapes/_3Primitive.h"

namespace Yx3d {

class _3DrawLabelObjects;
class _3Texture;
class Camera;
class i2DFont;
class iRender3D;

/// A caption in a box, tied by a tail to a point of the scene. It hangs below the node that it annotates, and is
/// drawn in window pixels, over everything else, by the scene's _3DrawLabelObjects.
/// Setters and hit tests work on any thread. The setters ask for no new frame.
class _3LabelObject : public _3Primitive {
    KW_CLASS(_3LabelObject, _3Primitive)
public:
    /// From the anchor to the box's lower left corner, in pixels.
    static constexpr Vec3f tailOffsets{9, 16, 0};

    _3LabelObject();
    ~_3LabelObject() override;
    /// A label whose caption, visibility and highlight are its own, as a tool shows a result: it is drawn under any
    /// node, the scene root too, where a label of a node hides with it, and the root is never shown. Its position is
    /// in its parent's frame, so under the root it takes a pick's points as they come.
    static SmartPtr<_3LabelObject> standalone();
    /// A copy has the caption, the place and the looks that its source has now.
    void init(CreateType type, const Yx::AttrContainer* source) override;
    /// Registers the label when it joins a scene.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    /// Without a caption of its own, a label shows the name of what it annotates.
    virtual String getCaption() const;
    void setCaption(const String& caption) { m_caption = caption; }
    /// In place of the model's label font. With null the label is not drawn.
    void setFont(i2DFont* font);

    /// Any position but the origin takes the place of the label's own, and is in world coordinates.
    Vec3f getGlobalPosition() const { return m_globalPosition; }
    void setGlobalPosition(const Vec3f& position) { m_globalPosition = position; }
    /// Added to either position, in world coordinates.
    Vec3f getOffset() const { return m_offset; }
    void setOffset(const Vec3f& offset) { m_offset = offset; }
    /// The anchor in world coordinates, as of the last frame.
    Vec3f getCachedPos() const { return m_cachedPos; }

    void setAlpha(float alpha) { restyle(&Style::alpha, alpha); }
    Vec3f getColorBackground() const { return getStyle().colorBackground; }
    void setColorBackground(const Vec3f& color) { restyle(&Style::colorBackground, color); }
    void setColorBackgroundHighlighted(const Vec3f& color) { restyle(&Style::colorBackgroundHighlighted, color); }
    void setColorBorder(const Vec3f& color) { restyle(&Style::colorBorder, color); }
    void setColorShadow(const Vec3f& color) { restyle(&Style::colorShadow, color); }
    void setColorTail(const Vec3f& color) { restyle(&Style::colorTail, color); }
    void setColorText(const Vec3f& color) { restyle(&Style::colorText, color); }
    void setColorTextHighlighted(const Vec3f& color) { restyle(&Style::colorTextHighlighted, color); }
    void setColorTextBoth(const Vec3f& color);
    void setSpotRadii(int outer, int inner);
    void setWithBackground(bool on) { restyle(&Style::withBackground, on); }
    void setWithBorder(bool on) { restyle(&Style::withBorder, on); }
    void setWithShadow(bool on) { restyle(&Style::withShadow, on); }
    void setWithSpot(bool on) { restyle(&Style::withSpot, on); }

    bool isVisible(const Draw3dInfo& info) const override;
    bool isTransparent() const override { return true; }
    bool isHighlighted() const override;
    Yx::Box getBBox() const override { return {{-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}}; }
    /// The pixel counts from the lower left corner.
    bool hit2d(Vec2i pixel, OglViewer*) const override { return isLabelHit(Vec2f(pixel)); }

    /// Only finds the anchor.
    int draw3d(Draw3dInfo& info) override;
    virtual void drawLabel(Draw3dInfo& info);

protected:
    using PixelRect = Yx::DepthRect<float>;

    struct Style {
        bool standalone = false; ///< Caption, visibility and highlight are the label's own, and not its parent's.
        bool compactLayout = true;
        bool withBackground = true;
        bool gradientBackground = false;
        bool withBorder = false;
        bool withShadow = true;
        bool withSpot = true;
        int spotOuterRadius = 3, spotInnerRadius = 2;
        float alpha = 0.8f;
        Vec3f colorText{}, colorTextHighlighted{};
        Vec3f colorBackground{1, 1, 1}, colorBackgroundHighlighted{1, 1, 1};
        Vec3f colorBorder{}, colorTail{};
        Vec3f colorShadow = Vec3f(1, 1, 1) * (127 / 255.f);
    };

    /// In pixels from the lower left corner of the view.
    struct Layout {
        std::array<Vec3f, 2> tailPoints; ///< The anchor first.
        PixelRect labelRect, textRect, infoIconRect, iconRect;
    };

    /// The label as one frame shows it.
    struct Painting {
        iRender3D& renderer;
        Style style;
        Layout layout;
        std::string caption;
        Vec3f textColor, backgroundColor;
    };

    explicit _3LabelObject(const Style& style);

    // The parts, in the order in which they are painted

    virtual void drawTail(const Painting& painting);
    virtual void drawSpot(const Painting& painting);
    virtual void drawBackground(const Painting& painting);
    virtual void drawBorder(const Painting& painting);
    virtual void drawShadow(const Painting& painting);
    virtual void drawText(const Painting& painting);
    virtual void drawLink(const Painting&) {}
    virtual void drawInfoIcon(const Painting& painting);
    virtual void drawIcon(const Painting& painting);

    // The icons stand to the right of the caption, the information icon first. A ratio is width over height.

    virtual _3Texture* getInfoIconTexture() const { return nullptr; }
    virtual double getInfoIconRatio() const { return 1; }
    virtual _3Texture* getIconTexture() const { return nullptr; }
    virtual double getIconRatio() const { return 1; }
    bool hasInfoIcon() const { return getInfoIconTexture() != nullptr; }
    bool hasIcon() const { return getIconTexture() != nullptr; }

    // These answer for where the label was last drawn.

    bool isLabelHit(Vec2f pixel) const { return isHit(&Layout::labelRect, pixel); }
    bool isTextHit(Vec2f pixel) const { return isHit(&Layout::textRect, pixel); }
    bool isIconHit(Vec2f pixel) const { return hasIcon() && isHit(&Layout::iconRect, pixel); }

    SmartPtr<_3DrawLabelObjects> findDrawLabelObjects() const;
    Vec3f inqPosition(const _3Root& root) const;

private:
    template <class T>
    void restyle(T Style::*member, const T& value)
    {
        const std::scoped_lock lock(m_lock);
        m_style.*member = value;
    }
    Style getStyle() const;
    SmartPtr<i2DFont> getFont(const Style& style) const;
    /// The node whose visibility and highlight the label shares, if any.
    const _3Object* getAnnotatedNode() const;
    bool isHit(PixelRect Layout::*rect, Vec2f pixel) const;

    /// Also keeps the layout for the hit tests.
    Layout updateDrawingCoordinates(const Style& style, Vec2f anchor, const Rect& textExtent, float dpi);
    void paint(const Painting& painting);

    Guarded<String> m_caption;
    Guarded<Vec3f> m_globalPosition, m_offset, m_cachedPos;
    Guarded<Layout> m_layout;
    Guarded<std::optional<SmartPtr<i2DFont>>> m_ownFont;
    mutable SpinLock m_lock; ///< Guards the style.
    Style m_style;
};

} // namespace Yx3d
