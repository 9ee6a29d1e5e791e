#pragma once

#include "base/Mat4d.h"
#include "base/Uuid.h"

#include <tuple>
#include <vector>

namespace Yx {

/// How values of a compound type are stored: as the members that `tie` lists.
/// Specialise this to make another type storable.
template <class T>
struct DataFormat;

template <class T>
struct DataFormat<SVec2d<T>> {
    static auto tie(auto& self) { return std::tie(self.x, self.y); }
};
template <class T>
struct DataFormat<Vec3d<T>> {
    static auto tie(auto& self) { return std::tie(self.x, self.y, self.z); }
};
template <class T>
struct DataFormat<Vec4d<T>> {
    static auto tie(auto& self) { return std::tie(self.x, self.y, self.z, self.w); }
};
template <class T>
struct DataFormat<Color3d<T>> {
    static auto tie(auto& self) { return std::tie(self.r, self.g, self.b); }
};
template <class T>
struct DataFormat<Color4d<T>> {
    static auto tie(auto& self) { return std::tie(self.r, self.g, self.b, self.a); }
};
template <class T>
struct DataFormat<Mat4d<T>> {
    static auto& tie(auto& self) { return self.m; }
};
template <class T, size_t N>
struct DataFormat<std::array<T, N>> {
    static auto& tie(auto& self) { return self; }
};
template <class A, class B>
struct DataFormat<std::pair<A, B>> {
    static auto& tie(auto& self) { return self; }
};

template <class T>
concept CompoundValue = requires(T& value)
{
    DataFormat<T>::tie(value);
};

/// Blocks nest no deeper than this, which bounds the recursion of the readers.
inline constexpr int MaxBlockDepth = 256;

/// Levels of objects below a model's root that a model file holds for sure: each level is a block, and the blocks
/// beyond leave room for what an object holds, fields in fields, which take a handful. What imports a tree keeps
/// within it, so that every model that it makes can be saved.
inline constexpr int MaxObjectDepth = 200;

} // namespace Yx
