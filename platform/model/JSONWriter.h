#pragma once

#include "base/Mat4d.h"

namespace Json {
class Value;
}

namespace Yx {

/// How the model's values appear in the JSON messages that go to a host.
struct JSONWriter {
    /// As an array of the 16 elements in the order in which the matrix keeps them.
    static void write(Json::Value& object, const char* key, const Mat4d<double>& matrix);
};

} // namespace Yx
