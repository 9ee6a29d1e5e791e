#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Yx3d {

/// Which pixels of one tile are taken. A bit each, so that the map stays in the first-level cache and a row of a
/// node's footprint is tested at once. Takes viewport coordinates inside the tile; belongs to that tile's task.
class OccupancyMap {
public:
    /// A square of pixels, row by row from the lowest bit.
    using Window = uint64_t;
    static constexpr int WindowSide = 8;

    /// Frees every pixel. Around the tile lies a margin that is taken, for the windows that reach over its edge.
    void reset(const Rect& tile)
    {
        m_firstWord = (tile.left - WindowSide) >> WordShift;
        m_top = tile.top - WindowSide;
        m_wordsPerRow = ((tile.right + 2 * WindowSide) >> WordShift) - m_firstWord + 1;
        m_words.assign(size_t(m_wordsPerRow) * size_t(tile.height() + 2 * WindowSide), ~Word(0));
        for (int column = tile.left >> WordShift; column << WordShift < tile.right; ++column)
            for (int y = tile.top; y < tile.bottom; ++y)
                m_words[indexOf(column, y)] = ~coveredBits(tile, column);
    }

    /// Of the window with that top left corner, which must touch the tile.
    Window freePixels(Vec2i corner) const
    {
        Window taken = 0;
        const auto* row = reinterpret_cast<const std::byte*>(m_words.data()) + byteOf(corner);
#pragma GCC unroll 8
        for (int y = 0; y < WindowSide; ++y, row += m_wordsPerRow * sizeof(Word)) {
            uint16_t bits;
            std::memcpy(&bits, row, sizeof bits);
            taken |= Window(uint8_t(bits >> (corner.x & 7))) << y * WindowSide;
        }
        return ~taken;
    }

    void takeInWindow(Vec2i corner, Window pixels)
    {
        auto* row = reinterpret_cast<std::byte*>(m_words.data()) + byteOf(corner);
#pragma GCC unroll 8
        for (int y = 0; y < WindowSide; ++y, row += m_wordsPerRow * sizeof(Word)) {
            uint16_t bits;
            std::memcpy(&bits, row, sizeof bits);
            bits |= uint16_t(uint8_t(pixels >> y * WindowSide) << (corner.x & 7));
            std::memcpy(row, &bits, sizeof bits);
        }
    }

    /// False when the pixel was taken before.
    bool take(int x, int y)
    {
        Word& word = m_words[indexOf(x >> WordShift, y)];
        const Word bit = Word(1) << (x & BitMask);
        const bool wasFree = !(word & bit);
        word |= bit;
        return wasFree;
    }

    /// Takes a non-empty area and calls `onTaken(x, y)` for the pixels that were free.
    template <class Callback>
    void take(const Rect& area, Callback onTaken)
    {
        for (int column = area.left >> WordShift; column << WordShift < area.right; ++column) {
            const Word covered = coveredBits(area, column);
            for (int y = area.top; y < area.bottom; ++y) {
                Word& word = m_words[indexOf(column, y)];
                Word free = covered & ~word;
                word |= covered;
                for (; free != 0; free &= free - 1)
                    onTaken((column << WordShift) + std::countr_zero(free), y);
            }
        }
    }

    /// The area must not be empty.
    bool hasFreePixel(const Rect& area) const
    {
        // Nearly all areas are tiny, and a loop over their rows would cost a mispredicted branch each.
        if (area.height() <= 3 && (area.left ^ (area.right - 1)) <= BitMask) [[likely]] {
            const Word* top = &m_words[indexOf(area.left >> WordShift, area.top)];
            const int lastRow = area.height() - 1;
            const Word taken = top[0] & top[(lastRow >> 1) * m_wordsPerRow] & top[lastRow * m_wordsPerRow];
            return ~taken >> (area.left & BitMask) << (-area.width() & BitMask);
        }
        for (int column = area.left >> WordShift; column << WordShift < area.right; ++column) {
            const Word covered = coveredBits(area, column);
            const Word* word = &m_words[indexOf(column, area.top)];
            for (int y = area.top; y < area.bottom; ++y, word += m_wordsPerRow)
                if (covered & ~*word)
                    return true;
        }
        return false;
    }

private:
    using Word = uint64_t;
    static constexpr int WordShift = 6, BitMask = 63;

    size_t indexOf(int column, int y) const
    {
        return size_t((y - m_top) * m_wordsPerRow + column - m_firstWord);
    }
    size_t byteOf(Vec2i pixel) const
    {
        return indexOf(pixel.x >> WordShift, pixel.y) * sizeof(Word) + size_t(pixel.x & BitMask) / 8;
    }

    static Word coveredBits(const Rect& area, int column)
    {
        const int first = std::max(area.left - (column << WordShift), 0);
        const int last = std::min(area.right - 1 - (column << WordShift), BitMask);
        return (~Word(0) << first) & (~Word(0) >> (BitMask - last));
    }

    std::vector<Word> m_words;
    int m_firstWord = 0, m_top = 0, m_wordsPerRow = 0;
};

} // namespace Yx3d
