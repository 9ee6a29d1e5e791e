/*
 * Turns a PLY file into triangle meshes by reading its body strictly from front to back. The
 * header gives the order of elements and properties, and one reader hands out the values in that
 * order as doubles, whatever their encoding. Even unwanted values must be read, since the position
 * of the next one depends on them. Faces go to the latest mesh and are checked against its
 * vertices, so those must come first. A value that cannot be read ends the whole import with an
 * exception.
 */
#include "mesh/PlyMeshes.h"

#include "points/PointSource.h"
#include "points/ply/PlyHeader.h"
#include "storage/Files.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace TrigonInternal {
namespace {

using namespace Yx::Ply;

/// Reads the values of the body one by one, in the file's own encoding.
class BodyReader {
public:
    BodyReader(std::vector<char> body, Format format) : m_body(std::move(body)), m_format(format) {}

    double next(Type type)
    {
        // Text has no fixed width, so the declared type is not used here: "3.7" under an integer
        // type comes back as 3.7.
        if (m_format == Format::Ascii)
            return nextWord();
        const size_t size = sizeOf(type);
        if (m_at + size > m_body.size())
            throw std::runtime_error("the file ends early");
        std::array<char, 8> raw{};
        std::memcpy(raw.data(), m_body.data() + m_at, size);
        m_at += size;
        // Only the bytes that were read are turned round, so the value stays at the front, where
        // decode looks for it. On a little-endian machine the big-endian Int16 bytes 01 02 become
        // 02 01, which is 258.
        if ((m_format == Format::BigEndian) != (std::endian::native == std::endian::big))
            std::reverse(raw.begin(), raw.begin() + size);
        return decode(type, raw.data());
    }

    /// What follows the values read so far, from the line after that of the last value in an ASCII file, whose
    /// rest belongs to its record.
    std::string leftOver(const Header& header) const
    {
        size_t at = m_at;
        if (m_format == Format::Ascii) {
            // If the last record is "3 0 1 2 9" and 2 was the last value read, the 9 is passed
            // over. Without a further line end the position becomes the end of the body, and
            // nothing is left to tell.
            const auto lineEnd = std::find(m_body.begin() + ptrdiff_t(at), m_body.end(), '\n');
            at = size_t(lineEnd - m_body.begin()) + (lineEnd != m_body.end());
        }
        const uint64_t line =
            header.lines + 1 + uint64_t(std::count(m_body.begin(), m_body.begin() + ptrdiff_t(at), '\n'));
        LeftOver leftOver(m_format, header.bytes + at, line);
        leftOver.add(std::string_view(m_body.data() + at, m_body.size() - at));
        return leftOver.told();
    }

private:
    static double decode(Type type, const char* raw)
    {
        // The argument serves only to name the type. Copying the bytes needs no alignment, and a
        // double holds every 32-bit integer and float exactly.
        const auto as = [raw]<class T>(T) {
            T value;
            std::memcpy(&value, raw, sizeof value);
            return double(value);
        };
        switch (type) {
        case Type::Int8: return as(int8_t());
        case Type::UInt8: return as(uint8_t());
        case Type::Int16: return as(int16_t());
        case Type::UInt16: return as(uint16_t());
        case Type::Int32: return as(int32_t());
        case Type::UInt32: return as(uint32_t());
        case Type::Float: return as(float());
        case Type::Double: return as(double());
        }
        return 0;
    }

    double nextWord()
    {
        const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
        // from_chars does not skip leading space itself, and line ends count as space, so a record
        // may run over several lines.
        while (m_at < m_body.size() && isSpace(m_body[m_at]))
            ++m_at;
        const char* first = m_body.data() + m_at;
        const char* const end = m_body.data() + m_body.size();
        double value = 0;
        const auto [last, error] = std::from_chars(first, end, value);
        // A number beyond the range of a double fails here too, and so does the end of the body,
        // where no character is left.
        if (error != std::errc() || last == first)
            throw std::runtime_error(Yx::notANumber(std::string_view(first, std::find_if(first, end, isSpace))));
        // The position stays directly behind the number: of "1,5" the 1 is returned, and the next
        // call fails at the comma.
        m_at = size_t(last - m_body.data());
        return value;
    }

    std::vector<char> m_body;
    Format m_format;
    // Offset of the next unread byte; it only grows and never passes the end of the body.
    size_t m_at = 0;
};

void readVertices(const Element& element, BodyReader& body, Trigon::Mesh& mesh)
{
    mesh.vertices.resize(element.count);
    for (Trigon::Vertex& vertex : mesh.vertices) {
        for (const Property& property : element.properties) {
            // The length of a list can differ from vertex to vertex, so its count must be read to
            // know how many entries to drop.
            if (property.countType) {
                const auto count = size_t(body.next(*property.countType));
                for (size_t i = 0; i < count; ++i)
                    body.next(property.type);
                continue;
            }
            const double value = body.next(property.type);
            const std::string& name = property.name;
            // The letters x, y and z give the indices 0, 1 and 2. A value under a name not listed
            // here has been read and is ignored.
            if (name == "x" || name == "y" || name == "z")
                vertex.position[name[0] - 'x'] = value;
            else if (name == "red")
                vertex.color.r = uint8_t(value);
            else if (name == "green")
                vertex.color.g = uint8_t(value);
            else if (name == "blue")
                vertex.color.b = uint8_t(value);
        }
        // Checked once the whole record is read, as the coordinates may come in any order. Both
        // "nan" in text and binary floats can give such values.
        if (!std::isfinite(vertex.position.x) || !std::isfinite(vertex.position.y) || !std::isfinite(vertex.position.z))
            throw std::runtime_error("a vertex lies nowhere");
    }
}

void readFaces(const Element& element, BodyReader& body, Trigon::Mesh& mesh)
{
    for (uint64_t face = 0; face < element.count; ++face) {
        for (const Property& property : element.properties) {
            const size_t count = property.countType ? size_t(body.next(*property.countType)) : 1;
            std::vector<uint32_t> corners;
            for (size_t i = 0; i < count; ++i) {
                const double index = body.next(property.type);
                if (index < 0 || index >= double(mesh.vertices.size()))
                    throw std::runtime_error("a face names a vertex that does not exist");
                corners.push_back(uint32_t(index));
            }
            if (property.name != "vertex_indices" && property.name != "vertex_index")
                continue;
            // Corners 0 to 4 give the triangles 0 1 2, 0 2 3 and 0 3 4; fewer than three corners
            // give none.
            for (size_t k = 2; k < corners.size(); ++k)
                mesh.faces.push_back({corners[0], corners[k - 1], corners[k]});
        }
    }
}

} // namespace

PlyMeshes readPlyMeshes(const std::filesystem::path& file)
{
    try {
        const auto opened = Yx::BinaryFile::openForReading(file);
        const Header header = Header::read(opened);
        std::vector<char> body(opened.size() - header.bytes);
        opened.read(header.bytes, std::as_writable_bytes(std::span(body)));
        BodyReader reader(std::move(body), header.format);

        std::vector<Trigon::Mesh> meshes;
        for (const Element& element : header.elements) {
            if (element.name == "vertex") {
                meshes.emplace_back();
                readVertices(element, reader, meshes.back());
            } else if (element.name == "face") {
                if (meshes.empty())
                    throw std::runtime_error("faces come before their vertices");
                readFaces(element, reader, meshes.back());
            } else {
                for (uint64_t record = 0; record < element.count; ++record) {
                    for (const Property& property : element.properties) {
                        const size_t count = property.countType ? size_t(reader.next(*property.countType)) : 1;
                        for (size_t i = 0; i < count; ++i)
                            reader.next(property.type);
                    }
                }
            }
        }
        // The rest is measured from the reader's position, so it may be asked for only after the
        // last element.
        return {std::move(meshes), reader.leftOver(header)};
    } catch (const Yx::PointDataError& error) {
        // The header reader's own error belongs to the point files; here it is one of the mesh file.
        throw std::runtime_error(error.what());
    }
}

} // namespace TrigonInternal
