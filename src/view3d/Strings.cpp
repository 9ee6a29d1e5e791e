/*
 * Holds the texts that users read as constant pairs of number and literal, and builds tool prompts
 * from them. A prompt runs from toolPrompt() through loadString(), which searches the pairs, to
 * withEscapeClause(), which closes the sentence with what Escape does. A caller that has its own
 * sentence enters at the last step. The pairs are fixed at compile time and no function here
 * changes them, so the calls need no order among themselves. A number without a pair gives an
 * empty text, not an error, and the later steps carry on with it.
 */
#include "view3d/Strings.h"

#include "base/Module.h"

#include <algorithm>

namespace Yx3d {
namespace {

// Turns an id into the plain number that the rows are keyed by; the cast is needed because a
// scoped enum does not convert by itself. Only the pointer to the text is kept, so the text has to
// be a literal or something else that lives as long as the program. As a constexpr function it
// lets the whole array be a constant.
constexpr std::pair<int, const char*> entry(StringId id, const char* text)
{
    return {static_cast<int>(id), text};
}

// One row for each text, found by number and not by position. The rows are not sorted (821 is
// followed by 814), so a search must not rely on their order. If a number stood here twice, the
// first row would win. The compiler does not notice an id that has no row, so a new enumerator
// needs its row added by hand. The texts are handed out as written: %ls and '%' are still in them
// when a caller gets them, as are the line breaks and semicolons between the names in
// GridFlagNames and ScanPointColors.
constexpr std::pair<int, const char*> texts[]{
    entry(StringId::ScanPointsPage, "Scan Points"),
    entry(StringId::ScanDataFilter, "Scan Data Filter"),
    entry(StringId::DeletingPoints, "Deleting points..."),
    entry(StringId::PreparingLodMesh, "Preparing lod mesh..."),
    entry(StringId::RemovingTriangles, "Removing triangles..."),
    entry(StringId::CreatingMesh, "Creating mesh..."),
    entry(StringId::ObjectFit, "Object fit..."),
    entry(StringId::SearchingForNearestPoints, "Searching for nearest points..."),
    entry(StringId::Delete, "Delete"),
    entry(StringId::CouldNotLoadImage, "Couldn't load image!"),
    entry(StringId::SortingMeshes, "Sorting meshes..."),
    entry(StringId::MergingMeshes, "Merging meshes..."),
    entry(StringId::SimplifyingSelection, "Simplifying selection..."),
    entry(StringId::Triangulating, "Triangulating..."),
    entry(StringId::ParsingVrmlFile, "Parsing VRML file..."),
    entry(StringId::TranslatingVrmlFile, "Translating VRML file..."),
    entry(StringId::CheckingPolygons, "Checking polygons.."),
    entry(StringId::SearchingForOverlappedPolygons, "Searching for overlapped polygons.."),
    entry(StringId::GridStyleRegular, "Regular"),
    entry(StringId::GridStylePolar, "Polar"),
    entry(StringId::GridFlagNames, "Primary Scale X\nPrimary Scale Y\nSecondary Scale X\nSecondary Scale Y\nDirection "
                                   "X\nDirection Y\nLabels X\nLabels Y"),
    entry(StringId::MeasureExtend,
          "Measurement: Click to extend the measure line, double click to finish measurement."),
    entry(StringId::MeasureStart, "Measurement: Click to start the measure line, double click to finish measurement."),
    entry(StringId::SynchronizationError, "Synchronization Error, Operation aborted"),
    entry(StringId::MeasureDistance, "Distance"),
    entry(StringId::MeasureOverall, "Overall"),
    entry(StringId::MeasureHorizontal, "Horizontal"),
    entry(StringId::MeasureVertical, "Vertical"),
    entry(StringId::MeasureInvalid, "Invalid"),
    entry(StringId::MeasureLoading, "Loading"),
    entry(StringId::ScanPointColors, "Measured Value;White;Black;Unique for Scans;Unique for Clusters"),
    entry(StringId::ChangeDistanceRange, "Change distance range"),
    entry(StringId::VrmlImport, "VRML Import"),
    entry(StringId::MultipleClippingBoxes, "MultipleClippingBoxes"),
    entry(StringId::SpaceBetweenBoxes, "Space between boxes"),
    entry(StringId::SpaceBetweenBoxOrigins, "Space between box origins"),
    entry(StringId::LowMemoryForGapFilling,
          "Insufficient graphic card memory detected. Turning on the gap filling effect might lead to an instable 3d "
          "View. Would you like to proceed anyway?"),
    entry(StringId::LowMemoryForClearView,
          "Insufficient graphic card memory detected. Turning on the clear view effect might lead to an instable 3d "
          "View. Would you like to proceed anyway?"),
    entry(StringId::LowMemoryForSuperSampling,
          "Insufficient graphic card memory detected. Turning on the super sampling effect might lead to an instable "
          "3d View. Would you like to proceed anyway?"),
    entry(StringId::LayoutPlanTextureFailed, "Texture for layout plan %ls could not be created!"),
    entry(StringId::EnvironmentMapFileTypes, "Image Files (*.bmp,*.jpg,*.png)\n*.bmp;*.jpg;*.png"),
    entry(StringId::SelectEnvironmentMap, "Select environment map image"),
    entry(StringId::EnvironmentMapFailed, "Failed ot load environment map image. Maybe the resolution of the image is "
                                          "too high. Please choose another image."),
    entry(StringId::MaterialFilesMissing, "Some material files were not found."),
    entry(StringId::TextureFilesMissing, "Some texture files were not found."),
    entry(StringId::LayerIsOff, "The visibility layer of the selected object is turned off. Do you want to turn it "
                                "back on before toggling the object visibility?"),
    entry(StringId::SaveObjectMarkers,
          "One or several Object Marker were created by this tool.\nDo you want to save the "
          "scan objects to the scan file?"),
    entry(StringId::Ready, "Ready"),
    entry(StringId::PipeFitStart, "Pipe Fit: Draw line along pipe axis"),
    entry(StringId::PipeFitNext, "Pipe Fit: Draw line to indicate circumference of pipe"),
    entry(StringId::IntersectionBehindScanner,
          "Intersection point would be in the back of scanner position.\nDiscarded."),
    entry(StringId::IntersectionNotAdded, "Failed to add intersection point to '%'.\nDismissed point."),
    entry(StringId::NoIntersection, "Couldn't determine intersection point. Please check error box."),
    entry(StringId::IntersectionClick, "Intersection to plane: Please click to define the intersection point."),
    entry(StringId::MeasureLayerHidden,
          "The measure object won't be visible. Press yes if you want to turn its visibility layer on."),
    entry(StringId::WhiteBalanceSatisfied, "Successfully white balanced scan %ls. Are you satisfied with the result? "
                                           "Click No to undo the operation."),
    entry(StringId::WhiteBalanceWrongView, "Manual white balancing cannot be performed in this view. Please use the "
                                           "view originally started with the manual white balancing operation."),
    entry(StringId::WhiteBalancing, "White Balancing..."),
    entry(StringId::SphereAccuracyHint, "It is possible to mark spheres in 3D Views but marking spheres in Planar View "
                                        "or Quick View yields more accurate results."),
    entry(StringId::CircleStart,
          "Circle Selection: click to select the points within the circle; the wheel changes its size."),
    entry(StringId::EllipseStart, "Ellipse Selection: click at one end of the ellipse and again at the other to select "
                                  "the points within it; the wheel "
                                  "changes its width."),
    entry(StringId::RectangleStart, "Rectangle Selection: drag across the points to select them."),
    entry(
        StringId::PolygonStart,
        "Polygon Selection: click the corners, and double click the last one to select the points within the polygon."),
    entry(StringId::LineStart,
          "Line Selection: click along the line, and double click its end to select the points along it."),
    entry(StringId::IdentifySpheres, "Identify Objects: click on a sphere to fit it."),
    entry(StringId::IdentifyPlanes, "Identify Objects: click on a plane to fit it."),
    entry(StringId::IdentifyPoints, "Identify Objects: click on a point to mark it."),
    entry(StringId::WhiteBalanceStart,
          "Manual White Balancing: click on a surface that is white or grey to make it neutral."),
    entry(StringId::PolygonDeleteStart,
          "Delete in Polygon: click the corners around the points, and double click the last one."),
    entry(StringId::PolygonDeleteClosed,
          "Delete in Polygon: right-click inside the polygon to delete the points inside or outside it; a click "
          "elsewhere starts another polygon."),
    entry(
        StringId::PolygonSelectStart,
        "Select with Polygon: click the corners around the points, and double click the last one to select the points "
        "inside."),
    entry(StringId::DocumentationStart, "Place Documentation: click where the documentation goes."),
    entry(StringId::BrushSelectStart,
          "Select with Brush: drag over the points to select them, and turn the wheel to size the brush."),
    entry(StringId::PlaceGridStart, "Place Grid at Point: click where the grid's origin goes."),
    entry(StringId::FlyToPointStart, "Fly to Point: click the point to fly to."),
    entry(StringId::RotationPointStart, "Rotation Point: click the point for the view to turn about."),
    entry(StringId::ColormapRainbow, "Rainbow"),
    entry(StringId::ColormapColdHot, "Cold-Hot"),
    entry(StringId::ColormapLinear, "Linear"),
    entry(StringId::ColoringReferenceDefault, "Default"),
    entry(StringId::ColoringReferenceCustom, "Custom"),
    entry(StringId::DriverCompatibilityIssue,
          "A known compatibility issue was detected with the currently installed graphics card driver, which may lead "
          "to a crash of the application. Please update your graphics card driver to the newest version."),
};

// Takes the same rows that loadString() searches, so that each text is written in one place only.
// It has to stand after the array that it is built from.
const Module::StringTable table(texts);

} // namespace

// Compares the id with the first member of each pair, from the top, and makes a String from the
// second. StringId::Delete, for example, is 814 and gives "Delete". The search is linear and is
// repeated at each call, as nothing is remembered between calls.
String loadString(StringId id)
{
    // Read from the array, which needs no start-up, so that the statics of other files may ask while the library loads.
    const auto text = std::ranges::find(texts, static_cast<int>(id), &std::pair<int, const char*>::first);
    // Without a match the search ends at the end of the array, which must not be dereferenced. The
    // empty String that goes back instead is the only sign of a missing row.
    return text == std::end(texts) ? String::EMPTY : String(text->second);
}

// Looks the sentence up and leaves the joining to withEscapeClause(), so that prompts from the
// table and sentences made elsewhere end alike. With escapeClears(true) the text of PolygonStart
// ends in "within the polygon; Escape starts over.", and with escapeClears(false) in "within the
// polygon; Escape ends."
String toolPrompt(StringId id, OnEscape escape)
{
    // If the id has no row, the prompt is the clause alone, "; Escape ends." or "; Escape starts
    // over."
    return withEscapeClause(loadString(id), escape);
}

// Works on its own parameter, so the sentence may come with or without a stop: "Fly to Point:
// click the point to fly to." becomes "Fly to Point: click the point to fly to; Escape ends." Only
// a single stop is cut, and any other last character stays. An empty sentence does not end in a
// stop, so the length is at least 1 wherever 1 is taken from it.
String withEscapeClause(String sentence, OnEscape escape)
{
    // The clause takes the place of the sentence's stop.
    if (sentence.view().ends_with(L'.'))
        sentence = sentence.substr(0, sentence.length() - 1);
    // The parentheses are needed because + binds tighter than the comparison and the choice. Both
    // clauses bring their own semicolon and final stop, so nothing may be added after them.
    return sentence + (escape == OnEscape::Ends ? "; Escape ends." : "; Escape starts over.");
}

} // namespace Yx3d
