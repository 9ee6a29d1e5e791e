/*
 * Checks that the lines YxScriptWriter puts into the log carry enough to be parsed again. Each
 * test builds objects in a fresh model context, starts a ScriptLines listener, calls one of the
 * writers and hands the caught text to ReadBack, whose fields are compared with the objects. The
 * listener has to exist before the writer is called, since it collects lines as they are logged.
 * The fixture hangs its scan below a shifted folder, so local and global coordinates differ and a
 * writer that mixed them up would be noticed.
 */
#include "fits/ScriptWriter.h"
#include "base/Log.h"
#include "model/Models.h"
#include "model/RootObject.h"

#include <gmock/gmock.h>

#include <regex>

namespace Yx {
namespace {

using Point = Vec3d<double>;

/// The script lines that are written while it lives.
struct ScriptLines {
    // Declared ahead of the listener, so it is built before the callback can append to it and
    // destroyed after the listener has gone.
    std::vector<std::pair<LogLevel, std::string>> lines;
    // The callback captures this, so the object must stay where it was made; a copy's callback
    // would still append to the first one. Log lines without the "script " prefix are dropped,
    // which lets the tests count lines exactly.
    LogListener listener{[this](LogLevel level, const String& line) {
        if (line.utf8().starts_with("script "))
            lines.emplace_back(level, line.utf8());
    }};
};

/// What a user reads back from a line: its command, the name, and the values by key.
struct ReadBack {
    std::string command, name;
    std::map<std::string, std::string> values;

    // A line that does not fit the head pattern leaves all fields empty, so the comparisons in the
    // test fail instead of the constructor.
    explicit ReadBack(const std::string& line)
    {
        // Inside the quotes a backslash takes the next character with it, so an escaped quote does
        // not end the name.
        static const std::regex head(R"re(^script (\w+) "((?:[^"\\]|\\.)*)"(.*)$)re");
        // The quoted form is tried first, so a value with spaces stays whole. The quotes remain
        // part of the stored value, which is why the tests expect them around a type or a scan.
        static const std::regex pair(R"re( ([\w.]+)=("(?:[^"\\]|\\.)*"|\S+))re");
        std::smatch match;
        if (!std::regex_match(line, match, head))
            return;
        command = match[1];
        // Each backslash pair shrinks to its second character: wall\\\\2 as written in the log
        // with two backslashes becomes wall with one backslash and 2.
        name = std::regex_replace(match[2].str(), std::regex(R"(\\(.))"), "$1");
        // The iterators below point into this string, so it needs a name and a life longer than
        // the loop.
        const std::string rest = match[3];
        for (auto it = std::sregex_iterator(rest.begin(), rest.end(), pair); it != std::sregex_iterator(); ++it)
            values[(*it)[1]] = (*it)[2];
    }
    // Splits at semicolons and reads three numbers from each piece, so "1,2,3;4,5,6" gives two
    // points and an empty text gives none.
    static std::vector<Point> points(const std::string& text)
    {
        std::vector<Point> points;
        std::stringstream list(text);
        for (std::string one; std::getline(list, one, ';');) {
            Point point;
            EXPECT_EQ(std::sscanf(one.c_str(), "%lf,%lf,%lf", &point.x, &point.y, &point.z), 3) << one;
            points.push_back(point);
        }
        return points;
    }
};

class ScriptWriter : public testing::Test {
protected:
    ScriptWriter()
    {
        model->makeCurrent();
        // Everything below the folder moves by this much: a local (1, 2, 1.4) is (101, 202, 11.4)
        // globally.
        folder->setDTrafoOut(Mat4d<double>::translation({100, 200, 10}));
        model->root()->addChild(folder);
        scan->setName("Station 1");
        folder->addChild(scan);
    }
    ~ScriptWriter() override { Models::the()->rmContext(model->getId()); }

    const SmartPtr<ModelContext> model = Models::the()->newContext();
    const SmartPtr<Transform> folder = make<Transform>();
    const SmartPtr<PtSetObject> scan = make<PtSetObject>();
};

TEST_F(ScriptWriter, AMeasurementIsALineOfItsGlobalPointsThatReadsBack)
{
    auto measurement = make<MeasureObject>();
    measurement->setName("Pipe \"A\" to wall\\2");
    folder->addChild(measurement);
    measurement->setSimplePolygon3d({{1, 2, 0.5f}, {4, 2, 0.5f}, {4, -1.25f, 3}});
    // One scan per point; the default Uuid of the third shows as nothing after the last comma, so
    // the list keeps three places.
    measurement->setPointScans({scan->getUuid(), scan->getUuid(), Uuid()});

    const ScriptLines script;
    ASSERT_TRUE(Models::isLogOn());
    YxScriptWriter::writeMeasureObjectScript(*measurement);
    ASSERT_EQ(script.lines.size(), 1u);
    EXPECT_EQ(script.lines[0].first, LogLevel::Info);
    const ReadBack line(script.lines[0].second);
    EXPECT_EQ(line.command, "MeasureObject");
    EXPECT_EQ(line.name, "Pipe \"A\" to wall\\2");
    const std::string uuid = scan->getUuid().toString().utf8();
    EXPECT_EQ(line.values.at("scans"), "\"" + uuid + "," + uuid + ",\"");
    const auto points = ReadBack::points(line.values.at("points"));
    ASSERT_EQ(points.size(), 3u);
    const auto expected = measurement->getGlobalPoints();
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_LT((points[i] - expected[i]).length(), 1e-6) << i;
    // A number worked out by hand, independent of getGlobalPoints: local y -1.25 plus the folder's
    // 200 is 198.75.
    EXPECT_NEAR(points[2].y, 200 - 1.25, 1e-6);
}

TEST_F(ScriptWriter, AMarkerIsALineOfItsTypeScanCellAndPlaceWhereItHasThem)
{
    auto marker = make<ObjectMarker>();
    marker->setName("Sphere3");
    marker->set(ObjectMarker::ObjectType, String("Sphere"));
    marker->set(ObjectMarker::Cell, {120, 44});
    marker->set(ObjectMarker::Position, {1, 2, 1.4});
    scan->addChild(marker);

    const ScriptLines script;
    YxScriptWriter::writeSetObjectMarkerScript(*marker);
    // One made in a 3D view: it refers to its scan, but has no cell and no place in the model.
    auto inSpace = make<ObjectMarker>();
    inSpace->setName("Plane7");
    inSpace->set(ObjectMarker::ObjectType, String("Plane"));
    inSpace->setReferringScan(scan);
    YxScriptWriter::writeSetObjectMarkerScript(*inSpace);

    ASSERT_EQ(script.lines.size(), 2u);
    const ReadBack line(script.lines[0].second);
    EXPECT_EQ(line.command, "SetObjectMarker");
    EXPECT_EQ(line.name, "Sphere3");
    EXPECT_EQ(line.values.at("type"), "\"Sphere\"");
    EXPECT_EQ(line.values.at("scan"), "\"" + scan->getUuid().toString().utf8() + "\"");
    EXPECT_EQ(line.values.at("cell"), "120,44");
    const auto place = ReadBack::points(line.values.at("position"));
    ASSERT_EQ(place.size(), 1u);
    EXPECT_LT((place[0] - Point(101, 202, 11.4)).length(), 1e-6);

    const ReadBack other(script.lines[1].second);
    EXPECT_EQ(other.name, "Plane7");
    EXPECT_EQ(other.values.at("type"), "\"Plane\"");
    EXPECT_TRUE(other.values.contains("scan"));
    EXPECT_FALSE(other.values.contains("cell") || other.values.contains("position"));
}

TEST_F(ScriptWriter, AnImportIsALineOfItsFileAndBothRecordsThatReadsBackIntoThem)
{
    auto general = make<GeneralSettings>();
    // The keys in the line use attribute names, not these tokens: MainLengthUnit is written as
    // General.LengthUnit and the Unit below as MeshImport.LengthUnit.
    general->set(GeneralSettings::MainLengthUnit, 2);
    general->set(GeneralSettings::LevelOfDetail, 0.375);
    auto meshImport = make<MeshImportSettings>();
    meshImport->set(MeshImportSettings::Unit, 3);
    meshImport->set(MeshImportSettings::MergeMeshes, true);
    meshImport->set(MeshImportSettings::Orientation, MeshImportSettings::ZUp);
    const String file = "C:\\scans\\plant \"A\".wrl";

    const ScriptLines script;
    YxScriptWriter::writeImportScript(file, *general, *meshImport);
    ASSERT_EQ(script.lines.size(), 1u);
    EXPECT_EQ(script.lines[0].first, LogLevel::Info);
    const ReadBack line(script.lines[0].second);
    EXPECT_EQ(line.command, "Import");
    EXPECT_EQ(line.name, file.utf8());
    // Both records name a length unit; the record in front keeps them apart.
    EXPECT_EQ(line.values.at("General.LengthUnit"), "2");
    EXPECT_EQ(line.values.at("MeshImport.LengthUnit"), "3");
    EXPECT_FALSE(line.values.contains("General.Name") || line.values.contains("MeshImport.Name"));

    // Typed again, the line gives the same settings.
    auto generalAgain = make<GeneralSettings>();
    auto meshImportAgain = make<MeshImportSettings>();
    for (const auto& [key, value] : line.values) {
        // Only the first dot divides record from attribute, so "General.LengthUnit" gives
        // "General" and "LengthUnit".
        const size_t dot = key.find('.');
        ASSERT_NE(dot, std::string::npos) << key;
        AttrContainer& record =
            key.substr(0, dot) == "General" ? static_cast<AttrContainer&>(*generalAgain) : *meshImportAgain;
        // Any prefix other than General ends up at the mesh import record, where a name it does
        // not know fails the next check.
        Attribute* attribute = record.getAttrByName(key.substr(dot + 1));
        ASSERT_TRUE(attribute) << key;
        attribute->assignFrom(value);
    }
    // The 2 stands for the Name attribute of each record, which is not written, as checked above.
    EXPECT_EQ(line.values.size(), general->getAttributeList().size() + meshImport->getAttributeList().size() - 2);
    for (const auto& [original, again] : {std::pair<AttrContainer*, AttrContainer*>{general.get(), generalAgain.get()},
                                          {meshImport.get(), meshImportAgain.get()}}) {
        // Attributes are paired by token, not by position. Name is compared too, although the line
        // omits it, because neither record was given one.
        for (const auto& attribute : original->getAttributeList())
            EXPECT_TRUE(attribute->isValueEqual(*again->getAttr(attribute->getToken()))) << attribute->getName();
    }
    EXPECT_TRUE(meshImportAgain->get(MeshImportSettings::MergeMeshes));
    EXPECT_EQ(generalAgain->get(GeneralSettings::LevelOfDetail), 0.375);
}

} // namespace
} // namespace Yx
