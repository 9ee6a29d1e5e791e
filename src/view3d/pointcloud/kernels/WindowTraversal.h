#pragma once

#include "view3d/pointcloud/kernels/ChildOrder.h"
#include "view3d/pointcloud/kernels/ChunkCursor.h"

namespace Yx3d {

/// A node and all below it.
struct Subtree {
    Vec3f centre; ///< In camera coordinates.
    float edge;
    int level;
    const Yx::pc2_OctreeNode* node;
    const Yx::selection_tree_node* selection;
};

/// The last levels of an opaque TileTraversal, where nearly all nodes are. The rules are the same, but a subtree that
/// fits into 8 x 8 pixels needs no culling and has its occupancy in one register. The eight children of a node are
/// projected together, and those that are covered, which is most, cost no branch.
template <class Output, KernelSwitches Switches>
class WindowTraversal {
public:
    WindowTraversal(const TileViewParams& view, ChunkCursor& chunks, OccupancyMap& occupancy, Output& output)
        : m_view(view), m_chunks(chunks), m_occupancy(occupancy), m_output(output),
          m_axisOnScreen(view.halfWidth + PixelBias<Output>, view.halfHeight + PixelBias<Output>),
          m_slopePerPixel(view.perspective ? 1 / view.focalLength : 0)
    {
        for (unsigned nearest = 0; nearest < 8; ++nearest) {
            for (unsigned step = 0; step < 8; ++step) {
                const Vec3f offset(view.cornerOffsets[octantAtStep(nearest, step)]);
                for (size_t axis = 0; axis < 3; ++axis)
                    m_offsets[nearest][axis][step] = offset[axis];
            }
        }
    }

    /// Splits a node that covers `radius` pixels around `centre`, and draws what shows of it. False, with nothing done,
    /// when it does not fit. It must lie in the current chunk, and have `eyeOctant` as the nearest child throughout.
    bool draw(const Subtree& subtree, unsigned eyeOctant, const SVec2d<double>& centre, double radius)
    {
        if (radius > Side / 2)
            return false;
        const SVec2d<double> fromAxis = centre - m_axisOnScreen;
        const SVec2d<double> reach(reachOf(radius, fromAxis.x), reachOf(radius, fromAxis.y));
        m_corner = {roundDown(centre.x - reach.x), roundDown(centre.y - reach.y)};
        if (centre.x + reach.x >= m_corner.x + Side + 1 || centre.y + reach.y >= m_corner.y + Side + 1)
            return false;

        m_eyeOctant = eyeOctant;
        m_axisInWindow = Vec2f(m_axisOnScreen - SVec2d<double>(m_corner));
        const Window free = m_occupancy.freePixels(m_corner);
        m_occupancy.takeInWindow(m_corner, free ^ split(subtree, free));
        return true;
    }

private:
    using Window = OccupancyMap::Window;
    static constexpr int Side = OccupancyMap::WindowSide;

    // Four children at a time, which every processor that we run on can do.
    using Floats [[gnu::vector_size(16)]] = float;
    using Ints [[gnu::vector_size(16)]] = int32_t;
    static constexpr unsigned Lanes = 4;

    /// Of the children of one node, by step.
    struct Footprints {
        std::array<int32_t, 8> columns, rows; ///< See `spanIndex`.
        std::array<int32_t, 8> splits;        ///< Not 0: wider than a point, and to be split again.
    };

    static Ints spanIndex(Ints begin, Ints end) { return (begin << 4 | end) & 0xFF; }

    /// For each `spanIndex`: the `firstLine` of a window, repeated `stride` bits apart for all lines of the span.
    static constexpr auto buildSpanTable(Window firstLine, int stride)
    {
        std::array<Window, 256> table{};
        for (int index = 0; index < 256; ++index)
            for (int line = index >> 4; line < std::min(index & 15, Side); ++line)
                table[size_t(index)] |= firstLine << line * stride;
        return table;
    }
    static constexpr auto ColumnSpans = buildSpanTable(0x0101010101010101, 1), RowSpans = buildSpanTable(0xFF, Side);

    /// For coordinates that are at most a few windows off the screen.
    static int roundDown(double coordinate) { return int(coordinate + 8 * Side) - 8 * Side; }

    /// How far the footprints of a subtree extend from its centre. Perspective stretches what lies off the axis, and
    /// the last nodes are widened to a point, from no less than half of one.
    double reachOf(double radius, double pixelsFromAxis) const
    {
        const double slope = pixelsFromAxis * m_slopePerPixel;
        return radius * std::min(1 + 0.5 * slope * slope, double(Side)) + 0.25 * m_view.pointSize;
    }

    Footprints projectChildren(const Vec3f& parentCentre, float edge) const
    {
        const float pointRadius = 0.5f * float(m_view.pointSize);
        const bool hasFinerData = edge > m_chunks.minEdge();
        const auto toInts = [](Floats values) { return __builtin_convertvector(values, Ints); };

        Footprints footprints;
#pragma GCC unroll 2
        for (unsigned step = 0; step < 8; step += Lanes) {
            const auto coordinate = [&](size_t axis) {
                Floats offsets;
                std::memcpy(&offsets, &m_offsets[m_eyeOctant][axis][step], sizeof offsets);
                return parentCentre[axis] + offsets * edge;
            };
            const Floats pixelsPerUnit = m_view.perspective ? float(m_view.focalLength) / coordinate(2)
                                                            : Floats{} + float(m_view.inverseOrthoScale);
            const Floats x = coordinate(0) * pixelsPerUnit + m_axisInWindow.x;
            const Floats y = coordinate(1) * pixelsPerUnit + m_axisInWindow.y;
            const Floats sphere = edge * float(CubeDiagonal / 2) * pixelsPerUnit;
            const Floats radius = sphere > pointRadius ? sphere : pointRadius;

            const Ints left = toInts(x - radius), right = toInts(x + radius);
            const Ints top = toInts(y - radius), bottom = toInts(y + radius);
            const Ints isWide = (right - left > m_view.pointSize) | (bottom - top > m_view.pointSize);
            Ints columns = spanIndex(left, right), rows = spanIndex(top, bottom);
            Ints splits = isWide & -int(hasFinerData);
            if constexpr (Output::IsGrid) {
                splits |= isWide & (radius > float(MaxSplatPixels / 2));
            } else {
                // A list's sample takes one pixel only.
                const Ints isOnePixel = (right - left <= 1) & (bottom - top <= 1);
                const Ints column = isOnePixel ? left : toInts(x), row = isOnePixel ? top : toInts(y);
                columns = splits ? columns : spanIndex(column, column + 1);
                rows = splits ? rows : spanIndex(row, row + 1);
            }
            std::memcpy(&footprints.columns[step], &columns, sizeof columns);
            std::memcpy(&footprints.rows[step], &rows, sizeof rows);
            std::memcpy(&footprints.splits[step], &splits, sizeof splits);
        }
        return footprints;
    }

    /// A bit for each step.
    static unsigned findUncovered(const std::array<Window, 8>& pixels, Window free)
    {
        unsigned steps = 0;
#pragma GCC unroll 8
        for (int step = 7; step >= 0; --step)
            steps = 2 * steps + ((pixels[size_t(step)] & free) != 0);
        return steps;
    }

    /// Returns the pixels that are still free afterwards.
    [[gnu::noinline, gnu::flatten]] Window split(const Subtree& parent, Window free)
    {
        const Children children = m_chunks.childrenOf<Switches>(*parent.node, parent.level, parent.edge);
        const ChildSequence sequence = childOrder[m_eyeOctant][children.mask];
        const float edge = 0.5f * parent.edge;
        const Footprints footprints = projectChildren(parent.centre, edge);
        std::array<Window, 8> pixels;
#pragma GCC unroll 8
        for (unsigned step = 0; step < 8; ++step)
            pixels[step] = ColumnSpans[size_t(footprints.columns[step])] & RowSpans[size_t(footprints.rows[step])];

        for (unsigned steps = sequence.steps; (steps &= findUncovered(pixels, free)) != 0; steps &= steps - 1) {
            const unsigned step = unsigned(std::countr_zero(steps));
            if (m_chunks.asksForDetail(edge, (footprints.columns[step] & 15) - (footprints.columns[step] >> 4)))
                continue;
            const auto& offsets = m_offsets[m_eyeOctant];
            const Subtree child{parent.centre + Vec3f(offsets[0][step], offsets[1][step], offsets[2][step]) * edge,
                                edge, parent.level - 1, children.at(sequence.rankAt(step)),
                                Switches.selection ? parent.selection->child(octantAtStep(m_eyeOctant, step))
                                                   : nullptr};
            if (footprints.splits[step]) {
                free = split(child, free);
            } else if (!child.node->isHidden()) {
                write(child, pixels[step] & free);
                free &= ~pixels[step];
            }
        }
        return free;
    }

    void write(const Subtree& sample, Window pixels)
    {
        const Rgb8 color = colorOf<Switches>(*sample.node, sample.selection);
        if constexpr (Output::IsGrid) {
            do {
                const unsigned bit = unsigned(std::countr_zero(pixels));
                m_output.write(m_corner.x + int(bit % Side), m_corner.y + int(bit / Side), sample.centre.z, color);
            } while (pixels &= pixels - 1);
        } else {
            const unsigned bit = unsigned(std::countr_zero(pixels));
            m_output.append(Vec3d<double>(sample.centre), color,
                            {m_corner.x + int(bit % Side), m_corner.y + int(bit / Side)});
        }
    }

    const TileViewParams& m_view;
    ChunkCursor& m_chunks;
    OccupancyMap& m_occupancy;
    Output& m_output;
    const SVec2d<double> m_axisOnScreen;
    const double m_slopePerPixel;
    /// The view's corner offsets by nearest octant, axis and step.
    float m_offsets[8][3][8];

    // Of the subtree at hand.
    Vec2i m_corner;
    Vec2f m_axisInWindow;
    unsigned m_eyeOctant = 0;
};

} // namespace Yx3d
