#include "VRML/VRMLGeometries.h"

#include "Renderer3D/_3BufferManager.h"
#include "VRML/VRMLCreaseSums.h"
#include "geometry/EarCutTriangulation.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <numbers>
#include <optional>
#include <span>
#include <unordered_map>

namespace Yx3d {
namespace {

constexpr int Unset = -1;

/// One corner of a face: its coordinate. A set has three corners or more for each of its triangles, so the rest is
/// kept apart: its normal, colour and texture indices in lists that stay empty for a kind that the set does not give,
/// its place in coordIndex with its face, and its vertex number in the index buffer.
struct Corner {
    int coordinate = Unset;
};

/// A corner's index in such a list; Unset where the list is empty.
int indexIn(const std::vector<int>& list, uint32_t corner)
{
    return list.empty() ? Unset : list[corner];
}

/// A face of the set: its corners in the list of all corners, and where its values stand in coordIndex, separators
/// counted.
struct Face {
    uint32_t first = 0, count = 0;
    uint32_t position = 0;
    Vec3f normal{};
};

/// Three corners of the list of all corners, and the face they were cut from. The triangles of one face share the
/// records of its corners.
struct Triangle {
    std::array<uint32_t, 3> corners;
    uint32_t face;
};

/// Whether the triangles cut from one face cover any area. A triangle covers none when it stands out of the line of its
/// corners by no more than the rounding of float coordinates at the face's own size: when twice its area is at most
/// 2^-20 of the square of the face's longest side, which for a face of one triangle is a height of at most 2^-20 of
/// its longest side. The measure is the face's own, so a small face counts as much as a large one; and corners that a
/// file writes on one line, such as 0.1 0.3, 0.2 0.6 and 0.3 0.9, stay on it whatever rounding made of them. A face
/// with a corner that is not finite covers none either.
class FaceArea {
public:
    void add(const Vec3f& a, const Vec3f& b, const Vec3f& c)
    {
        const Vec3d<double> first(a), ab = Vec3d<double>(b) - first, ac = Vec3d<double>(c) - first, bc = ac - ab;
        const double longest = std::max({ab.squaredLength(), ac.squaredLength(), bc.squaredLength()});
        m_finite = m_finite && std::isfinite(longest);
        m_longest = std::max(m_longest, longest);
        m_twiceArea = std::max(m_twiceArea, ab.cross(ac).squaredLength());
    }

    bool covered() const { return m_finite && m_twiceArea > Flat * Flat * m_longest * m_longest; }

private:
    static constexpr double Flat = 0x1p-20;

    bool m_finite = true;
    /// Both squared.
    double m_longest = 0, m_twiceArea = 0;
};

/// A normal of unit length; one of no length becomes x.
Vec3f normalised(const Vec3f& normal)
{
    const float squared = normal.dot(normal);
    if (squared < 0.001f && std::round(squared * 1e16f) == 0)
        return {1, 0, 0};
    return normal / std::sqrt(squared);
}

/// Finds, among the corners of one coordinate, the first one that looks like another: its vertex number.
class VertexKeys {
public:
    using Key = std::array<int64_t, 4>;

    void startCoordinate(size_t corners)
    {
        m_few.clear();
        // Clearing would go over all the buckets of the largest coordinate so far, for every coordinate.
        if (m_isMany)
            m_many = {};
        m_isMany = corners > Few;
        if (m_isMany)
            m_many.reserve(corners);
    }

    /// The number of the first corner of this key, or `next` when it is the first.
    int numberOf(const Key& key, int next)
    {
        if (m_isMany)
            return m_many.try_emplace(key, next).first->second;
        for (const auto& [seen, number] : m_few)
            if (seen == key)
                return number;
        m_few.emplace_back(key, next);
        return next;
    }

private:
    static constexpr size_t Few = 16;

    struct Hash {
        size_t operator()(const Key& key) const
        {
            uint64_t hash = 0x9e3779b97f4a7c15u;
            for (const int64_t part : key) {
                hash ^= uint64_t(part) + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
                hash *= 0xbf58476d1ce4e5b9u;
            }
            return size_t(hash ^ (hash >> 31));
        }
    };

    bool m_isMany = false;
    std::vector<std::pair<Key, int>> m_few;
    std::unordered_map<Key, int, Hash> m_many;
};

} // namespace

/// Makes the triangle geometry of one IndexedFaceSet.
class VRMLIndexedFaceSetTranslator2 {
public:
    explicit VRMLIndexedFaceSetTranslator2(const VRMLIndexedFaceSet& node) : m_node(node) {}

    /// Null when the set cannot be made; `failure` then says why.
    SmartPtr<_3Geometry> translate();
    const VRMLFailure& failure() const { return m_failure; }
    std::vector<Vec3f> takeNormals() { return std::move(m_normals); }
    /// Faces whose corners give no triangle with area: too few, on one line, or a polygon that cannot be cut.
    int facesLeftOut() const { return m_facesLeftOut; }

private:
    using Set = VRMLIndexedFaceSet;

    template <class T>
    const T& value(const Yx::AttrDefinition<T>& key) const
    {
        return m_node.attr(key).getValue();
    }

    bool splitFaces(const std::vector<int>& coordIndex);
    /// For normals and colours. The largest index given, or Unset when the kind is left out.
    int assignIndices(const std::vector<int>& list, bool perVertex, std::vector<int>& indices);
    int assignTextureIndices(const std::vector<int>& list);
    /// False when a corner's index cannot name anything.
    bool assignAllIndices(bool colorNode);
    void computeFaceNormals(const std::vector<Vec3f>& points);
    void triangulate(const std::vector<Vec3f>& points);
    void buildAdjacency(size_t numPoints);
    bool numberVertices();
    /// Frees the faces and the adjacency before the buffers are made.
    void forgetWhatNumberingNeeded();
    /// Why the normals, texture coordinates or colours that the corners name are not all there; empty when they are.
    VRMLFailure missingValues() const;
    bool fillBuffers(const std::vector<Vec3f>& points);
    SmartPtr<_3Geometry> fails(VRMLFailure why)
    {
        m_failure = std::move(why);
        return nullptr;
    }

    std::span<Corner> cornersOf(const Face& face) { return {m_corners.data() + face.first, face.count}; }
    /// In coordIndex, of the face's corner `k`.
    size_t positionOf(const Face& face, size_t k) const { return face.position + (m_ccw ? k : face.count - 1 - k); }
    Corner& cornerOf(const Triangle& triangle, size_t k) { return m_corners[triangle.corners[k]]; }

    const VRMLIndexedFaceSet& m_node;
    std::vector<Corner> m_corners;
    /// For each corner; empty for a kind that the set does not give.
    std::vector<int> m_normalOf, m_colorOf, m_textureOf;
    std::vector<Face> m_faces;
    std::vector<Triangle> m_triangles;
    bool m_ccw = true;
    bool m_hasNormals = false, m_hasColors = false, m_hasTexCoords = false, m_generateNormals = false;
    float m_creaseAngle = 0;
    int m_largestNormal = Unset, m_largestColor = Unset, m_largestTexture = Unset, m_largestCoordinate = 0;
    /// For each coordinate, the (triangle, corner) pairs that use it, in triangle order: those of coordinate c start at
    /// `m_usersStart[c]` in `m_users`. Each is 3 t + k for corner k of triangle t, its place in the index buffer.
    std::vector<uint32_t> m_usersStart;
    std::vector<uint32_t> m_users;
    /// In blocks, which grow without copies and without room to spare, while the faces are still kept.
    std::deque<Vec3f> m_vertexNormals;
    std::vector<Vec3f> m_normals;
    SmartPtr<_3BufferItem> m_indices, m_vertices, m_colors, m_texCoords;
    int m_vertexCount = 0;
    int m_facesLeftOut = 0;
    VRMLFailure m_failure;
};

bool VRMLIndexedFaceSetTranslator2::splitFaces(const std::vector<int>& coordIndex)
{
    const bool ccw = m_ccw = value(Set::Ccw);
    const auto separators = size_t(std::ranges::count(coordIndex, -1));
    m_corners.reserve(coordIndex.size() - separators);
    m_faces.reserve(separators + 1);
    m_faces.emplace_back();
    size_t faceStart = 0;
    const auto closeFace = [&](size_t end) {
        if (!ccw) {
            for (size_t i = end; i-- > faceStart;)
                m_corners.push_back({.coordinate = coordIndex[i]});
        }
        m_faces.back().count = uint32_t(m_corners.size() - m_faces.back().first);
    };
    for (size_t i = 0; i < coordIndex.size(); ++i) {
        const int value = coordIndex[i];
        if (value < -1)
            return false;
        if (value == -1) {
            closeFace(i);
            faceStart = i + 1;
            if (i + 1 < coordIndex.size())
                m_faces.push_back({.first = uint32_t(m_corners.size()), .position = uint32_t(i + 1)});
            continue;
        }
        m_largestCoordinate = std::max(m_largestCoordinate, value);
        if (ccw)
            m_corners.push_back({.coordinate = value});
    }
    if (coordIndex.empty() || coordIndex.back() != -1)
        closeFace(coordIndex.size());
    return true;
}

int VRMLIndexedFaceSetTranslator2::assignIndices(const std::vector<int>& list, bool perVertex,
                                                 std::vector<int>& indices)
{
    const size_t expected = perVertex ? value(Set::CoordIndex).size() : m_faces.size();
    if (!list.empty() && (perVertex ? list.size() != expected : list.size() < expected))
        return Unset;
    indices.assign(m_corners.size(), Unset);
    int largest = Unset;
    for (size_t f = 0; f < m_faces.size(); ++f) {
        const Face& face = m_faces[f];
        for (size_t k = 0; k < face.count; ++k) {
            const int given = list.empty() ? (perVertex ? m_corners[face.first + k].coordinate : int(f))
                                           : list[perVertex ? positionOf(face, k) : f];
            indices[face.first + k] = given;
            largest = std::max(largest, given);
        }
    }
    return largest;
}

int VRMLIndexedFaceSetTranslator2::assignTextureIndices(const std::vector<int>& list)
{
    if (!list.empty() && list.size() != value(Set::CoordIndex).size())
        return Unset;
    m_textureOf.assign(m_corners.size(), Unset);
    int largest = Unset;
    for (const Face& face : m_faces) {
        for (size_t k = 0; k < face.count; ++k) {
            const int given = list.empty() ? m_corners[face.first + k].coordinate : list[positionOf(face, k)];
            m_textureOf[face.first + k] = given;
            largest = std::max(largest, given);
        }
    }
    return largest;
}

void VRMLIndexedFaceSetTranslator2::computeFaceNormals(const std::vector<Vec3f>& points)
{
    for (Face& face : m_faces) {
        Vec3f sum{};
        const auto corners = cornersOf(face);
        for (size_t k = 2; k < corners.size(); ++k) {
            const Vec3f origin = points[size_t(corners[0].coordinate)];
            sum += (points[size_t(corners[k - 1].coordinate)] - origin)
                       .cross(points[size_t(corners[k].coordinate)] - origin);
        }
        face.normal = corners.size() < 3 ? Vec3f() : normalised(sum);
    }
}

void VRMLIndexedFaceSetTranslator2::triangulate(const std::vector<Vec3f>& points)
{
    // Each face keeps its first triangle in its place; the others follow all the faces, in the order of their faces.
    // Vertices are numbered in triangle order, so this order is what the index buffer shows, and what exports write.
    const bool convex = value(Set::Convex);
    std::vector<Triangle> further;
    m_triangles.reserve(m_faces.size());
    for (uint32_t f = 0; f < m_faces.size(); ++f) {
        const Face& face = m_faces[f];
        const uint32_t c = face.first;
        // Lines and points have no area; the indices of the lists have counted them already. Two separators in a row
        // make no face at all.
        if (face.count < 3) {
            m_facesLeftOut += face.count > 0;
            continue;
        }
        const auto at = [&](uint32_t corner) -> const Vec3f& { return points[size_t(m_corners[corner].coordinate)]; };
        FaceArea area;
        if (face.count == 3) {
            area.add(at(c), at(c + 1), at(c + 2));
            if (area.covered())
                m_triangles.push_back({{c, c + 1, c + 2}, f});
            else
                ++m_facesLeftOut;
            continue;
        }
        if (face.count == 4) {
            // Always across the first corner, whatever the shape of the quad. A quad of which one half covers area
            // keeps both, as a face with area keeps all its triangles.
            area.add(at(c), at(c + 1), at(c + 2));
            area.add(at(c), at(c + 2), at(c + 3));
            if (area.covered()) {
                further.push_back({{c, c + 2, c + 3}, f});
                m_triangles.push_back({{c, c + 1, c + 2}, f});
            } else {
                ++m_facesLeftOut;
            }
            continue;
        }
        std::vector<Vec3d<double>> polygon;
        polygon.reserve(face.count);
        for (const Corner& corner : cornersOf(face))
            polygon.emplace_back(points[size_t(corner.coordinate)]);
        const Yx::EarCutTriangulation cut(polygon, convex);
        const auto& indices = cut.getIndices();
        // One such face, a point or a line drawn as a polygon, costs only itself: the set's other faces stay. A cut
        // of a convex face is a fan, whatever its corners enclose.
        if (cut.succeeded() && indices.size() >= 3) {
            for (size_t i = 0; i + 2 < indices.size(); i += 3)
                area.add(at(c + indices[i]), at(c + indices[i + 1]), at(c + indices[i + 2]));
        }
        if (!area.covered()) {
            ++m_facesLeftOut;
            continue;
        }
        const auto triangle = [&](size_t first) -> Triangle {
            return {{c + indices[first], c + indices[first + 1], c + indices[first + 2]}, f};
        };
        for (size_t i = 3; i + 2 < indices.size(); i += 3)
            further.push_back(triangle(i));
        m_triangles.push_back(triangle(0));
    }
    m_triangles.insert(m_triangles.end(), further.begin(), further.end());
}

void VRMLIndexedFaceSetTranslator2::buildAdjacency(size_t numPoints)
{
    m_usersStart.assign(numPoints + 1, 0);
    for (const Triangle& triangle : m_triangles) {
        for (size_t k = 0; k < 3; ++k)
            ++m_usersStart[size_t(cornerOf(triangle, k).coordinate) + 1];
    }
    for (size_t c = 0; c < numPoints; ++c)
        m_usersStart[c + 1] += m_usersStart[c];
    std::vector<uint32_t> filled(m_usersStart.begin(), m_usersStart.end() - 1);
    m_users.resize(3 * m_triangles.size());
    for (size_t t = 0; t < m_triangles.size(); ++t) {
        for (uint8_t k = 0; k < 3; ++k)
            m_users[filled[size_t(cornerOf(m_triangles[t], k).coordinate)]++] = uint32_t(3 * t + k);
    }
}

bool VRMLIndexedFaceSetTranslator2::numberVertices()
{
    m_indices = _3BufferManager::the()->createUIntBuffer(3 * m_triangles.size());
    BufferWriter<uint32_t> indices(m_indices.get());
    if (!indices)
        return false;
    CreaseSums creases(m_creaseAngle);
    std::vector<Vec3f> faceNormals;
    std::vector<ExactSum> sums;
    VertexKeys keys;
    const auto userOf = [&](uint32_t entry) { return m_triangles[entry / 3].corners[entry % 3]; };
    // Every corner of a coordinate is numbered at once.
    std::vector<bool> numbered(m_usersStart.size() - 1);
    for (const Triangle& triangle : m_triangles) {
        for (size_t k = 0; k < 3; ++k) {
            const auto coordinate = size_t(cornerOf(triangle, k).coordinate);
            if (numbered[coordinate])
                continue;
            numbered[coordinate] = true;
            const std::span users(m_users.data() + m_usersStart[coordinate],
                                  m_usersStart[coordinate + 1] - m_usersStart[coordinate]);
            if (m_generateNormals) {
                faceNormals.clear();
                for (const auto& user : users)
                    faceNormals.push_back(m_faces[m_triangles[user / 3].face].normal);
                creases.sum(faceNormals, sums);
            }
            // Each corner takes the number of the first one before it that looks the same.
            keys.startCoordinate(users.size());
            for (size_t i = 0; i < users.size(); ++i) {
                const uint32_t corner = userOf(users[i]);
                const int texture = indexIn(m_textureOf, corner);
                const VertexKeys::Key key =
                    m_generateNormals
                        ? VertexKeys::Key{sums[i][0], sums[i][1], sums[i][2], texture}
                        : VertexKeys::Key{indexIn(m_normalOf, corner), indexIn(m_colorOf, corner), texture, 0};
                const int vertex = keys.numberOf(key, m_vertexCount);
                if (vertex == m_vertexCount) {
                    ++m_vertexCount;
                    if (m_generateNormals)
                        m_vertexNormals.push_back(normalised(toFloats(sums[i])));
                }
                indices[users[i]] = uint32_t(vertex);
            }
        }
    }
    return true;
}

void VRMLIndexedFaceSetTranslator2::forgetWhatNumberingNeeded()
{
    // Assigning braces would keep the room.
    std::exchange(m_faces, {});
    std::exchange(m_users, {});
    std::exchange(m_usersStart, {});
}

bool VRMLIndexedFaceSetTranslator2::fillBuffers(const std::vector<Vec3f>& points)
{
    const auto manager = _3BufferManager::the();
    const size_t count = size_t(m_vertexCount);
    const auto* normalNode = m_node.fieldNode<VRMLNormal>(Set::Normal);
    const auto* texNode = m_node.fieldNode<VRMLTexCoord>(Set::TexCoord);
    const auto* colorNode = m_node.fieldNode<VRMLColor>(Set::Color);
    const std::vector<Vec3f>* vectors = normalNode ? &normalNode->attr(VRMLNormal::Vector).getValue() : nullptr;
    const std::vector<Vec2f>* texPoints = texNode ? &texNode->attr(VRMLTexCoord::Point).getValue() : nullptr;
    const std::vector<Vec3f>* colors = colorNode ? &colorNode->attr(VRMLColor::Color).getValue() : nullptr;
    if (!missingValues().isEmpty())
        return false;

    if (m_generateNormals) {
        m_normals.assign(m_vertexNormals.begin(), m_vertexNormals.end());
        std::exchange(m_vertexNormals, {});
    } else if (m_hasNormals) {
        m_normals.resize(count);
    }
    m_vertices = manager->createVec3fBuffer(count);
    if (m_hasTexCoords)
        m_texCoords = manager->createVec2fBuffer(count);
    if (m_hasColors)
        m_colors = manager->createColor3ubBuffer(count);
    BufferWriter<Vec3f> vertices(m_vertices.get());
    BufferWriter<Vec2f> texCoords(m_texCoords.get());
    BufferWriter<Rgb8> colorBytes(m_colors.get());
    if (!vertices || (m_hasTexCoords && !texCoords) || (m_hasColors && !colorBytes))
        return false;

    const BufferReader<uint32_t> indices(m_indices.get());
    if (!indices)
        return false;
    std::vector<bool> written(count);
    for (size_t t = 0; t < m_triangles.size(); ++t) {
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t corner = m_triangles[t].corners[k];
            const auto v = size_t(indices[3 * t + k]);
            if (written[v])
                continue;
            written[v] = true;
            vertices[v] = points[size_t(m_corners[corner].coordinate)];
            if (m_hasNormals && !m_generateNormals)
                m_normals[v] = (*vectors)[size_t(m_normalOf[corner])];
            if (m_hasTexCoords)
                texCoords[v] = (*texPoints)[size_t(m_textureOf[corner])];
            if (m_hasColors)
                colorBytes[v] = colorBytesOf((*colors)[size_t(m_colorOf[corner])]);
        }
    }
    return true;
}

bool VRMLIndexedFaceSetTranslator2::assignAllIndices(bool colorNode)
{
    if (m_node.fieldNode<VRMLNormal>(Set::Normal)) {
        m_largestNormal = assignIndices(value(Set::NormalIndex), value(Set::NormalPerVertex), m_normalOf);
        m_hasNormals = m_largestNormal >= 0;
    }
    // A set with normals of its own is drawn lit, and its colours do not count.
    if (!m_hasNormals && colorNode) {
        m_largestColor = assignIndices(value(Set::ColorIndex), value(Set::ColorPerVertex), m_colorOf);
        m_hasColors = m_largestColor >= 0;
    }
    if (m_node.fieldNode<VRMLTexCoord>(Set::TexCoord)) {
        m_largestTexture = assignTextureIndices(value(Set::TexCoordIndex));
        m_hasTexCoords = m_largestTexture >= 0;
    }
    // Indices below zero where a corner's value should stand fall outside every list.
    const auto allGiven = [](bool has, const std::vector<int>& indices) {
        return !has || std::ranges::all_of(indices, [](int index) { return index >= 0; });
    };
    return allGiven(m_hasNormals, m_normalOf) && allGiven(m_hasColors, m_colorOf) &&
           allGiven(m_hasTexCoords, m_textureOf);
}

VRMLFailure VRMLIndexedFaceSetTranslator2::missingValues() const
{
    const auto beyond = [&](bool has, size_t count, int largest, const char* what, const char* indexField,
                            const std::vector<int>& indices) {
        if (!has || int(count) > largest)
            return VRMLFailure();
        // Without indices of their own, the corners name their values by coordIndex.
        return indexBeyond("a face", what, largest, m_node.getLargestLine(indices.empty() ? "coordIndex" : indexField),
                           count);
    };
    const auto* normals = m_node.fieldNode<VRMLNormal>(Set::Normal);
    const auto* texPoints = m_node.fieldNode<VRMLTexCoord>(Set::TexCoord);
    const auto* colors = m_node.fieldNode<VRMLColor>(Set::Color);
    const VRMLFailure why[] = {
        beyond(m_hasNormals, normals ? normals->attr(VRMLNormal::Vector).getValue().size() : 0, m_largestNormal,
               "normal", "normalIndex", value(Set::NormalIndex)),
        beyond(m_hasTexCoords, texPoints ? texPoints->attr(VRMLTexCoord::Point).getValue().size() : 0, m_largestTexture,
               "texture coordinate", "texCoordIndex", value(Set::TexCoordIndex)),
        beyond(m_hasColors, colors ? colors->attr(VRMLColor::Color).getValue().size() : 0, m_largestColor, "colour",
               "colorIndex", value(Set::ColorIndex)),
    };
    const auto first = std::ranges::find_if(why, [](const VRMLFailure& failure) { return !failure.isEmpty(); });
    return first == std::end(why) ? VRMLFailure() : *first;
}

SmartPtr<_3Geometry> VRMLIndexedFaceSetTranslator2::translate()
{
    const auto* coordinates = m_node.fieldNode<VRMLCoord>(Set::Coord);
    if (!coordinates)
        return fails("it has no Coordinate");
    const auto& points = coordinates->attr(VRMLCoord::Point).getValue();
    const auto& coordIndex = value(Set::CoordIndex);
    if (points.empty())
        return fails("its Coordinate has no points");
    if (coordIndex.size() < 3)
        return fails("its coordIndex names no face");
    if (!splitFaces(coordIndex))
        return fails(
            String::printf("its coordIndex at line %d holds an index below -1", m_node.getFieldLine("coordIndex")));
    m_creaseAngle = static_cast<float>(value(Set::CreaseAngle));

    const bool colorNode = m_node.fieldNode<VRMLColor>(Set::Color) != nullptr;
    if (!assignAllIndices(colorNode))
        return fails("a corner is given a normal, colour or texture coordinate index below 0");

    if (double(m_creaseAngle) > 1.2 * std::numbers::pi)
        m_creaseAngle = m_creaseAngle * (1.0f / 180) * std::numbers::pi_v<float>;
    if (int(points.size()) <= m_largestCoordinate)
        return fails(
            indexBeyond("a face", "point", m_largestCoordinate, m_node.getLargestLine("coordIndex"), points.size()));
    if (VRMLFailure why = missingValues(); !why.isEmpty())
        return fails(std::move(why));
    m_generateNormals = m_creaseAngle >= 0 && !colorNode && !m_hasNormals;
    if (m_generateNormals)
        computeFaceNormals(points);
    triangulate(points);
    if (m_triangles.empty())
        return fails("none of its faces gives a triangle");
    buildAdjacency(points.size());
    if (!numberVertices())
        return fails("there is not enough memory for it");
    forgetWhatNumberingNeeded();
    if (!fillBuffers(points))
        return fails("there is not enough memory for it");

    const auto geometry = make<_3Geometry>();
    geometry->setMeshType(MeshType::Triangles);
    geometry->setColorBuffer(m_colors);
    geometry->setVertexBuffer(m_vertices);
    if (m_texCoords)
        geometry->setTexCoordBuffer(m_texCoords, 0);
    geometry->setIndexBuffer(m_indices);
    geometry->setCullingMode(value(Set::Solid) ? CullingMode::Back : CullingMode::None);
    return geometry;
}

void VRMLIndexedFaceSet::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    m_keptNormals.clear();
    m_facesLeftOut = 0;
}

Result VRMLIndexedFaceSet::translateAndConnectTo(VRMLNode* parent)
{
    if (!translatedNode) {
        VRMLIndexedFaceSetTranslator2 translator(*this);
        translatedNode = translator.translate();
        m_facesLeftOut = translator.facesLeftOut();
        if (!translatedNode)
            return failBecause(translator.failure());
        m_keptNormals = translator.takeNormals();
    }
    if (!parent)
        return failBecause(InNoShape);
    auto* geometry = static_cast<_3Geometry*>(translatedNode.get());
    if (!connectToMesh(geometry, parent))
        return Result::Ok;
    if (_3GeoContainer::isGeometryOfTexturedObject(geometry) && !geometry->getTexCoordBuffer(0))
        static_cast<_3Mesh*>(parent->get3Node())->addDefaultTextureCoordinates(nullptr);
    if (_3GeoContainer::isGeometryOfLitObject(geometry) && !geometry->getNormalBuffer() && !m_keptNormals.empty())
        geometry->setNormalBuffer(_3BufferItem::from(std::exchange(m_keptNormals, {})));
    return Result::Ok;
}

} // namespace Yx3d
