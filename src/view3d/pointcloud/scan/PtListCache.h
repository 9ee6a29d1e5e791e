#pragma once

#include "gl/GlName.h"
#include "view3d/pointcloud/scan/SubsampleRate.h"

#include <optional>

namespace Yx {
class PtDataScan;
}

namespace Yx3d {

class Draw3dInfo;

/// Draws the points of a scan's grid, and keeps those of a moving frame in a display list. The list holds places and
/// colours alone, so it outlasts any change of camera, pose, tint, point size or blending.
/// Render thread; it may be destroyed on any.
class PtListCache {
public:
    /// With the raw point program current, and under the lock of the points.
    void draw(Draw3dInfo& info, const Yx::PtDataScan& scan, const SubsampleRate& rate, PointColorMode colorMode);
    void invalidate() { m_listRate = NoList; }

private:
    static constexpr int NoList = 0;

    /// False when OpenGL has no list to give.
    bool compile(const Draw3dInfo& info, const Yx::PtDataScan& scan, int rate, PointColorMode colorMode);

    std::optional<Tgx::SharedName> m_listId;
    int m_listRate = NoList;
    PointColorMode m_listColorMode = PointColorMode::Measured;
};

} // namespace Yx3d
