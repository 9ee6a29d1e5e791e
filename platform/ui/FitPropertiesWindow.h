#pragma once

#include "model/RootObject.h"
#include "ui/DlgWindow.h"

class QLabel;

namespace Yx {

/// The properties of a fit of a slab, an extended plane, a plane, a point, a sphere or a pipe: how many points it used,
/// how far they lie from the fitted object, and the object's figures. One modeless window serves all six; each has
/// its class name, by which it is opened. What it shows follows the fit and its object while it is open. For a new fit
/// "Cancel" can take the fit back. UI thread.
class FitPropertiesWindow : public DlgWindow {
    KW_CLASS(FitPropertiesWindow, DlgWindow)
public:
    ~FitPropertiesWindow() override;

    /// Binds the fit, which the window then follows with its object.
    void setObject(SmartPtr<Object> object) override;
    void getValues() override;
    void onCancel() override;

    void setOption(std::string_view name, bool on) override;
    void enableCancelFit(SmartPtr<Object> marker) override;
    void enableCancelFit() override;
    void cancelWindow() override { onCancel(); }
    void positionDialog() override;
    std::optional<Rect> getWindowRect() const override;
    void setWindowPosition(Vec2i topLeft) override;
    void destroyWindow() override;

    /// What the window shows, line by line.
    QString getText() const;
    bool isCancelFitEnabled() const { return m_cancelFit; }
    /// What "Cancel" takes back besides the fitted object; null for nothing.
    const SmartPtr<Object>& getCancelledMarker() const { return m_marker; }

protected:
    explicit FitPropertiesWindow(const QString& caption);
    bool onInitDialog() override;
    /// A change of the fit's figures or of its object, on the thread that made it.
    ExecReturn dialogChanged(const Notification& change) override;

private:
    QLabel* m_text = nullptr;
    bool m_cancelFit = false;
    SmartPtr<Object> m_marker;
    /// The model's count of changes when it had none but the fit's, if it was so.
    TakeBackMark m_changesOfFit;
};

#define YX_FIT_WINDOW(Name, Caption)                                                                                   \
    class Name : public FitPropertiesWindow {                                                                          \
        KW_CLASS(Name, FitPropertiesWindow)                                                                            \
    public:                                                                                                            \
        Name() : FitPropertiesWindow(Caption) {}                                                                       \
    };

YX_FIT_WINDOW(DlgSlabFitProperties, "Slab Fit Properties")
YX_FIT_WINDOW(DlgPlaneExFitProperties, "Plane Fit Properties")
YX_FIT_WINDOW(DlgPlaneFitProperties, "Plane Fit Properties")
YX_FIT_WINDOW(DlgPointFitProperties, "Point Fit Properties")
YX_FIT_WINDOW(DlgSphereFitProperties, "Sphere Fit Properties")
YX_FIT_WINDOW(DlgPipeFitProperties, "Pipe Fit Properties")

#undef YX_FIT_WINDOW

} // namespace Yx
