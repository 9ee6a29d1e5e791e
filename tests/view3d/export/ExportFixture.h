/*
 * Gives the exporter tests small known shapes to export and a recorder to hold what comes out.
 * RecordingHelper overrides the output calls of ExportHelper and stores their arguments, so a test
 * can compare positions, axes and sizes without parsing a file. The builder functions fill an
 * attribute container or mesh arrays and make one scene shape from them. ExporterTest reaches the
 * three format exporters through the object exporter that the model's context holds.
 */
#pragma once

#include "export/ExportFile.h"
#include "export/ExportHelper.h"
#include "model/Exporters.h"
#include "support/ViewFixture.h"
#include "view3d/export/_3ObjectExporter.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Cone.h"
#include "view3d/shapes/_3Pipe.h"
#include "view3d/shapes/_3Sphere.h"

#include <gmock/gmock.h>
#include <sstream>

namespace Yx3d {

using Point = Vec3d<double>;

/// Notes every output call that an exporter makes.
struct RecordingHelper : Yx::ExportHelper {
    // Faces go into a list of their own, so the order between a face and a call of another kind is
    // not kept.
    struct Face {
        Point point, normal;
        std::vector<Point> outline;
    };
    // One record serves several kinds of call, told apart by `kind`. What a kind does not have
    // stays zero, so a sphere leaves `axis`, `rotation` and `length` as they are.
    struct Call {
        std::string kind;
        Point position, axis;
        Vec4d<double> rotation;
        double radius = 0, length = 0;
        String name;
    };

    explicit RecordingHelper(Yx::ExportObjectsSettings settings = {}) : ExportHelper(text, std::move(settings)) {}

    // Returns a plain field, so a test can switch the format on a helper that already exists.
    int getFormat() const override { return format; }
    void exportText(const Point& position, String name) override
    {
        calls.push_back({"text", position, {}, {}, 0, 0, name});
    }
    void exportSphere(const Point& centre, double radius, String name) override
    {
        calls.push_back({"sphere", centre, {}, {}, radius, 0, name});
    }
    // The name of a face is not recorded, so no test can check it through this helper.
    void exportPlanarFace(const Point& point, const Point& normal, const std::vector<Point>& outline,
                          const String&) override
    {
        faces.push_back({point, normal, outline});
    }
    void exportPipe(const Point& position, const Point& axis, double radius, double length, String name) override
    {
        calls.push_back({"pipe", position, axis, {}, radius, length, name});
    }
    void exportCone(const Point& position, const Point& axis, double radius, double length, String name) override
    {
        calls.push_back({"cone", position, axis, {}, radius, length, name});
    }
    void exportBox(const Point& position, const Vec4d<double>& rotation, const Point& size, String name) override
    {
        // A box has no axis, so its size is kept in `axis`: a box of 1 by 2 by 3 is recorded with
        // the axis (1, 2, 3).
        calls.push_back({"box", position, size, rotation, 0, 0, name});
    }

    std::ostringstream text;
    int format = 1;
    std::vector<Call> calls;
    std::vector<Face> faces;
};

/// The lines of a text.
inline std::vector<std::string> linesOf(const std::string& text)
{
    // The newline is dropped and a final one adds no empty line: "a\nb\n" gives "a" and "b". Tests
    // can therefore take the last element as the file's last line.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// A mesh of the given kind; each index names one of `vertices`.
inline SmartPtr<_3Mesh> meshOf(std::vector<Vec3f> vertices, std::vector<uint32_t> indices,
                               MeshType type = MeshType::Triangles, const String& name = "mesh")
{
    // Normals and texture coordinates stay empty, so the mesh holds nothing but positions and
    // indices.
    MeshArrays arrays{.vertices = std::move(vertices), .normals = {}, .texCoords = {}, .indices = std::move(indices)};
    arrays.type = type;
    auto mesh = makeShape<_3Mesh>(nullptr, arrays.toGeometry(), _3Appearance::withColor({1, 0, 0}));
    // The geometry gets the type as well as the arrays, so that it has the caller's type whatever
    // toGeometry made of it.
    mesh->getGeometry()->setMeshType(type);
    mesh->setName(name);
    return mesh;
}

/// The square from (0, 0, 0) to (1, 1, 0) as two triangles.
inline SmartPtr<_3Mesh> squareMesh(const String& name = "square")
{
    // Both triangles share the diagonal from (0, 0, 0) to (1, 1, 0) and run counter-clockwise seen
    // from +z, so their normals agree.
    return meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 2, 3, 0}, MeshType::Triangles, name);
}

inline SmartPtr<_3Sphere> sphereAt(const Vec3f& centre, double radius)
{
    const auto attributes = make<_3SphereAttrContainer>();
    attributes->set(_3SphereAttrContainer::Position, centre);
    attributes->set(_3SphereAttrContainer::Radius, radius);
    return makeShape<_3Sphere>(attributes);
}

inline SmartPtr<_3Pipe> pipeAt(const Vec3f& position, const Vec3f& axis, double radius, double length)
{
    const auto attributes = make<_3PipeAttrContainer>();
    attributes->set(_3PipeAttrContainer::Position, position);
    attributes->set(_3PipeAttrContainer::Axis, axis);
    attributes->set(_3PipeAttrContainer::Radius, radius);
    attributes->set(_3PipeAttrContainer::Length, length);
    return makeShape<_3Pipe>(attributes);
}

inline SmartPtr<_3Cone> coneAt(const Vec3f& position, const Vec3f& axis, double radius, double length)
{
    const auto attributes = make<_3ConeAttrContainer>();
    attributes->set(_3ConeAttrContainer::Position, position);
    attributes->set(_3ConeAttrContainer::Axis, axis);
    attributes->set(_3ConeAttrContainer::Radius, radius);
    attributes->set(_3ConeAttrContainer::Length, length);
    return makeShape<_3Cone>(attributes);
}

inline SmartPtr<_3Box2> boxOf(const Vec3f& size)
{
    // Unlike the other builders this one makes the shape first and then changes its container. It
    // takes no position: a transform above the box has to place it.
    auto box = make<_3Box2>();
    box->getBoxAttrContainer()->set(_3BoxAttrContainer2::Size, size);
    return box;
}

/// The exporters of the current model.
class ExporterTest : public ModelTest {
protected:
    Yx::ExportExtension& dxf() const { return *exporter()->getDxfExporter(); }
    Yx::ExportExtension& iges() const { return *exporter()->getIgesExporter(); }
    Yx::ExportExtension& vrml() const { return *exporter()->getVrmlExporter(); }

    // Takes the first exporter of the context; the framework tests check that a model has exactly
    // one.
    SmartPtr<Yx::ExternalExporter> exporter() const { return context->getObjectExporters().at(0); }
};

} // namespace Yx3d
