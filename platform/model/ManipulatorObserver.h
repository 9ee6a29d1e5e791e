#pragma once

#include "model/Object.h"

namespace Yx {

/// Gives `target` the transformation of `source` whenever the attribute that it observes changes. Two of them with one
/// id tie an object and its manipulator together: neither sends back what the other has brought. Any thread.
class ManipulatorObserver : public Observer {
    KW_CLASS(ManipulatorObserver, Observer)
public:
    ManipulatorObserver(SmartPtr<Object> target, SmartPtr<Object> source, const Uuid& manipulatorId)
        : m_target(std::move(target)), m_source(std::move(source)), m_manipulatorId(manipulatorId)
    {}

    ExecReturn changedNotify(const Notification& change) override;

private:
    const SmartPtr<Object> m_target, m_source;
    const Uuid m_manipulatorId;
};

} // namespace Yx
