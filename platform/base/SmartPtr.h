#pragma once

#include "base/Namespaces.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <utility>

namespace Kw_1_1 {

/// Owning pointer to a BaseNode. The count lives in the object, so it converts freely to and from a plain pointer.
/// Pointers to one object may be copied on any thread; one SmartPtr variable is not thread-safe.
template <class T>
class SmartPtr {
public:
    constexpr SmartPtr() = default;
    constexpr SmartPtr(std::nullptr_t) {}
    SmartPtr(T* object) : m_object(object)
    {
        if (m_object)
            m_object->ref();
    }
    SmartPtr(const SmartPtr& other) : SmartPtr(other.m_object) {}
    SmartPtr(SmartPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

    template <class U>
    requires std::convertible_to<U*, T*> SmartPtr(const SmartPtr<U>& other) : SmartPtr(other.get()) {}

    ~SmartPtr()
    {
        if (m_object)
            m_object->unref();
    }

    SmartPtr& operator=(SmartPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    /// Turns a non-owning pointer into an owning one, or into null when the object is already being destroyed.
    /// The caller holds the lock under which that destructor withdraws the pointer.
    static SmartPtr ifAlive(T* object)
    {
        SmartPtr result;
        if (object && object->tryRef())
            result.m_object = object;
        return result;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    operator T*() const { return m_object; }
    void reset() { *this = nullptr; }

private:
    T* m_object = nullptr;
};

} // namespace Kw_1_1

template <class T>
struct std::hash<Kw_1_1::SmartPtr<T>> : std::hash<T*> {};
