#pragma once

#include "model/AttrContainer.h"

#include <unordered_map>
#include <vector>

namespace Yx {

/// What the entries of one model file have in common while it is written: a number for each field, so that one with
/// several holders is stored once.
class WriteContextBase {
public:
    struct FieldNumber {
        size_t number;
        bool isNew;
    };

    /// How an attribute's value is written: as a record "Value", or bare, as the only thing in its block.
    enum Format : int { KeyedValues = 0, BareValues = 1 };

    Format getFormat() const { return m_format; }
    void setFormat(Format format) { m_format = format; }
    /// A keyed value that equals its type's default is left out unless this is set. Bare values are always written.
    bool writeDefaultValues() const { return m_writeDefaultValues; }
    void setWriteDefaultValues(bool write) { m_writeDefaultValues = write; }

    FieldNumber numberField(const AttrContainer& field)
    {
        const auto [entry, isNew] = m_fields.try_emplace(&field, m_fields.size());
        return {entry->second, isNew};
    }

private:
    std::unordered_map<SmartPtr<const AttrContainer>, size_t> m_fields;
    Format m_format = KeyedValues;
    bool m_writeDefaultValues = false;
};

/// What the entries of one model file have in common while it is read.
class ReadContextBase {
public:
    /// A field gets its number only when it is complete, so no file can make one that holds itself.
    void addField(size_t number, AttrContainer& field) { m_fields[number] = &field; }
    AttrContainer* findField(size_t number) const
    {
        const auto entry = m_fields.find(number);
        return entry == m_fields.end() ? nullptr : entry->second.get();
    }

    /// How many levels of fields and children a container that was read spans, itself included; 0 for any other.
    int& heightOf(const AttrContainer* container) { return m_heights[container]; }

    void bookInitRead(AttrContainer& container) { m_awaitingInit.emplace_back(&container); }
    /// Calls `initRead` on the containers that were read, inner ones first.
    void runInitReads()
    {
        for (const auto& container : std::exchange(m_awaitingInit, {}))
            container->initRead();
    }

private:
    std::unordered_map<size_t, SmartPtr<AttrContainer>> m_fields;
    std::unordered_map<const AttrContainer*, int> m_heights;
    std::vector<SmartPtr<AttrContainer>> m_awaitingInit;
};

} // namespace Yx
