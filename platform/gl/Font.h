#pragma once

#include "base/Vec.h"
#include "gl/GlName.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace Yx {

/// Asks for a font; the nearest one that is installed answers.
struct Font {
    std::string face;
    int pixelHeight = 0; ///< Of the em square.
    int weight = 400;    ///< 400 is regular, 700 bold.

    static int pixelsFromPoints(int points, int dpi) { return (points * dpi + 36) / 72; }
};

/// Where a glyph's ink lies relative to the pen, y upwards.
template <class T>
struct GlyphMetrics {
    SVec2d<T> blackBox; ///< Width and height of the ink.
    SVec2d<T> origin;   ///< Its upper left corner.
    SVec2d<T> advance;
};

/// One display list for each Latin-1 code; control codes draw nothing. Made on a thread that has a context, and then
/// usable in all contexts. The constructors throw Tgx::Exception when no font can be loaded.
class GlyphLists {
public:
    static constexpr int GlyphCount = 256;

    /// Each byte draws its glyph and moves the pen.
    void draw(std::string_view text) const;

protected:
    GlyphLists();

    Tgx::SharedName m_firstList;
};

/// Draws at the raster position, in its colour. Metrics are in pixels.
class BitmapFont : public GlyphLists {
public:
    explicit BitmapFont(const Font& font);

    const GlyphMetrics<int>& metrics(unsigned char code) const { return m_metrics[code]; }

private:
    std::array<GlyphMetrics<int>, GlyphCount> m_metrics;
};

class FontFace;

/// Draws triangles that face +z, one em to the unit, and translates the current matrix.
///
/// Triangulating the outlines takes far longer than reading their metrics, and many fonts are never drawn, so the lists
/// are filled at the first draw, in whichever context of the group that is.
class OutlineFont : public GlyphLists {
public:
    /// With an `extrusion`, glyphs are solids that reach that far along -z.
    explicit OutlineFont(const Font& font, float extrusion = 0);
    ~OutlineFont();

    /// Fills the lists first, once, in the current context. Stands in for GlyphLists::draw.
    void draw(std::string_view text) const;
    const GlyphMetrics<float>& metrics(unsigned char code) const { return m_metrics[code]; }

private:
    void compile() const;

    std::array<GlyphMetrics<float>, GlyphCount> m_metrics;
    const float m_extrusion;
    mutable std::unique_ptr<FontFace> m_face; ///< Until the lists are filled.
    mutable std::once_flag m_compiled;
};

} // namespace Yx
