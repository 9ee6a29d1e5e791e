#include "geometry/ObjectFits.h"
#include "points/scan/PtSetObject.h"
#include "points/selection/GridSelections.h"

namespace Yx {

int PtSetObject::manualWhiteBalancingFromSelection(const SmartPtr<PtSelectionFormula>& formula)
{
    // The reference is measured in the grid, which a scan shown from its octree may not have loaded yet.
    if (formula && !isLoaded() && canReadGrid())
        load();
    const auto grid = getPointSet();
    if (!grid || !formula)
        return int(Result::Missing);
    const WhiteBalanceStatus before = getWhiteBalanceStatus();
    setWhiteBalanceBusy();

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
        if (before == WhiteBalanceStatus::Done)
            setWhiteBalance(grid->getColorGains());
        else
            revertWhiteBalance();
        return int(Result::Missing);
    }
    setWhiteBalance(whiteBalanceGains(Vec3f(sum / double(count))));
    return 0;
}

} // namespace Yx
