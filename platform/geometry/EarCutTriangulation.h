#pragma once

#include "base/Vec.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Yx {

/// Cuts a roughly planar polygon, which may be concave, into triangles, in time that grows with its corners about as
/// n log n. Repeated and collinear points are allowed: a point repeated next to itself, and an outline that doubles
/// back, hold no area and give no triangle; a point that comes back later, as where a bridge leads to a hole, is cut as
/// any other; an outline that runs round the same points several times gives the triangles of each round, one on the
/// other. It fails, without triangles, on a polygon that has no area or whose self-crossings leave no ear to cut.
class EarCutTriangulation {
public:
    /// How the triangles run, seen from where the normal points to. The polygon itself may run either way.
    enum class VertexOrder { CounterClockwise = 1, Clockwise = 2 };

    /// `convex` is the caller's promise, which saves the search for ears.
    EarCutTriangulation(std::span<const Vec3d<double>> points, const Vec3d<double>& normal, VertexOrder order,
                        bool convex = false);
    /// The triangles run the way the polygon does.
    explicit EarCutTriangulation(std::span<const Vec3d<double>> points, bool convex = false);

    bool succeeded() const { return !m_indices.empty(); }
    /// Three positions in the list of points for each triangle.
    const std::vector<uint32_t>& getIndices() const { return m_indices; }
    size_t getNumIndices() const { return m_indices.size(); }

private:
    std::vector<uint32_t> m_indices;
};

} // namespace Yx
