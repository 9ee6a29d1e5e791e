#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <vector>

namespace Yx3d {

class PhotoDrawhelper;

/// Where a photo is cut into quads, so that a texture stretched evenly over each follows the curvature of the lens.
/// Level 0 is one quad, and each level adds to the cuts of the one before.
class PhotoSubdivision {
public:
    enum Axis { Columns = 0, Rows = 1 };

    /// Cuts until the picture is off by less than `tolerance` pixels.
    PhotoSubdivision(const PhotoDrawhelper& photo, const Rect& area, int tolerance, int maxLevel);

    const Rect& getArea() const { return m_area; }
    int getTopLevel() const { return m_topLevel; }
    unsigned getTileCount(int level) const;
    /// The ascending cuts of a level, from the last at or before `from` to the first at or behind `to`.
    std::vector<int> getCuts(Axis axis, int level, int from, int to) const;

private:
    struct Split {
        int coordinate, level;
    };

    /// Appends the splits that lie between `from` and `to`.
    void calculatePhotoSubdivison(const PhotoDrawhelper& photo, Axis axis, int from, int to, int level);

    Rect m_area;
    int m_tolerance, m_maxLevel;
    int m_topLevel = 0;
    std::vector<Split> m_splits[2];
};

} // namespace Yx3d
