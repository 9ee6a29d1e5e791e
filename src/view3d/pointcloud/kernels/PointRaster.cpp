/*
 * Rasterises lists of points into a picture of 64-bit cells, each holding distance and colour, so
 * that a single atomic minimum settles which point shows. Drawing empties the cells, then runs one
 * task per list index, which projects that list of each layer and writes a square per point. Tasks
 * may reach the same cell, yet the order in which they do leaves the result unchanged.
 */
#include "view3d/pointcloud/kernels/PointRaster.h"

#include "base/Parallel.h"

#include <atomic>
#include <bit>
#include <limits>

namespace Yx3d {

namespace {

using Cell = PointRaster::Cell;

// Floats that are not negative sort like their bit patterns, so comparing cells compares distances
// first. At equal distances the colour bits decide, which keeps ties independent of thread timing.
constexpr Cell makeCell(float distance, Rgba8 color)
{
    return Cell(std::bit_cast<uint32_t>(distance)) << 32 | std::bit_cast<uint32_t>(color);
}

/// The lists are tiles of the screen as it was at their pass, so two tasks seldom meet in a cell.
void keepNearer(Cell& cell, Cell candidate)
{
    const std::atomic_ref shared(cell);
    Cell seen = shared.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop also ends once another task has stored
    // something nearer.
    while (candidate < seen && !shared.compare_exchange_weak(seen, candidate, std::memory_order_relaxed)) {
    }
}

Rgba8 castColor(Rgba8 color, Rgb8 tint)
{
    constexpr float DarkestGrey = 0.3f;
    if (color.r > 0 && color.r == color.g && color.b == 0)
        return color;
    if (tint == Rgb8{255, 255, 255})
        return {255, 255, 255, color.a};
    // The floor keeps dark points visible: a black one under a tint channel of 200 still gets 60.
    const float grey = std::max((0.3f * color.r + 0.59f * color.g + 0.11f * color.b) / 255, DarkestGrey);
    const auto shade = [grey](uint8_t channel) { return uint8_t(grey * channel + 0.5f); };
    return {shade(tint.r), shade(tint.g), shade(tint.b), color.a};
}

/// From 0 to 1, by Fibonacci hashing.
float noiseOf(const pc2_RenderPoint& point)
{
    return float(std::bit_cast<uint32_t>(point.z) * 0x9E3779B9u >> 16) / 65536;
}

} // namespace

std::span<const Cell> PointRaster::draw(const View& view, const std::vector<Layer>& layers)
{
    if (view == m_view && layers == m_layers)
        return m_cells;
    m_view = view;
    m_layers = layers;
    clear();

    // The same list of every layer covers about the same tile, whose cells then stay in one core's cache.
    size_t tiles = 0;
    for (const Layer& layer : layers)
        tiles = std::max(tiles, layer.lists->size());
    parallelFor(tiles, [&](size_t tile) {
        for (const Layer& layer : layers) {
            if (tile < layer.lists->size())
                addPoints((*layer.lists)[tile], layer);
        }
    });
    return m_cells;
}

void PointRaster::clear()
{
    constexpr size_t Bands = 8;
    static constexpr Cell Empty = makeCell(std::numeric_limits<float>::infinity(), {});
    m_cells.resize(size_t(m_view.size.x) * size_t(m_view.size.y));
    parallelFor(Bands, [this](size_t band) {
        // Neighbouring bands share their bound, so no cell is missed when the size is not a
        // multiple of 8.
        std::fill(m_cells.data() + m_cells.size() * band / Bands, m_cells.data() + m_cells.size() * (band + 1) / Bands,
                  Empty);
    });
}

[[gnu::flatten]] void PointRaster::addPoints(std::span<const pc2_RenderPoint> points, const Layer& layer)
{
    constexpr float MaxPointSize = 100;
    // Copies, which the stores into the cells cannot alias.
    const View view = m_view;
    const Mat4f toEye = layer.toEye;
    const std::optional<Rgb8> tint = layer.tint;
    const Mat4f toClip = toEye * view.projection;
    // Eye space looks along negative z, so the negated row gives distances that grow away from the
    // viewer.
    const Vec4f toDistance(-toEye[2], -toEye[6], -toEye[10], -toEye[14]);
    const Vec2f half = Vec2f(view.size) / 2;
    const bool perspective = view.projection.at(3, 3) == 0;
    const float pixelsAtOneMetre = view.physicalPointSize * half.x * view.projection.at(0, 0);
    Cell* const cells = m_cells.data();

    for (const pc2_RenderPoint& point : points) {
        const float distance = toDistance.dot({point.x, point.y, point.z, 1});
        // Written as a negation so that a NaN distance is dropped too. What passes is above 0, as
        // the division and the cell order need.
        if (!(distance > view.nearDistance && distance <= view.farDistance))
            continue;
        const float shrink = perspective ? 1 / distance : 1;
        const Vec3f device = toClip.transformPoint({point.x, point.y, point.z}) * shrink;
        // The centre alone decides: a square whose centre is outside is dropped whole.
        if (std::abs(device.x) > 1 || std::abs(device.y) > 1)
            continue;

        float size = view.fixedPointSize;
        if (size <= 0)
            size = std::min(MaxPointSize, pixelsAtOneMetre * shrink + (perspective ? 0.5f + 0.5f * noiseOf(point) : 1));
        const int pixels = std::max(int(size + 0.5f), 1);
        // A whole side is added and taken off again, so that truncation rounds down.
        const float toCorner = 0.5f + 0.5f * float(pixels);
        // With 3 pixels and a centre at 0.2, this gives int(2.2) - 3 = -1; truncating -0.8
        // directly would give 0.
        const int left = int((1 + device.x) * half.x + toCorner) - pixels;
        const int top = int((1 - device.y) * half.y + toCorner) - pixels;

        const Cell cell = makeCell(distance, tint ? castColor(point.color, *tint) : point.color);
        for (int y = std::max(top, 0); y < std::min(top + pixels, view.size.y); ++y)
            for (int x = std::max(left, 0); x < std::min(left + pixels, view.size.x); ++x)
                keepNearer(cells[size_t(y) * size_t(view.size.x) + size_t(x)], cell);
    }
}

} // namespace Yx3d
