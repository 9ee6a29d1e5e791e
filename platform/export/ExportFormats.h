#pragma once

#include "base/Mat4d.h"
#include "model/ExportSettings.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace Yx {

class ExportExtension;
class ExportFile;
class ExportHelper;
class ExternalExporter;
struct ExportedScans;

/// What an export writes: the objects that a view shows, or its scans.
enum class ExportKind { Objects, Scans };

/// One format that the host can write, as every part of an export knows it: the host's menus, file dialog and command
/// line, and the writers. Each format is declared once, in `exportFormats()`.
struct ExportFormat {
    /// As the application hands it to the writers, such as "dxf".
    const char* id;
    ExportKind kind;
    /// As the file dialog lists it, such as "DXF File".
    const char* name;
    /// As a sentence names the format, such as "DXF".
    const char* label;
    /// In lower case, with the dot. The first is the one that a name without an extension gets.
    std::vector<std::string> extensions;

    /// Objects: the file's writer, which also writes the spheres, pipes, cones and boxes that libraries hand on to
    /// its output operations.
    std::unique_ptr<ExportHelper> (*objectWriter)(std::ostream& stream,
                                                  const ExportObjectsSettings& settings) = nullptr;
    /// Objects: where a library's exporter for this format is found, for what only the library knows how to write.
    ExportExtension* (ExternalExporter::*libraryExtension)() const = nullptr;
    /// Objects: from the model's coordinates, +z up, to the file's, for a format whose readers take another axis as
    /// up. The identity where the file keeps the model's.
    Mat4d<double> toFileAxes;

    /// Scans: writes the scans into the file.
    void (*scanWriter)(ExportFile& file, const ExportedScans& scans) = nullptr;
    /// Scans: the format has no place for unordered clouds.
    bool gridsOnly = false;
    /// Scans: the writer reads each grid whole before it writes any of it, and tells `ExportedScans::advance` of the
    /// cells that it has written, so that the writing has its share of the progress and can be cancelled too.
    bool writesWholeGrids = false;

    /// The entry of a file dialog's list, such as "DXF File (*.dxf)".
    std::string filter() const;
    /// Whether a file of this name has one of the format's extensions, in any case.
    bool isExtensionOf(const std::filesystem::path& file) const;
};

/// Every format, in the order of the file dialog's list.
std::span<const ExportFormat> exportFormats();
/// The formats of one kind, in order.
std::vector<const ExportFormat*> exportFormats(ExportKind kind);
/// Null when there is no such format of the kind.
const ExportFormat* findExportFormat(std::string_view id, ExportKind kind);
/// The format of the kind that a file's extension names; null when it names none.
const ExportFormat* exportFormatOfFile(const std::filesystem::path& file, ExportKind kind);
/// The extensions of the kind's formats, in alphabetical order, such as {".dxf", ".igs", ".wrl"}: each format's first.
std::vector<std::string> exportExtensions(ExportKind kind);

/// The file and format of an export, from the name that a user gave and the format chosen in a list.
struct ExportTarget {
    std::filesystem::path file;
    const ExportFormat* format = nullptr;
    /// Why the name is refused, in a sentence for the user; empty when it is taken.
    std::string refusal;
};

/// The name's own extension decides when it names a format of the kind; a name without one is written in the chosen
/// format and gets its extension; a name with any other extension is refused, since its file would not be what its
/// name says.
ExportTarget exportTargetOf(const std::filesystem::path& file, ExportKind kind, const ExportFormat& chosen);

} // namespace Yx
