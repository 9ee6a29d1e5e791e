#include "mesh/ObjMaterials.h"

#include "mesh/ObjLines.h"
#include "mesh/ObjNumbers.h"
#include "storage/Files.h"
#include "storage/ImageIO.h"

#include <array>
#include <sstream>
#include <tiny_obj_loader.h>
#include <variant>

namespace Trigon {
namespace {

using std::filesystem::path;

/// A file that a name leads to, or else why there is none.
struct Located {
    path file;
    std::string fault;
};

/// A name that was written on another machine is also tried without its folders.
Located locate(std::string_view name, std::initializer_list<path> folders)
{
    std::string portable(name);
    std::ranges::replace(portable, '\\', '/');
    std::string fault;
    for (const path& relative : {path(portable), path(portable).filename()}) {
        for (const path& folder : folders) {
            std::error_code error;
            const auto status = std::filesystem::status(folder / relative, error);
            if (is_regular_file(status))
                return {canonical(folder / relative, error), {}};
            if (fault.empty() && exists(status))
                fault = is_directory(status) ? "is a folder" : "is not a regular file";
        }
    }
    return {{}, fault.empty() ? std::string(Shortfall::NotFound) : fault};
}

/// Whether the words of a statement of this keyword are numbers, of the values that a material takes from them.
bool takesNumbers(std::string_view keyword)
{
    static constexpr std::array<std::string_view, 10> keywords{"Ka", "Kd", "Ks", "Ke", "Tf",
                                                               "Ns", "Ni", "d",  "Tr", "illum"};
    return std::ranges::find(keywords, keyword) != keywords.end();
}

/// A statement as the parser is to read it.
struct Statement {
    std::string text;
    std::string fault; ///< Why the library cannot be used, to follow its name; empty when the statement can be read.
};

/// The parser would read "0,5" as 0 and "1junk" as 1, and knows no colour in other terms than red, green and blue,
/// nor a fading dissolve.
Statement statementToParse(const ObjLines& lines)
{
    // A comment may follow numbers; a name or a path may hold a '#'.
    const std::string_view statement = lines.statement();
    std::vector<std::string_view> words = wordsOf(statement.substr(0, statement.find('#')));
    if (words.empty() || !takesNumbers(words.front()))
        return {std::string(statement)};
    const std::string_view keyword = words.front();
    words.erase(words.begin());
    // A colour given by a spectrum or in CIE terms keeps its default.
    if (!words.empty() && (words.front() == "spectral" || words.front() == "xyz"))
        return {};
    if (!words.empty() && keyword == "d" && words.front() == "-halo")
        words.erase(words.begin());
    Statement parsed{std::string(keyword)};
    const std::string line = std::to_string(lines.lineNumber());
    for (const std::string_view word : words) {
        double value = 0;
        const NumberRead read = readNumber(word, value);
        if (read == NumberRead::NotANumber)
            return {{}, "has \"" + std::string(word) + "\" on line " + line + ", which is not a number"};
        if (read == NumberRead::OutOfRange)
            return {{}, "has a number out of range on line " + line};
        parsed.text += ' ';
        parsed.text += word;
    }
    return parsed;
}

/// The materials of a library, or why it cannot be used.
std::variant<std::vector<tinyobj::material_t>, std::string> parseLibrary(std::string text)
{
    std::stringstream statements;
    for (ObjLines lines(std::move(text)); lines.next();) {
        Statement statement = statementToParse(lines);
        if (!statement.fault.empty())
            return std::move(statement.fault);
        statements << statement.text << '\n';
        // The parser's own default is black.
        if (lines.statement().starts_with("newmtl"))
            statements << "Kd 0.8 0.8 0.8\n";
    }
    std::map<std::string, int> places;
    std::vector<tinyobj::material_t> materials;
    tinyobj::LoadMtl(&places, &materials, &statements, nullptr, nullptr);
    return materials;
}

/// Unlike std::clamp, it makes a number of anything.
float limited(double value, double low = 0, double high = 1)
{
    return float(std::fmin(std::fmax(value, low), high));
}

Vec3f colorOf(const double (&channels)[3])
{
    return {limited(channels[0]), limited(channels[1]), limited(channels[2])};
}

Material materialOf(const tinyobj::material_t& stated)
{
    constexpr double MaxShininess = 128;
    constexpr int MatteIllumination = 1;
    // Without an exponent, a highlight would cover the whole surface.
    const bool isGlossy = stated.shininess > 1 && stated.illum != MatteIllumination;
    const double ambient = (stated.ambient[0] + stated.ambient[1] + stated.ambient[2]) / 3;
    return {.ambientIntensity = limited(ambient, Material().ambientIntensity),
            .diffuse = colorOf(stated.diffuse),
            .specular = isGlossy ? colorOf(stated.specular) : Vec3f(),
            .emissive = colorOf(stated.emission),
            .shininess = limited(stated.shininess, 0, MaxShininess),
            .transparency = limited(1 - stated.dissolve)};
}

} // namespace

ObjMaterials::ObjMaterials(path folder, const std::vector<std::string>& libraries) : m_folder(std::move(folder))
{
    // A statement holds one name with blanks in it, or else several names.
    for (const std::string& names : libraries) {
        if (!readLibrary(names))
            continue;
        for (const std::string_view name : wordsOf(names)) {
            if (const auto fault = readLibrary(name)) {
                m_libraryMissing = true;
                m_shortfalls.push_back({Shortfall::Kind::Materials, String(name), String(*fault)});
            }
        }
    }
}

std::optional<std::string> ObjMaterials::readLibrary(std::string_view name)
{
    const Located found = locate(name, {m_folder});
    if (found.file.empty())
        return found.fault;
    noteSource(Shortfall::Kind::Materials, found.file);
    auto text = Yx::readFile(found.file);
    if (!text)
        return "cannot be read";
    const path& file = found.file;
    auto parsed = parseLibrary(std::move(*text));
    if (const auto* fault = std::get_if<std::string>(&parsed))
        return *fault;
    for (const tinyobj::material_t& stated : std::get<std::vector<tinyobj::material_t>>(parsed)) {
        const tinyobj::texture_option_t& mapping = stated.diffuse_texopt;
        const Look look{.material = materialOf(stated),
                        .scale = {mapping.scale[0], mapping.scale[1]},
                        .offset = {mapping.origin_offset[0], mapping.origin_offset[1]}};
        // The parser reports a nameless one for a library without materials.
        if (!stated.name.empty())
            m_definitions.try_emplace(std::string(trimmed(stated.name)), look, stated.diffuse_texname,
                                      file.parent_path());
    }
    return {};
}

ObjMaterials::Look ObjMaterials::lookOf(const std::string& name)
{
    const auto entry = m_definitions.find(name);
    if (entry == m_definitions.end())
        return {};
    Look look = entry->second.look;
    if (!entry->second.textureName.empty()) {
        look.texture = loadTexture(entry->second, name);
        m_textureMissing |= !look.texture;
    }
    return look;
}

SmartPtr<Yx::Image> ObjMaterials::loadTexture(const Definition& definition, const std::string& material)
{
    const Located found = locate(definition.textureName, {definition.folder, m_folder});
    // A name that leads nowhere is told once, as a file is, with each material that wears it.
    const path key = found.file.empty() ? path(definition.textureName) : found.file;
    const auto [entry, isNew] = m_textures.try_emplace(key);
    if (!isNew) {
        if (const auto told = m_shortfallOfTexture.find(key); told != m_shortfallOfTexture.end()) {
            std::vector<String>& wearers = m_shortfalls[told->second].materials;
            if (std::ranges::find(wearers, String(material)) == wearers.end())
                wearers.emplace_back(material);
        }
        return entry->second;
    }
    std::string fault = found.fault;
    if (std::error_code error; !found.file.empty() && !std::in_range<int>(file_size(found.file, error))) {
        fault = "is larger than any picture that can be decoded";
    } else if (!found.file.empty()) {
        noteSource(Shortfall::Kind::Texture, found.file);
        const auto bytes = Yx::readFile(found.file);
        const auto encoded = bytes ? std::as_bytes(std::span(*bytes)) : std::span<const std::byte>();
        entry->second = bytes ? Yx::ImageIO::loadImage(encoded) : nullptr;
        if (!entry->second)
            fault = bytes ? Yx::ImageIO::whyNoPicture(encoded) : "cannot be read";
    }
    if (!entry->second) {
        m_shortfallOfTexture[key] = m_shortfalls.size();
        m_shortfalls.push_back(
            {Shortfall::Kind::Texture, String(definition.textureName), String(fault), {String(material)}});
    }
    return entry->second;
}

void ObjMaterials::noteSource(Shortfall::Kind kind, const path& file)
{
    if (std::ranges::none_of(m_sources, [&](const Source& source) { return source.file == file; }))
        m_sources.push_back({kind, file});
}

ImportStatus ObjMaterials::status() const
{
    if (m_libraryMissing)
        return ImportStatus::MaterialMissing;
    return m_textureMissing ? ImportStatus::TextureMissing : ImportStatus::Complete;
}

} // namespace Trigon
