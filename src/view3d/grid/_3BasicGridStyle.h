#pragma once

#include "view3d/grid/_3GridStyle.h"

#include <functional>
#include <optional>
#include <set>
#include <span>

namespace Yx3d {

/// The bits of "GridFlags": which parts of a grid are drawn.
namespace GridFlag {
enum : uint32_t {
    PrimaryX = 0x001,
    PrimaryY = 0x002,
    SecondaryX = 0x004,
    SecondaryY = 0x008,
    DirectionX = 0x010,
    DirectionY = 0x020,
    LabelsX = 0x040,
    LabelsY = 0x080,
    NearOnTop = 0x100, ///< Near the camera, main and axis lines are drawn over everything else first.
    Used = 0x1FF,
    Labels = LabelsX | LabelsY,
};
}

/// What both styles share: the lines in one geometry, their drawing in colours and widths, the choice of the
/// subdivision level that is dense enough to show, and the labels where the lines leave the view. The styles add
/// the two generators.
class _3BasicGridStyle : public _3GridStyle {
    KW_CLASS(_3BasicGridStyle, _3GridStyle)
public:
    /// A part of the geometry's indices; first is -1 for an empty one.
    struct IndexRange {
        int32_t first = -1;
        int32_t count = 0;
    };
    /// Lines at a finer step than the main ones. Stored coarse to fine.
    struct SubdivisionLevel {
        double step = 0;
        int32_t next = -1; ///< Another level that is drawn with this one.
        int32_t first = -1;
        int32_t count = 0;
    };
    struct GridGeometryInfo {
        _3GeoContainer* geo = nullptr;
        uint32_t flags = 0;
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        double stepX = 0, stepY = 0;
    };
    /// What `update3d` made, as one whole: the drawing reads it while the attributes may change meanwhile.
    struct Layout {
        uint32_t flags = 0;
        Vec3f xColour, yColour;
        SVec2d<double> resolution{0, 0};
        IndexRange xAxisRange, yAxisRange, xLineRange, yLineRange;
        std::vector<SubdivisionLevel> xLevels, yLevels;
        SmartPtr<_3Geometry> geometry;
    };
    struct GridRender3dInfo {
        const Layout* layout = nullptr;
        const _3GeoContainer* geo = nullptr;
        _3Grid* grid = nullptr;
        uint32_t flags = 0;
        Vec3f baseColour, fineColour, xColour, yColour;
        double depth = 0;    ///< Of the point of the grid in the middle of the view, from the eye.
        double cellArea = 0; ///< In pixels², of a cell's diagonal square there.
        double unitArea = 0; ///< The same for a unit square.
        Vec3f localViewDir;  ///< The camera's, in the grid's frame.
    };
    struct label_type {
        Vec3f position; ///< In the grid's plane.
        String text;
        uint32_t kind = 0; ///< LabelsX, LabelsY: 0x1 for the first axis, 0x2 for the second.
    };
    struct KeyLess {
        bool operator()(Vec2i a, Vec2i b) const { return a.x != b.x ? a.x < b.x : a.y < b.y; }
    };
    /// By the pixel of the lower left corner of the text.
    using LabelMap = std::map<Vec2i, label_type, KeyLess>;
    struct GridLabelInfo : GridGeometryInfo {
        /// The part of the grid's plane that the view shows, counter-clockwise from its lowest point.
        std::vector<SVec2d<float>> region;
    };
    /// The labels that were made for one view matrix; kept in the grid between frames.
    class cache_type : public BaseNode {
    public:
        Mat4f matrix;
        int width = 0, height = 0;
        /// Every label that the view has room for, before any gives way to another, and the sizes of their texts.
        LabelMap placed;
        std::map<Vec2i, Vec2i, KeyLess> textSizes;
        /// Which of the placed labels could be seen when they were last drawn (nothing before), and what was drawn
        /// of them: those less the ones that gave way to another that is drawn.
        std::optional<std::set<Vec2i, KeyLess>> seen;
        LabelMap labels;
    };

    /// Segments beyond this make no geometry: a grid that fine would exhaust memory, and its indices their range.
    static constexpr size_t MaxSegments = 4'000'000;
    /// How many segments the lines of such a grid take, counted before any is made.
    virtual double countSegments(const GridGeometryInfo& info) const = 0;
    /// Whether such a grid makes lines: its numbers are finite, it spans some extent, and it is not too fine.
    bool canDraw(const GridGeometryInfo& info) const;

    void update3d(_3GeoContainer& geo) override;
    void render3d(const _3GeoContainer& geo, _3Grid& grid, Draw3dInfo& info, bool highlighted) const override;
    void pick3d(const _3GeoContainer& geo, _3Grid& grid, Draw3dInfo& info) const override;

    /// The last one that `update3d` made; null before.
    std::shared_ptr<const Layout> getLayout() const;

    // Helpers of the generators.

    /// `m` applied to (p, 1); divided by w unless w rounds to 0 at that scale. Returns w, or 0.
    static float projectPoint(const Mat4f& m, const Vec3f& p, Vec3f& out, float epsilonScale = 100000);
    /// In pixels from the lower left corner; (-1, -1) behind the eye or beyond the depth range.
    static Vec2i getLabelPosInScreenSpace(const label_type& label, const Draw3dInfo& info);
    /// The pixel of the lower left corner of the text: centred on the anchor and kept 10 pixels inside the view.
    static Vec2i transformLabel(const label_type& label, Draw3dInfo& info);
    /// Where the line through the points meets z = 0.
    static SVec2d<float> projectXY0(const Vec3f& a, const Vec3f& b);
    static double interpolateX(double y, SVec2d<float> a, SVec2d<float> b);
    static double interpolateY(double x, SVec2d<float> a, SVec2d<float> b);
    /// Whether the segment runs closer to x, or to y, than 45 degrees.
    static bool angleX45(SVec2d<float> a, SVec2d<float> b);
    static bool angleY45(SVec2d<float> a, SVec2d<float> b);
    /// Empty when there is no hull of three points.
    static std::vector<SVec2d<float>> convexHull(std::vector<SVec2d<float>> points);
    /// Each returns how many labels it removed.
    static size_t filterLabels(LabelMap& labels, unsigned mask);
    static size_t clipLabels(LabelMap& labels, int width, int height);
    /// The width and height in pixels of the text of the label at a key.
    using TextSize = std::function<Vec2i(Vec2i key)>;
    /// Labels whose keys lie closer than `minDistance` give way; with `sizeOf`, so do those whose texts would touch.
    static size_t consolidateLabels(LabelMap& labels, unsigned minDistance, const TextSize& sizeOf = {});
    /// Whether two labels at these keys, with texts of these sizes, crowd each other, so that the consolidation of the
    /// labels that are drawn would let one of them give way.
    static bool labelsCrowd(Vec2i a, Vec2i aSize, Vec2i b, Vec2i bSize);
    /// The width and height in pixels of a label's text; zero without a renderer or a font.
    static Vec2i labelTextSize(const String& text, Draw3dInfo& info);
    /// Whether labels read the depths of the points that they name, to be hidden with them. Always, except where
    /// what the reads cost is measured against a frame without them. Any thread.
    static void setLabelsReadDepths(bool reads);
    /// The first value of v = from, from + step, ... that is not below `from`'s multiple of the step.
    static double alignedStart(double from, double step);

protected:
    _3BasicGridStyle() = default;

    /// Null for no geometry. Sets the ranges and levels of what it made.
    virtual SmartPtr<_3Geometry> generateLines(const GridGeometryInfo& info) = 0;
    virtual void renderGeometry(const GridRender3dInfo& info, Draw3dInfo& draw) const;
    virtual void generateLabels(LabelMap& labels, const GridLabelInfo& info, Draw3dInfo& draw) const = 0;
    virtual void renderLabels(const GridRender3dInfo& info, Draw3dInfo& draw) const;
    bool renderLabel(Vec2i key, const label_type& label, const GridRender3dInfo& info, Draw3dInfo& draw) const;
    /// Whether the point that the label names can be seen in the picture drawn so far, by the rule by which the
    /// grid's lines show over the points: nothing lies before it, nor on it within a scanner's noise.
    static bool isSeen(const label_type& label, Draw3dInfo& draw);

    /// The geometry of line segments, or null when a buffer cannot be made.
    static SmartPtr<_3Geometry> makeLineGeometry(const std::vector<Vec3f>& vertices,
                                                 const std::vector<uint32_t>& indices, const Yx::Box& box);
    /// The same for separate segments, whose indices count the vertices: `fill` writes all `vertices` of them.
    static SmartPtr<_3Geometry> makeSegmentGeometry(size_t vertices, const Yx::Box& box,
                                                    const std::function<void(std::span<Vec3f>)>& fill);
    /// The subdivision divisors of the user's length unit.
    static std::set<double> lengthDivisors();

    // What the generators fill in, on the thread of `update3d`.
    uint32_t m_flags = 0xFFFFFFFF;
    Vec3f m_xColour, m_yColour;
    SVec2d<double> m_resolution{0, 0};
    IndexRange m_xAxisRange, m_yAxisRange, m_xLineRange, m_yLineRange;
    std::vector<SubdivisionLevel> m_xLevels, m_yLevels;

private:
    void drawMainLines(const GridRender3dInfo& info, Draw3dInfo& draw) const;
    /// Returns the index of the chosen level, -1 for an axis that is off, or -2 when none is fine enough.
    int drawSubdivisions(const std::vector<SubdivisionLevel>& levels, double viewComponent,
                         const GridRender3dInfo& info, Draw3dInfo& draw) const;
    std::vector<SVec2d<float>> visibleRegion(Draw3dInfo& draw) const;
    /// The labels that the view has room for, made anew when the view has changed since.
    SmartPtr<cache_type> placeLabels(const GridRender3dInfo& info, Draw3dInfo& draw) const;
    /// Of the placed labels, those whose points can be seen now, thinned out among themselves.
    SmartPtr<cache_type> keepSeenLabels(SmartPtr<cache_type> cache, const GridRender3dInfo& info,
                                        Draw3dInfo& draw) const;

    mutable SpinLock m_layoutLock;
    std::shared_ptr<const Layout> m_layout;
};

/// Lines parallel to x and y of the grid's plane, and its positive half-axes.
class _3RasterGridStyle : public _3BasicGridStyle {
    KW_CLASS(_3RasterGridStyle, _3BasicGridStyle)
public:
    double countSegments(const GridGeometryInfo& info) const override;

protected:
    SmartPtr<_3Geometry> generateLines(const GridGeometryInfo& info) override;
    void generateLabels(LabelMap& labels, const GridLabelInfo& info, Draw3dInfo& draw) const override;
};

/// Rings around the grid's origin and rays from it. The first axis is the radius, the second the angle: the point
/// at radius r and angle a is (r cos a, -r sin a).
class _3DistanceGridStyle : public _3BasicGridStyle {
    KW_CLASS(_3DistanceGridStyle, _3BasicGridStyle)
public:
    double countSegments(const GridGeometryInfo& info) const override;

protected:
    SmartPtr<_3Geometry> generateLines(const GridGeometryInfo& info) override;
    void generateLabels(LabelMap& labels, const GridLabelInfo& info, Draw3dInfo& draw) const override;

private:
    static void appendArc(double radius, const GridGeometryInfo& info, std::vector<Vec3f>& vertices,
                          std::vector<uint32_t>& indices);
    static void appendRay(double angle, const GridGeometryInfo& info, std::vector<Vec3f>& vertices,
                          std::vector<uint32_t>& indices);
};

} // namespace Yx3d
