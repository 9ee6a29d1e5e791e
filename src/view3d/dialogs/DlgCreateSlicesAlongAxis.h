#pragma once

#include "model/ClippingBox.h"
#include "ui/DlgWindow.h"
#include "view3d/editing/ClippingBoxRowPreview.h"

namespace Yx3d {

/// "Create Clipping Boxes along an axis": from one clipping box, a row of further boxes along one of its own axes,
/// in either direction or both, shown as a preview in the active view while the row is set up and made in the model
/// on "OK". "Disable clipping" switches the application's clipping off meanwhile; "OK" switches it on again. The host
/// sets the box before it runs the dialog modally. UI thread.
class DlgCreateSlicesAlongAxis : public Yx::DlgWindow {
    KW_CLASS(DlgCreateSlicesAlongAxis, Yx::DlgWindow)
public:
    DlgCreateSlicesAlongAxis();
    ~DlgCreateSlicesAlongAxis() override;

    void setSelectedClippingBox(SmartPtr<Yx::ClippingBox> box) { m_selectedClippingBox = std::move(box); }
    /// A clipping box given as the dialog's object becomes the selected box.
    void setObject(SmartPtr<Yx::Object> object) override;

    Vec3d<double> getAxis() const { return m_axis; }
    /// Bits of Yx::ClippingBox::RowDirection.
    int getSign() const { return m_sign; }
    int getNumberOfSlices() const { return m_numberOfSlices; }
    /// Metres, in the current spacing mode.
    double getSpaceBetweenSlice() const;
    void setSpaceBetweenSlice(double metres);

    void onOK() override;

    /// The picture of an axis, 0 to 2, and the way that `sign` gives; "IDI_ICON_NO_AXIS" for neither.
    static QString axisPicture(int axis, int sign);
    const ClippingBoxRowPreview& getPreview() const { return m_preview; }

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    void buildControls();
    void chooseAxis(int axis);
    void toggleDirection(int bit, bool on);
    void toggleClipping(bool disabled);
    void stepNumber(int step);
    void stepSpacing(int step);
    void changeSpacingMode();
    /// Reads the edits as they are being typed; a text that is no number is reported and changes nothing.
    void takeTypedValues();
    void nameSpacingField();
    /// Refuses a row of no boxes, of more than the arrows step to, or one that reaches beyond what a view draws, by
    /// the field's name; true where the row can be made.
    bool refuseWhatCannotBeMade();
    void updatePreview();
    void enableSettings(bool enabled);

    int checkedAxis() const;
    double extentAlongAxis() const;
    /// Between the origins of neighbours, in metres.
    double getOriginDistance() const;
    bool measuresGaps() const;

    Vec3d<double> m_axis{1, 0, 0};
    int m_sign = Yx::ClippingBox::Positive;
    int m_numberOfSlices = 2;
    /// In the display unit.
    double m_spaceBetweenSlice = 1.0;
    String m_spacingMode;
    String m_folderName;
    int m_disableClipping = 1;
    SmartPtr<Yx::ClippingBox> m_selectedClippingBox;
    ClippingBoxRowPreview m_preview;
};

} // namespace Yx3d
