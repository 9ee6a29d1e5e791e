#include "mesh/ObjMeshes.h"

#include "geometry/EarCutTriangulation.h"

namespace Trigon {
namespace {

using Corner = ObjFile::Corner;
using Look = ObjMaterials::Look;
using Triangle = std::array<Corner, 3>;

/// Zero for a triangle without area, which nobody would ever see.
Position normalOf(const Triangle& triangle, const ObjFile& file)
{
    const Position& origin = file.positions[triangle[0].vertex];
    const Position normal =
        (file.positions[triangle[1].vertex] - origin).cross(file.positions[triangle[2].vertex] - origin);
    const double length = normal.length();
    return length > 0 ? normal / length : Position();
}

void appendTriangles(std::span<const Corner> polygon, const ObjFile& file, std::vector<Triangle>& triangles)
{
    if (polygon.size() > 3) {
        std::vector<Position> points;
        for (const Corner& corner : polygon)
            points.push_back(file.positions[corner.vertex]);
        if (const Yx::EarCutTriangulation cut(points); cut.succeeded()) {
            const std::vector<uint32_t>& corners = cut.getIndices();
            for (size_t i = 0; i < corners.size(); i += 3)
                triangles.push_back({polygon[corners[i]], polygon[corners[i + 1]], polygon[corners[i + 2]]});
            return;
        }
    }
    // For a polygon that crosses itself, a fan is better than a hole.
    for (size_t i = 2; i < polygon.size(); ++i)
        triangles.push_back({polygon[0], polygon[i - 1], polygon[i]});
}

/// The triangles of one record.
struct Batch {
    String name;
    Look look;
    std::vector<Triangle> triangles{};
};

/// A face without texture coordinates cannot show its material's picture, so a part can give two batches.
void appendBatches(const ObjFile::Part& part, const ObjFile& file, const Look& look, std::vector<Batch>& batches)
{
    const String name = part.name.empty() ? part.material : part.name;
    Batch textured{name, look}, plain{name, {look.material}};
    std::span<const Corner> rest = part.corners;
    for (const uint32_t size : part.polygonSizes) {
        const auto polygon = rest.first(size);
        rest = rest.subspan(size);
        const bool isMapped = look.texture && std::ranges::count(polygon, ObjFile::None, &Corner::texCoord) == 0;
        appendTriangles(polygon, file, (isMapped ? textured : plain).triangles);
    }
    for (Batch* batch : {&textured, &plain}) {
        std::erase_if(batch->triangles,
                      [&](const Triangle& triangle) { return normalOf(triangle, file) == Position(); });
        if (!batch->triangles.empty())
            batches.push_back(std::move(*batch));
    }
}

/// Each record owns its pixels, so hundreds of objects on one large picture would exhaust the memory. Once the copies
/// of pictures reach a budget, a batch joins the first one that looks the same.
void limitTextureCopies(std::vector<Batch>& batches)
{
    constexpr size_t BudgetInPixels = 16 << 20;

    size_t copiedPixels = 0;
    std::map<const Yx::Image*, Batch*> firstUsers;
    for (Batch& batch : batches) {
        const Look& look = batch.look;
        if (!look.texture)
            continue;
        Batch* first = firstUsers.try_emplace(look.texture.get(), &batch).first->second;
        if (first == &batch || (copiedPixels += look.texture->pixels().size()) <= BudgetInPixels)
            continue;
        if (first->look.scale == look.scale && first->look.offset == look.offset)
            std::ranges::copy(std::exchange(batch.triangles, {}), std::back_inserter(first->triangles));
    }
    std::erase_if(batches, [](const Batch& batch) { return batch.triangles.empty(); });
}

/// Gives one record after another its own list of vertices.
///
/// A record has no normals; it is lit smoothly across every shared vertex. So a lit one gets a vertex once for each
/// side of a crease, and the edges of a box stay sharp.
class MeshBuilder {
public:
    explicit MeshBuilder(const ObjFile& file) : m_file(file), m_latestCopies(file.positions.size(), ObjFile::None) {}

    Mesh build(const Batch& batch)
    {
        Mesh mesh{.name = batch.name};
        const bool isLit = !batch.look.texture && m_file.colors.empty();
        if (isLit || batch.look.texture)
            mesh.material = std::make_shared<Material>(batch.look.material);
        if (batch.look.texture)
            addTexture(batch, mesh);

        mesh.faces.reserve(batch.triangles.size());
        for (const Triangle& triangle : batch.triangles)
            mesh.faces.push_back(faceOf(triangle, isLit));
        mesh.vertices = takeVertices();
        return mesh;
    }

private:
    struct Copy {
        uint32_t original, previous; ///< The file's vertex, and the copy of it that was made before this one.
        Vec3f side;
    };

    void addTexture(const Batch& batch, Mesh& mesh) const
    {
        const Look& look = batch.look;
        mesh.textureSize = look.texture->getSize();
        mesh.texturePixels.assign(look.texture->pixels().begin(), look.texture->pixels().end());

        const auto place = [&](const Corner& corner) {
            const TexCoord stated = m_file.texCoords[corner.texCoord];
            return TexCoord(stated.x * look.scale.x, stated.y * look.scale.y) + look.offset;
        };
        for (const auto& [a, b, c] : batch.triangles)
            mesh.faceTexCoords.push_back({place(a), place(b), place(c)});
    }

    Face faceOf(const Triangle& triangle, bool isLit)
    {
        // Cosines: of one degree between normals that the file states, and of 50 between those of faces.
        constexpr float SameNormal = 0.9998f, SameSurface = 0.64f, Anything = -2;

        const Vec3f facing(normalOf(triangle, m_file));
        Face face;
        std::ranges::transform(triangle, face.begin(), [&](const Corner& corner) {
            if (!isLit)
                return copyOf(corner.vertex, facing, Anything);
            return corner.normal == ObjFile::None ? copyOf(corner.vertex, facing, SameSurface)
                                                  : copyOf(corner.vertex, m_file.normals[corner.normal], SameNormal);
        });
        return face;
    }

    uint32_t copyOf(uint32_t vertex, const Vec3f& side, float minCosine)
    {
        // The tip of a fine cone has thousands of sides, and only the latest ones are neighbours.
        constexpr int MaxCompared = 16;

        uint32_t& latest = m_latestCopies[vertex];
        uint32_t copy = latest;
        for (int compared = 0; copy != ObjFile::None && compared < MaxCompared; ++compared) {
            if (m_copies[copy].side.dot(side) >= minCosine)
                return copy;
            copy = m_copies[copy].previous;
        }
        m_copies.push_back({vertex, latest, side});
        return latest = uint32_t(m_copies.size() - 1);
    }

    std::vector<Vertex> takeVertices()
    {
        const auto toByte = [](float channel) { return uint8_t(std::lround(channel * 255)); };
        std::vector<Vertex> vertices;
        vertices.reserve(m_copies.size());
        for (const Copy& copy : std::exchange(m_copies, {})) {
            Vertex& vertex = vertices.emplace_back(m_file.positions[copy.original]);
            if (!m_file.colors.empty()) {
                const Vec3f& color = m_file.colors[copy.original];
                vertex.color = {toByte(color.x), toByte(color.y), toByte(color.z)};
            }
            m_latestCopies[copy.original] = ObjFile::None;
        }
        return vertices;
    }

    const ObjFile& m_file;
    std::vector<uint32_t> m_latestCopies; ///< For each of the file's vertices.
    std::vector<Copy> m_copies;
};

} // namespace

std::vector<Mesh> meshesOf(const ObjFile& file, ObjMaterials& materials)
{
    std::vector<Batch> batches;
    for (const ObjFile::Part& part : file.parts)
        appendBatches(part, file, materials.lookOf(part.material), batches);
    limitTextureCopies(batches);

    MeshBuilder builder(file);
    std::vector<Mesh> meshes;
    for (const Batch& batch : batches)
        meshes.push_back(builder.build(batch));
    return meshes;
}

} // namespace Trigon
