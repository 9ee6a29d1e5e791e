#pragma once

#include "model/Shapes.h"
#include "model/ValueText.h"
#include "ui/PropBase.h"
#include "view3d/camera/Camera.h"
#include "view3d/editing/EulerAngles.h"

#include <array>
#include <optional>
#include <vector>

class QComboBox;
class QSlider;

namespace Yx {
class AllocMain;
}

namespace Yx3d {

class _3Root;
class _3Transform;

/// The size of a shape that its own attributes give, which a scale multiplies: that of a pipe.
struct ShapeSize {
    double radius = 0, length = 0;
};

/// An extended plane's own place, in its parent's frame: a transformation moves, turns and scales all of it.
struct PlaneOutlines {
    Vec3d<double> position, normal;
    Yx::Polygon3d outline;
    std::vector<Yx::Polygon3d> holes, overs;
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
    /// The node that shows the object now: an extended plane's nodes are made anew when its outline changes.
    SmartPtr<_3Transform> currentNode();
    /// The values shown now are what the node holds: they were read from it or written to it, or are what such
    /// values became in the other frame. A write of unchanged values writes nothing.
    void rememberShown();
    /// The first component of a row that differs from the unchanged values, or that a pending axis snap turns.
    std::optional<int> changedAxis(Row row) const;
    std::optional<Row> changedRow() const;
    /// A change that the object cannot take, told in `sentence` with the component's edit focused; it throws as a
    /// refused field does.
    [[noreturn]] void refuse(Row row, int axis, const String& sentence, Yx::AllocMain& lock);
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
    /// The same of an extended plane, which is placed by its outlines.
    std::optional<PlaneOutlines> m_initialPlane, m_plane;
    /// The tree that an extended plane's node was found in, where the nodes made anew for it are found.
    SmartPtr<_3Root> m_root;
    /// What the node holds, by row, as the page shows it: the values of its last read or write.
    std::optional<std::array<Vec3d<double>, 3>> m_shownAtRead;
    /// By axis, the largest scale at which the object, as large as it was at the last read, is still drawn whole.
    Vec3d<double> m_largestScale{DrawnReach, DrawnReach, DrawnReach};
    bool m_showScaling = true;
    bool m_movingSliders = false;
    /// While a slider is held, by the mouse or a key: with Auto Apply each of its steps moves the object, whose fits
    /// are measured once it is let go.
    Yx::ObjectFit::MeasureLaterWhile m_sliderHold;

    Vec3d<double> m_position, m_scale{1, 1, 1}, m_angles;
    int m_global = 0;
    int m_autoApply = 0;
    int m_axisSnap = 0;
};

} // namespace Yx3d
