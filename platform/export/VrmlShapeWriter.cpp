/*
 * Writes the text of one VRML Shape node to a stream, with the nesting and indentation built into
 * the strings. Lines go out through line(), which first closes the line before it, so a line stays
 * open for a late end mark or comma. The calls must come in nesting order, from begin() to end(),
 * because no state records which braces are open. The last line is closed by end().
 */
#include "export/VrmlShapeWriter.h"

#include <utility>

namespace Yx {
namespace {

/// Inside a quoted VRML string.
std::string quoted(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        // The backslash goes in before the character that it escapes: a"b\c becomes a\"b\\c.
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result;
}

const char* nodeName(VrmlGeometry geometry)
{
    switch (geometry) {
    case VrmlGeometry::IndexedFaceSet: return "IndexedFaceSet";
    case VrmlGeometry::IndexedLineSet: return "IndexedLineSet";
    case VrmlGeometry::PointSet: return "PointSet";
    }
    return "";
}

} // namespace

void VrmlShapeWriter::begin()
{
    line() << "\tShape {";
}

void VrmlShapeWriter::end()
{
    line() << "\t}";
    endLast();
}

void VrmlShapeWriter::beginAppearance()
{
    line() << "\t\tappearance Appearance {";
}

void VrmlShapeWriter::writeMaterial(const VrmlMaterial& material)
{
    const auto& diffuse = material.diffuseColor;
    const auto& specular = material.specularColor;
    line() << "\t\t\tmaterial Material {";
    line() << "\t\t\t\tdiffuseColor " << diffuse.x << ' ' << diffuse.y << ' ' << diffuse.z;
    line() << "\t\t\t\tambientIntensity " << material.ambientIntensity;
    line() << "\t\t\t\tspecularColor " << specular.x << ' ' << specular.y << ' ' << specular.z;
    line() << "\t\t\t\tshininess " << material.shininess;
    line() << "\t\t\t\ttransparency " << material.transparency;
    line() << "\t\t\t}";
}

void VrmlShapeWriter::writeImageTexture(const std::string& url)
{
    line() << "\t\t\ttexture ImageTexture {";
    line() << "\t\t\t\turl \"" << quoted(url) << '"';
    line() << "\t\t\t}";
}

void VrmlShapeWriter::endAppearance()
{
    line() << "\t\t}";
}

void VrmlShapeWriter::beginGeometry(VrmlGeometry geometry)
{
    line() << "\t\tgeometry " << nodeName(geometry) << " {";
    if (geometry == VrmlGeometry::IndexedFaceSet) {
        line() << "\t\t\tccw TRUE";
        line() << "\t\t\tsolid FALSE";
        line() << "\t\t\tconvex TRUE";
    }
}

void VrmlShapeWriter::endGeometry()
{
    line() << "\t\t}";
}

void VrmlShapeWriter::beginIndices()
{
    line() << "\t\t\tcoordIndex [";
    m_firstFace = true;
}

void VrmlShapeWriter::addIndexedFace(std::span<const uint32_t> indices)
{
    // The end mark of a face goes before the next one, which is when it is known whether a comma follows it.
    if (!std::exchange(m_firstFace, false))
        m_out << "-1,";
    // Faces 0 1 2 and 2 3 0 come out as "0 1 2 -1," and "2 3 0 -1" on two lines; endIndices() adds
    // the last mark.
    line() << "\t\t\t\t";
    for (const uint32_t index : indices)
        m_out << index << ' ';
}

void VrmlShapeWriter::endIndices()
{
    // Without a face the list holds the end mark alone.
    if (m_firstFace)
        line() << "-1";
    else
        m_out << "-1";
    line() << "\t\t\t]";
}

std::ostream& VrmlShapeWriter::line()
{
    // Nothing is open before the first line, so the text does not start with an empty one.
    if (std::exchange(m_lineOpen, true))
        m_out << std::endl;
    return m_out;
}

void VrmlShapeWriter::endLast()
{
    if (std::exchange(m_lineOpen, false))
        m_out << std::endl;
}

} // namespace Yx
