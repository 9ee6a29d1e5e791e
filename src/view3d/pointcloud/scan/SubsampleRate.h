#pragma once

#include "view3d/scene/ScanPointSettings.h"

#include <cstdint>

namespace Yx3d {

/// The step in rows and columns with which one view draws a scan's grid. A moving frame keeps all scans together near
/// the point target; the refinement frames that follow come down to 1. Render thread.
struct SubsampleRate {
    /// `totalPoints` are those of all scans in the view.
    static int baseRateFor(int64_t totalPoints, int64_t pointTarget);

    /// Moves on to the frame of that idle level.
    void computeSubsampleRate(int idleLevel, const ScanPointSettings& settings);

    int baseRate = 0;      ///< What the point target asks for. To be set before each frame.
    int subsampleRate = 1; ///< Of this frame.
    int minListRate = 0;   ///< A finer picture is not worth a display list, because no moving frame could use it.

private:
    int refine();

    int m_previousRate = 0;
    int m_idleStep = 0;
    int m_sqrtBaseRate = 0;
};

} // namespace Yx3d
