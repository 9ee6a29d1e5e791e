#pragma once

#include "view3d/Yx3d.h"

namespace Yx3d {

enum class PointSizeMode : int {
    Dynamic = 1,  ///< The legacy renderer chooses a size for each leaf.
    Fixed = 2,    ///< `pointSize`
    Physical = 3, ///< `physicalPointSize`
};

enum class PointColorMode : int { Measured = 0, Black = 1, White = 2, PerScan = 3, PerCluster = 4 };

/// How one view draws scan points. A new record takes its values from the application's settings.
struct ScanPointSettings {
    /// The range and the default of `pointSize`.
    static constexpr float minScaleFactor = 0.5f;
    static constexpr float maxScaleFactor = 10.5f;
    static constexpr float defaultScaleFactor = 2.0f;

    ScanPointSettings();
    bool operator==(const ScanPointSettings&) const = default;

    PointSizeMode pointSizeMode = PointSizeMode::Fixed;
    float pointSize = defaultScaleFactor; ///< Pixels; also the base by which the point image is scaled.
    float physicalPointSize = 0.001f;     ///< Metres.
    PointColorMode forcedColorMode = PointColorMode::Measured;

    bool pointBudgetEnabled = true; ///< Subsamples the points, and scales their image, while the camera moves.
    int pointBudget = -1;           ///< Points, or pixels of the point image, in a moving frame; below 1 for no limit.
    int minPointsPerFrame = -1;
    int maxSubsampleRate = 200;
    bool partialScanRetrieval = true; ///< Lets a gridded scan draw only the part that is in view.

    int clearView = 0;            ///< Not 0: points are drawn with adaptive transparency, and gaps are not filled.
    bool clearViewOn = false;     ///< The switch that the user sees; set together with `clearView`.
    float tomographFactor = 1.0f; ///< The strength of clear view.
};

} // namespace Yx3d
