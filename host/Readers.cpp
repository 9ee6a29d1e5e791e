/*
 * Builds one table of file kinds and their extensions, and draws the rest from it. kindOf matches
 * a file's name against it, while readableExtensions and readablePatterns join its flattened
 * entries into text. The table is built anew on each call, so nothing is cached here.
 */
#include "Readers.h"

#include "model/DataManager.h"
#include "points/scan/ScanImport.h"

namespace Host {

namespace {

constexpr std::string_view ModelExtension = ".Yxmod";

std::vector<std::string> importedExtensions()
{
    std::vector<std::string> extensions;
    // The dot makes kindOf match a whole extension: with "obj" listed, "a.obj" fits but "myobj"
    // does not.
    for (const String& extension : Yx::DataManager::the().extensions())
        extensions.push_back("." + extension.utf8());
    return extensions;
}

std::vector<std::string> allExtensions()
{
    std::vector<std::string> all;
    for (const ReadableFiles& files : readableFiles())
        all.insert(all.end(), files.extensions.begin(), files.extensions.end());
    return all;
}

} // namespace

std::vector<ReadableFiles> readableFiles()
{
    return {{FileKind::Scan, Yx::scanFileExtensions()},
            {FileKind::Mesh, importedExtensions()},
            {FileKind::Model, {std::string(ModelExtension)}}};
}

FileKind kindOf(const std::filesystem::path& file)
{
    // The whole name: "a.wrl.gz" has the extension ".gz".
    const String name = String::fromPath(file.filename()).toLower();
    // The first match wins, so an extension listed for both scans and meshes counts as a scan.
    for (const ReadableFiles& files : readableFiles()) {
        for (const std::string& extension : files.extensions) {
            if (name.endsWith(String(extension).toLower()))
                return files.kind;
        }
    }
    return FileKind::Unknown;
}

std::string readableExtensions(std::string_view separator, std::string_view last)
{
    const std::vector<std::string> extensions = allExtensions();
    std::string text;
    // With the default separators, three entries give "a, b and c", and two give "a and b".
    for (size_t i = 0; i < extensions.size(); ++i)
        text.append(i == 0 ? "" : i + 1 < extensions.size() ? separator : last).append(extensions[i]);
    return text;
}

std::string readablePatterns()
{
    std::string patterns;
    for (const std::string& extension : allExtensions())
        patterns.append(patterns.empty() ? "*" : " *").append(extension);
    return patterns;
}

} // namespace Host
