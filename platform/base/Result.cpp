/*
 * Tells warnings from severe errors, and picks which of two results to report.
 */
#include "base/Result.h"

#include <algorithm>

namespace Kw_1_1 {

bool isSevere(Result code)
{
    // The binary search needs ascending order, so a new number goes in at its place.
    constexpr int warnings[] = {5,  12, 23,  24,  30,  31,  34,  42,  43,  50,  51,  52,  54,
                                57, 87, 122, 124, 162, 209, 216, 268, 269, 274, 277, 279, 280};
    return code != Result::Ok && !std::ranges::binary_search(warnings, static_cast<int>(code));
}

Result mergeResults(Result earlier, Result later)
{
    if (later == Result::Ok || isSevere(earlier))
        return earlier;
    // A missing material (268) replaces an unknown keyword (23), but not the reverse.
    const bool saysLittle =
        earlier == Result::Ok || earlier == Result::UnknownKeyword || earlier == Result::UnknownClass;
    return saysLittle || isSevere(later) ? later : earlier;
}

} // namespace Kw_1_1
