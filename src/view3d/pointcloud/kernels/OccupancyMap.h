#pragma once

#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace Yx3d {

/// Which pixels of one tile are taken. A bit each, so that the map stays in the first-level cache and a row of a
/// node's footprint is tested at once. Takes viewport coordinates inside the tile; belongs to that tile's task.
class OccupancyMap {
public:
    /// Frees every pixel.
    void reset(const Rect& tile)
    {
        m_firstWord = tile.left >> WordShift;
        m_top = tile.top;
        m_wordsPerRow = (tile.right >> WordShift) - m_firstWord + 1;
        m_words.assign(size_t(m_wordsPerRow) * size_t(tile.height()), 0);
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

    size_t indexOf(int column, int y) const { return size_t((y - m_top) * m_wordsPerRow + column - m_firstWord); }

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
