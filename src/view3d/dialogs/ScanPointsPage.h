#pragma once

#include "ui/PropBase.h"
#include "view3d/scene/ScanPointSettings.h"

namespace Yx3d {

struct CurrentScanPoints;

/// A page of a view's properties that edits the scan point settings of the host's current view. It keeps the
/// settings that it found when it was first shown, which "Initial" gives back, and with "Auto apply changes" ticked it
/// writes what it reads at once. Without a current view it reads and writes nothing. A page keeps its own class
/// record, whose parent is PropBase. UI thread.
class ScanPointsPage : public Yx::PropBase {
public:
    void getValues() final;
    void setValues() final;
    void restoreInitial() final;

protected:
    explicit ScanPointsPage(const QString& caption);

    /// Takes the settings for "Initial", lets the page set up its controls and reads the view.
    bool onInitDialog() final;

    /// Ranges and lists, before the page first reads the view; under the model lock.
    virtual void setUpControls(const ScanPointSettings& initial) = 0;
    /// From the view's settings to the page's values, under the model lock; the controls are filled afterwards.
    virtual void readSettings(const CurrentScanPoints& current, const ScanPointSettings& settings) = 0;
    /// From the page's values, just read from its controls, to the view and to the application's settings. The view
    /// is redrawn afterwards.
    virtual void writeSettings(const CurrentScanPoints& current) = 0;

    void applyIfAuto();

    int m_autoApply = 1;

private:
    ScanPointSettings m_initialSettings;
};

} // namespace Yx3d
