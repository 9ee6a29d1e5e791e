#pragma once

#include "Renderer3D/_3BufferItem.h"
#include "base/Result.h"
#include "geometry/Delaunay.h"
#include "geometry/TwoBitArray.h"
#include "points/scan/PtReference.h"
#include "storage/Image.h"
#include "view3d/material/_3Texture.h"

#include <vector>

namespace Yx3d {

/// Turns the selected points of one scan into a textured triangle mesh. Cells of the selection's span are
/// classified, large blocks of valid cells become regular grids (or, with simplification, flat regions become a few
/// triangles), and the rest is triangulated in grid coordinates. Made for one mesh on one thread; takes no lock: the
/// caller holds the scan's points for reading.
class MeshCreator : public BaseNode {
    KW_CLASS(MeshCreator, BaseNode)
public:
    /// The states of the cell grid.
    enum CellState : unsigned { Outside = 0, Candidate = 1, NoVertex = 2, NotSelected = 3 };

    /// An inclusive rectangle of the grid that is flat enough to be meshed by its border alone.
    struct SubArea {
        int left = 0, top = 0, right = 0, bottom = 0;
        const Yx::TwoBitArray* grid = nullptr;
        const Yx::SelectionEntry* selection = nullptr;
        bool cornerFlag = false; ///< A corner cell is no vertex candidate.
        const MeshCreator* creator = nullptr;

        Rect rect() const { return {left, top, right, bottom}; }
    };

    /// What stopped the diagonal growth of a square.
    enum class BorderStatus { BothBoundsPassed = 0, BlockedInX = 1, BlockedInY = 2 };

    /// Missing without a reference, selection or scan, or with fewer than 3 valid points; NoTriangles when none is
    /// left. Nothing is built then.
    Result createMesh(const Yx::PtReference* reference);

    /// Stores twice the value: the thickness allowed to a flat region.
    void setMaxOBBextent(double extent) { m_maxOBBextent = 2 * extent; }
    double getMaxOBBextent() const { return m_maxOBBextent; }
    /// At least 3.
    void setMinSubAreaSize(int cells) { m_minSubAreaSize = std::max(cells, 3); }
    int getMinSubAreaSize() const { return m_minSubAreaSize; }
    void simplification(bool on) { m_simplification = on; }
    bool isSimplification() const { return m_simplification; }
    /// In radians; also keeps its sine.
    void setMinAngle(double radians);
    double getMinAngle() const { return m_minAngle; }
    double getMinAngleSine() const { return m_minAngleSine; }
    void setMinEdgeLength(double length);
    double getMinEdgeLength() const { return m_minEdgeLength; }
    void polygonRemoval(bool on) { m_polygonRemoval = on; }
    bool isPolygonRemoval() const { return m_polygonRemoval; }
    /// Triangles a selected cell may keep after the level of detail.
    void setTriangleToSelectionRatio(double ratio) { m_triangleToSelectionRatio = ratio; }
    double getTriangleToSelectionRatio() const { return m_triangleToSelectionRatio; }

    _3BufferItem* getVertexBuffer() const { return m_vertices; }
    /// Stays empty.
    _3BufferItem* getColorBuffer() const { return m_colors; }
    _3BufferItem* getIndexBuffer() const { return m_indices; }
    _3BufferItem* getTextureCoords() const { return m_texCoords; }
    _3Texture* getTexture() const { return m_texture; }
    Yx::Image* getTextureImage() const { return m_textureImage; }

    /// A triangle seen at a grazing angle that has an edge longer than the minimal edge length.
    bool isBadTriangle(const Vec3f& a, const Vec3f& b, const Vec3f& c) const;

    // Of the rectangle search, public for their tests.

    void extractRectangles(Yx::TwoBitArray& grid, Rect inclusive, const int& minWidth, const int& minHeight,
                           std::vector<Rect>& rectangles) const;
    void findRectangles(Yx::TwoBitArray& grid, const Rect& search, std::vector<Rect>& rectangles) const;
    BorderStatus expandRectangle(const Yx::TwoBitArray& grid, const Rect& search, int x0, int y0, int& x1,
                                 int& y1) const;
    void expandRectangleAlongX(const Yx::TwoBitArray& grid, const Rect& search, int x0, int y0, int& x1, int y1) const;
    void expandRectangleAlongY(const Yx::TwoBitArray& grid, const Rect& search, int x0, int y0, int x1, int& y1) const;
    static void markRectangle(Yx::TwoBitArray& grid, int x0, int y0, int x1, int y1);
    static void getTriangleCntInRectangles(const std::vector<Rect>& rectangles, int64_t& triangles,
                                           int64_t& interiorCells);

    /// The number of candidates that flat sub-areas took out.
    int simplify(const Yx::SelectionEntry* selection, Yx::TwoBitArray& grid, std::vector<SubArea>& subAreas) const;

private:
    using IndexOutput = Yx::Delaunay::IndexOutput;
    using VertexOutput = Yx::Delaunay::VertexOutput;

    int classifyCells(const Yx::SelectionEntry& selection, Yx::TwoBitArray& grid) const;
    void insertCandidates(Yx::Delaunay& delaunay, const Yx::TwoBitArray& grid, int64_t expected) const;
    bool extractMesh(Yx::Delaunay& delaunay, const Yx::SelectionEntry& selection, const std::vector<Rect>& rectangles,
                     const std::vector<SubArea>& subAreas, const Rect& bounds);
    bool fillIndexBuffer(const std::vector<uint32_t>& indices, const std::vector<Vec2i>& cells,
                         const Yx::SelectionEntry& selection);
    void fillVertexBuffers(const std::vector<Vec2i>& cells, const Yx::SelectionEntry& selection, const Rect& bounds);
    void reduceLevelOfDetail(const Rect& bounds);
    void createTexture(const Yx::SelectionEntry& selection);
    static void triangle_enclosing(const Yx::SelectionEntry& selection, double factor, Vec2i& a, Vec2i& b, Vec2i& c);
    static void triangulateRectangles(const Yx::Delaunay& delaunay, const std::vector<Rect>& rectangles,
                                      const Rect& bounds, IndexOutput indices, VertexOutput& vertices);
    /// Whether the selection is the whole width of a scan whose columns go all the way round: then its first column
    /// follows its last.
    static bool closesTheCircle(const Yx::SelectionEntry& selection, const Rect& bounds);
    /// Faces between the last column and the first. The first column's vertices come again, as the column one past
    /// the last, so that the texture goes on across the strip instead of back over the whole picture.
    static void joinLastColumnToFirst(const Rect& bounds, const std::vector<Vec2i>& cells, IndexOutput indices,
                                      VertexOutput& vertices);

    bool simplifySelection(const SubArea& area, int depth, std::vector<SubArea>& out, const int total, int& counter,
                           const int step) const;
    Vec2i findSplitPoint(const SubArea& area) const;
    static bool isSplitPointValid(const SubArea& area, Vec2i point);
    static void checkCorners(SubArea& area);
    bool isFlat(const SubArea& area, double maxExtent) const;
    bool hasBadTriangle(const SubArea& area) const;
    static Vec3f bottomRightPoint(const SubArea& area);
    static void markBorder(const SubArea& area, Yx::TwoBitArray& grid);
    static void removeSubAreas(Yx::Delaunay& delaunay, const std::vector<SubArea>& subAreas);
    static int64_t getMaxTriangleCntInSubAreas(const std::vector<SubArea>& subAreas);
    static int64_t triangulateSubAreas(Yx::Delaunay& delaunay, const std::vector<SubArea>& subAreas,
                                       IndexOutput indices, VertexOutput& vertices);

    double m_maxOBBextent = 0.0;
    int m_minSubAreaSize = 3;
    bool m_simplification = false;
    double m_minAngle = 90.0;
    double m_minEdgeLength = 100.0;
    double m_minEdgeLength2 = 10000.0;
    bool m_polygonRemoval = false;
    SmartPtr<_3BufferItem> m_vertices, m_colors, m_indices, m_texCoords;
    SmartPtr<_3Texture> m_texture;
    SmartPtr<Yx::Image> m_textureImage;
    /// The default is what setting the angle 90 (in radians) would store.
    double m_minAngleSine = 0.8939966636005555;
    double m_triangleToSelectionRatio = 0.03125;
};

/// The point of a cell of the selection's span, or zero for a cell without one. The column one past the last of the
/// scan's grid is its first.
Vec3f pointOfCell(const Yx::SelectionEntry& selection, Vec2i cell);

} // namespace Yx3d
