#pragma once

#include "view3d/scene/ScanPointSettings.h"

#include <cstdint>

namespace Yx3d {

class Draw3dInfo;

/// Steers the thinning of legacy octrees: moving frames are kept within the point budget, and each refinement frame
/// is one step denser than the one before. Render thread.
struct DrawPtInfo {
    enum class RefinementState { Idle, AfterFullFrame, Refining };

    /// Chooses `subsample` for the frame that begins, and asks for the frames that it takes to get down to 1.
    void update(Draw3dInfo& info, const ScanPointSettings& settings);
    /// How opaque a point is in clear view.
    float computeTomographAlpha(const Draw3dInfo& info, const ScanPointSettings& settings, bool hasChunkedClouds);

    int64_t lastFramePoints = 0;
    int subsample = 1; ///< About every n-th point is drawn.
    int computedSubsample = 100;
    double subsampleScale = 1; ///< Thins out further.
    int loadFactor = 0;        ///< The factor of the latest moving frame.
    float tomographAlpha = 1;
    bool afterRefinement = false;
    RefinementState refinementState = RefinementState::Idle;
    bool adaptivePointSize = false;

private:
    int computeSubsample(Draw3dInfo& info, const ScanPointSettings& settings);
    int refine(bool clearView, bool accelerated);
    int fitToBudget(int pointBudget, int minPointsPerFrame);
};

} // namespace Yx3d
