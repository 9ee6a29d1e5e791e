#include "model/ManipulatorObserver.h"

namespace Yx {
namespace {

/// What `brought` makes of the transformation that the target `held`.
Mat4d<double> keepingUnchangedEntries(const Mat4d<double>& brought, const std::optional<Mat4d<double>>& held)
{
    // A manipulator holds its transformation in single precision. An entry that it brings as the target's own, as
    // that precision has it, was not changed by the drag: the target keeps its own digits there.
    Mat4d<double> kept = brought;
    for (size_t entry = 0; held && entry < 16; ++entry) {
        if (float((*held)[entry]) == float(brought[entry]))
            kept[entry] = (*held)[entry];
    }
    return kept;
}

} // namespace

ExecReturn ManipulatorObserver::changedNotify(const Notification& change)
{
    const auto* sender = dynamicCast<ManipulatorObserver>(change.who);
    if (sender && sender->m_manipulatorId == m_manipulatorId)
        return ExecReturn::Ignored;
    if (const auto trafo = m_source->getDTrafoOut())
        m_target->setDTrafoOut(keepingUnchangedEntries(*trafo, m_target->getDTrafoOut()),
                               {.who = this, .info = change.info});
    return ExecReturn::Done;
}

} // namespace Yx
