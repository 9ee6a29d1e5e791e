#pragma once

#include "base/Vec.h"

#include <vector>

struct FT_Outline_;

namespace Yx {

/// A glyph's curves as closed polygons, with the ink to the left of each edge.
class GlyphOutline {
public:
    using Contour = std::vector<Vec2f>;

    GlyphOutline(FT_Outline_& outline, float scale);

    const std::vector<Contour>& contours() const { return m_contours; }
    /// The ink, as counter-clockwise triangles of three corners each.
    std::vector<Vec2f> triangulate() const;

private:
    std::vector<Contour> m_contours;
};

} // namespace Yx
