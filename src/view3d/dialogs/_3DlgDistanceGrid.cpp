/*
 * Shows a distance grid's dimension in an edit field and writes it back, on a property sheet that
 * also holds a transformation page. Reading copies the dimension into m_gridSize under the model
 * lock and then fills the field; writing goes the other way and checks the entry before the lock
 * is taken. Neither touches the model while the page has no window or is bound to another kind of
 * object.
 */
#include "view3d/dialogs/_3DlgDistanceGrid.h"

#include "model/AllocMain.h"
#include "ui/Controls.h"
#include "ui/Widgets.h"
#include "view3d/dialogs/_3DlgTransform.h"
#include "view3d/grid/_3DistanceGrid.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Yx3d {
namespace {

constexpr int MaxGridSize = 200;

} // namespace

_3DlgDistanceGridProps::_3DlgDistanceGridProps() : PropBase("Properties")
{
    auto* grid = new QGridLayout(this);
    Yx::addEditRow(grid, 0, this, {"Grid size:", "IDC_GRIDSIZE", "IDC_UNIT", "[m]"});
    grid->addWidget(Yx::addLabel(this, nullptr, "(max. 200)"), 1, 1);
}

void _3DlgDistanceGridProps::doDataExchange(Yx::DataExchange& exchange)
{
    auto* size = control<QLineEdit>("IDC_GRIDSIZE");
    // Only an entry that reads as a number is judged here: 200 passes, 0 and 201 are refused.
    // Anything else is left to the integer exchange below.
    if (const auto typed = Yx::DataExchange::typedNumber(size); typed && (*typed < 1 || *typed > MaxGridSize))
        exchange.refuse(size, "Grid size: please enter a whole number from 1 to 200.");
    exchange.integer(size, m_gridSize);
}

bool _3DlgDistanceGridProps::onInitDialog()
{
    control<QLabel>("IDC_UNIT")->setText(Yx::toQt(lengthConverter().getUnitAbbrev(true)));
    getValues();
    return true;
}

void _3DlgDistanceGridProps::getValues()
{
    const Yx::AllocMain lock;
    const auto grid = dynamicCast<_3DistanceGrid>(getObject());
    if (!grid || !isWindowCreated())
        return;
    m_gridSize = grid->getDimension();
    exchange(false);
}

void _3DlgDistanceGridProps::setValues()
{
    if (!isWindowCreated())
        return;
    // A size beyond the bounds is refused, and told before the model is locked.
    exchange(true);
    const Yx::AllocMain lock;
    const auto grid = dynamicCast<_3DistanceGrid>(getObject());
    if (!grid)
        return;
    grid->setDimension(m_gridSize);
    // A grid without a root, or a root without a viewer, still gets its new size; only the update
    // of the view is left out.
    const _3Root* root = grid->find3Root();
    if (OglViewer* view = root ? root->getViewer() : nullptr)
        view->update(true);
}

// The size page's window comes when its tab is first chosen.
_3DlgDistanceGrid::_3DlgDistanceGrid()
    : SheetDlgWindow("Distance Grid", "IDC_DISTANCEGRID_PROPSHEET", PageWindows::First)
{
    addPage(new _3DlgTransform);
    addPage(new _3DlgDistanceGridProps);
}

} // namespace Yx3d
