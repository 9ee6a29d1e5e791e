#pragma once

#include "base/Namespaces.h"

#include <array>
#include <string_view>
#include <type_traits>

namespace Kw_1_1 {

class BaseNode;

/// The run-time record of a class: its name, its ancestry and a way to make an instance. Immutable.
class YxClass {
public:
    using Creator = BaseNode* (*)();

    YxClass(std::string_view name, const YxClass* parent, Creator creator);
    YxClass(const YxClass&) = delete;

    /// The record with that name, or null. Where two namespaces use one name, the first that can be created wins.
    static const YxClass* find(std::string_view name);

    std::string_view getName() const { return m_name; }
    const YxClass* getParent() const { return m_depth ? m_ancestry[m_depth - 1] : nullptr; }

    /// True for the class itself and for its descendants.
    bool isDerivedFrom(const YxClass* base) const { return m_ancestry[base->m_depth] == base; }

    /// A new instance with count 0, not yet initialised; null for a class without a public default constructor.
    BaseNode* create() const { return m_creator ? m_creator() : nullptr; }

private:
    static constexpr size_t MaxDepth = 16;

    std::string_view m_name;
    Creator m_creator;
    size_t m_depth = 0;
    std::array<const YxClass*, MaxDepth> m_ancestry{}; ///< From BaseNode down to this class, then null.
};

template <class T>
class ClassRecord : public YxClass {
public:
    explicit ClassRecord(std::string_view name) : YxClass(name, T::Base::Class(), creator()) {}

private:
    static constexpr Creator creator()
    {
        if constexpr (std::is_default_constructible_v<T>)
            return []() -> BaseNode* { return new T; };
        return nullptr;
    }
};

} // namespace Kw_1_1

/// Gives a class its record, registered by name when the program loads, and the aliases `Self` and `Base`.
#define KW_CLASS(Name, Parent)                                                                                         \
public:                                                                                                                \
    using Self = Name;                                                                                                 \
    using Base = Parent;                                                                                               \
    using ClassCreator = ::Kw_1_1::ClassRecord<Name>;                                                                  \
    static const ::Kw_1_1::YxClass* Class()                                                                            \
    {                                                                                                                  \
        static const ClassCreator record(#Name);                                                                       \
        return &record;                                                                                                \
    }                                                                                                                  \
    const ::Kw_1_1::YxClass* getClassType() const override                                                             \
    {                                                                                                                  \
        return Class();                                                                                                \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    [[maybe_unused]] static inline const ::Kw_1_1::YxClass* const s_registered = Class();
