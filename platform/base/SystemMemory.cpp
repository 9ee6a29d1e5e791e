#include "base/SystemMemory.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Kw_1_1 {

namespace {

namespace fs = std::filesystem;

/// Where a hierarchy of control groups is mounted, and which of its groups the mount shows as its top.
struct Mount {
    fs::path point, root;
};

/// A hierarchy of control groups that has a say in the process's memory.
struct Hierarchy {
    std::optional<std::string> groupOfProcess; ///< As /proc/self/cgroup names it.
    std::optional<Mount> mount;
};

std::vector<std::string> linesOf(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

bool listsMemory(const std::string& commaSeparated)
{
    return std::ranges::count(split(commaSeparated, ','), "memory") > 0;
}

/// Lines such as "0::/user.slice" (version 2) and "4:memory:/docker/abc" (version 1).
void findGroupsOfProcess(const fs::path& systemRoot, Hierarchy& version2, Hierarchy& version1)
{
    for (const std::string& line : linesOf(systemRoot / "proc/self/cgroup")) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1), group = line.substr(second + 1);
        if (line.substr(0, first) == "0" && controllers.empty())
            version2.groupOfProcess = group;
        else if (listsMemory(controllers))
            version1.groupOfProcess = group;
    }
}

/// Lines such as "46 36 0:42 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw": the mount's root and point come
/// fourth and fifth; after the dash, its type and source, then its options.
void findMounts(const fs::path& systemRoot, Hierarchy& version2, Hierarchy& version1)
{
    for (const std::string& line : linesOf(systemRoot / "proc/self/mountinfo")) {
        std::vector<std::string> fields;
        for (const std::string& field : split(line, ' '))
            if (!field.empty())
                fields.push_back(field);
        const auto dash = std::ranges::find(fields, "-");
        if (fields.size() < 5 || std::distance(dash, fields.end()) < 4)
            continue;
        const std::string& type = dash[1];
        const Mount mount{fields[4], fields[3]};
        if (type == "cgroup2" && !version2.mount)
            version2.mount = mount;
        else if (type == "cgroup" && listsMemory(dash[3]) && !version1.mount)
            version1.mount = mount;
    }
}

/// A number of bytes; none for "max" and for anything that does not parse.
std::optional<uint64_t> readLimit(const fs::path& file)
{
    std::ifstream in(file);
    std::string text;
    if (!(in >> text))
        return {};
    uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (error != std::errc() || end != text.data() + text.size())
        return {};
    return bytes;
}

/// Every group from the process's own up to the top of the mount may limit it; the smallest limit holds.
std::optional<uint64_t> smallestLimitOf(const fs::path& systemRoot, const Hierarchy& hierarchy, const char* fileName)
{
    if (!hierarchy.groupOfProcess || !hierarchy.mount)
        return {};
    const fs::path top = systemRoot / hierarchy.mount->point.relative_path();
    // Without a namespace of its own, the process sees its group's path from the host's top, which the mount may show
    // only a part of; then the mount's top is the nearest group that it can see.
    fs::path group = fs::path(*hierarchy.groupOfProcess).lexically_relative(hierarchy.mount->root);
    if (group.empty() || *group.begin() == "..")
        group = ".";

    std::optional<uint64_t> smallest;
    for (fs::path folder = group.lexically_normal();; folder = folder.parent_path()) {
        if (const auto limit = readLimit(top / folder / fileName))
            smallest = std::min(smallest.value_or(UINT64_MAX), *limit);
        if (folder.empty() || folder == ".")
            break;
    }
    return smallest;
}

uint64_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

} // namespace

std::optional<uint64_t> controlGroupMemoryLimit(const fs::path& systemRoot)
{
    Hierarchy version2, version1;
    findGroupsOfProcess(systemRoot, version2, version1);
    findMounts(systemRoot, version2, version1);
    const auto first = smallestLimitOf(systemRoot, version2, "memory.max");
    const auto second = smallestLimitOf(systemRoot, version1, "memory.limit_in_bytes");
    if (first && second)
        return std::min(*first, *second);
    return first ? first : second;
}

uint64_t usableMemory(const fs::path& systemRoot)
{
    const uint64_t machine = physicalMemory();
    const std::optional<uint64_t> limit = controlGroupMemoryLimit(systemRoot);
    return limit && (*limit < machine || machine == 0) ? *limit : machine;
}

} // namespace Kw_1_1
