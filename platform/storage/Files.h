#pragma once

#include "base/Result.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace Yx {

/// All bytes of a regular file; nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

/// Writes a temporary file beside `file`, syncs it and renames it, so that at any moment `file` is either the old
/// one or the new one, whole. An old file's permissions are kept, and a link to it stays a link. The temporary file
/// is ".NAME.PID.tmp", after the file's name and this process; those that killed processes left of the same file
/// are removed first. The threads of one process take turns with a file.
Result replaceFile(const std::filesystem::path& file, std::span<const std::byte> contents);

/// Why this thread's latest `replaceFile` failed, in words for the user. Empty if it did not, and once it is taken.
std::string takeWriteFailure();

} // namespace Yx
