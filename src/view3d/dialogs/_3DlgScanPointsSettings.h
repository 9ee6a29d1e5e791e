#pragma once

#include "view3d/dialogs/ScanPointsPage.h"

namespace Yx3d {

/// The "View" page of a view's properties: how many points the host's current view draws while the camera moves,
/// the strength of clear view, and the gap filling, clear view and supersampling effects. It asks before it turns
/// on an effect that the graphics memory may not hold. UI thread.
class _3DlgScanPointsSettings : public ScanPointsPage {
    KW_CLASS(_3DlgScanPointsSettings, Yx::PropBase)
public:
    static constexpr int transparencySteps = 5;
    static constexpr float transparencyExponent = 2.0f;
    static constexpr int qualityBase = 2'000'000;
    static constexpr int qualitySteps = 3;

    _3DlgScanPointsSettings();

    /// The slider laws, both ways.
    static int movingPointCount(int position) { return int(qualityBase * std::exp2(position)); }
    static int qualityPosition(int movingPointCount);
    static float transparency(int position);
    static int transparencyPosition(float transparency);

protected:
    void doDataExchange(Yx::DataExchange& exchange) override;
    void setUpControls(const ScanPointSettings& initial) override;
    void readSettings(const CurrentScanPoints& current, const ScanPointSettings& settings) override;
    void writeSettings(const CurrentScanPoints& current) override;

private:
    void buildControls();
    void excludeEachOther(int& clicked, int& other);

    int m_transparencyPosition = 0, m_qualityPosition = 0;
    int m_clearView = 0, m_gapFilling = 0, m_supersampling = 0;
};

} // namespace Yx3d
