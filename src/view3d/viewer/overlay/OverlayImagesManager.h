#pragma once

#include "model/Timer.h"
#include "view3d/viewer/overlay/OverlayImage.h"

namespace Yx3d {

class OglViewer;

/// A view's overlays. It hands them the mouse, runs their fading, and has the view drawn when their looks change.
/// UI thread; the list and the positions work on any. Mouse positions count from the top, as the window's do.
class OverlayImagesManager {
public:
    using Overlays = std::vector<SmartPtr<OverlayImage>>;

    explicit OverlayImagesManager(OglViewer& view);

    /// Null is ignored. Neither this nor `clear` asks for a frame.
    void addOverlay(SmartPtr<OverlayImage> overlay, Vec2i windowSize);
    void clear() { m_overlays = Overlays(); }
    /// A snapshot, in the order of adding.
    Overlays getOverlays() const { return m_overlays; }
    bool empty() const { return getOverlays().empty(); }
    void updatePositions(Vec2i windowSize);

    /// These three return whether an overlay has kept the event for itself, which a pressed button does not.
    bool onLButtonDown(unsigned flags, Vec2i pixel);
    bool onMouseMove(unsigned flags, Vec2i pixel);
    bool onMouseWheel(unsigned flags, int delta, Vec2i pixel);
    /// Whether a click there would press a button.
    bool isClickableAt(Vec2i pixel) const;

    /// When an overlay has changed: asks for a frame, or only marks the view's layers as dirty. False when none has.
    bool testUpdateView(bool useVisibleLayerFlag);
    bool allFadedIn() const;
    bool allFadedOut() const;
    bool isTimerActive() const { return m_timer.isScheduled(); }

private:
    Vec2i transformViewToOverlayPos(Vec2i pixel) const { return {pixel.x, m_windowSize.load().y - pixel.y}; }
    bool any(const auto& test) const { return std::ranges::any_of(getOverlays(), test); }
    void runTimerUpdate();

    OglViewer& m_view;
    Guarded<Overlays> m_overlays;
    Guarded<Vec2i> m_windowSize;
    Yx::Timer m_timer; ///< Scheduled while anything fades.
};

} // namespace Yx3d
