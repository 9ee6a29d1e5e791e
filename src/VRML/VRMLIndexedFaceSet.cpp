#include "VRML/VRMLGeometries.h"

#include "Renderer3D/_3BufferManager.h"
#include "geometry/EarCutTriangulation.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"

#include <numbers>
#include <optional>

namespace Yx3d {
namespace {

constexpr int Unset = -1;

/// One corner of a face. Indices are Unset until they are given.
struct Corner {
    int coordinate = Unset;
    int normal = Unset;
    int color = Unset;
    int texture = Unset;
    int position = Unset; ///< In coordIndex, separators counted.
    int vertex = Unset;
};

struct Face {
    std::vector<Corner> corners;
    Vec3f normal{};
};

/// A normal of unit length; one of no length becomes x.
Vec3f normalised(const Vec3f& normal)
{
    const float squared = normal.dot(normal);
    if (squared < 0.001f && std::round(squared * 1e16f) == 0)
        return {1, 0, 0};
    return normal / std::sqrt(squared);
}

} // namespace

/// Makes the triangle geometry of one IndexedFaceSet.
class VRMLIndexedFaceSetTranslator2 {
public:
    explicit VRMLIndexedFaceSetTranslator2(const VRMLIndexedFaceSet& node) : m_node(node) {}

    /// Null when the set cannot be made.
    SmartPtr<_3Geometry> translate();
    std::vector<Vec3f> takeNormals() { return std::move(m_normals); }

private:
    using Set = VRMLIndexedFaceSet;

    template <class T>
    const T& value(const Yx::AttrDefinition<T>& key) const
    {
        return m_node.attr(key).getValue();
    }

    bool splitFaces(const std::vector<int>& coordIndex);
    /// For normals and colours. The largest index given, or Unset when the kind is left out.
    int assignIndices(const std::vector<int>& list, bool perVertex, int Corner::*index);
    int assignTextureIndices(const std::vector<int>& list);
    /// False when a corner's index cannot name anything.
    bool assignAllIndices(bool colorNode);
    void computeFaceNormals(const std::vector<Vec3f>& points);
    bool triangulate(const std::vector<Vec3f>& points);
    void buildAdjacency(size_t numPoints);
    bool numberVertices();
    bool fillBuffers(const std::vector<Vec3f>& points);

    const VRMLIndexedFaceSet& m_node;
    std::vector<Face> m_faces;
    bool m_hasNormals = false, m_hasColors = false, m_hasTexCoords = false, m_generateNormals = false;
    float m_creaseAngle = 0;
    int m_largestNormal = Unset, m_largestColor = Unset, m_largestTexture = Unset, m_largestCoordinate = 0;
    /// For each coordinate, the (triangle, corner) pairs that use it, in triangle order.
    std::vector<std::vector<std::pair<uint32_t, uint8_t>>> m_adjacency;
    std::vector<Vec3f> m_vertexNormals;
    std::vector<Vec3f> m_normals;
    SmartPtr<_3BufferItem> m_indices, m_vertices, m_colors, m_texCoords;
    int m_vertexCount = 0;
};

bool VRMLIndexedFaceSetTranslator2::splitFaces(const std::vector<int>& coordIndex)
{
    const bool ccw = value(Set::Ccw);
    m_faces.emplace_back();
    size_t faceStart = 0;
    const auto closeFace = [&](size_t end) {
        if (!ccw) {
            for (size_t i = end; i-- > faceStart;)
                m_faces.back().corners.push_back({.coordinate = coordIndex[i], .position = int(i)});
        }
    };
    for (size_t i = 0; i < coordIndex.size(); ++i) {
        const int value = coordIndex[i];
        if (value < -1)
            return false;
        if (value == -1) {
            closeFace(i);
            faceStart = i + 1;
            if (i + 1 < coordIndex.size())
                m_faces.emplace_back();
            continue;
        }
        m_largestCoordinate = std::max(m_largestCoordinate, value);
        if (ccw)
            m_faces.back().corners.push_back({.coordinate = value, .position = int(i)});
    }
    if (!ccw && (coordIndex.empty() || coordIndex.back() != -1))
        closeFace(coordIndex.size());
    return true;
}

int VRMLIndexedFaceSetTranslator2::assignIndices(const std::vector<int>& list, bool perVertex, int Corner::*index)
{
    const size_t expected = perVertex ? value(Set::CoordIndex).size() : m_faces.size();
    if (!list.empty() && (perVertex ? list.size() != expected : list.size() < expected))
        return Unset;
    int largest = Unset;
    for (size_t f = 0; f < m_faces.size(); ++f) {
        for (Corner& corner : m_faces[f].corners) {
            const int given =
                list.empty() ? (perVertex ? corner.coordinate : int(f)) : list[perVertex ? size_t(corner.position) : f];
            corner.*index = given;
            largest = std::max(largest, given);
        }
    }
    return largest;
}

int VRMLIndexedFaceSetTranslator2::assignTextureIndices(const std::vector<int>& list)
{
    if (!list.empty() && list.size() != value(Set::CoordIndex).size())
        return Unset;
    int largest = Unset;
    for (Face& face : m_faces) {
        for (Corner& corner : face.corners) {
            corner.texture = list.empty() ? corner.coordinate : list[size_t(corner.position)];
            largest = std::max(largest, corner.texture);
        }
    }
    return largest;
}

void VRMLIndexedFaceSetTranslator2::computeFaceNormals(const std::vector<Vec3f>& points)
{
    for (Face& face : m_faces) {
        Vec3f sum{};
        const auto& corners = face.corners;
        for (size_t k = 2; k < corners.size(); ++k) {
            const Vec3f origin = points[size_t(corners[0].coordinate)];
            sum += (points[size_t(corners[k - 1].coordinate)] - origin)
                       .cross(points[size_t(corners[k].coordinate)] - origin);
        }
        face.normal = corners.size() < 3 ? Vec3f() : normalised(sum);
    }
}

bool VRMLIndexedFaceSetTranslator2::triangulate(const std::vector<Vec3f>& points)
{
    // Each face keeps its first triangle in its place; the others follow all the faces, in the order of their faces.
    // Vertices are numbered in triangle order, so this order is what the index buffer shows, and what exports write.
    const bool convex = value(Set::Convex);
    std::vector<Face> triangles, further;
    triangles.reserve(m_faces.size());
    for (Face& face : m_faces) {
        auto& corners = face.corners;
        // Lines and points have no area; the indices of the lists have counted them already.
        if (corners.size() < 3)
            continue;
        if (corners.size() == 3) {
            triangles.push_back(std::move(face));
            continue;
        }
        if (corners.size() == 4) {
            // Always across the first corner, whatever the shape of the quad.
            further.push_back({{corners[0], corners[2], corners[3]}, face.normal});
            triangles.push_back({{corners[0], corners[1], corners[2]}, face.normal});
            continue;
        }
        std::vector<Vec3d<double>> polygon;
        polygon.reserve(corners.size());
        for (const Corner& corner : corners)
            polygon.emplace_back(points[size_t(corner.coordinate)]);
        const Yx::EarCutTriangulation cut(polygon, convex);
        const auto& indices = cut.getIndices();
        if (!cut.succeeded() || indices.size() < 3)
            return false;
        const auto triangle = [&](size_t first) -> Face {
            return {{corners[indices[first]], corners[indices[first + 1]], corners[indices[first + 2]]}, face.normal};
        };
        for (size_t i = 3; i + 2 < indices.size(); i += 3)
            further.push_back(triangle(i));
        triangles.push_back(triangle(0));
    }
    std::ranges::move(further, std::back_inserter(triangles));
    m_faces = std::move(triangles);
    return true;
}

void VRMLIndexedFaceSetTranslator2::buildAdjacency(size_t numPoints)
{
    m_adjacency.assign(numPoints, {});
    for (size_t t = 0; t < m_faces.size(); ++t) {
        for (uint8_t k = 0; k < 3; ++k)
            m_adjacency[size_t(m_faces[t].corners[k].coordinate)].emplace_back(uint32_t(t), k);
    }
}

bool VRMLIndexedFaceSetTranslator2::numberVertices()
{
    m_indices = _3BufferManager::the()->createUIntBuffer(3 * m_faces.size());
    BufferWriter<uint32_t> indices(m_indices.get());
    if (!indices)
        return false;
    const float cosine = std::cos(m_creaseAngle);
    std::vector<Vec3f> sums;
    const auto cornerOf = [&](const std::pair<uint32_t, uint8_t>& entry) -> Corner& {
        return m_faces[entry.first].corners[entry.second];
    };
    for (size_t t = 0; t < m_faces.size(); ++t) {
        for (size_t k = 0; k < 3; ++k) {
            if (m_faces[t].corners[k].vertex != Unset)
                continue;
            const auto& users = m_adjacency[size_t(m_faces[t].corners[k].coordinate)];
            if (m_generateNormals) {
                sums.assign(users.size(), {});
                for (size_t i = 0; i < users.size(); ++i) {
                    const Vec3f own = m_faces[users[i].first].normal;
                    sums[i] = own;
                    for (size_t j = 0; j < users.size() && users.size() > 1; ++j) {
                        const Vec3f other = m_faces[users[j].first].normal;
                        if (j != i && other.dot(own) > cosine)
                            sums[i] += other;
                    }
                }
            }
            for (size_t i = 0; i < users.size(); ++i) {
                Corner& corner = cornerOf(users[i]);
                for (size_t j = 0; j < i && corner.vertex == Unset; ++j) {
                    const Corner& earlier = cornerOf(users[j]);
                    const bool same = m_generateNormals
                                          ? sums[j] == sums[i] && earlier.texture == corner.texture
                                          : earlier.normal == corner.normal && earlier.color == corner.color &&
                                                earlier.texture == corner.texture;
                    if (same)
                        corner.vertex = earlier.vertex;
                }
                if (corner.vertex == Unset) {
                    corner.vertex = m_vertexCount++;
                    if (m_generateNormals)
                        m_vertexNormals.push_back(normalised(sums[i]));
                }
                indices[3 * users[i].first + users[i].second] = uint32_t(corner.vertex);
            }
        }
    }
    return true;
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
    if (m_hasNormals && (!vectors || int(vectors->size()) <= m_largestNormal))
        return false;
    if (m_hasTexCoords && (!texPoints || int(texPoints->size()) <= m_largestTexture))
        return false;
    if (m_hasColors && (!colors || int(colors->size()) <= m_largestColor))
        return false;

    if (m_generateNormals)
        m_normals = std::move(m_vertexNormals);
    else if (m_hasNormals)
        m_normals.resize(count);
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

    std::vector<bool> written(count);
    for (const Face& triangle : m_faces) {
        for (const Corner& corner : triangle.corners) {
            const auto v = size_t(corner.vertex);
            if (written[v])
                continue;
            written[v] = true;
            vertices[v] = points[size_t(corner.coordinate)];
            if (m_hasNormals && !m_generateNormals)
                m_normals[v] = (*vectors)[size_t(corner.normal)];
            if (m_hasTexCoords)
                texCoords[v] = (*texPoints)[size_t(corner.texture)];
            if (m_hasColors)
                colorBytes[v] = colorBytesOf((*colors)[size_t(corner.color)]);
        }
    }
    return true;
}

bool VRMLIndexedFaceSetTranslator2::assignAllIndices(bool colorNode)
{
    if (m_node.fieldNode<VRMLNormal>(Set::Normal)) {
        m_largestNormal = assignIndices(value(Set::NormalIndex), value(Set::NormalPerVertex), &Corner::normal);
        m_hasNormals = m_largestNormal >= 0;
    }
    // A set with normals of its own is drawn lit, and its colours do not count.
    if (!m_hasNormals && colorNode) {
        m_largestColor = assignIndices(value(Set::ColorIndex), value(Set::ColorPerVertex), &Corner::color);
        m_hasColors = m_largestColor >= 0;
    }
    if (m_node.fieldNode<VRMLTexCoord>(Set::TexCoord)) {
        m_largestTexture = assignTextureIndices(value(Set::TexCoordIndex));
        m_hasTexCoords = m_largestTexture >= 0;
    }
    // Indices below zero where a corner's value should stand fall outside every list.
    return std::ranges::all_of(m_faces, [this](const Face& face) {
        return std::ranges::all_of(face.corners, [this](const Corner& corner) {
            return (!m_hasNormals || corner.normal >= 0) && (!m_hasColors || corner.color >= 0) &&
                   (!m_hasTexCoords || corner.texture >= 0);
        });
    });
}

SmartPtr<_3Geometry> VRMLIndexedFaceSetTranslator2::translate()
{
    const auto* coordinates = m_node.fieldNode<VRMLCoord>(Set::Coord);
    if (!coordinates)
        return nullptr;
    const auto& points = coordinates->attr(VRMLCoord::Point).getValue();
    const auto& coordIndex = value(Set::CoordIndex);
    if (points.empty() || coordIndex.size() < 3 || !splitFaces(coordIndex))
        return nullptr;
    m_creaseAngle = static_cast<float>(value(Set::CreaseAngle));

    const bool colorNode = m_node.fieldNode<VRMLColor>(Set::Color) != nullptr;
    if (!assignAllIndices(colorNode))
        return nullptr;

    if (double(m_creaseAngle) > 1.2 * std::numbers::pi)
        m_creaseAngle = m_creaseAngle * (1.0f / 180) * std::numbers::pi_v<float>;
    if (int(points.size()) <= m_largestCoordinate)
        return nullptr;
    m_generateNormals = m_creaseAngle >= 0 && !colorNode && !m_hasNormals;
    if (m_generateNormals)
        computeFaceNormals(points);
    if (!triangulate(points) || m_faces.empty())
        return nullptr;
    buildAdjacency(points.size());
    if (!numberVertices() || !fillBuffers(points))
        return nullptr;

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
}

Result VRMLIndexedFaceSet::translateAndConnectTo(VRMLNode* parent)
{
    if (!translatedNode) {
        VRMLIndexedFaceSetTranslator2 translator(*this);
        translatedNode = translator.translate();
        if (!translatedNode)
            return Result::TranslationFailed;
        m_keptNormals = translator.takeNormals();
    }
    if (!parent)
        return Result::TranslationFailed;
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
