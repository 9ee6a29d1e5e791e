#pragma once

#include "base/Mat4d.h"
#include "view3d/Yx3d.h"

#include <vector>

namespace Yx3d {

/// The depths of a view's latest frame. The view owns it; read it under OglViewer::csDepthGrabbers.
struct DepthBufferGrabber {
    std::vector<float> depth; ///< From -1 at the near plane to 1 where nothing was drawn; bottom row first.
    int width = 0, height = 0;
    Mat4f viewMatrix;        ///< That of the frame; the camera may have moved on.
    bool valid = false;      ///< Filled by the frame at hand, or by the last one if that was complete.
    bool pointsOnly = true;  ///< Taken right after the scan points, and without any other object.
    bool fullScreen = false; ///< Follows the view's size.
    int users = 0;
};

} // namespace Yx3d
