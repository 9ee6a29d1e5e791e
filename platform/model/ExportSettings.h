#pragma once

#include "base/String.h"

#include <array>
#include <limits>
#include <utility>

namespace Yx {

/// How objects are written.
struct ExportObjectsSettings {
    /// A mesh gets a label with its name.
    bool names = false;
    /// The file being written.
    String targetPath;
};

/// How scan points are written.
struct ExportSettings {
    /// Points nearer to their scanner than the first, or farther than the second, are left out.
    std::pair<double, double> range{0, std::numeric_limits<double>::max()};
    /// What the export is called where it is shown.
    String actionName;
};

/// The fixed switches that a point export asks its target with. A host may read them; the meaning of each is the
/// host's.
struct PointExportOptions {
    int first = 0;
    std::array<bool, 4> flags{};
    int level = 3;
    std::array<bool, 17> more{true, true, false, true, true, false, true,  true, true,
                              true, true, false, true, true, true,  false, false};
};

} // namespace Yx
