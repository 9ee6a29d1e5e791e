#include "export/ExportHelperDxf.h"

#include "export/Tessellation.h"

namespace Yx {

void ExportHelperDxf::start()
{
    // Release 12 files need no handles. A layer table with layer 0, and the line type that it names.
    *stream << "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
               "  0\nSECTION\n  2\nTABLES\n"
               "  0\nTABLE\n  2\nLTYPE\n 70\n1\n"
               "  0\nLTYPE\n  2\nCONTINUOUS\n 70\n0\n  3\nSolid line\n 72\n65\n 73\n0\n 40\n0.0\n  0\nENDTAB\n"
               "  0\nTABLE\n  2\nLAYER\n 70\n1\n"
               "  0\nLAYER\n  2\n0\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n  0\nENDTAB\n"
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
    *stream << "  0\nTEXT\n  8\n0\n 10\n"
            << position.x << "\n 20\n"
            << position.y << "\n 30\n"
            << position.z << "\n 40\n"
            << TextHeight << "\n  1\n"
            << singleLine(text) << '\n';
}

void ExportHelperDxf::exportSphere(const Vec3d<double>& centre, double radius, String)
{
    writePolyface(FacetedShape::sphere(centre, radius));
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
    const auto faces = shape.soundFaces();
    std::ostream& out = *stream;
    out << "  0\nPOLYLINE\n  8\n0\n 66\n1\n 70\n64\n 71\n"
        << shape.vertices.size() << "\n 72\n"
        << faces.size() << '\n';
    for (const auto& vertex : shape.vertices) {
        out << "  0\nVERTEX\n  8\n0\n 10\n"
            << vertex.x << "\n 20\n"
            << vertex.y << "\n 30\n"
            << vertex.z << "\n 70\n192\n";
    }
    for (const auto& face : faces) {
        out << "  0\nVERTEX\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 70\n128\n";
        for (size_t i = 0; i < face.size(); ++i)
            out << ' ' << 71 + i << '\n' << face[i] + 1 << '\n';
    }
    out << "  0\nSEQEND\n";
}

} // namespace Yx
