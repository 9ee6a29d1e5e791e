/*
 * Writes a VRML97 scene as text: one Group that start() opens and finish() closes, with the shapes
 * as its children in between. The helper writes planar faces itself; spheres, pipes, cones and
 * boxes go through a short-lived visitor that writes to the same stream and calls back into the
 * helper for the length converter and the shared material. Positions and lengths pass through that
 * converter, while rotations are written as they are.
 */
#include "export/ExportHelper.h"

#include "export/ExportFile.h"
#include "geometry/Tessellation.h"

#include <cmath>
#include <numbers>
#include <sstream>

namespace Yx {
namespace {

/// The turn that brings +y, the axis of VRML's cylinders, onto `axis`.
Vec4d<double> turnFromYOnto(const Vec3d<double>& axis)
{
    // For an axis of (1, 0, 0) the cross product is (0, 0, -1) and the dot product 0: a quarter
    // turn about -z, which takes +y to +x.
    const Vec3d<double> up(0, 1, 0), direction = axis.normalized();
    const Vec3d<double> about = up.cross(direction).normalized();
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. The result holds the axis in x, y, z and the angle in radians in w, the
    // order of a VRML rotation.
    return {about, std::acos(std::clamp(up.dot(direction), -1.0, 1.0))};
}

/// The same turn for a cone, whose angle is measured between the two axes. Now and then that differs from the one
/// above in the last digit; each shape keeps its own, so that the files come out as they always have.
Vec4d<double> coneTurnFromYOnto(Vec3d<double> axis)
{
    axis.normalize();
    const Vec3d<double> up(0, 1, 0);
    return {up.cross(axis).normalized(), up.angle(axis)};
}

} // namespace

// Each control character becomes one space, so a CR LF pair leaves two. The cast matters where
// char is signed: UTF-8 bytes from 0x80 up would be negative there, count as less than 0x20 and be
// blanked.
std::string singleLine(const String& name)
{
    std::string text = name.utf8();
    std::ranges::replace_if(
        text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    return text;
}

ExportHelperVrml::ExportHelperVrml(std::ostream& stream, ExportObjectsSettings settings)
    : ExportHelper(stream, std::move(settings))
{}

// Call it before writing any of the shape that uses the material: the first call puts a whole
// Shape into the stream, and a DEF must come before the USE that names it.
const String& ExportHelperVrml::useSharedMaterial()
{
    if (!std::exchange(m_materialDefined, true)) {
        // VRML97 allows a Material only inside an Appearance, so it is defined in a Shape without geometry.
        *stream << "\tShape {\n\t\tappearance Appearance {\n\t\t\tmaterial DEF " << m_materialName.utf8()
                << " Material {\n\t\t\t\tdiffuseColor 0.8 0.8 0.8\n\t\t\t}\n\t\t}\n\t}\n";
    }
    return m_materialName;
}

void ExportHelperVrml::exportSphere(const Vec3d<double>& centre, double radius, String name)
{
    ExportObjectsVisitorVrml(*stream, getSettings(), *this).exportSphere(centre, radius, name);
}

void ExportHelperVrml::exportPlanarFace(const Vec3d<double>&, const Vec3d<double>&,
                                        const std::vector<Vec3d<double>>& outline, const String&)
{
    const FacetedShape face = FacetedShape::convexFace(outline);
    // Has to stay ahead of useSharedMaterial(): the definition that it may write would make the
    // file grow, and ExportObjects::exportData would take a file without any shape for an export.
    if (face.soundFaces().empty())
        return;
    const std::string material = useSharedMaterial().utf8();
    const auto& length = getLengthConverter();
    *stream << "\tShape {\n\t\tappearance Appearance { material USE " << material
            << " }\n\t\tgeometry IndexedFaceSet {\n\t\t\tsolid FALSE\n\t\t\tcoord Coordinate { point [";
    for (size_t i = 0; i < face.vertices.size(); ++i) {
        const Vec3d<double>& p = face.vertices[i];
        *stream << (i == 0 ? " " : ", ") << length(p.x) << ' ' << length(p.y) << ' ' << length(p.z);
    }
    *stream << " ] }\n\t\t\tcoordIndex [";
    // One polygon through the vertices in order, ended by -1; four vertices give "0 1 2 3 -1". The
    // node leaves `convex` at its default of TRUE, so the outline has to be convex.
    for (size_t i = 0; i < face.vertices.size(); ++i)
        *stream << ' ' << i;
    *stream << " -1 ]\n\t\t}\n\t}\n";
}

void ExportHelperVrml::exportPipe(const Vec3d<double>& position, const Vec3d<double>& axis, double radius,
                                  double length, String name)
{
    ExportObjectsVisitorVrml(*stream, getSettings(), *this).exportPipe(position, axis, radius, length, name);
}

void ExportHelperVrml::exportCone(const Vec3d<double>& position, const Vec3d<double>& axis, double radius,
                                  double length, String name)
{
    ExportObjectsVisitorVrml(*stream, getSettings(), *this).exportCone(position, axis, radius, length, name);
}

void ExportHelperVrml::exportBox(const Vec3d<double>& position, const Vec4d<double>& rotation,
                                 const Vec3d<double>& size, String name)
{
    ExportObjectsVisitorVrml(*stream, getSettings(), *this).exportBox(position, rotation, size, name);
}

// The header must be the first line of a VRML file. ExportObjects::exportData measures the file
// after this call, so this text does not count as something exported.
void ExportHelperVrml::start()
{
    *stream << "#VRML V2.0 utf8\n\nGroup {\n\tchildren [\n";
}

void ExportHelperVrml::finish()
{
    *stream << "\t]\n}\n";
}

ExportObjectsVisitorVrml::ExportObjectsVisitorVrml(std::ostream& stream, const ExportObjectsSettings&,
                                                   ExportHelperVrml& helper)
    : m_stream(stream), m_helper(helper)
{}

void ExportObjectsVisitorVrml::exportSphere(Vec3d<double> centre, double radius, String)
{
    const auto& length = m_helper.getLengthConverter();
    std::ostringstream geometry;
    // A new string stream does not take over the number format of the main one; by default it
    // would cut 1234.5678 to 1234.57.
    prepareExportStream(geometry);
    geometry << "Sphere { radius " << length(radius) << " }";
    // A sphere needs no turn, but VRML still wants a unit vector as the axis, so the zero angle
    // goes with +x.
    writeShape(centre, {1, 0, 0, 0}, geometry.str());
}

void ExportObjectsVisitorVrml::exportPipe(Vec3d<double> position, Vec3d<double> axis, double radius, double length,
                                          String)
{
    const auto& converted = m_helper.getLengthConverter();
    std::ostringstream geometry;
    prepareExportStream(geometry);
    geometry << "Cylinder { radius " << converted(radius) << " height " << converted(length) << " }";
    // VRML centres a Cylinder on its origin, so `position` becomes the middle of the pipe, not an
    // end.
    writeShape(position, turnFromYOnto(axis), geometry.str());
}

void ExportObjectsVisitorVrml::exportBox(Vec3d<double> translation, Vec4d<double> rotation, Vec3d<double> size, String)
{
    const auto& length = m_helper.getLengthConverter();
    beginSolid(translation, rotation, "Box");
    m_stream << "\t\t\t\t\t\tsize " << length(size.x) << ' ' << length(size.y) << ' ' << length(size.z) << std::endl;
    endSolid();
}

void ExportObjectsVisitorVrml::exportCone(Vec3d<double> position, Vec3d<double> axis, double radius, double height,
                                          String)
{
    const auto& length = m_helper.getLengthConverter();
    // A VRML Cone points along +y with its origin at half its height, so the tip lies half of
    // `height` from `position`, along `axis`.
    beginSolid(position, coneTurnFromYOnto(axis), "Cone");
    m_stream << "\t\t\t\t\t\theight " << length(height) << std::endl;
    m_stream << "\t\t\t\t\t\tbottomRadius " << length(radius) << std::endl;
    endSolid();
}

// Leaves the geometry node open for the caller to add its fields; endSolid() must follow to close
// the four levels opened here.
void ExportObjectsVisitorVrml::beginSolid(const Vec3d<double>& translation, const Vec4d<double>& rotation,
                                          const char* node)
{
    const std::string material = m_helper.useSharedMaterial().stringAnsi();
    const auto& length = m_helper.getLengthConverter();
    m_stream << "\t\tTransform {" << std::endl;
    m_stream << "\t\ttranslation " << length(translation.x) << ' ' << length(translation.y) << ' '
             << length(translation.z) << std::endl;
    m_stream << "\t\trotation " << rotation.x << ' ' << rotation.y << ' ' << rotation.z << ' ' << rotation.w
             << std::endl;
    m_stream << "\t\tchildren [" << std::endl;
    m_stream << "\t\t\tShape {" << std::endl;
    m_stream << "\t\t\t\tappearance Appearance {" << std::endl;
    m_stream << "\t\t\t\t\tmaterial USE " << material << std::endl;
    m_stream << "\t\t\t\t}" << std::endl;
    m_stream << "\t\t\t\tgeometry " << node << " {" << std::endl;
}

void ExportObjectsVisitorVrml::endSolid()
{
    m_stream << "\t\t\t\t}" << std::endl;
    m_stream << "\t\t\t}" << std::endl;
    m_stream << "\t\t]" << std::endl;
    m_stream << "\t}" << std::endl;
}

void ExportObjectsVisitorVrml::writeShape(const Vec3d<double>& translation, const Vec4d<double>& rotation,
                                          const std::string& geometry)
{
    const std::string material = m_helper.useSharedMaterial().utf8();
    const auto& length = m_helper.getLengthConverter();
    m_stream << "\tTransform {\n\t\ttranslation " << length(translation.x) << ' ' << length(translation.y) << ' '
             << length(translation.z) << "\n\t\trotation " << rotation.x << ' ' << rotation.y << ' ' << rotation.z
             << ' ' << rotation.w << "\n\t\tchildren [\n\t\t\tShape {\n\t\t\t\tappearance Appearance { material USE "
             << material << " }\n\t\t\t\tgeometry " << geometry << "\n\t\t\t}\n\t\t]\n\t}\n";
}

} // namespace Yx
