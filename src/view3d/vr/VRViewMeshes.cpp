/*
 * Collects the meshes that providers offer for the scene and prepares them for drawing and for
 * measuring. Untextured ones are merged into one triangle mesh and one line mesh, while textured
 * ones stay separate. Each resulting triangle mesh also gets a polygon tree in m_polygonTrees,
 * which the refinement of measurement points searches later. Independently of that, a PLY file can
 * be read into flat arrays.
 */
#include "mesh/Trigon.h"
#include "model/DlgBase.h"
#include "model/ServiceLocator.h"
#include "view3d/mesh/_3TriangleMesh.h"
#include "view3d/vr/VRView.h"
#include "view3d/vr/VrObjectProvider.h"

namespace Yx3d {
namespace {

constexpr std::array<unsigned char, 3> DefaultMeshColor{0x42, 0x4D, 0xCC};

void transformInPlace(std::span<Vec3f> vertices, const Mat4d<float>& transform)
{
    for (Vec3f& vertex : vertices)
        vertex = transform.transformPoint(vertex);
}

} // namespace

// Each mesh comes with its transform still to be applied, which buildMeshes does. Without the
// service the list is empty.
std::vector<std::pair<VR::Mesh, Mat4d<float>>> VRView::getMeshes()
{
    std::vector<std::pair<VR::Mesh, Mat4d<float>>> meshes;
    const auto service = Yx::ServiceLocator::the().get<Yx::IVRService>();
    if (!service)
        return meshes;
    for (const auto& provider : service->getProviders()) {
        for (auto& entry : provider->getMeshesForScene())
            meshes.push_back(std::move(entry));
    }
    return meshes;
}

// Slots 0 and 1 are the merged triangles and lines, even when they stay empty; textured meshes
// follow from slot 2 on.
void VRView::buildMeshes(std::vector<VR::Mesh>& out)
{
    out.clear();
    out.resize(2);
    out[0].primitive = VR::Triangles;
    out[1].primitive = VR::Lines;
    for (auto& [mesh, transform] : getMeshes()) {
        // Merging carries over no texture coordinates, so a textured mesh keeps an entry of its
        // own.
        if (!mesh.texCoords.empty()) {
            transformInPlace(mesh.vertices, transform);
            out.push_back(std::move(mesh));
            continue;
        }
        for (size_t target = 0; target < 2; ++target) {
            if (out[target].primitive == mesh.primitive)
                appendToMergedMesh(mesh, transform, out[target]);
        }
    }
    for (const VR::Mesh& mesh : out) {
        if (mesh.primitive != VR::Triangles || mesh.indices.empty())
            continue;
        const auto tree = make<PolygonTree>(make<_3TriangleMesh>(mesh.vertices, mesh.indices).get());
        // The tree enters the list before it is built. refineMeasurement copies the list on this
        // same render-loop thread, so it meets finished trees only.
        m_polygonTrees.push_back(tree);
        tree->build();
    }
}

void VRView::appendToMergedMesh(const VR::Mesh& mesh, const Mat4d<float>& transform, VR::Mesh& merged)
{
    const size_t before = merged.vertices.size(), count = mesh.vertices.size();
    merged.vertices.insert(merged.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
    // Only the vertices just added are moved; those before them got their own transform when they
    // were appended.
    transformInPlace(std::span(merged.vertices).subspan(before), transform);
    // Brings the older colours to exactly one per older vertex, so that the new ones start at the
    // right place. The next resize gives each new vertex the default, which stays wherever the
    // mesh has fewer colours than vertices.
    merged.colors.resize(before, DefaultMeshColor);
    merged.colors.resize(before + count, DefaultMeshColor);
    if (!mesh.colors.empty())
        std::copy_n(mesh.colors.begin(), std::min(count, mesh.colors.size()), merged.colors.begin() + before);
    // Indices count from the mesh's own first vertex. Behind 4 merged vertices, 0, 1, 2 become 4,
    // 5, 6.
    for (const uint32_t index : mesh.indices)
        merged.indices.push_back(index + uint32_t(before));
}

// Accepts a file with exactly one mesh. On failure the user is told why and the three arrays keep
// their old content, since they are cleared only after the checks.
bool VRView::loadMeshFromFile(const String& path, std::vector<float>& positions, std::vector<unsigned char>& colors,
                              std::vector<unsigned int>& indices)
{
    const Trigon::ImportResult read = Trigon::importMesh(Trigon::Format::Ply, path.path());
    if (!read.error.isEmpty() || read.meshes.size() != 1) {
        const String why = !read.error.isEmpty() ? read.error
                           : read.meshes.empty() ? String("it holds no triangles")
                                                 : String("it holds more than one mesh");
        const String line = "The headset cannot show " + path + ": " + why;
        Yx::SyncMessageBoxUserInform(line.endsWith(".") ? line : line + ".");
        return false;
    }
    // Parts left out are reported but do not stop the loading.
    if (!read.leftOut.isEmpty())
        Yx::SyncMessageBoxUserInform(afterName(path, read.leftOut));
    positions.clear();
    colors.clear();
    indices.clear();
    const Trigon::Mesh& mesh = read.meshes.front();
    // Both arrays grow by three values a vertex, so vertex i starts at 3 * i in each.
    for (const Trigon::Vertex& vertex : mesh.vertices) {
        positions.insert(positions.end(),
                         {float(vertex.position.x), float(vertex.position.y), float(vertex.position.z)});
        colors.insert(colors.end(), {vertex.color.r, vertex.color.g, vertex.color.b});
    }
    for (const Trigon::Face& face : mesh.faces)
        indices.insert(indices.end(), face.begin(), face.end());
    return true;
}

} // namespace Yx3d
