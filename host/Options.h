#pragma once

#include "base/String.h"
#include "base/Vec.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace Host {

using namespace Kw_1_1;
using Path = std::filesystem::path;

struct UsageError : std::runtime_error {
    using runtime_error::runtime_error;
};

struct Look {
    Vec3d<double> eye, target;
};

/// The command line.
struct Options {
    /// Throws UsageError.
    static Options parse(std::span<char* const> arguments);
    static const char* helpText();

    std::vector<Path> files;
    std::optional<Path> screenshot, save;
    std::optional<Vec2i> size;
    std::optional<Look> look;
    std::vector<String> commands;
    bool legacyOctree = false;
    bool listCommands = false, help = false, version = false;
};

/// The values of --size and --look. Both throw UsageError.
Vec2i parseSize(std::string_view text);
Look parseLook(std::string_view text);

} // namespace Host
