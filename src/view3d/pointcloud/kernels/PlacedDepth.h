#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace Yx3d {

/// The samples that the octrees of a joint pass have placed so far in one task's part of the screen: the nearest of
/// each pixel, and by blocks of 4 x 4 pixels whether each pixel of a block has one and the farthest of the first
/// samples of its pixels. A node that lies behind all of them in every block that it could reach adds nothing to the
/// picture. Belongs to the task, which places only samples that land in its part; what lies beyond the part is not
/// known here, so an area that reaches over it is never hidden. That keeps the answers the same whatever the other
/// tasks do meanwhile.
class PlacedDepth {
public:
    /// Forgets all samples, and takes `part` of a view of `viewSize`.
    void reset(const Rect& part, Vec2i viewSize)
    {
        m_part = part;
        m_view = {0, 0, viewSize.x, viewSize.y};
        m_width = std::max(part.width(), 0);
        const int height = std::max(part.height(), 0);
        m_columns = (m_width + BlockSide - 1) >> BlockShift;
        const int rows = (height + BlockSide - 1) >> BlockShift;
        m_nearest.assign(size_t(m_width) * size_t(height) + Lanes - 1, Unplaced);
        m_blocks.resize(size_t(m_columns) * size_t(rows));
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < m_columns; ++column) {
                const int width = std::min(BlockSide, m_width - (column << BlockShift));
                const int blockHeight = std::min(BlockSide, height - (row << BlockShift));
                m_blocks[size_t(row * m_columns + column)] = {0, uint16_t(width * blockHeight)};
            }
        }
        m_nearestPlaced = Unplaced;
    }

    /// A sample at a pixel of the part, `depth` along the viewing direction in world units. On the outermost pixels of
    /// the view, where its centre may lie half a pixel beyond the edge and the raster would drop it, it hides nothing.
    void place(Vec2i pixel, float depth)
    {
        if (pixel.x <= m_view.left || pixel.y <= m_view.top || pixel.x >= m_view.right - 1 ||
            pixel.y >= m_view.bottom - 1)
            return;
        const int x = pixel.x - m_part.left, y = pixel.y - m_part.top;
        float& nearest = m_nearest[size_t(y) * size_t(m_width) + size_t(x)];
        // Most samples land where a nearer one is already, and change nothing.
        if (!(depth < nearest))
            return;
        if (nearest == Unplaced) {
            Block& block = m_blocks[size_t((y >> BlockShift) * m_columns + (x >> BlockShift))];
            block.farthest = std::max(block.farthest, depth);
            --block.missing;
        }
        nearest = depth;
        m_nearestPlaced = std::min(m_nearestPlaced, depth);
    }

    /// Whether anything placed lies nearer than `depth`; before the first sample nothing does.
    bool mayHide(float depth) const { return m_nearestPlaced < depth; }

    /// Every pixel of the view in the area has a sample nearer than `depth`.
    bool hides(const Rect& area, float depth) const
    {
        if (!mayHide(depth))
            return false;
        // Nor is an area that reaches beyond the part, be it beyond the view: its outermost pixels hold no samples.
        if (area.left < m_part.left || area.top < m_part.top || area.right > m_part.right ||
            area.bottom > m_part.bottom || area.left >= area.right || area.top >= area.bottom)
            return false;
        const Rect local{area.left - m_part.left, area.top - m_part.top, area.right - m_part.left,
                         area.bottom - m_part.top};
        const int left = local.left >> BlockShift, right = (local.right - 1) >> BlockShift;
        const int top = local.top >> BlockShift, bottom = (local.bottom - 1) >> BlockShift;
        // A small area is looked at pixel by pixel, which sees past the edges of what lies in front. Four at a time: of
        // most areas, a row or two is seen before a pixel is found that is not hidden.
        if ((right - left + 1) * (bottom - top + 1) <= SmallArea) {
            const Floats limit = Floats{} + depth;
            for (int y = local.top; y < local.bottom; ++y) {
                const float* row = &m_nearest[size_t(y) * size_t(m_width)];
                for (int x = local.left; x < local.right; x += Lanes) {
                    Floats values;
                    std::memcpy(&values, row + x, sizeof values);
                    // Those beyond the area may lie in the next row, or in the padding after the last.
                    const Ints shown = (values < limit) | (Ints{0, 1, 2, 3} >= local.right - x);
                    // Each lane is all ones where its pixel is hidden or lies beyond the area.
                    uint64_t halves[2];
                    std::memcpy(halves, &shown, sizeof halves);
                    if (~(halves[0] & halves[1]))
                        return false;
                }
            }
            return true;
        }
        for (int row = top; row <= bottom; ++row) {
            const Block* blocks = &m_blocks[size_t(row * m_columns)];
            for (int column = left; column <= right; ++column)
                if (blocks[column].missing != 0 || !(blocks[column].farthest < depth))
                    return false;
        }
        return true;
    }

private:
    static constexpr int BlockShift = 2, BlockSide = 1 << BlockShift, SmallArea = 16;
    static constexpr float Unplaced = std::numeric_limits<float>::infinity();
    using Floats [[gnu::vector_size(16)]] = float;
    using Ints [[gnu::vector_size(16)]] = int32_t;
    static constexpr int Lanes = 4;

    struct Block {
        float farthest;
        uint16_t missing; ///< Pixels without a sample.
    };

    Rect m_part, m_view;
    int m_width = 0, m_columns = 0;
    float m_nearestPlaced = Unplaced;
    std::vector<float> m_nearest;
    std::vector<Block> m_blocks;
};

} // namespace Yx3d
