#pragma once

#include "model/BaseViewer.h"

namespace Yx {

/// A window that shows the grid of one scan as a picture, one cell to a pixel of the picture, zoomed and scrolled.
/// The picture has the scan's first column at its left and its first row at its top. UI thread.
class Base2dViewer : public CanvasViewer {
    KW_CLASS(Base2dViewer, CanvasViewer)
public:
    /// Open until `destroyWindow`.
    static SmartPtr<Base2dViewer> open(SmartPtr<Object> scan);

    /// Its scan.
    SmartPtr<Object> getCurrentObject() const override { return getViewObject(); }

    /// Window pixels to one pixel of the picture; above zero.
    double getZoom() const { return m_zoom; }
    void setZoom(double zoom);
    /// The place of the picture at the window's top left corner, in the picture's pixels.
    SVec2d<double> getScrollPosition() const { return m_scroll; }
    void setScrollPosition(const SVec2d<double>& position) { m_scroll = position; }

    /// From the window, counting from its top left, to the picture, in its pixels.
    SVec2d<double> convertClientToImage(Vec2i client) const;
    /// The cell that shows at that place of the picture, which may lie outside the grid.
    static Vec2i convertImageToScanPos(const SVec2d<double>& image);

protected:
    explicit Base2dViewer(SmartPtr<Object> scan);

private:
    double m_zoom = 1;
    SVec2d<double> m_scroll;
};

} // namespace Yx
