#pragma once

#include "export/ExportHelper.h"

#include <cstdint>
#include <map>
#include <span>

namespace Yx {

struct FacetedShape;

/// An ASCII DXF file of release 12: a header, the layers, and the entities. Round shapes and boxes become polyface
/// meshes, since the release has no solids. Each entity lies on the layer of its object, which has the object's name;
/// the meshes that libraries write lie on layer 0, and so does what is of no object that was expected.
class ExportHelperDxf : public ExportHelper {
public:
    using ExportHelper::ExportHelper;

    /// Libraries write their meshes as polyface meshes themselves.
    int getFormat() const override { return LibrariesWriteMeshes; }
    void exportText(const Vec3d<double>& position, String text) override;
    void exportSphere(const Vec3d<double>& centre, double radius, String name) override;
    /// A polyface mesh of one face; the outline is convex.
    void exportPlanarFace(const Vec3d<double>& point, const Vec3d<double>& normal,
                          const std::vector<Vec3d<double>>& outline, const String& name) override;
    void exportPipe(const Vec3d<double>& position, const Vec3d<double>& axis, double radius, double length,
                    String name) override;
    void exportCone(const Vec3d<double>& position, const Vec3d<double>& axis, double radius, double length,
                    String name) override;
    void exportBox(const Vec3d<double>& position, const Vec4d<double>& rotation, const Vec3d<double>& size,
                   String name) override;

    void expectObjects(const std::vector<String>& names) override;
    void beginObject(const String& name) override;
    void start() override;
    void finish() override;

    /// The name as release 12 takes it for a layer: letters, digits, "$", "-" and "_", at most 31; "0" for none.
    static std::string layerNameOf(const String& name);

    /// The height of labels, in metres.
    static constexpr double TextHeight = 0.1;

private:
    void writePolyface(const FacetedShape& shape);

    std::vector<std::string> m_layers{"0"};
    std::map<std::string, size_t> m_layerAt{{"0", 0}}; ///< By the name in lower case, in which they are one.
    size_t m_layer = 0;                                ///< Of the object being written.
};

/// One polyface mesh entity of a DXF file on one layer: a POLYLINE with its counts, the vertices, one record of vertex
/// numbers for each face, and SEQEND. The counts come first in the file, so the writer is made with them; the caller
/// then adds exactly that many vertices and faces, in this order, and ends the entity.
class DxfPolyface {
public:
    DxfPolyface(std::ostream& out, uint64_t vertexCount, uint64_t faceCount, std::string layer = "0");
    DxfPolyface(const DxfPolyface&) = delete;

    void addVertex(const Vec3d<double>& point);
    /// Three or four corners, as indices of the vertices counted from 0.
    void addFace(std::span<const uint32_t> corners);
    void end();

private:
    std::ostream& m_out;
    const std::string m_layer;
};

} // namespace Yx
