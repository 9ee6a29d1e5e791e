#pragma once

#include "model/Object.h"
#include "storage/Bitmap.h"

namespace Yx {

class Viewpoint;

/// A picture kept in the model, such as a screenshot taken in a headset. Its pixels are stored with the model, as a
/// PNG in the attribute Pixels; the viewpoint that it was taken from lies beside it, named by its uuid.
class Picture : public Object {
    KW_CLASS(Picture, Object)
public:
    static constexpr AttrDefinition<int> Width{7, "Width"};
    static constexpr AttrDefinition<int> Height{8, "Height"};
    /// Base64 of the PNG.
    static constexpr AttrDefinition<String> Pixels{9, "Pixels"};
    static constexpr AttrDefinition<String> ViewpointUuid{10, "Viewpoint"};
    YX_ATTRIBUTES(Width, Height, Pixels, ViewpointUuid)

    /// Takes over the bitmap's pixels, then adds the viewpoint and itself to the folder, the viewpoint first.
    /// Under the model lock. False when the folder does not take them.
    bool makeAndAddScreenshot(const Bitmap& bitmap, Object& folder, const SmartPtr<Viewpoint>& viewpoint);

    /// Null without pixels.
    SmartPtr<Bitmap> getBitmap() const;
};

} // namespace Yx
