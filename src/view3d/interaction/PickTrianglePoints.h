#pragma once

#include "view3d/interaction/ManipulatingHandler.h"
#include "view3d/mesh/_3TriangleAlign.h"

#include <optional>

namespace Yx3d {

class PickTrianglePointsHandler;

/// Collects three surface points, one a press, shows the growing triangle, and hands the finished one to its
/// subclass; then the mode ends. A press beside every surface counts for nothing; Escape gives up the triangle.
class PickTrianglePointsBehaviour : public ManipulatingHandlerBehaviour {
public:
    PickTrianglePointsBehaviour();
    ~PickTrianglePointsBehaviour() override;

    void setManipulatingHandler(PickTrianglePointsHandler* handler) { m_handler = handler; }

    bool processKeyUp(unsigned key) override;
    void processLButtonDown(unsigned flags, Vec2i point) override;
    void processLButtonMove(unsigned, Vec2i&, Vec2i) override {}
    /// They follow the number of points picked.
    Yx::CursorShape getCursorShapeUp() const override;
    Yx::CursorShape getCursorShapeDown() const override { return Yx::CursorId::PickFirstPoint; }

    /// Which of the three points the tool waits for, under its title; empty for a pick without a title.
    String prompt() const override;

    int getPointCount() const { return m_pointCount; }
    const SmartPtr<_3TriangleAlign>& getTriangleVisual() const { return m_triangleVisual; }

    /// Where the medians cross; left unchanged for three points on a line.
    void computeTriangleBarycenter(const std::vector<Vec3f>& points, Vec3f& out) const;
    /// Of unit length, facing the eye of the view that the points were picked in, whichever way round they were
    /// picked; (1, 0, 0) for three points on a line.
    void computeTriangleNormal(const std::vector<Vec3f>& points, Vec3f& out) const;

protected:
    /// Called once, with the three points in the frame of the scene's root and the visual, shown in the scene.
    virtual void processTriangle(std::vector<Vec3f>& points, SmartPtr<_3TriangleAlign> visual) = 0;
    /// The name of the tool, as its command has it, and what the picks are for, such as "to level by it".
    virtual String title() const { return {}; }
    virtual String aim() const { return {}; }

private:
    void requestDeletion() const;
    /// In the view's frame: the point that a measurement takes at `pixel`, or else a surface that only the view draws.
    std::optional<Vec3f> pointInViewAt(Vec2i pixel) const;
    /// Which point comes next, and what for.
    String waitedFor() const;

    PickTrianglePointsHandler* m_handler = nullptr;
    std::vector<Vec3f> m_trianglePoints;
    int m_pointCount = 0;
    SmartPtr<_3TriangleAlign> m_triangleVisual;
};

/// Serves one triangle pick with the behaviour it is given. Mark it temporary before it is installed.
class PickTrianglePointsHandler : public ManipulatingHandler {
    KW_CLASS(PickTrianglePointsHandler, ManipulatingHandler)
public:
    explicit PickTrianglePointsHandler(std::shared_ptr<PickTrianglePointsBehaviour> behaviour);
    ~PickTrianglePointsHandler() override;
    /// True while the pick goes on.
    bool OnKillFocus() override;

private:
    std::shared_ptr<PickTrianglePointsBehaviour> m_behaviour;
};

/// The view's scene root turns its children into the view's coordinates; these two carry points across.
Vec3f fromViewToRootFrame(const OglViewer& view, const Vec3f& point);
Vec3f fromRootFrameToView(const OglViewer& view, const Vec3f& point);

} // namespace Yx3d
