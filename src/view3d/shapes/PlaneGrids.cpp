/*
 * Builds grids as line meshes, in which each pair of indices is one line. Families of evenly
 * spaced parallels make up the faces and walls; a plane is one face with an arrow, a slab adds a
 * lower face and four walls, and a rectangle is a bare border. The getters go through shared(),
 * which pairs a slot of the model context with a generator and a size.
 */
#include "view3d/shapes/PlaneGrids.h"

#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {
namespace {

struct GridSize {
    int lines; ///< Each way, the two on the border included.
    float side;
};
// Seven lines over a side of 1 are 1/6 apart, and 56 over a side of 20 are 20/55 apart. Two lines
// each way are just the edges.
constexpr GridSize SmallGrid{7, 1}, LargeGrid{56, 20}, Border{2, 1};
constexpr Vec3f AlongX{1, 0, 0}, AlongY{0, 1, 0}, AlongZ{0, 0, 1};

void addLine(MeshArrays& grid, const Vec3f& from, const Vec3f& to, const Vec3f& normal)
{
    grid.indices.push_back(grid.addVertex(from, normal, {}));
    grid.indices.push_back(grid.addVertex(to, normal, {}));
}

/// Evenly spaced parallels, of which the last is `sweep` away from the first.
void generateLineFamily(MeshArrays& grid, const Vec3f& start, const Vec3f& line, const Vec3f& sweep, int count,
                        const Vec3f& normal)
{
    // Needs a count of at least 2, since a single line would divide 0 by 0. With 7, the last index
    // gives 6/6 and lands on the far edge.
    for (int index = 0; index < count; ++index) {
        const Vec3f from = start + sweep * (float(index) / float(count - 1));
        addLine(grid, from, from + line, normal);
    }
}

void generateFaceGridLines(MeshArrays& grid, GridSize size, float z, const Vec3f& normal)
{
    const Vec3f corner(-size.side / 2, -size.side / 2, z), width = AlongX * size.side, height = AlongY * size.side;
    generateLineFamily(grid, corner, width, height, size.lines, normal);
    generateLineFamily(grid, corner, height, width, size.lines, normal);
}

void generateWallGridLines(MeshArrays& grid, GridSize size, const Vec3f& outwards, const Vec3f& along)
{
    // The lines hang from the upper face to z = -1, whatever the side. With side 1, outwards y and
    // along x, they start at points from (0.5, 0.5, 0) to (-0.5, 0.5, 0). The wall's horizontal
    // edges come from the two faces.
    generateLineFamily(grid, (outwards + along) * (size.side / 2), -AlongZ, along * -size.side, size.lines, outwards);
}

void addNormalArrow(MeshArrays& grid)
{
    constexpr Vec3f Tip{0, 0, 0.3f};
    for (const Vec3f& from : {Vec3f(), Vec3f(1 / 30.f, 0, 0.25f), Vec3f(-1 / 30.f, 0, 0.25f)})
        addLine(grid, from, Tip, AlongZ);
}

MeshArrays generateGridLines(GridSize size)
{
    MeshArrays grid;
    grid.type = MeshType::Lines;
    generateFaceGridLines(grid, size, 0, AlongZ);
    return grid;
}

MeshArrays createPlaneGeometry(GridSize size)
{
    MeshArrays grid = generateGridLines(size);
    addNormalArrow(grid);
    return grid;
}

MeshArrays createSlabGeometry(GridSize size)
{
    MeshArrays grid = generateGridLines(size);
    generateFaceGridLines(grid, size, -1, -AlongZ);
    generateWallGridLines(grid, size, AlongY, AlongX);
    generateWallGridLines(grid, size, -AlongY, AlongX);
    generateWallGridLines(grid, size, -AlongX, AlongY);
    generateWallGridLines(grid, size, AlongX, AlongY);
    addNormalArrow(grid);
    return grid;
}

// A getter must name a slot of its own: the slot keeps what its first use made, whichever
// generator and size are passed later.
SmartPtr<_3Geometry> shared(SharedResource<_3Geometry> _3ModelContext::*place, MeshArrays (*generate)(GridSize),
                            GridSize size)
{
    const auto context = _3Models::context();
    return context ? ((*context).*place).getOrMake([&] { return generate(size).toGeometry(); }) : nullptr;
}

} // namespace

SmartPtr<_3Geometry> getSmallPlaneGeometry()
{
    return shared(&_3ModelContext::smallPlaneGeometry, createPlaneGeometry, SmallGrid);
}

SmartPtr<_3Geometry> getLargePlaneGeometry()
{
    return shared(&_3ModelContext::largePlaneGeometry, createPlaneGeometry, LargeGrid);
}

SmartPtr<_3Geometry> getSmallSlabGeometry()
{
    return shared(&_3ModelContext::smallSlabGeometry, createSlabGeometry, SmallGrid);
}

SmartPtr<_3Geometry> getLargeSlabGeometry()
{
    return shared(&_3ModelContext::largeSlabGeometry, createSlabGeometry, LargeGrid);
}

SmartPtr<_3Geometry> getSmallRectangleGeometry()
{
    return shared(&_3ModelContext::smallRectangleGeometry, generateGridLines, Border);
}

} // namespace Yx3d
