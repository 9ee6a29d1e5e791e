/*
 * Opens a scan's picture as a registered viewer and converts between window pixels, picture places
 * and grid cells.
 */
#include "model/Base2dViewer.h"

#include <stdexcept>

#include <cmath>

namespace Yx {

Base2dViewer::Base2dViewer(SmartPtr<Object> scan) : CanvasViewer(ViewerType::Planar, ViewerRole::ScanImage, scan) {}

SmartPtr<Base2dViewer> Base2dViewer::open(SmartPtr<Object> scan)
{
    const SmartPtr<Base2dViewer> viewer = new Base2dViewer(std::move(scan));
    viewer->registerViewer(nullptr);
    return viewer;
}

void Base2dViewer::setZoom(double zoom)
{
    // Negated so that NaN is refused too; convertClientToImage divides by the zoom.
    if (!(zoom > 0) || !std::isfinite(zoom))
        throw std::invalid_argument("a picture's zoom must be above zero");
    m_zoom = zoom;
}

SVec2d<double> Base2dViewer::convertClientToImage(Vec2i client) const
{
    return {m_scroll.x + client.x / m_zoom, m_scroll.y + client.y / m_zoom};
}

Vec2i Base2dViewer::convertImageToScanPos(const SVec2d<double>& image)
{
    // Floor, since a cast alone would turn -0.5 into cell 0 instead of -1.
    return {int(std::floor(image.x)), int(std::floor(image.y))};
}

} // namespace Yx
