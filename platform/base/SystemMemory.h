#pragma once

#include "base/Namespaces.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace Kw_1_1 {

/// The smallest memory limit that the process's control groups set, of version 2 (`memory.max`) or 1
/// (`memory.limit_in_bytes`), from its own group up to the root of each hierarchy; none where none is set. The system's
/// files are looked up below `systemRoot`, so that a test can give a tree of its own.
std::optional<uint64_t> controlGroupMemoryLimit(const std::filesystem::path& systemRoot = "/");

/// What the process may take: the machine's memory, or less where a control group limits it, as in a container.
uint64_t usableMemory(const std::filesystem::path& systemRoot = "/");

} // namespace Kw_1_1
