/*
 * Turns lists of points into a picture held in memory, one 64-bit cell to a pixel, in which the
 * smaller cell is the nearer point. The points of the layers are projected tile by tile in
 * parallel, and the tasks settle who owns a cell by an atomic minimum. With one size for all,
 * points first go into a grid of corners and are spread to squares in a second pass; otherwise
 * each writes its own square straight into the picture. The same view with the same layers gets
 * the picture already held.
 */
#include "Renderer3D/raster/PointRaster.h"

#include "base/Parallel.h"

#include <atomic>
#include <bit>
#include <functional>
#include <limits>

namespace Yx3d {

namespace {

using Cell = PointRaster::Cell;

// Floats that are not negative sort like their bits, so comparing cells compares distances. At
// equal distance the lower colour bits win, which keeps the picture independent of the order in
// which the tasks run.
constexpr Cell makeCell(float distance, Rgba8 color)
{
    return Cell(std::bit_cast<uint32_t>(distance)) << 32 | std::bit_cast<uint32_t>(color);
}

/// The lists are tiles of the screen as it was at their pass, so two tasks seldom meet in a cell.
void keepNearer(Cell& cell, Cell candidate)
{
    const std::atomic_ref shared(cell);
    // Distance and colour share one word, so relaxed order is enough. A failed exchange reloads
    // `seen`, and the loop ends once the cell holds something at least as near.
    Cell seen = shared.load(std::memory_order_relaxed);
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
    const float grey = std::max((0.3f * color.r + 0.59f * color.g + 0.11f * color.b) / 255, DarkestGrey);
    const auto shade = [grey](uint8_t channel) { return uint8_t(grey * channel + 0.5f); };
    return {shade(tint.r), shade(tint.g), shade(tint.b), color.a};
}

/// From 0 to 1, by Fibonacci hashing.
float noiseOf(const pc2_RenderPoint& point)
{
    // The product wraps at 32 bits and its upper 16 make the fraction, so 1 itself is not reached.
    // Only z counts, so a point keeps its value from one picture to the next.
    return float(std::bit_cast<uint32_t>(point.z) * 0x9E3779B9u >> 16) / 65536;
}

int wholePixels(float size)
{
    return std::max(int(size + 0.5f), 1);
}

/// The last column or row of a point that is `pixels` wide, from its centre inside the view.
int lastPixel(float centre, int pixels)
{
    // At centre 10.3 a point of one pixel ends at 10, and so does one of two, which covers 9 and
    // 10. A centre on the right or bottom edge of the view gives a place past the last pixel,
    // which the callers allow for.
    return int(centre + (0.5f + 0.5f * float(pixels))) - 1;
}

/// Calls `work(first, end)` for runs of rows, in parallel.
void forBands(size_t rows, const std::function<void(size_t, size_t)>& work)
{
    constexpr size_t Bands = 16;
    parallelFor(Bands, [&](size_t band) { work(rows * band / Bands, rows * (band + 1) / Bands); });
}

void clear(std::vector<Cell>& cells, size_t width, size_t height)
{
    // Infinity lies above every finite distance, so the first point to reach a cell replaces it.
    static constexpr Cell Empty = makeCell(std::numeric_limits<float>::infinity(), {});
    cells.resize(width * height);
    forBands(height, [&](size_t first, size_t end) {
        std::fill_n(cells.data() + first * width, (end - first) * width, Empty);
    });
}

} // namespace

void PointRaster::addLayers(auto addPoint)
{
    // The same list of every layer covers about the same tile, whose cells then stay in one core's cache.
    size_t tiles = 0;
    for (const Layer& layer : m_layers)
        tiles = std::max(tiles, layer.lists->firstTask + layer.lists->lists.size());
    parallelFor(tiles, [&](size_t tile) {
        for (const Layer& layer : m_layers) {
            if (layer.lists->covers(tile))
                addPoints(layer.lists->of(tile), layer, addPoint);
        }
    });
}

/// Calls `addPoint(point, centre in pixels, shrink by distance, cell)` for the points in view.
[[gnu::flatten]] void PointRaster::addPoints(std::span<const pc2_RenderPoint> points, const Layer& layer,
                                             auto addPoint) const
{
    // Copies, which the stores into the cells cannot alias.
    const View view = m_view;
    const Mat4f toEye = layer.toEye;
    const std::optional<Rgb8> tint = layer.tint;
    const Mat4f toClip = toEye * view.projection;
    const Vec4f toDistance(-toEye[2], -toEye[6], -toEye[10], -toEye[14]);
    const Vec2f half = Vec2f(view.size) / 2;
    const bool perspective = view.projection.at(3, 3) == 0;

    for (const pc2_RenderPoint& point : points) {
        const float distance = toDistance.dot({point.x, point.y, point.z, 1});
        // The negated form also drops a distance that is not a number. What passes is above 0,
        // since `nearDistance` is not below it, so the division is defined.
        if (!(distance > view.nearDistance && distance <= view.farDistance))
            continue;
        const float shrink = perspective ? 1 / distance : 1;
        const Vec3f device = toClip.transformPoint({point.x, point.y, point.z}) * shrink;
        // The centre alone decides whether a point is in view. Rows count from the top, so y is
        // turned over: with a height of 600, 0.5 lands at 150.
        if (std::abs(device.x) <= 1 && std::abs(device.y) <= 1)
            addPoint(point, Vec2f((1 + device.x) * half.x, (1 - device.y) * half.y), shrink,
                     makeCell(distance, tint ? castColor(point.color, *tint) : point.color));
    }
}

/// There are many points to a pixel, so each takes one cell only, and the nearest are spread to their size afterwards.
void PointRaster::drawOfOneSize(int pixels)
{
    const auto side = size_t(pixels), width = size_t(m_view.size.x), height = size_t(m_view.size.y);
    // The extra `side` columns and rows hold corners past the right and bottom edges, whose
    // squares still reach into the picture.
    const size_t stride = width + side;
    clear(m_corners, stride, height + side);
    addLayers([corners = m_corners.data(), stride, pixels](const pc2_RenderPoint&, Vec2f centre, float, Cell cell) {
        keepNearer(corners[size_t(lastPixel(centre.y, pixels)) * stride + size_t(lastPixel(centre.x, pixels))], cell);
    });

    m_cells.resize(width * height);
    // A pixel is covered by squares whose corners lie up to `side` - 1 columns to its right and
    // rows below it: for size 3, column 5 looks at corners 5, 6 and 7. Taking the least downwards
    // first and then to the right needs about 2 * `side` comparisons a pixel, not `side` squared.
    forBands(height, [&](size_t first, size_t end) {
        const auto keepLeast = [](std::span<Cell> row, const Cell* other) {
            for (Cell& cell : row)
                cell = std::min(cell, *other++);
        };
        std::vector<Cell> columns(stride);
        for (size_t y = first; y < end; ++y) {
            std::copy_n(&m_corners[y * stride], stride, columns.begin());
            for (size_t down = 1; down < side; ++down)
                keepLeast(columns, &m_corners[(y + down) * stride]);
            std::copy_n(columns.begin(), width, &m_cells[y * width]);
            for (size_t right = 1; right < side; ++right)
                keepLeast({&m_cells[y * width], width}, &columns[right]);
        }
    });
}

void PointRaster::drawOfOwnSizes()
{
    static constexpr float MaxPointSize = 100;
    const Vec2i size = m_view.size;
    const bool perspective = m_view.projection.at(3, 3) == 0;
    const float pixelsAtOneMetre = m_view.physicalPointSize * float(size.x) / 2 * m_view.projection.at(0, 0);
    m_corners = std::vector<Cell>();
    clear(m_cells, size_t(size.x), size_t(size.y));
    addLayers([=, cells = m_cells.data()](const pc2_RenderPoint& point, Vec2f centre, float shrink, Cell cell) {
        // A size of 2.8 becomes 3.3 to 3.8 and rounds to 3 or 4, so points at about the same
        // distance do not all change size together.
        const float widening = perspective ? 0.5f + 0.5f * noiseOf(point) : 1;
        const int pixels = wholePixels(std::min(MaxPointSize, pixelsAtOneMetre * shrink + widening));
        // Both are one past the last pixel; the loops clip the square to the picture.
        const int right = lastPixel(centre.x, pixels) + 1, bottom = lastPixel(centre.y, pixels) + 1;
        for (int y = std::max(bottom - pixels, 0); y < std::min(bottom, size.y); ++y)
            for (int x = std::max(right - pixels, 0); x < std::min(right, size.x); ++x)
                keepNearer(cells[size_t(y) * size_t(size.x) + size_t(x)], cell);
    });
}

std::span<const Cell> PointRaster::draw(const View& view, const std::vector<Layer>& layers)
{
    // Layers compare by pointer and `revision`, not by their points, so a changed list goes
    // unnoticed unless its revision changes too.
    if (view != m_view || layers != m_layers) {
        m_view = view;
        m_layers = layers;
        view.fixedPointSize > 0 ? drawOfOneSize(wholePixels(view.fixedPointSize)) : drawOfOwnSizes();
    }
    // This is a view of the member itself, which the next call that draws overwrites.
    return m_cells;
}

} // namespace Yx3d
