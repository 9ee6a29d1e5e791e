#pragma once

namespace Yx {

/// The farthest from the origin, in metres, that a dialog lets a length or a place go. The views draw in single
/// precision, in which the squares of lengths beyond it overflow: an object that reaches beyond it is not drawn at all.
inline constexpr double LargestDrawnLength = 1e18;

} // namespace Yx
