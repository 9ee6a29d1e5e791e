#pragma once

#include "base/Vec.h"

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

namespace Yx {

/// The fields of a VRML97 Material node.
struct VrmlMaterial {
    Vec3d<double> diffuseColor;
    double ambientIntensity = 0;
    Vec3d<double> specularColor;
    double shininess = 0; ///< From 0 to 1.
    double transparency = 0;
};

/// The geometry nodes of a shape.
enum class VrmlGeometry { IndexedFaceSet, IndexedLineSet, PointSet };

/// Writes one Shape node of a VRML97 file with an appearance of its own, as a mesh has it. Calls come in the order of
/// the node's fields. A line ends, with a flush, when the next one begins, so that a list can still add the comma
/// after an entry. Used on the exporting thread only.
class VrmlShapeWriter {
public:
    explicit VrmlShapeWriter(std::ostream& out) : m_out(out) {}
    VrmlShapeWriter(const VrmlShapeWriter&) = delete;

    void begin();
    void end();

    void beginAppearance();
    void writeMaterial(const VrmlMaterial& material);
    /// An ImageTexture of the file at `url`.
    void writeImageTexture(const std::string& url);
    void endAppearance();

    /// A face set gets its ccw, solid and convex fields.
    void beginGeometry(VrmlGeometry geometry);
    /// A node with one list field, such as "coord Coordinate" with "point": `count` entries, each written by
    /// `writeEntry(stream, i)`, and separated by commas.
    template <class WriteEntry>
    void writeList(const char* node, const char* field, size_t count, WriteEntry&& writeEntry);
    /// The coordIndex field: each face or line added between the two calls ends with -1.
    void beginIndices();
    void addIndexedFace(std::span<const uint32_t> indices);
    void endIndices();
    void endGeometry();

private:
    /// Begins a line, after ending the one before.
    std::ostream& line();
    void endLast();

    std::ostream& m_out;
    bool m_lineOpen = false;
    bool m_firstFace = true;
};

template <class WriteEntry>
void VrmlShapeWriter::writeList(const char* node, const char* field, size_t count, WriteEntry&& writeEntry)
{
    line() << "\t\t\t" << node << " {";
    line() << "\t\t\t\t" << field << " [";
    for (size_t i = 0; i < count; ++i) {
        line() << "\t\t\t\t\t";
        writeEntry(m_out, i);
        if (i + 1 < count)
            m_out << ',';
    }
    line() << "\t\t\t\t]";
    line() << "\t\t\t}";
}

} // namespace Yx
