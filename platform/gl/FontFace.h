#pragma once

#include "gl/Font.h"

#include <ft2build.h>
#include <memory>
#include FT_FREETYPE_H

namespace Yx {

/// The installed font that is nearest to a request. Each has its own FreeType, so threads need no common lock.
class FontFace {
public:
    /// Throws Tgx::Exception when there is none.
    explicit FontFace(const Font& font);

    FT_Face operator->() const { return m_face; }
    FT_Face get() const { return m_face; }

    /// Valid until the next load. Null for a control code and for a glyph that does not load.
    FT_GlyphSlot load(unsigned char code, FT_Int32 flags) const;

private:
    std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> m_library{nullptr, FT_Done_FreeType};
    FT_Face m_face = nullptr; ///< Goes with the library.
};

} // namespace Yx
