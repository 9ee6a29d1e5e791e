#pragma once

#include "view3d/pointcloud/kernels/TileOutputs.h"
#include "view3d/pointcloud/kernels/WindowTraversal.h"

#include <limits>

namespace Yx3d {

/// One task of a visibility pass: walks the octree front to back within one tile of the screen, refining nodes until
/// they are as small as a point and drawing them then. Lives on the stack of its worker thread.
template <class Output, KernelSwitches Switches>
class TileTraversal {
public:
    TileTraversal(PassState& pass, const Rect& tile, OccupancyMap& occupancy, Output& output)
        : m_pass(pass), m_octree(pass.octree), m_view(pass.view), m_tile(tile),
          m_tilePlanes(computeTilePlanes(m_view, tile)), m_occupancy(occupancy), m_output(output),
          m_chunks(pass, Output::IsGrid ? pass.context.lodLimit : 0), m_window(m_view, m_chunks, occupancy, output),
          m_pointEdgeAtNear(m_view.pointSize / (CubeDiagonal * m_view.pixelsPerUnit(m_view.nearDistance))),
          m_clipStates((m_octree.depth + 2u) * pass.clipSets.size(), Clip::Untested),
          m_fixedReach(pass.spread.fixedPixels > 0 || !pass.spread.perspective ? pass.spread.reachAt(1) : -1)
    {}
    TileTraversal(const TileTraversal&) = delete;

    [[gnu::flatten]] void traverseOctreeTile()
    {
        std::array<TraversalEntry, StackSize> stack;
        TraversalEntry* top = stack.data();
        *top++ = rootEntry();
        while (top != stack.data()) {
            TraversalEntry& entry = *--top;
            if (top - stack.data() > StackSize - 8) // Its children might not fit.
                continue;
            if (entry.cullMask != 0 && !survivesCulling(entry))
                continue;
            if (entry.level == m_octree.chunkLevel) [[unlikely]] {
                if (mustStop())
                    return;
                m_chunks.enter(entry.isCopy ? nullptr : entry.node);
            }
            const Outcome outcome = Switches.accumulation ? visitAccumulating(entry) : visitOpaque(entry);
            if (outcome == Outcome::Refine)
                top = pushChildren(entry, top);
        }
    }

private:
    static constexpr int StackSize = 256;
    /// Up to this radius in pixels, the square around a node's sphere is a close enough footprint.
    static constexpr double MaxRoughRadius = 8;

    enum class Outcome { Done, Refine };

    struct TraversalEntry {
        Vec3d<double> centre; ///< In camera coordinates.
        double edge;
        const Yx::pc2_OctreeNode* node;
        const Yx::selection_tree_node* selection;
        int16_t level; ///< log2 of the edge.
        CullMask cullMask;
        uint8_t eyeOctant;   ///< The child nearest to the eye, if `eyeOctantKnown`.
        bool eyeOctantKnown; ///< The eye lies to the same side of every node in this subtree.
        bool isCopy;         ///< A part of `node`, which has no finer data.
    };

    /// Where a node lies on the screen, in pixels.
    struct Footprint {
        double left, top, right, bottom;

        static Footprint around(const SVec2d<double>& centre, double radius)
        {
            return {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
        }
        Rect pixels() const { return {toPixel(left), toPixel(top), toPixel(right), toPixel(bottom)}; }
    };

    /// Nodes next to the eye project to more than an int holds.
    static int toPixel(double coordinate) { return int(std::min(1e9, std::max(-1e9, coordinate))); }

    /// The child that faces the eye, of a node that lies in `direction` from it.
    uint8_t octantFacingEye(const Vec3d<double>& direction) const
    {
        const Vec3d<double> d = m_view.directionToOctree(direction);
        return uint8_t((d.x < 0) | (d.y < 0) << 1 | (d.z < 0) << 2);
    }

    TraversalEntry rootEntry() const
    {
        const double edge = edgeOf(m_octree.depth), half = edge * 0.5;
        return {.centre = m_view.pointToCamera({half, half, half}),
                .edge = edge,
                .node = m_octree.rootNode,
                .selection = m_pass.selectionRoot,
                .level = m_octree.depth,
                .cullMask = CullMask(Cull::AllPlanes | (m_pass.clipSets.empty() ? 0 : Cull::ClippingBoxes)),
                .eyeOctant = octantFacingEye({0, 0, 1}),
                .eyeOctantKnown = !m_view.perspective,
                .isCopy = false};
    }

    bool survivesCulling(TraversalEntry& entry)
    {
        entry.cullMask = testVolume(m_tilePlanes, entry.centre, entry.edge, entry.cullMask);
        if (entry.cullMask == Cull::Outside)
            return false;
        if (!(entry.cullMask & Cull::ClippingBoxes) || entry.level < 0)
            return true;

        const size_t boxCount = m_pass.clipSets.size();
        ClipState* states = &m_clipStates[size_t(entry.level) * boxCount];
        const ClipVerdict verdict =
            testClippingBoxes(m_pass.clipSets, states + boxCount, states, entry.centre, entry.edge);
        if (!verdict.visible)
            return false;
        if (verdict.decided) {
            entry.cullMask &= ~Cull::ClippingBoxes;
            return true;
        }

        // A node on a box's boundary is never drawn; only its children can tell which of it shows.
        if (entry.node->isLeaf())
            return false;
        if (entry.edge > m_chunks.minEdge() || entry.level >= m_octree.chunkLevel)
            return true;
        if (!m_chunks.isComplete())
            m_chunks.requestDetail(1);
        return false;
    }

    bool mustStop()
    {
        const auto isSet = [](const std::atomic<int>* flag) { return flag && flag->load() != 0; };
        if (isSet(m_pass.context.stopFlagA) && isSet(m_pass.context.stopFlagB))
            m_pass.aborted = true;
        return m_pass.aborted;
    }

    SVec2d<double> project(const Vec3d<double>& point, double pixelsPerUnit) const
    {
        return {point.x * pixelsPerUnit + (m_view.halfWidth + PixelBias<Output>),
                point.y * pixelsPerUnit + (m_view.halfHeight + PixelBias<Output>)};
    }

    double radiusOf(const TraversalEntry& entry, double pixelsPerUnit) const
    {
        return std::max(entry.edge * CubeDiagonal * pixelsPerUnit, double(m_view.pointSize)) * 0.5;
    }

    /// False when nothing is left.
    bool clampToTile(Rect& area) const
    {
        area = {std::max(area.left, m_tile.left), std::max(area.top, m_tile.top), std::min(area.right, m_tile.right),
                std::min(area.bottom, m_tile.bottom)};
        return area.width() > 0 && area.height() > 0;
    }

    bool isBeforeNearPlane(const TraversalEntry& entry) const
    {
        return entry.centre.z < m_view.nearDistance && m_view.perspective;
    }

    /// Whether a node that the near plane cuts is worth splitting.
    bool splitsAtNearPlane(const TraversalEntry& entry) const
    {
        constexpr bool splitsBelowData = Output::IsGrid && !Switches.accumulation;
        return entry.edge >= m_pointEdgeAtNear && (splitsBelowData || entry.edge > m_chunks.minEdge());
    }

    /// Bounds the corners behind the near plane. False when the node should be split at that plane instead.
    bool boundCorners(const TraversalEntry& entry, Footprint& bounds) const
    {
        constexpr double huge = std::numeric_limits<double>::max();
        bounds = {huge, huge, -huge, -huge};
        for (const Vec3d<double>& offset : m_view.cornerOffsets) {
            const Vec3d<double> corner = entry.centre + offset * entry.edge;
            if (corner.z >= m_view.nearDistance) {
                const SVec2d<double> p = project(corner, m_view.pixelsPerUnit(corner.z));
                bounds = {std::min(bounds.left, p.x), std::min(bounds.top, p.y), std::max(bounds.right, p.x + 1),
                          std::max(bounds.bottom, p.y + 1)};
            } else if (splitsAtNearPlane(entry)) {
                return false;
            }
        }
        return true;
    }

    /// The pixel whose tile lists a node, so that no two tasks do.
    static Vec2i owningPixel(const Rect& pixels, const SVec2d<double>& centre)
    {
        if (pixels.width() <= 1 && pixels.height() <= 1)
            return {pixels.left, pixels.top};
        return {toPixel(centre.x), toPixel(centre.y)};
    }

    /// Refines a node while it is wider than a point and some pixel under it is still free.
    Outcome visitOpaque(const TraversalEntry& entry)
    {
        if (isBeforeNearPlane(entry))
            return splitsAtNearPlane(entry) ? Outcome::Refine : Outcome::Done;

        const double pixelsPerUnit = m_view.pixelsPerUnit(entry.centre.z);
        const double radius = radiusOf(entry, pixelsPerUnit);
        const SVec2d<double> centre = project(entry.centre, pixelsPerUnit);
        Footprint footprint = Footprint::around(centre, radius);
        if (radius > MaxRoughRadius && entry.level > 0 && !boundCorners(entry, footprint))
            return Outcome::Refine;

        const Rect pixels = footprint.pixels();
        Rect area = pixels;
        if (!clampToTile(area))
            return Outcome::Done;
        const bool splits = std::max(pixels.width(), pixels.height()) > m_view.pointSize && canSplit(entry, footprint);
        // Only a node that would fill a window, or ask for data, is worth the test. Hardly one in a thousand of the
        // larger ones lies behind the samples wherever its points could spread, and their windows are tested anyway; a
        // node that would be one sample saves one sample when it passes, which is seldom.
        if (((splits && radius <= OccupancyMap::WindowSide / 2) || m_chunks.wouldAskForDetail(entry.edge)) &&
            liesBehindPlacedSamples(entry, area))
            return Outcome::Done;
        if (m_chunks.asksForDetail(entry.edge, pixels.width()))
            return Outcome::Done;
        // Most nodes end here. A list cannot tell yet: a node's sample may land beside its footprint.
        if (Output::IsGrid && !m_occupancy.hasFreePixel(area))
            return Outcome::Done;

        if (splits) {
            const bool isCovered = !Output::IsGrid && !m_occupancy.hasFreePixel(area);
            return isCovered || drawInWindow(entry, centre, radius) ? Outcome::Done : Outcome::Refine;
        }

        if (isDrawable(entry))
            drawOpaque(entry, area, owningPixel(pixels, centre));
        return Outcome::Done;
    }

    /// Whatever of the node's points this task could list lies behind samples placed before, even where the points
    /// spread beyond the area. Such a node is neither drawn nor refined, nor does it ask for data.
    bool liesBehindPlacedSamples(const TraversalEntry& entry, const Rect& area) const
    {
        if constexpr (Output::IsGrid) {
            return false;
        } else {
            const PlacedDepth* placed = m_output.placed();
            if (!placed)
                return false;
            const double nearest = (entry.centre.z - entry.edge * (CubeDiagonal / 2)) * m_view.scale;
            if (!(nearest > 0) || !placed->mayHide(float(nearest)))
                return false;
            const int reach = m_fixedReach >= 0 ? m_fixedReach : m_pass.spread.reachAt(nearest);
            return placed->hides({area.left - reach, area.top - reach, area.right + reach, area.bottom + reach},
                                 float(nearest));
        }
    }

    bool canSplit(const TraversalEntry& entry, const Footprint& footprint) const
    {
        return entry.edge > m_chunks.minEdge() ||
               (Output::IsGrid &&
                std::max(footprint.right - footprint.left, footprint.bottom - footprint.top) > MaxSplatPixels);
    }

    /// False when the subtree is too wide for that, or still needs the care that it gets here.
    bool drawInWindow(const TraversalEntry& entry, const SVec2d<double>& centre, double radius)
    {
        if ((entry.cullMask & ~Cull::Sides) || !entry.eyeOctantKnown || entry.level > m_octree.chunkLevel)
            return false;
        const Subtree subtree{Vec3f(entry.centre), float(entry.edge), entry.level, entry.node, entry.selection};
        return m_window.draw(subtree, entry.eyeOctant, centre, radius);
    }

    static bool isDrawable(const TraversalEntry& entry)
    {
        return !(entry.cullMask & Cull::ClippingBoxes) && !entry.node->isHidden();
    }

    void drawOpaque(const TraversalEntry& entry, const Rect& area, Vec2i owner)
    {
        if constexpr (Output::IsGrid) {
            const auto write = [&](int x, int y) {
                m_output.write(x, y, entry.centre.z, colorOf<Switches>(*entry.node, entry.selection));
            };
            if (area.width() > 1 || area.height() > 1)
                m_occupancy.take(area, write);
            else if (m_occupancy.take(area.left, area.top))
                write(area.left, area.top);
        } else if (m_tile.contains(owner) && m_occupancy.take(owner.x, owner.y)) {
            m_output.append(entry.centre, colorOf<Switches>(*entry.node, entry.selection), owner);
        }
    }

    /// Refines a node until its edge is at most a pixel, whatever lies before it.
    Outcome visitAccumulating(const TraversalEntry& entry)
    {
        const bool widerThanPixel =
            m_view.perspective ? entry.edge * m_view.focalLength > entry.centre.z : entry.edge > m_view.orthoScale;
        if (widerThanPixel && entry.edge > m_chunks.minEdge())
            return Outcome::Refine;
        if (entry.node->isHidden()) {
            m_chunks.asksForDetail(entry.edge, 0);
            return Outcome::Done;
        }
        if (isBeforeNearPlane(entry))
            return splitsAtNearPlane(entry) ? Outcome::Refine : Outcome::Done;

        const double pixelsPerUnit = m_view.pixelsPerUnit(entry.centre.z);
        double radius = radiusOf(entry, pixelsPerUnit);
        SVec2d<double> centre = project(entry.centre, pixelsPerUnit);
        if (Output::IsGrid && !m_view.perspective) {
            // Nodes in step with the pixels would give moiré. Only a root can be less than half a pixel wide.
            const auto id = uint32_t(reinterpret_cast<uintptr_t>(entry.node));
            centre += {jitter(id), jitter(id + 1)};
            radius += std::min((m_view.orthoScale - entry.edge) / entry.edge, 1.0) * 0.25;
        }

        const Rect pixels = Footprint::around(centre, radius).pixels();
        Rect area = pixels;
        if (clampToTile(area) && !m_chunks.asksForDetail(entry.edge, pixels.width()) && isDrawable(entry))
            drawAccumulating(entry, area, owningPixel(pixels, centre));
        return Outcome::Done;
    }

    /// Between -0.4 and 0.4 pixels, by Thomas Wang's integer hash.
    static double jitter(uint32_t id)
    {
        id = (id ^ 61 ^ (id >> 16)) * 9;
        id = (id ^ (id >> 4)) * 0x27D4EB2D;
        id ^= id >> 15;
        return id * (0.8 / std::numeric_limits<uint32_t>::max()) - 0.4;
    }

    void drawAccumulating(const TraversalEntry& entry, const Rect& area, Vec2i owner)
    {
        const Rgb8 color = colorOf<Switches>(*entry.node, entry.selection);
        if constexpr (Output::IsGrid) {
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x)
                    m_output.accumulate(x, y, entry.centre.z, color);
        } else if (m_tile.contains(owner)) {
            m_output.append(entry.centre, color, owner);
        }
    }

    /// Pushes the nearest child last and returns the new top.
    /// `parent` is a copy because the first child takes its place on the stack.
    TraversalEntry* pushChildren(const TraversalEntry parent, TraversalEntry* top)
    {
        const Children children = m_chunks.childrenOf<Switches>(*parent.node, parent.level, parent.edge);
        uint8_t eyeOctant = parent.eyeOctant;
        bool eyeOctantKnown = parent.eyeOctantKnown;
        if (!eyeOctantKnown) [[unlikely]] {
            eyeOctant = octantFacingEye(parent.centre);
            const Vec3d<double> nearestCorner = parent.centre + m_view.cornerOffsets[eyeOctant] * parent.edge;
            eyeOctantKnown = octantFacingEye(nearestCorner) == eyeOctant;
        }

        const double edge = parent.edge * 0.5;
        const ChildSequence sequence = childOrder[eyeOctant][children.mask];
        for (unsigned steps = sequence.steps; steps != 0;) {
            const unsigned step = std::bit_width(steps) - 1, octant = octantAtStep(eyeOctant, step);
            steps ^= 1u << step;
            *top++ = {.centre = parent.centre + m_view.cornerOffsets[octant] * edge,
                      .edge = edge,
                      .node = children.at(sequence.rankAt(step)),
                      .selection = Switches.selection ? parent.selection->child(octant) : nullptr,
                      .level = int16_t(parent.level - 1),
                      .cullMask = parent.cullMask,
                      .eyeOctant = eyeOctant,
                      .eyeOctantKnown = eyeOctantKnown,
                      .isCopy = children.areCopies};
        }
        return top;
    }

    PassState& m_pass;
    const Yx::pc2_Octree& m_octree;
    const TileViewParams m_view;
    const Rect m_tile;
    const CullVolume m_tilePlanes;
    OccupancyMap& m_occupancy;
    Output& m_output;
    ChunkCursor m_chunks;
    WindowTraversal<Output, Switches> m_window;
    const double m_pointEdgeAtNear; ///< The edge of a node that is as wide as a point at the near plane.
    /// A row for each level with a state for each box, of the nodes on the path from the root.
    std::vector<ClipState> m_clipStates;
    const int m_fixedReach; ///< Of the samples, where their size does not depend on the distance; otherwise -1.
};

} // namespace Yx3d
