#pragma once

#include "base/GeneralVisitor.h"
#include "model/AppInterface.h"

namespace Yx {

/// Moves the calling thread's ProgressBar, about fifty times in all, during a run over many points.
class DriveProgressbar {
public:
    explicit DriveProgressbar(uint64_t numPoints) : m_total(numPoints + 1) {}

    /// Once for each point. Visit::Stop when the user has cancelled.
    int stepProgress()
    {
        if (--m_untilNextStep > 0)
            return Visit::Continue;

        m_untilNextStep = m_total / NumSteps + 1;
        m_done += m_untilNextStep;
        ProgressBar::progress(int(std::min<uint64_t>(100, 100 * m_done / m_total)));
        return ProgressBar::isOperationSkipped() ? Visit::Stop : Visit::Continue;
    }

private:
    static constexpr uint64_t NumSteps = 50;

    uint64_t m_total, m_done = 0, m_untilNextStep = 1;
};

} // namespace Yx
