#pragma once

#include "ui/PropBase.h"
#include "view3d/scene/ScanPointSettings.h"

namespace Yx3d {

/// The "View" page of a view's properties: how many points the host's current view draws while the camera moves,
/// the strength of clear view, and the gap filling, clear view and supersampling effects. It asks before it turns
/// on an effect that the graphics memory may not hold. UI thread.
class _3DlgScanPointsSettings : public Yx::PropBase {
    KW_CLASS(_3DlgScanPointsSettings, Yx::PropBase)
public:
    static constexpr int transparencySteps = 5;
    static constexpr float transparencyExponent = 2.0f;
    static constexpr int qualityBase = 2'000'000;
    static constexpr int qualitySteps = 3;

    _3DlgScanPointsSettings();

    void getValues() override;
    void setValues() override;
    void restoreInitial() override;

    /// The slider laws, both ways.
    static int movingPointCount(int position) { return int(qualityBase * std::exp2(position)); }
    static int qualityPosition(int movingPointCount);
    static float transparency(int position);
    static int transparencyPosition(float transparency);

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    void buildControls();
    void excludeEachOther(int& clicked, int& other);

    ScanPointSettings m_initialSettings;
    int m_autoApply = 1;
    int m_transparencyPosition = 0, m_qualityPosition = 0;
    int m_clearView = 0, m_gapFilling = 0, m_supersampling = 0;
};

} // namespace Yx3d
