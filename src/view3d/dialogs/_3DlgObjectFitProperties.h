#pragma once

#include "ui/DlgWindow.h"
#include "view3d/Yx3d.h"

#include <QLabel>

namespace Yx3d {

/// A light that grades one figure of a fit: green, yellow or red for the fit's Good, Fair and Poor, else dark.
class _3TrafficLight : public QLabel {
public:
    _3TrafficLight(QWidget* parent, const char* id);
    /// A FitState grade.
    void setState(int state);
};

/// "Object Fit Properties": the names of a fit and of the object fitted, and how well the scan points fit, each
/// with a light. The figures follow the fit while the dialog is open, as it measures them again after a move, and
/// leave the names that are being typed alone. In new-object mode "Cancel" reads "Delete" and asks the fit to delete
/// itself. Modeless; the fit opens it. UI thread.
class _3DlgObjectFitProperties : public Yx::DlgWindow {
    KW_CLASS(_3DlgObjectFitProperties, Yx::DlgWindow)
public:
    _3DlgObjectFitProperties();

    /// Binds the fit, whose figures the dialog then follows.
    void setObject(SmartPtr<Yx::Object> object) override;
    void getValues() override;
    void setValues() override;
    void onCancel() override;
    /// For a fit that was just made: the object's name is selected for typing, and "Delete" takes the fit away.
    virtual void enterNewObjectMode();

    bool isNewObjectMode() const { return m_newObjectMode; }

protected:
    void doDataExchange(Yx::DataExchange& exchange) override;
    void showEvent(QShowEvent* event) override;
    /// A change of the fit's figures, on the thread that stored them.
    Yx::ExecReturn dialogChanged(const Yx::Notification& change) override;

private:
    /// Takes the fit's figures and grades them with the lights; false without a fit.
    bool readFigures();
    /// The figures as the fit holds them now, in their fields.
    void showFigures();

    bool m_newObjectMode = false;
    _3TrafficLight* m_driftLight;
    _3TrafficLight* m_distanceLight;
    _3TrafficLight* m_countLight;
    String m_objectName, m_name, m_pointCount, m_pointDistance, m_pointDrift;
};

} // namespace Yx3d
