#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

namespace Yx3d {

/// The samples that the octrees of a joint pass have placed so far: the nearest of each pixel, and by blocks of 4 x 4
/// pixels whether each pixel of a block has one and the farthest of the first samples of its pixels. A node that lies
/// behind all of them in every block that it could reach adds nothing to the picture. Samples are never taken back, so
/// what one task has seen stays true while the others go on; the tasks share it.
class PlacedDepth {
public:
    /// Forgets all samples. Not while a task is at work.
    void reset(Vec2i size)
    {
        m_size = size;
        m_columns = (size.x + BlockSide - 1) >> BlockShift;
        m_rows = (size.y + BlockSide - 1) >> BlockShift;
        m_wordsPerRow = (size.x + 63) >> 6;
        const size_t words = size_t(m_wordsPerRow) * size_t(std::max(size.y, 0));
        const size_t blocks = size_t(m_columns) * size_t(m_rows);
        if (words > m_wordCount)
            m_placed = std::make_unique<std::atomic<uint64_t>[]>(m_wordCount = words);
        if (blocks > m_blockCount)
            m_blocks = std::make_unique<Block[]>(m_blockCount = blocks);
        std::fill_n(m_placed.get(), words, 0);
        const size_t pixels = size_t(std::max(size.x, 0)) * size_t(std::max(size.y, 0));
        if (pixels > m_pixelCount)
            m_nearest = std::make_unique<std::atomic<float>[]>(m_pixelCount = pixels);
        std::fill_n(m_nearest.get(), pixels, std::numeric_limits<float>::infinity());
        for (int row = 0; row < m_rows; ++row) {
            for (int column = 0; column < m_columns; ++column) {
                const int width = std::min(BlockSide, size.x - (column << BlockShift));
                const int height = std::min(BlockSide, size.y - (row << BlockShift));
                Block& block = m_blocks[size_t(row * m_columns + column)];
                block.farthest.store(0, std::memory_order_relaxed);
                block.missing.store(uint16_t(width * height), std::memory_order_relaxed);
            }
        }
    }

    /// A sample at a pixel of the view, `depth` along the viewing direction in world units.
    void place(Vec2i pixel, float depth)
    {
        std::atomic<uint64_t>& word = m_placed[size_t(pixel.y * m_wordsPerRow + (pixel.x >> 6))];
        const uint64_t bit = uint64_t(1) << (pixel.x & 63);
        std::atomic<float>& nearest = m_nearest[size_t(pixel.y) * size_t(m_size.x) + size_t(pixel.x)];
        float seen = nearest.load(std::memory_order_relaxed);
        while (depth < seen && !nearest.compare_exchange_weak(seen, depth, std::memory_order_relaxed)) {
        }
        // Most samples land where another one is already, and change nothing.
        if ((word.load(std::memory_order_relaxed) & bit) || (word.fetch_or(bit, std::memory_order_relaxed) & bit))
            return;
        Block& block = m_blocks[size_t((pixel.y >> BlockShift) * m_columns + (pixel.x >> BlockShift))];
        float farthest = block.farthest.load(std::memory_order_relaxed);
        while (farthest < depth && !block.farthest.compare_exchange_weak(farthest, depth, std::memory_order_relaxed)) {
        }
        // Whoever sees the block full sees its depth too.
        block.missing.fetch_sub(1, std::memory_order_release);
    }

    /// Every pixel of the view in the area has a sample nearer than `depth`.
    bool hides(const Rect& area, float depth) const
    {
        const int left = std::max(area.left, 0) >> BlockShift,
                  right = (std::min(area.right, m_size.x) - 1) >> BlockShift;
        const int top = std::max(area.top, 0) >> BlockShift,
                  bottom = (std::min(area.bottom, m_size.y) - 1) >> BlockShift;
        if (left > right || top > bottom)
            return false;
        // A small area is looked at pixel by pixel, which sees past the edges of what lies in front.
        if ((right - left + 1) * (bottom - top + 1) <= SmallArea) {
            const Rect in{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, m_size.x),
                          std::min(area.bottom, m_size.y)};
            for (int y = in.top; y < in.bottom; ++y)
                for (int x = in.left; x < in.right; ++x)
                    if (!(m_nearest[size_t(y) * size_t(m_size.x) + size_t(x)].load(std::memory_order_relaxed) < depth))
                        return false;
            return true;
        }
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column) {
                const Block& block = m_blocks[size_t(row * m_columns + column)];
                if (block.missing.load(std::memory_order_acquire) != 0 ||
                    !(block.farthest.load(std::memory_order_relaxed) < depth))
                    return false;
            }
        }
        return true;
    }

private:
    static constexpr int BlockShift = 2, BlockSide = 1 << BlockShift, SmallArea = 16;

    struct Block {
        std::atomic<float> farthest;
        std::atomic<uint16_t> missing; ///< Pixels without a sample.
    };

    Vec2i m_size;
    int m_columns = 0, m_rows = 0, m_wordsPerRow = 0;
    size_t m_wordCount = 0, m_blockCount = 0, m_pixelCount = 0;
    std::unique_ptr<std::atomic<float>[]> m_nearest;
    std::unique_ptr<std::atomic<uint64_t>[]> m_placed; ///< A bit for each pixel, row by row.
    std::unique_ptr<Block[]> m_blocks;
};

} // namespace Yx3d
