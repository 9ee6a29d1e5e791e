/*
 * Keeps embedded resources and the string table in two maps, which the constructors of `Resource`
 * and `StringTable` fill. The loaders use `find`, which inserts nothing, so they need no lock once
 * filling is over.
 */
#include "base/Module.h"

#include <dlfcn.h>
#include <map>

namespace Kw_1_1 {
namespace {

auto& resources()
{
    // Local to the function, so that it exists even when a static object in another source
    // registers first. It holds views: names and bytes must stay in memory.
    static std::map<std::string_view, std::string_view> byName;
    return byName;
}

auto& strings()
{
    static std::map<int, const char*> byId;
    return byId;
}

} // namespace

Module::Resource::Resource(std::string_view name, const char* begin, const char* end)
{
    resources()[name] = {begin, end};
}

Module::StringTable::StringTable(std::initializer_list<std::pair<int, const char*>> entries)
{
    // `insert` keeps the first text of a repeated number, while a repeated resource name takes the
    // last.
    strings().insert(entries.begin(), entries.end());
}

Module::StringTable::StringTable(std::span<const std::pair<int, const char*>> entries)
{
    strings().insert(entries.begin(), entries.end());
}

std::span<const std::byte> Module::loadResource(std::string_view name)
{
    return std::as_bytes(std::span(loadStringResource(name)));
}

std::string_view Module::loadStringResource(std::string_view name)
{
    const auto entry = resources().find(name);
    return entry == resources().end() ? std::string_view() : entry->second;
}

String Module::loadString(int id)
{
    const auto entry = strings().find(id);
    return entry == strings().end() ? String::EMPTY : entry->second;
}

std::filesystem::path Module::fileOf(const void* address)
{
    Dl_info info{};
    std::error_code ignored;
    return dladdr(address, &info) ? std::filesystem::weakly_canonical(info.dli_fname, ignored) : "";
}

} // namespace Kw_1_1
