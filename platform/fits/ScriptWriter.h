#pragma once

#include "fits/ObjectMarker.h"
#include "model/AppInterface.h"

namespace Yx {

/// Writes what the user made into the model log as script lines, while `Models::isLogOn()`: one line each, of
/// LogLevel::Info, that a user can read and type again. A line is "script", the command, the object's name (or the
/// file) in quotes, then `key=value` pairs; texts are quoted with `\"` and `\\` escaped, coordinates are global and in
/// metres, with six decimals and joined by commas, points separated by semicolons. Under the model lock.
///
///     script MeasureObject "Measurement1" scans="3f2e…" points=1.000000,2.000000,0.500000;4.000000,2.000000,0.500000
///     script SetObjectMarker "Sphere3" type="Sphere" scan="3f2e…" cell=120,44 position=1.000000,2.000000,1.400000
///     script Import "/data/plant.wrl" General.LengthUnit=0 … MeshImport.Orientation=1 MeshImport.MergeMeshes=0
class YxScriptWriter {
public:
    static void writeMeasureObjectScript(const MeasureObject& measurement);
    /// What a marker lacks is left out: a marker made in a 3D view has no cell, and no position, as it is not in the
    /// model.
    static void writeSetObjectMarkerScript(const ObjectMarker& marker);
    /// A file imported under the application's settings, every one of the two records, each key led by the
    /// record's name: the same names as in the application's settings.
    static void writeImportScript(const String& file, const GeneralSettings& general,
                                  const MeshImportSettings& meshImport);

    /// Quoted as the lines quote texts.
    static String quoted(const String& text);
};

} // namespace Yx
