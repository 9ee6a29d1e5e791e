#include "view3d/Strings.h"

#include "base/Module.h"

namespace Yx3d {
namespace {

constexpr std::pair<int, const char*> entry(StringId id, const char* text)
{
    return {static_cast<int>(id), text};
}

const Module::StringTable table{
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
    entry(StringId::ColormapRainbow, "Rainbow"),
    entry(StringId::ColormapColdHot, "Cold-Hot"),
    entry(StringId::ColormapLinear, "Linear"),
    entry(StringId::ColoringReferenceDefault, "Default"),
    entry(StringId::ColoringReferenceCustom, "Custom"),
    entry(StringId::DriverCompatibilityIssue,
          "A known compatibility issue was detected with the currently installed graphics card driver, which may lead "
          "to a crash of the application. Please update your graphics card driver to the newest version."),
};

} // namespace

String loadString(StringId id)
{
    return Module::loadString(static_cast<int>(id));
}

} // namespace Yx3d
