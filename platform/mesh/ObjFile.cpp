#include "mesh/ObjFile.h"

#include "mesh/ObjLines.h"
#include "mesh/ObjNumbers.h"
#include "storage/Files.h"

#include <array>
#include <cmath>
#include <map>
#include <ranges>
#include <set>
#include <span>
#include <tiny_obj_loader.h>

namespace Trigon {
namespace {

/// Far beyond any map, and still safe to square as a float.
constexpr double MaxCoordinate = 1e18;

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

bool isFinite(const TexCoord& coordinate)
{
    return std::isfinite(coordinate.x) && std::isfinite(coordinate.y);
}

/// A word of a statement as a message shows it, which is not the whole of a long one.
std::string shown(std::string_view word)
{
    constexpr size_t Longest = 40;
    return std::string(word.substr(0, Longest)) + (word.size() > Longest ? "..." : "");
}

/// Collects what the parser reports. Its own containers are not used: they cut a polygon off at 255 corners, and its
/// triangulation fails on concave ones. Nor are its numbers, which it reads up to the first character that does not
/// fit, and its indices, which wrap: the statement's own words are read again.
class Collector : private tinyobj::MaterialReader {
public:
    explicit Collector(std::string text) : m_lines(std::move(text)) {}

    ObjFile run()
    {
        using tinyobj::index_t;
        tinyobj::callback_t on;
        on.vertex_cb = [](void* self, double, double, double, double) { of(self).addVertex(); };
        on.texcoord_cb = [](void* self, double, double, double) { of(self).addTexCoord(); };
        on.normal_cb = [](void* self, double, double, double) { of(self).addNormal(); };
        on.index_cb = [](void* self, index_t*, int) { of(self).addPolygon(); };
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

    /// The numbers of the statement, at least `count`: those that it leaves out are 0. `what` names one for the user.
    std::vector<double> numbers(size_t count, const char* what) const
    {
        std::vector<double> values;
        for (const std::string_view word : wordsOf(m_lines.arguments())) {
            const NumberRead read = readNumber(word, values.emplace_back());
            if (read == NumberRead::NotANumber)
                fail(Yx::notANumber(word));
            if (read == NumberRead::OutOfRange)
                fail(std::string(what) + " is out of range");
        }
        values.resize(std::max(values.size(), count));
        return values;
    }

    void addVertex()
    {
        const std::vector<double> values = numbers(3, "a coordinate");
        const Position position(values[0], values[1], values[2]);
        if (!position.isFinite())
            m_withoutPlace.push_back(uint32_t(m_file.positions.size()));
        else if (!(position.length() < MaxCoordinate))
            fail("a coordinate is out of range");
        // Colours count only when every vertex has one; a weight alone is no colour.
        if (m_file.colors.size() == m_file.positions.size() && values.size() >= 6) {
            const Vec3f color{float(values[3]), float(values[4]), float(values[5])};
            if (color.isFinite())
                m_file.colors.push_back(color);
        }
        m_file.positions.push_back(position);
    }

    void addTexCoord()
    {
        const std::vector<double> values = numbers(2, "a texture coordinate");
        m_file.texCoords.emplace_back(values[0], values[1]);
    }

    void addNormal()
    {
        const std::vector<double> values = numbers(3, "a normal");
        m_file.normals.emplace_back(Position(values[0], values[1], values[2]).normalized());
    }

    /// The vertex, texture coordinate and normal that a word such as "1", "1/2", "1/2/3" or "1//3" names, each
    /// counted from 1 or back from -1, or 0 for none.
    std::array<int64_t, 3> indicesOf(std::string_view corner) const
    {
        // Beyond this the place of an element would not fit the 32 bits of a corner.
        constexpr int64_t Largest = ObjFile::None - 1;
        static constexpr std::array<const char*, 3> Names{"vertex", "texture coordinate", "normal"};
        std::array<int64_t, 3> indices{};
        size_t part = 0;
        for (const auto piece : corner | std::views::split('/')) {
            const std::string_view text(piece.begin(), piece.end());
            if (part == indices.size())
                fail(Yx::quotedWord(corner) + " is not a corner of a face");
            if (!text.empty()) {
                const NumberRead read = readInteger(text, indices[part]);
                if (read == NumberRead::NotANumber)
                    fail(Yx::quotedWord(corner) + " is not a corner of a face");
                // Compared on both sides, as the lowest integer has no magnitude of its own type.
                if (read == NumberRead::OutOfRange || indices[part] > Largest || indices[part] < -Largest)
                    fail(std::string("a face names ") + Names[part] + " " + shown(text) + ", which is out of range");
            }
            ++part;
        }
        return indices;
    }

    /// A file counts from 1, or back from the latest of `count` elements; 0 names none.
    uint32_t resolve(int64_t index, size_t count) const
    {
        if (index < 0 && size_t(-index) > count)
            fail("a face refers to something before the start of the file");
        return index == 0 ? ObjFile::None : uint32_t(index > 0 ? index - 1 : int64_t(count) + index);
    }

    void addPolygon()
    {
        const std::vector<std::string_view> words = wordsOf(m_lines.arguments());
        std::vector<std::array<int64_t, 3>> corners;
        for (const std::string_view word : words) {
            corners.push_back(indicesOf(word));
            if (corners.back()[0] == 0)
                fail("a corner of a face has no vertex");
        }
        if (corners.size() < 3)
            return;
        ObjFile::Part& part = currentPart();
        for (const auto& [vertex, texCoord, normal] : corners) {
            const ObjFile::Corner corner{resolve(vertex, m_file.positions.size()),
                                         resolve(texCoord, m_file.texCoords.size()),
                                         resolve(normal, m_file.normals.size())};
            noteFarthest(Kind::Vertex, corner.vertex);
            noteFarthest(Kind::TexCoord, corner.texCoord);
            noteFarthest(Kind::Normal, corner.normal);
            part.corners.push_back(corner);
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

    enum class Kind { Vertex, TexCoord, Normal };

    /// The highest index of its kind that a face names, and the line that named it first.
    struct Farthest {
        uint32_t index = ObjFile::None;
        size_t line = 0;      ///< Where the farthest index stands.
        size_t firstLine = 0; ///< Where the first face names one at all.
    };

    void noteFarthest(Kind kind, uint32_t index)
    {
        Farthest& farthest = m_farthest[size_t(kind)];
        if (index == ObjFile::None)
            return;
        if (farthest.firstLine == 0)
            farthest.firstLine = m_lines.lineNumber();
        if (farthest.index == ObjFile::None || index > farthest.index)
            farthest.index = index, farthest.line = m_lines.lineNumber();
    }

    /// Only now, since a face may name what comes after it.
    void checkIndices()
    {
        const auto check = [this](Kind kind, size_t count, const char* what) {
            const Farthest& farthest = m_farthest[size_t(kind)];
            if (farthest.index != ObjFile::None && farthest.index >= count)
                throw ObjError("line " + std::to_string(farthest.line) + ": a face names " + what + " " +
                               std::to_string(farthest.index + 1) + " of " + std::to_string(count));
        };
        check(Kind::Vertex, m_file.positions.size(), "vertex");
        // Some programs write all three indices even when they write only positions: such faces are read without
        // what the file does not have, and the user hears of it.
        if (!m_file.texCoords.empty())
            check(Kind::TexCoord, m_file.texCoords.size(), "texture coordinate");
        else if (m_farthest[size_t(Kind::TexCoord)].index != ObjFile::None)
            m_file.namedWithoutTexCoords = m_farthest[size_t(Kind::TexCoord)].firstLine;
        if (!m_file.normals.empty())
            check(Kind::Normal, m_file.normals.size(), "normal");
        else if (m_farthest[size_t(Kind::Normal)].index != ObjFile::None)
            m_file.namedWithoutNormals = m_farthest[size_t(Kind::Normal)].firstLine;
        for (ObjFile::Part& part : m_file.parts) {
            for (ObjFile::Corner& corner : part.corners) {
                if (m_file.texCoords.empty())
                    corner.texCoord = ObjFile::None;
                if (m_file.normals.empty())
                    corner.normal = ObjFile::None;
                // One written as no number or as infinite is none, as a vertex would have no place.
                if (corner.texCoord != ObjFile::None && !isFinite(m_file.texCoords[corner.texCoord]))
                    corner.texCoord = ObjFile::None;
                if (corner.normal != ObjFile::None && !m_file.normals[corner.normal].isFinite())
                    corner.normal = ObjFile::None;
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
    std::array<Farthest, 3> m_farthest{};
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
