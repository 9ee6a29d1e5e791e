#include "base/BaseNode.h"

namespace Kw_1_1 {

const YxClass* BaseNode::Class()
{
    static const YxClass record("BaseNode", nullptr, nullptr);
    return &record;
}

void BaseNode::unref() const
{
    // The count goes from 1 straight to the marker, so 0 always means "never owned" and never "about to go".
    uint32_t count = m_count.load(std::memory_order_relaxed);
    while (!m_count.compare_exchange_weak(count, count == 1 ? Destroyed : count - 1)) {
    }
    if (count == 1)
        delete this;
}

bool BaseNode::tryRef() const
{
    uint32_t count = m_count.load(std::memory_order_relaxed);
    while (count != 0 && count < Destroyed) {
        if (m_count.compare_exchange_weak(count, count + 1))
            return true;
    }
    return false;
}

} // namespace Kw_1_1
