#include "geometry/ObjectFits.h"
#include "points/scan/PtSetObject.h"
#include "points/selection/GridSelections.h"

namespace Yx {

/// What a balance has done to a scan's grid.
struct PtSetObject::WhiteBalance {
    std::mutex lock;
    std::atomic<int> status = NotBalanced;
    Vec3f gains{1, 1, 1};
    /// The colours as they were read, by cell, while the grid is balanced.
    std::vector<Rgb8> original;
};

std::shared_ptr<PtSetObject::WhiteBalance> PtSetObject::whiteBalance() const
{
    std::scoped_lock lock(m_partsLock);
    if (!m_whiteBalance)
        m_whiteBalance = std::make_shared<WhiteBalance>();
    return m_whiteBalance;
}

int PtSetObject::getScanPointCloudWhiteBalancingStatus() const
{
    return whiteBalance()->status;
}

Vec3f PtSetObject::getWhiteBalanceGains() const
{
    const auto balance = whiteBalance();
    std::scoped_lock lock(balance->lock);
    return balance->gains;
}

int PtSetObject::manualWhiteBalancingFromSelection(const SmartPtr<PtSelectionFormula>& formula)
{
    const auto grid = getPointSet();
    const auto balance = whiteBalance();
    if (!grid || !formula)
        return int(Result::Missing);
    std::scoped_lock balancing(balance->lock);
    balance->status = Balancing;

    // The reference: the selected cells of this scan, or the cells whose points lie in the formula's volume.
    const auto entry = wrappedEntryOf(formula.get());
    const auto volume = entry ? nullptr : volumeOf(*formula);
    const Mat4d<double> toGlobal = calcTrafoTo(nullptr);
    const PtDataAccessLock points(grid->getAccess(), PtDataAccessLock::Strategy::TryThenTimeout,
                                  PtDataAccessLock::Mode::Write);
    Vec3d<double> sum;
    size_t count = 0;
    if (points.isLocked() && grid->isAvailable()) {
        for (size_t index = 0; index < grid->m_cells.size(); ++index) {
            const ScanPt& cell = grid->m_cells[index];
            if (!cell.isValid() || !cell.hasColor)
                continue;
            const Vec2i position(int(index / size_t(grid->sizeRows())), int(index % size_t(grid->sizeRows())));
            const bool selected =
                entry ? entry->getPoints() == grid.get() && entry->isSelected(position)
                      : volume && volume->contains(toGlobal.transformPoint(Vec3d<double>(cell.position)));
            if (!selected)
                continue;
            // Measured against the colours as they were read, so that balancing again starts afresh.
            const Rgb8 color = balance->original.empty() ? cell.color : balance->original[index];
            sum += Vec3d<double>(color.r, color.g, color.b);
            ++count;
        }
    }
    if (count == 0 || sum.x <= 0 || sum.y <= 0 || sum.z <= 0) {
        balance->status = balance->original.empty() ? NotBalanced : Balanced;
        return int(Result::Missing);
    }
    const Vec3d<double> mean = sum / double(count);
    const double grey = (mean.x + mean.y + mean.z) / 3;
    balance->gains = Vec3f(float(grey / mean.x), float(grey / mean.y), float(grey / mean.z));

    if (balance->original.empty()) {
        balance->original.reserve(grid->m_cells.size());
        for (const ScanPt& cell : grid->m_cells)
            balance->original.push_back(cell.color);
    }
    const auto scaled = [](uint8_t value, float gain) {
        return uint8_t(std::clamp(std::lround(value * gain), 0L, 255L));
    };
    for (size_t index = 0; index < grid->m_cells.size(); ++index) {
        ScanPt& cell = grid->m_cells[index];
        if (!cell.hasColor)
            continue;
        const Rgb8 color = balance->original[index];
        cell.color = {scaled(color.r, balance->gains.x), scaled(color.g, balance->gains.y),
                      scaled(color.b, balance->gains.z)};
    }
    balance->status = Balanced;
    send(Message::PointsChanged);
    return 0;
}

void PtSetObject::revertScanPointCloudWhiteBalancing()
{
    const auto grid = getPointSet();
    const auto balance = whiteBalance();
    std::scoped_lock balancing(balance->lock);
    if (grid && !balance->original.empty()) {
        const PtDataAccessLock points(grid->getAccess(), PtDataAccessLock::Strategy::Wait,
                                      PtDataAccessLock::Mode::Write);
        for (size_t index = 0; index < std::min(grid->m_cells.size(), balance->original.size()); ++index)
            grid->m_cells[index].color = balance->original[index];
    }
    balance->original.clear();
    balance->gains = {1, 1, 1};
    balance->status = NotBalanced;
    send(Message::PointsChanged);
}

} // namespace Yx
