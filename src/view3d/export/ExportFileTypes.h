#pragma once

#include "base/String.h"
#include "view3d/Yx3d.h"

#include <array>

namespace Yx3d {

/// A kind of file that a host can export to.
struct ExportFileType {
    String displayName;
    String fileMask; ///< Such as "*.dxf"; empty where there is none.
    String formatId;
};

/// All the export formats a host may offer, in their fixed order; one row is empty and stays in its place.
const std::array<ExportFileType, 18>& exportFileTypes();

} // namespace Yx3d
