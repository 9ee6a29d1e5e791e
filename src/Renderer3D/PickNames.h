#pragma once

#include "Renderer3D/iRender3D.h"

#include <unordered_map>

namespace Yx3d {

/// The GL names of one selection frame, and the objects that they were given to. Render thread.
class PickNames {
public:
    /// An object with the index of one of its names.
    struct Owner {
        _3Object* object = nullptr;
        uint32_t index = 0;
    };

    PickNames();
    ~PickNames();

    void clear();
    /// The next name, counted from 0.
    uint32_t add(_3Object* object);
    /// Without an object for a name that was not given out.
    Owner find(uint32_t name) const;
    /// Reads at most `count` of GL's hit records, and never past the end of the buffer.
    std::vector<SelectionHit> decodeHits(std::span<const uint32_t> buffer, size_t count) const;

private:
    /// Consecutive names of one object, from the one after the range before.
    struct Range {
        SmartPtr<_3Object> object;
        uint32_t last;
        uint32_t skipped; ///< By how much its indices stay behind its names.
    };

    std::vector<Range> m_ranges;
    /// The names so far that continued a range: all of them, and each object's.
    uint32_t m_continuations = 0;
    std::unordered_map<const _3Object*, uint32_t> m_continuationsOf;
};

} // namespace Yx3d
