#pragma once

#include "base/BaseNode.h"
#include "base/Mat4d.h"
#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Yx3d {

class _3Mesh;
class _3Transform;

/// Merges meshes that were each seen from the origin of their own frame, so that where two cover the same surface
/// only one remains: of each pair, the one that faces its origin less directly loses what the other covers. The
/// input meshes are only read; the result holds pruned copies. Call `merge_mesh` for each mesh, then
/// `create_mesh_node` once. One thread at a time, under the model lock.
class Merged_mesh : public BaseNode {
    KW_CLASS(Merged_mesh, BaseNode)
public:
    /// Cells of the angle grid along each side; it takes two bytes a cell.
    static constexpr int GridSide = 10000;
    static constexpr uint16_t EmptyCell = 0xFFFF;

    Merged_mesh();
    ~Merged_mesh() override;
    Merged_mesh(const Merged_mesh&) = delete;
    Merged_mesh& operator=(const Merged_mesh&) = delete;

    void merge_mesh(_3Mesh* mesh);
    /// The pruned copies, each below a transform into the frame of the first mesh. Null before any `merge_mesh`.
    SmartPtr<_3Transform> create_mesh_node();

    /// The grid coordinates (column, row) of a triangle's corners, turned one way and made continuous across the
    /// seam at azimuth 0. False when two of them fall on one grid point.
    static bool map_to_angles(const Vec3d<double>& a, const Vec3d<double>& b, const Vec3d<double>& c,
                              SVec2d<double>* out);
    /// Appends the cells that the polygon covers; a column outside the grid wraps around.
    static void set_bit_mask(const SVec2d<double>* points, int count, std::vector<Vec2i>& cells);
    /// Of the mean distance of the corners from the origin, in steps of the maximum distance over 65535.
    uint16_t get_dist(const Vec3d<double>& a, const Vec3d<double>& b, const Vec3d<double>& c) const;
    uint16_t normalize_dist(double distance) const;

    /// For looking at a merge (the merge itself does not call it): the mesh keeps the triangles that start at the
    /// indices in `keep`; the copy that is returned shows those in `covered`, in red.
    static SmartPtr<_3Mesh> createTestObject(_3Mesh& mesh, const std::vector<uint32_t>& keep,
                                             const std::vector<uint32_t>& covered);

private:
    using Pair = std::pair<SmartPtr<_3Mesh>, SmartPtr<_3Mesh>>;
    /// The starts of the covered triangles from the front, those of the free ones from the back.
    struct Coverage {
        std::vector<uint32_t> starts;
        size_t freeStart = 0;
        int coveredCount = 0, freeCount = 0;
    };

    void clearGrid();
    void project_triangles(const _3Mesh& mesh);
    bool is_polygon_overlapped(const SVec2d<double>* points, int count, uint16_t distance) const;
    /// Nothing for a mesh without geometry, indices or vertices.
    std::optional<Coverage> find_covered_polygons_by_mesh(const _3Mesh& mesh, const Mat4d<double>& toGrid) const;
    /// How squarely a triangle faces the origin: the absolute cosine between its normal and its line of sight.
    static double calc_angle_to_triangle(const Vec3d<double>& a, const Vec3d<double>& b, const Vec3d<double>& c);
    /// The name is the one this operation has always had, but it returns no angle: the mean facing measure of
    /// `calc_angle_to_triangle` over `count` triangles, which is not a number for none.
    static double calc_avarage_angle_to_polygons(const _3Mesh& mesh, const uint32_t* starts, int count);
    void remove_overlapping_triangles(_3Mesh* mesh, _3Mesh* duplicate, size_t pairIndex);
    static void remove_overlapping_triangles(_3Mesh& mesh, const uint32_t* starts, int count);
    void insert_mesh(_3Mesh* mesh, _3Mesh* duplicate);

    std::vector<Pair> m_merged;
    double m_maxDistance = 100.0;
    uint16_t m_tolerance;
    std::unique_ptr<uint16_t[]> m_grid; ///< Made on first use.
};

} // namespace Yx3d
