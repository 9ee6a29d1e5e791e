/*
 * Puts bitmap and outline glyphs behind the flat and the extruded font interface. The constructor
 * tries to load the glyphs, isReady tells whether that worked, and the size, origin and advance of
 * a character all come from one lookup by its code.
 */
#pragma once

#include "Renderer3D/iFont.h"
#include "gl/Font.h"

#include <optional>

namespace Yx3d {

/// Made on a thread with a context; may be released on any thread.
class GL2DFont : public i2DFont {
    KW_CLASS(GL2DFont, i2DFont)
public:
    explicit GL2DFont(const Yx::Font& font);

    bool isReady() const override { return m_glyphs.has_value(); }
    void drawText(std::string_view text) const override;
    Vec2i getBlackBox(unsigned char code) const override { return metrics(code).blackBox; }
    Vec2i getGlyphOrigin(unsigned char code) const override { return metrics(code).origin; }
    Vec2i getCellInc(unsigned char code) const override { return metrics(code).advance; }

private:
    // Copes with missing glyphs, so that the getters above need no check of their own.
    Yx::GlyphMetrics<int> metrics(unsigned char code) const;

    // Filled by the constructor alone; a font that isn't ready stays so.
    std::optional<Yx::BitmapFont> m_glyphs;
};

/// Made on a thread with a context; may be released on any thread.
class GL3DFont : public i3DFont {
    KW_CLASS(GL3DFont, i3DFont)
public:
    GL3DFont(const Yx::Font& font, float extrusion);
    ~GL3DFont() override;

    bool isReady() const override { return m_glyphs.has_value(); }
    void drawText(std::string_view text) const override;
    _3Appearance* getAppearance() const override { return m_appearance; }
    Vec2f getBlackBox(unsigned char code) const override { return metrics(code).blackBox; }
    Vec2f getGlyphOrigin(unsigned char code) const override { return metrics(code).origin; }
    Vec2f getCellInc(unsigned char code) const override { return metrics(code).advance; }

private:
    Yx::GlyphMetrics<float> metrics(unsigned char code) const;

    std::optional<Yx::OutlineFont> m_glyphs;
    // Made only once the glyphs are loaded, so check isReady before using what getAppearance
    // returns.
    SmartPtr<_3Appearance> m_appearance;
};

} // namespace Yx3d
