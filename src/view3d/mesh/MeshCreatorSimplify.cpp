/*
 * Splits the selection's span recursively into four parts and looks for regions thin enough to be
 * replaced by their border. Small parts are measured with all their candidates; on the way back
 * up, four flat parts merge if a few points of the larger region are still thin enough. The
 * regions found lose their interior candidates in the shared cell grid, while the grid stays
 * unchanged during the recursion itself. Further steps work on the triangulation: they take out
 * border vertices between the corners and fill the regions with triangles.
 */
#include "geometry/OOBBox.h"
#include "model/AppInterface.h"
#include "view3d/Strings.h"
#include "view3d/mesh/MeshCreator.h"

#include <cmath>

// Flat regions of a selection, found as a quad tree, keep only their border cells as vertices.

namespace Yx3d {
namespace {

Vec3f pointAt(const MeshCreator::SubArea& area, int x, int y)
{
    return pointOfCell(*area.selection, {x, y});
}

// The smallest side of an oriented box is the thickness of the points however the surface is
// tilted; an axis-aligned box would make a slanted plane look thick.
double smallestExtentOf(std::span<const Vec3f> points)
{
    Yx::OOBBox box;
    box.findOBB(points);
    return box.getSmallestExtent();
}

} // namespace

int MeshCreator::simplify(const Yx::SelectionEntry* selection, Yx::TwoBitArray& grid,
                          std::vector<SubArea>& subAreas) const
{
    const Rect bounds = selection->getSpan();
    const Rect inclusive{bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1};
    // With fewer than 3 cells in a direction there is no interior cell to take out.
    if (inclusive.right - inclusive.left < 2 || inclusive.bottom - inclusive.top < 2)
        return 0;
    SubArea root{inclusive.left, inclusive.top, inclusive.right, inclusive.bottom, &grid, selection, false, this};
    checkCorners(root);

    int depth = 0;
    // Estimates the depth of the tree for the progress display, following the top left part. With
    // 20 by 20 cells and a minimal size of 3 the sides go 20, 10, 5; 5 is below 6, so the depth is
    // 2 and the tree has 1 + 4 + 16 = 21 nodes.
    for (Rect rect = inclusive;
         rect.right - rect.left + 1 >= 2 * m_minSubAreaSize && rect.bottom - rect.top + 1 >= 2 * m_minSubAreaSize;) {
        ++depth;
        rect = {rect.left, rect.top, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    double nodes = 0;
    for (int level = 0; level <= depth; ++level)
        nodes += std::pow(4.0, level);
    const int total = int(nodes), step = total / 100;

    Yx::ProgressBar::mergeToNextTask();
    const Yx::ProgressBar progress(loadString(StringId::SimplifyingSelection));
    int counter = 0;
    simplifySelection(root, 0, subAreas, total, counter, step);

    int takenOut = 0;
    for (const SubArea& area : subAreas) {
        // The loops leave out the border. Cells in other states keep them and are not counted.
        for (int y = area.top + 1; y < area.bottom; ++y) {
            for (int x = area.left + 1; x < area.right; ++x) {
                if (grid.get(x, y) == Candidate) {
                    grid.set(x, y, NoVertex);
                    ++takenOut;
                }
            }
        }
    }
    for (const SubArea& area : subAreas)
        markBorder(area, grid);
    return takenOut;
}

bool MeshCreator::simplifySelection(const SubArea& area, int depth, std::vector<SubArea>& out, const int total,
                                    int& counter, const int step) const
{
    ++counter;
    // Trees of fewer than 100 nodes have a step of 0; testing that first avoids a modulo by zero
    // and reports each node.
    if (step == 0 || counter % step == 0)
        Yx::ProgressBar::progress(counter * 100.0 / std::max(total, 1));

    const int minSide = 2 * m_minSubAreaSize;
    // Both sides need twice the minimal size, 6 cells for a size of 3. A larger area without a
    // usable split point is treated as a leaf too.
    const Vec2i split = area.right - area.left + 1 < minSide || area.bottom - area.top + 1 < minSide
                            ? Vec2i{-1, -1}
                            : findSplitPoint(area);
    if (split == Vec2i{-1, -1}) {
        if (!area.cornerFlag && isFlat(area, m_maxOBBextent)) {
            // True means flat but not yet stored: the caller either merges the area into a larger
            // one or stores it. The root has no caller to do so and stores itself.
            if (depth == 0)
                out.push_back(area);
            return true;
        }
        return false;
    }

    const auto child = [&](int left, int top, int right, int bottom) {
        // Neighbouring children share the split row or column, so no quad between them is lost.
        SubArea part{left, top, right, bottom, area.grid, area.selection, false, area.creator};
        checkCorners(part);
        return part;
    };
    const SubArea children[4] = {
        child(area.left, area.top, split.x, split.y), child(split.x, area.top, area.right, split.y),
        child(area.left, split.y, split.x, area.bottom), child(split.x, split.y, area.right, area.bottom)};
    bool flat[4];
    // All four are visited even after one fails, because each call may store flat regions from
    // further down.
    for (int i = 0; i < 4; ++i)
        flat[i] = simplifySelection(children[i], depth + 1, out, total, counter, step);

    if (flat[0] && flat[1] && flat[2] && flat[3]) {
        // Five points stand for the whole region.
        const Vec3f points[5] = {pointAt(area, area.left, area.top), pointAt(area, area.right, area.top),
                                 pointAt(area, area.left, area.bottom), pointAt(area, area.right, area.bottom),
                                 pointAt(area, split.x, split.y)};
        // A flat child has Candidate corners, directly as a leaf or through its own children, so
        // all five points belong to candidates. The inner points are not measured again.
        if (smallestExtentOf(points) <= m_maxOBBextent) {
            if (depth == 0)
                out.push_back(area);
            return true;
        }
    }
    // The merge failed, so the flat children are final at their present size. A child that is not
    // flat has already stored its flat parts.
    for (int i = 0; i < 4; ++i) {
        if (flat[i])
            out.push_back(children[i]);
    }
    return false;
}

Vec2i MeshCreator::findSplitPoint(const SubArea& area) const
{
    const Yx::TwoBitArray& grid = *area.grid;
    // One cell before the middle, the centre of the rings searched below. For 0..9 it is 3, and
    // the rings cover 2..4 and then 1..5; for 0..5 it is 1 and no ring fits.
    const Vec2i first{(area.left + area.right) / 2 - 1, (area.top + area.bottom) / 2 - 1};
    if (grid.get(first.x, first.y) == Candidate && isSplitPointValid(area, first))
        return first;

    int x0 = (area.left + area.right) / 2 - 2, y0 = (area.top + area.bottom) / 2 - 2, side = 3;
    // Weaker than the first try: a cell that is not selected may serve as well. The children then
    // get their corner flag.
    const auto usable = [&](int x, int y) { return grid.get(x, y) != NoVertex && isSplitPointValid(area, {x, y}); };
    // The rings are centred before the middle, so while their left and top sides lie inside the
    // area, the right and bottom sides do too.
    while (x0 > area.left) {
        if (x0 >= area.right || y0 <= area.top || y0 >= area.bottom)
            return {-1, -1};
        for (int x = x0; x < x0 + side; ++x) {
            if (usable(x, y0))
                return {x, y0};
        }
        for (int x = x0; x < x0 + side; ++x) {
            if (usable(x, y0 + side - 1))
                return {x, y0 + side - 1};
        }
        for (int y = y0; y < y0 + side; ++y) {
            if (usable(x0, y))
                return {x0, y};
        }
        for (int y = y0; y < y0 + side; ++y) {
            if (usable(x0 + side - 1, y))
                return {x0 + side - 1, y};
        }
        side += 2;
        --x0;
        --y0;
    }
    return {-1, -1};
}

bool MeshCreator::isSplitPointValid(const SubArea& area, Vec2i point)
{
    const Yx::TwoBitArray& grid = *area.grid;
    // The split lines meet the border in these four cells, which become corners of the children.
    return grid.get(point.x, area.top) != NoVertex && grid.get(point.x, area.bottom) != NoVertex &&
           grid.get(area.left, point.y) != NoVertex && grid.get(area.right, point.y) != NoVertex;
}

void MeshCreator::checkCorners(SubArea& area)
{
    const Yx::TwoBitArray& grid = *area.grid;
    // The flag is set but not cleared here, so it must be false on entry.
    if (grid.get(area.left, area.top) != Candidate || grid.get(area.right, area.top) != Candidate ||
        grid.get(area.right, area.bottom) != Candidate || grid.get(area.left, area.bottom) != Candidate)
        area.cornerFlag = true;
}

bool MeshCreator::isFlat(const SubArea& area, double maxExtent) const
{
    std::vector<Vec3f> points;
    for (int x = area.left; x <= area.right; ++x) {
        for (int y = area.top; y <= area.bottom; ++y) {
            // Holes do not count against flatness. simplifySelection has checked the corners
            // before, so from there the list is not empty.
            if (area.grid->get(x, y) == Candidate)
                points.push_back(pointAt(area, x, y));
        }
    }
    if (points.empty())
        return true;
    if (smallestExtentOf(points) > maxExtent)
        return false;
    // The costlier test comes last. A region with a bad triangle stays finely meshed instead of
    // hiding it under large triangles.
    return !(m_polygonRemoval && hasBadTriangle(area));
}

bool MeshCreator::hasBadTriangle(const SubArea& area) const
{
    const Yx::TwoBitArray& grid = *area.grid;
    for (int x = area.left; x < area.right; ++x) {
        for (int y = area.top; y < area.bottom; ++y) {
            // A quad with a missing corner has no pair of triangles to judge.
            if (grid.get(x, y) != Candidate || grid.get(x + 1, y) != Candidate || grid.get(x + 1, y + 1) != Candidate ||
                grid.get(x, y + 1) != Candidate)
                continue;
            const Vec3f a = pointAt(area, x, y), b = pointAt(area, x + 1, y), c = pointAt(area, x + 1, y + 1),
                        d = pointAt(area, x, y + 1);
            if (isBadTriangle(a, b, c) || isBadTriangle(a, c, d))
                return true;
        }
    }
    return false;
}

Vec3f MeshCreator::bottomRightPoint(const SubArea& area)
{
    return pointAt(area, area.right, area.bottom);
}

void MeshCreator::markBorder(const SubArea& area, Yx::TwoBitArray& grid)
{
    // Cells become Candidate whatever their state was, so the border has no gaps in the grid.
    for (int x = area.left; x <= area.right; ++x) {
        grid.set(x, area.top, Candidate);
        grid.set(x, area.bottom, Candidate);
    }
    for (int y = area.top; y <= area.bottom; ++y) {
        grid.set(area.left, y, Candidate);
        grid.set(area.right, y, Candidate);
    }
}

void MeshCreator::removeSubAreas(Yx::Delaunay& delaunay, const std::vector<SubArea>& subAreas)
{
    // The corners stay.
    for (const SubArea& area : subAreas) {
        // Only the area's own corners are skipped. A cell on a border shared by two areas comes up
        // once for each.
        for (int x = area.left + 1; x <= area.right - 1; ++x) {
            for (const int y : {area.top, area.bottom}) {
                if (!delaunay.isOnEdge(x, y))
                    delaunay.removeVertex(x, y);
            }
        }
        for (int y = area.top + 1; y <= area.bottom - 1; ++y) {
            for (const int x : {area.left, area.right}) {
                if (!delaunay.isOnEdge(x, y))
                    delaunay.removeVertex(x, y);
            }
        }
    }
}

int64_t MeshCreator::getMaxTriangleCntInSubAreas(const std::vector<SubArea>& subAreas)
{
    // An upper limit: a triangle with its corners on grid cells covers at least half a quad. An
    // area of 9 by 4 quads can thus give 72 at most.
    int64_t count = 0;
    for (const SubArea& area : subAreas)
        count += 2 * int64_t(area.right - area.left) * (area.bottom - area.top);
    return count;
}

int64_t MeshCreator::triangulateSubAreas(Yx::Delaunay& delaunay, const std::vector<SubArea>& subAreas,
                                         IndexOutput indices, VertexOutput& vertices)
{
    // All areas append to the same vertex output, so one goes on where the previous one ended.
    int64_t count = 0;
    for (const SubArea& area : subAreas)
        count += delaunay.triangulateRect(area.rect(), indices, vertices);
    return count;
}

} // namespace Yx3d
