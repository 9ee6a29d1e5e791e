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
    X("PolygonList", std::vector<Polygon3d>)                                                                           \
    X("Vec2f", Vec2f)                                                                                                  \
    X("Vec4f", Vec4f)                                                                                                  \
    X("Vec4d", Vec4d<double>)                                                                                          \
    X("IntList", std::vector<int>)                                                                                     \
    X("Vec3fList", std::vector<Vec3f>)                                                                                 \
    X("Vec2fList", std::vector<Vec2f>)

namespace Yx {

using Polygon3d = std::vector<Vec3d<double>>;

/// The text form of an attribute value. It reads back exactly. Lists stand in braces; the numbers of a vector or
/// matrix are joined by ", ".
template <class T>
String toText(const T& value);

/// Reads as much of `text` as makes sense; false when that was not a whole value. A list keeps what was read.
/// Numbers may be separated by blanks, tabs, line ends, commas and comments from "#" to the line's end; integers may be
/// written in hexadecimal after "0x" or "-0x", truth values also as TRUE and FALSE. The locale does not matter.
template <class T>
bool fromText(const String& text, T& value);
/// The same for narrow text, which is read as it stands.
template <class T>
bool fromText(std::string_view text, T& value);
/// Reads one element of a list from `text` and appends it, without touching those before it.
template <class T>
bool appendFromText(std::string_view text, std::vector<T>& list);

} // namespace Yx
