#pragma once

#include "base/Vec.h"

#include <cstdint>
#include <vector>

namespace Yx {

/// A state of 0 to 3 for each cell of a rectangle, two bits a cell. Reading outside gives 0; writing there does
/// nothing. One thread at a time.
class TwoBitArray {
public:
    /// Every cell starts in `initial`. Throws std::bad_alloc when there is no room.
    explicit TwoBitArray(const Rect& area, unsigned initial = 0) : m_area(area)
    {
        const uint64_t cells = uint64_t(std::max(area.width(), 0)) * uint64_t(std::max(area.height(), 0));
        uint64_t fill = 0;
        for (unsigned i = 0; i < CellsPerWord; ++i)
            fill |= uint64_t(initial & 3) << (2 * i);
        m_words.assign(cells / CellsPerWord + 1, fill);
    }

    const Rect& getRect() const { return m_area; }

    unsigned get(int x, int y) const
    {
        if (!m_area.contains({x, y}))
            return 0;
        const uint64_t cell = indexOf(x, y);
        return unsigned(m_words[cell / CellsPerWord] >> (2 * (cell % CellsPerWord))) & 3;
    }

    void set(int x, int y, unsigned state)
    {
        if (!m_area.contains({x, y}))
            return;
        const uint64_t cell = indexOf(x, y);
        uint64_t& word = m_words[cell / CellsPerWord];
        const unsigned shift = unsigned(2 * (cell % CellsPerWord));
        word = (word & ~(uint64_t(3) << shift)) | uint64_t(state & 3) << shift;
    }

private:
    static constexpr unsigned CellsPerWord = 32;

    uint64_t indexOf(int x, int y) const
    {
        return uint64_t(y - m_area.top) * uint64_t(m_area.width()) + uint64_t(x - m_area.left);
    }

    Rect m_area;
    std::vector<uint64_t> m_words;
};

} // namespace Yx
