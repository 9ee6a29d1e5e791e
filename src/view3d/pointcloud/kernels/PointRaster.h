#pragma once

#include "base/Mat4d.h"
#include "view3d/pointcloud/kernels/RenderPoint.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Yx3d {

/// Draws lists of opaque points into memory as the point shader would, on all cores. It stands in for a software
/// OpenGL, which spends a hundred times as long on each point. One thread at a time.
class PointRaster {
public:
    /// The bits of the distance along the viewing direction, above those of the colour; so the nearest is the least.
    using Cell = uint64_t;

    struct View {
        Vec2i size;
        Mat4f projection;
        float nearDistance = 0; ///< Not below 0.
        float farDistance = 0;
        float fixedPointSize = 0; ///< In pixels. Unless it is above 0, the size in metres holds.
        float physicalPointSize = 0;
    };

    /// Empties the picture.
    void begin(const View& view);
    /// `toEye` leads from the points' frame to OpenGL's eye coordinates. Selected points escape the tint.
    void add(const RenderPointLists& lists, const Mat4f& toEye, std::optional<Rgb8> tint);

    /// The top row first. An empty cell has alpha 0.
    std::span<const Cell> getCells() const { return m_cells; }

private:
    void addPoints(std::span<const pc2_RenderPoint> points, const Mat4f& toEye, std::optional<Rgb8> tint);

    View m_view;
    std::vector<Cell> m_cells;
};

} // namespace Yx3d
