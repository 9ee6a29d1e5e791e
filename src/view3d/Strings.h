#pragma once

#include "base/String.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// The library's string table: texts that users read.
enum class StringId : int {
    ScanPointsPage = 771,
    ScanDataFilter = 775,
    DeletingPoints = 816,
    PreparingLodMesh = 817,
    RemovingTriangles = 818,
    CreatingMesh = 819,
    ObjectFit = 820,
    SearchingForNearestPoints = 821,
    Delete = 814,
    CouldNotLoadImage = 815,
    SortingMeshes = 822,
    MergingMeshes = 823,
    SimplifyingSelection = 824,
    Triangulating = 825,
    ParsingVrmlFile = 830,
    TranslatingVrmlFile = 831,
    CheckingPolygons = 832,
    SearchingForOverlappedPolygons = 833,
    GridStyleRegular = 836,
    GridStylePolar = 837,
    GridFlagNames = 838,
    MeasureExtend = 841,
    MeasureStart = 842,
    SynchronizationError = 849,
    MeasureDistance = 850,
    MeasureOverall = 851,
    MeasureHorizontal = 852,
    MeasureVertical = 853,
    MeasureInvalid = 854,
    MeasureLoading = 855,
    ScanPointColors = 856,
    VrmlImport = 859,
    MultipleClippingBoxes = 860,
    SpaceBetweenBoxes = 861,
    SpaceBetweenBoxOrigins = 862,
    LowMemoryForGapFilling = 863,
    LowMemoryForClearView = 864,
    LowMemoryForSuperSampling = 865,
    LayoutPlanTextureFailed = 866,
    EnvironmentMapFileTypes = 871,
    SelectEnvironmentMap = 873,
    EnvironmentMapFailed = 874,
    MaterialFilesMissing = 876,
    TextureFilesMissing = 877,
    LayerIsOff = 878,
    ColormapRainbow = 47134,
    ColormapColdHot = 47135,
    ColormapLinear = 47136,
    ColoringReferenceDefault = 47138,
    ColoringReferenceCustom = 47139,
    DriverCompatibilityIssue = 47142,
};

String loadString(StringId id);

} // namespace Yx3d
