/*
 * Finds blocks of Candidate cells and later writes them out as two triangles per quad. The span is
 * halved until a part has no NotSelected corner or gets too small; a scan of the part then grows a
 * square from a Candidate cell and stretches it in the direction still open. The interior of an
 * accepted block becomes NoVertex, which keeps blocks from overlapping and its cells out of the
 * triangulation. Borders stay Candidate and take their indices from the triangulation, so that
 * must be built before the blocks are written.
 */
#include "model/AppInterface.h"
#include "view3d/Strings.h"
#include "view3d/mesh/MeshCreator.h"

#include <unordered_map>

// Large blocks of valid cells are meshed as regular grids; only their borders go into the triangulation.

namespace Yx3d {

void MeshCreator::extractRectangles(Yx::TwoBitArray& grid, Rect r, const int& minWidth, const int& minHeight,
                                    std::vector<Rect>& rectangles) const
{
    // Right and bottom are inclusive, so these count quads, one less than the cells. Both minimums
    // must be at least 1: a side of 1 halves into 0 and the same 1 again, and the recursion would
    // not end.
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= minWidth || height <= minHeight)
        return;
    // The corners are a cheap hint only; the cells between them are tested during the search. An
    // Outside corner does not cause a split.
    const bool cornerUnselected = grid.get(r.left, r.top) == NotSelected ||
                                  grid.get(r.right, r.bottom) == NotSelected ||
                                  grid.get(r.right, r.top) == NotSelected || grid.get(r.left, r.bottom) == NotSelected;
    if (!cornerUnselected) {
        findRectangles(grid, r, rectangles);
        return;
    }
    // The halves share the middle column or row.
    if (width >= height) {
        const int mid = (r.left + r.right) / 2;
        extractRectangles(grid, {r.left, r.top, mid, r.bottom}, minWidth, minHeight, rectangles);
        extractRectangles(grid, {mid, r.top, r.right, r.bottom}, minWidth, minHeight, rectangles);
    } else {
        const int mid = (r.top + r.bottom) / 2;
        extractRectangles(grid, {r.left, r.top, r.right, mid}, minWidth, minHeight, rectangles);
        extractRectangles(grid, {r.left, mid, r.right, r.bottom}, minWidth, minHeight, rectangles);
    }
}

void MeshCreator::findRectangles(Yx::TwoBitArray& grid, const Rect& search, std::vector<Rect>& rectangles) const
{
    for (int y = search.top; y <= search.bottom; ++y) {
        for (int x = search.left; x <= search.right; ++x) {
            if (grid.get(x, y) != Candidate)
                continue;
            int x1 = x, y1 = y;
            const BorderStatus status = expandRectangle(grid, search, x, y, x1, y1);
            // Two quads each way are the least that encloses an interior cell. Every quad then
            // touches one, and once that is NoVertex no later rectangle can cover the quad again.
            if (x1 - x <= 1 || y1 - y <= 1)
                continue;
            // A blocked column says nothing about the rows below, so the square may still grow
            // downwards, and the other way round.
            if (status == BorderStatus::BlockedInX)
                expandRectangleAlongY(grid, search, x, y, x1, y1);
            else if (status == BorderStatus::BlockedInY)
                expandRectangleAlongX(grid, search, x, y, x1, y1);
            rectangles.push_back({x, y, x1, y1});
            markRectangle(grid, x, y, x1, y1);
            // The scan goes on from the rectangle's right border column.
            x = x1 - 1;
        }
    }
}

MeshCreator::BorderStatus MeshCreator::expandRectangle(const Yx::TwoBitArray& grid, const Rect& search, int x0, int y0,
                                                       int& x1, int& y1) const
{
    // c and d are the column and row to be tested next. In a full search area of 0..4 by 0..2,
    // starting at 0, 0, they reach 3, 3: d is past the bottom, so the square ends at 2, 2 as
    // BlockedInY and growth along x then takes columns 3 and 4.
    int c = x0 + 1, d = y0 + 1;
    BorderStatus status = BorderStatus::BothBoundsPassed;
    for (;;) {
        if (c > search.right) {
            status = d <= search.bottom ? BorderStatus::BlockedInX : BorderStatus::BothBoundsPassed;
            break;
        }
        if (d > search.bottom) {
            status = BorderStatus::BlockedInY;
            break;
        }
        // The column includes the new corner at row d, so a corner that is no Candidate counts as
        // blocked in x.
        bool columnFull = true;
        for (int y = y0; y <= d && columnFull; ++y)
            columnFull = grid.get(c, y) == Candidate;
        if (!columnFull) {
            status = BorderStatus::BlockedInX;
            break;
        }
        bool rowFull = true;
        for (int x = c; x >= x0 && rowFull; --x)
            rowFull = grid.get(x, d) == Candidate;
        if (!rowFull) {
            status = BorderStatus::BlockedInY;
            break;
        }
        ++c;
        ++d;
    }
    x1 = c - 1;
    y1 = d - 1;
    return status;
}

void MeshCreator::expandRectangleAlongX(const Yx::TwoBitArray& grid, const Rect& search, int /*x0*/, int y0, int& x1,
                                        int y1) const
{
    for (int x = x1 + 1; x <= search.right; ++x) {
        for (int y = y0; y <= y1; ++y) {
            if (grid.get(x, y) != Candidate)
                return;
        }
        // Moves on after the whole column has passed, so the early return leaves x1 at the last
        // full column.
        x1 = x;
    }
}

void MeshCreator::expandRectangleAlongY(const Yx::TwoBitArray& grid, const Rect& search, int x0, int /*y0*/, int x1,
                                        int& y1) const
{
    for (int y = y1 + 1; y <= search.bottom; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (grid.get(x, y) != Candidate)
                return;
        }
        y1 = y;
    }
}

void MeshCreator::markRectangle(Yx::TwoBitArray& grid, int x0, int y0, int x1, int y1)
{
    // The border keeps its state: a neighbouring rectangle may share it, and it is the seam to the
    // triangulated rest.
    for (int y = y0 + 1; y < y1; ++y) {
        for (int x = x0 + 1; x < x1; ++x)
            grid.set(x, y, NoVertex);
    }
}

void MeshCreator::getTriangleCntInRectangles(const std::vector<Rect>& rectangles, int64_t& triangles,
                                             int64_t& interiorCells)
{
    triangles = 0;
    interiorCells = 0;
    for (const Rect& rect : rectangles) {
        // For 0, 0 to 4, 3 this gives 4 by 3 quads, hence 24 triangles and 3 * 2 = 6 interior
        // cells.
        const int64_t width = rect.right - rect.left, height = rect.bottom - rect.top;
        triangles += 2 * width * height;
        interiorCells += (width - 1) * (height - 1);
    }
}

void MeshCreator::triangulateRectangles(const Yx::Delaunay& delaunay, const std::vector<Rect>& rectangles,
                                        const Rect& bounds, IndexOutput indices, VertexOutput& vertices)
{
    int64_t total = 0;
    for (const Rect& rect : rectangles)
        total += int64_t(rect.right - rect.left) * (rect.bottom - rect.top);
    // Below 100 quads the division gives 0, which the modulo further down could not take.
    const int64_t step = std::max<int64_t>(total / 100, 1);
    Yx::ProgressBar::mergeToNextTask();
    const Yx::ProgressBar progress(loadString(StringId::Triangulating));

    // Interior cells become one vertex each, also where two rectangles meet.
    const int64_t boundsWidth = bounds.right - bounds.left;
    std::unordered_map<int64_t, uint32_t> added;
    const auto vertexAt = [&](const Rect& rect, int x, int y) {
        const bool onBorder = x == rect.left || x == rect.right || y == rect.top || y == rect.bottom;
        if (onBorder) {
            // The seam must reuse the vertex of the triangulation, or two vertices would lie on
            // one cell. With -1 there is none, and the cell is added like an interior one.
            if (const int index = delaunay.getIndexToVertex(x, y); index != -1)
                return uint32_t(index);
        }
        // Unique as long as x stays below bounds.right. With bounds from 10 to 15 the width is 5:
        // cell 14, 2 gives 24 and cell 10, 3 gives 25, but 15, 2 would give 25 as well.
        const int64_t key = x + boundsWidth * y;
        const auto [found, isNew] = added.try_emplace(key, vertices.next);
        if (isNew) {
            *vertices.cells++ = Vec2i{x, y};
            ++vertices.next;
        }
        return found->second;
    };

    int64_t quads = 0;
    for (const Rect& rect : rectangles) {
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                const uint32_t q0 = vertexAt(rect, x, y), q1 = vertexAt(rect, x + 1, y),
                               q2 = vertexAt(rect, x + 1, y + 1), q3 = vertexAt(rect, x, y + 1);
                // Both triangles share the diagonal from q0 to q2 and turn the same way;
                // hasBadTriangle splits a quad alike.
                for (const uint32_t index : {q0, q1, q2, q0, q2, q3})
                    *indices++ = index;
                if (++quads % step == 0)
                    Yx::ProgressBar::progress(double(quads * 100 / total));
            }
        }
    }
}

} // namespace Yx3d
