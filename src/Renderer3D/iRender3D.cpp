/*
 * Builds convenience drawing calls and the supersampling levels on the renderer's virtual
 * primitives and stored options.
 */
#include "Renderer3D/iRender3D.h"

namespace Yx3d {

void iRender3D::drawLines(std::span<const Vec3f> points, const Vec3f& rgb, int flags)
{
    drawLines3d(points, Vec4f(rgb, 1), flags);
}

void iRender3D::drawDashedLine(std::span<const Vec3f> points, const Vec3f& rgb, bool invert, bool fine)
{
    constexpr int CoarseDashes = 0x00FF, FineDashes = 0x0F0F;
    const int dashes = fine ? FineDashes : CoarseDashes;
    // The two passes use complementary patterns, so together they cover the whole line. With fine
    // and invert, the low 16 bits are 0xF0F0 for the colour and 0x0F0F for black.
    const int colored = invert ? ~dashes : dashes;
    setLineStipple(~colored);
    drawLines(points, {0, 0, 0}, LineFlag::Stippled);
    setLineStipple(colored);
    drawLines(points, rgb, LineFlag::Stippled);
    setLineStipple(SolidLine);
}

void iRender3D::drawDashedLine(const Vec3f& from, const Vec3f& to, const Vec3f& rgb, bool invert, bool fine)
{
    drawDashedLine(std::array{from, to}, rgb, invert, fine);
}

void iRender3D::drawRect(const Yx::DepthRect<float>& rect, const Vec3f& rgb, float alpha)
{
    const auto& [left, right, top, bottom, z] = rect;
    drawFilledQuad3d({{{left, bottom, z}, {right, bottom, z}, {right, top, z}, {left, top, z}}}, rgb, alpha);
}

void iRender3D::drawText3dRGB(std::string_view text, const Vec3f& position, const Vec3f& rgb, float scaleX,
                              float scaleY)
{
    drawText3d(text, position, Vec4f(rgb, 1), scaleX, scaleY);
}

void iRender3D::setSuperSamplingLevel(int level)
{
    if (level < 0 || level > MaxSuperSamplingLevel)
        return;
    // Level 2 stores factor 3. Level 0 leaves the factor as it was and only switches supersampling
    // off.
    if (level > 0)
        setSuperSamplingFactor(level + 1);
    setSuperSampling(level > 0 && isSuperSamplingAvailable());
}

int iRender3D::getSuperSamplingLevel() const
{
    // Unsigned, so a factor of 0 wraps to a huge level and, like a factor above 4, is reported as
    // 0.
    const unsigned level = getSuperSamplingFactor() - 1;
    return isSuperSamplingAvailable() && isSuperSampling() && level <= MaxSuperSamplingLevel ? int(level) : 0;
}

} // namespace Yx3d
