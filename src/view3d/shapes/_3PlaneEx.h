#pragma once

#include "view3d/shapes/_3Primitive.h"

namespace Yx3d {

/// Follows an extended plane: when its outline changes, it has the plane's nodes made anew in every view. Any thread.
class _3PlaneExAttrContainer : public _3PrimitiveAttrContainer {
    KW_CLASS(_3PlaneExAttrContainer, _3PrimitiveAttrContainer)
public:
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

private:
    bool servesAspect(const _3Object& aspect) const;
    void rebuild(Yx::Object& plane);
};

/// The translucent surface within an outline. It hangs below a _3StencilClipper that cuts its holes, or below a plain
/// transform. Its vertices are in the parent's frame, and not relative to its position.
/// Changed under the scene lock; drawn on the render thread.
class _3PlaneEx : public _3Object {
    KW_CLASS(_3PlaneEx, _3Object)
public:
    static constexpr Yx::AttrDefinition<int> OpMode{7, "OpMode"};
    YX_ATTRIBUTES(OpMode)

    void init(CreateType type, const Yx::AttrContainer* source) override;

    std::optional<Mat4d<double>> getDTrafoOut() const override;
    Yx::Box getBBox() const override;
    bool isTransparent() const override { return true; }
    int draw3d(Draw3dInfo& info) override;
    void addDefaultTextureCoordinates(const TextureMappingParams* params) override;

protected:
    std::string_view getPropertiesDialog() const override { return "_3DlgMeshProperties"; }

    /// Seen along the normal, the vertices fill the unit square both ways.
    std::vector<Vec2f> generateTextureCoordinates(std::span<const Vec3f> vertices) const;

private:
    Vec3f getPosition() const;
    Vec3f inqNormal(std::span<const Vec3f> vertices) const;
};

} // namespace Yx3d
