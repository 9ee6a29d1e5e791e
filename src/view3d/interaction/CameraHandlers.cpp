/*
 * Gives each way of navigating a handler with its behaviour for the left button, and picks the
 * default handler for a viewer. The combined handler owns an examining and a flying behaviour and
 * chooses one at each left press, by the circle mode and whether the press falls inside the
 * navigation circle. Between drags, mouse movement sets the matching cursor and starts the timer
 * that fades the circle in and out.
 */
#include "view3d/interaction/CameraHandlers.h"

#include "model/AppInterface.h"
#include "view3d/interaction/CameraBehaviours.h"
#include "view3d/viewer/OglViewer.h"
#include "window/InputState.h"

namespace Yx3d {
namespace {

using Settings = Yx::NavigationSettings;

int circleMode()
{
    return Yx::theApp()->navigation().get(Settings::CircleMode);
}

bool hasRollZone()
{
    return Yx::theApp()->navigation().get(Settings::RollZone) == Settings::RollZoneOn;
}

} // namespace

CameraExaminingHandler::CameraExaminingHandler() : ManipulatingHandler(HandlerType::Examining)
{
    setLeftMouseButtonBehaviour(std::make_shared<CameraExaminingBehaviour>(*this));
}

CameraZrollingHandler::CameraZrollingHandler() : ManipulatingHandler(HandlerType::Zrolling)
{
    setLeftMouseButtonBehaviour(std::make_shared<CameraRollingBehaviour>(*this));
}

CameraFlyingHandler::CameraFlyingHandler() : ManipulatingHandler(HandlerType::Flying)
{
    setLeftMouseButtonBehaviour(std::make_shared<CameraFlyingBehaviour>(*this));
}

CameraWalkingHandler::CameraWalkingHandler() : ManipulatingHandler(HandlerType::Walking)
{
    setLeftMouseButtonBehaviour(std::make_shared<CameraWalkingBehaviour>(*this));
}

CameraTranslatingHandler::CameraTranslatingHandler() : ManipulatingHandler(HandlerType::Translating)
{
    setLeftMouseButtonBehaviour(std::make_shared<CameraTranslatingBehaviour>(*this));
}

CameraExaminingAndFlyingHandler::CameraExaminingAndFlyingHandler()
    : ManipulatingHandler(HandlerType::ExaminingAndFlying),
      m_sharedExaminingBehaviour(std::make_shared<CameraExaminingBehaviour>(*this)),
      m_flyingBehaviour(std::make_shared<CameraFlyingBehaviour>(*this))
{
    // Written to the application's settings, not to this handler, so creating one changes
    // re-centring for other examining handlers too.
    Yx::theApp()->navigation().set(Settings::RotationCenterMode, Settings::BetweenGestures);
    setLeftMouseButtonBehaviour(m_sharedExaminingBehaviour);
}

bool CameraExaminingAndFlyingHandler::isSmartHandlerActive() const
{
    // In the other circle modes fliesFrom() is false everywhere, so each press examines.
    return circleMode() == Settings::FlyInside || circleMode() == Settings::ExamineInside;
}

void CameraExaminingAndFlyingHandler::informActivated(bool active)
{
    Base::informActivated(active);
    if (active)
        return;
    // A fade still under way would otherwise go on changing the circle after the handler is put
    // aside.
    m_vanishTimer.unschedule();
    if (const auto view = getOglViewer())
        view->setAlphaValueOfNavigationCirle(0);
}

bool CameraExaminingAndFlyingHandler::isMouseInCircle(Vec2i point) const
{
    const auto view = getOglViewer();
    if (!view)
        return false;
    const Vec2i offset = point - view->getViewSize() / 2;
    const int radius = view->getNavigationBorderRadius();
    // The border itself is outside: with radius 100, an offset of (60, 80) gives 10000 < 10000,
    // which is false.
    return offset.dot(offset) < radius * radius;
}

bool CameraExaminingAndFlyingHandler::fliesFrom(Vec2i point) const
{
    // With FlyInside a press in the circle flies and one outside it examines; ExamineInside swaps
    // the two.
    return circleMode() == (isMouseInCircle(point) ? Settings::FlyInside : Settings::ExamineInside);
}

bool CameraExaminingAndFlyingHandler::OnLButtonDown(unsigned flags, Vec2i point)
{
    const auto view = getOglViewer();
    if (!view)
        return false;
    initalizeTimer(Fade::OutNow);
    // Chosen only at the press, so a drag that crosses the circle keeps its behaviour. It must be
    // in place before the roll zone is set on it and the base class gets the press.
    setLeftMouseButtonBehaviour(fliesFrom(point) ? m_flyingBehaviour : m_sharedExaminingBehaviour);
    getLeftMouseButtonBehaviour()->enableRollZone(hasRollZone());
    view->setOuterRadiusCircle(hasRollZone() ? OglViewer::OUTER_RADIUS_NAVIGATION_CIRCLE_STANDARD
                                             : OglViewer::OUTER_RADIUS_NAVIGATION_CIRCLE_SMALL);
    return Base::OnLButtonDown(flags, point);
}

bool CameraExaminingAndFlyingHandler::OnMouseMove(unsigned flags, Vec2i point)
{
    if (!getOglViewer())
        return false;
    const int current = getActiveViewer()->getEventHandlerType();
    const bool dragging = Yx::InputState::getMouseFlags() & (Yx::MouseFlag::LeftButton | Yx::MouseFlag::MiddleButton);
    if (!dragging && (current == getType() || current == HandlerType::None))
        hover(point);
    return Base::OnMouseMove(flags, point);
}

/// Shows what a drag from here would do.
void CameraExaminingAndFlyingHandler::hover(Vec2i point)
{
    using enum Yx::CursorId;
    const bool rolls = hasRollZone() && getLeftMouseButtonBehaviour()->isMouseInRollZone(point, true);
    updateMouseCursor(rolls ? CameraRoll : fliesFrom(point) ? CameraFly : CameraExamine);

    constexpr int jitter = 15;
    // The last point moves on only after more than 15 pixels, so slow movement adds up while
    // trembling does not wake the circle. A move of (9, 12) is exactly 15 and not enough.
    if (const Vec2i moved = point - m_lastMovePoint; moved.dot(moved) > jitter * jitter) {
        m_lastMovePoint = point;
        initalizeTimer(Fade::In);
    }
}

void CameraExaminingAndFlyingHandler::initalizeTimer(Fade fade)
{
    constexpr double tick = 0.01;
    m_fade = fade;
    m_vanishTimer.schedule(tick);
}

void CameraExaminingAndFlyingHandler::fadeCircle()
{
    constexpr float stepIn = 0.02f, stepOut = -0.01f;
    constexpr double secondsShown = 2;
    const auto view = getOglViewer();
    const float alpha = view ? view->getAlphaValueOfNavigationCirle() : 0;
    // An alpha of 0 ends a fade out, but a fade in starts from there.
    if (!view || (m_fade != Fade::In && alpha <= 0))
        return m_vanishTimer.unschedule();

    // The two seconds count from here. A further hover sets Fade::In again, and so starts them
    // anew.
    if (m_fade == Fade::In && alpha >= OglViewer::MAX_ALPHA_VALUE_FOR_NAVIGATION_CIRCLE) {
        m_fade = Fade::OutLater;
        m_lastActivity = Yx::Timer::now();
    }
    if (m_fade == Fade::OutLater && Yx::Timer::now() - m_lastActivity < secondsShown)
        return;
    // Fading in is twice as fast as fading out: a change of 0.5 takes 25 ticks up and 50 down.
    view->setAlphaValueOfNavigationCirle(alpha + (m_fade == Fade::In ? stepIn : stepOut));
    view->updateMoreDetails(true);
}

SmartPtr<ManipulatingHandler> makeDefaultNavigation(const Yx::BaseViewer& viewer)
{
    // A quick view thus gets no circle, and opening one leaves the re-centring mode as it was.
    if (viewer.isQuickView())
        return make<CameraExaminingHandler>();
    return make<CameraExaminingAndFlyingHandler>();
}

} // namespace Yx3d
