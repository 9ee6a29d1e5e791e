#pragma once

#include "gl/Gl.h"

namespace Yx3d {

/// One glBegin and its glEnd.
class [[nodiscard]] GlPrimitive {
public:
    explicit GlPrimitive(GLenum kind) { glBegin(kind); }
    GlPrimitive(const GlPrimitive&) = delete;
    ~GlPrimitive() { glEnd(); }
};

/// Makes GL_MODELVIEW or GL_PROJECTION the identity for a scope. The model-view matrix is left the current one.
class [[nodiscard]] GlIdentity {
public:
    explicit GlIdentity(GLenum matrix) : m_matrix(matrix)
    {
        glMatrixMode(m_matrix);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    GlIdentity(const GlIdentity&) = delete;
    ~GlIdentity()
    {
        glMatrixMode(m_matrix);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }

private:
    const GLenum m_matrix;
};

} // namespace Yx3d
