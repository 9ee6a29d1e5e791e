#pragma once

#include "base/String.h"

#include <filesystem>

namespace Yx {

/// The folder against which the calling thread's relative names are resolved by the functions here. Each thread has
/// its own, so that one that reads a file from its folder does not move the relative names of others; it starts as
/// the process's working folder.
std::filesystem::path getCurrentDirectoryPath();
/// False, and no change, when `folder` is no folder.
bool setCurrentDirectoryPath(const std::filesystem::path& folder);

/// Makes `folder` the calling thread's current folder for a scope, also when the scope is left by an exception.
class CurrentDirectoryScope {
public:
    explicit CurrentDirectoryScope(const std::filesystem::path& folder);
    CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
    ~CurrentDirectoryScope();

private:
    std::filesystem::path m_previous;
};

/// `path`, made absolute against the calling thread's current folder.
std::filesystem::path resolvePath(const std::filesystem::path& path);

/// The absolute, normal path of an existing file or folder; empty when there is none.
String getShortPathName(const String& path);

/// Makes a new, empty file in the folder for temporary files, readable only by this user, named after `base` with
/// `extension`. Empty when it cannot be made.
std::filesystem::path getTempFileName(const String& base, const String& extension);

/// Removes a file when the scope ends, however it ends.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path file) : m_file(std::move(file)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    ~TemporaryFile();

    const std::filesystem::path& path() const { return m_file; }

private:
    std::filesystem::path m_file;
};

} // namespace Yx
