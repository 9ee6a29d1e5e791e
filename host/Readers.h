#pragma once

#include "base/String.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Host {

using namespace Kw_1_1;

/// What the host makes of a file that it opens.
enum class FileKind { Unknown, Scan, Mesh, Model };

/// The files of one kind that the host opens, by the extensions that name them, each with its dot.
struct ReadableFiles {
    FileKind kind;
    std::vector<std::string> extensions;
};

/// Scans, what the registered readers import, and models, as the library takes them: attached, so that its readers
/// are registered. Any thread.
std::vector<ReadableFiles> readableFiles();

FileKind kindOf(const std::filesystem::path& file);

/// ".ptx, .ply, ... and .Yxmod": every extension that the host opens, in the order of readableFiles().
std::string readableExtensions(std::string_view separator = ", ", std::string_view last = " and ");

/// "*.ptx *.ply ...", for a file dialog.
std::string readablePatterns();

} // namespace Host
