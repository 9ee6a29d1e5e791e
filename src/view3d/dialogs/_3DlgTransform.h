#pragma once

#include "ui/PropBase.h"
#include "view3d/editing/EulerAngles.h"

#include <array>
#include <optional>

class QComboBox;
class QSlider;

namespace Yx3d {

class _3Transform;

/// The size of a shape that its own attributes give, which a scale multiplies: that of a pipe.
struct ShapeSize {
    double radius = 0, length = 0;
};

/// The "Transformation" page of a transform node: position, three angles and three scale factors, in the parent's
/// frame or in global coordinates, typed or moved by sliders; with "Auto Apply" every change is written at once.
/// UI thread.
class _3DlgTransform : public Yx::PropBase {
    KW_CLASS(_3DlgTransform, Yx::PropBase)
public:
    enum Row : int { Position, Scale, Angle };

    _3DlgTransform();

    void getValues() override;
    void setValues() override;
    /// "Initial": the transformation of the moment the page was opened, written back.
    void onInitial();
    void restoreInitial() override { onInitial(); }
    void showScaling(bool shown) { m_showScaling = shown; }

    /// Makes a component the target of its row's slider, as focusing its edit does.
    void chooseTarget(Row row, int axis);
    /// What the slider of a row does at a value.
    void slide(Row row, int value);
    /// The angles shown, in the display unit.
    Vec3d<double> getShownAngles() const { return m_angles; }

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void apply();
    void toggleGlobal();
    void chooseIncrement(int index);
    void chooseAngleIncrement(int index);
    void recentreSliders();
    void clearStartValues();
    void highlightTargets();
    int angleMaximum() const;
    /// The node's parent frame to global coordinates.
    Mat4d<double> ancestorsTrafo() const;
    /// The transformation that the shown values make, in the frame that they are shown in.
    Mat4d<double> shownMatrix(const EulerAngles& angles) const;
    void showMatrix(const Mat4d<double>& matrix, const EulerAngles& angles);
    EulerAngles revertAngles(const Vec3d<double>& shown) const;
    /// The other open dialog on the same node, whose angles the first read agrees with.
    std::optional<Vec3d<double>> anglesOfTwin() const;

    std::array<int, 3> m_axes{}; ///< The target component of each row.
    int m_posIncrementIndex = 1;
    int m_angleIncrementIndex = 0;
    int m_angleTickSpacing = 1;
    std::array<std::array<std::optional<double>, 3>, 3> m_startValues;
    Vec3d<double> m_snapStart;
    double m_snapDelta = 0;
    double m_posIncrement = 1, m_angleIncrementFactor = 1, m_angleUnitFactor = 1;
    bool m_firstRead = true;
    bool m_angleSliderReleased = true;
    Mat4d<double> m_initialTrafo;
    /// The shape's size when the page was opened, and when it last read the node: the scale shown is relative to it.
    std::optional<ShapeSize> m_initialSize, m_size;
    bool m_showScaling = true;
    bool m_movingSliders = false;

    Vec3d<double> m_position, m_scale{1, 1, 1}, m_angles;
    int m_global = 0;
    int m_autoApply = 0;
    int m_axisSnap = 0;
};

} // namespace Yx3d
