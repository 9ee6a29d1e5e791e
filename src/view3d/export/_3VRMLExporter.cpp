#include "view3d/export/_3VRMLExporter.h"

#include "export/ExportHelper.h"
#include "export/Tessellation.h"
#include "storage/Image.h"
#include "view3d/export/AxisAngle.h"
#include "view3d/export/MeshFaces.h"
#include "view3d/export/_3ExportHelper.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Cone.h"
#include "view3d/shapes/_3Pipe.h"
#include "view3d/shapes/_3Sphere.h"

#include <filesystem>

namespace Yx3d {
namespace {

using Point = Vec3d<double>;

/// The shininess of a material is an exponent from 0 to 128; VRML's field goes from 0 to 1.
constexpr double MaxShininessExponent = 128;
constexpr double PerColorByte = 1.0 / 255;

/// Every line ends with a flush.
std::ostream& endLine(std::ostream& out)
{
    return out << std::endl;
}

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

/// Inside a quoted VRML string.
std::string quoted(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result;
}

/// Beside the export's file: its name without the extension, the object's name, and a number if that is taken.
std::string textureFileFor(const std::string& exportPath, const String& objectName)
{
    const size_t separator = lastSeparator(exportPath);
    const size_t dot = exportPath.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && (separator == std::string::npos || dot > separator);
    const std::string stem = hasExtension ? exportPath.substr(0, dot) : exportPath + ".";
    const std::string extension = Yx::Image::getEncoderName(0).utf8();
    const std::string name = fileNamePart(objectName);

    std::string candidate = stem + "_" + name + "." + extension;
    for (int k = 0; std::filesystem::exists(candidate); ++k)
        candidate = stem + "_" + name + std::to_string(k) + "." + extension;
    return candidate;
}

/// The lines of one mesh's Shape node.
class MeshShapeWriter {
public:
    MeshShapeWriter(std::ostream& out, const Mat4d<double>& m, const Yx::LengthUnitConverter& length)
        : m_out(out), m_m(m), m_length(length)
    {}

    void begin() { line() << "\tShape {"; }
    void end()
    {
        line() << "\t}";
        endLast();
    }

    void writeAppearance(const _3Appearance& appearance, const _3Mesh& mesh, const String& exportPath)
    {
        line() << "\t\tappearance Appearance {";
        if (const _3Material* material = appearance.getMaterial()) {
            const Vec3f diffuse = material->getDiffuseColor(), specular = material->getSpecularColor();
            line() << "\t\t\tmaterial Material {";
            line() << "\t\t\t\tdiffuseColor " << diffuse.x << ' ' << diffuse.y << ' ' << diffuse.z;
            line() << "\t\t\t\tambientIntensity " << material->getAmbientIntensity();
            line() << "\t\t\t\tspecularColor " << specular.x << ' ' << specular.y << ' ' << specular.z;
            line() << "\t\t\t\tshininess " << material->getShininess() / MaxShininessExponent;
            line() << "\t\t\t\ttransparency " << material->getTransparency();
            line() << "\t\t\t}";
        }
        if (_3Texture* texture = appearance.getTexture()) {
            const std::string file = textureFileFor(exportPath.utf8(), mesh.getName());
            _3ExportHelper::saveTexture(texture, file);
            const size_t separator = lastSeparator(file);
            const std::string url = separator == std::string::npos ? file : file.substr(separator + 1);
            line() << "\t\t\ttexture ImageTexture {";
            line() << "\t\t\t\turl \"" << quoted(url) << '"';
            line() << "\t\t\t}";
        }
        line() << "\t\t}";
    }

    void writeGeometry(const _3Geometry& geometry)
    {
        const MeshType type = geometry.getMeshType();
        const char* node = hasFaces(type)             ? "IndexedFaceSet"
                           : hasLines(type)           ? "IndexedLineSet"
                           : type == MeshType::Points ? "PointSet"
                                                      : nullptr;
        if (!node)
            return;
        const auto buffers = geometry.retainBuffers();
        line() << "\t\tgeometry " << node << " {";
        if (hasFaces(type)) {
            line() << "\t\t\tccw TRUE";
            line() << "\t\t\tsolid FALSE";
            line() << "\t\t\tconvex TRUE";
        }
        writeList<Vec3f>("coord Coordinate", "point", buffers.vertices.get(), [&](const Vec3f& vertex) {
            const Point p = m_m.transformPoint(Point(vertex));
            m_out << m_length(p.x) << ' ' << m_length(p.y) << ' ' << m_length(p.z);
        });
        if (buffers.colors) {
            writeList<Rgb8>("color Color", "color", buffers.colors.get(), [&](const Rgb8& color) {
                m_out << color.r * PerColorByte << ' ' << color.g * PerColorByte << ' ' << color.b * PerColorByte;
            });
        }
        if (const _3BufferItem* texCoords = geometry.getTexCoordBuffer(0)) {
            writeList<Vec2f>("texCoord TextureCoordinate", "point", texCoords,
                             [&](const Vec2f& uv) { m_out << uv.x << ' ' << uv.y; });
        }
        if (buffers.normals) {
            writeList<Vec3f>("normal Normal", "vector", buffers.normals.get(), [&](const Vec3f& normal) {
                const Point n = m_m.transformDirection(Point(normal));
                m_out << n.x << ' ' << n.y << ' ' << n.z;
            });
        }
        if (type != MeshType::Points)
            writeIndices(type, buffers.indices.get(), buffers.vertices.get());
        line() << "\t\t}";
    }

private:
    /// Begins a line, after ending the one before.
    std::ostream& line()
    {
        if (std::exchange(m_lineOpen, true))
            endLine(m_out);
        return m_out;
    }

    void endLast()
    {
        if (std::exchange(m_lineOpen, false))
            endLine(m_out);
    }

    template <class T, class Write>
    void writeList(const char* node, const char* field, const _3BufferItem* buffer, Write&& write)
    {
        line() << "\t\t\t" << node << " {";
        line() << "\t\t\t\t" << field << " [";
        const BufferReader<T> elements(buffer);
        for (size_t i = 0; i < elements.size(); ++i) {
            line() << "\t\t\t\t\t";
            write(elements[i]);
            if (i + 1 < elements.size())
                m_out << ',';
        }
        line() << "\t\t\t\t]";
        line() << "\t\t\t}";
    }

    /// A face or line whose index lies past the vertices is left out, and so is a face that readers would not take.
    void writeIndices(MeshType type, const _3BufferItem* buffer, const _3BufferItem* vertexBuffer)
    {
        const BufferReader<uint32_t> indices(buffer);
        if (indices.empty())
            return;
        const BufferReader<Vec3f> vertices(vertexBuffer);
        const auto isWritten = [&](std::span<const uint32_t> face) {
            if (!std::ranges::all_of(face, [&](uint32_t index) { return index < vertices.size(); }))
                return false;
            if (!hasFaces(type))
                return true;
            std::array<Point, 4> corners;
            for (size_t i = 0; i < face.size(); ++i)
                corners[i] = m_m.transformPoint(Point(vertices[face[i]]));
            return Yx::isSoundFace(std::span(corners).first(face.size()));
        };
        line() << "\t\t\tcoordIndex [";
        bool first = true;
        const auto writeFace = [&](std::span<const uint32_t> face) {
            if (!isWritten(face))
                return;
            if (!std::exchange(first, false))
                m_out << "-1,";
            line() << "\t\t\t\t";
            for (const uint32_t index : face)
                m_out << index << ' ';
        };
        if (type == MeshType::LineStrip)
            writeFace(indices);
        else
            forEachFace(type, indices, [&](const MeshFace& face) { writeFace(face.view()); });
        // Without a face the list holds the end mark alone.
        if (first)
            line() << "-1";
        else
            m_out << "-1";
        line() << "\t\t\t]";
    }

    std::ostream& m_out;
    const Mat4d<double>& m_m;
    const Yx::LengthUnitConverter& m_length;
    bool m_lineOpen = false;
};

void writeTransformHead(std::ostream& out, const Point& translation, const Vec4d<double>& rotation,
                        const Yx::LengthUnitConverter& length)
{
    out << "\t\tTransform {" << std::endl;
    out << "\t\ttranslation " << length(translation.x) << ' ' << length(translation.y) << ' ' << length(translation.z)
        << std::endl;
    out << "\t\trotation " << rotation.x << ' ' << rotation.y << ' ' << rotation.z << ' ' << rotation.w << std::endl;
    out << "\t\tchildren [" << std::endl;
    out << "\t\t\tShape {" << std::endl;
    out << "\t\t\t\tappearance Appearance {" << std::endl;
}

void writeTransformTail(std::ostream& out)
{
    out << "\t\t\t\t}" << std::endl;
    out << "\t\t\t}" << std::endl;
    out << "\t\t]" << std::endl;
    out << "\t}" << std::endl;
}

} // namespace

bool _3VRMLExporter::exportData(Yx::Object* object, const Mat4d<double>* transform, Yx::ExportHelper* exportHelper)
{
    auto* vrml = dynamic_cast<Yx::ExportHelperVrml*>(exportHelper);
    if (!object || !vrml)
        return false;
    const Mat4d<double> m = transform ? *transform : Mat4d<double>();
    const String name = object->getName();

    if (const auto* sphere = dynamicCast<_3Sphere>(object)) {
        Yx::ExportObjectsVisitorVrml(*vrml->stream, vrml->getSettings(), *vrml)
            .exportSphere(m.transformPoint(Point(sphere->getPosition())), sphere->getRadius(), name);
        return false;
    }
    if (const auto* pipe = dynamicCast<_3Pipe>(object)) {
        Yx::ExportObjectsVisitorVrml(*vrml->stream, vrml->getSettings(), *vrml)
            .exportPipe(m.transformPoint(Point(pipe->getPosition())), m.transformDirection(Point(pipe->getAxis())),
                        pipe->getRadius(), pipe->getLength(), name);
        return false;
    }
    if (const auto* cone = dynamicCast<_3Cone>(object)) {
        exportCone(m.transformPoint(Point(cone->getPosition())), m.transformDirection(Point(cone->getAxis())),
                   cone->getRadius(), cone->getLength(), name, vrml);
        return false;
    }
    if (const auto* box = dynamicCast<_3Box2>(object)) {
        Point translation;
        Vec4d<double> rotation(0, 0, 0, 0);
        if (transform) {
            translation = transform->getTranslation();
            matrixToAxisAngle(*transform, rotation);
        }
        exportBox(translation, rotation, Point(box->getSize()), name, vrml);
        return false;
    }

    const auto* mesh = dynamicCast<_3Mesh>(object);
    const _3GeoContainer* container = mesh ? mesh->getGeoContainer() : nullptr;
    const _3Appearance* appearance = container ? container->getAppearance() : nullptr;
    const _3Geometry* geometry = container ? container->getGeometry() : nullptr;
    if (!appearance && !geometry)
        return false;
    MeshShapeWriter writer(*vrml->stream, m, vrml->getLengthConverter());
    writer.begin();
    if (appearance)
        writer.writeAppearance(*appearance, *mesh, vrml->getSettings().targetPath);
    if (geometry)
        writer.writeGeometry(*geometry);
    writer.end();
    return true;
}

void _3VRMLExporter::exportBox(Vec3d<double> translation, Vec4d<double> rotation, Vec3d<double> size, String,
                               Yx::ExportHelperVrml* vrmlHelper) const
{
    const std::string material = vrmlHelper->useSharedMaterial().stringAnsi();
    const auto& length = vrmlHelper->getLengthConverter();
    std::ostream& out = *vrmlHelper->stream;
    writeTransformHead(out, translation, rotation, length);
    out << "\t\t\t\t\tmaterial USE " << material << std::endl;
    out << "\t\t\t\t}" << std::endl;
    out << "\t\t\t\tgeometry Box {" << std::endl;
    out << "\t\t\t\t\t\tsize " << length(size.x) << ' ' << length(size.y) << ' ' << length(size.z) << std::endl;
    writeTransformTail(out);
}

void _3VRMLExporter::exportCone(Vec3d<double> position, Vec3d<double> axis, double radius, double height, String,
                                Yx::ExportHelperVrml* vrmlHelper) const
{
    axis.normalize();
    const Point up(0, 1, 0);
    const Point about = up.cross(axis).normalized();
    const Vec4d<double> rotation(about, up.angle(axis));

    const std::string material = vrmlHelper->useSharedMaterial().stringAnsi();
    const auto& length = vrmlHelper->getLengthConverter();
    std::ostream& out = *vrmlHelper->stream;
    writeTransformHead(out, position, rotation, length);
    out << "\t\t\t\t\tmaterial USE " << material << std::endl;
    out << "\t\t\t\t}" << std::endl;
    out << "\t\t\t\tgeometry Cone {" << std::endl;
    out << "\t\t\t\t\t\theight " << length(height) << std::endl;
    out << "\t\t\t\t\t\tbottomRadius " << length(radius) << std::endl;
    writeTransformTail(out);
}

} // namespace Yx3d
