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
    /// The usual text form, in five groups: 8-4-4-4-12 digits.
    String str() const;
    /// The 32 digits of `toString`.
    String toShortString() const { return toString(); }
    auto operator<=>(const Uuid&) const = default;
};

inline constexpr Uuid Uuid::NIL;

} // namespace Yx
