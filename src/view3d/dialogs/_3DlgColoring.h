#pragma once

#include "base/Uuid.h"
#include "ui/PropBase.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class _3Object;
class _3Root;
struct ColorCoding;

/// The "Coloring" page: the coordinate colouring of the bound root's view. Its reference (the scene, a point set,
/// a clipping box, a 2D point or an origin typed in), the ranges along X, Y, Z and the distance, the colour map and
/// its steps. Every edit goes to the view's colour coding at once, and the page is read back from it. UI thread.
class _3DlgColoring : public Yx::PropBase {
    KW_CLASS(_3DlgColoring, Yx::PropBase)
public:
    _3DlgColoring();

    void getValues() override;
    void setValues() override;
    void restoreInitial() override;
    /// A range edit lost the focus: only the ranges are written.
    void applyRanges();
    /// The ranges become the union of the enabled clipping boxes.
    void useActiveClippingBoxes();

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    /// The reference entries after "Default", in their order.
    std::vector<SmartPtr<_3Object>> listedObjects(_3Root& root) const;
    void enableOriginAndRanges(bool custom);
    /// The typed ranges, in metres.
    void writeRanges(ColorCoding& coding) const;
    void showLengthUnit();
    void fillShownControls();
    void highlight(QWidget* field);

    int m_discrete = 0, m_blendPointColor = 0, m_increments = 2;
    /// Display units: X min, X max, Y min, Y max, Z min, Z max, distance min, distance max.
    double m_ranges[8]{};
    double m_customOrigin[3]{};
    int m_useLocalCoordinates = 0;
    int m_reference = 0, m_colormap = 0;
    QWidget* m_highlighted = nullptr;
    /// One for each entry of the reference list but "Custom"; the first, for "Default", is null.
    std::vector<Yx::Uuid> m_referenceUuids;
};

} // namespace Yx3d
