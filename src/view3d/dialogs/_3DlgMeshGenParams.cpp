/*
 * Implements two dialogs: one asks for the limits by which a mesh is made of scan points, the
 * other shows a mesh fit's counts and edits its name and its parent's. The first keeps its
 * measures as texts, which start in metres and radians. onInitDialog() rewrites them in the
 * display units, doDataExchange() replaces them with what the user typed, and the getters turn
 * them back into metres and radians. The second works on its object directly, under the AllocMain
 * lock.
 */
#include "view3d/dialogs/_3DlgMeshGenParams.h"

#include "Renderer3D/_3BufferItem.h"
#include "base/FieldFigure.h"
#include "model/AllocMain.h"
#include "model/Exception.h"
#include "ui/Controls.h"
#include "ui/DrawnRange.h"
#include "ui/Widgets.h"
#include "view3d/mesh/_3MeshFit.h"
#include "view3d/scene/_3Geometry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <numbers>

namespace Yx3d {
namespace {

/// A text in the model's unit as the display unit shows it; none for a text that is no number.
template <class Converter>
std::optional<String> shownText(const Converter& converter, const String& text)
{
    const auto value = Yx::parseNumber(text);
    return value ? std::optional(fieldFigure(converter.convert(*value), 6)) : std::nullopt;
}

} // namespace

_3DlgMeshGenParams::_3DlgMeshGenParams() : DlgWindow("Mesh Generation Parameters")
{
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* simplification = Yx::addGroup(this, nullptr, {});
    auto* first = new QGridLayout(simplification);
    first->addWidget(Yx::addCheck(simplification, "IDC_SIMPACTIVE", "2nd level simplification"), 0, 0, 1, 3);
    first->addWidget(Yx::addLabel(simplification, nullptr, "(Speeds mesh creation up but may yield poor results.)"), 1,
                     0, 1, 3);
    Yx::addEditRow(first, 2, simplification, {"Distance threshold:", "IDC_NOISE", "IDC_UNIT_4121", "[m]"});
    // These controls are needed although they stay hidden: doDataExchange() passes m_minBorderSize
    // through the edit, so its default of 3 goes out and comes back for getMinBorderSize().
    QLabel* borderLabel = Yx::addLabel(simplification, "IDC_DEPTH_LABEL", "Minimal border size:");
    QLineEdit* border = Yx::addEdit(simplification, "IDC_DEPTH");
    QLabel* points = Yx::addLabel(simplification, nullptr, "[points]");
    first->addWidget(borderLabel, 3, 0);
    first->addWidget(border, 3, 1);
    first->addWidget(points, 3, 2);
    // The row is kept, but not shown.
    for (QWidget* hidden : std::initializer_list<QWidget*>{borderLabel, border, points})
        hidden->setVisible(false);
    layout->addWidget(simplification);

    auto* removal = Yx::addGroup(this, nullptr, {});
    auto* second = new QGridLayout(removal);
    second->addWidget(Yx::addCheck(removal, "IDC_TRIANGLEACTIVE", "Activate triangle removal"), 0, 0, 1, 3);
    second->addWidget(Yx::addLabel(removal, nullptr, "Remove triangles which match both following requirements:"), 1, 0,
                      1, 3);
    Yx::addEditRow(second, 2, removal, {"Angle below:", "IDC_ANGLE_3D", "IDC_UNIT_4116", "[deg]"});
    Yx::addEditRow(second, 3, removal, {"Edge length above:", "IDC_EDIT_4112", "IDC_UNIT_4122", "[m]"});
    layout->addWidget(removal);

    layout->addLayout(addButtonRow({Yx::OkButton, Yx::CancelButton}, RowAlign::Right));
}

void _3DlgMeshGenParams::doDataExchange(Yx::DataExchange& exchange)
{
    // A value that is no number is refused, so that the mesh is never made with a 0 that nobody typed; so is a
    // negative distance, angle or length, which means nothing, and a length beyond what a view draws, or an angle
    // beyond a half turn, which no triangle has. The user is told which field it was.
    const auto measure = [&](const char* id, const char* field, double largest, String& value) {
        QLineEdit* edit = control<QLineEdit>(id);
        // The two checks stand before numberText(), the step that takes the text into the member.
        exchange.requireNumber(edit, field);
        exchange.within(edit, 0, largest, field);
        exchange.numberText(edit, value);
    };
    // The limits are compared with typed figures, so they are converted to the display unit as
    // well. For the angle, pi becomes 180 when angles show in degrees.
    const double longest = lengthConverter().convert(Yx::LargestDrawnLength);
    exchange.check(control<QCheckBox>("IDC_SIMPACTIVE"), m_simplification);
    measure("IDC_NOISE", "Distance threshold", longest, m_distanceThreshold);
    exchange.integerText(control<QLineEdit>("IDC_DEPTH"), m_minBorderSize);
    exchange.check(control<QCheckBox>("IDC_TRIANGLEACTIVE"), m_triangleRemoval);
    measure("IDC_ANGLE_3D", "Angle below", angleConverter().convert(std::numbers::pi), m_angle);
    measure("IDC_EDIT_4112", "Edge length above", longest, m_edgeLength);
}

// Converts the member texts in place, from internal to display units, before getValues() puts them
// in the edits. With degrees, the default angle of 0.1745... shows as 10. Running it again on the
// same object would convert figures that are already converted.
bool _3DlgMeshGenParams::onInitDialog()
{
    // A text that is no number stops the conversions that follow it.
    if (const auto distance = shownText(lengthConverter(), m_distanceThreshold)) {
        m_distanceThreshold = *distance;
        if (const auto edge = shownText(lengthConverter(), m_edgeLength)) {
            m_edgeLength = *edge;
            if (const auto angle = shownText(angleConverter(), m_angle))
                m_angle = *angle;
        }
    }
    // The labels were made with [m] and [deg] as first texts; here they take the units that the
    // converters really use.
    control<QLabel>("IDC_UNIT_4121")->setText(Yx::toQt(lengthConverter().getUnitAbbrev(true)));
    control<QLabel>("IDC_UNIT_4122")->setText(Yx::toQt(lengthConverter().getUnitAbbrev(true)));
    control<QLabel>("IDC_UNIT_4116")->setText(Yx::toQt(angleConverter().getUnitAbbrev(true)));
    getValues();
    return true;
}

// Reads no object, as the texts are in the members already. Both switches are set here, while
// their initialisers are 0, so calling this on an open dialog checks both boxes again, even if the
// user had cleared them.
void _3DlgMeshGenParams::getValues()
{
    m_simplification = 1;
    m_triangleRemoval = 1;
    exchange(false);
}

void _3DlgMeshGenParams::setValues()
{
    exchange(true);
}

// The exception of revert() ends here, so a caller of the getters can't tell a typed 0 from a text
// that is no number. The checks in doDataExchange() are there to keep such a text from being
// accepted.
template <class Converter>
double _3DlgMeshGenParams::internalOf(const Converter& converter, const String& text)
{
    try {
        return converter.revert(text);
    } catch (const Yx::Exception_StringIsInvalidNumber&) {
        return 0.0;
    }
}

// Gives metres once onInitDialog() has run: when lengths show in centimetres, the default appears
// as 1 and comes back as 0.01. Before that the text is still in metres but would be taken as a
// display figure.
double _3DlgMeshGenParams::getDistanceThreshold() const
{
    return internalOf(lengthConverter(), m_distanceThreshold);
}

double _3DlgMeshGenParams::getAngle() const
{
    return internalOf(angleConverter(), m_angle);
}

double _3DlgMeshGenParams::getEdgeLength() const
{
    return internalOf(lengthConverter(), m_edgeLength);
}

// A count of points has no unit, so no converter is involved; a text that is no whole number gives
// 0.
int _3DlgMeshGenParams::getMinBorderSize() const
{
    return Yx::parseInteger(m_minBorderSize).value_or(0);
}

_3DlgMeshFitProperties::_3DlgMeshFitProperties() : DlgWindow("Mesh Fit Properties")
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const Yx::EditRow rows[] = {{"Mesh Name:", "IDC_EDIT_MESHNAME"},
                                {"Name:", "IDC_EDIT_NAME_3D"},
                                {.text = "Number of triangles:", .id = "IDC_EDIT_TRIANGLES", .readOnly = true},
                                {.text = "Number of points:", .id = "IDC_EDIT_POINTS", .readOnly = true}};
    int row = 0;
    for (const Yx::EditRow& entry : rows)
        Yx::addEditRow(grid, row++, this, entry);
    layout->addLayout(grid);
    layout->addLayout(addButtonRow({Yx::OkButton, Yx::CancelButton}, RowAlign::Right));
}

// All four texts go both ways, but the counts stand in read-only edits and setValues() writes only
// the two names.
void _3DlgMeshFitProperties::doDataExchange(Yx::DataExchange& exchange)
{
    exchange.texts({{"IDC_EDIT_MESHNAME", m_meshName},
                    {"IDC_EDIT_NAME_3D", m_name},
                    {"IDC_EDIT_TRIANGLES", m_triangles},
                    {"IDC_EDIT_POINTS", m_points}});
}

void _3DlgMeshFitProperties::getValues()
{
    // Taken before the object is looked up and held to the end, so the parent, geometry and
    // buffers are used only under the lock.
    const Yx::AllocMain lock;
    const auto fit = dynamicCast<_3MeshFit>(getObject());
    if (!fit)
        return;
    m_name = fit->getName();
    const Yx::Object* parent = fit->getParent();
    // The marks only fill the field of a fit without a parent; setValues() writes no mesh name in
    // that case.
    m_meshName = parent ? parent->getName() : String("???");
    const _3Geometry* geometry = fit->getGeometry();
    const _3BufferItem* vertices = geometry ? geometry->getVertexBuffer() : nullptr;
    const _3BufferItem* indices = geometry ? geometry->getIndexBuffer() : nullptr;
    m_points = String(std::to_string(vertices ? vertices->getCount() : 0));
    // Three indices make a triangle, so 36 indices show as 12; a remainder is dropped. Without a
    // geometry or a buffer the count is 0.
    m_triangles = String(std::to_string(indices ? indices->getCount() / 3 : 0));
    exchange(false);
}

void _3DlgMeshFitProperties::setValues()
{
    const Yx::AllocMain lock;
    const auto fit = dynamicCast<_3MeshFit>(getObject());
    if (!fit)
        return;
    // Comes after the type test and before the writes, which take both names from the members that
    // it fills.
    exchange(true);
    fit->set(Yx::Object::NameAttr, m_name);
    // The mesh name belongs to the parent, so this renames the parent for whatever else uses it,
    // not just for this fit.
    if (Yx::Object* parent = fit->getParent())
        parent->set(Yx::Object::NameAttr, m_meshName);
}

} // namespace Yx3d
