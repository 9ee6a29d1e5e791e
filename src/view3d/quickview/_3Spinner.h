#pragma once

#include "view3d/scene/_3Object.h"
#include "view3d/viewer/RenderThreadDelete.h"

#include <optional>

namespace Tgx {
class Geometry;
class Material;
class Texture;
} // namespace Tgx

namespace Yx3d {

/// A turning ring in the lower right corner of a view, while the panorama waits for its images. It keeps the view
/// drawing as long as it is visible. Its GL resources are shared by every spinner of a render thread.
/// Drawn on the render thread; its visibility and flags are set on any thread.
class _3Spinner : public _3Object {
    KW_CLASS(_3Spinner, _3Object)
public:
    /// One clockwise turn every four seconds.
    static constexpr double RadiansPerSecond = -std::numbers::pi / 2;

    ~_3Spinner() override;

    void init3d(OglViewer& view) override;
    int draw3d(Draw3dInfo& info) override;
    bool isTransparent() const override { return m_transparent; }
    void setTransparent(bool transparent) { m_transparent = transparent; }

    /// How busy the panorama is; nothing here reads it.
    float getFactor() const { return m_factor; }
    void setFactor(float factor) { m_factor = factor; }
    float getWidth() const { return m_width; }
    float getHeight() const { return m_height; }

    /// The ring's turn at that time of the timers' clock, counted from the first time asked.
    static float angleAt(double seconds);

private:
    std::shared_ptr<Tgx::Material> m_material;
    std::shared_ptr<Tgx::Geometry> m_geometry;
    std::shared_ptr<Tgx::Texture> m_texture;
    std::optional<RenderThreadDelete> m_renderThreadDelete;
    float m_width = 75, m_height = 75;
    std::atomic<float> m_factor = 1;
    std::atomic<bool> m_transparent = false;
};

} // namespace Yx3d
