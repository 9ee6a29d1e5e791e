#pragma once

#include "base/BaseNode.h"
#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <string_view>

namespace Yx3d {

class _3Appearance;

/// Text of a fixed size on the screen. Texts are Latin-1 (String::stringAnsi); metrics are pixels, y upwards.
/// A font that could not be made draws nothing and measures 0. Drawn on any render thread, measured on any thread.
class i2DFont : public BaseNode {
    KW_CLASS(i2DFont, BaseNode)
public:
    virtual bool isReady() const = 0;
    /// At the raster position.
    virtual void drawText(std::string_view text) const = 0;

    /// The size of a glyph's ink.
    virtual Vec2i getBlackBox(unsigned char code) const = 0;
    /// The ink's upper left corner, from the pen on the baseline.
    virtual Vec2i getGlyphOrigin(unsigned char code) const = 0;
    /// How far the pen moves.
    virtual Vec2i getCellInc(unsigned char code) const = 0;

    /// From the start of the baseline, so the height is `top - bottom`.
    Rect getTextExtent(std::string_view text) const;
};

/// The extent of 3D text that starts at x = 0.
struct TextExtent {
    float width = 0;
    float bottom = 0; ///< The lowest point; negative below the baseline.
    float top = 0;    ///< The height of the tallest glyph.
};

/// Text that scales and turns with the scene, one em to the unit; otherwise like i2DFont.
class i3DFont : public BaseNode {
    KW_CLASS(i3DFont, BaseNode)
public:
    virtual bool isReady() const = 0;
    /// Along +x, facing +z. Leaves the current matrix translated to the end of the text.
    virtual void drawText(std::string_view text) const = 0;
    /// A default appearance, for callers that draw lit text. Null unless the font is ready.
    virtual _3Appearance* getAppearance() const = 0;

    virtual Vec2f getBlackBox(unsigned char code) const = 0;
    virtual Vec2f getGlyphOrigin(unsigned char code) const = 0;
    virtual Vec2f getCellInc(unsigned char code) const = 0;

    TextExtent getTextExtent(std::string_view text) const;
};

} // namespace Yx3d
