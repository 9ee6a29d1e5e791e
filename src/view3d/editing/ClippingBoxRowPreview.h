#pragma once

#include "view3d/shapes/_3ClippingBox.h"

namespace Yx3d {

/// What a row of clipping boxes along one of a box's own axes will be: which way, how many and how far apart.
struct ClippingBoxRow {
    Vec3d<double> axis{0, 0, 1};
    /// Bits of Yx::ClippingBox::RowDirection.
    int sign = 1;
    int number = 2;
    /// Between the origins of neighbours, in metres.
    double originDistance = 1;
};

/// The length of the box along one of its own axes, in the frame of its folder.
double extentOfClippingBoxAlong(const Yx::ClippingBox& box, const Vec3d<double>& axis);

/// Shows the boxes of a row, in the active 3D view, as red boxes without labels that only the view knows of; they
/// go when the row changes and when the preview is destroyed. UI thread; it takes the view's scene lock itself.
class ClippingBoxRowPreview {
public:
    ClippingBoxRowPreview() = default;
    ClippingBoxRowPreview(const ClippingBoxRowPreview&) = delete;
    ~ClippingBoxRowPreview();

    /// Shows the row from `box` in the active 3D view. Where that view shows no such box, the boxes shown stay.
    void show(const SmartPtr<Yx::ClippingBox>& box, const ClippingBoxRow& row);
    void remove();
    /// Those of the negative direction first.
    const Yx::MutableObjectList<_3ClippingBox>& getBoxes() const { return m_boxes; }

    /// The 3D view of the active main viewer, or null.
    static SmartPtr<OglViewer> findActiveView();

private:
    void addAlong(_3ClippingBox& shown, const Yx::ClippingBox& box, const Vec3d<double>& direction,
                  const ClippingBoxRow& row);

    Yx::MutableObjectList<_3ClippingBox> m_boxes;
};

} // namespace Yx3d
