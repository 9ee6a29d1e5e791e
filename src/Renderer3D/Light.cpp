/*
 * Sends a light's values to the GL light that its index picks, on the first draw after a change;
 * later draws return at once and rely on GL to keep what it was given.
 */
#include "Renderer3D/Light.h"

#include "base/GeneralVisitor.h"
#include "gl/Gl.h"

#include <utility>

namespace Yx3d {

int Light::draw3d(Draw3dInfo&)
{
    if (!std::exchange(m_dirty, false))
        return Visit::Continue;

    const GLenum light = GL_LIGHT0 + m_lightIndex;
    if (m_lightMode & Enable)
        glEnable(light);
    if (m_lightMode & Ambient)
        glLightfv(light, GL_AMBIENT, m_ambientColor.data());
    if (m_lightMode & Diffuse)
        glLightfv(light, GL_DIFFUSE, m_diffuseColor.data());
    if (m_lightMode & Specular)
        glLightfv(light, GL_SPECULAR, m_specularColor.data());
    // The fourth component 0 makes GL take the position as a direction, and 1 as a point.
    glLightfv(light, GL_POSITION, Vec4f(m_position, m_lightMode & Directional ? 0 : 1).data());
    if (m_lightMode & Spot) {
        glLightf(light, GL_SPOT_CUTOFF, m_spotCutOff);
        glLightf(light, GL_SPOT_EXPONENT, m_spotExponent);
    }
    return Visit::Continue;
}

} // namespace Yx3d
