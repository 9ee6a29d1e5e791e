/*
 * Holds the table of formats that an export can write, and answers questions about a format from
 * it. The table is built once and handed out as a span, so the pointers that the lookups return
 * stay valid until the program ends. Lookups search the entries of one kind, objects or scans, and
 * give null when none fits. On top of them, a user's file name is settled into a format, or into a
 * sentence that says why it is refused.
 */
#include "export/ExportFormats.h"

#include "export/ExportHelperDxf.h"
#include "export/ExportHelperIges.h"
#include "export/ExportPoints.h"
#include "model/Exporters.h"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>

namespace Yx {
namespace {

// Gives the writers' constructors one signature, so that a table entry can hold a plain function
// pointer. The writer keeps the stream's address, so the stream must outlive it.
template <class Helper>
std::unique_ptr<ExportHelper> writerOf(std::ostream& stream, const ExportObjectsSettings& settings)
{
    return std::make_unique<Helper>(stream, settings);
}

/// VRML has +y up: the model's (x, y, z) is the file's (x, z, -y).
const Mat4d<double> ZUpToYUp(std::array<double, 16>{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1});

std::string lowerCase(std::string text)
{
    // The parameter is unsigned because tolower is undefined for the negative values that a plain
    // char may have.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string extensionOf(const std::filesystem::path& file)
{
    // The part from the last dot counts: "a.b.DXF" gives ".dxf". A name that is just ".dxf" has no
    // extension and gives an empty text.
    return lowerCase(file.extension().string());
}

/// "a", "a or b", "a, b or c".
std::string listed(const std::vector<std::string>& items)
{
    // An empty list has no last item for the line below to take.
    if (items.size() < 2)
        return items.empty() ? "" : items.front();
    return fmt::format("{} or {}", fmt::join(items.begin(), items.end() - 1, ", "), items.back());
}

} // namespace

std::span<const ExportFormat> exportFormats()
{
    // Lookups take the first entry that fits, so an id or extension should occur once within a
    // kind. Entries for objects set `objectWriter`, those for scans `scanWriter`; the other stays
    // null.
    static const ExportFormat formats[] = {
        {.id = "vrml",
         .kind = ExportKind::Objects,
         .name = "VRML File",
         .label = "VRML97",
         .extensions = {".wrl"},
         .objectWriter = writerOf<ExportHelperVrml>,
         .libraryExtension = &ExternalExporter::getVrmlExporter,
         .toFileAxes = ZUpToYUp},
        {.id = "dxf",
         .kind = ExportKind::Objects,
         .name = "DXF File",
         .label = "DXF",
         .extensions = {".dxf"},
         .objectWriter = writerOf<ExportHelperDxf>,
         .libraryExtension = &ExternalExporter::getDxfExporter},
        {.id = "xyz_ascii",
         .kind = ExportKind::Scans,
         .name = "XYZ Ascii File",
         .label = "XYZ",
         .extensions = {".xyz"},
         .scanWriter = writeXyz},
        {.id = "iges",
         .kind = ExportKind::Objects,
         .name = "IGES File",
         .label = "IGES",
         .extensions = {".igs", ".iges"},
         .objectWriter = writerOf<ExportHelperIges>,
         .libraryExtension = &ExternalExporter::getIgesExporter},
        {.id = "ptx",
         .kind = ExportKind::Scans,
         .name = "PTX File",
         .label = "PTX",
         .extensions = {".ptx"},
         .scanWriter = writePtxFile,
         .gridsOnly = true,
         .writesWholeGrids = true},
    };
    return formats;
}

std::string ExportFormat::filter() const
{
    std::vector<std::string> masks;
    for (const std::string& extension : extensions)
        masks.push_back("*" + extension);
    // For IGES: "IGES File (*.igs *.iges)".
    return fmt::format("{} ({})", name, fmt::join(masks, " "));
}

bool ExportFormat::isExtensionOf(const std::filesystem::path& file) const
{
    // The file's extension arrives in lower case, so an entry with a capital in its extensions
    // would never match.
    return std::ranges::find(extensions, extensionOf(file)) != extensions.end();
}

std::vector<const ExportFormat*> exportFormats(ExportKind kind)
{
    std::vector<const ExportFormat*> ofKind;
    for (const ExportFormat& format : exportFormats()) {
        if (format.kind == kind)
            ofKind.push_back(&format);
    }
    return ofKind;
}

const ExportFormat* findExportFormat(std::string_view id, ExportKind kind)
{
    // An id of the other kind is not found: "ptx" among the objects gives null.
    for (const ExportFormat* format : exportFormats(kind)) {
        if (format->id == id)
            return format;
    }
    return nullptr;
}

const ExportFormat* exportFormatOfFile(const std::filesystem::path& file, ExportKind kind)
{
    for (const ExportFormat* format : exportFormats(kind)) {
        if (format->isExtensionOf(file))
            return format;
    }
    return nullptr;
}

std::vector<std::string> exportExtensions(ExportKind kind)
{
    std::vector<std::string> extensions;
    // Each entry needs at least one extension, or `front` has nothing to return.
    for (const ExportFormat* format : exportFormats(kind))
        extensions.push_back(format->extensions.front());
    std::ranges::sort(extensions);
    return extensions;
}

ExportTarget exportTargetOf(const std::filesystem::path& file, ExportKind kind, const ExportFormat& chosen)
{
    // The name beats the list: "part.igs" with DXF chosen becomes an IGES file.
    if (const ExportFormat* named = exportFormatOfFile(file, kind))
        return {file, named, {}};
    // `+=` joins without a separator, so "part" becomes "part.dxf"; `/=` would make a folder of
    // it. "part." does not come here, since its lone dot counts as an extension.
    if (!file.has_extension())
        return {std::filesystem::path(file) += chosen.extensions.front(), &chosen, {}};

    const auto nameOf = [](ExportKind of) { return of == ExportKind::Objects ? "objects" : "scans"; };
    const std::string name = file.filename().string();
    const auto otherKind = kind == ExportKind::Objects ? ExportKind::Scans : ExportKind::Objects;
    // Looked up for the wording alone: "cloud.ptx" for objects is told that it names scans,
    // "cloud.abc" that it names no format.
    const ExportFormat* other = exportFormatOfFile(file, otherKind);
    std::string refusal =
        other
            ? fmt::format("{} is a name for {} ({}), not for {}", name, nameOf(otherKind), other->name, nameOf(kind))
            : fmt::format("{} ends in {}, which names no format of {}", name, file.extension().string(), nameOf(kind));
    refusal += fmt::format(": give it {}, or no extension for the chosen type's.", listed(exportExtensions(kind)));
    // The null format marks the refusal, so callers must test it before they use it.
    return {file, nullptr, refusal};
}

} // namespace Yx
