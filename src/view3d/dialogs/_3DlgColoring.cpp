/*
 * Edits how a 3D view colours its points by coordinate, in a property page that keeps the values
 * in display units while the view's colour coding keeps metres. An edit is read into the members,
 * converted, written through the view's colorizer and followed by a redraw. Leaving a range field
 * writes the ranges alone; other edits rebuild the whole coding from the page, which is then read
 * back. The list of references and the list of their ids are filled together and must stay in
 * step, because a chosen index is turned into a scene node through them.
 */
#include "view3d/dialogs/_3DlgColoring.h"

#include "Renderer3D/postprocess/CoordinateColorizer.h"
#include "model/ClippingBox.h"
#include "model/Exception.h"
#include "ui/Controls.h"
#include "ui/Widgets.h"
#include "view3d/Strings.h"
#include "view3d/camera/Camera.h"
#include "view3d/dialogs/ViewDialogs.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3ClippingBox.h"
#include "view3d/shapes/_3Point2d.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Yx3d {
namespace {

// The order is that of m_ranges: the minimum of an axis is at 2 * axis and the maximum right after
// it. Z is axis 2, so its fields are at 4 and 5, and the distance takes 6 and 7.
const char* const RangeEdits[8] = {"IDC_COORD_COLORING_X_MIN", "IDC_COORD_COLORING_X_MAX", "IDC_COORD_COLORING_Y_MIN",
                                   "IDC_COORD_COLORING_Y_MAX", "IDC_COORD_COLORING_Z_MIN", "IDC_COORD_COLORING_Z_MAX",
                                   "IDC_COORD_COLORING_D_MIN", "IDC_COORD_COLORING_D_MAX"};
const char* const OriginEdits[3] = {"IDC_COORD_COLORING_CUSTOM_X", "IDC_COORD_COLORING_CUSTOM_Y",
                                    "IDC_COORD_COLORING_CUSTOM_Z"};
const char* const UnitLabels[3] = {"IDC_LENGTH_UNIT_COORD_COLORING1", "IDC_LENGTH_UNIT_COORD_COLORING2",
                                   "IDC_LENGTH_UNIT_COORD_COLORING3"};
// Stored as the name of the reference when the ranges come from the clipping boxes. As long as no
// listed node bears this name, getValues shows such a coding as the custom entry.
constexpr const char* ActiveClipBoxesName = "_ACTIVE_CLIPBOXES_COORDCOLORING";
/// The counts of bands that discrete colours take.
constexpr int MinIncrements = 2, MaxIncrements = 50;

// Axis 0 to 2 are X, Y and Z, and 3 is the distance; the index is not checked. The pointer leads
// into the coding passed in and is valid no longer than that is.
ColorCoding::Range* rangeOf(ColorCoding& coding, int axis)
{
    ColorCoding::Range* ranges[] = {&coding.x, &coding.y, &coding.z, &coding.distance};
    return ranges[axis];
}

String nameOf(const _3Object& node)
{
    // This name is what the coding stores for its reference and what getValues looks for later, so
    // both must get it from here. It is empty when neither the node nor its model object has one.
    const String own = node.getName();
    if (!own.isEmpty())
        return own;
    const auto object = node.getCorrespondingYXObject();
    return object ? object->getName() : String();
}

/// From a node's frame to the scene's, the root's own transformation included.
Mat4d<double> frameInScene(const _3Object& node, const _3Root& root)
{
    // The left factor leads from the node to the root, the right one from the root on to the
    // scene. A root without a transformation of its own adds a default matrix instead.
    return node.calcTrafoTo(&root) * root.getDTrafoOut().value_or(Mat4d<double>());
}

/// The root that the page is bound to, and its view, whose colour coding the page edits; false without either.
struct ColoredView {
    // The order of these two members matters: they are initialised as declared, and the view is
    // found through the root.
    SmartPtr<_3Root> root;
    SmartPtr<OglViewer> view;

    explicit ColoredView(const SmartPtr<Yx::Object>& object) : root(rootOf(object)), view(ViewParts(root.get()).view) {}
    explicit operator bool() const { return root && view; }
};

} // namespace

_3DlgColoring::_3DlgColoring() : PropBase("Coloring")
{
    buildControls();
}

void _3DlgColoring::buildControls()
{
    using namespace Yx;
    auto* layout = new QVBoxLayout(this);
    auto* group = addGroup(this, nullptr, "Coordinate Coloring");
    auto* grid = new QGridLayout(group);
    grid->addWidget(addLabel(group, nullptr, "Reference Object:"), 0, 0);
    grid->addWidget(addCombo(group, "IDC_COORD_COLORING_REF_PNT"), 0, 1, 1, 4);
    grid->addWidget(addLabel(group, nullptr, "Reference Origin:"), 1, 0);
    const char* axes[] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        QLineEdit* origin = addEdit(group, OriginEdits[axis]);
        // The fields of a row of several are named by their row and their column.
        origin->setAccessibleName(QString("Reference Origin ") + axes[axis]);
        grid->addWidget(origin, 1, 1 + axis);
        grid->addWidget(addLabel(group, UnitLabels[axis], "[m]"), 2, 1 + axis);
    }
    grid->addWidget(addCheck(group, "IDC_COORD_COLORING_USE_LOCAL_TRAFO", "Use local coordinates"), 3, 0, 1, 5);

    auto* ranges = addGroup(group, nullptr, "Coloring Ranges");
    auto* rangeGrid = new QGridLayout(ranges);
    const char* columns[] = {"X", "Y", "Z", "Distance"};
    for (int axis = 0; axis < 4; ++axis) {
        rangeGrid->addWidget(addLabel(ranges, nullptr, columns[axis]), 0, 1 + axis);
        for (int end = 0; end < 2; ++end) {
            // The same index that m_ranges uses, so that the exchange can pair fields and values
            // by position. The maximum of Y is axis 1, end 1, hence field 3.
            QLineEdit* range = addEdit(ranges, RangeEdits[2 * axis + end]);
            range->setAccessibleName(QString(columns[axis]) + (end == 0 ? " Min" : " Max"));
            rangeGrid->addWidget(range, 1 + end, 1 + axis);
        }
    }
    rangeGrid->addWidget(addLabel(ranges, nullptr, "Min:"), 1, 0);
    rangeGrid->addWidget(addLabel(ranges, nullptr, "Max:"), 2, 0);
    rangeGrid->addWidget(addButton(ranges, "IDC_SET_RANGE_BY_CLIPPING_BOXES", "Use active clipping boxes"), 3, 1, 1, 4);
    grid->addWidget(ranges, 4, 0, 1, 5);
    grid->addWidget(addCheck(group, "IDC_COORD_COLORING_BLEND_POINT_COLOR", "Blend point color with coloring."), 5, 0,
                    1, 5);

    auto* colormap = addGroup(group, nullptr, "Colormap");
    auto* mapGrid = new QGridLayout(colormap);
    mapGrid->addWidget(addCombo(colormap, "IDC_COORD_COLORING_COLORMAP"), 0, 0, 1, 3);
    mapGrid->addWidget(addCheck(colormap, "IDC_COORD_COLORING_DISCRETE_COLORS", "Discrete"), 1, 0);
    mapGrid->addWidget(addLabel(colormap, nullptr, "Increments:"), 1, 1);
    mapGrid->addWidget(addEdit(colormap, "IDC_COORD_COLORING_DISCRETE_INTERVAL"), 1, 2);
    grid->addWidget(colormap, 6, 0, 1, 5);
    layout->addWidget(group);
    layout->addStretch();

    // Typed fields are followed through their focus events, so a number is read when it is
    // complete and not at each key.
    for (const char* id : RangeEdits)
        control(id)->installEventFilter(this);
    for (const char* id : OriginEdits)
        control(id)->installEventFilter(this);
    control("IDC_COORD_COLORING_DISCRETE_INTERVAL")->installEventFilter(this);
    // Qt sends clicked, and activated for the combo boxes below, when the user acts and not when
    // code sets a value. Refilling the page from the view therefore does not apply it again.
    for (const char* id : {"IDC_COORD_COLORING_BLEND_POINT_COLOR", "IDC_COORD_COLORING_DISCRETE_COLORS",
                           "IDC_COORD_COLORING_USE_LOCAL_TRAFO"})
        connect(control<QCheckBox>(id), &QCheckBox::clicked, this, [this] { applyNow(); });
    for (const char* id : {"IDC_COORD_COLORING_REF_PNT", "IDC_COORD_COLORING_COLORMAP"})
        connect(control<QComboBox>(id), &QComboBox::activated, this, [this] { applyNow(); });
    connect(control<QPushButton>("IDC_SET_RANGE_BY_CLIPPING_BOXES"), &QPushButton::clicked, this,
            [this] { useActiveClippingBoxes(); });
}

bool _3DlgColoring::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QWidget*>(watched);
    if (!field || !isWindowCreated())
        return PropBase::eventFilter(watched, event);
    // Only leaving a field reads it: a field that holds no number gets the focus back, and one prompt is enough.
    // The user has been told of it then, and the page keeps what it had.
    try {
        if (event->type() == QEvent::FocusIn) {
            highlight(field);
        } else if (event->type() == QEvent::FocusOut && field == m_highlighted) {
            // The field is forgotten before it is read. If reading it brings up a prompt that
            // moves the focus again, that second event no longer matches and does not apply the
            // page twice.
            highlight(nullptr);
            // A range is written into the coding as it stands. The origin fields and the
            // increments go through setValues, which builds the whole coding anew.
            const bool isRange = std::ranges::any_of(RangeEdits, [&](const char* id) { return control(id) == field; });
            isRange ? applyRanges() : setValues();
        }
    } catch (const Yx::Exception_StringIsInvalidNumber&) {
    }
    // The event is passed on in either case, so the field still handles its own change of focus.
    return PropBase::eventFilter(watched, event);
}

void _3DlgColoring::showEvent(QShowEvent* event)
{
    showLengthUnit();
    PropBase::showEvent(event);
}

void _3DlgColoring::showLengthUnit()
{
    for (const char* id : UnitLabels)
        control<QLabel>(id)->setText(Yx::toQt(lengthConverter().getUnitAbbrev(true)));
}

void _3DlgColoring::highlight(QWidget* field)
{
    // The old field loses its mark before the new one gets it, so at most one is marked. The
    // pointer kept here also tells eventFilter which field is being edited.
    if (m_highlighted)
        Yx::setHighlighted(m_highlighted, false);
    m_highlighted = field;
    if (field)
        Yx::setHighlighted(field, true);
}

void _3DlgColoring::doDataExchange(Yx::DataExchange& exchange)
{
    for (int index = 0; index < 8; ++index)
        exchange.number(control<QLineEdit>(RangeEdits[index]), m_ranges[index]);
    for (int axis = 0; axis < 3; ++axis)
        exchange.number(control<QLineEdit>(OriginEdits[axis]), m_customOrigin[axis]);
    exchange.checks({{"IDC_COORD_COLORING_USE_LOCAL_TRAFO", m_useLocalCoordinates},
                     {"IDC_COORD_COLORING_BLEND_POINT_COLOR", m_blendPointColor},
                     {"IDC_COORD_COLORING_DISCRETE_COLORS", m_discrete}});
    // A count of bands that the colouring cannot show is refused while it is in use rather than changed.
    QLineEdit* increments = control<QLineEdit>("IDC_COORD_COLORING_DISCRETE_INTERVAL");
    // The field counts as in use while it is enabled, which follows the box for discrete colours.
    // Then 2 and 50 are accepted, while 1, 51 or text that is no whole number is refused.
    if (const auto typed = increments ? Yx::parseInteger(Yx::fromQt(increments->text())) : std::nullopt;
        increments && increments->isEnabled() && (!typed || *typed < MinIncrements || *typed > MaxIncrements)) {
        String sentence = "Increments: please enter a whole number from ";
        exchange.refuse(increments, (sentence << MinIncrements << " to " << MaxIncrements) + ".");
    }
    exchange.integer(increments, m_increments);
    exchange.combo(control<QComboBox>("IDC_COORD_COLORING_REF_PNT"), m_reference);
    exchange.combo(control<QComboBox>("IDC_COORD_COLORING_COLORMAP"), m_colormap);
}

void _3DlgColoring::fillShownControls()
{
    if (isWindowCreated())
        exchange(false);
}

bool _3DlgColoring::onInitDialog()
{
    showLengthUnit();
    // The position of an entry is used directly as the number of the colour map, both when reading
    // and when writing, so the entries must keep the order of that enumeration.
    Yx::fillCombo(control<QComboBox>("IDC_COORD_COLORING_COLORMAP"),
                  {Yx::toQt(loadString(StringId::ColormapRainbow)), Yx::toQt(loadString(StringId::ColormapColdHot)),
                   Yx::toQt(loadString(StringId::ColormapLinear))});
    control<QComboBox>("IDC_COORD_COLORING_REF_PNT")->clear();
    getValues();
    return true;
}

// The order of the result is the order of the combo box: point sets, then clipping boxes, then 2D
// points. Entry 0 is the default, so the node at index 0 here is entry 1 there.
std::vector<SmartPtr<_3Object>> _3DlgColoring::listedObjects(_3Root& root) const
{
    std::vector<SmartPtr<_3Object>> listed;
    {
        // Scene locks come before the model lock, which a caller may hold: it is given up meanwhile.
        const Yx::ReleaseAllocMain released;
        // Declared after the release of the model lock and so destroyed before it: the scene lock
        // is gone again by the time the model lock comes back.
        const AllocScene allViews(nullptr, AllocScene::getWriteContext());
        for (const auto& node : root.collect<_3PointSet>())
            listed.push_back(node);
    }
    const Yx::AllocMain lock;
    for (const auto& node : root.collect<_3ClippingBox>())
        listed.push_back(node);
    for (const auto& node : root.collect<_3Point2d>())
        listed.push_back(node);
    return listed;
}

void _3DlgColoring::enableOriginAndRanges(bool custom)
{
    // The origin can be typed for the custom reference alone. The ranges depend on something else:
    // they are closed while local coordinates are in use.
    for (const char* id : OriginEdits)
        enableControl(id, custom);
    for (const char* id : RangeEdits)
        enableControl(id, m_useLocalCoordinates == 0);
}

void _3DlgColoring::getValues()
{
    const ColoredView colored(getObject());
    if (!colored)
        return;
    const auto& [root, view] = colored;
    // A copy, so nothing done here changes the view.
    ColorCoding coding = view->getCoordinateColorizer()->getCoding();
    const auto& converter = lengthConverter();
    for (int axis = 0; axis < 4; ++axis) {
        const ColorCoding::Range range = *rangeOf(coding, axis);
        m_ranges[2 * axis] = converter.convert(range.min, 5u);
        m_ranges[2 * axis + 1] = converter.convert(range.max, 5u);
    }
    m_colormap = int(coding.colormap);
    m_discrete = coding.isDiscreteColors;
    m_increments = coding.discreteInterval;
    m_blendPointColor = coding.isBlendPointColors;
    enableControl("IDC_COORD_COLORING_DISCRETE_INTERVAL", m_discrete != 0);
    // Off until the reference proves to be a clipping box further down.
    enableControl("IDC_COORD_COLORING_USE_LOCAL_TRAFO", false);

    const auto listed = listedObjects(*root);
    auto* references = control<QComboBox>("IDC_COORD_COLORING_REF_PNT");
    QStringList entries{Yx::toQt(loadString(StringId::ColoringReferenceDefault))};
    // Filled in step with the entries, but without one for the custom entry. With three nodes
    // there are five entries and four ids, and the custom entry has index 4.
    m_referenceUuids = {Yx::Uuid::NIL};
    for (const auto& node : listed) {
        entries << Yx::toQt(nameOf(*node));
        m_referenceUuids.push_back(node->getUuid());
    }
    entries << Yx::toQt(loadString(StringId::ColoringReferenceCustom));
    Yx::fillCombo(references, entries);

    // Starts on the custom entry, which is the last, and stays there if no listed node bears the
    // name in the coding.
    m_reference = int(entries.size()) - 1;
    if (coding.isFromCamera) {
        m_reference = 0;
    } else {
        for (size_t index = 0; index < listed.size(); ++index) {
            // The coding knows its reference by name, not by id. If several nodes share a name,
            // the first in the list is shown.
            if (nameOf(*listed[index]) != coding.name)
                continue;
            m_reference = int(index) + 1;
            if (isA<_3ClippingBox>(listed[index].get())) {
                enableControl("IDC_COORD_COLORING_USE_LOCAL_TRAFO", true);
                m_useLocalCoordinates = coding.hasClippingBox;
            }
            break;
        }
    }

    // The reference point is stored without the translation of the root's parent, which is added
    // for display and taken off again in setValues. With a translation of 1000 m in X, a stored
    // 2.5 is shown as 1002.5 m.
    Vec3d<double> origin = Vec3d<double>(coding.referencePoint) + root->getParentTranslation();
    // When distances are coloured from the camera, its position is shown as the origin in place of
    // the stored point, and without the translation added above.
    if (coding.isFromCamera && view->getCoordColoringPostProcessingMode() == CoordColoringMode::Distance) {
        if (const auto camera = root->getCamera())
            origin = Vec3d<double>(camera->getCamPos());
    }
    for (int axis = 0; axis < 3; ++axis)
        m_customOrigin[axis] = converter.convert(origin[axis], 5u);
    enableOriginAndRanges(m_reference == int(entries.size()) - 1);
    fillShownControls();
}

void _3DlgColoring::setValues()
{
    // Until the page has been shown its controls hold no reference, and writing them would lose the view's.
    if (!isWindowCreated())
        return;
    exchange(true);
    const ColoredView colored(getObject());
    if (!colored)
        return;
    const auto& [root, view] = colored;
    enableControl("IDC_COORD_COLORING_USE_LOCAL_TRAFO", false);
    const auto colorizer = view->getCoordinateColorizer();
    const auto& converter = lengthConverter();
    auto* references = control<QComboBox>("IDC_COORD_COLORING_REF_PNT");
    const QString selected = references->currentText();
    const bool isDefault = selected == Yx::toQt(loadString(StringId::ColoringReferenceDefault));
    const bool isCustom = selected == Yx::toQt(loadString(StringId::ColoringReferenceCustom));
    // The check during the exchange applies while the field is enabled, so a count from a disabled
    // field can still be out of range here: 0 becomes 2 and 80 becomes 50.
    m_increments = std::clamp(m_increments, MinIncrements, MaxIncrements);

    // The reset must come first, as it would wipe whatever was written before it. What the page
    // does not set is thereby back at its default, and the reference is filled in by the branches
    // below.
    colorizer->edit([&](ColorCoding& coding) {
        coding.resetToDefaults();
        writeRanges(coding);
        // Keeps the cast within the three maps of the list. An index of -1, which a combo box
        // without a selection has, becomes 0.
        coding.colormap = Colormap(std::clamp(m_colormap, 0, 2));
        coding.discreteInterval = m_increments;
        coding.isDiscreteColors = m_discrete != 0;
        coding.isBlendPointColors = m_blendPointColor != 0;
        if (!isDefault)
            coding.isFromCamera = false;
    });
    enableControl("IDC_COORD_COLORING_DISCRETE_INTERVAL", m_discrete != 0);

    // Noted here and attached after the branches, when the coding already holds the name and the
    // origin of the box.
    SmartPtr<_3Object> boxToAttach;
    if (isDefault) {
        colorizer->initDefaultFromScene(*view, false);
        m_useLocalCoordinates = 0;
    } else if (isCustom) {
        const Vec3d<double> origin{converter.revert(m_customOrigin[0]), converter.revert(m_customOrigin[1]),
                                   converter.revert(m_customOrigin[2])};
        colorizer->edit([&](ColorCoding& coding) {
            // The subtraction is done in double, before the value is narrowed to float. Near
            // 4,000,000 m a float moves in steps of 0.25 m, so a large offset has to go first to
            // keep small distances.
            coding.referencePoint = Vec3f(origin - root->getParentTranslation());
            coding.name = ColorCoding::CustomName;
        });
        m_useLocalCoordinates = 0;
    } else if (m_reference > 0 && size_t(m_reference) < m_referenceUuids.size()) {
        // The index is turned into an id, and the node is looked up anew, since the scene may have
        // changed since the list was filled. The default entry is kept out by the test for more
        // than 0, the custom one by the size.
        const Yx::Uuid& id = m_referenceUuids[size_t(m_reference)];
        SmartPtr<_3Object> found;
        for (const auto& node : listedObjects(*root))
            if (node->getUuid() == id)
                found = node;
        // If the node has left the scene meanwhile, the coding keeps its reset reference, and the
        // read back at the end shows what that amounts to.
        if (found) {
            const Vec3d<double> origin = frameInScene(*found, *root).getTranslation();
            colorizer->edit([&](ColorCoding& coding) {
                coding.name = nameOf(*found);
                coding.referencePoint = Vec3f(origin);
            });
            // Local coordinates exist for a clipping box alone. Other references clear the flag,
            // which then lets the box be detached below.
            if (isA<_3ClippingBox>(found.get())) {
                if (m_useLocalCoordinates)
                    boxToAttach = found;
                enableControl("IDC_COORD_COLORING_USE_LOCAL_TRAFO", true);
            } else {
                m_useLocalCoordinates = 0;
            }
        }
    }
    if (boxToAttach)
        colorizer->attachClippingBox(boxToAttach.get());
    else if (!m_useLocalCoordinates)
        colorizer->detachClippingBox();
    view->setCoordinateColorizer(colorizer.get());
    enableOriginAndRanges(isCustom);
    fillShownControls();
    view->update(true);
    // Reads the coding back, so that the page shows what the view now holds and the reference list
    // matches the scene again.
    getValues();
}

void _3DlgColoring::applyRanges()
{
    exchange(true);
    const ColoredView colored(getObject());
    if (!colored)
        return;
    // Unlike setValues, this does not reset the coding: the reference, the colour map and an
    // attached clipping box stay as they are.
    colored.view->getCoordinateColorizer()->edit([&](ColorCoding& coding) { writeRanges(coding); });
    fillShownControls();
    colored.view->update(true);
}

void _3DlgColoring::writeRanges(ColorCoding& coding) const
{
    // The one place where typed ranges turn back into metres, in the same pairs in which getValues
    // filled them.
    for (int axis = 0; axis < 4; ++axis)
        *rangeOf(coding, axis) = {lengthConverter().revert(m_ranges[2 * axis]),
                                  lengthConverter().revert(m_ranges[2 * axis + 1])};
}

void _3DlgColoring::useActiveClippingBoxes()
{
    const ColoredView colored(getObject());
    if (!colored)
        return;
    const auto& [root, view] = colored;
    Yx::BoundingBoxTemplate<double> united;
    bool found = false;
    for (const auto& node : root->collect<_3ClippingBox>()) {
        // Nodes without a clipping box behind them, and boxes that are switched off, do not count
        // towards the union.
        const auto box = dynamicCast<Yx::ClippingBox>(node->getCorrespondingYXObject());
        if (!box || !box->isClippingBoxEnabled())
            continue;
        const Mat4d<double> frame = frameInScene(*node, *root);
        for (int corner = 0; corner < 8; ++corner) {
            // The box is a cube of edge 1 about its own origin, and its frame gives it size and
            // place. Bits 0, 1 and 2 of the number pick the side in X, Y and Z: corner 5 is (0.5,
            // -0.5, 0.5). All eight are needed because the frame may turn the box: turned by 45
            // degrees about Z, a cube of edge 1 reaches 0.707 in X, not 0.5.
            const Vec3d<double> unit{corner & 1 ? 0.5 : -0.5, corner & 2 ? 0.5 : -0.5, corner & 4 ? 0.5 : -0.5};
            united.add(frame.transformPoint(unit));
        }
        found = true;
    }
    // With no enabled box there is no union to take, and the coding stays untouched.
    if (!found)
        return;
    const auto colorizer = view->getCoordinateColorizer();
    colorizer->edit([&](ColorCoding& coding) {
        // Without this, getValues would show the default entry, as it tests this flag before it
        // looks at the name.
        coding.isFromCamera = false;
        coding.setBoundingBox(united);
        // The ranges lie about the reference point, which is then the union's centre.
        coding.referencePoint = Vec3f(united.getCenter());
        coding.name = ActiveClipBoxesName;
        // The union was measured along the axes of the scene, so a pose left by an earlier
        // reference must not stay with it.
        coding.referencePose = Mat4f();
    });
    view->setCoordinateColorizer(colorizer.get());
    view->update(true);
    // Cleared by hand, because getValues sets this flag when it finds a clipping box as the
    // reference and otherwise leaves it. A flag left on would keep the range fields closed.
    m_useLocalCoordinates = 0;
    getValues();
}

void _3DlgColoring::restoreInitial()
{
    const ColoredView colored(getObject());
    if (!colored)
        return;
    // A new colorizer takes the place of the view's own, so no setting of the old one is carried
    // over.
    const auto fresh = make<CoordinateColorizer>();
    fresh->initDefaultFromScene(*colored.view, true);
    colored.view->setCoordinateColorizer(fresh.get());
    colored.view->update(true);
    // Both are set before the page is read back; the flag for local coordinates matters most,
    // since getValues does not clear it.
    m_reference = 0;
    m_useLocalCoordinates = 0;
    getValues();
}

} // namespace Yx3d
