/*
 * Turns the command line into an Options value, or throws UsageError with a sentence for the user.
 * Options::parse steps an Arguments cursor over the words with next(), and value() moves the same
 * cursor on when an option's value is the following word. Sizes and looks go through parseNumbers,
 * which takes a text whole or not at all. The names of files to write are checked once all words
 * are read, and the help text gets its extensions from the same export formats that those checks
 * consult.
 */
#include "Options.h"

#include "Readers.h"

#include "export/ExportFormats.h"

#include <charconv>
#include <utility>

namespace Host {
namespace {

/// Exactly `Count` finite numbers with `separator` between them, or nothing.
template <class T, size_t Count>
std::optional<std::array<T, Count>> parseNumbers(std::string_view text, char separator)
{
    // Left unset until from_chars fills it, so no element may be read before the loop has passed
    // it.
    std::array<T, Count> numbers;
    const char* next = text.data();
    const char* const end = next + text.size();
    for (size_t i = 0; i < Count; ++i) {
        // The separator is consumed only between numbers, so "5x" fails at the missing second
        // number, and "5,6" fails here when the separator is 'x'.
        if (i > 0 && (next == end || *next++ != separator))
            return {};
        // from_chars skips no blanks and takes no leading '+', so "1, 2" is refused. For a double
        // it does accept "inf" and "nan", which is why the result is also tested for being finite.
        const auto result = std::from_chars(next, end, numbers[i]);
        if (result.ec != std::errc() || !std::isfinite(numbers[i]))
            return {};
        next = result.ptr;
    }
    // Anything left after the last number spoils the whole text: "800x600x" gives nothing.
    return next == end ? std::optional(numbers) : std::nullopt;
}

/// The export formats' extensions, such as ".dxf, .igs or .wrl".
std::string extensionsOf(Yx::ExportKind kind, std::string_view separator, std::string_view last)
{
    // With three extensions and the separators ", " and " or ", the second gets ", " and the third
    // " or ". With two, the second counts as the last and gets " or "; a single one stands alone.
    const std::vector<std::string> extensions = Yx::exportExtensions(kind);
    std::string text;
    for (size_t i = 0; i < extensions.size(); ++i)
        text.append(i == 0 ? "" : i + 1 < extensions.size() ? separator : last).append(extensions[i]);
    return text;
}

/// The text with each "{}" replaced by the extensions of objects, then those of scans.
/// Fills the first "{}" with the files that the host opens, and the next two with the exports' extensions.
std::string withExtensions(std::string text)
{
    // Each replacement uses up the first "{}" left, so the order here must match the order in the
    // text. The text must hold three of them, since replace throws std::out_of_range when find
    // returns npos.
    text.replace(text.find("{}"), 2, readableExtensions());
    for (const auto kind : {Yx::ExportKind::Objects, Yx::ExportKind::Scans}) {
        const size_t place = text.find("{}");
        text.replace(place, 2, extensionsOf(kind, "|", "|"));
    }
    return text;
}

} // namespace

String exportFormatOf(const Path& file, bool scans)
{
    // The kind matters as well as the extension: a format known only for scans yields an empty id
    // when objects are asked for.
    const Yx::ExportFormat* format =
        Yx::exportFormatOfFile(file, scans ? Yx::ExportKind::Scans : Yx::ExportKind::Objects);
    return format ? String(format->id) : String();
}

std::string whyNotAModelName(const Path& file)
{
    // A name that is nothing but ".yxmod" has an empty extension by the rules of std::filesystem,
    // so it is refused as having none.
    const Path extension = file.extension();
    if (String::fromPath(extension).toLower() == ".yxmod")
        return {};
    const std::string name = file.filename().string();
    const std::string has = extension.empty() ? " has no extension" : " ends in " + extension.string();
    return name + has + ", which is no name for a model: a model is saved under a name that ends in .Yxmod.";
}

Vec2i parseSize(std::string_view text)
{
    constexpr int longestSide = 16384;
    // The numbers are read in base ten, so "0x600" is a width of 0 and a height of 600, and fails
    // the lower limit.
    const auto sides = parseNumbers<int, 2>(text, 'x');
    if (!sides || std::ranges::min(*sides) < 1 || std::ranges::max(*sides) > longestSide)
        throw UsageError("--size takes WxH, each from 1 to " + std::to_string(longestSide));
    return {(*sides)[0], (*sides)[1]};
}

Look parseLook(std::string_view text)
{
    const auto numbers = parseNumbers<double, 6>(text, ',');
    if (!numbers)
        throw UsageError("--look takes six numbers: EX,EY,EZ,TX,TY,TZ");
    const auto& n = *numbers;
    const Look look{{n[0], n[1], n[2]}, {n[3], n[4], n[5]}};
    // Equal points would leave no direction to look in. The comparison is exact, so points that
    // differ ever so slightly pass.
    if (look.eye == look.target)
        throw UsageError("--look needs an eye and a target that differ");
    return look;
}

std::string Arguments::take()
{
    // exchange stores the shortened span and hands back the old one, whose front is the word
    // taken. The span must not be empty; both callers test that first.
    return std::exchange(m_rest, m_rest.subspan(1)).front();
}

bool Arguments::next()
{
    if (m_rest.empty())
        return false;
    m_text = take();
    // The first "--" sets the flag, for which exchange returns the old false, and the recursive
    // call steps on to the word after it. A later "--" finds the flag already set and is returned
    // as a file name.
    return m_text != "--" || std::exchange(m_optionsEnded, true) || next();
}

std::string Arguments::value()
{
    const size_t equals = m_text.find('=');
    // Only the first equals sign splits, so "--command=a=b" has the value "a=b". "--save=" is an
    // error and does not reach for the next word. Without an equals sign the next word is taken
    // whatever it looks like, so a value may begin with a minus, as in "--look -1,0,5,0,0,0".
    const std::string text = equals != std::string::npos ? m_text.substr(equals + 1) : m_rest.empty() ? "" : take();
    if (text.empty())
        throw UsageError(name() + " needs a value");
    return text;
}

Options Options::parse(std::span<char* const> arguments)
{
    Options options;
    for (Arguments rest(arguments); rest.next();) {
        // Options with a value are matched by name, which drops "=..."; switches are matched by
        // the whole argument, so "--help=x" is an unknown option. For an option that holds a
        // single value, the last one given wins.
        const std::string argument = rest.text(), name = rest.name();
        if (rest.isFile())
            options.files.emplace_back(argument);
        else if (name == "--screenshot")
            options.screenshot = rest.value();
        else if (name == "--save")
            options.save = rest.value();
        else if (name == "--export")
            options.exportObjects = rest.value();
        else if (name == "--export-scans")
            options.exportScans = rest.value();
        else if (name == "--size")
            options.size = parseSize(rest.value());
        else if (name == "--look")
            options.look = parseLook(rest.value());
        else if (name == "--command")
            options.commands.emplace_back(rest.value());
        else if (name == "--select")
            options.selections.emplace_back(rest.value());
        else if (argument == "--legacy-octree")
            options.legacyOctree = true;
        else if (argument == "--list-commands")
            options.listCommands = true;
        else if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument == "--version")
            options.version = true;
        else
            throw UsageError("unknown option " + argument);
    }
    // Checked after the loop, so only the name that won is judged, and a bad name is reported
    // before any work begins.
    if (options.save && !whyNotAModelName(*options.save).empty())
        throw UsageError("--save takes a name that ends in .Yxmod");
    if (options.exportObjects && exportFormatOf(*options.exportObjects, false).isEmpty())
        throw UsageError("--export takes a name that ends in " + extensionsOf(Yx::ExportKind::Objects, ", ", " or "));
    if (options.exportScans && exportFormatOf(*options.exportScans, true).isEmpty())
        throw UsageError("--export-scans takes a name that ends in " +
                         extensionsOf(Yx::ExportKind::Scans, ", ", " or "));
    return options;
}

std::string Options::helpText()
{
    // The three "{}" below stand for readable files, object exports and scan exports, in that
    // order. A new pair of braces among them would shift the replacements.
    return withExtensions(R"(usage: yx3d-host [options] [FILE...]

Shows {} files; without a file, the sample site.

  --screenshot OUT.png      write the fully refined view and exit; needs no display
  --size WxH                size of the view
  --look EX,EY,EZ,TX,TY,TZ  eye and target in the model's coordinates, +z up, which .ptx and .ply files keep;
                            an .obj or VRML file has +y up, so its point (x, y, z) is (x, -z, y) there
  --command ID              run a command after loading; repeatable, in order
  --select PATH             select the object at PATH, such as /Scans/Station 1, before the commands, with the
                            marker that bears its name; a PATH that names two objects selects neither; repeatable
  --save OUT.Yxmod          save the model and exit; needs no display
  --export OUT{}
                            write the view's visible objects and exit; needs no display
  --export-scans OUT{}
                            write the view's visible scans and exit; needs no display
  --legacy-octree           build the older kind of point database
  --list-commands           print the ids of all commands
  --help, --version
)");
}

} // namespace Host
