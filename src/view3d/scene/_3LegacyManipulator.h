#pragma once

#include "view3d/scene/_3Object.h"
#include "view3d/viewer/RenderThreadDelete.h"

#include <memory>

namespace Tgx {
class Geometry;
class Material;
class Target;
} // namespace Tgx

namespace Yx3d {

/// The parent of one manipulator handle. It draws the handle into an offscreen picture that all handles of a render
/// thread share, so that _3DrawLegacyManipulators can lay it over the finished frame, as a ghost where the scene hides
/// it. Picking frames see the handle directly. Render thread, but for its destruction.
class _3LegacyManipulator : public _3Object {
    KW_CLASS(_3LegacyManipulator, _3Object)
public:
    ~_3LegacyManipulator() override;
    void init3d(OglViewer& view) override;
    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;

    /// The picture of this render thread, or null while no handle has drawn into one.
    static std::shared_ptr<Tgx::Target> sharedTarget();

private:
    std::shared_ptr<Tgx::Target> m_target;
    std::optional<RenderThreadDelete> m_deleter;
    int m_savedFramebuffer = 0;
    std::array<int, 4> m_savedViewport{};
    bool m_redirected = false;
};

/// Lays the handles' picture over the frame: opaque where they are in front of the scene, at half opacity everywhere,
/// and then clears it for the next frame. It counts as transparent, so it draws after the points and after every
/// handle. One stands below each scene root.
class _3DrawLegacyManipulators : public _3Object {
    KW_CLASS(_3DrawLegacyManipulators, _3Object)
public:
    ~_3DrawLegacyManipulators() override;
    void init(CreateType type, const Yx::AttrContainer* source) override;
    void init3d(OglViewer& view) override;
    int draw3d(Draw3dInfo& info) override;
    bool isTransparent() const override { return true; }
    bool comesLast() const override { return true; }

private:
    std::shared_ptr<Tgx::Material> m_material;
    std::shared_ptr<Tgx::Geometry> m_geometry;
    std::optional<RenderThreadDelete> m_deleter;
};

} // namespace Yx3d
