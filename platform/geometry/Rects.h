#pragma once

#include "base/Vec.h"

namespace Yx {

/// All zero when the two share no cell.
constexpr Rect intersectionOf(const Rect& a, const Rect& b)
{
    const Rect both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    return both.width() > 0 && both.height() > 0 ? both : Rect();
}

} // namespace Yx
