/*
 * Turns a font into 256 display lists, one for each byte value, so that text is drawn by calling
 * lists. Bitmap glyphs are rendered and recorded in the constructor; for outline glyphs it reads
 * the metrics, and their triangles are recorded at the first draw. Both recordings end by moving
 * the pen on by the glyph's advance, which places the next byte. A code without a glyph gets an
 * empty list.
 */
#include "gl/Font.h"

#include "gl/FontFace.h"
#include "gl/Gl.h"
#include "gl/GlyphOutline.h"
#include "gl/Tgx.h"

#include <vector>

namespace Yx {
namespace {

constexpr int SubpixelsPerPixel = 64;

GLuint generateGlyphLists()
{
    const GLuint first = Tgx::ogl_LoadFunctions() ? glGenLists(GlyphLists::GlyphCount) : 0;
    if (!first)
        throw Tgx::Exception("Cannot make the display lists of a font.");
    return first;
}

/// Fills each list with what `drawGlyph(code)` does.
void compileGlyphs(GLuint firstList, const auto& drawGlyph)
{
    for (int code = 0; code < GlyphLists::GlyphCount; ++code) {
        glNewList(firstList + code, GL_COMPILE);
        drawGlyph(code);
        glEndList();
    }
    // Other contexts may use the lists from now on.
    glFinish();
}

std::vector<GLubyte> rowsFromBottom(const FT_Bitmap& bitmap)
{
    std::vector<GLubyte> bits;
    const size_t rowBytes = (bitmap.width + 7) / 8;
    // A row of 10 pixels takes (10 + 7) / 8 = 2 bytes; the pitch may be longer, and that padding
    // is left behind. Rows go in reverse because glBitmap starts at the bottom.
    for (ptrdiff_t y = bitmap.rows; y-- > 0;)
        std::copy_n(bitmap.buffer + y * bitmap.pitch, rowBytes, std::back_inserter(bits));
    return bits;
}

void drawCap(const std::vector<Vec2f>& triangles, float z, bool facesFront)
{
    glNormal3f(0, 0, facesFront ? 1 : -1);
    for (size_t i = 0; i < triangles.size(); ++i) {
        // Reading the corners backwards turns each triangle round, so that the rear cap winds to
        // match its -z normal.
        const Vec2f corner = triangles[facesFront ? i : triangles.size() - 1 - i];
        glVertex3f(corner.x, corner.y, z);
    }
}

void drawWalls(const GlyphOutline::Contour& contour, float depth)
{
    for (size_t i = 0; i < contour.size(); ++i) {
        const Vec3f from(contour[i].x, contour[i].y, 0), back(0, 0, -depth);
        const Vec2f next = contour[(i + 1) % contour.size()];
        const Vec3f to(next.x, next.y, 0);
        // The normal points to the right of the edge: from (0, 0) to (1, 0) it is (0, -1, 0), away
        // from ink on the left. Both triangles below wind to match.
        glNormal3fv(back.cross(to - from).normalized().data());
        for (const Vec3f& corner : {from, from + back, to, to, from + back, to + back})
            glVertex3fv(corner.data());
    }
}

void drawSolid(const GlyphOutline& outline, float depth)
{
    const std::vector<Vec2f> triangles = outline.triangulate();
    if (triangles.empty())
        return;
    glBegin(GL_TRIANGLES);
    if (depth > 0) {
        drawCap(triangles, -depth, false);
        for (const auto& contour : outline.contours())
            drawWalls(contour, depth);
    }
    drawCap(triangles, 0, true);
    glEnd();
}

} // namespace

// If a derived constructor throws later, this base is already complete and its lists are released.
GlyphLists::GlyphLists() : m_firstList(generateGlyphLists(), [](GLuint first) { glDeleteLists(first, GlyphCount); }) {}

void GlyphLists::draw(std::string_view text) const
{
    glPushAttrib(GL_LIST_BIT);
    glListBase(m_firstList);
    // Unsigned bytes keep codes 128 to 255 above the list base.
    glCallLists(GLsizei(text.size()), GL_UNSIGNED_BYTE, text.data());
    glPopAttrib();
}

BitmapFont::BitmapFont(const Font& font)
{
    const FontFace face(font);
    if (font.pixelHeight < 1 || FT_Set_Pixel_Sizes(face.get(), 0, font.pixelHeight) != 0)
        throw Tgx::Exception("A font cannot be " + std::to_string(font.pixelHeight) + " pixels high.");

    // The rows are packed without padding. GL unpacks them while a list is recorded, so the
    // setting is needed here and not when drawing.
    const Tgx::ScopedPixelStore packed(GL_UNPACK_ALIGNMENT, 1);
    compileGlyphs(m_firstList, [&](int code) {
        const FT_GlyphSlot glyph = face.load(code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP);
        if (!glyph)
            return;
        // Advances come in 64ths of a pixel and are rounded: 672 is 10.5 pixels and gives (672 +
        // 32) / 64 = 11.
        const auto& [size, origin, advance] =
            m_metrics[code] = {.blackBox = {int(glyph->bitmap.width), int(glyph->bitmap.rows)},
                               .origin = {glyph->bitmap_left, glyph->bitmap_top},
                               .advance = {int(glyph->advance.x + SubpixelsPerPixel / 2) / SubpixelsPerPixel, 0}};
        // With 12 rows whose top is 9 above the baseline, the origin lies 12 - 9 = 3 rows up, so
        // three rows hang below. An empty bitmap, as for a space, still moves the raster position.
        glBitmap(size.x, size.y, float(-origin.x), float(size.y - origin.y), float(advance.x), 0,
                 rowsFromBottom(glyph->bitmap).data());
    });
}

OutlineFont::OutlineFont(const Font& font, float extrusion)
    : m_extrusion(extrusion), m_face(std::make_unique<FontFace>(font))
{
    const float emsPerUnit = 1.0f / (*m_face)->units_per_EM;
    const auto inEms = [&](FT_Pos x, FT_Pos y) { return Vec2f(float(x), float(y)) * emsPerUnit; };
    for (int code = 0; code < GlyphCount; ++code) {
        if (const FT_GlyphSlot glyph = m_face->load(code, FT_LOAD_NO_SCALE)) {
            const FT_Glyph_Metrics& design = glyph->metrics;
            m_metrics[code] = {.blackBox = inEms(design.width, design.height),
                               .origin = inEms(design.horiBearingX, design.horiBearingY),
                               .advance = inEms(design.horiAdvance, 0)};
        }
    }
}

OutlineFont::~OutlineFont() = default;

void OutlineFont::draw(std::string_view text) const
{
    // Threads that arrive during compilation wait for it. If it throws, the next draw tries again,
    // and the face is still there because compile() drops it last.
    std::call_once(m_compiled, [this] { compile(); });
    GlyphLists::draw(text);
}

void OutlineFont::compile() const
{
    const float emsPerUnit = 1.0f / (*m_face)->units_per_EM;
    compileGlyphs(m_firstList, [&](int code) {
        const FT_GlyphSlot glyph = m_face->load(code, FT_LOAD_NO_SCALE);
        if (!glyph)
            return;
        drawSolid(GlyphOutline(glyph->outline, emsPerUnit), m_extrusion);
        glTranslatef(m_metrics[code].advance.x, 0, 0);
    });
    m_face.reset();
}

} // namespace Yx
