#pragma once

#include "base/BaseNode.h"
#include "base/String.h"

#include <map>
#include <mutex>
#include <utility>

namespace Yx {

/// What a creator of the registry is handed; it only marks that the call comes from a factory.
struct factory_production_tag {};

/// Orders the keys of a factory as texts, ignoring case.
struct FactoryKeyLess {
    bool operator()(const wchar_t* a, const wchar_t* b) const { return StringLess()(String(a), String(b)); }
};

/// A process-wide registry of the implementations of `Product`, by name. A product names its descriptor type as
/// `Product::FactoryDescriptor`. Names are kept by pointer and must outlive their entries. The registry is filled while
/// the library loads, and only read afterwards, so it has no lock of its own.
template <class Product>
class Factory {
public:
    using Descriptor = typename Product::FactoryDescriptor;
    using Key = const wchar_t*;
    using Creator = SmartPtr<Product> (*)(factory_production_tag&);
    using Description = std::pair<Key, const Descriptor*>;
    using DescriptionMap = std::map<Key, const Descriptor*, FactoryKeyLess>;

    /// Made on first use.
    static Factory& the()
    {
        static Factory instance;
        return instance;
    }

    /// False, and no change, when the name is taken already, whatever its case.
    bool registerImplementation(Key name, Creator creator, const Descriptor* descriptor)
    {
        return m_entries.try_emplace(name, Entry{creator, descriptor}).second;
    }
    bool unregisterImplementation(Key name) { return m_entries.erase(name) > 0; }

    /// Null for a name that is not registered.
    SmartPtr<Product> createInstance(Key name, factory_production_tag tag = {}) const
    {
        const auto entry = name ? m_entries.find(name) : m_entries.end();
        return entry == m_entries.end() ? nullptr : entry->second.creator(tag);
    }

    /// The stored key and the descriptor; both null for a name that is not registered.
    Description describeImplementation(Key name) const
    {
        const auto entry = name ? m_entries.find(name) : m_entries.end();
        return entry == m_entries.end() ? Description{} : Description{entry->first, entry->second.descriptor};
    }
    /// The first entry after the first `index` ones, in key order; with `describedOnly`, the first of them that has a
    /// descriptor. All entries count for the index.
    Description describeImplementation(size_t index, bool describedOnly) const
    {
        auto entry = m_entries.begin();
        for (size_t i = 0; i < index && entry != m_entries.end(); ++i)
            ++entry;
        for (; entry != m_entries.end(); ++entry) {
            if (!describedOnly || entry->second.descriptor)
                return {entry->first, entry->second.descriptor};
        }
        return {};
    }

    /// Adds the entries, in key order, until `maxCount` of them were new to `out`; all ones is no limit. False when
    /// it stopped at the count.
    bool enumerateImplementations(DescriptionMap& out, size_t maxCount, bool describedOnly) const
    {
        size_t remaining = maxCount;
        for (const auto& [key, entry] : m_entries) {
            if (describedOnly && !entry.descriptor)
                continue;
            if (out.emplace(key, entry.descriptor).second && remaining != size_t(-1))
                --remaining;
            if (remaining == 0)
                return false;
        }
        return true;
    }

private:
    struct Entry {
        Creator creator;
        const Descriptor* descriptor;
    };

    std::map<Key, Entry, FactoryKeyLess> m_entries;
};

/// A base that gives a product class its registry.
template <class Product>
struct FactoryConstructible {
    static Factory<Product>& theFactory() { return Factory<Product>::the(); }
};

} // namespace Yx
