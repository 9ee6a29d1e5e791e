#pragma once

#include "Renderer3D/RenderPoint.h"
#include "view3d/pointcloud/kernels/PlacedDepth.h"

#include <cstdint>

namespace Yx3d {

/// The cells of one tile in the screen grid.
class GridOutput {
public:
    static constexpr bool IsGrid = true;

    /// Empties the tile.
    GridOutput(pc2_RenderPoint* cells, int width, const Rect& tile, double scale, uint8_t accumulationBase)
        : m_cells(cells), m_width(size_t(width)), m_scale(float(scale)), m_accumulationBase(accumulationBase)
    {
        for (int y = tile.top; y < tile.bottom; ++y)
            std::fill_n(&cell(tile.left, y), tile.width(), pc2_RenderPoint{});
    }

    void write(int x, int y, double depth, Rgb8 color, uint8_t alpha = 255)
    {
        cell(x, y) = {float(x), float(y), m_scale * float(depth), {color.r, color.g, color.b, alpha}};
    }

    /// A cell keeps the depth of its first sample and the mean colour of all; its alpha counts them until it is full.
    void accumulate(int x, int y, double depth, Rgb8 color)
    {
        Rgba8& mean = cell(x, y).color;
        if (mean.a == 0) {
            write(x, y, depth, color, m_accumulationBase + 1);
        } else if (mean.a != 255) {
            const unsigned count = mean.a - m_accumulationBase;
            const auto blend = [count](uint8_t old, uint8_t added) {
                return uint8_t((old * count + added) / (count + 1));
            };
            mean = {blend(mean.r, color.r), blend(mean.g, color.g), blend(mean.b, color.b), uint8_t(mean.a + 1)};
        }
    }

private:
    pc2_RenderPoint& cell(int x, int y) { return m_cells[size_t(y) * m_width + size_t(x)]; }

    pc2_RenderPoint* m_cells;
    size_t m_width;
    float m_scale;
    uint8_t m_accumulationBase;
};

/// The list of one task. It is borrowed meanwhile, because the lists of several tasks share a cache line.
class ListOutput {
public:
    static constexpr bool IsGrid = false;

    /// Empties the list. With `placed`, each sample is noted there too.
    ListOutput(std::vector<pc2_RenderPoint>& list, double scale, PlacedDepth* placed = nullptr)
        : m_owner(list), m_points(std::move(list)), m_scale(scale), m_placed(placed)
    {
        m_points.clear();
    }
    ListOutput(const ListOutput&) = delete;
    ~ListOutput() { m_owner = std::move(m_points); }

    /// Where the samples of the octrees before this one are, if the pass shares them.
    const PlacedDepth* placed() const { return m_placed; }

    /// A sample at `centre`, in camera coordinates, that lands on `pixel`.
    void append(const Vec3d<double>& centre, Rgb8 color, Vec2i pixel)
    {
        const Vec3f position(centre * m_scale);
        if (m_placed)
            m_placed->place(pixel, position.z);
        // Doubling would take too much of the loader's budget. A list keeps its room from pass to pass, so it starts
        // small: a scan of a few points in view is given no more than those.
        if (m_points.size() == m_points.capacity()) [[unlikely]]
            m_points.reserve(m_points.size() + m_points.size() / 4 + 16);
        m_points.push_back({position.x, -position.y, -position.z, {color.r, color.g, color.b, 255}});
    }

private:
    std::vector<pc2_RenderPoint>& m_owner;
    std::vector<pc2_RenderPoint> m_points;
    double m_scale;
    PlacedDepth* m_placed;
};

} // namespace Yx3d
