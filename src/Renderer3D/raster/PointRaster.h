#pragma once

#include "Renderer3D/RenderPoint.h"
#include "base/Mat4d.h"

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

        bool operator==(const View&) const = default;
    };

    /// The points of one database.
    struct Layer {
        const TaskLists* lists = nullptr;
        uint64_t revision = 0;    ///< Differs whenever the lists do.
        Mat4f toEye;              ///< From the points' frame to OpenGL's eye coordinates.
        std::optional<Rgb8> tint; ///< Selected points escape it.

        bool operator==(const Layer&) const = default;
    };

    /// Returns the picture, top row first; an empty cell has alpha 0. The same picture again costs nothing.
    std::span<const Cell> draw(const View& view, const std::vector<Layer>& layers);

private:
    void addLayers(auto addPoint);
    void addPoints(std::span<const pc2_RenderPoint> points, const Layer& layer, auto addPoint) const;
    void drawOfOneSize(int pixels);
    void drawOfOwnSizes();

    View m_view;
    std::vector<Layer> m_layers;
    std::vector<Cell> m_cells;
    std::vector<Cell> m_corners; ///< For points of one size: each in the cell of its bottom right pixel only.
};

} // namespace Yx3d
