#pragma once

#include "view3d/scene/_3Transform.h"

namespace Yx3d {

/// What the scene knows of the node that shows one scan. The point display's _3PointSet is the one that draws.
/// Its reference objects say which part of the scan it shows. Any thread.
class _3ScanNode : public _3Transform {
    KW_CLASS(_3ScanNode, _3Transform)
public:
    enum ShowPosBit : int { ShowScanPos = 1, ShowScanPosOnly = 2 };

    /// ShowPosBit values.
    static constexpr Yx::AttrDefinition<int> ShowPos{8, "ShowPos"};
    YX_ATTRIBUTES(ShowPos)

    /// The colour for views that draw each scan in one.
    virtual void setScanPtDrawColor(Rgb8 color) = 0;
    /// Whether the node draws a selection from the scan's grid, even where the view shows the scan's octree.
    virtual bool getRender2dSelection() const = 0;
    virtual void setRender2dSelection(bool on) = 0;

protected:
    bool drawsScanPoints() const override { return true; }
    /// A cube around the scanner, while that is shown.
    Yx::Box getSelectionBox(const Draw3dInfo& info) const override;
};

} // namespace Yx3d
