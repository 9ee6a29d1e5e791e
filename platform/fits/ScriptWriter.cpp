/*
 * Builds one-line script commands for measurements, object markers and imports, and writes them to
 * the log at info level. A line holds "script", a command and a quoted name or file, then
 * key=value pairs set apart by spaces. Free text therefore goes through the quoting function,
 * while numbers are written bare and without spaces.
 */
#include "fits/ScriptWriter.h"

#include "base/Log.h"
#include "model/Models.h"

namespace Yx {
namespace {

String coordinates(const Vec3d<double>& point)
{
    // Rounds to six decimals: (1, 2.5, -3) gives 1.000000,2.500000,-3.000000. The commas bind one
    // point, so lists of points need another separator.
    return String::printf("%.6f,%.6f,%.6f", point.x, point.y, point.z);
}

String line(const char* command, const Object& object)
{
    String text = "script ";
    text << command << " " << YxScriptWriter::quoted(object.getName());
    return text;
}

/// " General.LengthUnit=0 General.AngleUnit=0 …": the record's values but its name, which says nothing of the import.
String settings(const char* record, const AttrContainer& values)
{
    String text;
    for (const auto& attribute : values.getAttributeList()) {
        // Null entries of the list are passed over as well.
        if (!attribute || attribute->getToken() == AttrContainer::NameAttr)
            continue;
        text << " " << record << "." << attribute->getName() << "=";
        // Only strings may keep their spaces, since the quotes hold them together.
        if (dynamicCast<Attr<String>>(attribute.get())) {
            text << YxScriptWriter::quoted(attribute->getValueString());
        } else {
            std::string value = attribute->getValueString().utf8();
            std::erase(value, ' '); // the numbers of a vector stay one value
            text << String(value);
        }
    }
    return text;
}

} // namespace

String YxScriptWriter::quoted(const String& text)
{
    std::string escaped = "\"";
    // Going byte by byte leaves UTF-8 intact, as the bytes of a multi-byte character never equal a
    // quote, a backslash or a newline.
    for (const char c : text.utf8()) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        // A newline would split the command over two log lines. The text a"b comes out as "a\"b".
        escaped += c == '\n' ? ' ' : c;
    }
    return escaped + "\"";
}

void YxScriptWriter::writeMeasureObjectScript(const MeasureObject& measurement)
{
    String text = line("MeasureObject", measurement);
    String scans, points;
    for (const Uuid& scan : measurement.getPointScans())
        scans << (scans.isEmpty() ? "" : ",") << (scan.isNil() ? String() : scan.toString());
    for (const Vec3d<double>& point : measurement.getGlobalPoints())
        points << (points.isEmpty() ? "" : ";") << coordinates(point);
    text << " scans=" << quoted(scans) << " points=" << points;
    log(LogLevel::Info, text);
}

// Follows the marker's parent, so the caller holds the model lock.
void YxScriptWriter::writeSetObjectMarkerScript(const ObjectMarker& marker)
{
    String text = line("SetObjectMarker", marker);
    text << " type=" << quoted(marker.get(ObjectMarker::ObjectType));
    const auto scan = marker.getReferringScan();
    if (scan)
        text << " scan=" << quoted(scan->getUuid().toString());
    // The attribute's default of -1,-1 stands for no cell and is left out.
    if (const Vec2i cell = marker.get(ObjectMarker::Cell); cell.x >= 0 && cell.y >= 0)
        text << " cell=" << cell.x << "," << cell.y;
    // A marker that is not in the model has no place of its own; its object has.
    if (const Object* frame = marker.getParent())
        text << " position="
             << coordinates(frame->calcTrafoTo(nullptr).transformPoint(marker.get(ObjectMarker::Position)));
    log(LogLevel::Info, text);
}

void YxScriptWriter::writeImportScript(const String& file, const GeneralSettings& general,
                                       const MeshImportSettings& meshImport)
{
    String text = "script Import ";
    text << quoted(file) << settings(AppInterface::General.name, general)
         << settings(AppInterface::MeshImport.name, meshImport);
    log(LogLevel::Info, text);
}

} // namespace Yx
