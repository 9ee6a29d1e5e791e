#pragma once

#include "PlainFrame.h"
#include "view3d/embed/ModelView.h"

namespace Bench {

/// What one full frame took, as the median of several.
struct FullFrame {
    double seconds = 0;
    double frames = 0;          ///< Shown from the turn until the view rests.
    double passes = 0;          ///< Visibility passes over any octree in those frames.
    int64_t samples = 0;        ///< Drawn in the last frame.
    bool wantsDetail = false;   ///< At the end, the view still asked for finer levels than it could get.
    double loadedMegabytes = 0; ///< Of octree levels at the end.
};

/// A view of the current model, opened and worked as the host would. Times are seconds; a frame counts as done when
/// its pixels have been read back, which implies `glFinish`.
class FrameRecorder;

class TimedView {
public:
    /// Returns when the first frame with points has been shown.
    explicit TimedView(const Workload& workload);
    TimedView(const TimedView&) = delete;
    ~TimedView();

    /// When the first frame with points was shown. The constructor returns later, once it has asked the render thread
    /// whether its latest frame had points, and that answer waits for a frame that has begun meanwhile.
    double firstShown() const { return m_firstShown; }
    void waitUntilRefined() const;
    Yx3d::ModelView& modelView() const { return *m_view; }
    void savePicture(const char* name) const;
    PlainCamera camera() const;

    /// From a turn of one degree until the view rests again, with the point budget switched off. With a memory budget,
    /// the loader has that one meanwhile.
    FullFrame timeFullFrame(std::optional<size_t> memoryBudget = {});
    /// From a move of the mouse that drags the camera by one degree until the next frame is shown.
    double timeMovingFrame();

private:
    bool hasDrawnPoints() const { return drawnPoints() > 0; }
    int64_t drawnPoints() const;
    void waitForSwap(uint64_t count) const;
    void turn(float degrees);
    void moveMouse(unsigned buttons, Vec2i pixel);
    int pixelsPerDegreeOfDrag(Vec2i start);

    const Workload& m_workload;
    const SmartPtr<Yx::OffscreenSurface> m_surface;
    SmartPtr<Yx3d::ModelView> m_view;
    SmartPtr<FrameRecorder> m_recorder;
    unsigned m_buttons = 0;
    double m_firstShown = 0;
};

} // namespace Bench
