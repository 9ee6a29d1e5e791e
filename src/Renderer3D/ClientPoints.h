#pragma once

#include "gl/Gl.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Points that the legacy and the raw point program read straight from the caller's memory.

namespace Yx3d {

/// The caller restores the bindings and the attributes.
inline void prepareClientPoints()
{
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_PROGRAM_POINT_SIZE);
}

/// The first `count` points, or those that so many `indices` name, with the current program.
template <class Point>
void drawClientPoints(const Point* points, size_t count, const uint32_t* indices = nullptr)
{
    constexpr GLenum CoordinateType = std::is_same_v<decltype(Point::x), int16_t> ? GL_SHORT : GL_FLOAT;
    if (count == 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, CoordinateType, sizeof(Point), &points->x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Point), &points->color);
    if (indices)
        glDrawElements(GL_POINTS, GLsizei(count), GL_UNSIGNED_INT, indices);
    else
        glDrawArrays(GL_POINTS, 0, GLsizei(count));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace Yx3d
