/*
 * Loads the glyphs of flat and extruded fonts, and turns a failed load into a logged warning and a
 * font that draws nothing. Drawing and measuring therefore check for glyphs first.
 */
#include "Renderer3D/GLFont.h"

#include "base/Log.h"
#include "gl/Exception.h"
#include "view3d/material/_3Appearance.h"

namespace Yx3d {
namespace {

/// A view without text is better than no view.
void tryToLoad(auto& glyphs, const auto&... arguments)
{
    // When the constructor throws, emplace leaves the optional empty, which is what isReady
    // reports. Exceptions of other types still reach the caller.
    try {
        glyphs.emplace(arguments...);
    } catch (const Tgx::Exception& failure) {
        log(LogLevel::Warning, failure.what());
    }
}

} // namespace

GL2DFont::GL2DFont(const Yx::Font& font)
{
    tryToLoad(m_glyphs, font);
}

void GL2DFont::drawText(std::string_view text) const
{
    if (m_glyphs)
        m_glyphs->draw(text);
}

Yx::GlyphMetrics<int> GL2DFont::metrics(unsigned char code) const
{
    // Without glyphs the caller gets default metrics and no error.
    return m_glyphs ? m_glyphs->metrics(code) : Yx::GlyphMetrics<int>();
}

GL3DFont::GL3DFont(const Yx::Font& font, float extrusion)
{
    tryToLoad(m_glyphs, font, extrusion);
    if (m_glyphs) {
        m_appearance = make<_3Appearance>();
        m_appearance->setDefault();
    }
}

GL3DFont::~GL3DFont() = default;

void GL3DFont::drawText(std::string_view text) const
{
    if (m_glyphs)
        m_glyphs->draw(text);
}

Yx::GlyphMetrics<float> GL3DFont::metrics(unsigned char code) const
{
    return m_glyphs ? m_glyphs->metrics(code) : Yx::GlyphMetrics<float>();
}

} // namespace Yx3d
