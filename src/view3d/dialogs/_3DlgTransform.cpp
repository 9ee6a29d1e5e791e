#include "view3d/dialogs/_3DlgTransform.h"

#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/DlgBase.h"
#include "model/Exception.h"
#include "model/LengthConverter.h"
#include "model/Shapes.h"
#include "model/Transform.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/PtSetObject.h"
#include "ui/Controls.h"
#include "ui/DataExchange.h"
#include "ui/DrawnRange.h"
#include "ui/Widgets.h"
#include "view3d/dialogs/_3DlgTransformProperties.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/viewer/AllocScene.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

namespace Yx3d {
namespace {

constexpr const char* Edits[3][3] = {{"IDC_POS_X_3D", "IDC_POS_Y_3D", "IDC_POS_Z_3D"},
                                     {"IDC_SCALEX", "IDC_SCALEY", "IDC_SCALEZ"},
                                     {"IDC_ANGLE_X_3D", "IDC_ANGLE_Y_3D", "IDC_ANGLE_Z_3D"}};
constexpr const char* ScaleFields[3] = {"Scale Width", "Scale Length", "Scale Height"};
constexpr const char* RowNames[3] = {"Position", "Scale", "Rot. Angle"};
constexpr const char* Sliders[3] = {"IDC_POSSLIDER_3D", "IDC_SCALESLIDER", "IDC_ANGLESLIDER_3D"};
constexpr const char* ScaleRow[] = {"IDC_SCALEX",         "IDC_SCALEY",        "IDC_SCALEZ",
                                    "IDC_SCALESLIDER",    "IDC_STATIC_SCALE",  "IDC_STATIC_SCALE_X",
                                    "IDC_STATIC_SCALE_Y", "IDC_STATIC_SCALE_Z"};

constexpr int PosTickSpacing = 5, PosTickCount = 10;
constexpr int ScaleTickSpacing = 2, ScaleTickCount = 20;

/// A click, Tab or a shortcut; not the window getting the focus back, nor the program giving it.
bool isChosenByTheUser(Qt::FocusReason reason)
{
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

constexpr double PosIncrements[] = {10, 1, 0.1, 0.01, 0.001};
constexpr double AngleIncrementFactors[] = {1, 0.1, 0.01, 0.001};

const Vec3d<double> ParentAxes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

/// A node that mirrors a data-model object follows that object's transformation, which is kept in doubles and
/// saved with the model; the dialog reads and writes it there. An extended plane's node stays where its parent is,
/// and the plane is where its position is.
Mat4d<double> readTrafo(const _3Transform& transform)
{
    const auto mirrored = transform.getCorrespondingYXObject();
    if (const auto plane = dynamicCast<Yx::PlaneEx>(mirrored))
        return Mat4d<double>::translation(plane->get(Yx::PlaneEx::Position));
    const auto trafo = mirrored ? mirrored->getDTrafoOut() : std::nullopt;
    return trafo ? *trafo : Mat4d<double>(transform.getTrafoOut());
}

/// The pipe whose place and axis the node shows, if it shows one: its node turns the y axis onto the pipe's axis.
SmartPtr<Yx::Pipe> mirroredPipe(const _3Transform& transform)
{
    return dynamicCast<Yx::Pipe>(transform.getCorrespondingYXObject());
}

bool isStationOfProjectCloud(const _3Transform& transform)
{
    const auto scan = dynamicCast<Yx::PtSetObject>(transform.getCorrespondingYXObject());
    return scan && scan->isPlacedWithProjectCloud();
}

/// A point has a place and nothing more; its node follows it.
bool isPoint(const _3Transform& transform)
{
    return isA<Yx::Point3d>(transform.getCorrespondingYXObject().get());
}

Yx::Polygon3d transformed(const Yx::Polygon3d& polygon, const Mat4d<double>& trafo)
{
    Yx::Polygon3d points;
    points.reserve(polygon.size());
    for (const Vec3d<double>& point : polygon)
        points.push_back(trafo.transformPoint(point));
    return points;
}

std::vector<Yx::Polygon3d> transformed(const std::vector<Yx::Polygon3d>& polygons, const Mat4d<double>& trafo)
{
    std::vector<Yx::Polygon3d> result;
    result.reserve(polygons.size());
    for (const Yx::Polygon3d& polygon : polygons)
        result.push_back(transformed(polygon, trafo));
    return result;
}

/// Gives the plane, as `read` holds it, the place `trafo`: what leads from the place it was read at to `trafo` moves
/// all its points and turns its normal. The outline goes last: it has the plane's nodes made anew, from all the rest.
void writePlane(Yx::PlaneEx& plane, const PlaneOutlines& read, const Mat4d<double>& trafo)
{
    const Mat4d<double> change = Mat4d<double>::translation(read.position).inverted() * trafo;
    // A normal stays square to the surface under a scale that differs by axis through the inverse's transpose.
    Vec3d<double> normal = change.inverted().transposed().transformDirection(read.normal);
    if (!normal.normalize())
        normal = read.normal;
    const Yx::AllocMain lock;
    plane.set(Yx::PlaneEx::Position, change.transformPoint(read.position));
    plane.set(Yx::PlaneEx::Normal, normal);
    plane.set(Yx::PlaneEx::Holes, transformed(read.holes, change));
    plane.set(Yx::PlaneEx::Overs, transformed(read.overs, change));
    plane.set(Yx::PlaneEx::Outline, transformed(read.outline, change));
}

/// Other objects of the model are placed by their attributes, which the node follows and the model saves: a pipe by
/// its centre, its axis and its size, which the scale multiplies (from `size`, the one it had when it was read), an
/// extended plane by its outlines (from `outlines`, as they were read), and anything else by its position alone. A
/// node of nothing in the model keeps the transformation itself.
void writeTrafo(_3Transform& transform, const Mat4d<double>& trafo, const std::optional<ShapeSize>& size,
                const std::optional<PlaneOutlines>& outlines)
{
    const auto mirrored = transform.getCorrespondingYXObject();
    if (mirrored && mirrored->getDTrafoOut()) {
        mirrored->setDTrafoOut(trafo);
    } else if (const auto pipe = mirroredPipe(transform)) {
        const Yx::AllocMain lock;
        pipe->set(Yx::Pipe::Position, trafo.getTranslation());
        if (Vec3d<double> axis = trafo.getRow(1); axis.normalize())
            pipe->set(Yx::Pipe::Axis, axis);
        if (size) {
            pipe->set(Yx::Pipe::Radius, size->radius * trafo.getRow(0).length());
            pipe->set(Yx::Pipe::Length, size->length * trafo.getRow(1).length());
        }
    } else if (const auto plane = dynamicCast<Yx::PlaneEx>(mirrored)) {
        if (outlines)
            writePlane(*plane, *outlines, trafo);
    } else if (const auto placed = dynamicCast<Yx::Object2d>(mirrored)) {
        placed->set(Yx::Object2d::Position, trafo.getTranslation());
    } else {
        transform.setTrafoOut(Mat4f(trafo));
    }
}

std::optional<ShapeSize> readSize(const _3Transform& transform)
{
    const auto pipe = mirroredPipe(transform);
    return pipe ? std::optional(ShapeSize{pipe->get(Yx::Pipe::Radius), pipe->get(Yx::Pipe::Length)}) : std::nullopt;
}

std::optional<PlaneOutlines> readOutlines(const _3Transform& transform)
{
    const auto plane = dynamicCast<Yx::PlaneEx>(transform.getCorrespondingYXObject());
    if (!plane)
        return std::nullopt;
    return PlaneOutlines{plane->get(Yx::PlaneEx::Position), plane->get(Yx::PlaneEx::Normal),
                         plane->get(Yx::PlaneEx::Outline), plane->get(Yx::PlaneEx::Holes),
                         plane->get(Yx::PlaneEx::Overs)};
}

/// Two significant digits, towards zero: a bound that reads well in a sentence and stays within the exact one.
double roundedDown(double value)
{
    const double unit = std::pow(10.0, std::floor(std::log10(value)) - 1);
    return std::floor(value / unit) * unit;
}

/// By axis, the largest scale at which the node, now `shown` scaled, is still drawn whole: its extent grows with the
/// scale of each axis, and a turn can lay any of its sides along another, so the whole diagonal counts.
Vec3d<double> largestDrawnScales(_3Transform& transform, const Vec3d<double>& shown)
{
    const Yx::Box box = transform.getTotalBBox(transform.getParent(), false);
    const double extent = box.isValid() ? double(box.getSize().length()) : 0;
    Vec3d<double> largest;
    for (int axis = 0; axis < 3; ++axis) {
        const bool measurable = extent > 0 && shown[axis] > 0 && std::isfinite(extent);
        largest[axis] = roundedDown(measurable ? DrawnReach * shown[axis] / extent : DrawnReach);
    }
    return largest;
}

} // namespace

_3DlgTransform::_3DlgTransform() : PropBase("Transformation")
{
    buildControls();
}

void _3DlgTransform::buildControls()
{
    auto* grid = new QGridLayout(this);
    const char* columns[] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis)
        grid->addWidget(Yx::addLabel(this, nullptr, columns[axis]), 0, 1 + axis);

    const char* rowLabels[] = {"Position:", "Scale:", "Rot. Angle:"};
    const int gridRows[] = {1, 5, 3};
    for (int row = 0; row < 3; ++row) {
        const int at = gridRows[row];
        grid->addWidget(row == Scale ? Yx::addLabel(this, "IDC_STATIC_SCALE", rowLabels[row])
                                     : Yx::addLabel(this, nullptr, rowLabels[row]),
                        at, 0);
        for (int axis = 0; axis < 3; ++axis) {
            QLineEdit* edit = Yx::addEdit(this, Edits[row][axis]);
            // Named by its row and its column, as the refusals of the scale are.
            edit->setAccessibleName(row == Scale ? QString(ScaleFields[axis])
                                                 : QString(RowNames[row]) + " " + columns[axis]);
            edit->installEventFilter(this);
            Yx::onEditLeft(edit, this, [this, row] {
                if (row == Scale) {
                    if (!readControls())
                        return;
                    exchange(false);
                }
                if (!readControls())
                    return;
                if (m_autoApply)
                    apply();
            });
            grid->addWidget(edit, at, 1 + axis);
        }
        QSlider* slider = Yx::addSlider(this, Sliders[row]);
        Yx::setHighlighted(slider, true);
        slider->installEventFilter(this);
        connect(slider, &QSlider::sliderPressed, this, [this] { m_sliderHold.hold(true); });
        connect(slider, &QSlider::sliderReleased, this, [this] { m_sliderHold.hold(false); });
        connect(slider, &QSlider::valueChanged, this, [this, row](int value) {
            if (!m_movingSliders)
                slide(Row(row), value);
        });
        grid->addWidget(slider, at + 1, 1, 1, 3);
    }
    grid->addWidget(Yx::addLabel(this, "IDC_STATIC_LENGTH1_3D", "[m]"), 1, 4);
    grid->addWidget(Yx::addLabel(this, "IDC_STATIC_ANGLE1_3D", "[deg]"), 3, 4);
    const char* scaleColumns[][2] = {
        {"IDC_STATIC_SCALE_X", "Width"}, {"IDC_STATIC_SCALE_Y", "Length"}, {"IDC_STATIC_SCALE_Z", "Height"}};
    for (int axis = 0; axis < 3; ++axis)
        grid->addWidget(Yx::addLabel(this, scaleColumns[axis][0], scaleColumns[axis][1]), 7, 1 + axis);

    QComboBox* positionIncrement = Yx::addCombo(this, "IDC_SLIDER_INC_3D");
    Yx::fillCombo(positionIncrement, {"10", "1", "1/10", "1/100", "1/1000"});
    connect(positionIncrement, &QComboBox::activated, this, [this](int index) { chooseIncrement(index); });
    grid->addWidget(Yx::addLabel(this, nullptr, "Increments"), 2, 4);
    grid->addWidget(positionIncrement, 2, 5);
    QComboBox* angleIncrement = Yx::addCombo(this, "IDC_ANGLE_SLIDER_INC_3D");
    connect(angleIncrement, &QComboBox::activated, this, [this](int index) { chooseAngleIncrement(index); });
    grid->addWidget(Yx::addLabel(this, nullptr, "+/-"), 4, 4);
    grid->addWidget(angleIncrement, 4, 5);
    QCheckBox* snap = Yx::addCheck(this, "IDC_INC_ROT", "Axis snap");
    connect(snap, &QCheckBox::clicked, this, [this] { exchange(true); });
    grid->addWidget(snap, 3, 5);
    connect(control<QSlider>(Sliders[Angle]), &QSlider::sliderReleased, this, [this] { m_angleSliderReleased = true; });

    QCheckBox* global = Yx::addCheck(this, "IDC_GLOBAL_COORD_3D", "Global Coordinates: ");
    connect(global, &QCheckBox::clicked, this, [this] { toggleGlobal(); });
    grid->addWidget(global, 8, 0, 1, 3);
    QCheckBox* autoApply = Yx::addCheck(this, "IDC_TRANSFORM_AUTOAPPLY", "Auto Apply");
    connect(autoApply, &QCheckBox::clicked, this, [this] { exchange(true); });
    grid->addWidget(autoApply, 8, 3, 1, 3);
}

void _3DlgTransform::doDataExchange(Yx::DataExchange& exchange)
{
    // An object placed beyond the drawn range is not drawn at all; one scaled beyond what a view draws whole is cut
    // away. A value that the node holds already is its own and is kept.
    const auto typed = [&](Row row, int axis) {
        QLineEdit* edit = control<QLineEdit>(Edits[row][axis]);
        const auto number = Yx::DataExchange::typedNumber(edit);
        return m_shownAtRead && number && *number == (*m_shownAtRead)[row][axis] ? nullptr : edit;
    };
    for (int axis = 0; axis < 3; ++axis) {
        exchange.notBeyond(typed(Position, axis), Yx::LargestDrawnLength,
                           Yx::fromQt(Yx::fieldName(control<QLineEdit>(Edits[Position][axis]))));
        exchange.number(control<QLineEdit>(Edits[Position][axis]), m_position[axis]);
        // A factor below 0 would turn the object inside out. One of 0 is taken: it writes no scaling at all.
        QLineEdit* scale = control<QLineEdit>(Edits[Scale][axis]);
        exchange.notBelow(scale, 0, ScaleFields[axis]);
        exchange.notAbove(typed(Scale, axis), m_largestScale[axis], ScaleFields[axis]);
        exchange.number(scale, m_scale[axis]);
        exchange.number(control<QLineEdit>(Edits[Angle][axis]), m_angles[axis]);
    }
    exchange.checks(
        {{"IDC_GLOBAL_COORD_3D", m_global}, {"IDC_TRANSFORM_AUTOAPPLY", m_autoApply}, {"IDC_INC_ROT", m_axisSnap}});
}

bool _3DlgTransform::eventFilter(QObject* watched, QEvent* event)
{
    if (qobject_cast<QSlider*>(watched)) {
        // The keyboard repeats a held key as releases and presses; only the last release lets go.
        if (event->type() == QEvent::KeyPress)
            m_sliderHold.hold(true);
        else if ((event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) ||
                 event->type() == QEvent::FocusOut)
            m_sliderHold.hold(false);
    }
    // Only a field that the user moves into becomes the sliders' target. The focus that comes back with the window,
    // or that a refusal gives the refused field, would read the fields again and refuse them once more, after every
    // OK of the message.
    if (event->type() == QEvent::FocusIn && isChosenByTheUser(static_cast<QFocusEvent*>(event)->reason())) {
        for (int row = 0; row < 3; ++row) {
            for (int axis = 0; axis < 3; ++axis) {
                if (watched == control(Edits[row][axis]))
                    chooseTarget(Row(row), axis);
            }
        }
    }
    return PropBase::eventFilter(watched, event);
}

bool _3DlgTransform::onInitDialog()
{
    const Yx::AllocMain lock;
    exchange(false);
    control<QLabel>("IDC_STATIC_LENGTH1_3D")->setText(Yx::toQt(lengthConverter().getUnitAbbrev(true)));
    control<QLabel>("IDC_STATIC_ANGLE1_3D")->setText(Yx::toQt(angleConverter().getUnitAbbrev(true)));

    int angleRange = 360;
    m_angleTickSpacing = 45, m_angleUnitFactor = 1;
    if (angleConverter().getUnit() == Yx::AngleUnit::Radian)
        angleRange = 628, m_angleTickSpacing = 79, m_angleUnitFactor = 0.01;
    else if (angleConverter().getUnit() == Yx::AngleUnit::Gon)
        angleRange = 400, m_angleTickSpacing = 50;
    m_movingSliders = true;
    Yx::setSliderRange(control<QSlider>(Sliders[Angle]), 0, angleRange, m_angleTickSpacing, m_angleTickSpacing);
    Yx::setSliderRange(control<QSlider>(Sliders[Position]), 0, PosTickSpacing * PosTickCount, PosTickSpacing,
                       PosTickSpacing);
    Yx::setSliderRange(control<QSlider>(Sliders[Scale]), 0, ScaleTickSpacing * ScaleTickCount, ScaleTickSpacing,
                       ScaleTickSpacing);
    m_movingSliders = false;
    m_axes = {0, 0, 0};
    if (const auto transform = dynamicCast<_3Transform>(getObject())) {
        m_initialTrafo = readTrafo(*transform);
        m_initialSize = readSize(*transform);
        m_initialPlane = readOutlines(*transform);
        if (m_initialPlane)
            m_root = transform->find3Root();
    }
    m_firstRead = true;
    recentreSliders();
    highlightTargets();
    for (const char* id : ScaleRow)
        showControl(id, m_showScaling);
    chooseAngleIncrement(m_angleIncrementIndex);
    return true;
}

int _3DlgTransform::angleMaximum() const
{
    return control<QSlider>(Sliders[Angle])->maximum();
}

void _3DlgTransform::recentreSliders()
{
    m_movingSliders = true;
    control<QSlider>(Sliders[Position])->setValue(PosTickSpacing * PosTickCount / 2);
    control<QSlider>(Sliders[Scale])->setValue(ScaleTickSpacing * ScaleTickCount / 2);
    control<QSlider>(Sliders[Angle])->setValue(angleMaximum() / 2);
    m_movingSliders = false;
}

void _3DlgTransform::clearStartValues()
{
    for (auto& row : m_startValues)
        row.fill(std::nullopt);
}

void _3DlgTransform::highlightTargets()
{
    for (int row = 0; row < 3; ++row) {
        for (int axis = 0; axis < 3; ++axis)
            Yx::setHighlighted(control(Edits[row][axis]), axis == m_axes[row]);
    }
}

SmartPtr<_3Transform> _3DlgTransform::currentNode()
{
    auto node = dynamicCast<_3Transform>(getObject());
    const auto mirrored = node && !node->getParent() ? node->getCorrespondingYXObject() : nullptr;
    if (const auto fresh =
            mirrored && m_root ? dynamicCast<_3Transform>(m_root->lookupMatchToObject(mirrored)) : nullptr;
        fresh && fresh != node) {
        setObject(fresh);
        node = fresh;
    }
    return node;
}

void _3DlgTransform::rememberShown()
{
    m_shownAtRead = {m_position, m_scale, m_angles};
}

std::optional<int> _3DlgTransform::changedAxis(Row row) const
{
    const Vec3d<double>& shown = row == Position ? m_position : row == Scale ? m_scale : m_angles;
    for (int axis = 0; axis < 3; ++axis) {
        if (!m_shownAtRead || shown[axis] != (*m_shownAtRead)[row][axis])
            return axis;
    }
    if (row == Angle && m_axisSnap && !m_angleSliderReleased)
        return m_axes[Angle];
    return std::nullopt;
}

std::optional<_3DlgTransform::Row> _3DlgTransform::changedRow() const
{
    for (const Row row : {Position, Angle, Scale}) {
        if (changedAxis(row))
            return row;
    }
    return std::nullopt;
}

void _3DlgTransform::refuse(Row row, int axis, const String& sentence, Yx::AllocMain& lock)
{
    QLineEdit* edit = control<QLineEdit>(Edits[row][axis]);
    // A field that is left for Cancel, as Auto Apply writes it, is left for good; one left for a button that acts
    // next is refused by that button.
    if (Yx::DataExchange::isLeavingForCancel(*this) || Yx::DataExchange::Untold::isActive())
        throw Yx::Exception_StringIsInvalidNumber(Yx::fromQt(edit->text()));
    {
        const Yx::ReleaseAllocMain released(lock);
        Yx::SyncMessageBoxUserInform(sentence);
    }
    Yx::DataExchange::focusRefused(edit);
    throw Yx::Exception_StringIsInvalidNumber(Yx::fromQt(edit->text()));
}

Mat4d<double> _3DlgTransform::ancestorsTrafo() const
{
    const auto object = getObject();
    Yx::GatherTrafoOut gather;
    if (Yx::Object* parent = object ? object->getParent() : nullptr)
        parent->parentVisitor(gather);
    return gather.getTrafo();
}

EulerAngles _3DlgTransform::revertAngles(const Vec3d<double>& shown) const
{
    return {angleConverter().revert(shown.x), angleConverter().revert(shown.y), angleConverter().revert(shown.z)};
}

Mat4d<double> _3DlgTransform::shownMatrix(const EulerAngles& angles) const
{
    TransformParts parts{.angles = angles, .scale = m_scale};
    for (int axis = 0; axis < 3; ++axis)
        parts.position[axis] = lengthConverter().revert(m_position[axis]);
    return composeTransform(parts);
}

void _3DlgTransform::showMatrix(const Mat4d<double>& matrix, const EulerAngles& angles)
{
    Mat4d<double> scale, rotation;
    matrix.decompose(scale, rotation);
    for (int axis = 0; axis < 3; ++axis) {
        m_scale[axis] = Yx::roundToPlaces(scale.at(axis, axis), 5);
        m_position[axis] = lengthConverter().convert(matrix.getTranslation()[axis], 5);
        m_angles[axis] = angleConverter().convert(angles[axis], 5);
    }
}

std::optional<Vec3d<double>> _3DlgTransform::anglesOfTwin() const
{
    // Only the transformation dialogs count; the pages have no meta-object of their own to be found by among the
    // widgets of any other open dialog.
    for (const auto& dialog : Yx::DlgBase::getDlgList()) {
        const auto* other = dynamic_cast<const _3DlgTransformProperties*>(dialog.get());
        const _3DlgTransform* page = other ? other->page<_3DlgTransform>() : nullptr;
        if (page && page != this && page->getObject() == getObject())
            return page->revertAngles(page->getShownAngles());
    }
    return std::nullopt;
}

void _3DlgTransform::getValues()
{
    Yx::AllocMain lock;
    const auto object = getObject();
    if (!object || !isWindowCreated())
        return;
    readControls();
    if (const auto app = Yx::theApp()) {
        m_posIncrementIndex = app->get(Yx::AppInterface::PositionIncrement);
        control<QComboBox>("IDC_SLIDER_INC_3D")->setCurrentIndex(m_posIncrementIndex);
        chooseIncrement(m_posIncrementIndex);
    }
    control<QComboBox>("IDC_ANGLE_SLIDER_INC_3D")->setCurrentIndex(m_angleIncrementIndex);
    chooseAngleIncrement(m_angleIncrementIndex);

    Mat4d<double> matrix;
    if (const auto transform = currentNode()) {
        matrix = readTrafo(*transform);
        m_size = readSize(*transform);
        m_plane = readOutlines(*transform);
        // A slider of what the node does not let change stays still, so that no step of it is refused.
        const bool placed = isStationOfProjectCloud(*transform), point = isPoint(*transform);
        enableControl(Sliders[Position], !placed);
        enableControl(Sliders[Scale], !placed && !point);
        enableControl(Sliders[Angle], !placed && !point);
    }
    if (m_global)
        matrix = matrix * ancestorsTrafo();
    TransformParts parts;
    EulerAngles second;
    splitTransform(matrix, parts, second);
    std::optional<EulerAngles> reference;
    if (m_firstRead)
        reference = anglesOfTwin();
    else
        reference = revertAngles(m_angles);
    const EulerAngles& chosen = reference ? chooseEulerAngles(parts.angles, second, *reference) : parts.angles;
    m_firstRead = false;
    showMatrix(matrix, chosen);
    exchange(false);
    rememberShown();
    if (const auto transform = currentNode())
        m_largestScale = largestDrawnScales(*transform, m_scale);
    clearStartValues();
    recentreSliders();
    if (m_autoApply) {
        const Yx::ReleaseAllocMain released(lock);
        apply();
    }
}

void _3DlgTransform::setValues()
{
    Yx::AllocMain lock;
    const auto transform = isWindowCreated() ? currentNode() : nullptr;
    if (!transform)
        return;
    exchange(true);
    // A factor typed that rounds to 0 would flatten the object to nothing, so the write carries no scaling, and the
    // fields show the factors of 1 that it writes. One that shows as 0 because the node is that thin is the node's
    // own, and an apply that changes nothing keeps it.
    if (changedAxis(Scale) && std::ranges::any_of(std::array{m_scale.x, m_scale.y, m_scale.z},
                                                  [](double factor) { return Yx::roundToPlaces(factor, 5) == 0; })) {
        m_scale = {1, 1, 1};
        exchange(false);
    }
    // Width and height both scale a pipe's radius. They are compared only when the values are written, so that one
    // can be typed after the other.
    if (m_size && m_scale[0] != m_scale[2])
        refuse(Scale, 2, "Scale: a pipe stays round, so its Width and Height take the same factor.", lock);
    const std::optional<Row> changed = changedRow();
    if (changed && isStationOfProjectCloud(*transform)) {
        refuse(*changed, *changedAxis(*changed),
               String(RowNames[*changed]) + ": " + Yx::PtSetObject::PlacedWithProjectCloud, lock);
    }
    if (isPoint(*transform)) {
        if (const auto axis = changedAxis(Angle))
            refuse(Angle, *axis, "Rot. Angle: a point has no turn of its own; only its Position changes.", lock);
        if (const auto axis = changedAxis(Scale))
            refuse(Scale, *axis, "Scale: a point has no size; only its Position changes.", lock);
    }

    EulerAngles angles = revertAngles(m_angles);
    if (m_axisSnap && !m_angleSliderReleased) {
        // A turn about the chosen parent axis, after the turn at the start of the drag.
        Mat4d<double> start;
        eulerAnglesToMatrix(start, revertAngles(m_snapStart));
        const Mat4d<double> turned =
            start * Mat4d<double>::rotation(ParentAxes[m_axes[Angle]], angleConverter().revert(m_snapDelta));
        EulerAngles first, second;
        matrixToEulerAngles(turned, first, second);
        angles = chooseEulerAngles(first, second, revertAngles(m_angles));
        for (int axis = 0; axis < 3; ++axis)
            m_angles[axis] = angleConverter().convert(angles[axis], 5);
        exchange(false);
    }
    Mat4d<double> matrix = shownMatrix(angles);
    if (m_global) {
        Mat4d<double> toParent = ancestorsTrafo();
        toParent.invert();
        matrix = matrix * toParent;
    }
    // Unchanged values would write back the rounded numbers that show the exact ones read.
    if (changed) {
        const Yx::ReleaseAllocMain released(lock);
        const AllocScene scene(nullptr, AllocScene::getWriteContext());
        writeTrafo(*transform, matrix, m_size, m_plane);
    }
    rememberShown();
    if (const auto app = Yx::theApp()) {
        const Yx::ReleaseAllocMain released(lock);
        const Yx::AllocMainAll all;
        app->set(Yx::AppInterface::PositionIncrement, m_posIncrementIndex);
    }
}

void _3DlgTransform::apply()
{
    try {
        setValues();
    } catch (const Yx::Exception_StringIsInvalidNumber&) {
    }
}

void _3DlgTransform::onInitial()
{
    if (!isWindowCreated())
        return;
    if (const auto transform = currentNode())
        writeTrafo(*transform, m_initialTrafo, m_initialSize, m_initialPlane);
    getValues();
}

void _3DlgTransform::slide(Row row, int value)
{
    if (!readControls())
        return;
    const int axis = m_axes[row];
    Vec3d<double>& values = row == Position ? m_position : row == Scale ? m_scale : m_angles;
    std::optional<double>& start = m_startValues[row][axis];
    if (row == Position) {
        const double offset = (value - PosTickSpacing * PosTickCount / 2) / double(PosTickCount / 2) * m_posIncrement;
        start = start.value_or(values[axis]);
        values[axis] = *start + offset;
    } else if (row == Scale) {
        const double offset =
            (value - ScaleTickSpacing * ScaleTickCount / 2) / double(ScaleTickCount / 2) * m_posIncrement * 10;
        start = start.value_or(values[axis]);
        values[axis] = std::max(*start + offset, 0.0);
        // Width and height both scale a pipe's radius, so they move together, as the pipe stays round.
        if (m_size && axis != 1)
            values[2 - axis] = values[axis];
    } else {
        const double offset = (value - angleMaximum() / 2) * m_angleUnitFactor * m_angleIncrementFactor;
        if (!m_axisSnap) {
            start = start.value_or(values[axis]);
            values[axis] = *start + offset;
        } else {
            if (m_angleSliderReleased)
                m_snapStart = m_angles;
            m_snapDelta = offset;
            m_angleSliderReleased = false;
        }
    }
    exchange(false);
    if (m_autoApply)
        apply();
}

void _3DlgTransform::chooseTarget(Row row, int axis)
{
    // The fields are read where they are left and where a slider moves: reading them here as well would tell of the
    // field just left a second time.
    m_axes[row] = axis;
    m_startValues[row].fill(std::nullopt);
    m_movingSliders = true;
    const int centre = row == Position ? PosTickSpacing * PosTickCount / 2
                       : row == Scale  ? ScaleTickSpacing * ScaleTickCount / 2
                                       : angleMaximum() / 2;
    control<QSlider>(Sliders[row])->setValue(centre);
    m_movingSliders = false;
    highlightTargets();
}

void _3DlgTransform::toggleGlobal()
{
    if (!readControls())
        return;
    {
        const Yx::AllocMain lock;
        currentNode();
    }
    if (!getObject())
        return;
    const bool unchanged = !changedRow();
    Mat4d<double> toOther = ancestorsTrafo();
    if (!m_global)
        toOther.invert();
    const Mat4d<double> matrix = shownMatrix(revertAngles(m_angles)) * toOther;
    TransformParts parts;
    EulerAngles second;
    splitTransform(matrix, parts, second);
    showMatrix(matrix, parts.angles);
    exchange(false);
    if (unchanged)
        rememberShown();
    clearStartValues();
    recentreSliders();
    if (m_autoApply)
        apply();
}

void _3DlgTransform::chooseIncrement(int index)
{
    if (index >= 0 && index < int(std::size(PosIncrements)))
        m_posIncrement = PosIncrements[index];
    m_posIncrementIndex = index;
    chooseTarget(Position, m_axes[Position]);
}

void _3DlgTransform::chooseAngleIncrement(int index)
{
    auto* combo = control<QComboBox>("IDC_ANGLE_SLIDER_INC_3D");
    const int t = m_angleTickSpacing;
    Yx::fillCombo(combo, {QString::asprintf("%d", t), QString::asprintf("%.1f", t * 0.1),
                          QString::asprintf("%.2f", t * 0.01), QString::asprintf("%.3f", t * 0.001)});
    combo->setCurrentIndex(index);
    if (index >= 0 && index < int(std::size(AngleIncrementFactors)))
        m_angleIncrementFactor = AngleIncrementFactors[index];
    m_angleIncrementIndex = index;
    chooseTarget(Angle, m_axes[Angle]);
}

} // namespace Yx3d
