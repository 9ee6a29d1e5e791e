/*
 * Thins out overlapping meshes, so that where two show the same surface one of them gives up its
 * triangles. merge_mesh copies a mesh and compares the copy with each earlier copy in turn. One
 * copy is projected onto a grid of angles about the origin that keeps the nearest distance per
 * cell, the triangles of the other are tested against it, and then the roles change. The copy
 * whose covered triangles face the origin less squarely keeps only its uncovered ones.
 * create_mesh_node gathers the copies in the frame of the first mesh.
 */
#include "view3d/mesh/Merged_mesh.h"
#include "view3d/material/_3Appearance.h"

#include "model/AppInterface.h"
#include "view3d/Strings.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Transform.h"

#include <cmath>
#include <numbers>

namespace Yx3d {
namespace {

using Point = Vec3d<double>;
using GridPoint = SVec2d<double>;

constexpr double TwoPi = 2 * std::numbers::pi;
// The share has to be exceeded: 9 matching cells of 10 are not enough, 19 of 20 are.
constexpr double CoveredShare = 0.9;
constexpr size_t ReportEvery = 3000;

/// Azimuth and polar angle of a point about the origin, the pole along +z.
std::pair<double, double> anglesOf(const Point& p)
{
    const double r = p.length();
    if (std::round(r * 100000) == 0)
        return {0, 0};
    const double theta = std::acos(std::clamp(p.z / r, -1.0, 1.0));
    const double s = std::sin(theta);
    if (std::round(s * 100000) == 0)
        return {0, p.z <= 0 ? std::numbers::pi : 0};
    const double a = std::clamp(p.x / (r * s), -1.0, 1.0), b = std::clamp(p.y / (r * s), -1.0, 1.0);
    double phi = 0;
    // Takes the inverse function whose argument is nearer 0, as both lose precision near 1 and -1.
    // The sign of the other coordinate then settles the half: (0, -1, 0) gives acos(0) = π/2, and
    // the negative y turns that into 3π/2.
    if (std::abs(b) > std::abs(a)) {
        phi = std::acos(a);
        if (p.y < 0)
            phi = TwoPi - phi;
    } else {
        phi = std::asin(b);
        if (p.x < 0)
            phi = std::numbers::pi - phi;
        if (phi < 0)
            phi += TwoPi;
    }
    return {phi, theta};
}

/// Of the triangle whose first index stands at `start`.
struct TriangleReader {
    std::span<const uint32_t> indices;
    std::span<const Vec3f> vertices;

    bool has(size_t start) const
    {
        // The loops over a mesh stop at the first false, so an index out of range ends them, as
        // does an incomplete last triple.
        return start + 2 < indices.size() && indices[start] < vertices.size() && indices[start + 1] < vertices.size() &&
               indices[start + 2] < vertices.size();
    }
    Point corner(size_t start, int k) const { return Point(vertices[indices[start + size_t(k)]]); }
};

/// Null parts when the mesh has no geometry, indices or vertices.
std::optional<TriangleReader> readerOf(const _3Mesh& mesh)
{
    const _3Geometry* geometry = mesh.getGeometry();
    if (!geometry || !geometry->getIndexBuffer() || !geometry->getVertexBuffer())
        return std::nullopt;
    TriangleReader reader{geometry->getIndexBuffer()->getElements<uint32_t>(),
                          geometry->getVertexBuffer()->getElements<Vec3f>()};
    if (reader.indices.empty() || reader.vertices.empty())
        return std::nullopt;
    return reader;
}

} // namespace

// A distance of 0.1 on the scale of normalize_dist: with m_maxDistance at 10 it is 655.
// m_maxDistance must have its value by now, so as a non-static member it has to stay declared
// ahead of m_tolerance.
Merged_mesh::Merged_mesh() : m_tolerance(uint16_t(std::min(0.1 / m_maxDistance, 1.0) * 65535)) {}

Merged_mesh::~Merged_mesh() = default;

uint16_t Merged_mesh::normalize_dist(double distance) const
{
    return uint16_t(std::min(distance / m_maxDistance, 1.0) * 65535);
}

uint16_t Merged_mesh::get_dist(const Point& a, const Point& b, const Point& c) const
{
    return normalize_dist((a.length() + b.length() + c.length()) / 3);
}

bool Merged_mesh::map_to_angles(const Point& a, const Point& b, const Point& c, GridPoint* out)
{
    auto [phiA, thetaA] = anglesOf(a);
    auto [phiB, thetaB] = anglesOf(b);
    auto [phiC, thetaC] = anglesOf(c);
    const auto unwrap = [](double& first, double& second) {
        // A gap over π means that the triangle crosses the seam at azimuth 0, so the greater angle
        // goes below zero: 6.2 and 0.1 become about -0.08 and 0.1.
        if (std::abs(first - second) > std::numbers::pi)
            (first > second ? first : second) -= TwoPi;
    };
    unwrap(phiA, phiB);
    unwrap(phiA, phiC);
    // With a and b just below 2π and c just above 0, only a has moved: b follows it.
    if (phiB - phiA > std::numbers::pi)
        phiB -= TwoPi;
    unwrap(thetaA, thetaB);
    unwrap(thetaA, thetaC);

    // Both angles share one scale, so the columns span the full turn while the polar angle, at
    // most π, reaches half of the rows.
    constexpr double perRadian = (GridSide - 1) / TwoPi;
    out[0] = {phiA * perRadian, thetaA * perRadian};
    out[1] = {phiB * perRadian, thetaB * perRadian};
    out[2] = {phiC * perRadian, thetaC * perRadian};
    const GridPoint e1 = out[1] - out[0], e2 = out[2] - out[0];
    // set_bit_mask needs its forward chain on the right, which this winding gives. (0, 0), (4, 0),
    // (0, 4) has the cross product 16 and becomes (0, 0), (0, 4), (4, 0), where the step after the
    // top corner leads right.
    if (e1.x * e2.y - e1.y * e2.x > 0)
        std::swap(out[1], out[2]);
    return !(out[0] == out[1] || out[0] == out[2] || out[1] == out[2]);
}

void Merged_mesh::set_bit_mask(const GridPoint* points, int count, std::vector<Vec2i>& cells)
{
    if (count < 3)
        return;
    const auto toCell = [](double value) {
        const int cell = int(std::round(value));
        // Columns below zero come from unwrapped azimuths and continue at the far end: -1 becomes
        // GridSide - 1.
        return cell < 0 ? cell + GridSide : std::min(cell, GridSide - 1);
    };
    const auto push = [&](int column, int row) { cells.push_back({toCell(column), toCell(row)}); };
    const auto rowOf = [&](int i) { return int(std::round(points[i].y)); };

    if (rowOf(0) == rowOf(1) && rowOf(1) == rowOf(2)) {
        const int from = int(std::round(std::min({points[0].x, points[1].x, points[2].x})));
        const int to = int(std::round(std::max({points[0].x, points[1].x, points[2].x})));
        for (int column = from; column <= to; ++column)
            push(column, rowOf(0));
        return;
    }
    int top = 0, bottom = 0;
    for (int i = 1; i < count; ++i) {
        if (points[i].y > points[top].y)
            top = i;
        if (points[i].y < points[bottom].y)
            bottom = i;
    }

    // Each chain walks down from the top along its side; its edge runs from `current` to `next`.
    struct Chain {
        // `x` is the chain's column at the lower edge of the scan row, `slope` its change per row
        // downwards.
        int step, current = -1, next, endRow;
        double x = 0, slope = 0;
    };
    int scanRow = rowOf(top);
    Chain forward{1, -1, top, scanRow}, backward{-1, -1, top, scanRow};
    const auto advance = [&](Chain& chain) {
        chain.current = chain.next;
        chain.next = (chain.current + chain.step + count) % count;
        chain.endRow = rowOf(chain.next);
        if (chain.endRow >= scanRow)
            return false;
        const GridPoint& from = points[chain.current];
        const GridPoint& to = points[chain.next];
        if (from.y != to.y) {
            chain.slope = (to.x - from.x) / (from.y - to.y);
            // On the edge from (0, 4) to (4, 0) the slope is 1, and in row 4 x starts at 0 + (4 -
            // 3.5) * 1 = 0.5.
            chain.x = from.x + (from.y - (scanRow - 0.5)) * chain.slope;
        }
        return true;
    };

    for (;;) {
        // Both chains begin with their end row at the scan row, so each takes its first edge
        // before a row is filled. Reaching the bottom corner ends the scan.
        if (scanRow <= forward.endRow) {
            if (forward.current == bottom)
                return;
            while (!advance(forward)) {
                if (forward.current == bottom)
                    return;
            }
            continue;
        }
        if (scanRow <= backward.endRow) {
            while (!advance(backward)) {
                if (backward.current == bottom)
                    return;
            }
            continue;
        }
        // The row in which an edge ends is left to the next edge, and the bottom corner's row is
        // not filled. For (0, 0), (0, 4), (4, 0), row 4 gets columns 0 to 1, row 1 gets 0 to 4,
        // and row 0 none.
        while (scanRow > forward.endRow && scanRow > backward.endRow) {
            // The max gives a thin triangle at least one cell in each row filled.
            const int from = int(std::round(backward.x)), to = std::max(from, int(std::round(forward.x)));
            for (int column = from; column <= to; ++column)
                push(column, scanRow);
            --scanRow;
            backward.x += backward.slope;
            forward.x += forward.slope;
        }
    }
}

// Has to run before project_triangles, which writes without allocating and can only lower a cell,
// so distances of the mesh projected before would remain.
void Merged_mesh::clearGrid()
{
    if (!m_grid)
        m_grid = std::make_unique<uint16_t[]>(size_t(GridSide) * GridSide);
    std::fill_n(m_grid.get(), size_t(GridSide) * GridSide, EmptyCell);
}

void Merged_mesh::project_triangles(const _3Mesh& mesh)
{
    Yx::ProgressBar::mergeToNextTask();
    const Yx::ProgressBar progress(loadString(StringId::CheckingPolygons));
    const auto reader = readerOf(mesh);
    if (!reader)
        return;
    std::vector<Vec2i> cells;
    GridPoint points[3];
    for (size_t start = 0; reader->has(start); start += 3) {
        const Point a = reader->corner(start, 0), b = reader->corner(start, 1), c = reader->corner(start, 2);
        if (!map_to_angles(a, b, c, points))
            continue;
        cells.clear();
        set_bit_mask(points, 3, cells);
        const uint16_t distance = get_dist(a, b, c);
        for (const Vec2i cell : cells) {
            uint16_t& value = m_grid[size_t(cell.y) * GridSide + size_t(cell.x)];
            value = std::min(value, distance);
        }
        if (start % ReportEvery == 0)
            Yx::ProgressBar::progress(double(start) * 100.0 / double(reader->indices.size()));
    }
}

bool Merged_mesh::is_polygon_overlapped(const GridPoint* points, int count, uint16_t distance) const
{
    std::vector<Vec2i> cells;
    set_bit_mask(points, count, cells);
    if (cells.empty())
        return false;
    size_t matching = 0;
    for (const Vec2i cell : cells) {
        const uint16_t value = m_grid[size_t(cell.y) * GridSide + size_t(cell.x)];
        // An empty cell covers nothing, whatever the distance of the triangle.
        if (value != 0 && value != EmptyCell && std::abs(int(value) - int(distance)) < int(m_tolerance))
            ++matching;
    }
    return double(matching) / double(cells.size()) > CoveredShare;
}

std::optional<Merged_mesh::Coverage> Merged_mesh::find_covered_polygons_by_mesh(const _3Mesh& mesh,
                                                                                const Mat4d<double>& toGrid) const
{
    Yx::ProgressBar::mergeToNextTask();
    const Yx::ProgressBar progress(loadString(StringId::SearchingForOverlappedPolygons));
    const auto reader = readerOf(mesh);
    if (!reader)
        return std::nullopt;
    Coverage coverage;
    const size_t triangles = reader->indices.size() / 3;
    // Filled from both ends: covered triangles from the front, free ones from the back, in reverse
    // order. With four triangles of which those at 0 and 6 are covered, it becomes 0, 6, 9, 3, and
    // the free ones start at 2.
    coverage.starts.assign(triangles, 0);
    size_t front = 0, back = triangles;
    GridPoint points[3];
    for (size_t start = 0; reader->has(start); start += 3) {
        // The grid's angles and distances are measured from the origin of the projected mesh, so
        // the corners must be brought into that frame first.
        const Point a = toGrid.transformPoint(reader->corner(start, 0));
        const Point b = toGrid.transformPoint(reader->corner(start, 1));
        const Point c = toGrid.transformPoint(reader->corner(start, 2));
        // A triangle skipped here is in neither group, so a mesh rebuilt from its free group does
        // not contain it.
        if (!map_to_angles(a, b, c, points))
            continue;
        if (is_polygon_overlapped(points, 3, get_dist(a, b, c))) {
            coverage.starts[front++] = uint32_t(start);
            ++coverage.coveredCount;
        } else {
            coverage.starts[--back] = uint32_t(start);
            ++coverage.freeCount;
        }
        if (start % ReportEvery == 0)
            Yx::ProgressBar::progress(double(start) * 100.0 / double(reader->indices.size()));
    }
    coverage.freeStart = back;
    return coverage;
}

// Gives the size of the angle's cosine: 1 for a triangle seen square-on from the origin, 0 for one
// seen edge-on. Dropping the sign makes the winding irrelevant.
double Merged_mesh::calc_angle_to_triangle(const Point& a, const Point& b, const Point& c)
{
    const Point normal = (b - a).cross(c - a).normalized();
    const Point sight = ((a + b + c) * (1.0 / 3)).normalized();
    return std::abs(normal.dot(sight));
}

// The starts must come from the mesh's present indices; a new index buffer makes them stale.
// Corners stay in the mesh's own frame, so each mesh is judged from its own origin.
double Merged_mesh::calc_avarage_angle_to_polygons(const _3Mesh& mesh, const uint32_t* starts, int count)
{
    const auto reader = readerOf(mesh);
    if (!reader)
        return 0.0;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const size_t start = starts[i];
        sum += calc_angle_to_triangle(reader->corner(start, 0), reader->corner(start, 1), reader->corner(start, 2));
    }
    // No covered triangle gives no number, and then the earlier mesh loses.
    return sum / count;
}

// The starts name the triangles that stay, not those that go. The vertex buffer is left alone, so
// the kept indices still fit. The geometry is changed in place, so a caller that must spare the
// source duplicates it first.
void Merged_mesh::remove_overlapping_triangles(_3Mesh& mesh, const uint32_t* starts, int count)
{
    _3Geometry* geometry = mesh.getGeometry();
    const auto reader = readerOf(mesh);
    if (!geometry || !reader)
        return;
    // Copied out before setIndexBuffer replaces the buffer that the reader looks into.
    std::vector<uint32_t> kept;
    kept.reserve(size_t(count) * 3);
    for (int i = 0; i < count; ++i) {
        const size_t start = starts[i];
        kept.insert(kept.end(), {reader->indices[start], reader->indices[start + 1], reader->indices[start + 2]});
    }
    geometry->setIndexBuffer(_3BufferItem::from(kept, BufferKind::SingleIndex));
    geometry->setBBox({});
}

void Merged_mesh::remove_overlapping_triangles(_3Mesh* mesh, _3Mesh* duplicate, size_t pairIndex)
{
    _3Mesh& earlierMesh = *m_merged[pairIndex].first;
    _3Mesh& earlierDuplicate = *m_merged[pairIndex].second;

    // Both coverages are found before either copy loses a triangle, so each is tested against the
    // other as it was. Transforms come from the source meshes, triangles from the copies.
    clearGrid();
    project_triangles(*duplicate);
    const auto earlierCovered = find_covered_polygons_by_mesh(earlierDuplicate, earlierMesh.calcTrafoTo(mesh));
    clearGrid();
    project_triangles(earlierDuplicate);
    const auto newCovered = find_covered_polygons_by_mesh(*duplicate, mesh->calcTrafoTo(&earlierMesh));
    if (!earlierCovered || !newCovered)
        return;

    const double earlierFacing =
        calc_avarage_angle_to_polygons(earlierDuplicate, earlierCovered->starts.data(), earlierCovered->coveredCount);
    const double newFacing =
        calc_avarage_angle_to_polygons(*duplicate, newCovered->starts.data(), newCovered->coveredCount);
    // The greater mean wins and keeps all its triangles. With 0.9 for the earlier mesh and 0.6 for
    // the new one, the new one is cut; equal means cut the earlier one.
    if (earlierFacing > newFacing)
        remove_overlapping_triangles(*duplicate, newCovered->starts.data() + newCovered->freeStart,
                                     newCovered->freeCount);
    else
        remove_overlapping_triangles(earlierDuplicate, earlierCovered->starts.data() + earlierCovered->freeStart,
                                     earlierCovered->freeCount);
}

SmartPtr<_3Mesh> Merged_mesh::createTestObject(_3Mesh& mesh, const std::vector<uint32_t>& keep,
                                               const std::vector<uint32_t>& covered)
{
    // The copy takes its triangles from the mesh's indices before the mesh loses them.
    const auto duplicate = duplicateOf(mesh);
    if (_3GeoContainer* container = duplicate->getGeoContainer(); container && mesh.getGeometry()) {
        const auto geometry = duplicateOf(*mesh.getGeometry());
        container->setGeometry(geometry);
        remove_overlapping_triangles(*duplicate, covered.data(), int(covered.size()));
        container->setAppearance(make<_3Appearance>());
        const _3BufferItem* vertices = geometry->getVertexBuffer();
        // One colour for each vertex, also for those that no triangle of the copy uses any more.
        const std::vector<Rgb8> red(vertices ? vertices->getCount() : 0, Rgb8{255, 0, 0});
        geometry->setColorBuffer(_3BufferItem::from(red));
    }
    remove_overlapping_triangles(mesh, keep.data(), int(keep.size()));
    return duplicate;
}

void Merged_mesh::insert_mesh(_3Mesh* mesh, _3Mesh* duplicate)
{
    m_merged.emplace_back(mesh, duplicate);
}

void Merged_mesh::merge_mesh(_3Mesh* mesh)
{
    if (!mesh)
        return;
    const auto duplicate = duplicateOf(*mesh);
    // Only the copy's indices are replaced, so it has a geometry of its own.
    if (duplicate->getGeoContainer() && mesh->getGeometry())
        duplicate->getGeoContainer()->setGeometry(duplicateOf(*mesh->getGeometry()));
    // The copy may shrink in each round, and the next round works with what is left. It is
    // inserted only afterwards, so it is not compared with itself.
    for (size_t i = 0; i < m_merged.size(); ++i)
        remove_overlapping_triangles(mesh, duplicate, i);
    insert_mesh(mesh, duplicate);
}

SmartPtr<_3Transform> Merged_mesh::create_mesh_node()
{
    if (m_merged.empty())
        return nullptr;
    const auto root = make<_3Transform>();
    root->addChild(m_merged.front().second);
    root->setName("Merged_mesh");
    for (size_t k = 1; k < m_merged.size(); ++k) {
        const auto placed = make<_3Transform>();
        // The root stands for the frame of the first mesh, whose copy hangs there directly; each
        // other copy needs the transform from its source mesh into that frame.
        placed->setDTrafoOut(m_merged[k].first->calcTrafoTo(m_merged.front().first));
        placed->addChild(m_merged[k].second);
        root->addChild(placed);
    }
    return root;
}

} // namespace Yx3d
