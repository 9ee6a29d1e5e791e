/*
 * Keeps the format table in one function-local static, which the first call builds and every
 * caller then shares by reference.
 */
#include "view3d/export/ExportFileTypes.h"

namespace Yx3d {

const std::array<ExportFileType, 18>& exportFileTypes()
{
    // The mask does not identify a format: two rows share "*.tvk" and differ only in their
    // formatId. The empty row at index 15 keeps "ptim" at 16 and "vdq" at 17.
    static const std::array<ExportFileType, 18> types{{
        {"MicroStation", "*.rc", "ustation"},
        {"VRML File", "*.wrl", "vrml_point_cloud"},
        {"DXF File", "*.dxf", "dxf"},
        {"XYZ Ascii File", "*.xyz", "xyz_ascii"},
        {"XYZ Binary File", "*.pbin", "xyz_binary"},
        {"IGES File", "*.igs", "iges"},
        {"PTS File", "*.pts", "pts"},
        {"PTX File", "*.ptx", "ptx"},
        {"Pointools POD", "*.pod", "pointools"},
        {"TVK unstructured", "*.tvk", "tvk_unstructured"},
        {"TVK structured", "*.tvk", "tvk_structured"},
        {"JQF File", "*.jqf", "jqf"},
        {"LAS File", "*.las", "las"},
        {"ZNV File", "*.znv", "znv"},
        {"Tomograph File", "", "tomograph"},
        {"", "", ""},
        {"PTIM File", "*.ptim", "ptim"},
        {"VDQ File", "*.vdq", "vdq"},
    }};
    return types;
}

} // namespace Yx3d
