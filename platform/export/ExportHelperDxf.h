#pragma once

#include "export/ExportHelper.h"

namespace Yx {

struct FacetedShape;

/// An ASCII DXF file of release 12: a header, layer 0, and the entities. Round shapes and boxes become polyface
/// meshes, since the release has no solids.
class ExportHelperDxf : public ExportHelper {
public:
    using ExportHelper::ExportHelper;

    /// Libraries write their meshes as polyface meshes themselves.
    int getFormat() const override { return 1; }
    void exportText(const Vec3d<double>& position, String text) override;
    void exportSphere(const Vec3d<double>& centre, double radius, String name) override;
    void exportPipe(const Vec3d<double>& position, const Vec3d<double>& axis, double radius, double length,
                    String name) override;
    void exportCone(const Vec3d<double>& position, const Vec3d<double>& axis, double radius, double length,
                    String name) override;
    void exportBox(const Vec3d<double>& position, const Vec4d<double>& rotation, const Vec3d<double>& size,
                   String name) override;

    void start() override;
    void finish() override;

    /// The height of labels, in metres.
    static constexpr double TextHeight = 0.1;

private:
    void writePolyface(const FacetedShape& shape);
};

} // namespace Yx
