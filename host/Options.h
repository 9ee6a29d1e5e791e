#pragma once

#include "base/String.h"
#include "base/Vec.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Host {

using namespace Kw_1_1;
using Path = std::filesystem::path;

/// A mistake in the command line, and the option that tells how to do it right.
struct UsageError : std::runtime_error {
    explicit UsageError(const std::string& what, std::string see = "--help") : runtime_error(what), see(std::move(see))
    {}
    std::string see;
};

struct Look {
    Vec3d<double> eye, target;
};

/// Steps through a command line. An option's value follows it, or an equals sign; all after `--` are files.
class Arguments {
public:
    explicit Arguments(std::span<char* const> arguments) : m_rest(arguments) {}

    /// False at the end.
    bool next();
    const std::string& text() const { return m_text; }
    bool isFile() const { return m_optionsEnded || !m_text.starts_with('-'); }
    /// Of an option, without its value; empty for a file.
    std::string name() const { return isFile() ? "" : m_text.substr(0, m_text.find('=')); }
    /// Throws UsageError when there is none.
    std::string value();

private:
    std::string take();

    std::span<char* const> m_rest;
    std::string m_text;
    bool m_optionsEnded = false;
};

/// The command line.
struct Options {
    /// Throws UsageError.
    static Options parse(std::span<char* const> arguments);
    /// Names the files that the registered readers take, so the library is attached first.
    static std::string helpText();

    std::vector<Path> files;
    std::optional<Path> screenshot, save;
    /// The visible objects of the view, and its visible scans.
    std::optional<Path> exportObjects, exportScans;
    std::optional<Vec2i> size;
    std::optional<Look> look;
    std::vector<String> commands;
    /// Paths of objects to select before the commands run, as `Yx::Object::inqObjPath` gives them.
    std::vector<String> selections;
    bool legacyOctree = false;
    bool listCommands = false, help = false, version = false;
};

/// The format of an export file by its extension: of objects, or of scans. Empty for one that is not known.
String exportFormatOf(const Path& file, bool scans);

/// Why a model is not saved under the name, in a sentence for the user; empty when it may be. Under another name than
/// one that ends in .Yxmod the model could not be opened again, and might take the place of a scan.
std::string whyNotAModelName(const Path& file);

/// The values of --size and --look. Both throw UsageError.
Vec2i parseSize(std::string_view text);
Look parseLook(std::string_view text);

} // namespace Host
