#pragma once

#include "view3d/export/_3ObjectExporter.h"

namespace Yx {
class ExportHelperVrml;
}

namespace Yx3d {

/// Writes scene objects as VRML97 nodes: meshes as shapes with their own appearance; spheres, pipes, boxes and cones
/// through the export's own writer, with the shared material. The image of a textured mesh goes into a file beside
/// the export's.
class _3VRMLExporter : public Yx::ExportExtension {
    KW_CLASS(_3VRMLExporter, Yx::ExportExtension)
public:
    explicit _3VRMLExporter(ExporterKey) {}

    /// True only when it wrote a mesh's shape.
    bool exportData(Yx::Object* object, const Mat4d<double>* transform, Yx::ExportHelper* exportHelper) override;

    /// A Transform with a Box. The name is not written.
    void exportBox(Vec3d<double> translation, Vec4d<double> rotation, Vec3d<double> size, String name,
                   Yx::ExportHelperVrml* vrmlHelper) const;
    /// A Transform with a Cone, turned from +y onto the axis. The name is not written.
    void exportCone(Vec3d<double> position, Vec3d<double> axis, double radius, double height, String name,
                    Yx::ExportHelperVrml* vrmlHelper) const;
};

} // namespace Yx3d
