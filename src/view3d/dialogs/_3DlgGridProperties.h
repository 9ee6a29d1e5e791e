#pragma once

#include "ui/PropBase.h"
#include "ui/SheetDlgWindow.h"
#include "view3d/Yx3d.h"

#include <QColor>

#include <array>
#include <map>

namespace Yx3d {

class _3DlgMeshProps;
class _3Grid;
class _3GridAttrContainer;
struct _3GridStyleDescriptor;

/// The "Grid" page of a grid: its style, the start, end and step of its two axes, and the colours of its lines. Each
/// style keeps the texts typed for it while the page lives. UI thread.
class _3DlgGrid : public Yx::PropBase {
    KW_CLASS(_3DlgGrid, Yx::PropBase)
public:
    /// The texts of a style: x start, x end, y start, y end, x step, y step.
    using RangeTexts = std::array<String, 6>;

    _3DlgGrid();

    void getValues() override;
    void setValues() override;
    /// The texts that a style keeps.
    const RangeTexts& getRangeTexts(const String& style) { return m_rangeTexts[style]; }

protected:
    bool onInitDialog() override;
    /// Only refuses what the edits hold; the texts are exchanged by style.
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    struct Style {
        String name;
        const _3GridStyleDescriptor* descriptor;
    };

    void exchangeTexts(bool save);
    /// Refuses a start or end that is no number or lies beyond what the style's axis takes, by the field's name.
    void refuseBeyondAxes(Yx::DataExchange& exchange) const;
    /// Refuses typed ranges and steps that would make more lines than a grid draws, by the finer axis's name.
    void refuseTooFine(Yx::DataExchange& exchange) const;
    /// The chosen style, the colours and the typed ranges, each where it differs from the grid's.
    void writeStyle(_3GridAttrContainer& attributes);
    void changeStyle();
    void step(int field, int delta, Qt::KeyboardModifiers modifiers);
    void pickColor(int axis);
    void showColors();
    String format(int axis, double value) const;
    double parse(int axis, const String& text, double fallback) const;
    int axisKind(int axis) const;

    std::vector<Style> m_styles;
    int m_current = -1;
    std::map<String, RangeTexts> m_rangeTexts;
    std::array<QColor, 2> m_colors{QColor(255, 255, 255), QColor(255, 255, 255)};
};

/// The "Transformation" page of a grid: its origin, the normal of its plane and its turn in the plane, in the grid's
/// own frame or in global coordinates. UI thread.
class _3DlgGridTransformation : public Yx::PropBase {
    KW_CLASS(_3DlgGridTransformation, Yx::PropBase)
public:
    _3DlgGridTransformation();

    void getValues() override;
    void setValues() override;

    /// From the grid's frame to global coordinates, for a point or a direction; unchanged outside a 3D view.
    Vec3d<double> globalize(const Vec3d<double>& v, bool point) const;
    Vec3d<double> localize(const Vec3d<double>& v, bool point) const;

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    void toggleGlobal();
    std::optional<Mat4d<double>> gridToGlobal() const;

    String m_position, m_normal, m_rotation;
    int m_globalCoordinates = 1;
};

/// The "Display Options" page of a grid: which of its lines and labels show. UI thread.
class _3DlgGridDisplayOptions : public Yx::PropBase {
    KW_CLASS(_3DlgGridDisplayOptions, Yx::PropBase)
public:
    _3DlgGridDisplayOptions();

    void getValues() override;
    void setValues() override;

protected:
    bool onInitDialog() override;
};

/// "Properties" of a grid: style and ranges, placement, what shows and, but for a view's own grid, name and layer.
/// UI thread.
class _3DlgGridProperties : public Yx::SheetDlgWindow {
    KW_CLASS(_3DlgGridProperties, Yx::SheetDlgWindow)
public:
    _3DlgGridProperties();

protected:
    /// A view's own grid has no name or layer of its own to edit.
    bool takesPage(const Yx::PropBase& page) const override;

private:
    bool isDefaultGrid() const;

    _3DlgMeshProps* m_general;
};

} // namespace Yx3d
