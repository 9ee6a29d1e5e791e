#pragma once

#include "points/scan/PtReference.h"
#include "points/selection/PointSelection.h"
#include "storage/Image.h"

// Selections of a scan's cells, and how outlines drawn in a panorama of the scan become such selections. Immutable
// once made, unless a function says otherwise; any thread.

namespace Yx {

/// Corners in the grid's columns and rows. A cell (c, r) covers [c, c + 1) × [r, r + 1).
using Point2dSet = std::vector<SVec2d<double>>;

/// The cells whose middles lie within a polygon. The polygon's columns may run past either side of the grid: a scan
/// that covers a whole turn then continues on the other side of its seam, and the selection's span (`getSpan`)
/// crosses it where the grid's columns make that turn.
class PolySelection : public RectSelection {
    KW_CLASS(PolySelection, RectSelection)
public:
    /// Selects nothing until it has a polygon.
    explicit PolySelection(const ScanDataInterf& scan);

    /// Made by whoever makes the selection, before anyone else sees it. `close` joins the last corner to the first,
    /// which a polygon always is; it is there for callers that say so.
    void setPolygon(const Point2dSet& corners, bool close);
    const Point2dSet& getPolygon() const { return m_corners; }

    bool isSelected(Vec2i cell) const override;

protected:
    /// The cells that the columns of one turn take, 0 for a scan that covers less.
    double getPeriod() const { return m_period; }
    /// Whether the cell's middle, shifted by whole turns where that helps, passes the test.
    bool anyTurn(Vec2i cell, const std::function<bool(SVec2d<double>)>& inside) const;
    void setBounds(double left, double right, double top, double bottom);

private:
    Point2dSet m_corners;
    double m_period = 0;
};

/// The cells within an ellipse around a cell: radii in columns and rows, turned by `angle` (radians).
class EllipseSelection : public PolySelection {
    KW_CLASS(EllipseSelection, PolySelection)
public:
    EllipseSelection(const ScanDataInterf& scan, double column, double row, double columnRadius, double rowRadius,
                     double angle);
    bool isSelected(Vec2i cell) const override;

private:
    SVec2d<double> m_center, m_radii;
    double m_cos = 1, m_sin = 0;
};

/// The cells that a line through the corners crosses, with half a cell to either side.
class LineSelection : public PolySelection {
    KW_CLASS(LineSelection, PolySelection)
public:
    static constexpr double HalfWidth = 0.75;

    explicit LineSelection(const ScanDataInterf& scan) : PolySelection(scan) {}
    void setLine(const Point2dSet& corners);
    bool isSelected(Vec2i cell) const override;

private:
    Point2dSet m_line;
};

/// Turns an outline, given as points in space around the scanner, into the cells that it encloses as seen from there.
class PolySelection3d2dConverter {
public:
    /// `clip` keeps the selection's rectangle within the grid, as a selection's rectangle must be; it is always so.
    PolySelection3d2dConverter(const ScanDataInterf& scan, bool clip) : m_scan(&scan) { (void)clip; }
    virtual ~PolySelection3d2dConverter() = default;

    /// `toScan` leads from the points' frame to the scan's. Null without two points the scan can see, or before the
    /// scan's angles are known.
    virtual SmartPtr<SelectionEntry> convertSelection(const std::vector<Vec3f>& outline,
                                                      const Mat4d<float>& toScan) const;

protected:
    /// In columns and rows, each following on from the one before, across the seam too.
    Point2dSet toCells(const std::vector<Vec3f>& outline, const Mat4d<float>& toScan) const;

    SmartPtr<const ScanDataInterf> m_scan;
};

/// The same for a line, whose cells follow it.
class LineSelection3d2dConverter : public PolySelection3d2dConverter {
public:
    using PolySelection3d2dConverter::PolySelection3d2dConverter;
    SmartPtr<SelectionEntry> convertSelection(const std::vector<Vec3f>& outline,
                                              const Mat4d<float>& toScan) const override;
};

/// Paints what it visits into an image.
class ImagePaintVisitor : public ScanPtVisitor {
public:
    void setImage(const SmartPtr<Image>& image) { m_image = image; }
    const SmartPtr<Image>& getImage() const { return m_image; }
    /// After the walk.
    virtual void visitDone() {}

protected:
    SmartPtr<Image> m_image;
};

/// Paints the visited cells of a rectangle of the grid into its image, which covers that rectangle at any scale. A
/// cell never paints outside the image, however the two sizes stand to each other.
class SelectionImagePaintVisitor : public ImagePaintVisitor {
public:
    static constexpr Rgba8 defaultSelectionColor{255, 64, 0, 128};

    explicit SelectionImagePaintVisitor(const Rgba8& color) : m_color(color) {}
    /// The cells that the image covers. The rectangle's top row goes into the first row of the image's memory, as a
    /// texture of the grid has it.
    void setArea(const Rect& cells) { m_area = cells; }

    int visit(const ScanPt& point) override;

private:
    Rgba8 m_color;
    Rect m_area;
};

/// Selects, through a view's octrees, the points of a grid selection's cells: the points that the scan's own database
/// holds for them, which lie where the cells' points lie. While the grid is not loaded it goes by direction alone.
class CellSelectionJob : public VolumeSelectionJob {
    KW_CLASS(CellSelectionJob, VolumeSelectionJob)
public:
    /// How far from its cell's point a point may lie.
    static constexpr double Tolerance = 0.005;

    explicit CellSelectionJob(SmartPtr<SelectionEntry> entry) : m_entry(std::move(entry)) {}
    const SmartPtr<SelectionEntry>& getEntry() const { return m_entry; }

protected:
    std::shared_ptr<const SelectionVolume> makeVolume(const AttrContainer* link) const override;

private:
    const SmartPtr<SelectionEntry> m_entry;
};

/// The grid selection of a formula that `SelectionEntry::createWrapperFormula` made, else null.
SmartPtr<SelectionEntry> wrappedEntryOf(const PtSelectionFormula* formula);

} // namespace Yx
