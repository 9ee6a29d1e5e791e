#pragma once

#include "model/Command.h"
#include "model/Shapes.h"
#include "model/Timer.h"
#include "support/ViewFixture.h"
#include "view3d/interaction/CameraHandlers.h"
#include "view3d/interaction/PickTrianglePoints.h"
#include "view3d/viewer/Probe.h"
#include "window/InputState.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>

namespace Yx3d {

MATCHER_P2(IsNear, expected, tolerance, "")
{
    *result_listener << "which is " << arg.x << ", " << arg.y << ", " << arg.z;
    return (arg - expected).length() <= tolerance;
}

/// Registered while it lives.
struct CountingCommand : Yx::Command {
    explicit CountingCommand(const char* id) : Command(id, id) {}
    SmartPtr<Yx::Object> execute(const Yx::StateContext&) override
    {
        ++runs;
        return nullptr;
    }
    int runs = 0;
};

/// Keeps the triangles that a pick of three points hands it, in the scene root's frame.
struct RecordingTriangle : PickTrianglePointsBehaviour {
    void processTriangle(std::vector<Vec3f>& points, SmartPtr<_3TriangleAlign> visual) override
    {
        triangles.push_back(points);
        wasVisible = visual->getVisibleFlg();
    }
    std::vector<std::vector<Vec3f>> triangles;
    bool wasVisible = false;
};

/// Somebody at a view that looks at the origin from 10 down the y axis. Input arrives as a host delivers it, and time
/// passes only when the test says so.
class User : public ModelTest {
protected:
    using Settings = Yx::NavigationSettings;
    static constexpr Vec2i Size{400, 300}, Middle{200, 150};
    static constexpr Vec3f Start{0, -10, 0};
    static constexpr unsigned Left = Yx::Key::LeftButton, Right = Yx::Key::RightButton, Wheel = Yx::Key::MiddleButton;

    explicit User(Yx::ViewerRole role = Yx::ViewerRole::Main,
                  SmartPtr<Yx::AppInterface> application = make<Yx::AppInterface>())
        : ModelTest(std::move(application)), view(Size, role)
    {
        view.host->makeActive();
        view.lookAt(Vec3d<double>(Start));
    }
    ~User() override { Yx::InputState::releaseAll(); }

    SmartPtr<Yx::Sphere> addBall(const Vec3d<double>& center, double radius)
    {
        const auto ball = make<Yx::Sphere>();
        ball->set(Yx::Sphere::Position, center);
        ball->set(Yx::Sphere::Radius, radius);
        add(ball);
        view.frame();
        return ball;
    }

    /// It faces the camera and fills the view.
    void addWall(float y = 0)
    {
        view.addNode(square(Probe::Opaque, {0, y, 0}, 200, Green));
        view.frame();
    }

    template <class Handler>
    void use()
    {
        view.host->setEventHandler(make<Handler>());
    }
    /// Installs a pick of three points, as the host does, that hands them to a new `Behaviour`.
    template <class Behaviour, class... Args>
    std::shared_ptr<Behaviour> pickTriangle(Args... args)
    {
        auto behaviour = std::make_shared<Behaviour>(args...);
        auto picking = make<PickTrianglePointsHandler>(behaviour);
        picking->setTemporary(true);
        view.host->setEventHandler(picking);
        return behaviour;
    }
    /// The first corner, in the view's frame, of the triangle that the three-point surface tool takes from three
    /// clicks at `pixel`, each made by `click`; none where it takes no triangle.
    std::optional<Vec3f> firstCornerOfThreeClicks(Vec2i pixel, const std::function<void(Vec2i)>& click)
    {
        const auto triangle = pickTriangle<RecordingTriangle>();
        for (int corner = 0; corner < 3; ++corner)
            click(pixel);
        view.host->installDefaultHandler();
        if (triangle->triangles.empty())
            return std::nullopt;
        return fromRootFrameToView(view.ogl(), triangle->triangles[0][0]);
    }
    SmartPtr<Yx::EventHandler> handler() const { return view.host->getEventHandler(); }
    Vec3f eye() const { return view.camera()->getCamPos(); }
    Yx::CursorId cursor() const { return view.surface->getCursor().getId(); }
    static unsigned flags() { return Yx::InputState::getMouseFlags(); }

    void moveTo(Vec2i pixel)
    {
        Yx::InputState::setCursorPos(view.surface->clientToScreen(pixel));
        handler()->OnMouseMove(flags(), pixel);
    }
    Vec2i position() const { return view.surface->screenToClient(Yx::InputState::getCursorPos()); }

    /// A button or a key.
    void press(unsigned key)
    {
        Yx::InputState::setKeyDown(key, true);
        switch (key) {
        case Left: handler()->OnLButtonDown(flags(), position()); break;
        case Right: handler()->OnRButtonDown(flags(), position()); break;
        case Wheel: handler()->OnMButtonDown(flags(), position()); break;
        default: handler()->OnKeyDown(key, false);
        }
    }
    void release(unsigned key)
    {
        Yx::InputState::setKeyDown(key, false);
        switch (key) {
        case Left: handler()->OnLButtonUp(flags(), position()); break;
        case Right: handler()->OnRButtonUp(flags(), position()); break;
        case Wheel: handler()->OnMButtonUp(flags(), position()); break;
        default: handler()->OnKeyUp(key);
        }
    }
    void tap(unsigned key)
    {
        press(key);
        release(key);
    }

    void drag(Vec2i from, Vec2i to, unsigned button = Left)
    {
        moveTo(from);
        press(button);
        moveTo(to);
        release(button);
    }
    void click(Vec2i pixel, unsigned button = Left)
    {
        drag(pixel, pixel, button);
        clock.advance(0.2);
    }
    void doubleClick(Vec2i pixel, double pause = 0.05)
    {
        drag(pixel, pixel);
        clock.advance(pause);
        handler()->OnLButtonDblClk(Yx::MouseFlag::LeftButton, pixel);
        release(Left);
    }
    void turnWheel(int delta, Vec2i pixel = Middle)
    {
        view.frame();
        handler()->OnMouseWheel(flags(), delta, pixel);
    }

    Yx::ManualClock clock;
    TestView view;
};

} // namespace Yx3d
