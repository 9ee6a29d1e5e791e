#pragma once

#include "view3d/viewer/DepthBufferGrabber.h"
#include "view3d/viewer/OglViewer.h"

#include <list>

namespace Yx3d {

/// What a view's frames read back for others. Requested and read on any thread, filled on the render thread.
class OglViewer::Grabbers {
public:
    DepthBufferGrabber* requestDepth(Vec2i size, bool pointsOnly, bool fullScreen);
    void releaseDepth(DepthBufferGrabber* grabber);

    void startColor(Vec2i size, bool pointsOnly);
    void stopColor();
    /// Null unless a frame has filled the colour grabber.
    SmartPtr<Yx::Image> getImage() const;
    /// Also null when it is not of the view's size; the reasons are then added to `message`.
    SmartPtr<Yx::Image> getImage(Vec2i viewSize, String& message) const;

    bool anyWantsPointsOnly() const;
    void invalidateFramebufferGrabbers();
    /// These two read from the bound target, for the grabbers that want the points only or those that want all.
    void grabDepthBuffer(iRender3D& renderer, Vec2i viewSize, const Mat4f& viewMatrix, bool pointsOnly);
    void grabColorBuffer(iRender3D& renderer, bool pointsOnly);

private:
    struct RGBBufferGrabber {
        std::vector<Rgba8> pixels;
        Vec2i size;
        bool valid = false;
        bool pointsOnly = true;
        int users = 0;
    };

    std::list<DepthBufferGrabber> m_depthGrabbers; ///< Under csDepthGrabbers.
    mutable CriticalSection m_csRgbGrabber;
    RGBBufferGrabber m_rgbGrabber;
};

} // namespace Yx3d
