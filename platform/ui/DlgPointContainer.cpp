/*
 * Edits a point's name and position, converting between the model's metres and the user's unit.
 * getValues copies the point into the members under the AllocMain lock and then fills the
 * controls; setValues reads the controls, takes the lock and writes only what differs. While
 * m_cancelRemoves is set, onCancel also takes the point out of its parent; applying to a point
 * clears that flag.
 */
#include "ui/DlgPointContainer.h"

#include "model/AllocMain.h"
#include "model/Shapes.h"
#include "ui/Controls.h"
#include "ui/DrawnRange.h"
#include "ui/Widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include <utility>

namespace Yx {
namespace {

/// The places of the position fields. A coordinate is written only where the field differs from it at these.
constexpr int PositionDecimals = 4;

} // namespace

DlgPointContainer::DlgPointContainer() : DlgWindow("Point")
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(addLabel(this, nullptr, "Name:"), 0, 0);
    grid->addWidget(addEdit(this, "IDC_POINT_NAME"), 0, 1, 1, 2);
    const std::pair<const char*, const char*> axes[] = {
        {"X:", "IDC_POINT_X"}, {"Y:", "IDC_POINT_Y"}, {"Z:", "IDC_POINT_Z"}};
    // Row 0 holds the name, so the increment comes first and X, Y and Z land in rows 1, 2 and 3.
    for (int row = 0; const auto& [text, id] : axes) {
        ++row;
        grid->addWidget(addLabel(this, nullptr, text), row, 0);
        grid->addWidget(addEdit(this, id), row, 1);
        grid->addWidget(addLabel(this, nullptr, toQt(lengthConverter().getUnitAbbrev(true))), row, 2);
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(addCommonButton(this, "IDC_SET_3D", "Apply"));
    buttons->addWidget(addCommonButton(this, "IDOK", "OK"));
    buttons->addWidget(addCommonButton(this, "IDCANCEL", "Cancel"));
    layout->addLayout(buttons);
}

void DlgPointContainer::setOption(std::string_view name, bool on)
{
    if (name == "enableCancelFit")
        m_cancelRemoves = on;
}

void DlgPointContainer::doDataExchange(DataExchange& exchange)
{
    exchange.text(control<QLineEdit>("IDC_POINT_NAME"), m_name);
    // A point placed beyond the drawn range is not drawn at all.
    const double farthest = lengthConverter().convert(LargestDrawnLength);
    for (const auto& [id, value] :
         {std::pair<const char*, double&>{"IDC_POINT_X", m_x}, {"IDC_POINT_Y", m_y}, {"IDC_POINT_Z", m_z}}) {
        auto* edit = control<QLineEdit>(id);
        // The limit is already in the user's unit, as is the typed figure. A text without a number
        // passes this check and is refused by number.
        exchange.notBeyond(edit, farthest, fromQt(fieldName(edit)));
        exchange.number(edit, value, PositionDecimals);
    }
}

void DlgPointContainer::getValues()
{
    {
        // The inner block releases the lock before exchange sets the controls, whose change
        // signals would otherwise run under it.
        const AllocMain lock;
        const auto point = dynamicCast<Point3d>(getObject());
        if (!point)
            return;
        m_name = point->getName();
        const Vec3d<double> position = point->get(Point3d::Position);
        m_x = lengthConverter().convert(position.x);
        m_y = lengthConverter().convert(position.y);
        m_z = lengthConverter().convert(position.z);
    }
    exchange(false);
}

void DlgPointContainer::setValues()
{
    // Done before the lock is taken, since a refused field may open a message and then throws; the
    // point and m_cancelRemoves are then unchanged.
    exchange(true);
    const AllocMain lock;
    const auto point = dynamicCast<Point3d>(getObject());
    if (!point)
        return;
    // Once applied, the point is the user's; Cancel no longer takes it back.
    m_cancelRemoves = false;
    if (point->getName() != m_name)
        point->set(Object::NameAttr, m_name, {.who = getObserver()});
    // A coordinate that its field shows rounded keeps the digits that the field leaves out.
    const Vec3d<double> stored = point->get(Point3d::Position);
    // With metres as the unit, a stored 1.23456 shows as 1.2346. Left alone, it matches the
    // rounded figure and 1.23456 is returned; if 1.5 is typed, the figures differ and 1.5 is
    // converted back.
    const auto edited = [&](double metres, double shown) {
        return lengthConverter().convert(metres, PositionDecimals) == shown ? metres : lengthConverter().revert(shown);
    };
    const Vec3d<double> position(edited(stored.x, m_x), edited(stored.y, m_y), edited(stored.z, m_z));
    // An exact comparison works here because edited returns the stored number itself for an
    // untouched field.
    if (position != stored)
        point->set(Point3d::Position, position, {.who = getObserver()});
}

void DlgPointContainer::onCancel()
{
    // The local pointer keeps the point alive while its parent lets go of it. Clearing the flag
    // afterwards keeps a second Cancel from removing anything.
    if (m_cancelRemoves) {
        const AllocMain lock;
        if (const auto point = getObject(); point && point->getParent())
            point->getParent()->rmChild(point.get());
        m_cancelRemoves = false;
    }
    DlgWindow::onCancel();
}

} // namespace Yx
