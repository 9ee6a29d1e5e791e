/*
 * Measures a string by adding up pen advances and tracking the vertical reach of its glyphs.
 */
#include "Renderer3D/iFont.h"

namespace Yx3d {

Rect i2DFont::getTextExtent(std::string_view text) const
{
    if (text.empty())
        return {};
    Rect extent{.top = getGlyphOrigin(text.front()).y, .bottom = INT32_MAX};
    for (const unsigned char code : text) {
        // The top moves only when a glyph's height exceeds it: from 7, a glyph with origin 9 and
        // height 10 raises it to 9, but one of height 7 does not. A negative top compares as a
        // huge number and stays.
        const int top = getGlyphOrigin(code).y, height = getBlackBox(code).y;
        extent.right += getCellInc(code).x;
        extent.bottom = std::min(extent.bottom, top - height);
        // Not simply the highest point: the layout of labels is tuned to this rule.
        if (unsigned(extent.top) < unsigned(height))
            extent.top = top;
    }
    return extent;
}

TextExtent i3DFont::getTextExtent(std::string_view text) const
{
    if (text.empty())
        return {};
    TextExtent extent{.bottom = INFINITY};
    for (const unsigned char code : text) {
        const float height = getBlackBox(code).y;
        extent.width += getCellInc(code).x;
        extent.bottom = std::min(extent.bottom, getGlyphOrigin(code).y - height);
        extent.top = std::max(extent.top, height);
    }
    return extent;
}

} // namespace Yx3d
