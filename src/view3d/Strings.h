#pragma once

#include "base/String.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// The library's string table: texts that users read.
enum class StringId : int {
    ScanDataFilter = 775,
    PreparingLodMesh = 817,
    RemovingTriangles = 818,
    CreatingMesh = 819,
    ObjectFit = 820,
    SearchingForNearestPoints = 821,
    SortingMeshes = 822,
    MergingMeshes = 823,
    SimplifyingSelection = 824,
    Triangulating = 825,
    CheckingPolygons = 832,
    SearchingForOverlappedPolygons = 833,
    SynchronizationError = 849,
    LowMemoryForGapFilling = 863,
    LowMemoryForSuperSampling = 865,
    MaterialFilesMissing = 876,
    TextureFilesMissing = 877,
    LayerIsOff = 878,
    DriverCompatibilityIssue = 47142,
};

String loadString(StringId id);

} // namespace Yx3d
