#pragma once

#include "base/BaseNode.h"

#include <unordered_map>

namespace Yx {

/// What the entries of one model file have in common while it is written: a number for each field, so that one with
/// several holders is stored once.
class WriteContextBase : public BaseNode {
public:
    struct FieldNumber {
        size_t number;
        bool isNew;
    };

    FieldNumber numberField(const BaseNode& field)
    {
        const auto [entry, isNew] = m_fields.try_emplace(&field, m_fields.size());
        return {entry->second, isNew};
    }

private:
    std::unordered_map<SmartPtr<const BaseNode>, size_t> m_fields;
};

/// What the entries of one model file have in common while it is read: the fields that are complete, by number.
class ReadContextBase : public BaseNode {
public:
    void addField(size_t number, BaseNode& field) { m_fields[number] = &field; }
    BaseNode* findField(size_t number) const
    {
        const auto entry = m_fields.find(number);
        return entry == m_fields.end() ? nullptr : entry->second.get();
    }

private:
    std::unordered_map<size_t, SmartPtr<BaseNode>> m_fields;
};

} // namespace Yx
