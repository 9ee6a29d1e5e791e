/*
 * Writes the objects of an export as text groups of a DXF file, straight into the stream. Layers
 * come first: the expected object names are turned into layer names, which `start` lists in the
 * file's table, and each entity then names the layer of the current object. So `expectObjects` has
 * to precede `start`, and `finish` closes the section that `start` leaves open. Shapes are faceted
 * and pass through one function, which writes them as polyface meshes.
 */
#include "export/ExportHelperDxf.h"

#include "export/Tessellation.h"

#include <algorithm>
#include <cctype>

namespace Yx {
namespace {

/// Layers that differ in letter case alone are one.
std::string keyOf(std::string layer)
{
    // Callers pass results of `layerNameOf`, which are plain ASCII, so no negative char reaches
    // tolower.
    std::ranges::transform(layer, layer.begin(), [](char c) { return char(std::tolower(c)); });
    return layer;
}

} // namespace

// Each character gives one character, so "Wall 3/b" becomes "Wall_3_b". Different names can meet
// in one layer: "a b" and "a/b" both give "a_b".
std::string ExportHelperDxf::layerNameOf(const String& name)
{
    constexpr size_t Longest = 31;
    std::string layer;
    for (const wchar_t c : name.view()) {
        if (layer.size() == Longest)
            break;
        // The comparison with 0x80 comes first, because isalnum is defined only for values that
        // fit an unsigned char, and EOF.
        const bool isKept = c < 0x80 && (std::isalnum(int(c)) || c == '$' || c == '-' || c == '_');
        layer += isKept ? char(c) : '_';
    }
    return layer.empty() ? "0" : layer;
}

void ExportHelperDxf::expectObjects(const std::vector<String>& names)
{
    for (const String& name : names) {
        std::string layer = layerNameOf(name);
        // The number stored is the place that the next line fills, so map and list stay in step.
        // After "Wall" at 1, "WALL" finds the key "wall" taken and adds nothing; the first
        // spelling is the one in the file.
        if (m_layerAt.try_emplace(keyOf(layer), m_layers.size()).second)
            m_layers.push_back(std::move(layer));
    }
}

void ExportHelperDxf::beginObject(const String& name)
{
    const auto known = m_layerAt.find(keyOf(layerNameOf(name)));
    // Place 0 exists from construction, so an unexpected name still has a layer that the table
    // declares.
    m_layer = known == m_layerAt.end() ? 0 : known->second;
}

// The layers' count and names are fixed here. A layer added later would be named by entities but
// be absent from the table.
void ExportHelperDxf::start()
{
    // Release 12 files need no handles. A layer table, and the line type that its layers name.
    *stream << "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
               "  0\nSECTION\n  2\nTABLES\n"
               "  0\nTABLE\n  2\nLTYPE\n 70\n1\n"
               "  0\nLTYPE\n  2\nCONTINUOUS\n 70\n0\n  3\nSolid line\n 72\n65\n 73\n0\n 40\n0.0\n  0\nENDTAB\n"
               "  0\nTABLE\n  2\nLAYER\n 70\n"
            << m_layers.size() << '\n';
    // Must give as many entries as the count written just above.
    for (const std::string& layer : m_layers)
        *stream << "  0\nLAYER\n  2\n" << layer << "\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n";
    *stream << "  0\nENDTAB\n"
               "  0\nENDSEC\n"
               "  0\nSECTION\n  2\nENTITIES\n";
}

void ExportHelperDxf::finish()
{
    *stream << "  0\nENDSEC\n  0\nEOF\n";
}

void ExportHelperDxf::exportText(const Vec3d<double>& position, String text)
{
    // A line feed would end the group's value.
    *stream << "  0\nTEXT\n  8\n"
            << m_layers[m_layer] << "\n 10\n"
            << position.x << "\n 20\n"
            << position.y << "\n 30\n"
            << position.z << "\n 40\n"
            << TextHeight << "\n  1\n"
            << singleLine(text) << '\n';
}

void ExportHelperDxf::exportSphere(const Vec3d<double>& centre, double radius, String)
{
    // The name is dropped, as for the other shapes: the layer set by `beginObject` tells whose the
    // entity is.
    writePolyface(FacetedShape::sphere(centre, radius));
}

void ExportHelperDxf::exportPlanarFace(const Vec3d<double>&, const Vec3d<double>&,
                                       const std::vector<Vec3d<double>>& outline, const String&)
{
    // Point and normal are not needed, since the corners alone place the face.
    writePolyface(FacetedShape::convexFace(outline));
}

void ExportHelperDxf::exportPipe(const Vec3d<double>& position, const Vec3d<double>& axis, double radius, double length,
                                 String)
{
    writePolyface(FacetedShape::pipe(position, axis, radius, length));
}

void ExportHelperDxf::exportCone(const Vec3d<double>& position, const Vec3d<double>& axis, double radius, double length,
                                 String)
{
    writePolyface(FacetedShape::cone(position, axis, radius, length));
}

void ExportHelperDxf::exportBox(const Vec3d<double>& position, const Vec4d<double>& rotation, const Vec3d<double>& size,
                                String)
{
    writePolyface(FacetedShape::box(position, rotation, size));
}

void ExportHelperDxf::writePolyface(const FacetedShape& shape)
{
    // Gathered before anything is written, because the header states their number. The vertices
    // are all written, in their order, because faces refer to them by place.
    const auto faces = shape.soundFaces();
    DxfPolyface polyface(*stream, shape.vertices.size(), faces.size(), m_layers[m_layer]);
    for (const auto& vertex : shape.vertices)
        polyface.addVertex(vertex);
    for (const auto& face : faces)
        polyface.addFace(face);
    polyface.end();
}

// The layer is kept as a copy, since each vertex and face record repeats it.
DxfPolyface::DxfPolyface(std::ostream& out, uint64_t vertexCount, uint64_t faceCount, std::string layer)
    : m_out(out), m_layer(std::move(layer))
{
    // Flag 64 makes the polyline a polyface mesh; 71 and 72 are its counts of vertices and faces.
    m_out << "  0\nPOLYLINE\n  8\n"
          << m_layer << "\n 66\n1\n 70\n64\n 71\n"
          << vertexCount << "\n 72\n"
          << faceCount << '\n';
}

void DxfPolyface::addVertex(const Vec3d<double>& point)
{
    // Flag 192: a vertex of a polyface mesh that has a position.
    m_out << "  0\nVERTEX\n  8\n"
          << m_layer << "\n 10\n"
          << point.x << "\n 20\n"
          << point.y << "\n 30\n"
          << point.z << "\n 70\n192\n";
}

void DxfPolyface::addFace(std::span<const uint32_t> corners)
{
    // Flag 128 alone: a face record, whose position is unused. Groups 71 to 74 number its corners from 1.
    m_out << "  0\nVERTEX\n  8\n" << m_layer << "\n 10\n0\n 20\n0\n 30\n0\n 70\n128\n";
    // Corners 0, 1, 2 become groups 71 to 73 with the values 1, 2, 3; a fourth corner adds group
    // 74. The blank pads the code to three columns.
    for (size_t i = 0; i < corners.size(); ++i)
        m_out << ' ' << 71 + i << '\n' << corners[i] + 1 << '\n';
}

void DxfPolyface::end()
{
    // Ends the run of VERTEX records that group 66 announced in the header.
    m_out << "  0\nSEQEND\n";
}

} // namespace Yx
