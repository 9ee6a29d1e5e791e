#pragma once

#include "view3d/interaction/ManipulatingHandler.h"

// The modes of navigation that a host can offer: `viewer->setEventHandler(make<CameraFlyingHandler>())`.

namespace Yx3d {

class CameraExaminingHandler : public ManipulatingHandler {
    KW_CLASS(CameraExaminingHandler, ManipulatingHandler)
public:
    CameraExaminingHandler();
};

class CameraZrollingHandler : public ManipulatingHandler {
    KW_CLASS(CameraZrollingHandler, ManipulatingHandler)
public:
    CameraZrollingHandler();
};

class CameraFlyingHandler : public ManipulatingHandler {
    KW_CLASS(CameraFlyingHandler, ManipulatingHandler)
public:
    CameraFlyingHandler();
    bool isViewerSupported(const Yx::BaseViewer* viewer) const override { return isFreeViewer(viewer); }
};

class CameraWalkingHandler : public ManipulatingHandler {
    KW_CLASS(CameraWalkingHandler, ManipulatingHandler)
public:
    CameraWalkingHandler();
    bool isViewerSupported(const Yx::BaseViewer* viewer) const override { return isFreeViewer(viewer); }
};

class CameraTranslatingHandler : public ManipulatingHandler {
    KW_CLASS(CameraTranslatingHandler, ManipulatingHandler)
public:
    CameraTranslatingHandler();
    bool isViewerSupported(const Yx::BaseViewer* viewer) const override { return isFreeViewer(viewer); }
};

/// Examines or flies, as a drag starts inside or outside the navigation circle and the settings say. The circle shows
/// while the mouse moves. Making one lets the rotation centre follow the view again.
class CameraExaminingAndFlyingHandler : public ManipulatingHandler {
    KW_CLASS(CameraExaminingAndFlyingHandler, ManipulatingHandler)
public:
    CameraExaminingAndFlyingHandler();
    bool isViewerSupported(const Yx::BaseViewer* viewer) const override { return isFreeViewer(viewer); }
    /// False while the settings have it examine on both sides of the circle.
    bool isSmartHandlerActive() const override;
    void informActivated(bool active) override;

    bool OnLButtonDown(unsigned flags, Vec2i point) override;
    bool OnMouseMove(unsigned flags, Vec2i point) override;

    bool isMouseInCircle(Vec2i point) const;

private:
    enum class Fade { In, OutLater, OutNow };

    bool fliesFrom(Vec2i point) const;
    void hover(Vec2i point);
    void initalizeTimer(Fade fade);
    void fadeCircle();

    const std::shared_ptr<ManipulatingHandlerBehaviour> m_sharedExaminingBehaviour, m_flyingBehaviour;
    Vec2i m_lastMovePoint;
    Fade m_fade = Fade::OutNow;
    double m_lastActivity = 0;
    Yx::Timer m_vanishTimer{[this] { fadeCircle(); }};
};

/// The navigation that a view has from its start, and again when a mode of its own ends: a quick view examines, any
/// other view examines or flies by the navigation circle.
SmartPtr<ManipulatingHandler> makeDefaultNavigation(const Yx::BaseViewer& viewer);

} // namespace Yx3d
