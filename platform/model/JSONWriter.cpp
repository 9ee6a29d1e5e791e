/*
 * Copies the matrix elements by index into a JSON array and stores it under the key, replacing any
 * earlier value.
 */
#include "model/JSONWriter.h"

#include <json/value.h>

namespace Yx {

void JSONWriter::write(Json::Value& object, const char* key, const Mat4d<double>& matrix)
{
    Json::Value elements(Json::arrayValue);
    for (size_t i = 0; i < 16; ++i)
        elements.append(matrix[i]);
    object[key] = std::move(elements);
}

} // namespace Yx
