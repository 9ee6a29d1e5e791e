#include "mesh/ObjFile.h"

#include "mesh/ObjLines.h"
#include "storage/Files.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <span>
#include <tiny_obj_loader.h>

namespace Trigon {
namespace {

/// Far beyond any map, and still safe to square as a float.
constexpr double MaxCoordinate = 1e18;

/// The three numbers that follow a vertex's position.
std::optional<Vec3f> colorIn(std::string_view arguments)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    if (std::ranges::count_if(arguments, isBlank) < 5)
        return {};
    const auto words = wordsOf(arguments);
    if (words.size() < 6)
        return {};

    Vec3f color;
    for (size_t channel = 0; channel < 3; ++channel) {
        const std::string_view word = words[3 + channel];
        if (std::from_chars(word.begin(), word.end(), color[channel]).ec != std::errc())
            return {};
    }
    return color.isFinite() ? std::optional(color) : std::nullopt;
}

/// Whether any statement of the text is one of an OBJ file. Text without statements is an OBJ file without faces.
bool holdsObjStatements(std::string_view text)
{
    static const std::set<std::string_view> keywords{
        "v",      "vt",     "vn",     "vp",  "f",    "l",     "p",    "g",    "o",   "s",    "mg",
        "usemtl", "mtllib", "cstype", "deg", "curv", "curv2", "surf", "parm", "end", "bmat", "step"};
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    bool anyStatement = false;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        anyStatement = true;
        if (keywords.contains(wordsOf(line).front()))
            return true;
    }
    return !anyStatement;
}

/// Whether the three numbers of a vertex's position are finite: "nan" and "inf" are not.
bool hasFinitePosition(std::string_view arguments)
{
    const auto words = wordsOf(arguments);
    for (size_t axis = 0; axis < 3 && axis < words.size(); ++axis) {
        double value = 0;
        const std::string_view word = words[axis];
        const char* begin = word.data() + (word.starts_with('+') ? 1 : 0);
        if (std::from_chars(begin, word.data() + word.size(), value).ec == std::errc() && !std::isfinite(value))
            return false;
    }
    return true;
}

/// Collects what the parser reports. Its own containers are not used: they cut a polygon off at 255 corners, and its
/// triangulation fails on concave ones.
class Collector : private tinyobj::MaterialReader {
public:
    explicit Collector(std::string text) : m_lines(std::move(text)) {}

    ObjFile run()
    {
        using tinyobj::index_t;
        tinyobj::callback_t on;
        on.vertex_cb = [](void* self, double x, double y, double z, double) { of(self).addVertex({x, y, z}); };
        on.texcoord_cb = [](void* self, double u, double v, double) { of(self).m_file.texCoords.emplace_back(u, v); };
        on.normal_cb = [](void* self, double x, double y, double z) {
            of(self).m_file.normals.emplace_back(Position(x, y, z).normalized());
        };
        on.index_cb = [](void* self, index_t* corners, int count) { of(self).addPolygon({corners, size_t(count)}); };
        on.usemtl_cb = [](void* self, const char*, int) { of(self).switchTo(of(self).m_material); };
        on.group_cb = [](void* self, const char**, int) { of(self).switchTo(of(self).m_group); };
        on.object_cb = [](void* self, const char*) {
            of(self).m_group.clear();
            of(self).switchTo(of(self).m_object);
        };

        std::istream stream(&m_lines);
        stream.exceptions(std::ios::badbit);
        tinyobj::LoadObjWithCallback(stream, on, this, this);
        checkIndices();
        dropFacesWithoutPlace();
        finishColors();
        return std::move(m_file);
    }

private:
    static Collector& of(void* self) { return *static_cast<Collector*>(self); }

    /// Only notes the statement. The name that the parser passes has lost its blanks and backslashes.
    bool operator()(const std::string&, std::vector<tinyobj::material_t>*, std::map<std::string, int>*, std::string*,
                    std::string*) override
    {
        if (std::ranges::count(m_file.libraries, m_lines.arguments()) == 0)
            m_file.libraries.emplace_back(m_lines.arguments());
        return false;
    }

    [[noreturn]] void fail(const std::string& reason) const
    {
        throw ObjError("line " + std::to_string(m_lines.lineNumber()) + ": " + reason);
    }

    void switchTo(std::string& name)
    {
        name = m_lines.arguments();
        m_part = nullptr;
    }

    void addVertex(const Position& position)
    {
        // The parser reads "nan" and "inf" as 0, which would put such a vertex where it never was.
        if (!hasFinitePosition(m_lines.arguments()))
            m_withoutPlace.push_back(uint32_t(m_file.positions.size()));
        else if (!(position.length() < MaxCoordinate))
            fail("a coordinate is out of range");
        // Colours count only when every vertex has one.
        if (m_file.colors.size() == m_file.positions.size()) {
            if (const auto color = colorIn(m_lines.arguments()))
                m_file.colors.push_back(*color);
        }
        m_file.positions.push_back(position);
    }

    /// A file counts from 1, or back from the latest of `count` elements. 0 is what the parser makes of no number.
    uint32_t resolve(int index, size_t count) const
    {
        if (index < 0 && size_t(-int64_t(index)) > count)
            fail("a face refers to something before the start of the file");
        return index == 0 ? ObjFile::None : uint32_t(index > 0 ? index - 1 : int64_t(count) + index);
    }

    void addPolygon(std::span<const tinyobj::index_t> corners)
    {
        if (std::ranges::count(corners, 0, &tinyobj::index_t::vertex_index) > 0)
            fail("a corner of a face has no vertex");
        if (corners.size() < 3)
            return;
        ObjFile::Part& part = currentPart();
        for (const tinyobj::index_t& corner : corners) {
            part.corners.push_back({resolve(corner.vertex_index, m_file.positions.size()),
                                    resolve(corner.texcoord_index, m_file.texCoords.size()),
                                    resolve(corner.normal_index, m_file.normals.size())});
        }
        part.polygonSizes.push_back(uint32_t(corners.size()));
    }

    ObjFile::Part& currentPart()
    {
        if (!m_part) {
            const auto [entry, isNew] = m_partPlaces.try_emplace({m_object, m_group, m_material}, m_file.parts.size());
            if (isNew)
                m_file.parts.push_back({m_group.empty() ? m_object : m_group, m_material});
            m_part = &m_file.parts[entry->second];
        }
        return *m_part;
    }

    /// Only now, since a face may name what comes after it.
    void checkIndices()
    {
        const auto check = [](uint32_t index, size_t count, const char* what) {
            if (index != ObjFile::None && index >= count)
                throw ObjError(std::string("a face names ") + what + " " + std::to_string(index + 1) + " of " +
                               std::to_string(count));
        };
        for (ObjFile::Part& part : m_file.parts) {
            for (ObjFile::Corner& corner : part.corners) {
                // Some programs write all three indices even when they write only positions.
                if (m_file.texCoords.empty())
                    corner.texCoord = ObjFile::None;
                if (m_file.normals.empty())
                    corner.normal = ObjFile::None;
                check(corner.vertex, m_file.positions.size(), "vertex");
                check(corner.texCoord, m_file.texCoords.size(), "texture coordinate");
                check(corner.normal, m_file.normals.size(), "normal");
            }
        }
    }

    /// Faces that name a vertex without a place are left out whole.
    void dropFacesWithoutPlace()
    {
        if (m_withoutPlace.empty())
            return;
        std::vector<bool> placeless(m_file.positions.size());
        for (const uint32_t vertex : m_withoutPlace)
            placeless[vertex] = true;
        for (ObjFile::Part& part : m_file.parts) {
            std::vector<ObjFile::Corner> corners;
            std::vector<uint32_t> sizes;
            std::span<const ObjFile::Corner> rest = part.corners;
            for (const uint32_t size : part.polygonSizes) {
                const auto polygon = rest.first(size);
                rest = rest.subspan(size);
                if (std::ranges::any_of(polygon, [&](const ObjFile::Corner& c) { return placeless[c.vertex]; })) {
                    ++m_file.facesLeftOut;
                    continue;
                }
                corners.insert(corners.end(), polygon.begin(), polygon.end());
                sizes.push_back(size);
            }
            part.corners = std::move(corners);
            part.polygonSizes = std::move(sizes);
        }
        m_file.vertexesWithoutPlace = m_withoutPlace.size();
    }

    void finishColors()
    {
        std::vector<Vec3f>& colors = m_file.colors;
        if (colors.size() != m_file.positions.size())
            colors.clear();
        const bool areBytes = std::ranges::any_of(colors, [](const Vec3f& c) {
            return std::max({c.x, c.y, c.z}) >= 2;
        });
        for (Vec3f& color : colors)
            color = componentMin(componentMax(areBytes ? color / 255 : color, {}), {1, 1, 1});
    }

    ObjLines m_lines;
    ObjFile m_file;
    std::string m_object, m_group, m_material;
    std::map<std::array<std::string, 3>, size_t> m_partPlaces;
    ObjFile::Part* m_part = nullptr; ///< For those three names; null until a face needs it.
    std::vector<uint32_t> m_withoutPlace;
};

} // namespace

ObjFile ObjFile::read(const std::filesystem::path& file)
{
    auto text = Yx::readFile(file);
    if (!text)
        throw ObjError("it cannot be read");
    // Some writers pad their files with zeros.
    text->erase(text->find_last_not_of('\0') + 1);
    if (text->find('\0') != std::string::npos)
        throw ObjError(Yx::notAFileOf("OBJ") + ": it is not ASCII or UTF-8 text");
    if (!holdsObjStatements(*text))
        throw ObjError(Yx::notAFileOf("OBJ"));
    return Collector(std::move(*text)).run();
}

} // namespace Trigon
