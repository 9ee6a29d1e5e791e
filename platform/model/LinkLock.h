#pragma once

#include "base/BaseNode.h"

#include <mutex>

namespace Yx::detail {

/// Guards every link between observers, and the pointer from an attribute to its container. Nothing is called under it.
std::mutex& linkMutex();

/// Keeps the target of a non-owning pointer alive for a call. Made under the link mutex; destroyed outside it.
template <class T>
class Pinned {
public:
    void pin(T* object)
    {
        m_reference = SmartPtr<T>::ifAlive(object);
        const bool heldByValue = object && object->getRefCount() == 0;
        m_object = m_reference || heldByValue ? object : nullptr;
    }

    T* get() const { return m_object; }

private:
    SmartPtr<T> m_reference;
    T* m_object = nullptr;
};

} // namespace Yx::detail
