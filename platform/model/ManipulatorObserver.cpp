#include "model/ManipulatorObserver.h"

namespace Yx {

ExecReturn ManipulatorObserver::changedNotify(const Notification& change)
{
    const auto* sender = dynamicCast<ManipulatorObserver>(change.who);
    if (sender && sender->m_manipulatorId == m_manipulatorId)
        return ExecReturn::Ignored;
    if (const auto trafo = m_source->getDTrafoOut())
        m_target->setDTrafoOut(*trafo, {.who = this, .info = change.info});
    return ExecReturn::Done;
}

} // namespace Yx
