#pragma once

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "gl/Gl.h"
#include "support/ViewFixture.h"

#include <gmock/gmock.h>

namespace Yx3d {

/// A node that runs a test's code in one pass of each frame.
class Probe : public _3Object {
public:
    using Pass = bool (Yx::VisibilityManager::*)() const;
    static constexpr Pass Opaque = &Yx::VisibilityManager::renderOpaqueGeometry;
    static constexpr Pass Points = &Yx::VisibilityManager::renderScanPoints;
    static constexpr Pass LateOpaque = &Yx::VisibilityManager::renderLateOpaqueGeometry;
    static constexpr Pass Transparent = &Yx::VisibilityManager::renderTransparentGeometry;
    static constexpr Pass TransparentDepth = &Yx::VisibilityManager::renderTransparentDepth;

    Probe(Pass pass, std::function<void(Draw3dInfo&)> draw) : m_pass(pass), m_draw(std::move(draw)) {}

    int draw3d(Draw3dInfo& info) override
    {
        if (!(*info.getVisibilityManager().*m_pass)())
            return Visit::Continue;
        m_draw(info);
        return interrupts ? Visit::Stop : Visit::Continue;
    }
    int draw3dDone(Draw3dInfo&) override { return Visit::Continue; }
    /// One of the scan-point pass stands for points of a scan, which the scans do not hold.
    bool drawsScanPoints() const override { return m_pass == Points; }

    std::atomic<bool> interrupts = false;

private:
    const Pass m_pass;
    const std::function<void(Draw3dInfo&)> m_draw;
};

inline constexpr Vec3f Red{1, 0, 0}, Green{0, 1, 0}, Blue{0, 0, 1};

/// A square that faces a new view's camera, which looks from the origin along +y.
inline void drawSquare(Draw3dInfo& info, Vec3f center, float halfSide, Vec3f rgb)
{
    const ScopedLighting unlit(*info.getRenderer3D(), false);
    info.getRenderer3D()->loadMatrix(info.getMatrixStack().top());
    glColor3fv(rgb.data());
    glBegin(GL_QUADS);
    for (const Vec2f corner : {Vec2f(-1, -1), Vec2f(1, -1), Vec2f(1, 1), Vec2f(-1, 1)})
        glVertex3f(center.x + corner.x * halfSide, center.y, center.z + corner.y * halfSide);
    glEnd();
}

inline SmartPtr<Probe> square(Probe::Pass pass, Vec3f center, float halfSide, Vec3f rgb)
{
    return make<Probe>(pass, [=](Draw3dInfo& info) { drawSquare(info, center, halfSide, rgb); });
}

MATCHER_P(HasColor, rgb, "")
{
    const Vec3f difference = Vec3f(arg.r, arg.g, arg.b) - rgb * 255.0f;
    *result_listener << "which is " << +arg.r << ", " << +arg.g << ", " << +arg.b;
    return difference.length() < 3;
}

/// Holds a view's scene lock on a thread of its own, for a scope.
class LockedElsewhere {
public:
    explicit LockedElsewhere(OglViewer& view)
        : m_thread([this, &view] {
              const AllocScene lock(&view, AllocScene::getReadContext());
              m_locked.set();
              m_done.wait();
          })
    {
        m_locked.wait();
    }
    ~LockedElsewhere() { m_done.set(); }

private:
    Yx::Event m_locked, m_done;
    std::jthread m_thread;
};

} // namespace Yx3d
