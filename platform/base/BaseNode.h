#pragma once

#include "base/SmartPtr.h"
#include "base/YxClass.h"

#include <atomic>
#include <cstdint>

namespace Kw_1_1 {

/// How a new object relates to the source that its `init` is given.
enum class CreateType {
    New = 0,      ///< A new object, or a copy of the source with fields of its own.
    Shared = 2,   ///< A copy that shares the source's fields.
    NoSource = 3, ///< A new object of the source's class.
};

/// Base of every counted object. A new object has count 0; the first SmartPtr takes it over.
class BaseNode {
public:
    /// The count while the destructor runs. References taken meanwhile cannot bring it back to zero.
    static constexpr uint32_t Destroyed = 0xF000DEAD;

    BaseNode() = default;
    BaseNode(const BaseNode&) {}
    BaseNode& operator=(const BaseNode&) { return *this; }
    virtual ~BaseNode() = default;

    static const YxClass* Class();
    virtual const YxClass* getClassType() const { return Class(); }

    void ref() const { m_count.fetch_add(1); }
    void unref() const;
    /// Takes a reference only when somebody else still holds one.
    bool tryRef() const;
    uint32_t getRefCount() const { return m_count.load(); }
    bool isBeingDestroyed() const { return m_count.load() >= Destroyed; }

private:
    mutable std::atomic<uint32_t> m_count = 0;
};

/// True when `node` is not null and is a T. Constant time.
template <class T>
bool isA(const BaseNode* node)
{
    static_assert(std::is_same_v<typename T::Self, T>, "the class needs its own KW_CLASS line");
    return node && node->getClassType()->isDerivedFrom(T::Class());
}

/// `node` as a T, or null when it is null or something else.
template <class T>
T* dynamicCast(BaseNode* node)
{
    return isA<T>(node) ? static_cast<T*>(node) : nullptr;
}

template <class T>
const T* dynamicCast(const BaseNode* node)
{
    return isA<T>(node) ? static_cast<const T*>(node) : nullptr;
}

template <class T, class U>
SmartPtr<T> dynamicCast(const SmartPtr<U>& node)
{
    return isA<T>(node) ? static_cast<T*>(static_cast<BaseNode*>(node.get())) : nullptr;
}

/// Makes a counted object. Classes with a second construction phase get their `init`, without a source.
template <class T, class... Args>
SmartPtr<T> make(Args&&... args)
{
    SmartPtr<T> object = new T(std::forward<Args>(args)...);
    if constexpr (requires { object->init(CreateType::New, nullptr); })
        object->init(CreateType::New, nullptr);
    return object;
}

} // namespace Kw_1_1
