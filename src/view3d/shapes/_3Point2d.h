#pragma once

#include "view3d/scene/_3Object.h"

namespace Yx3d {

class Camera;

/// A small picture that faces the viewer, at the origin of its parent's frame. Its geometry is a quad in pixels; it has
/// that size nearby, and shrinks with distance. Changed under the scene lock; drawn on the render thread.
class _3Point2d : public _3Object {
    KW_CLASS(_3Point2d, _3Object)
public:
    static constexpr Yx::AttrDefinition<int> OpMode{7, "OpMode"};
    YX_ATTRIBUTES(OpMode)

    void init(CreateType type, const Yx::AttrContainer* source) override;

    /// The pixel of the picture that comes to lie on the point, and the picture's size.
    void setCenter(Vec2i center, int width, int height) { m_center = center, m_size = {width, height}; }

    int draw3d(Draw3dInfo& info) override;
    Yx::Box getBBox() const override { return {{-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}}; }
    Yx::Box getSceneBBox() const override { return {{0, 0, 0}, {0, 0, 0}}; }

private:
    /// From the quad to window pixels; nothing when the marker is out of sight.
    std::optional<Mat4f> placeInWindow(const Draw3dInfo& info, const Camera& camera, const Vec3f& fromEye) const;
    void drawMarker(Draw3dInfo& info, const Mat4f& placement);
    SmartPtr<_3Appearance> inqAppearance(const Draw3dInfo& info);

    Vec2i m_center, m_size;
};

} // namespace Yx3d
