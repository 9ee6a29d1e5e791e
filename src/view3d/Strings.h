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
    ChangeDistanceRange = 857,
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
    // The quick view's tools.
    SaveObjectMarkers = 839,
    Ready = 840,
    PipeFitStart = 843,
    PipeFitNext = 844,
    IntersectionBehindScanner = 845,
    IntersectionNotAdded = 846,
    NoIntersection = 847,
    IntersectionClick = 848,
    MeasureLayerHidden = 858,
    WhiteBalanceSatisfied = 867,
    WhiteBalanceWrongView = 870,
    WhiteBalancing = 872,
    SphereAccuracyHint = 875,
    // What the quick view's other tools wait for.
    CircleStart = 880,
    EllipseStart = 881,
    RectangleStart = 882,
    PolygonStart = 883,
    LineStart = 884,
    IdentifySpheres = 885,
    IdentifyPlanes = 886,
    IdentifyPoints = 887,
    WhiteBalanceStart = 888,
    // What deleting in a polygon waits for.
    PolygonDeleteStart = 889,
    PolygonDeleteClosed = 890,
    // What selecting in a polygon waits for.
    PolygonSelectStart = 891,
    // What the documentation and brush tools wait for.
    DocumentationStart = 892,
    BrushSelectStart = 893,
    // What the picks of a single point wait for.
    PlaceGridStart = 894,
    FlyToPointStart = 895,
    RotationPointStart = 896,
    ColormapRainbow = 47134,
    ColormapColdHot = 47135,
    ColormapLinear = 47136,
    ColoringReferenceDefault = 47138,
    ColoringReferenceCustom = 47139,
    DriverCompatibilityIssue = 47142,
};

String loadString(StringId id);

/// What Escape does to a tool, as its prompt tells it.
enum class OnEscape { Ends, StartsOver };

/// A tool's prompt from the table, which says what the next click is for, followed by what Escape does: "Pipe Fit:
/// Draw line along pipe axis; Escape ends."
String toolPrompt(StringId id, OnEscape escape = OnEscape::Ends);
/// Any tool's sentence with that clause.
String withEscapeClause(String sentence, OnEscape escape = OnEscape::Ends);

/// For a tool whose Escape clears what has been begun, and ends the tool when nothing has.
constexpr OnEscape escapeClears(bool begun)
{
    return begun ? OnEscape::StartsOver : OnEscape::Ends;
}

} // namespace Yx3d
