/*
 * Creates fonts and draws text with the current ones, either at a pixel of the view or in model
 * space. Nothing is drawn in a selection frame or without a font.
 */
#include "Renderer3D/GLFont.h"
#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/GlScopes.h"
#include "Renderer3D/RenderScopes.h"

namespace Yx3d {

SmartPtr<i2DFont> GLRender3D::create2DFont(const Yx::Font& font)
{
    return make<GL2DFont>(font);
}

SmartPtr<i3DFont> GLRender3D::create3DFont(const Yx::Font& font, float extrusion)
{
    return make<GL3DFont>(font, extrusion);
}

void GLRender3D::drawTextAtPixel(std::string_view text, Vec2i pixel, const Vec3f& rgb, float alpha)
{
    if (isSelectionFrame() || !m_font2D)
        return;
    // With both matrices at identity, the raster position below is given directly in the range
    // from -1 to 1.
    const GlIdentity modelView(GL_MODELVIEW), projection(GL_PROJECTION);
    setLighting(false);
    const AlphaBlending blending(*this);
    // OpenGL takes the raster colour when the raster position is set, so the colour must come
    // first.
    setColor(rgb.x, rgb.y, rgb.z, alpha);
    // A quarter pixel inside, so that rounding never moves the text to the pixel before.
    const Vec2f start = Vec2f(pixel) + Vec2f(0.25f, 0.25f), size(viewSize());
    glRasterPos3f(2 * start.x / size.x - 1, 2 * start.y / size.y - 1, -1);
    m_font2D->drawText(text);
    setColor(rgb.x, rgb.y, rgb.z, 1);
}

void GLRender3D::drawText3d(std::string_view text, const Vec3f& position, const Vec4f& rgba, float scaleX, float scaleY)
{
    if (isSelectionFrame() || !m_font3D)
        return;
    glPushMatrix();
    glColor4fv(rgba.data());
    glTranslatef(position.x, position.y, position.z);
    glScalef(scaleX, scaleY, 1);
    m_font3D->drawText(text);
    glPopMatrix();
}

void GLRender3D::drawText3dRaw(std::string_view text)
{
    // Uses the caller's matrix and colour as they are.
    if (!isSelectionFrame() && m_font3D)
        m_font3D->drawText(text);
}

} // namespace Yx3d
