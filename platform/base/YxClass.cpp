/*
 * Builds class records and keeps them in a table by name, guarded by a mutex.
 */
#include "base/YxClass.h"

#include <mutex>
#include <unordered_map>

namespace Kw_1_1 {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string_view, const YxClass*> byName;
};

Registry& registry()
{
    // Built on first use, because records made during static initialisation may get here before
    // this file's own statics.
    static Registry instance;
    return instance;
}

} // namespace

YxClass::YxClass(std::string_view name, const YxClass* parent, Creator creator) : m_name(name), m_creator(creator)
{
    if (parent) {
        m_ancestry = parent->m_ancestry;
        m_depth = parent->m_depth + 1;
    }
    // Throws std::out_of_range past depth 15, which ends the ancestry array.
    m_ancestry.at(m_depth) = this;

    std::scoped_lock lock(registry().mutex);
    const YxClass*& entry = registry().byName[name];
    if (!entry || !entry->m_creator)
        entry = this;
}

const YxClass* YxClass::find(std::string_view name)
{
    std::scoped_lock lock(registry().mutex);
    const auto entry = registry().byName.find(name);
    return entry == registry().byName.end() ? nullptr : entry->second;
}

} // namespace Kw_1_1
