#pragma once

#include "base/Mat4d.h"
#include "base/String.h"

#include <vector>

/// Every type that an attribute can hold, with the name that model files know it by.
#define YX_ATTRIBUTE_TYPES(X)                                                                                          \
    X("Int", int)                                                                                                      \
    X("Bool", bool)                                                                                                    \
    X("Double", double)                                                                                                \
    X("String", String)                                                                                                \
    X("Vec2i", Vec2i)                                                                                                  \
    X("Vec2d", SVec2d<double>)                                                                                         \
    X("Vec3f", Vec3f)                                                                                                  \
    X("Vec3d", Vec3d<double>)                                                                                          \
    X("Mat4f", Mat4f)                                                                                                  \
    X("Mat4d", Mat4d<double>)                                                                                          \
    X("DoubleList", std::vector<double>)                                                                               \
    X("StringList", std::vector<String>)                                                                               \
    X("Mat4dList", std::vector<Mat4d<double>>)                                                                         \
    X("Polygon", Polygon3d)                                                                                            \
    X("PolygonList", std::vector<Polygon3d>)

namespace Yx {

using Polygon3d = std::vector<Vec3d<double>>;

/// The text form of an attribute value. It reads back exactly. Lists stand in braces; the numbers of a vector or
/// matrix are joined by ", ".
template <class T>
String toText(const T& value);

/// Reads as much of `text` as makes sense; false when that was not a whole value. A list keeps what was read.
template <class T>
bool fromText(const String& text, T& value);

} // namespace Yx
