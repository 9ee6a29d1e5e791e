/*
 * Hands a scene object to an IGES export, trying it as a primitive first and as a mesh only when
 * that declines. A mesh goes out as one closed planar face for each usable triangle, with its
 * corners already moved by the transform.
 */
#include "export/ExportHelper.h"
#include "view3d/export/ExportedShapes.h"
#include "view3d/export/_3ObjectExporter.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/MeshFaces.h"
#include "view3d/scene/_3GeoContainer.h"

namespace Yx3d {
namespace {

using Point = Vec3d<double>;

void exportMesh(const _3Mesh& mesh, const Mat4d<double>& m, Yx::ExportHelper& helper)
{
    readMeshBuffers(mesh, [&](const _3Geometry& geometry, const auto& vertices, const auto& indices) {
        const auto mapped = [&](uint32_t index) { return m.transformPoint(Point(vertices[index])); };

        forEachTriangle(geometry.getMeshType(), indices, [&](uint32_t a, uint32_t b, uint32_t c) {
            // Checked before any vertex is read: with 8 vertices, the triangle (6, 7, 8) is
            // dropped and the rest still go out.
            if (std::max({a, b, c}) >= vertices.size())
                return;
            const Point p0 = mapped(a), p1 = mapped(b), p2 = mapped(c);
            const Point normal = (p1 - p0).cross(p2 - p0).normalized();
            helper.exportPlanarFace(p0, normal, {p0, p1, p2, p0}, String::EMPTY);
        });
        // The label sits at the first indexed vertex, so a geometry without indices gets none.
        if (helper.getSettings().names && !indices.empty() && indices[0] < vertices.size())
            helper.exportText(mapped(indices[0]), mesh.getName());
    });
}

} // namespace

bool _3IGESExporter::exportData(Yx::Object* object, const Mat4d<double>* transform, Yx::ExportHelper* exportHelper)
{
    if (!object || !exportHelper)
        return true;
    const Mat4d<double> m = transform ? *transform : Mat4d<double>();
    if (exportPrimitive(*object, transform, *exportHelper))
        return true;
    if (const auto* mesh = dynamicCast<_3Mesh>(object))
        exportMesh(*mesh, m, *exportHelper);
    return true;
}

} // namespace Yx3d
