/*
 * Finds where to cut a photo by comparing stretches of its centre lines with the straight chord
 * between their ends. The constructor recurses along each axis and stores the cuts in ascending
 * order, each with the level that adds it; the queries rely on that order and filter by level.
 */
#include "view3d/pointcloud/scan/PhotoSubdivision.h"

#include "view3d/material/TextureGenerator.h"

namespace Yx3d {

PhotoSubdivision::PhotoSubdivision(const PhotoDrawhelper& photo, const Rect& area, int tolerance, int maxLevel)
    : m_area(area), m_tolerance(tolerance), m_maxLevel(maxLevel)
{
    for (const auto& [axis, from, to] : {std::tuple(Columns, area.left, area.right), {Rows, area.top, area.bottom}}) {
        m_splits[axis].push_back({from, 0});
        calculatePhotoSubdivison(photo, axis, from, to, 1);
        m_splits[axis].push_back({to, 0});
    }
}

void PhotoSubdivision::calculatePhotoSubdivison(const PhotoDrawhelper& photo, Axis axis, int from, int to, int level)
{
    if (level > m_maxLevel)
        return;

    const Vec2i center = photo.getPhoto().getImage().getSize() / 2;
    const auto pointAt = [&](int at) {
        return photo.unproject(axis == Columns ? Vec2i(at, center.y) : Vec2i(center.x, at));
    };
    const Vec3d<double> start = pointAt(from), end = pointAt(to);
    const auto seenAt = [&](double share) {
        const SVec2d<double> pixel = photo.project(start + (end - start) * share);
        return axis == Columns ? pixel.x : pixel.y;
    };
    // Compares the pixel where the lens sees a point of the chord with the one that an even
    // stretch puts there. For 0 to 1000 at a quarter, 256 against 250 is off by 6 and fails a
    // tolerance of 5.
    const auto fits = [&](double share) { return std::abs(seenAt(share) - std::lerp(from, to, share)) < m_tolerance; };

    // The middle alone would not do: across the whole picture, a lens bends both halves alike.
    const bool isPlaced = start != Vec3d<double>() && end != Vec3d<double>();
    if (isPlaced && fits(0.25) && fits(0.5) && fits(0.75))
        return;
    const double middle = isPlaced ? std::round(seenAt(0.5)) : (from + to) / 2;
    // Also ends the recursion when no whole pixel lies between the ends: for an unplaced 3 to 4
    // the middle is 3. Written as a negation, it turns away NaN too.
    if (!(middle > from && middle < to))
        return;

    calculatePhotoSubdivison(photo, axis, from, int(middle), level + 1);
    m_splits[axis].push_back({int(middle), level});
    calculatePhotoSubdivison(photo, axis, int(middle), to, level + 1);
    m_topLevel = std::max(m_topLevel, level);
}

unsigned PhotoSubdivision::getTileCount(int level) const
{
    const auto spans = [&](Axis axis) {
        return std::ranges::count_if(m_splits[axis], [&](const Split& split) { return split.level <= level; }) - 1;
    };
    return unsigned(spans(Columns) * spans(Rows));
}

std::vector<int> PhotoSubdivision::getCuts(Axis axis, int level, int from, int to) const
{
    std::vector<int> cuts;
    for (const Split& split : m_splits[axis]) {
        if (split.level > level)
            continue;
        // Cuts at 0, 250, 500, 750 and 1000, asked for 300 to 600, give 250, 500 and 750.
        if (split.coordinate <= from)
            cuts.clear();
        cuts.push_back(split.coordinate);
        if (split.coordinate >= to)
            break;
    }
    return cuts;
}

} // namespace Yx3d
