#pragma once

#include "base/String.h"

#include <cstdint>

namespace Yx {

/// 128 random bits that name something for good.
struct Uuid {
    uint64_t high = 0, low = 0;

    static const Uuid NIL;
    static Uuid generate();
    /// NIL for anything but the 32 hexadecimal digits of `toString`.
    static Uuid fromString(const String& text);

    bool isNil() const { return *this == Uuid(); }
    String toString() const;
    auto operator<=>(const Uuid&) const = default;
};

inline constexpr Uuid Uuid::NIL;

} // namespace Yx
