/*
 * Turns a scene object into VRML nodes on the export's stream. The object is first offered to the
 * writer of primitives, and only what that declines is tried as a mesh. A mesh becomes one Shape:
 * the appearance comes first, with its image written to a file of its own, then the geometry with
 * its coordinate, colour, texture and normal lists and its indices. The nodes go out as they are
 * met, so each begin needs its end in the order used here.
 */
#include "view3d/export/_3VRMLExporter.h"

#include "export/ExportFile.h"
#include "export/ExportHelper.h"
#include "export/VrmlShapeWriter.h"
#include "geometry/Tessellation.h"
#include "storage/Files.h"
#include "storage/Image.h"
#include "view3d/export/ExportedShapes.h"
#include "view3d/export/_3ExportHelper.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/MeshFaces.h"
#include "view3d/scene/_3GeoContainer.h"

#include <filesystem>
#include <optional>

namespace Yx3d {
namespace {

using Point = Vec3d<double>;

/// The shininess of a material is an exponent from 0 to 128; VRML's field goes from 0 to 1.
constexpr double MaxShininessExponent = 128;
// Brings a colour byte into VRML's range from 0 to 1, so 255 becomes 1.
constexpr double PerColorByte = 1.0 / 255;

// Both kinds of slash count, whatever the platform; npos means that the path has no folder part.
size_t lastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

/// A name that can neither leave the folder of a path nor end a quoted string.
std::string fileNamePart(const String& name)
{
    std::string text = name.utf8();
    std::ranges::replace_if(
        text,
        [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return c == '/' || c == '\\' || c == ':' || c == '"' || byte < 0x20 || byte == 0x7F;
        },
        '_');
    return text;
}

/// Beside the export's file: its name without the extension, the object's name, and a number if that is taken.
std::string textureFileFor(const std::string& exportPath, const String& objectName)
{
    const size_t separator = lastSeparator(exportPath);
    const size_t dot = exportPath.find_last_of('.');
    // The dot must lie in the last part of the path and not at its very start. In "out/v1.2/plan"
    // it belongs to the folder, so there is no extension.
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && (separator == std::string::npos || dot > separator);
    // "out/plan.wrl" gives the stem "out/plan", while "out/plan" gives "out/plan.", so that an
    // object named Wall leads to "out/plan._Wall" and the image's extension.
    const std::string stem = hasExtension ? exportPath.substr(0, dot) : exportPath + ".";
    const std::string extension = Yx::Image::getEncoderName(0).utf8();
    const std::string name = fileNamePart(objectName);

    std::string candidate = stem + "_" + name + "." + extension;
    // The first name tried has no number, the next ends in 0, then 1. A second mesh of the same
    // name gets a file of its own, since the image of the first is on the disk by then.
    for (int k = 0; std::filesystem::exists(candidate); ++k)
        candidate = stem + "_" + name + std::to_string(k) + "." + extension;
    return candidate;
}

// Colours, ambient intensity and transparency pass unchanged; only the shininess is rescaled, so
// an exponent of 32 becomes 0.25.
Yx::VrmlMaterial vrmlMaterialOf(const _3Material& material)
{
    return {.diffuseColor = Point(material.getDiffuseColor()),
            .ambientIntensity = material.getAmbientIntensity(),
            .specularColor = Point(material.getSpecularColor()),
            .shininess = material.getShininess() / MaxShininessExponent,
            .transparency = material.getTransparency()};
}

// Faces are asked for before lines, so a type that has both would become a face set. An empty
// result makes writeGeometry write nothing for that mesh type.
std::optional<Yx::VrmlGeometry> geometryNodeOf(MeshType type)
{
    if (hasFaces(type))
        return Yx::VrmlGeometry::IndexedFaceSet;
    if (hasLines(type))
        return Yx::VrmlGeometry::IndexedLineSet;
    if (type == MeshType::Points)
        return Yx::VrmlGeometry::PointSet;
    return std::nullopt;
}

/// One mesh as a Shape node with an appearance of its own.
class MeshShapeWriter {
public:
    MeshShapeWriter(std::ostream& out, const Mat4d<double>& m, const Yx::LengthUnitConverter& length)
        : m_shape(out), m_m(m), m_length(length)
    {}

    void begin() { m_shape.begin(); }
    void end() { m_shape.end(); }

    void writeAppearance(const _3Appearance& appearance, const _3Mesh& mesh, Yx::ExportHelperVrml& vrml)
    {
        m_shape.beginAppearance();
        if (const _3Material* material = appearance.getMaterial())
            m_shape.writeMaterial(vrmlMaterialOf(*material));
        if (_3Texture* texture = appearance.getTexture()) {
            const std::string file = textureFileFor(vrml.getSettings().targetPath.utf8(), mesh.getName());
            // The export hears of the file before the write is tried, so it knows of it even if
            // the write below throws.
            vrml.writesBeside(file);
            // A file whose picture is missing would show the mesh without it, and the export would look done.
            const Result written = _3ExportHelper::writeTexture(texture, file);
            // A texture without an image to write does not stop the export; a refused or failed
            // write does, by an exception that carries the reason.
            if (written != Result::Ok && written != Result::Missing) {
                const std::string reason = Yx::takeWriteFailure();
                throw Yx::ExportError(Yx::ExportFile::cannotWrite(file, reason.empty() ? "it was refused" : reason));
            }
            // The node holds the bare file name, as the image lies in the folder of the export:
            // "out/plan_Wall.png" is written as "plan_Wall.png". The two files can then be moved
            // together.
            const size_t separator = lastSeparator(file);
            m_shape.writeImageTexture(separator == std::string::npos ? file : file.substr(separator + 1));
        }
        m_shape.endAppearance();
    }

    void writeGeometry(const _3Geometry& geometry)
    {
        const MeshType type = geometry.getMeshType();
        const auto node = geometryNodeOf(type);
        if (!node)
            return;
        // Kept in a local until the geometry is complete, because the lists below read through raw
        // pointers taken from it.
        const auto buffers = geometry.retainBuffers();
        m_shape.beginGeometry(*node);
        writeList<Vec3f>("coord Coordinate", "point", buffers.vertices.get(),
                         [&](std::ostream& out, const Vec3f& vertex) {
                             // The transform comes first and the unit conversion second, applied
                             // to the global coordinates. The indices stay valid because vertices
                             // go out in buffer order and none is skipped.
                             const Point p = m_m.transformPoint(Point(vertex));
                             out << m_length(p.x) << ' ' << m_length(p.y) << ' ' << m_length(p.z);
                         });
        if (buffers.colors) {
            writeList<Rgb8>("color Color", "color", buffers.colors.get(), [&](std::ostream& out, const Rgb8& color) {
                out << color.r * PerColorByte << ' ' << color.g * PerColorByte << ' ' << color.b * PerColorByte;
            });
        }
        if (const _3BufferItem* texCoords = geometry.getTexCoordBuffer(0)) {
            writeList<Vec2f>("texCoord TextureCoordinate", "point", texCoords,
                             [&](std::ostream& out, const Vec2f& uv) { out << uv.x << ' ' << uv.y; });
        }
        if (buffers.normals) {
            writeList<Vec3f>("normal Normal", "vector", buffers.normals.get(),
                             [&](std::ostream& out, const Vec3f& normal) {
                                 // A normal is a direction, so it takes no unit conversion, unlike
                                 // the points above.
                                 const Point n = m_m.transformDirection(Point(normal));
                                 out << n.x << ' ' << n.y << ' ' << n.z;
                             });
        }
        // A PointSet has no index field in VRML; it shows its coordinates in list order.
        if (type != MeshType::Points)
            writeIndices(type, buffers.indices.get(), buffers.vertices.get());
        m_shape.endGeometry();
    }

private:
    template <class T, class Write>
    void writeList(const char* node, const char* field, const _3BufferItem* buffer, Write&& write)
    {
        const BufferReader<T> elements(buffer);
        m_shape.writeList(node, field, elements.size(), [&](std::ostream& out, size_t i) { write(out, elements[i]); });
    }

    /// A face or line whose index lies past the vertices is left out.
    void writeIndices(MeshType type, const _3BufferItem* buffer, const _3BufferItem* vertexBuffer)
    {
        const BufferReader<uint32_t> indices(buffer);
        if (indices.empty())
            return;
        const BufferReader<Vec3f> vertices(vertexBuffer);
        // Holds when each index of the face names an existing vertex. It has to be asked before
        // writeSoundParts, which reads the vertices without a check of its own.
        const auto isWhole = [&](std::span<const uint32_t> face) {
            return std::ranges::all_of(face, [&](uint32_t index) { return index < vertices.size(); });
        };
        m_shape.beginIndices();
        // The whole index list of a strip is one polyline, so a single index past the vertices
        // drops the entire strip, while the other types lose just the face or line concerned.
        if (type == MeshType::LineStrip) {
            if (isWhole(indices))
                m_shape.addIndexedFace(indices);
        } else {
            forEachFace(type, indices, [&](const MeshFace& face) {
                if (!isWhole(face.view()))
                    return;
                // Soundness is a matter of area, so lines skip that test.
                if (hasFaces(type))
                    writeSoundParts(face, vertices);
                else
                    m_shape.addIndexedFace(face.view());
            });
        }
        m_shape.endIndices();
    }

    /// A face is judged by the triangles that DXF and IGES cut it into, so that the three formats hold one surface: a
    /// quad whose halves are both sound stays whole, and one with a single sound half is written as that triangle.
    void writeSoundParts(const MeshFace& face, std::span<const Vec3f> vertices)
    {
        const auto mapped = [&](uint32_t index) { return m_m.transformPoint(Point(vertices[index])); };
        // Two places are enough: a triangle gives one part and a quad two.
        std::array<std::array<uint32_t, 3>, 2> sound;
        size_t triangles = 0, soundOnes = 0;
        forEachTriangleOf(face, [&](uint32_t a, uint32_t b, uint32_t c) {
            ++triangles;
            if (Yx::isSoundFace(std::array{mapped(a), mapped(b), mapped(c)}))
                sound[soundOnes++] = {a, b, c};
        });
        // A quad with two sound halves counts 2 of 2 and goes out as four corners. With 1 of 2 the
        // loop below writes one triangle, and with none it writes nothing. The parts use the
        // original indices, so the coordinate list serves them too.
        if (soundOnes == triangles)
            return m_shape.addIndexedFace(face.view());
        for (size_t i = 0; i < soundOnes; ++i)
            m_shape.addIndexedFace(sound[i]);
    }

    Yx::VrmlShapeWriter m_shape;
    // Held by reference, as is the length converter, so both must outlive the writer.
    const Mat4d<double>& m_m;
    const Yx::LengthUnitConverter& m_length;
};

/// The export's writer of primitives, made for one call.
Yx::ExportObjectsVisitorVrml primitiveWriterOf(Yx::ExportHelperVrml& vrml)
{
    return {*vrml.stream, vrml.getSettings(), vrml};
}

} // namespace

bool _3VRMLExporter::exportData(Yx::Object* object, const Mat4d<double>* transform, Yx::ExportHelper* exportHelper)
{
    // A null helper or one of another format ends up as null here, and the object is then left
    // alone.
    auto* vrml = dynamic_cast<Yx::ExportHelperVrml*>(exportHelper);
    if (!object || !vrml)
        return false;
    // Without a transform a box has no turn at all, not even about an axis.
    if (exportPrimitive(*object, transform, *vrml, {0, 0, 0, 0}))
        return false;
    const Mat4d<double> m = transform ? *transform : Mat4d<double>();

    const auto* mesh = dynamicCast<_3Mesh>(object);
    const _3GeoContainer* container = mesh ? mesh->getGeoContainer() : nullptr;
    const _3Appearance* appearance = container ? container->getAppearance() : nullptr;
    const _3Geometry* geometry = container ? container->getGeometry() : nullptr;
    // Either part alone is enough for a Shape; a mesh without a container has neither and writes
    // nothing.
    if (!appearance && !geometry)
        return false;
    MeshShapeWriter writer(*vrml->stream, m, vrml->getLengthConverter());
    writer.begin();
    if (appearance)
        writer.writeAppearance(*appearance, *mesh, *vrml);
    if (geometry)
        writer.writeGeometry(*geometry);
    writer.end();
    return true;
}

// The helper and its stream are used unchecked, so both must be set. The writer lives for this one
// call.
void _3VRMLExporter::exportBox(Vec3d<double> translation, Vec4d<double> rotation, Vec3d<double> size, String name,
                               Yx::ExportHelperVrml* vrmlHelper) const
{
    primitiveWriterOf(*vrmlHelper).exportBox(translation, rotation, size, name);
}

// Needs a helper with its stream set, as exportBox does.
void _3VRMLExporter::exportCone(Vec3d<double> position, Vec3d<double> axis, double radius, double height, String name,
                                Yx::ExportHelperVrml* vrmlHelper) const
{
    primitiveWriterOf(*vrmlHelper).exportCone(position, axis, radius, height, name);
}

} // namespace Yx3d
