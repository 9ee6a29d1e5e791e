/*
 * Turns a selection of scan points into a textured triangle mesh. Triangulation takes place in the
 * flat grid of columns and rows, and the cells are replaced by their points in space afterwards.
 * Cells are first classified, then large full rectangles or simplified areas are set apart, and
 * the remaining candidates are inserted into a Delaunay triangulation. The faces from all sources
 * go into one index list over one list of cells, from which the buffers are filled and, if there
 * are too many triangles, reduced. The picture is made last, laid out by the same span as the
 * texture coordinates.
 */
#include "view3d/mesh/MeshCreator.h"

#include "model/AppInterface.h"
#include "view3d/Strings.h"
#include "view3d/material/_3Texture.h"
#include "view3d/mesh/_3LODMesh.h"

#include <cmath>
#include <numbers>

namespace Yx3d {
namespace {

constexpr double LodMaxEdgeLength = 0.04;

} // namespace

Vec3f pointOfCell(const Yx::SelectionEntry& selection, Vec2i cell)
{
    // The cell is given in the span and is mapped to the grid of the points first. The column that
    // `joinLastColumnToFirst` adds just behind the span depends on this mapping to reach the first
    // column again. A cell without a point yields the origin.
    const size_t index = selection.getPoints()->hitTest(selection.cellOfSpan(cell));
    return index == Yx::PtDataScan::NoPoint ? Vec3f() : selection.getScanPt(index).position;
}

void MeshCreator::setMinAngle(double radians)
{
    // The cosine of the complement is the sine of the angle: for 30 degrees it is 0.5.
    // `isBadTriangle` compares it with the cosine between normal and line of sight, which is the
    // sine of the angle between the triangle's plane and that line.
    m_minAngle = radians;
    m_minAngleSine = std::cos(std::numbers::pi / 2 - radians);
}

void MeshCreator::setMinEdgeLength(double length)
{
    m_minEdgeLength = length;
    // The square is kept beside the length so that edges can be compared without taking a root.
    m_minEdgeLength2 = length * length;
}

Result MeshCreator::createMesh(const Yx::PtReference* reference)
{
    const auto selection = reference ? reference->getSelectionData() : nullptr;
    if (!selection || !selection->getPoints() || !selection->isAvailable())
        return Result::Missing;
    // Across the seam the cells are taken in the order of the span, so that the triangulation has the two sides
    // next to each other and not a grid's width apart.
    const Rect bounds = selection->getSpan();
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return Result::Missing;

    // Every cell starts as a candidate, and `classifyCells` marks just the exceptions.
    Yx::TwoBitArray grid(bounds, Candidate);
    int64_t validPoints = classifyCells(*selection, grid);
    if (validPoints < 3)
        return Result::Missing;

    std::vector<SubArea> subAreas;
    // The count is lowered by what the simplification returns, because it later tells how many
    // points are still to be inserted.
    if (m_simplification)
        validPoints -= simplify(selection, grid, subAreas);

    Yx::ProgressBar::mergeToNextTask();
    const Yx::ProgressBar progress(loadString(StringId::Triangulating));
    Yx::ProgressBar::setTotalNum(0);

    // The search takes inclusive edges: a span from 0 to 100 is passed on as 0 to 99.
    const Rect inclusive{bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1};
    // A rectangle must reach a twentieth of the span along each side: in a span of 200 by 60
    // cells, 10 by 3. Small spans ask for at least one cell.
    const int minWidth = std::max(bounds.width() / 20, 1), minHeight = std::max(bounds.height() / 20, 1);
    std::vector<Rect> rectangles;
    // Rectangles and simplified areas are alternatives: once the simplification has found areas,
    // no rectangles are looked for.
    if (subAreas.empty())
        extractRectangles(grid, inclusive, minWidth, minHeight, rectangles);

    Vec2i a, b, c;
    triangle_enclosing(*selection, 2.0, a, b, c);
    Yx::Delaunay delaunay;
    // The enclosing triangle comes before everything else, since each later point has to fall
    // inside it. Rectangles and areas are added before the single points.
    delaunay.begin(a, b, c);
    for (const Rect& rect : rectangles)
        delaunay.addRectangle(rect);
    for (const SubArea& area : subAreas)
        delaunay.addRectangle(area.rect());

    // Cells inside a rectangle are not inserted one by one, so they are taken off the number that
    // the progress is measured against.
    int64_t rectangleTriangles = 0, interiorCells = 0;
    getTriangleCntInRectangles(rectangles, rectangleTriangles, interiorCells);
    insertCandidates(delaunay, grid, validPoints - interiorCells);
    delaunay.end();

    if (!extractMesh(delaunay, *selection, rectangles, subAreas, bounds))
        return Result::NoTriangles;
    createTexture(*selection);
    return Result::Ok;
}

int MeshCreator::classifyCells(const Yx::SelectionEntry& selection, Yx::TwoBitArray& grid) const
{
    const Rect bounds = selection.getSpan();
    const Yx::PointSet& points = *selection.getPoints();
    int valid = 0;
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        for (int x = bounds.left; x < bounds.right; ++x) {
            const Vec2i cell = selection.cellOfSpan({x, y});
            // Being selected is tested first, so a cell outside the selection counts as not
            // selected even if it also has no point.
            if (!selection.isSelected(cell))
                grid.set(x, y, NotSelected);
            else if (points.hitTest(cell) == Yx::PtDataScan::NoPoint)
                grid.set(x, y, NoVertex);
            else
                ++valid;
        }
    }
    return valid;
}

void MeshCreator::insertCandidates(Yx::Delaunay& delaunay, const Yx::TwoBitArray& grid, int64_t expected) const
{
    // In alternating directions, so that each point lands next to the one before.
    const Rect bounds = grid.getRect();
    // Progress is reported about a hundred times: for 2500 points after each 25. Below 100 points
    // the step is 0, and the test for it comes before the remainder, which would otherwise divide
    // by zero.
    const int64_t step = expected / 100;
    int64_t inserted = 0;
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        const bool leftToRight = (y - bounds.top) % 2 == 0;
        for (int i = 0; i < bounds.width(); ++i) {
            // In a span from 0 to 5, the second row runs from column 4 down to 0, beginning right
            // below the end of the first.
            const int x = leftToRight ? bounds.left + i : bounds.right - 1 - i;
            if (grid.get(x, y) != Candidate)
                continue;
            delaunay.addVertex({x, y});
            ++inserted;
            if (step == 0 || inserted % step == 0)
                Yx::ProgressBar::progress(double(inserted) * 100.0 / double(std::max<int64_t>(expected, 1)));
        }
    }
}

void MeshCreator::triangle_enclosing(const Yx::SelectionEntry& selection, double factor, Vec2i& a, Vec2i& b, Vec2i& c)
{
    const Rect bounds = selection.getSpan();
    // The triangle is equilateral, and the circle of radius `r` around the middle of the span just
    // fits inside it. That radius is `factor` times half the diagonal, so with 2 all cells lie
    // well within. For columns 0 to 6 and rows 0 to 8 the middle is (3, 4), half the diagonal 5
    // and `r` 10, which gives the corners (20, -6), (3, 24) and (-14, -6).
    const double xMin = bounds.left, xMax = bounds.right - 1, yMin = bounds.top, yMax = bounds.bottom - 1;
    const double cx = (xMin + xMax) * 0.5, cy = (yMin + yMax) * 0.5;
    double r = factor * std::sqrt((xMax - cx) * (xMax - cx) + (yMax - cy) * (yMax - cy));
    // A span of a single cell has no diagonal; without this the triangle would shrink to a point.
    if (r == 0)
        r = factor;
    const double s = r * 1.73205080757;
    a = {int(cx + s), int(cy - r)};
    b = {int(cx), int(cy + 2 * r)};
    c = {int(cx - s), int(cy - r)};
}

bool MeshCreator::extractMesh(Yx::Delaunay& delaunay, const Yx::SelectionEntry& selection,
                              const std::vector<Rect>& rectangles, const std::vector<SubArea>& subAreas,
                              const Rect& bounds)
{
    int64_t rectangleTriangles = 0, interiorCells = 0;
    getTriangleCntInRectangles(rectangles, rectangleTriangles, interiorCells);
    const int64_t subAreaTriangles = getMaxTriangleCntInSubAreas(subAreas);
    // The areas are taken out before the faces are extracted, because `triangulateSubAreas`
    // supplies their triangles further down.
    removeSubAreas(delaunay, subAreas);

    std::vector<uint32_t> indices;
    std::vector<Vec2i> cells;
    indices.reserve(size_t(3 * (int64_t(delaunay.getTriangleCount()) + subAreaTriangles + rectangleTriangles)));
    cells.reserve(delaunay.getVertexCount() + size_t(interiorCells));
    // The counter starts at 0 together with the empty list and must grow with each cell appended,
    // so that a vertex index is also the position of its cell.
    VertexOutput vertices{std::back_inserter(cells), 0};
    delaunay.extractFaces(std::back_inserter(indices), vertices);
    if (rectangleTriangles != 0)
        triangulateRectangles(delaunay, rectangles, bounds, std::back_inserter(indices), vertices);
    if (subAreaTriangles != 0)
        triangulateSubAreas(delaunay, subAreas, std::back_inserter(indices), vertices);
    // This comes after the other sources, since it looks for the vertices of both border columns
    // among all cells gathered so far.
    if (closesTheCircle(selection, bounds))
        joinLastColumnToFirst(bounds, cells, std::back_inserter(indices), vertices);
    if (indices.empty() || !fillIndexBuffer(indices, cells, selection))
        return false;
    fillVertexBuffers(cells, selection, bounds);
    reduceLevelOfDetail(bounds);
    return true;
}

bool MeshCreator::closesTheCircle(const Yx::SelectionEntry& selection, const Rect& bounds)
{
    const Yx::PointSet& points = *selection.getPoints();
    // The span must cover all columns of the grid, from the first on.
    if (bounds.left != 0 || bounds.right != points.sizeCols() || bounds.width() < 3)
        return false;
    // Within half a column of a whole turn, the gap from the last column to the first is a column like any other.
    const double step = std::abs(points.getAngleIncrementH());
    // With a step of 0.01, 628 columns make 6.28, which misses a whole turn by 0.0032 and closes;
    // 627 columns miss it by 0.0132, more than half a step, and stay open. An increment of 0 never
    // closes.
    return step > 0 && std::abs(step * bounds.width() - 2 * std::numbers::pi) <= step / 2;
}

void MeshCreator::joinLastColumnToFirst(const Rect& bounds, const std::vector<Vec2i>& cells, IndexOutput indices,
                                        VertexOutput& vertices)
{
    // The vertices of the two columns, row by row, wherever they came from: the triangulation or the rectangles.
    const int last = bounds.right - 1;
    // An entry of -1 says that the row has no vertex in that column.
    std::vector<int> lastColumn(size_t(bounds.height()), -1), firstColumn(lastColumn);
    // This loop must be over before `firstAgainAt` is used, because that appends to the very list
    // that is read here.
    for (size_t index = 0; index < cells.size(); ++index) {
        const Vec2i cell = cells[index];
        auto& column = cell.x == last ? lastColumn : firstColumn;
        // If a cell occurs twice, its first vertex is kept.
        if ((cell.x == last || cell.x == bounds.left) && column[size_t(cell.y - bounds.top)] == -1)
            column[size_t(cell.y - bounds.top)] = int(index);
    }
    // The first column gets a second set of vertices, placed one column behind the last. With the
    // old ones, the texture coordinate would run back from 1 to 0 within one column and squeeze
    // the whole picture into it. A vertex is made when first needed and then shared by the quads
    // above and below it.
    std::vector<int> firstAgain(firstColumn.size(), -1);
    const auto firstAgainAt = [&](int row) {
        int& index = firstAgain[size_t(row)];
        if (index == -1) {
            *vertices.cells++ = Vec2i{bounds.right, bounds.top + row};
            index = int(vertices.next++);
        }
        return index;
    };
    for (int row = 0; row + 1 < bounds.height(); ++row) {
        // The four corners go round the quad: last column, first column, then the next row of the
        // first and of the last.
        const bool present[] = {lastColumn[size_t(row)] != -1, firstColumn[size_t(row)] != -1,
                                firstColumn[size_t(row) + 1] != -1, lastColumn[size_t(row) + 1] != -1};
        // A cell without a point leaves the triangle of the other three; with two gone there is none.
        if (std::ranges::count(present, false) > 1)
            continue;
        // The quad that the last column and the first one, a turn later, bound, turned as those of the grid are.
        const int corners[] = {lastColumn[size_t(row)], present[1] ? firstAgainAt(row) : -1,
                               present[2] ? firstAgainAt(row + 1) : -1, lastColumn[size_t(row) + 1]};
        // A full quad is cut along the diagonal from corner 0 to corner 2, so both triangles turn
        // the same way.
        if (std::ranges::count(present, false) == 0) {
            for (const int corner : {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]})
                *indices++ = uint32_t(corner);
            continue;
        }
        // Skipping the missing corner keeps the order of the other three, and with it the way the
        // triangle turns.
        for (const int corner : corners) {
            if (corner != -1)
                *indices++ = uint32_t(corner);
        }
    }
}

bool MeshCreator::fillIndexBuffer(const std::vector<uint32_t>& indices, const std::vector<Vec2i>& cells,
                                  const Yx::SelectionEntry& selection)
{
    if (!m_polygonRemoval) {
        m_indices = _3BufferItem::from(indices, BufferKind::SingleIndex);
        return true;
    }
    std::vector<uint32_t> kept;
    kept.reserve(indices.size());
    // Triangles are judged by their points in space, not by their cells, because neighbours in the
    // grid can lie far apart in depth. Cells that lose all their triangles stay in the list, so
    // the remaining indices stay valid.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const Vec3f a = pointOfCell(selection, cells[indices[i]]), b = pointOfCell(selection, cells[indices[i + 1]]),
                    c = pointOfCell(selection, cells[indices[i + 2]]);
        if (!isBadTriangle(a, b, c))
            kept.insert(kept.end(), {indices[i], indices[i + 1], indices[i + 2]});
    }
    // With nothing kept, the caller reports that there are no triangles.
    if (kept.empty())
        return false;
    m_indices = _3BufferItem::from(kept, BufferKind::SingleIndex);
    return true;
}

void MeshCreator::fillVertexBuffers(const std::vector<Vec2i>& cells, const Yx::SelectionEntry& selection,
                                    const Rect& bounds)
{
    std::vector<Vec3f> positions;
    std::vector<Vec2f> texCoords;
    positions.reserve(cells.size());
    texCoords.reserve(cells.size());
    // A selection one cell wide or high has all its cells at 0 along that side.
    const double perColumn = bounds.width() > 1 ? 1.0 / double(bounds.width() - 1) : 0.0;
    // The divisor is one less than the number of rows, so that the outermost rows get exactly 0
    // and 1. With rows 0 to 4, row 4 has 0 and row 0 has 1, which fits the picture, whose first
    // row is the bottom one.
    const double perRow = bounds.height() > 1 ? 1.0 / double(bounds.height() - 1) : 0.0;
    for (const Vec2i cell : cells) {
        positions.push_back(pointOfCell(selection, cell));
        texCoords.push_back(
            {float(double(cell.x - bounds.left) * perColumn), float(double(bounds.bottom - cell.y - 1) * perRow)});
    }
    m_vertices = _3BufferItem::from(positions);
    m_texCoords = _3BufferItem::from(texCoords);
}

void MeshCreator::reduceLevelOfDetail(const Rect& bounds)
{
    // The number of triangles allowed grows with the cells of the span. For 100 by 50 cells and a
    // ratio of 0.5 it is 2500, so of 9000 triangles 6500 are surplus. The product is formed in
    // floating point, where large spans do not overflow.
    const auto target =
        int64_t(std::llround(double(bounds.width()) * m_triangleToSelectionRatio * double(bounds.height())));
    const int64_t surplus = int64_t(m_indices->getCount() / 3) - target;
    if (surplus <= 0)
        return;
    const auto lod = make<_3LODMesh>();
    lod->setMesh(m_indices, m_vertices);
    lod->setTexCoords(m_texCoords);
    lod->setMaxEdgeLength(LodMaxEdgeLength);
    // The count is capped, as it is passed on as an `int`.
    lod->removeTriangles(int(std::min<int64_t>(surplus, INT32_MAX)));
    lod->buildBuffers();
    if (lod->getIndexBuffer())
        m_indices = lod->getIndexBuffer();
    if (lod->getVertexBuffer())
        m_vertices = lod->getVertexBuffer();
    if (lod->getTexCoordBuffer())
        m_texCoords = lod->getTexCoordBuffer();
}

bool MeshCreator::isBadTriangle(const Vec3f& a, const Vec3f& b, const Vec3f& c) const
{
    const Vec3f normal = (b - a).cross(c - a).normalized();
    // The sum of the corners points the same way as their mean, so it gives the direction from the
    // origin to the middle of the triangle.
    const Vec3f sight = (a + b + c).normalized();
    // A triangle that faces the origin squarely enough is kept, whatever its size. With a minimum
    // angle of 30 degrees the limit is 0.5, so a value of 0.2, about 12 degrees, goes on to the
    // test of the edges.
    if (std::abs(normal.dot(sight)) >= float(m_minAngleSine))
        return false;
    // A slanted triangle is bad only if one of its edges is longer than the minimum; small ones
    // are kept, so that fine detail does not turn into holes.
    const auto longerThanMinimal = [this](const Vec3f& edge) {
        return double(edge.squaredLength()) > m_minEdgeLength2;
    };
    return longerThanMinimal(b - a) || longerThanMinimal(c - a) || longerThanMinimal(b - c);
}

void MeshCreator::createTexture(const Yx::SelectionEntry& selection)
{
    const Rect bounds = selection.getSpan();
    const Yx::PointSet& points = *selection.getPoints();
    const Yx::MapColor& colors = *points.getMapColor();
    const uint8_t emptyGrey = colors.getGrey(0);
    const Rgba8 empty{emptyGrey, emptyGrey, emptyGrey, 0};

    const auto image = make<Yx::Image>(bounds.width(), bounds.height(), Yx::ImageFormat::ColorAlpha);
    Rgba8* pixels = image->getImageData();
    bool coloured = false;
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        // The bottom row of the selection comes first.
        Rgba8* row = pixels + size_t(bounds.bottom - y - 1) * size_t(bounds.width());
        for (int x = bounds.left; x < bounds.right; ++x) {
            // The selection is not asked here: a cell that has a point but is not selected still
            // gets its colour in the picture.
            const size_t index = points.hitTest(selection.cellOfSpan({x, y}));
            Rgba8& pixel = row[x - bounds.left];
            if (index == Yx::PtDataScan::NoPoint) {
                pixel = empty;
                continue;
            }
            const Yx::ScanPt point = points.getScanPt(index);
            if (point.hasColor) {
                pixel = {point.color.r, point.color.g, point.color.b, 1};
                coloured = true;
            } else {
                const uint8_t grey = colors.getGrey(point.getIntensity());
                pixel = {grey, grey, grey, 255};
            }
        }
    }
    // The format can be settled only now, since one coloured point is enough to make the whole
    // picture a coloured one.
    image->setFormat(coloured ? Yx::ImageFormat::Color : Yx::ImageFormat::Grey);
    const auto texture = make<_3Texture>();
    texture->setImage(image);
    m_texture = texture;
    m_textureImage = image;
}

} // namespace Yx3d
