#pragma once

#include "view3d/material/_3Texture.h"
#include "view3d/shapes/_3LabelObject.h"

namespace Yx3d {

/// The name of a scan, below the scan's node, with an icon that hides or shows the scan. It stays while its scan is
/// hidden, so that the icon can bring the scan back. The host makes it by class name. Drawn on the render thread.
class _3ScanLabel : public _3LabelObject {
    KW_CLASS(_3ScanLabel, _3LabelObject)
public:
    _3ScanLabel();
    /// A click on the icon in a correspondence view asks the scan's transform to toggle the scan.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    /// Only its own flags count, not its scan's.
    bool isVisible(const Draw3dInfo& info) const override;
    /// The last eight characters after a "*", unless highlighted or short enough.
    String getCaption() const override;

    /// The way long names are cut short, here and in the correspondence label.
    static String shortened(const String& caption, bool whole);

protected:
    _3Texture* getIconTexture() const override;
};

/// A texture of the library's picture of that name, which all labels share; made on first use, null when there is
/// none. Any thread.
_3Texture* labelIcon(std::string_view resource);
/// Lets go of those textures, as the library is detached.
void releaseLabelIcons();

} // namespace Yx3d
