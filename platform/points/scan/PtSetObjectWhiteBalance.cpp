#include "model/Functors.h"
#include "points/scan/PtSetObject.h"
#include "points/selection/GridSelections.h"
#include "points/selection/PointSelection.h"

namespace Yx {

int PtSetObject::manualWhiteBalancingFromSelection(const SmartPtr<PtSelectionFormula>& formula)
{
    if (!formula || !getPointSet())
        return int(Result::Missing);
    const WhiteBalanceStatus before = getWhiteBalanceStatus();
    m_whiteBalanceFound = false;
    setWhiteBalanceBusy();
    if (isLoaded() || !canReadGrid())
        return balanceFromSelection(formula, before);

    // The reference is measured in the grid, which a scan shown from its octree may not have loaded yet. That takes
    // long, and the caller waits for the status.
    spawnFunctorThread([scan = SmartPtr<PtSetObject>(this), formula, before] {
        if (scan->loadMakingRoom() == Result::Ok)
            scan->balanceFromSelection(formula, before);
        else
            scan->restoreWhiteBalance(before);
    });
    return 0;
}

void PtSetObject::restoreWhiteBalance(WhiteBalanceStatus before)
{
    if (before == WhiteBalanceStatus::Done)
        setWhiteBalance(getPointSet()->getColorGains());
    else
        revertWhiteBalance();
}

int PtSetObject::balanceFromSelection(const SmartPtr<PtSelectionFormula>& formula, WhiteBalanceStatus before)
{
    const auto grid = getPointSet();

    // The reference: the selected cells of this scan, or the cells whose points lie in the formula's volume.
    const auto entry = wrappedEntryOf(formula.get());
    const auto volume = entry ? nullptr : volumeOf(*formula);
    const Mat4d<double> toGlobal = calcTrafoTo(nullptr);
    Vec3d<double> sum;
    size_t count = 0;
    {
        const PtDataAccessLock points(grid->getAccess(), PtDataAccessLock::Strategy::TryThenTimeout);
        if (points.isLocked() && grid->isAvailable()) {
            // The cells as they were scanned, without the gains that reading them applies.
            for (size_t index = 0; index < grid->m_cells.size(); ++index) {
                const ScanPt& cell = grid->m_cells[index];
                if (!cell.isValid() || !cell.hasColor)
                    continue;
                const Vec2i position(int(index / size_t(grid->sizeRows())), int(index % size_t(grid->sizeRows())));
                const bool selected =
                    entry ? entry->getPoints() == grid.get() && entry->isSelected(position)
                          : volume && volume->contains(toGlobal.transformPoint(Vec3d<double>(cell.position)));
                if (selected) {
                    sum += Vec3d<double>(cell.color.r, cell.color.g, cell.color.b);
                    ++count;
                }
            }
        }
    }
    if (count == 0) {
        restoreWhiteBalance(before);
        return int(Result::Missing);
    }
    m_whiteBalanceFound = true;
    setWhiteBalance(whiteBalanceGains(Vec3f(sum / double(count))));
    return 0;
}

} // namespace Yx
