/*
 * Asks fontconfig for the installed file nearest to a request and opens it with a FreeType library
 * of its own, from which glyphs are then loaded by Latin-1 code.
 */
#include "gl/FontFace.h"

#include "gl/Exception.h"

#include <fontconfig/fontconfig.h>
#include <mutex>

namespace Yx {
namespace {

using Pattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

struct FontFile {
    std::string path;
    int faceIndex = 0;
};

FontFile findNearest(const Font& font)
{
    static std::mutex fontconfigMutex;
    std::scoped_lock lock(fontconfigMutex);

    const Pattern request(FcPatternCreate(), FcPatternDestroy);
    FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(font.face.c_str()));
    // Fontconfig has its own scale of weights: 400 becomes 80 and 700 becomes 200.
    FcPatternAddInteger(request.get(), FC_WEIGHT, FcWeightFromOpenType(font.weight));
    FcPatternAddBool(request.get(), FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
    FcDefaultSubstitute(request.get());

    FcResult result;
    const Pattern match(FcFontMatch(nullptr, request.get(), &result), FcPatternDestroy);
    FcChar8* path = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch)
        return {};
    // The path belongs to the match pattern, so it is copied before that is destroyed on return.
    FontFile file{reinterpret_cast<const char*>(path)};
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &file.faceIndex);
    return file;
}

bool isControlCode(unsigned char code)
{
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

} // namespace

FontFace::FontFace(const Font& font)
{
    const FontFile file = findNearest(font);
    if (FT_Library library = nullptr; FT_Init_FreeType(&library) == 0)
        m_library.reset(library);
    // A failed search arrives here with an empty path, which cannot be opened. If this throws,
    // m_library still closes what was opened.
    if (!m_library || FT_New_Face(m_library.get(), file.path.c_str(), file.faceIndex, &m_face) != 0 ||
        !FT_IS_SCALABLE(m_face))
        throw Tgx::Exception("No installed font can stand for '" + font.face + "'.");
}

FT_GlyphSlot FontFace::load(unsigned char code, FT_Int32 flags) const
{
    // Latin-1 codes equal the first 256 of Unicode, so they need no conversion. A code that the
    // font lacks gives its missing-glyph shape, not null.
    return !isControlCode(code) && FT_Load_Char(m_face, code, flags) == 0 ? m_face->glyph : nullptr;
}

} // namespace Yx
