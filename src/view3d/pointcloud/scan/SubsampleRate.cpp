/*
 * Chooses the grid step of each frame: coarse while the view moves, then down to 1 over the idle
 * frames that follow.
 */
#include "view3d/pointcloud/scan/SubsampleRate.h"

#include <algorithm>
#include <cmath>

namespace Yx3d {

int SubsampleRate::baseRateFor(int64_t totalPoints, int64_t pointTarget)
{
    // The rate thins rows and columns alike, hence the root: 4 million points for a target of 1
    // million give 3.
    return int(std::sqrt(double(totalPoints) / double(std::max<int64_t>(pointTarget, 1))) + 1);
}

void SubsampleRate::computeSubsampleRate(int idleLevel, const ScanPointSettings& settings)
{
    if (!settings.pointBudgetEnabled) {
        subsampleRate = baseRate = 1;
        minListRate = 2;
        return;
    }

    const auto bounded = [&](int rate) { return std::max(1, std::min(rate, settings.maxSubsampleRate)); };
    if (idleLevel == 0)
        m_idleStep = 0;
    m_previousRate = idleLevel == 0 ? baseRate : refine();
    subsampleRate = bounded(m_previousRate);
    minListRate = bounded(baseRate);
}

/// From half the base rate in strides of its root down to that root, and from there one by one.
int SubsampleRate::refine()
{
    if (m_idleStep == 0)
        m_sqrtBaseRate = int(std::sqrt(baseRate));
    const int stride = m_idleStep++ * m_sqrtBaseRate;
    // A base rate of 20 runs through 20, 10, 6, 4, 3, 2, 1.
    const int rate =
        m_previousRate <= m_sqrtBaseRate ? m_previousRate - 1 : std::max(baseRate / 2 - stride, m_sqrtBaseRate);
    // If the maximum had held the last frame at 8, a 10 would be coarser again, so 7 follows.
    return std::max(rate > subsampleRate ? subsampleRate - 1 : rate, 1);
}

} // namespace Yx3d
