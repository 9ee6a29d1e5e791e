/*
 * Writes an object to DXF by trying it as a primitive first and as a mesh second. Meshes go out as
 * polyface records straight to the helper's stream, and only in the format where the libraries
 * write meshes. A single triangle filter serves both the counting and the writing of faces, so the
 * two agree.
 */
#include "export/ExportHelperDxf.h"
#include "geometry/Tessellation.h"
#include "view3d/export/ExportedShapes.h"
#include "view3d/export/_3ObjectExporter.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/MeshFaces.h"
#include "view3d/scene/_3GeoContainer.h"

namespace Yx3d {
namespace {

using Triangle = std::array<uint32_t, 3>;

/// The triangles whose corners all exist and make a face that readers take, mapped by `m`.
template <class Visit>
void forEachWrittenTriangle(const _3Geometry& geometry, std::span<const Vec3f> vertices,
                            std::span<const uint32_t> indices, const Mat4d<double>& m, Visit&& visit)
{
    forEachTriangle(geometry.getMeshType(), indices, [&](uint32_t a, uint32_t b, uint32_t c) {
        // Testing the largest index covers all three corners. With 4 vertices, the triangle 0, 2,
        // 7 is dropped before vertex 7 could be read.
        if (std::max({a, b, c}) >= vertices.size())
            return;
        const auto mapped = [&](uint32_t index) { return m.transformPoint(Vec3d<double>(vertices[index])); };
        // Soundness is judged on the mapped corners, since those are the ones written.
        if (Yx::isSoundFace(std::array{mapped(a), mapped(b), mapped(c)}))
            visit(Triangle{a, b, c});
    });
}

/// A polyface mesh: the vertices, then one record of vertex numbers for each triangle.
void writePolyface(std::ostream& out, const _3Geometry& geometry, std::span<const Vec3f> vertices,
                   std::span<const uint32_t> indices, const Mat4d<double>& m)
{
    uint64_t faces = 0;
    // The polyface takes its face count on construction, before any face is added, so the
    // triangles are walked once just to count them. Both walks need the same arguments, or the
    // count would not match the records.
    forEachWrittenTriangle(geometry, vertices, indices, m, [&](const Triangle&) { ++faces; });
    Yx::DxfPolyface polyface(out, vertices.size(), faces);
    // Vertices that no triangle uses are written too, so that the mesh's own indices stay valid as
    // vertex numbers.
    for (const Vec3f& vertex : vertices)
        polyface.addVertex(m.transformPoint(Vec3d<double>(vertex)));
    forEachWrittenTriangle(geometry, vertices, indices, m, [&](const Triangle& corners) { polyface.addFace(corners); });
    polyface.end();
}

void exportMesh(const _3Mesh& mesh, const Mat4d<double>& m, Yx::ExportHelper& helper)
{
    readMeshBuffers(mesh, [&](const _3Geometry& geometry, const auto& vertices, const auto& indices) {
        // Points and lines have no faces to be cut into.
        if (hasFaces(geometry.getMeshType()))
            writePolyface(*helper.stream, geometry, vertices, indices, m);

        const String name = mesh.getName();
        // The name is placed at the first mapped vertex, hence the test for an empty buffer. It
        // stands outside the face test, so a mesh of points or lines still gets its label.
        if (!name.isEmpty() && helper.getSettings().names && !vertices.empty())
            helper.exportText(m.transformPoint(Vec3d<double>(vertices[0])), name);
    });
}

} // namespace

bool _3DXFExporter::exportData(Yx::Object* object, const Mat4d<double>* transform, Yx::ExportHelper* exportHelper)
{
    // Null arguments, and objects of no known kind further down, also give true, so the result
    // does not tell whether anything was written.
    if (!object || !exportHelper)
        return true;
    const Mat4d<double> m = transform ? *transform : Mat4d<double>();
    // The raw pointer is passed rather than m, because null makes a box take the default rotation.
    if (exportPrimitive(*object, transform, *exportHelper))
        return true;
    if (const auto* mesh = dynamicCast<_3Mesh>(object);
        mesh && exportHelper->getFormat() == Yx::ExportHelper::LibrariesWriteMeshes)
        exportMesh(*mesh, m, *exportHelper);
    return true;
}

} // namespace Yx3d
