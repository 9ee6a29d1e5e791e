/*
 * Builds meshes from synthetic grid scans and checks their faces, texture and failure results. A
 * test describes a scan by a function from column and row to a point, or to none, passes a
 * reference to it to `createMesh` and reads the buffers back from the creator. The main check maps
 * the vertices back to grid cells through their texture coordinates, where faces that overlap or
 * leave a gap show up as a wrong area. The search for rectangles and the simplification are also
 * called directly on a grid of cell states.
 */
#include "view3d/mesh/MeshCreator.h"
#include "geometry/OOBBox.h"
#include "view3d/mesh/GridScan.h"
#include "view3d/mesh/MeshFixture.h"

#include <random>

namespace Yx3d {
namespace {

using Cell = std::optional<Yx::ScanPt>;

/// Twice the area of the convex hull of the points.
double hullArea(std::vector<SVec2d<double>> points)
{
    // Builds the hull as two chains over the points sorted by x, then by y: the first pass gives
    // the lower chain, and the second, over the reversed points, the upper one. At least one point
    // is needed, as each pass ends by dropping its last.
    std::ranges::sort(points, [](auto a, auto b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    const auto cross = [](auto o, auto a, auto b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<SVec2d<double>> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = hull.size();
        for (const auto p : points) {
            // Drops the previous point if it makes no left turn. The tolerance also removes points
            // on a straight edge and duplicates. `start` keeps the second pass from taking points
            // of the first.
            while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 1e-9)
                hull.pop_back();
            hull.push_back(p);
        }
        // The last point of a chain is the first of the next, so it would otherwise be in the hull
        // twice.
        hull.pop_back();
        std::ranges::reverse(points);
    }
    double area = 0;
    // The shoelace sum, which is positive because the hull runs counter-clockwise. A square of 9 x
    // 9 cells gives 162, twice its area, to match the doubled face areas it is compared with.
    for (size_t i = 0; i < hull.size(); ++i)
        area += hull[i].x * hull[(i + 1) % hull.size()].y - hull[(i + 1) % hull.size()].x * hull[i].y;
    return area;
}

class MeshCreation : public ModelTest {
protected:
    // The scan is put into the model before it is returned.
    SmartPtr<Yx::PtSetObject> scanOf(int columns, int rows, GridScan::Shape shape)
    {
        auto scan = loadedGridScan(columns, rows, std::move(shape));
        add(scan);
        return scan;
    }

    /// Without a level of detail, so that the texture coordinates give back the grid cells.
    static SmartPtr<MeshCreator> creatorWithoutLod()
    {
        const auto creator = make<MeshCreator>();
        creator->setTriangleToSelectionRatio(10);
        return creator;
    }

    /// The faces in grid cells must not overlap and must leave no hole within the hull of their vertices.
    static void expectOneLayer(const MeshCreator& creator, Vec2i gridSize)
    {
        const auto indices = contentsOf<uint32_t>(creator.getIndexBuffer());
        const auto uv = contentsOf<Vec2f>(creator.getTextureCoords());
        // Undoes the scaling of the texture coordinates. With 60 columns, u = 2 / 59 gives column
        // 2, and rounding takes away the float error. As v is 1 at the top row, y counts the rows
        // from the bottom.
        const auto cellOf = [&](uint32_t i) {
            return SVec2d<double>(std::round(uv[i].x * (gridSize.x - 1)), std::round(uv[i].y * (gridSize.y - 1)));
        };
        const MeshCheck check = checkSurface(indices);
        EXPECT_TRUE(check.consistent) << "an edge runs the same way in two faces";
        double area = 0;
        std::vector<SVec2d<double>> used;
        for (size_t i = 0; i < indices.size(); i += 3) {
            const auto a = cellOf(indices[i]), b = cellOf(indices[i + 1]), c = cellOf(indices[i + 2]);
            // Twice the signed area of the face in cells. It is negative for a clockwise face,
            // which is how each face must turn here; zero would mean three cells in a line.
            const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            EXPECT_LT(twice, 0) << "face " << i / 3 << " turns the other way or is flat";
            area -= twice;
            used.insert(used.end(), {a, b, c});
        }
        // Since all faces turn the same way, their areas cannot cancel: an overlap makes the sum
        // too large, and a gap makes it too small. The hull takes in only vertices that faces use,
        // so points left out of the mesh do not count.
        EXPECT_NEAR(area, hullArea(used), 1e-6) << "faces overlap or leave a gap";
    }
};

TEST_F(MeshCreation, AFlatScanBecomesARegularGridWithItsTexture)
{
    // Each row has its own intensity, so that the texture shows which row comes first.
    const auto scan = scanOf(10, 10, [](int column, int row) -> Cell {
        return Yx::ScanPt::withIntensity(Vec3f(column * 0.1f, 1, -row * 0.1f), uint16_t(400 * row));
    });
    const auto creator = make<MeshCreator>();
    ASSERT_EQ(creator->createMesh(referenceTo(*scan)), Result::Ok);

    EXPECT_EQ(creator->getVertexBuffer()->getCount(), 100u);
    EXPECT_EQ(creator->getIndexBuffer()->getCount(), 3u * 162u) << "2 x 9 x 9, none of them short enough to go";
    EXPECT_EQ(creator->getColorBuffer(), nullptr);
    ASSERT_TRUE(creator->getTexture() && creator->getTextureImage());
    const Yx::Image& image = *creator->getTextureImage();
    EXPECT_EQ(image.getSize(), Vec2i(10, 10));
    const auto& colors = *scan->getPointSet()->getMapColor();
    // Image rows run upwards while scan rows run downwards, so image row 0 shows scan row 9, with
    // intensity 3600.
    EXPECT_EQ(image.row(0)[0].r, colors.getGrey(400 * 9)) << "the bottom row first";
    EXPECT_EQ(image.row(9)[0].r, colors.getGrey(0));
    EXPECT_EQ(image.getFormat(), Yx::ImageFormat::Grey);

    const auto vertices = contentsOf<Vec3f>(creator->getVertexBuffer());
    const auto uv = contentsOf<Vec2f>(creator->getTextureCoords());
    for (size_t i = 0; i < vertices.size(); ++i) {
        // The wall spans 0.9 in x and z. Column 9 lies at x = 0.9 and gets u = 1; row 9 lies at z
        // = -0.9 and gets v = 0.
        EXPECT_NEAR(uv[i].x, vertices[i].x / 0.9f, 1e-5f);
        EXPECT_NEAR(uv[i].y, 1 + vertices[i].z / 0.9f, 1e-5f) << "v is 1 at the top row";
    }
}

TEST_F(MeshCreation, CellsWithoutPointsTakeTheEmptyColourAndColouredPointsTheirOwn)
{
    const auto scan = scanOf(4, 4, [](int column, int row) -> Cell {
        if (column == 1 && row == 1)
            return {};
        return Yx::ScanPt::withColor(Vec3f(column * 0.1f, 1, -row * 0.1f), {10, 20, 30});
    });
    const auto creator = make<MeshCreator>();
    ASSERT_EQ(creator->createMesh(referenceTo(*scan)), Result::Ok);
    const Yx::Image& image = *creator->getTextureImage();
    EXPECT_EQ(image.getFormat(), Yx::ImageFormat::Color);
    // A cell without a point is filled with the grey of intensity 0. Its alpha of 0 tells it from
    // cells with a point, which have alpha 1.
    const uint8_t empty = scan->getPointSet()->getMapColor()->getGrey(0);
    EXPECT_EQ(image.row(2)[1], (Rgba8{empty, empty, empty, 0})) << "row 1 from the top is row 2 from the bottom";
    EXPECT_EQ(image.row(0)[0], (Rgba8{10, 20, 30, 1}));
}

TEST_F(MeshCreation, UnusableInputBuildsNothing)
{
    const auto full = scanOf(5, 5, flatWall(0.1));
    // Two points cannot span a face, so this counts as missing input. The five points of `line`
    // are enough in number, and the failure shows only when no triangle comes out.
    const auto twoPoints = scanOf(
        5, 5, [](int column, int row) -> Cell { return row == 0 && column < 2 ? flatWall(0.1)(column, row) : Cell(); });
    const auto line =
        scanOf(5, 5, [](int column, int row) -> Cell { return row == 2 ? flatWall(0.1)(column, row) : Cell(); });
    // Seen edge-on from the scanner: every face grazes, and its edges are long.
    const auto grazing = scanOf(6, 6, [](int column, int row) -> Cell {
        // Neighbouring columns lie 1 m apart almost along the line of sight, far beyond the edge
        // length of 0.2 set below.
        return Yx::ScanPt::withIntensity(Vec3f(5.0f + column, 0.001f * float(row), 0.01f * float(row)), 100);
    });

    struct Case {
        const char* what;
        SmartPtr<Yx::PtReference> reference;
        Result expected;
        bool removal;
    };
    // The last rectangle has the same left and right edge. As the right edge is exclusive, it
    // holds no column, although the scan behind it is full.
    const Case cases[] = {
        {"no reference", nullptr, Result::Missing, false},
        {"no selection", make<Yx::PtReference>(), Result::Missing, false},
        {"two valid points", referenceTo(*twoPoints), Result::Missing, false},
        {"collinear points", referenceTo(*line), Result::NoTriangles, false},
        {"every face removed", referenceTo(*grazing), Result::NoTriangles, true},
        {"an empty rectangle", referenceTo(*full, Rect{2, 2, 2, 4}), Result::Missing, false},
    };
    for (const Case& c : cases) {
        const auto creator = make<MeshCreator>();
        creator->polygonRemoval(c.removal);
        creator->setMinAngle(toRadians(10.0));
        creator->setMinEdgeLength(0.2);
        EXPECT_EQ(creator->createMesh(c.reference), c.expected) << c.what;
        // A failure must leave no partial result, also when it comes late, as where faces were
        // built and then all removed.
        EXPECT_FALSE(creator->getIndexBuffer() || creator->getTexture() || creator->getVertexBuffer()) << c.what;
    }
}

// The setters do not store each value as given: a smallest sub-area size of 1 reads back as 3, and
// an extent of 0.01 as 0.02. Code that reads a value and sets it again can therefore change it.
TEST_F(MeshCreation, ParametersKeepTheirDerivedForms)
{
    const auto creator = make<MeshCreator>();
    EXPECT_NEAR(creator->getMinAngleSine(), 0.8939966636005555, 1e-15) << "what an angle of 90 radians gives";
    creator->setMinSubAreaSize(1);
    EXPECT_EQ(creator->getMinSubAreaSize(), 3);
    creator->setMaxOBBextent(0.01);
    EXPECT_DOUBLE_EQ(creator->getMaxOBBextent(), 0.02);
    // Setting the angle, in radians, also renews the sine derived from it.
    creator->setMinAngle(std::numbers::pi / 2);
    EXPECT_NEAR(creator->getMinAngleSine(), 1.0, 1e-15);
}

TEST_F(MeshCreation, ARaggedCurvedSelectionIsCoveredOnce)
{
    // The generator has a fixed seed, and its sequence is laid down by the C++ standard, so the
    // gaps are the same in each run.
    std::mt19937 random(11);
    std::vector<bool> gaps(60 * 40);
    for (size_t i = 0; i < gaps.size(); ++i)
        gaps[i] = random() % 4 == 0;
    // Large gapless blocks in one corner become grids, the rest is triangulated.
    const auto scan = scanOf(60, 40, [&](int column, int row) -> Cell {
        // About a quarter of the cells are empty, except in the block of 25 columns and 20 rows,
        // which stays whole. The mesh thus has to join both kinds of area.
        if (gaps[size_t(row * 60 + column)] && !(column < 25 && row < 20))
            return {};
        const float angle = float(column) * 0.01f;
        return Yx::ScanPt::withIntensity(Vec3f(2 * std::sin(angle), 2 * std::cos(angle), -row * 0.01f), 500);
    });
    const auto creator = creatorWithoutLod();
    ASSERT_EQ(creator->createMesh(referenceTo(*scan)), Result::Ok);
    expectOneLayer(*creator, {60, 40});
}

TEST_F(MeshCreation, AWallBesideRoughGroundIsSimplifiedWithoutCracks)
{
    std::mt19937 random(2);
    // The standard does not fix how a distribution turns random numbers into values, so the
    // heights can differ between libraries. The checks below rest only on their range.
    std::uniform_real_distribution<float> rough(-0.05f, 0.05f);
    std::vector<float> heights(64 * 48);
    for (float& height : heights)
        height = rough(random);
    const auto scan = scanOf(64, 48, [&](int column, int row) -> Cell {
        const float x = column * 0.05f;
        // The upper 24 rows stand upright at y = 3, from z = 1.5 down to 0.35. The lower rows run
        // towards the scanner at heights within 0.05 of zero.
        if (row < 24)
            return Yx::ScanPt::withIntensity(Vec3f(x, 3, 1.5f - row * 0.05f), 800);
        return Yx::ScanPt::withIntensity(Vec3f(x, 3 - (row - 24) * 0.05f, heights[size_t(row * 64 + column)]), 800);
    });
    const auto creator = creatorWithoutLod();
    creator->simplification(true);
    creator->setMaxOBBextent(0.005);
    ASSERT_EQ(creator->createMesh(referenceTo(*scan)), Result::Ok);
    // Large faces on the wall meet small ones on the ground. A vertex used on only one side of
    // that border would leave a gap or an overlap here.
    expectOneLayer(*creator, {64, 48});
    const auto indices = contentsOf<uint32_t>(creator->getIndexBuffer());
    const auto vertices = contentsOf<Vec3f>(creator->getVertexBuffer());
    size_t onTheWall = 0;
    for (size_t i = 0; i < indices.size(); i += 3) {
        // The limit of 0.3 lies between the lowest wall row at 0.35 and the highest ground at
        // 0.05. Faces that join wall and ground have a corner below it and are not counted.
        const auto isWall = [&](size_t k) { return vertices[indices[i + k]].z > 0.3f; };
        onTheWall += isWall(0) && isWall(1) && isWall(2);
    }
    EXPECT_LT(onTheWall, 300u) << "of " << 2 * 63 * 23 << " without simplification";
}

TEST_F(MeshCreation, AFlatSelectionIsOneSubAreaWithEveryVertexOnItsPlane)
{
    const auto scan = scanOf(12, 9, flatWall(0.02));
    const auto reference = referenceTo(*scan);
    const auto creator = creatorWithoutLod();
    creator->simplification(true);
    creator->setMaxOBBextent(0.001);

    // The direct call needs a grid of its own that covers the selection, with each cell still a
    // candidate.
    Yx::TwoBitArray grid(reference->getSelectionData()->getRect(), MeshCreator::Candidate);
    std::vector<MeshCreator::SubArea> subAreas;
    // The result counts the cells inside the border of the 12 x 9 grid: 10 x 7 = 70. The rectangle
    // of the sub-area names its last column and row, 11 and 8, whereas a selection rectangle ends
    // one beyond them.
    EXPECT_EQ(creator->simplify(reference->getSelectionData(), grid, subAreas), 10 * 7);
    ASSERT_EQ(subAreas.size(), 1u);
    EXPECT_EQ(subAreas[0].rect(), (Rect{0, 0, 11, 8}));

    ASSERT_EQ(creator->createMesh(reference), Result::Ok);
    for (const Vec3f& vertex : contentsOf<Vec3f>(creator->getVertexBuffer()))
        EXPECT_FLOAT_EQ(vertex.y, 1.0f);
    EXPECT_LT(creator->getIndexBuffer()->getCount() / 3, 2u * 11u * 8u);
    expectOneLayer(*creator, {12, 9});
}

TEST_F(MeshCreation, TriangleRemovalDropsOnlyTheFacesThatBridgeADepthStep)
{
    // The left half lies 1 m nearer than the right: the faces across the step are seen edge-on.
    const auto scan = scanOf(10, 6, [](int column, int row) -> Cell {
        // Scaling x and z by the distance keeps each point on its line of sight, as a real step in
        // depth would. Neighbours within a half lie 0.04 or 0.06 m apart, those across the step
        // more than 1 m.
        const float distance = column < 5 ? 2.0f : 3.0f;
        const float x = (column - 4.5f) * 0.02f, z = -row * 0.02f;
        return Yx::ScanPt::withIntensity(Vec3f(x * distance, distance, z * distance), 300);
    });
    const auto creator = creatorWithoutLod();
    creator->polygonRemoval(true);
    creator->setMinAngle(toRadians(10.0));
    creator->setMinEdgeLength(0.2);
    ASSERT_EQ(creator->createMesh(referenceTo(*scan)), Result::Ok);

    const auto indices = contentsOf<uint32_t>(creator->getIndexBuffer());
    const auto vertices = contentsOf<Vec3f>(creator->getVertexBuffer());
    // Each half has 5 x 6 points and so 4 x 5 squares of two faces. The whole grid would have 90
    // faces; the 10 between columns 4 and 5 must go, which leaves 80.
    EXPECT_EQ(indices.size() / 3, size_t(2 * (4 * 5) + 2 * (4 * 5))) << "both halves whole, nothing between";
    for (size_t i = 0; i < indices.size(); i += 3) {
        // Every point has y exactly 2 or 3, so exact comparison is enough to find a face that
        // joins the halves.
        const float y0 = vertices[indices[i]].y;
        EXPECT_EQ(vertices[indices[i + 1]].y, y0);
        EXPECT_EQ(vertices[indices[i + 2]].y, y0);
    }
}

/// Whether a ray from the origin along `direction` meets one of the faces.
bool meetsAFace(const MeshCreator& creator, const Vec3f& direction)
{
    const auto vertices = contentsOf<Vec3f>(creator.getVertexBuffer());
    const auto indices = contentsOf<uint32_t>(creator.getIndexBuffer());
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const Vec3f a = vertices[indices[i]], ab = vertices[indices[i + 1]] - a, ac = vertices[indices[i + 2]] - a;
        // The ray meets the plane of the face where s·ab + t·ac = r·direction − a, inside where s, t ≥ 0 and s + t ≤ 1.
        const Vec3f across = direction.cross(ac);
        // Close to zero when the ray runs parallel to the face or the face has no area. Such a
        // face is skipped before anything is divided by the determinant.
        const float determinant = ab.dot(across);
        if (std::abs(determinant) < 1e-9f)
            continue;
        const Vec3f toOrigin = -a;
        const float s = toOrigin.dot(across) / determinant;
        const Vec3f up = toOrigin.cross(ab);
        const float t = direction.dot(up) / determinant;
        const float r = ac.dot(up) / determinant;
        // The bounds include the edges, so a ray through an edge shared by two faces counts as a
        // hit. Faces behind the origin have r < 0 and do not count.
        if (s >= 0 && t >= 0 && s + t <= 1 && r > 0)
            return true;
    }
    return false;
}

TEST_F(MeshCreation, AScanAllAroundIsClosedWhereItsLastColumnMeetsItsFirst)
{
    // The wall of a round room 2 m about the scanner, whose columns turn clockwise as a scanner's do.
    constexpr int Columns = 24, Rows = 5;
    // A full turn has 24 column gaps with the one that closes it, so 2 x 24 x 4 = 192 faces. Half
    // a turn has 23, so 184.
    struct Case {
        double turn; ///< Of all the columns.
        size_t faces;
    };
    for (const Case c : {Case{2 * std::numbers::pi, 2 * Columns * (Rows - 1)},
                         Case{std::numbers::pi, 2 * (Columns - 1) * (Rows - 1)}}) {
        const auto scan = scanOf(Columns, Rows, [&](int column, int row) -> Cell {
            // The half step puts azimuth 0 between columns: over a full turn the first column lies
            // at -7.5 degrees and the last at -352.5, which is +7.5.
            const double azimuth = -c.turn * (column + 0.5) / Columns;
            return Yx::ScanPt::withIntensity(
                Vec3f(float(2 * std::cos(azimuth)), float(2 * std::sin(azimuth)), 0.5f - 0.25f * float(row)), 900);
        });
        const auto creator = creatorWithoutLod();
        ASSERT_EQ(creator->createMesh(referenceTo(*scan)), Result::Ok);
        EXPECT_EQ(creator->getIndexBuffer()->getCount(), 3 * c.faces) << c.turn;
        // The faces that close the ring must turn like their neighbours, or an edge would run the
        // same way in two of them.
        EXPECT_TRUE(checkSurface(contentsOf<uint32_t>(creator->getIndexBuffer())).consistent) << c.turn;
        // Between the last column and the first lies azimuth 0.
        EXPECT_EQ(meetsAFace(*creator, {1, 0, 0.1f}), c.turn > 4) << c.turn;
        // This direction lies inside both scans. It shows that a miss at azimuth 0 comes from the
        // opening and not from the ray test.
        EXPECT_TRUE(meetsAFace(*creator, {std::cos(-0.5f), std::sin(-0.5f), 0.1f})) << c.turn;
    }
}

TEST(RectangleSearch, FindsTheLargestBlocksOfValidCells)
{
    const MeshCreator creator;
    Yx::TwoBitArray full({0, 0, 10, 10}, MeshCreator::Candidate);
    std::vector<Rect> found;
    // The area to search names its last column and row, so 0 to 9 is the whole grid of 10 x 10
    // cells.
    creator.extractRectangles(full, {0, 0, 9, 9}, 1, 1, found);
    ASSERT_EQ(found, (std::vector<Rect>{{0, 0, 9, 9}}));
    EXPECT_EQ(full.get(1, 1), MeshCreator::NoVertex);
    EXPECT_EQ(full.get(9, 5), MeshCreator::Candidate) << "the border stays";
    int64_t triangles = 0, interior = 0;
    MeshCreator::getTriangleCntInRectangles(found, triangles, interior);
    // A block of 10 x 10 vertices has 9 x 9 squares of two faces, so 162, and 8 x 8 vertices
    // inside its border.
    EXPECT_EQ(triangles, 162);
    EXPECT_EQ(interior, 64);

    Yx::TwoBitArray small({0, 0, 2, 2}, MeshCreator::Candidate);
    found.clear();
    creator.findRectangles(small, {0, 0, 1, 1}, found);
    EXPECT_TRUE(found.empty()) << "3 x 3 at least";

    // A cell without a point stops the growth; no rectangle holds it.
    Yx::TwoBitArray holed({0, 0, 10, 10}, MeshCreator::Candidate);
    holed.set(5, 5, MeshCreator::NoVertex);
    found.clear();
    creator.findRectangles(holed, {0, 0, 9, 9}, found);
    // Without a rectangle the loop below would check nothing and still succeed.
    ASSERT_FALSE(found.empty());
    for (const Rect& rect : found)
        EXPECT_FALSE(5 >= rect.left && 5 <= rect.right && 5 >= rect.top && 5 <= rect.bottom);
}

} // namespace
} // namespace Yx3d
