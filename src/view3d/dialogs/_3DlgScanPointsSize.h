#pragma once

#include "ui/PropBase.h"
#include "view3d/dialogs/ScanPointsPage.h"

namespace Yx3d {

/// The "Scan Points" page of a view's properties: a fixed size in pixels or an adaptive size in metres, and the
/// colour of the host's current view's scan points. UI thread.
class _3DlgScanPointsSize : public ScanPointsPage {
    KW_CLASS(_3DlgScanPointsSize, Yx::PropBase)
public:
    _3DlgScanPointsSize();

    /// Fills the value box, the unit and the slider from the size of that mode, and its range when asked to.
    void updateSizeControls(bool adaptive, bool setUpRange);

protected:
    void doDataExchange(Yx::DataExchange& exchange) override;
    void setUpControls(const ScanPointSettings& initial) override;
    void readSettings(const CurrentScanPoints& current, const ScanPointSettings& settings) override;
    void writeSettings(const CurrentScanPoints& current) override;

private:
    void buildControls();
    void chooseMode(PointSizeMode mode);
    void onSlider();

    int m_sizeMode = int(PointSizeMode::Physical);
    float m_adaptiveSize = 0.001f;
    float m_fixedSize = 1.0f;
    int m_sliderPosition = 0, m_colorEntry = 0;
    String m_sizeText, m_unitText;
};

/// The "Shading" page: how strong the occlusion shading of the bound root's view is, and what it darkens.
class _3DlgShading : public Yx::PropBase {
    KW_CLASS(_3DlgShading, Yx::PropBase)
public:
    enum ApplyTo : int { Points = 0, Meshes = 1, Both = 2 };

    _3DlgShading();

    void getValues() override;
    void setValues() override;
    void restoreInitial() override;

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    int m_strength = 3;
    int m_applyTo = Both;
};

} // namespace Yx3d
