/*
 * Writes the objects of an export as an IGES file, in which planar faces carry all the geometry
 * and names become notes. Each entity adds to two sections, the directory and the parameters, and
 * the first must stand complete before the second in the file. Both therefore grow in temporary
 * files while the output operations run, and the stream gets nothing from this writer until
 * `finish`. That call writes the sections in their order and closes with their line counts.
 * Failures of the temporary files are noted as they happen and thrown from there.
 */
#include "export/ExportHelperIges.h"

#include "export/ExportFile.h"
#include "geometry/Tessellation.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <system_error>

namespace Yx {
namespace {

constexpr size_t DataColumns = 72;      ///< Of the start and global sections.
// With a blank and a pointer of 7 digits this makes 72 columns, the same as in the other sections.
constexpr size_t ParameterColumns = 64; ///< Of the parameter section; the pointer back follows.

/// Cuts a list of parameters into lines, each ending in `,`, the last in `;`. A text longer than a line continues
/// on the next.
std::vector<std::string> splitIntoLines(const std::vector<std::string>& parameters, size_t width)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < parameters.size(); ++i) {
        // The delimiter is part of the item, so it counts towards the width and is not parted from
        // a short value.
        const std::string item = parameters[i] + (i + 1 < parameters.size() ? ',' : ';');
        // An item that does not fit starts a new line: after 60 of 64 columns, "12345," would end
        // at 66. An empty line is kept, since another would give no more room.
        if (lines.back().size() + item.size() > width && !lines.back().empty())
            lines.emplace_back();
        // Only an item longer than a whole line takes more than one turn: 150 characters at width
        // 64 become 64, 64 and 22. A full line is replaced before `take` is computed, so each turn
        // moves on by at least one character.
        for (size_t done = 0; done < item.size();) {
            if (lines.back().size() == width)
                lines.emplace_back();
            const size_t take = std::min(item.size() - done, width - lines.back().size());
            lines.back() += item.substr(done, take);
            done += take;
        }
    }
    return lines;
}

// 72 columns of data, the section's letter and 7 digits make the 80 columns of an IGES line.
// Longer data is not cut here, so callers split it first.
std::string sectionLine(const std::string& data, size_t width, char section, int number)
{
    return fmt::format("{:<{}}{}{:7d}\n", data, width, section, number);
}

/// Whether a closed outline encloses any area; a plane through a line is not defined.
bool hasArea(const std::vector<Vec3d<double>>& outline)
{
    Vec3d<double> twiceTheArea;
    // The cross products of successive points add up to a vector of twice the area, wherever the
    // origin lies. An outline that runs from a to b and back gives a×b + b×a, which is zero.
    for (size_t i = 0; i + 1 < outline.size(); ++i)
        twiceTheArea += outline[i].cross(outline[i + 1]);
    // The limit allows for rounding: the vector must be at least about 7.1e-9 long, which is an
    // area of about 3.5e-9.
    return twiceTheArea.squaredLength() * 1e16 >= 0.5;
}

std::string integer(int value)
{
    return std::to_string(value);
}

} // namespace

std::string ExportHelperIges::real(double value)
{
    char text[32];
    // A float widened to a double would otherwise show the digits of its binary fraction.
    const auto end = holdsFloat(value) ? std::to_chars(text, text + sizeof text, float(value)).ptr
                                       : std::to_chars(text, text + sizeof text, value).ptr;
    std::string result(text, end);
    for (char& c : result)
        c = c == 'e' ? 'E' : c;
    // Without a point or an exponent, the text would be an integer to a reader.
    if (result.find_first_of(".E") == std::string::npos)
        result += ".0";
    return result;
}

// The length goes before the text, as in "4HYx3d", so a comma or semicolon inside the text does
// not end the parameter.
std::string ExportHelperIges::hollerith(const std::string& text)
{
    return fmt::format("{}H{}", text.size(), text);
}

ExportHelperIges::ExportHelperIges(std::ostream& stream, ExportObjectsSettings settings)
    : ExportHelper(stream, std::move(settings)), m_directory(std::tmpfile()), m_parameters(std::tmpfile())
{
    // `tmpfile` reports failure by null. Checking here stops the export before any object is
    // handled.
    if (!m_directory || !m_parameters)
        throw ExportError(cannotBeWritten("there is no room for its temporary files"));
}

ExportHelperIges::~ExportHelperIges() = default;

std::string ExportHelperIges::cannotBeWritten(const std::string& reason) const
{
    // The temporary files are the export's own business; the user hears of the file asked for.
    return ExportFile::cannotWrite(getSettings().targetPath.path(), reason);
}

// Adds one entity to both temporary files and returns the number by which others refer to it. An
// entity must therefore be added before the one that names it.
int ExportHelperIges::addEntity(int type, const std::vector<std::string>& parameters, Role role, int form)
{
    // An entity takes two directory lines, so the numbers are odd: 1, 3, 5.
    const int entry = m_directoryLines + 1;
    const int firstParameterLine = m_parameterLines + 1;
    std::string lines;
    for (const std::string& line : splitIntoLines(parameters, ParameterColumns))
        lines += fmt::format("{:<64} {:7d}P{:7d}\n", line, entry, ++m_parameterLines);

    // Pairs of digits: the second pair marks an entity that belongs to another, the third one that
    // is annotation.
    const char* status = role == Role::Dependent ? "00010000" : role == Role::Annotation ? "00000100" : "00000000";
    const std::string directory =
        fmt::format("{:8d}{:8d}{:8d}{:8d}{:8d}{:8d}{:8d}{:8d}{:>8}D{:7d}\n", type, firstParameterLine, 0, 1, 0, 0, 0, 0,
                    status, entry) +
        fmt::format("{:8d}{:8d}{:8d}{:8d}{:8d}{:8}{:8}{:>8}{:8d}D{:7d}\n", type, 0, 0,
                    m_parameterLines - firstParameterLine + 1, form, "", "", "", 0, entry + 1);
    m_directoryLines += 2;
    // A failure is noted rather than thrown, and `finish` reports it. The number returned is still
    // usable, so the export can run on until then.
    noteFailure(std::fputs(lines.c_str(), m_parameters.get()) < 0 ||
                std::fputs(directory.c_str(), m_directory.get()) < 0);
    return entry;
}

void ExportHelperIges::exportPlanarFace(const Vec3d<double>& point, const Vec3d<double>& normal,
                                        const std::vector<Vec3d<double>>& outline, const String&)
{
    // Readers call a shape with a face on a line, or a corner twice, invalid.
    if (outline.size() < 4 || !hasArea(outline) || !isSoundFace(std::span(outline).first(outline.size() - 1)))
        return;
    std::vector<std::string> lines{"102", integer(int(outline.size() - 1))};
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        const auto& a = outline[i];
        const auto& b = outline[i + 1];
        lines.push_back(integer(addEntity(
            110, {"110", real(a.x), real(a.y), real(a.z), real(b.x), real(b.y), real(b.z)}, Role::Dependent)));
    }
    const int composite = addEntity(102, lines, Role::Dependent);
    // The fourth number is the plane's distance term, normal · point: 2 for the normal (0, 0, 1)
    // through (5, 5, 2). The "0" after it says that the plane itself has no bounding curve.
    const int plane = addEntity(108,
                                {"108", real(normal.x), real(normal.y), real(normal.z), real(normal.dot(point)), "0",
                                 real(point.x), real(point.y), real(point.z), "0.0"},
                                Role::Dependent);
    // Ties the composite curve to the plane. The "0" stands where a curve in the surface's own
    // parameters would go, and the "2" prefers the curve in space.
    const int boundary = addEntity(142, {"142", "1", integer(plane), "0", integer(composite), "2"}, Role::Dependent);
    // The only independent entity of the face: the others are marked as parts of it. "1" and "0"
    // say that it has an outer boundary of its own and no holes.
    addEntity(144, {"144", integer(plane), "1", "0", integer(boundary)}, Role::Independent);
}

void ExportHelperIges::exportText(const Vec3d<double>& position, String text)
{
    const std::string line = singleLine(text);
    // A text without characters gets no entity.
    if (line.empty())
        return;
    // An estimate of 0.7 of the height for each byte: "Wall 3" is taken as 4.2 heights wide.
    const double width = TextHeight * 0.7 * double(line.size());
    // The character count has to agree with the one in the Hollerith text, so both come from
    // `line`. The angle of π/2 is the slant of upright letters.
    addEntity(212,
              {"212", "1", integer(int(line.size())), real(width), real(TextHeight), "1", real(1.5707963267948966),
               "0.0", "0", "0", real(position.x), real(position.y), real(position.z), hollerith(line)},
              Role::Annotation);
}

void ExportHelperIges::writeFaces(const FacetedShape& shape)
{
    // All faces are passed on, because `exportPlanarFace` leaves out the unsound ones itself.
    for (const auto& face : shape.faces) {
        std::vector<Vec3d<double>> outline;
        for (const uint32_t corner : face)
            outline.push_back(shape.vertices[corner]);
        // Closes the outline, as `exportPlanarFace` expects: four corners become five points and
        // so four edges.
        outline.push_back(outline.front());
        exportPlanarFace(outline.front(), shape.normalOf(face), outline, {});
    }
}

void ExportHelperIges::exportSphere(const Vec3d<double>& centre, double radius, String)
{
    writeFaces(FacetedShape::sphere(centre, radius));
}

void ExportHelperIges::exportPipe(const Vec3d<double>& position, const Vec3d<double>& axis, double radius,
                                  double length, String)
{
    writeFaces(FacetedShape::pipe(position, axis, radius, length));
}

void ExportHelperIges::exportCone(const Vec3d<double>& position, const Vec3d<double>& axis, double radius,
                                  double length, String)
{
    writeFaces(FacetedShape::cone(position, axis, radius, length));
}

void ExportHelperIges::exportBox(const Vec3d<double>& position, const Vec4d<double>& rotation,
                                 const Vec3d<double>& size, String)
{
    writeFaces(FacetedShape::box(position, rotation, size));
}

void ExportHelperIges::append(std::FILE* file)
{
    // The file stands at its end after the writing. Rewinding also clears its error mark, so
    // earlier failures have to be noted before this call.
    std::rewind(file);
    char block[1 << 16];
    for (size_t read; (read = std::fread(block, 1, sizeof block, file)) > 0;)
        stream->write(block, std::streamsize(read));
    // `fread` gives 0 both at the end and on an error; only `ferror` tells them apart.
    noteFailure(std::ferror(file) != 0);
}

void ExportHelperIges::noteFailure(bool failed)
{
    // The first failure is kept, since later ones may just follow from it. EIO stands in when
    // errno is 0, because 0 in `m_failure` means that all went well.
    if (failed && m_failure == 0)
        m_failure = errno ? errno : EIO;
}

void ExportHelperIges::finish()
{
    // Buffered text may meet a full disk only when it is flushed. Doing so first lets the export
    // fail before this function writes to the stream.
    noteFailure(std::fflush(m_directory.get()) != 0);
    noteFailure(std::fflush(m_parameters.get()) != 0);
    if (m_failure)
        throw ExportError(cannotBeWritten(std::system_category().message(m_failure) + ", in its temporary files"));

    const std::string start = "Objects of a 3D view, written by Yx3d.";
    *stream << sectionLine(start, DataColumns, 'S', 1);

    // Whole seconds, since %S would otherwise print a fraction too. The stamp then has 8 digits, a
    // point and 6 digits.
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const std::string stamp = fmt::format("{:%Y%m%d.%H%M%S}", now);
    const std::string file = std::filesystem::path(getSettings().targetPath.utf8()).filename().string();
    // Readers know these parameters by their place, so the empty ones must stay. The first two
    // name the delimiters that `splitIntoLines` writes, and 6 with "M" makes the unit the metre.
    const std::vector<std::string> global{"1H,",
                                          "1H;",
                                          hollerith("Yx3d"),
                                          hollerith(file),
                                          hollerith("Yx3d"),
                                          hollerith("Yx3d 1"),
                                          "32",
                                          "38",
                                          "6",
                                          "308",
                                          "15",
                                          hollerith("Yx3d"),
                                          "1.0",
                                          "6",
                                          "1HM",
                                          "1",
                                          "1.0",
                                          hollerith(stamp),
                                          "1.0E-6",
                                          "0.0",
                                          "",
                                          "",
                                          "11",
                                          "0",
                                          hollerith(stamp)};
    // Counted while writing, since the length of the file name decides how many lines there are.
    int globalLines = 0;
    for (const std::string& line : splitIntoLines(global, DataColumns))
        *stream << sectionLine(line, DataColumns, 'G', ++globalLines);

    // The directory goes before the parameters, and its pointers count lines within their own
    // section, so nothing needs renumbering.
    append(m_directory.get());
    append(m_parameters.get());
    // Readers find the sections by these counts, so they must equal the lines written: 10 entities
    // give D 20.
    const std::string counts =
        fmt::format("S{:7d}G{:7d}D{:7d}P{:7d}", 1, globalLines, m_directoryLines, m_parameterLines);
    *stream << sectionLine(counts, DataColumns, 'T', 1);
    // Can only be a failure of reading back, as earlier ones were thrown above. Part of the file
    // is in the stream by now.
    if (m_failure)
        throw ExportError(
            cannotBeWritten(std::system_category().message(m_failure) + ", in reading its temporary files back"));
}

} // namespace Yx
