#pragma once

#include "view3d/viewer/overlay/OverlayImage.h"

#include <optional>

namespace Yx3d {

/// A ruler of a round length, in the user's units. It is meant for an orthographic view: in a perspective one it holds
/// at a distance of 1 only.
class ScaleOverlay : public OverlayImage {
    KW_CLASS(ScaleOverlay, OverlayImage)
public:
    struct Bar {
        int pixels;
        String label;
    };

    /// `size` is without the border.
    ScaleOverlay(Vec2i size, Vec2i position, POSITION_ALIGNMENT alignment);

    /// The bar that it shows at that scale; none for a scale that is not a positive number.
    std::optional<Bar> barFor(double metresPerPixel) const;

    void draw(Draw3dInfo& info) const override;
    bool onMouseWheel(unsigned flags, int delta, Vec2i point) override;
    Rect getTextureVisibleRect() const override;
};

} // namespace Yx3d
