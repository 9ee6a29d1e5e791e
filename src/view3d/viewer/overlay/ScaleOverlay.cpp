/*
 * Draws a ruler with a round length and its label over a 3D view. Each draw measures the world
 * width of a pixel through the camera, picks the longest round length that fits, and centres bar
 * and text in the overlay's image. Without a renderer, a camera or a usable scale it draws
 * nothing.
 */
#include "view3d/viewer/overlay/ScaleOverlay.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "model/LengthConverter.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {
namespace {

constexpr float Alpha = 0.4f;
constexpr Vec3f White{1, 1, 1};
constexpr int TickReach = 5;    ///< Above and below the bar.
constexpr int LabelHeight = 10; ///< Of the baseline, above the bar.

using ScopedFont = ScopedRenderState<i2DFont*, &iRender3D::get2DFont, &iRender3D::set2DFont>;

/// The power of ten that is not above `value`, or twice or five times that if it stays below.
double roundDown(double value)
{
    // Needs a positive value. 730 gives 500 and 230 gives 200; exactly 200 gives 100, because the
    // comparisons are strict.
    const double power = std::pow(10, std::floor(std::log10(value)));
    return value > 5 * power ? 5 * power : value > 2 * power ? 2 * power : power;
}

double metresPerPixel(Camera& camera, Vec2i viewSize)
{
    // Counts the steps between pixels, one fewer than the pixels. A view too narrow to measure
    // yields 0, which `barFor` turns into no bar.
    const int span = viewSize.x - 1;
    const auto pointAt = [&](int x) { return camera.fromClipSpaceToWorld({x, 0}, 1, viewSize.x, viewSize.y); };
    return span > 0 ? (pointAt(span) - pointAt(0)).length() / span : 0;
}

} // namespace

ScaleOverlay::ScaleOverlay(Vec2i size, Vec2i position, POSITION_ALIGNMENT alignment)
    : OverlayImage({.minAlpha = Alpha, .maxAlpha = Alpha, .alignment = alignment, .position = position})
{
    setInternalImageSize(size);
}

std::optional<ScaleOverlay::Bar> ScaleOverlay::barFor(double metresPerPixel) const
{
    constexpr double MaxShare = 0.8;
    const double room = std::round(MaxShare * getInternalImageSize().x) * metresPerPixel;
    // Zero, infinity and NaN are not normal numbers, so they end here, before the logarithm in
    // `roundDown`.
    if (!std::isnormal(room) || room < 0)
        return {};

    Yx::LengthConverterOnUsage converter(Yx::LengthUsage::Main);
    if (converter.convert(room) < 1)
        converter = Yx::LengthConverterOnUsage(Yx::LengthUsage::Small);
    // At 0.05 metres per pixel, an image 200 wide has room for 160 pixels or 8 metres. If the unit
    // is the metre, the length is 5 and the bar 100 pixels.
    const double length = roundDown(converter.convert(room));
    return Bar{int(std::lround(converter.revert(length) / metresPerPixel)),
               String::printf("%.10g ", length) + converter.getUnitAbbrev()};
}

void ScaleOverlay::draw(Draw3dInfo& info) const
{
    iRender3D* renderer = info.getRenderer3D();
    const auto camera = cameraOf(info);
    const auto bar = renderer && camera ? barFor(metresPerPixel(*camera, info.getViewSize())) : std::nullopt;
    if (!bar)
        return;

    const Vec2i corner = getAbsInternalImagePosition(), size = getInternalImageSize();
    // Both divisions drop the same half, so the bar keeps its length: 200 and 101 give offsets 49
    // and 150.
    const int left = corner.x + (size.x - bar->pixels) / 2, right = corner.x + (size.x + bar->pixels) / 2;
    const int y = corner.y + (size.y - LabelHeight) / 2;
    const Vec2i ruler[] = {{left, y + TickReach},  {left, y - TickReach}, {left, y}, {right, y},
                           {right, y - TickReach}, {right, y + TickReach}};
    const ScopedLighting unlit(*renderer, false);
    const AlphaBlending blending(*renderer);
    renderer->drawPolyline2d(ruler, White, getAlpha());

    const auto context = _3Models::context();
    // Declared before `chosen` and so destroyed after it, which keeps the font held while that
    // scope uses the raw pointer.
    const SmartPtr<i2DFont> labelFont = context ? context->get2DFont(FontId::Plain) : nullptr;
    const ScopedFont chosen(*renderer, labelFont ? labelFont.get() : renderer->get2DFont());
    if (const i2DFont* font = renderer->get2DFont()) {
        const std::string text = bar->label.stringAnsi();
        const int indent = (size.x - font->getTextExtent(text).width()) / 2;
        renderer->drawTextAtPixel(text, {corner.x + indent, y + LabelHeight}, White, getAlpha());
    }
}

bool ScaleOverlay::onMouseWheel(unsigned, int, Vec2i)
{
    setImageChanged(true);
    return false;
}

Rect ScaleOverlay::getTextureVisibleRect() const
{
    const auto [width, height] = getInternalImageSize();
    return {0, height, width, 0};
}

} // namespace Yx3d
