/*
 * Runs exports from a view's scene down to the file on disk and reads the file back. ExportingApp
 * plays the user: it answers the query for a target, and records messages, progress and finished
 * files. ExportView sets that up with a view, a folder for output and a folder for caches; its
 * exportObjects sets the target, synchronises and starts the export. Scan tests set the target
 * themselves and call exportPoints. Failures are provoked with FileSizeLimit, and the folder's
 * file count then shows whether anything was left behind.
 */
#include "export/ExportPoints.h"
#include "fits/ObjectMarker.h"
#include "model/ClippingBox.h"
#include "model/Command.h"
#include "model/DataManager.h"
#include "model/Shapes.h"
#include "points/ChunkedSelection.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanImport.h"
#include "storage/ImageIO.h"
#include "support/TempFolder.h"
#include "view3d/export/ExportFileTypes.h"
#include "view3d/export/ExportFixture.h"
#include "view3d/export/_3ExportHelper.h"
#include "view3d/export/_3VRMLExporter.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/AxisAngle.h"
#include "view3d/scene/_3Models.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <sys/resource.h>

namespace Yx3d {
namespace {

using testing::ElementsAre;

/// Answers the export queries with a file and a format, and notes what it is asked and told.
struct ExportingApp : Yx::AppInterface {
    // An answer of 0 lets the export go on and 1 cancels it. Path and format are filled in either
    // way, so a cancelled export has to go by the answer alone.
    int getObjectExportTarget(String& path, String& formatId) override
    {
        ++objectQueries;
        path = target, formatId = format;
        return answer;
    }
    int getPointExportTarget(String& path, String& formatId, const Yx::PointExportOptions&) override
    {
        ++pointQueries;
        path = target, formatId = format;
        return answer;
    }
    void exportDone(const String& path) override { done.push_back(path); }
    void informUser(const String& text) override { heard.push_back(text); }
    void showProgress(const String& task, double fraction) override
    {
        // The lock covers both the list and the callback, so steps are heard one at a time. A
        // callback must not report progress itself, since std::mutex cannot be locked twice by one
        // thread.
        const std::scoped_lock lock(progressLock);
        progress.emplace_back(task, fraction);
        if (onProgress)
            onProgress(fraction);
    }
    bool isCancelRequested() const override { return cancelling; }

    // Both queries answer with this pair, so a test sets it anew before each export to another
    // file.
    String target, format;
    int answer = 0, objectQueries = 0, pointQueries = 0;
    std::vector<String> done, heard;
    std::mutex progressLock;
    std::vector<std::pair<String, double>> progress;
    /// Hears each step of the progress, under the lock of the progress.
    std::function<void(double fraction)> onProgress;
    // Atomic because isCancelRequested reads it without taking the lock, while a progress callback
    // may set it.
    std::atomic<bool> cancelling = false;
};

/// Writes past `bytes` into any file fail while it lives, as they do on a full disk, though with a reason of their own.
class FileSizeLimit {
public:
    // Lowers the limit for the whole process, so an instance should enclose nothing but the export
    // under test. Files that a test needs are written before it or after it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_usual);
        // The write fails then, instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // The hard limit stays as it was. An ordinary process may raise its soft limit again up to
        // the hard one, which is what the destructor relies on.
        const rlimit tight{bytes, m_usual.rlim_max};
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    // A copy would restore the usual limit when it died, while the first instance was still meant
    // to hold it down.
    FileSizeLimit(const FileSizeLimit&) = delete;
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_usual); }

private:
    rlimit m_usual{};
};

// Gives an empty string for a file that cannot be opened. Binary mode keeps the line ends as they
// were written.
std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ExportRecords, HaveTheirNamesAndCreateNothing)
{
    // The expected names are spelled out here, so renaming a class shows up as a failure.
    const std::pair<const YxClass*, const char*> records[] = {{_3ObjectExporter::Class(), "_3ObjectExporter"},
                                                              {_3DXFExporter::Class(), "_3DXFExporter"},
                                                              {_3IGESExporter::Class(), "_3IGESExporter"},
                                                              {_3VRMLExporter::Class(), "_3VRMLExporter"}};
    for (const auto& [record, name] : records) {
        EXPECT_EQ(record->getName(), name);
        // The class records serve for names and parentage; none of these exporters can be made
        // through its record.
        EXPECT_EQ(record->create(), nullptr) << name;
    }
    EXPECT_EQ(_3ObjectExporter::Class()->getParent(), Yx::ExternalExporter::Class());
    EXPECT_EQ(_3VRMLExporter::Class()->getParent(), Yx::ExportExtension::Class());
}

TEST(MatrixToAxisAngle, GivesTheAxisAndTheAngleOfTheRotation)
{
    Vec4d<double> out;
    matrixToAxisAngle(Mat4d<double>(), out);
    // With no rotation every axis would do. The function settles on x with an angle of zero, and
    // callers can count on a unit axis.
    EXPECT_EQ(out, Vec4d<double>(1, 0, 0, 0));
    // At half a turn the antisymmetric part of the matrix vanishes, since sin(pi) is 0, so the
    // axis cannot be read from it. This case needs a calculation of its own.
    matrixToAxisAngle(Mat4d<double>::rotation({0, 0, 1}, std::numbers::pi), out);
    EXPECT_LT((out.xyz() - Point(0, 0, 1)).length(), 1e-12);
    EXPECT_NEAR(out.w, std::numbers::pi, 1e-12);

    // 3.1 lies close to pi, where the sine is about 0.04 and an axis taken from small differences
    // would lose accuracy. The oblique axis makes all three components count.
    for (const double angle : {0.3, 2.5, 3.1}) {
        Mat4d<double> turned;
        turned.setAxisAngle({Point(1, 2, 3).normalized(), angle});
        matrixToAxisAngle(turned, out);
        EXPECT_LT((out.xyz() - Point(1, 2, 3).normalized()).length(), 1e-9) << angle;
        EXPECT_NEAR(out.w, angle, 1e-9);
    }
}

// Rows are addressed by position, so inserting or removing one shifts the meaning of those after
// it.
TEST(ExportFileTypes, HaveEighteenRowsInTheirPlaces)
{
    const auto& types = exportFileTypes();
    EXPECT_EQ(types.size(), 18u);
    EXPECT_EQ(types[9].fileMask, "*.tvk");
    // Two neighbouring rows share one mask, so a mask alone does not identify a row.
    EXPECT_EQ(types[10].fileMask, "*.tvk");
    EXPECT_EQ(types[14].displayName, "Tomograph File");
    EXPECT_TRUE(types[14].fileMask.isEmpty());
    // An entirely empty row still takes its place and keeps the rows after it where they are.
    EXPECT_TRUE(types[15].displayName.isEmpty() && types[15].fileMask.isEmpty() && types[15].formatId.isEmpty());
    EXPECT_EQ(types[2].formatId, "dxf");
    EXPECT_EQ(types[5].fileMask, "*.igs");
}

class ExportView : public ModelTest {
protected:
    ExportView() : ModelTest(make<ExportingApp>())
    {
        // Set before any test imports a scan, so that the octrees go to this fixture's own folder
        // and not to the user's cache. The members exist by now, since they are built before the
        // constructor's body runs.
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        // Seen from here, objects near the origin lie ahead and those at y = -40 lie behind the
        // camera; the export depends on what the camera sees.
        view.lookAt({0, -20, 0});
    }

    // The cast holds because the constructor hands an ExportingApp to the base class.
    ExportingApp& user() { return static_cast<ExportingApp&>(*app); }
    /// Whether the file was written.
    bool exportObjects(const std::filesystem::path& file, const char* format = "dxf")
    {
        user().target = String::fromPath(file), user().format = format;
        // Tests change the model and export right away. Synchronising first brings those changes
        // into the scene that the export reads.
        Yx::SyncAll();
        return _3ExportHelper::exportObjects(&view.scene());
    }
    /// Imports a triangle that shows `picture`, whose file it writes to `source`, and looks at it.
    void importWall(const Yx::TempFolder& source, const Yx::Image& picture)
    {
        // A failed ASSERT leaves just this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(Yx::ImageIO::saveImage(picture, source / "wall.png"), Result::Ok);
        source.write("wall.mtl", "newmtl wall\nmap_Kd wall.png\n");
        // The files refer to each other by name: the mesh names wall.mtl, which names wall.png.
        // All three must therefore lie in the same folder before the import.
        const auto imported = Yx::DataManager::the().importFile(source.write(
            "wall.obj", "mtllib wall.mtl\nusemtl wall\nv 0 0 0\nv 1 0 0\nv 1 0 1\nvt 0 0\nf 1/1 2/1 3/1\n"));
        ASSERT_EQ(imported.result, Result::Ok);
        Yx::SyncAll();
        // The triangle spans 0 to 1 in x and z, so this looks straight at its middle from 5 units
        // away.
        view.lookAt({0.5, -5, 0.5}, {0.5, 0, 0.5});
    }

    TestView view;
    Yx::TempFolder folder;
    Yx::TempFolder cache; ///< Of the scans' octrees.
};

TEST_F(ExportView, EveryModelHasOneExporterOfTheThreeFormats)
{
    const auto exporters = context->getObjectExporters();
    ASSERT_EQ(exporters.size(), 1u);
    ASSERT_TRUE(isA<_3ObjectExporter>(exporters[0]));
    EXPECT_TRUE(isA<_3DXFExporter>(exporters[0]->getDxfExporter()));
    EXPECT_TRUE(isA<_3IGESExporter>(exporters[0]->getIgesExporter()));
    EXPECT_TRUE(isA<_3VRMLExporter>(exporters[0]->getVrmlExporter()));
    const _3ObjectExporter copy(*static_cast<_3ObjectExporter*>(exporters[0].get()));
    // A copied exporter shares its format exporters with the first one instead of making its own.
    EXPECT_EQ(copy.getDxfExporter(), exporters[0]->getDxfExporter());
}

TEST_F(ExportView, OnlyVisibleObjectsThatTheCameraSeesAreWrittenInGlobalCoordinates)
{
    model->setDTrafoOut(Mat4d<double>::translation({1000, 2000, 0}));
    const auto folderObject = add(make<Yx::Transform>());
    folderObject->setDTrafoOut(Mat4d<double>::translation({0, 0, 1}));
    const auto sphere = add(make<Yx::Sphere>(), folderObject);
    sphere->set(Yx::Sphere::Position, {1, 0, 0});
    const auto hidden = add(make<Yx::Sphere>(), folderObject);
    const auto behind = add(make<Yx::Pipe>());
    // The camera stands at y = -20 and looks towards the origin, so the pipe is visible in itself
    // but behind the viewer.
    behind->set(Yx::Pipe::Position, {0, -40, 0});
    Yx::SyncAll();
    {
        // Scene nodes may be changed only under a write lock. The block releases it before the
        // export starts.
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        view.nodeOf(hidden)->setVisible(false);
    }

    exportObjects(folder / "view.dxf");
    EXPECT_EQ(user().objectQueries, 1);
    const auto lines = linesOf(contentsOf(folder / "view.dxf"));
    // Three objects were added and one polyline is written: the hidden sphere and the pipe behind
    // the camera are missing.
    EXPECT_EQ(std::ranges::count(lines, "POLYLINE"), 1);
    // The sphere's south pole comes first.
    const auto first = std::ranges::find(lines, " 10");
    ASSERT_NE(first, lines.end());
    // A DXF file alternates group codes and values, so from " 10" the values of x, y and z are 1,
    // 3 and 5 lines on. The centre is (1000, 2000, 0) + (0, 0, 1) + (1, 0, 0) = (1001, 2000, 1),
    // and the pole lies one radius below it, at z = 0.
    EXPECT_EQ(std::stod(first[1]), 1001);
    EXPECT_EQ(std::stod(first[3]), 2000);
    EXPECT_EQ(std::stod(first[5]), 0);
    EXPECT_EQ(lines.back(), "EOF");
    // The objects of the model stay where they were.
    EXPECT_EQ(sphere->get(Yx::Sphere::Position), Point(1, 0, 0));
}

TEST_F(ExportView, APipeIsWrittenThroughItsTransformsObject)
{
    const auto pipe = add(make<Yx::Pipe>());
    pipe->set(Yx::Pipe::Axis, {1, 0, 0});
    pipe->set(Yx::Pipe::Position, {2, 0, 0});
    exportObjects(folder / "pipe.wrl", "vrml");
    const std::string text = contentsOf(folder / "pipe.wrl");
    // VRML readers recognise the format by this exact first line.
    EXPECT_TRUE(text.starts_with("#VRML V2.0 utf8\n"));
    // The model's (2, 0, 0) is the same in the file's axes, since turning +z up into +y up leaves
    // x alone.
    EXPECT_NE(text.find("\t\ttranslation 2 0 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("geometry Cylinder { radius 1 height 1 }"), std::string::npos);
    EXPECT_NE(text.find("material DEF SharedMaterial"), std::string::npos);
    // The pipe's own node stands for nothing; through the transform above it the pipe is written once.
    EXPECT_EQ(std::ranges::count(linesOf(text), "\t\t\t\tgeometry Cylinder { radius 1 height 1 }"), 1) << text;
}

TEST_F(ExportView, ARectangleIsWrittenAsItsFaceAndThePlanesLeftOutAreNamed)
{
    // A wall of 4 by 2 facing -y, whose corners lie at x = 3 and 7, z = 0 and 2.
    const auto rectangle = add(make<Yx::Rectangle>());
    rectangle->setName("Door");
    rectangle->set(Yx::Rectangle::Position, {5, 0, 1});
    rectangle->set(Yx::Rectangle::Normal, {0, -1, 0});
    // The axes are half extents: 5 - 2 and 5 + 2 give x = 3 and 7, and 1 - 1 and 1 + 1 give z = 0
    // and 2.
    rectangle->set(Yx::Rectangle::MajorAxis, {2, 0, 0});
    rectangle->set(Yx::Rectangle::MinorAxis, {0, 0, 1});
    add(make<Yx::Plane>())->setName("Floor");
    const auto roof = add(make<Yx::PlaneEx>());
    roof->setName("Roof");
    roof->set(Yx::PlaneEx::Outline, Yx::Polygon3d{{0, 0, 3}, {1, 0, 3}, {1, 1, 3}});

    exportObjects(folder / "door.dxf");
    auto lines = linesOf(contentsOf(folder / "door.dxf"));
    ASSERT_EQ(std::ranges::count(lines, "POLYLINE"), 1);
    std::vector<Point> corners;
    for (auto x = std::ranges::find(lines, " 10"); x != lines.end(); x = std::find(x + 1, lines.end(), " 10")) {
        // Not every record with a " 10" is a corner; those with x written as 0 are passed over.
        // That works because no corner of this wall has x = 0.
        if (x[1] != "0")
            corners.emplace_back(std::stod(x[1]), std::stod(x[3]), std::stod(x[5]));
    }
    // Any starting corner will do, so the order is not compared.
    EXPECT_THAT(corners, testing::UnorderedElementsAre(Point(3, 0, 0), Point(7, 0, 0), Point(7, 0, 2), Point(3, 0, 2)));
    // Objects are grouped by the reason for leaving them out, and the reasons are joined into one
    // sentence, so the user gets a single message for each export.
    EXPECT_THAT(user().heard, ElementsAre("The export leaves out the plane \"Floor\", since a plane has no bounds to "
                                          "write; and the extended plane \"Roof\", whose holes no face of the export "
                                          "can have."));

    exportObjects(folder / "door.wrl", "vrml");
    const std::string vrml = contentsOf(folder / "door.wrl");
    // In VRML's axes, +y up.
    EXPECT_NE(vrml.find("coord Coordinate { point [ 3 0 0, 7 0 0, 7 2 0, 3 2 0 ] }"), std::string::npos) << vrml;
    // In VRML -1 ends a face, so this is one face with four corners and not two triangles.
    EXPECT_NE(vrml.find("coordIndex [ 0 1 2 3 -1 ]"), std::string::npos);

    exportObjects(folder / "door.igs", "iges");
    // An IGES directory entry starts with its entity type, right-aligned in eight columns; 144 is
    // the trimmed surface.
    constexpr std::string_view TrimmedSurface = "     144";
    size_t faces = 0;
    // IGES lines are 80 characters long, with the section letter in column 73, which is index 72.
    // Checking for D keeps parameter lines from being counted.
    for (const auto& line : linesOf(contentsOf(folder / "door.igs")))
        faces += line.size() == 80 && line[72] == 'D' && line.starts_with(TrimmedSurface);
    EXPECT_EQ(faces, 2u) << "each entry of the directory takes two lines";

    // A plane as a fit leaves it, without a name of its own, is named as the tree shows it.
    add(make<Yx::Plane>())->setName("");
    Yx::SyncAll();
    // The two exports before this one added the same message again, so the list is emptied to see
    // the next one alone.
    user().heard.clear();
    exportObjects(folder / "door.dxf");
    // Planes with the same reason are named together in the plural, while the roof keeps its own
    // part of the sentence.
    EXPECT_THAT(user().heard,
                ElementsAre("The export leaves out the planes \"Floor\" and \"Plane\", since a plane has no bounds "
                            "to write; and the extended plane \"Roof\", whose holes no face of the "
                            "export can have."));
}

// None of them has a shape that a format of objects holds. What is written beside them is written as ever.
TEST_F(ExportView, LayoutPlansNotesMeasurementsAndClippingBoxesLeftOutAreNamed)
{
    add(make<Yx::Sphere>())->setName("Ball");
    const auto plan = add(make<Yx::LayoutPlan>());
    plan->setName("Ground floor");
    plan->setDTrafoOut(Mat4d<double>::scaling({4, 4, 1}));
    const auto note = add(make<Yx::DocumentationObject>());
    note->setName("Valve");
    note->set(Yx::DocumentationObject::Position, {1, 0, 0});
    auto measurement = make<Yx::MeasureObject>();
    measurement->setSimplePolygon3d({{0, 0, 0}, {3, 0, 0}});
    measurement->setFinished(true);
    measurement->setName("Span");
    // The measurement enters the model through its own attachToModel and not through add. It was
    // marked finished beforehand.
    ASSERT_TRUE(measurement->attachToModel());
    const auto box = add(make<Yx::ClippingBox>());
    box->setName("Cut");

    // The format id decides what is written, not the extension, so all three can use site.out.
    // Each export replaces the one before.
    for (const char* format : {"dxf", "iges", "vrml"}) {
        user().heard.clear();
        EXPECT_TRUE(exportObjects(folder / "site.out", format)) << format;
        EXPECT_THAT(user().heard, ElementsAre("The export leaves out the layout plan \"Ground floor\", the "
                                              "documentation object \"Valve\", the measurement \"Span\" "
                                              "and the clipping box \"Cut\", which have no shape to write."))
            << format;
    }
    // VRML came last in the loop, so site.out now holds its text.
    const auto lines = linesOf(contentsOf(folder / "site.out"));
    EXPECT_EQ(std::ranges::count(lines, "\t\t\t\tgeometry Sphere { radius 1 }"), 1);
    EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& line) { return line.ends_with("Shape {"); }), 2)
        << "the shared material's, and the ball's";

    // A plane is left out for another reason than the rest, so the sentence now has two parts,
    // joined by "; and".
    add(make<Yx::Plane>())->setName("Floor");
    Yx::SyncAll();
    user().heard.clear();
    exportObjects(folder / "site.dxf");
    EXPECT_THAT(user().heard, ElementsAre("The export leaves out the plane \"Floor\", since a plane has no bounds to "
                                          "write; and the layout plan \"Ground floor\", the documentation object "
                                          "\"Valve\", the measurement \"Span\" and the clipping box \"Cut\", "
                                          "which have no shape to write."));
}

// Each is shown in a view, and no format writes anything of it.
TEST_F(ExportView, PointsOriginsAndLinesLeftOutAreNamed)
{
    add(make<Yx::Sphere>())->setName("Ball");
    // As identification leaves a point: beside its marker, which no view shows.
    const auto stations = add(make<Yx::Transform>());
    const auto spot = add(make<Yx::Point3d>(), stations);
    // The marker below gets the same name, yet the message must name "Spot" once: what no view
    // shows is not reported as left out.
    spot->setName("Spot");
    spot->set(Yx::Point3d::Position, {1, 0, 0});
    const auto marker = add(make<Yx::ObjectMarker>(), stations);
    marker->setName("Spot");
    const auto station = add(make<Yx::Origin>());
    station->setName("Station 1");
    const auto edge = add(make<Yx::Line>());
    edge->setName("Edge");
    edge->set(Yx::Line::Polygon, Yx::Polygon3d{{0, 0, 0}, {1, 0, 1}});

    for (const char* format : {"dxf", "iges", "vrml"}) {
        user().heard.clear();
        EXPECT_TRUE(exportObjects(folder / "site.out", format)) << format;
        // The line was added last but is named first, so the parts of the sentence do not simply
        // follow the order in which objects were added.
        EXPECT_THAT(user().heard, ElementsAre("The export leaves out the line \"Edge\", since the export writes no "
                                              "lines; and the point \"Spot\" and the origin \"Station 1\", which "
                                              "have no shape to write."))
            << format;
    }
}

// What a view shows of each kind, beside a ball that is written: the user hears that it is left out, by its name.
TEST_F(ExportView, EveryKindThatTheFormatsCannotWriteIsNamedWhenLeftOut)
{
    add(make<Yx::Sphere>())->setName("Ball");
    // Sets an object up and returns it, so that each row of the table below can be a single
    // expression.
    const auto placed = [](SmartPtr<Yx::Object> object, auto&& setUp) {
        setUp(*object);
        return object;
    };
    // For kinds that the export reports with their default values, without any further set-up.
    const auto asItIs = [](Yx::Object&) {};
    // Pairs an object with the middle of the sentence; the test adds the fixed beginning and the
    // full stop. A slab is reported in the words used for a plane.
    const std::pair<SmartPtr<Yx::Object>, const char*> kinds[] = {
        {placed(make<Yx::Plane>(), asItIs), "the plane \"It\", since a plane has no bounds to write"},
        {placed(make<Yx::Slab>(), asItIs), "the plane \"It\", since a plane has no bounds to write"},
        {placed(make<Yx::PlaneEx>(),
                [](Yx::Object& roof) {
                    roof.set(Yx::PlaneEx::Outline, Yx::Polygon3d{{0, 0, 3}, {1, 0, 3}, {1, 1, 3}});
                }),
         "the extended plane \"It\", whose holes no face of the export can have"},
        {placed(make<Yx::Line>(),
                [](Yx::Object& edge) {
                    edge.set(Yx::Line::Polygon, Yx::Polygon3d{{0, 0, 0}, {1, 0, 1}});
                }),
         "the line \"It\", since the export writes no lines"},
        {placed(make<Yx::LayoutPlan>(), asItIs), "the layout plan \"It\", which has no shape to write"},
        {placed(make<Yx::DocumentationObject>(), asItIs),
         "the documentation object \"It\", which has no shape to write"},
        {placed(make<Yx::ClippingBox>(), asItIs), "the clipping box \"It\", which has no shape to write"},
        {placed(make<Yx::Point3d>(),
                [](Yx::Object& spot) {
                    spot.set(Yx::Point3d::Position, {1, 0, 0});
                }),
         "the point \"It\", which has no shape to write"},
        {placed(make<Yx::Origin>(), asItIs), "the origin \"It\", which has no shape to write"},
        {placed(make<Yx::Droplet>(), asItIs), "the droplet \"It\", since the export has no shape for a droplet"},
    };
    for (const auto& [object, told] : kinds) {
        // The name is the same for all, so the rows differ in the kind and the reason alone.
        object->setName("It");
        add(object);
        Yx::SyncAll();
        user().heard.clear();
        // Leaving something out is not a failure: the ball is still written and the export reports
        // success.
        EXPECT_TRUE(exportObjects(folder / "site.dxf")) << told;
        EXPECT_THAT(user().heard, ElementsAre(String("The export leaves out ") + told + "."));
        // Taken out again before the next row; otherwise the following message would name both
        // objects.
        object->remove();
        Yx::SyncAll();
    }
}

TEST_F(ExportView, SceneNodesInTheModelKeepTheirPlaceAndAreLeftAsTheyWere)
{
    const auto placed = add(make<Yx::Transform>());
    placed->setDTrafoOut(Mat4d<double>::translation({0, 0, 3}));
    // The cone stands at (1, 0, 0) below a shift of (0, 0, 3), so globally at (1, 0, 3), which the
    // file has as 1 3 0.
    const auto cone = add(coneAt({1, 0, 0}, {0, 0, 1}, 1, 2), placed);
    // A box stands at the origin of the transform above it.
    const auto turned = make<_3Transform>();
    // The left factor acts first: the box is turned about its own origin and then moved to (2, 0,
    // 0). In the other order the turn would carry it to (0, 2, 0).
    turned->setTrafoOut(
        Mat4f(Mat4d<double>::rotation({0, 0, 1}, std::numbers::pi / 2) * Mat4d<double>::translation({2, 0, 0})));
    const auto boxNode = boxOf({1, 2, 3});
    turned->addChild(boxNode);
    add(turned);
    // A pipe is drawn along y at the origin of the transform above it, whatever its own position and axis say.
    const auto upright = make<_3Transform>();
    const Mat4f uprightPlace(Mat4d<double>::rotation({1, 0, 0}, std::numbers::pi / 2) *
                             Mat4d<double>::translation({5, 0, 0}));
    upright->setTrafoOut(uprightPlace);
    // Position and axis are deliberately at odds with the place in `upright`. If the export used
    // them, the translation looked for below would not be 5 0 0.
    const auto uprightPipe = pipeAt({7, 7, 7}, {1, 0, 0}, 0.5, 2);
    upright->addChild(uprightPipe);
    add(upright);

    // The file has VRML's +y up: the model's (x, y, z) is its (x, z, -y), a quarter turn about x.
    exportObjects(folder / "nodes.wrl", "vrml");
    const auto lines = linesOf(contentsOf(folder / "nodes.wrl"));
    EXPECT_TRUE(std::ranges::find(lines, "\t\ttranslation 1 3 0") != lines.end());
    const auto box = std::ranges::find(lines, "\t\ttranslation 2 0 0");
    ASSERT_TRUE(box != lines.end()) << contentsOf(folder / "nodes.wrl");
    // The rotation is written on the line after the translation. Cutting off the label leaves four
    // numbers, three for the axis and one for the angle in radians.
    std::istringstream rotation(box[1].substr(std::string("\t\trotation ").size()));
    Vec4d<double> axisAngle;
    rotation >> axisAngle.x >> axisAngle.y >> axisAngle.z >> axisAngle.w;
    // A quarter turn about z, then the quarter turn back about x: a third of a turn about (-1, 1, 1).
    EXPECT_LT((axisAngle.xyz() - Point(-1, 1, 1) / std::sqrt(3.0)).length(), 1e-6);
    EXPECT_NEAR(axisAngle.w, 2 * std::numbers::pi / 3, 1e-6);
    // The export works out global places without writing them back: the cone still has its local
    // position.
    EXPECT_EQ(cone->getPosition(), Vec3f(1, 0, 0));

    const auto pipe = std::ranges::find(lines, "\t\ttranslation 5 0 0");
    ASSERT_TRUE(pipe != lines.end());
    // The shape follows three lines below the translation, so it belongs to this very transform.
    EXPECT_EQ(pipe[3], "\t\t\tShape {");
    std::istringstream turn(pipe[1].substr(std::string("\t\trotation ").size()));
    turn >> axisAngle.x >> axisAngle.y >> axisAngle.z >> axisAngle.w;
    // Drawn along the model's z, which is the file's y, the axis of VRML's cylinders.
    EXPECT_NEAR(axisAngle.w, 0, 1e-6);
    // Pending changes are carried out first, so that a late one to the nodes would be noticed by
    // the checks below.
    Yx::SyncAll();
    EXPECT_EQ(upright->getTrafoOut(), uprightPlace);
    EXPECT_EQ(uprightPipe->getAxis(), Vec3f(1, 0, 0));
    EXPECT_EQ(uprightPipe->getPosition(), Vec3f(7, 7, 7));
}

TEST_F(ExportView, AnImportedMeshInMapCoordinatesIsWrittenInThem)
{
    // Takes the file's coordinates as they are; with y taken as up, the import would swap the axes
    // of the map coordinates.
    app->meshImport().set(Yx::MeshImportSettings::Orientation, Yx::MeshImportSettings::ZUp);
    // Near 5,403,700 neighbouring floats lie 0.5 apart, and near 512,000 about 0.03. The
    // thousandths in these vertices survive only if the whole path to the file reckons in doubles.
    const auto imported = Yx::DataManager::the().importFile(
        folder.write("wall.obj", "v 512000.001 5403700.002 300\nv 512002.001 5403700.002 300\n"
                                 "v 512001 5403700.002 302\nf 1 2 3\n"));
    ASSERT_EQ(imported.result, Result::Ok);
    Yx::SyncAll();
    // The wall is far from the fixture's usual camera, and what the camera does not see is not
    // exported.
    view.lookAt({512001, 5403690, 301}, {512001, 5403700, 301});
    exportObjects(folder / "wall.dxf");
    std::remove((folder / "wall.obj").c_str());

    const auto lines = linesOf(contentsOf(folder / "wall.dxf"));
    std::vector<double> x, y, z;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // Each group code is followed by its value on the next line, so the values are sorted into
        // three lists by code.
        for (auto [code, values] : {std::pair{" 10", &x}, std::pair{" 20", &y}, std::pair{" 30", &z}}) {
            if (lines[i] == code)
                values->push_back(std::stod(lines[i + 1]));
        }
    }
    // The checks below read the first and the third vertex, so fewer than three have to end the
    // test here.
    ASSERT_GE(x.size(), 3u);
    EXPECT_NEAR(x[0], 512000.001, 1e-4);
    EXPECT_NEAR(y[0], 5403700.002, 1e-4);
    // The third vertex is the tip of the wall, the one that lies at 302 and not at 300.
    EXPECT_NEAR(z[2], 302, 1e-4);
    // The model's mesh keeps its own vertices.
    const auto* node = dynamicCast<_3Mesh>(imported.object->getChild(0)->get3dAspect());
    // The buffer holds floats relative to a nearby origin: the first vertex lies within 2 units of
    // it, not millions away. The export must add the offset without changing this buffer.
    EXPECT_LT(Vec3d<double>(BufferReader<Vec3f>(node->getGeometry()->getVertexBuffer())[0]).length(), 2);
}

TEST_F(ExportView, NothingToExportOrACancelledQueryWritesNothing)
{
    // A node of the view alone stands for nothing in the model.
    view.addNode(sphereAt({0, 0, 0}, 1));
    EXPECT_FALSE(exportObjects(folder / "empty.dxf"));
    // With nothing to write the user is not even asked for a file.
    EXPECT_EQ(user().objectQueries, 0);

    add(make<Yx::Sphere>());
    user().answer = 1;
    EXPECT_FALSE(exportObjects(folder / "cancelled.dxf"));
    EXPECT_EQ(user().objectQueries, 1);
    // Counted before the failing exports below, so it speaks for the empty and the cancelled one.
    EXPECT_EQ(folder.numFiles(), 0u);

    user().answer = 0;
    EXPECT_FALSE(exportObjects(folder / "absent" / "sphere.dxf"));
    EXPECT_FALSE(exportObjects(folder / "sphere.obj", "obj"));
    // Only a regular file is replaced: a device stays, and so does a link to one.
    const auto link = folder / "full.dxf";
    // /dev/full accepts being opened but fails each write, and must never be renamed over. The
    // link checks that the export looks at what a link leads to.
    std::filesystem::create_symlink("/dev/full", link);
    EXPECT_FALSE(exportObjects("/dev/full"));
    EXPECT_FALSE(exportObjects(link));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_EQ(std::filesystem::read_symlink(link), "/dev/full");
    // Four messages for six attempts: neither the empty export nor the cancelled one says
    // anything.
    EXPECT_THAT(user().heard,
                ElementsAre(Yx::ExportFile::cannotWrite(folder / "absent" / "sphere.dxf", "No such file or directory"),
                            "Objects cannot be exported as \"obj\".",
                            Yx::ExportFile::cannotWrite("/dev/full", "not a regular file"),
                            Yx::ExportFile::cannotWrite(link, "not a regular file")));
    // The one file is the link itself.
    EXPECT_EQ(folder.numFiles(), 1u);
}

TEST_F(ExportView, AnExportThatCannotBeWrittenKeepsTheFileBeforeIt)
{
    add(make<Yx::Sphere>());
    const auto file = folder / "sphere.dxf";
    EXPECT_TRUE(exportObjects(file));
    const std::string previous = contentsOf(file);
    ASSERT_NE(previous.find("POLYLINE"), std::string::npos) << "the sphere is written as a mesh";
    {
        // Half the size of the good export lets writing begin and then fail partway, which is the
        // case that could leave a torn file.
        const FileSizeLimit full(previous.size() / 2);
        EXPECT_FALSE(exportObjects(file));
    }
    // The old content survives because the new file takes its place only once it has been written
    // completely.
    EXPECT_EQ(contentsOf(file), previous);
    EXPECT_THAT(user().heard, ElementsAre(Yx::ExportFile::cannotWrite(file, "File too large")));
    EXPECT_EQ(folder.numFiles(), 1u) << "nothing is left of the failed export";
}

TEST_F(ExportView, AVrmlExportThatCannotBeWrittenLeavesNoPictureBesideIt)
{
    Yx::TempFolder source;
    // Four pixels of one colour pack into a tiny PNG, which leaves room for a limit between the
    // picture's size and the file's.
    Yx::Image picture(2, 2);
    picture.fill({0, 0, 255, 255});
    ASSERT_NO_FATAL_FAILURE(importWall(source, picture));
    const auto file = folder / "wall.wrl";
    ASSERT_TRUE(exportObjects(file, "vrml"));
    // The mesh has no name of its own.
    ASSERT_TRUE(std::filesystem::remove(folder / "wall_.png"));
    const std::string previous = contentsOf(file);

    // The picture fits below the limit; the file does not.
    {
        const FileSizeLimit full(std::filesystem::file_size(source / "wall.png") * 4);
        // Guards the premise of the test: if the VRML file fitted below the limit, nothing would
        // fail.
        ASSERT_LT(std::filesystem::file_size(source / "wall.png") * 4, previous.size());
        EXPECT_FALSE(exportObjects(file, "vrml"));
    }
    EXPECT_EQ(contentsOf(file), previous);
    EXPECT_THAT(user().heard, ElementsAre(Yx::ExportFile::cannotWrite(file, "File too large")));
    // The picture could be written, but without its file it would be an orphan, so it has to go
    // too.
    EXPECT_EQ(folder.numFiles(), 1u) << "nothing is left of the failed export";
}

TEST_F(ExportView, AVrmlExportWhosePictureCannotBeWrittenFailsNamingThePicture)
{
    Yx::TempFolder source;
    // Noise packs to more than the file that shows it.
    Yx::Image picture(64, 64);
    // A fixed seed gives the same noise, and so the same file size, in each run.
    std::minstd_rand noise(7);
    // 64 by 64 pixels with three random bytes each hold 12,288 bytes that compression cannot
    // shrink much. Alpha stays at 255, so the picture is opaque.
    for (Rgba8& pixel : picture.pixels())
        pixel = {uint8_t(noise()), uint8_t(noise()), uint8_t(noise()), 255};
    ASSERT_NO_FATAL_FAILURE(importWall(source, picture));
    const auto file = folder / "wall.wrl";
    ASSERT_TRUE(exportObjects(file, "vrml"));
    ASSERT_TRUE(std::filesystem::remove(folder / "wall_.png"));
    const std::string previous = contentsOf(file);

    {
        // Now the other way round: the file would fit twice over, but the picture would not.
        const FileSizeLimit full(previous.size() * 2);
        ASSERT_LT(previous.size() * 2, std::filesystem::file_size(source / "wall.png"));
        EXPECT_FALSE(exportObjects(file, "vrml"));
    }
    EXPECT_EQ(contentsOf(file), previous);
    // The message names the file that failed and not the one the user asked for, which tells him
    // where to look.
    EXPECT_THAT(user().heard, ElementsAre(Yx::ExportFile::cannotWrite(folder / "wall_.png", "File too large")));
    EXPECT_EQ(folder.numFiles(), 1u) << "nothing is left of the failed export";
}

TEST_F(ExportView, AnIgesExportWhoseTemporaryFilesCannotBeWrittenSaysWhy)
{
    const auto sphere = make<Yx::Sphere>();
    sphere->set(Yx::Sphere::Radius, 1);
    add(sphere);
    const auto file = folder / "sphere.igs";
    EXPECT_TRUE(exportObjects(file, "iges"));
    const std::string previous = contentsOf(file);
    {
        // Each of the two temporary files passes it.
        const FileSizeLimit full(previous.size() / 8);
        // The IGES text is gathered in temporary files before the target is written, so the
        // failure comes earlier than in the other formats and the reason mentions them.
        EXPECT_FALSE(exportObjects(file, "iges"));
    }
    EXPECT_EQ(contentsOf(file), previous);
    EXPECT_THAT(user().heard, ElementsAre(Yx::ExportFile::cannotWrite(file, "file too large, in its temporary files")));
}

TEST_F(ExportView, VisibleScansGoToAPtxFileAndDoneIsToldAfterwards)
{
    writePtx(folder / "site.ptx", Yx::scanSampleSite({.points = 2'000, .stations = 2}));
    const auto scans = Yx::importPtx(*context, folder / "site.ptx", {.octree = Yx::OctreeKind::None});
    // Read back from the same file, so that the exported scans can be compared with what the
    // import was given.
    const auto all = Yx::openPtx(folder / "site.ptx");
    ASSERT_EQ(all.size(), 2u);
    Yx::SyncAll();
    const auto second = scans->getChild(1);
    // Hides the second station through the command that the user has, so the export is tested
    // against the view's real state of visibility.
    ASSERT_TRUE(Yx::UIDispatcher::run("_3Object:ToggleVisible", {view.host, {second}}));
    Yx::SyncAll();

    // Scans are no objects.
    exportObjects(folder / "objects.dxf");
    // The export of objects leaves the visible scan alone; scans go through exportPoints.
    EXPECT_EQ(std::ranges::count(linesOf(contentsOf(folder / "objects.dxf")), "POLYLINE"), 0);

    user().target = String::fromPath(folder / "cancelled.ptx"), user().format = "ptx", user().answer = 1;
    EXPECT_FALSE(_3ExportHelper::exportPoints(&view.scene()));
    EXPECT_FALSE(std::filesystem::exists(folder / "cancelled.ptx"));
    // exportDone is called for a written file alone, so a cancelled query must leave the list
    // empty.
    EXPECT_TRUE(user().done.empty());

    user().target = String::fromPath(folder / "out.ptx"), user().answer = 0;
    EXPECT_TRUE(_3ExportHelper::exportPoints(&view.scene()));
    const auto written = Yx::openPtx(folder / "out.ptx");
    ASSERT_EQ(written.size(), 1u);
    // A PTX file keeps the whole grid, cells without a measurement included, so the number of
    // cells has to match.
    EXPECT_EQ(written[0]->header().numCells(), all[0]->header().numCells());
    EXPECT_THAT(user().done, ElementsAre(String::fromPath(folder / "out.ptx")));

    user().target = String::fromPath(folder / "out.xyz"), user().format = "xyz_ascii";
    _3ExportHelper::exportPoints(&view.scene());
    const auto lines = linesOf(contentsOf(folder / "out.xyz"));
    const auto valid = std::ranges::count_if(all[0]->readGrid(), &Yx::ScanPt::isValid);
    // An XYZ file has no grid, so just the valid points get a line each.
    EXPECT_EQ(lines.size(), size_t(valid));
    EXPECT_EQ(user().done.size(), 2u);

    // Scans that the view shows in an octree have no reference of their own, and are written whole.
    const auto octree = Yx::importPtx(*context, folder / "site.ptx");
    Yx::SyncAll();
    // The earlier scans are removed, so that the two scans counted below can come only from the
    // octree import.
    scans->remove();
    Yx::SyncAll();
    user().target = String::fromPath(folder / "octree.ptx"), user().format = "ptx";
    _3ExportHelper::exportPoints(&view.scene());
    EXPECT_EQ(Yx::openPtx(folder / "octree.ptx").size(), 2u);

    user().target = String::fromPath(folder / "out.las"), user().format = "las";
    _3ExportHelper::exportPoints(&view.scene());
    // out.ptx, out.xyz and octree.ptx are done; the unknown format adds a message and no file.
    EXPECT_EQ(user().done.size(), 3u);
    EXPECT_THAT(user().heard, ElementsAre("Scans cannot be exported as \"las\"."));
}

// An export that can write nothing says why before it asks for a file: the scans that are hidden, those shown
// without points, or both; one that can write a shown scan writes it beside a hidden one without a word.
TEST_F(ExportView, AnExportThatCanWriteNothingSaysWhyBeforeItAsksForAFile)
{
    writePtx(folder / "site.ptx", Yx::scanSampleSite({.points = 2'000, .stations = 2}));
    user().format = "ptx", user().answer = 0;
    // Each row sets up one view and the message expected of it. A null `said` means that the
    // export succeeds.
    const struct {
        size_t stations, hidden; ///< Of the site's two stations, how many stay and how many of those are hidden.
        bool empty;              ///< A scan shown without points beside them.
        const char* said;        ///< Nothing where the export writes.
    } rows[] = {
        {2, 2, false, "There are no points to export: both scans are hidden."},
        {2, 1, false, nullptr},
        {1, 1, false, "There are no points to export: the only scan is hidden."},
        {2, 2, true, "There are no points to export: 2 scans are hidden, and 1 that is shown has no points."},
        {1, 1, true, "There are no points to export: 1 scan is hidden, and 1 that is shown has no points."},
        {2, 0, true, nullptr},
        {0, 0, true, "None of the scans has points to export."},
        {0, 0, false, "The view shows no scans to export."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.stations << " stations, " << row.hidden << " hidden"
                                        << (row.empty ? ", with an empty scan" : ""));
        // Imported afresh for each row, because the row before may have hidden or removed
        // stations.
        const auto scans = Yx::importPtx(*context, folder / "site.ptx", {.octree = Yx::OctreeKind::None});
        Yx::SyncAll();
        // The objects themselves are collected, since positions among the children shift once
        // stations are removed.
        std::vector<SmartPtr<Yx::Object>> hidden;
        for (size_t i = 0; i < row.hidden; ++i)
            hidden.push_back(scans->getChild(i));
        // Removes at the same index each time, because the next child moves up into the gap. For 0
        // stations, child 0 is removed twice; for 1 station, child 1 once.
        for (size_t gone = row.stations; gone < 2; ++gone)
            scans->getChild(row.stations)->remove();
        Yx::SyncAll();
        if (!hidden.empty()) {
            ASSERT_TRUE(Yx::UIDispatcher::run("_3Object:ToggleVisible", {view.host, hidden}));
        }
        // A scan object that was never given any points: it is shown and is still nothing to
        // export.
        SmartPtr<Yx::PtSetObject> empty;
        if (row.empty)
            add(empty = make<Yx::PtSetObject>());
        Yx::SyncAll();

        user().heard.clear(), user().pointQueries = 0;
        // The output of the row before would otherwise make the check for existence meaningless.
        std::filesystem::remove(folder / "out.ptx");
        user().target = String::fromPath(folder / "out.ptx");
        const bool written = _3ExportHelper::exportPoints(&view.scene());
        EXPECT_EQ(written, !row.said);
        EXPECT_EQ(std::filesystem::exists(folder / "out.ptx"), !row.said);
        // No query at all where a reason is given: the user is not asked to choose a file for an
        // export that cannot happen.
        EXPECT_EQ(user().pointQueries, row.said ? 0 : 1);
        if (row.said) {
            EXPECT_THAT(user().heard, ElementsAre(row.said));
        }
        if (empty)
            empty->remove();
        scans->remove();
        Yx::SyncAll();
    }
}

TEST_F(ExportView, PointsDeletedFromAScanStayOutOfItsExport)
{
    writePtx(folder / "site.ptx", Yx::scanSampleSite({.points = 2'000, .stations = 1}));
    const auto original = Yx::openPtx(folder / "site.ptx").at(0);
    const auto grid = original->readGrid();
    const auto valid = std::ranges::count_if(grid, &Yx::ScanPt::isValid);
    // The first ten measured cells of the first column that has any.
    std::vector<Vec2i> doomed;
    // The grid is stored column by column, so index i lies in column i / rows and row i % rows.
    // With 50 rows, index 120 is column 2, row 20.
    const int rows = original->header().rows;
    for (size_t i = 0; i < grid.size() && doomed.size() < 10; ++i) {
        if (grid[i].isValid())
            doomed.push_back({int(i / size_t(rows)), int(i % size_t(rows))});
    }
    ASSERT_EQ(doomed.size(), 10u);

    user().format = "ptx";
    // Deletion has to reach the export whether the view holds the scan as a grid or in an octree.
    for (const auto octree : {Yx::OctreeKind::None, Yx::OctreeKind::Chunked}) {
        const auto scans = Yx::importPtx(*context, folder / "site.ptx", {.octree = octree});
        Yx::SyncAll();
        auto* scan = dynamicCast<Yx::PtSetObject>(scans->getChild(0).get());
        // The scan's points are loaded first, as the cells to delete are addressed in its grid.
        ASSERT_TRUE(scan && scan->load() == Result::Ok);
        ASSERT_EQ(scan->deleteGridCells(doomed), doomed.size());
        Yx::SyncAll();

        const auto file = folder / (octree == Yx::OctreeKind::None ? "grid.ptx" : "octree.ptx");
        user().target = String::fromPath(file);
        _3ExportHelper::exportPoints(&view.scene());
        const auto written = Yx::openPtx(file);
        ASSERT_EQ(written.size(), 1u);
        const auto cells = written[0]->readGrid();
        // Deleted cells stay in the grid as invalid ones, so exactly ten valid cells are missing.
        EXPECT_EQ(std::ranges::count_if(cells, &Yx::ScanPt::isValid), valid - 10) << int(octree);
        // The same formula as above, backwards: column times rows plus row.
        for (const Vec2i cell : doomed)
            EXPECT_FALSE(cells.at(size_t(cell.x) * size_t(rows) + size_t(cell.y)).isValid());
        scans->remove();
        Yx::SyncAll();
    }

    // Points deleted in a view that shows the scan as an octree are gone from its database alone.
    const auto scans = Yx::importPtx(*context, folder / "site.ptx");
    Yx::SyncAll();
    const auto* scan = dynamicCast<Yx::PtSetObject>(scans->getChild(0).get());
    ASSERT_TRUE(scan && scan->getDataBase() && scan->getDataBase()->getChunkedOctree());
    // Accepts each point, so the selection covers the whole octree.
    const auto everything = [](const Point&) { return true; };
    // The deletion is recorded in the database under a fresh owner, and the scan object itself is
    // not touched. The export has to ask the database as well.
    scan->getDataBase()->setDeletedShare(
        Yx::ScanPointOctDataBase::newShareOwner(),
        {Yx::selectPoints(*scan->getDataBase()->getChunkedOctree(), {everything}, true), {}});
    user().target = String::fromPath(folder / "none.ptx");
    _3ExportHelper::exportPoints(&view.scene());
    const auto written = Yx::openPtx(folder / "none.ptx");
    // The scan is still written, with its grid, though no valid point is left in it.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(std::ranges::count_if(written[0]->readGrid(), &Yx::ScanPt::isValid), 0);
}

TEST_F(ExportView, AScanExportThatCannotBeWrittenSaysSoAndIsNotDone)
{
    // More than the export keeps in memory before it writes.
    writePtx(folder / "site.ptx", Yx::scanSampleSite({.points = 100'000, .stations = 1}));
    Yx::importPtx(*context, folder / "site.ptx", {.octree = Yx::OctreeKind::None});
    Yx::SyncAll();
    for (const char* format : {"xyz_ascii", "ptx"}) {
        user().heard.clear();
        // Named after the format id, which gives old.xyz_ascii and old.ptx. The known content
        // shows whether the failed export touched the file.
        const auto file = folder.write(std::string("old.") + format, "old\n");
        user().target = String::fromPath(file), user().format = format;
        {
            // Less than the first block that the export writes.
            const FileSizeLimit full(64 * 1024);
            EXPECT_FALSE(_3ExportHelper::exportPoints(&view.scene())) << format;
        }
        EXPECT_THAT(user().heard, ElementsAre(Yx::ExportFile::cannotWrite(file, "File too large"))) << format;
        EXPECT_EQ(contentsOf(file), "old\n");
    }
    // The three are site.ptx and the two old files.
    EXPECT_EQ(folder.numFiles(), 3u) << "nothing is left of the failed exports";
    EXPECT_TRUE(user().done.empty());
}

TEST_F(ExportView, AReferenceToSomeColumnsOfAScanExportsThoseAlone)
{
    writePtx(folder / "site.ptx", Yx::scanSampleSite({.points = 2'000, .stations = 1}));
    const auto grid = Yx::openPtx(folder / "site.ptx").at(0)->readGrid();
    const auto scans = Yx::importPtx(*context, folder / "site.ptx", {.octree = Yx::OctreeKind::None});
    const auto* scan = dynamicCast<Yx::PtSetObject>(scans->getChild(0).get());
    ASSERT_TRUE(scan);
    const auto points = scan->getScanDataInterf();
    // Splits the scan by columns; the reference below covers those from `half` to the last.
    const int rows = points->sizeRows(), half = points->sizeCols() / 2;
    const auto reference = make<Yx::PtReference>();
    reference->setSelectionData(make<Yx::RectSelection>(*points, Rect{half, 0, points->sizeCols(), rows}));

    // No whole scans are passed, just the reference, so what is written can come from nowhere
    // else.
    ASSERT_TRUE(
        Yx::ExportPoints({}, {reference}).exportData(String::fromPath(folder / "half.ptx"), "ptx", false, {}, {}));
    const auto cells = Yx::openPtx(folder / "half.ptx").at(0)->readGrid();
    // The file keeps the full grid of the scan; cells outside the reference are there but empty.
    ASSERT_EQ(cells.size(), grid.size());
    const auto measured = [](const auto& cells, size_t begin, size_t end) {
        return std::count_if(cells.begin() + ptrdiff_t(begin), cells.begin() + ptrdiff_t(end),
                             [](const Yx::ScanPt& cell) { return cell.isValid(); });
    };
    // Columns are stored one after another, so the first `half` columns fill exactly this many
    // cells.
    const auto referenced = size_t(half) * size_t(rows);
    EXPECT_EQ(measured(cells, 0, referenced), 0);
    EXPECT_EQ(measured(cells, referenced, cells.size()), measured(grid, referenced, grid.size()));
    // Without measured cells in that half, the comparison above would hold as 0 = 0 and prove
    // nothing.
    EXPECT_GT(measured(grid, referenced, grid.size()), 0);
}

TEST_F(ExportView, AnUnorderedCloudGoesIntoAnXyzFileButNotIntoAPtxFile)
{
    const auto cloud = folder.write("cloud.ply", "ply\nformat ascii 1.0\nelement vertex 3\n"
                                                 "property double x\nproperty double y\nproperty double z\n"
                                                 "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                                                 "end_header\n"
                                                 "500000.5 5400000.25 300 255 0 0\n"
                                                 "500001.5 5400000.25 300 0 255 0\n"
                                                 "500000.5 5400001.25 301 0 0 255\n");
    Yx::importPly(*context, cloud);
    Yx::SyncAll();
    // Moves the camera to the map coordinates of the cloud, 10 units in front of it.
    view.lookAt({500001, 5399990, 300}, {500001, 5400000, 300});
    user().target = String::fromPath(folder / "cloud.xyz"), user().format = "xyz_ascii";
    _3ExportHelper::exportPoints(&view.scene());
    auto lines = linesOf(contentsOf(folder / "cloud.xyz"));
    // The order of points in an unordered cloud carries no meaning, so the lines are sorted before
    // they are compared.
    std::ranges::sort(lines);
    EXPECT_THAT(lines,
                ElementsAre("500000.5000 5400000.2500 300.0000 255 0 0", "500000.5000 5400001.2500 301.0000 0 0 255",
                            "500001.5000 5400000.2500 300.0000 0 255 0"));

    user().target = String::fromPath(folder / "cloud.ptx"), user().format = "ptx";
    _3ExportHelper::exportPoints(&view.scene());
    // The format is refused for lack of a grid, and no empty file may be left in its place.
    EXPECT_FALSE(std::filesystem::exists(folder / "cloud.ptx"));
    EXPECT_THAT(user().heard,
                ElementsAre("A PTX file holds gridded scans only, and the view shows unordered point clouds alone."));
    // Still the one of the XYZ export.
    EXPECT_EQ(user().done.size(), 1u);
}

TEST_F(ExportView, AnXyzFileHasTheColourColumnsOfItsClouds)
{
    // Ends before the colour properties, so that each cloud below can add them or go without.
    const std::string header = "ply\nformat ascii 1.0\nelement vertex 2\nproperty double x\nproperty double y\n"
                               "property double z\n";
    const auto grey = folder.write("grey.ply", header + "end_header\n10 0 300\n10 0 301\n");
    Yx::importPly(*context, grey);
    Yx::SyncAll();
    // Centred between x = 0 and x = 10, where the two clouds of this test stand.
    view.lookAt({5, -20, 300}, {5, 0, 300});
    user().target = String::fromPath(folder / "grey.xyz"), user().format = "xyz_ascii";
    ASSERT_TRUE(_3ExportHelper::exportPoints(&view.scene()));
    auto lines = linesOf(contentsOf(folder / "grey.xyz"));
    std::ranges::sort(lines);
    // Without any colours in the export, a line has three columns and no made-up ones.
    EXPECT_THAT(lines, ElementsAre("10.0000 0.0000 300.0000", "10.0000 0.0000 301.0000"));

    // Beside a cloud with colours, one without them has the tint that the views give it: from the slate blue of its
    // lowest point to the clay of its highest.
    const auto red = folder.write("red.ply", header + "property uchar red\nproperty uchar green\n"
                                                      "property uchar blue\nend_header\n0 0 300 255 0 0\n"
                                                      "0 0 301 255 0 0\n");
    // The first cloud stays in the view, so the next export holds both. All lines then have six
    // columns, which keeps the file readable as one table.
    Yx::importPly(*context, red);
    Yx::SyncAll();
    user().target = String::fromPath(folder / "both.xyz");
    ASSERT_TRUE(_3ExportHelper::exportPoints(&view.scene()));
    lines = linesOf(contentsOf(folder / "both.xyz"));
    std::ranges::sort(lines);
    EXPECT_THAT(lines, ElementsAre("0.0000 0.0000 300.0000 255 0 0", "0.0000 0.0000 301.0000 255 0 0",
                                   "10.0000 0.0000 300.0000 84 116 160", "10.0000 0.0000 301.0000 222 150 112"));
}

TEST_F(ExportView, AScanExportShowsItsProgressAndCanBeCancelled)
{
    writePtx(folder / "site.ptx", Yx::scanSampleSite({.points = 100'000, .stations = 2}));
    Yx::importPtx(*context, folder / "site.ptx", {.octree = Yx::OctreeKind::None});
    Yx::SyncAll();
    user().format = "xyz_ascii", user().target = String::fromPath(folder / "site.xyz");
    ASSERT_TRUE(_3ExportHelper::exportPoints(&view.scene()));
    const auto& progress = user().progress;
    // More than a start and an end, so the user sees the bar move in between.
    ASSERT_GT(progress.size(), 2u);
    EXPECT_TRUE(std::ranges::all_of(progress, [](const auto& step) { return step.first == "Export Scans"; }));
    // The fraction covers both scans together and does not start again with the second.
    EXPECT_TRUE(std::ranges::is_sorted(progress, {}, &std::pair<String, double>::second));
    EXPECT_EQ(progress.back().second, 1.0);

    // Cancelled, it leaves the file that was there and says nothing more.
    const auto old = folder.write("old.xyz", "old\n");
    // The request stands before the export begins, so this covers cancelling at the earliest
    // moment.
    user().target = String::fromPath(old), user().cancelling = true;
    EXPECT_FALSE(_3ExportHelper::exportPoints(&view.scene()));
    EXPECT_EQ(contentsOf(old), "old\n");
    EXPECT_TRUE(user().heard.empty());
    // The one entry is the first, completed export.
    EXPECT_EQ(user().done.size(), 1u);
}

TEST_F(ExportView, AScanExportTellsOfItsProgressAsItWritesAndStopsThereWhenCancelled)
{
    // Megabytes of lines, more than the export keeps in memory before it writes.
    writePtx(folder / "site.ptx", Yx::scanSampleSite({.points = 200'000, .stations = 1}));
    Yx::importPtx(*context, folder / "site.ptx", {.octree = Yx::OctreeKind::None});
    Yx::SyncAll();
    // What an export has written so far lies in the temporary file beside the file that it replaces.
    const auto writtenSoFar = [&] {
        uintmax_t bytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            if (entry.path().extension() == ".tmp")
                bytes += entry.file_size();
        }
        return bytes;
    };
    // A PTX file is written once its scan's grid has been read whole; an XYZ file as the points are read.
    const std::pair<const char*, const char*> formats[] = {{"ptx", "out.ptx"}, {"xyz_ascii", "out.xyz"}};
    for (const auto& [format, name] : formats) {
        const auto file = folder / name;
        user().format = format, user().target = String::fromPath(file);
        // Empty until a step of exactly 1.0 arrives, so a bar that never fills up is told apart
        // from one that fills before anything is written.
        std::optional<uintmax_t> writtenAtTheEnd;
        user().onProgress = [&](double fraction) {
            if (fraction == 1.0)
                writtenAtTheEnd = writtenSoFar();
        };
        ASSERT_TRUE(_3ExportHelper::exportPoints(&view.scene())) << format;
        ASSERT_TRUE(writtenAtTheEnd) << format;
        // By the time the bar is full, all of the file but the block still in memory is on the disk.
        EXPECT_GT(*writtenAtTheEnd, std::filesystem::file_size(file) / 2) << format;

        // Cancelled once its file is being written, it stops there, and the file that was there stays.
        folder.write(name, "old\n");
        // Asks to cancel from within the export, at the first step where the temporary file has
        // bytes in it.
        user().onProgress = [&](double) {
            if (writtenSoFar() > 0)
                user().cancelling = true;
        };
        EXPECT_FALSE(_3ExportHelper::exportPoints(&view.scene())) << format;
        // Shows that the callback did find bytes written; otherwise the export could have failed
        // for another reason.
        EXPECT_TRUE(user().cancelling) << format;
        // Compared inside EXPECT_TRUE, so a failure does not print megabytes of points.
        EXPECT_TRUE(contentsOf(file) == "old\n") << format << ": the old file was replaced";
        EXPECT_EQ(writtenSoFar(), 0u) << format;
        // Both must be reset, or the next format would be cancelled from the start.
        user().onProgress = {}, user().cancelling = false;
    }
    EXPECT_EQ(folder.numFiles(), 3u);
    EXPECT_TRUE(user().heard.empty());
}

TEST_F(ExportView, SaveTextureWritesTheImageOfADescriptorsTexture)
{
    const auto picture = make<Yx::Image>(2, 2);
    picture->fill({0, 255, 0, 255});
    const auto texture = make<_3Texture>();
    // Registers the image under the texture; the descriptor alone was given no pixels, so
    // saveTexture has to find them through the context.
    ASSERT_TRUE(_3Models::context()->addTexture("green", texture, picture));
    _3ExportHelper::saveTexture(texture, String::fromPath(folder / "green.png"));
    const auto loaded = Yx::ImageIO::loadImage(folder / "green.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getColor(1, 1).g, 255);
    // This texture was never registered and has no image, so nothing is written and the folder
    // keeps its single file.
    _3ExportHelper::saveTexture(make<_3Texture>(), String::fromPath(folder / "none.png"));
    EXPECT_EQ(folder.numFiles(), 1u);
}

} // namespace
} // namespace Yx3d
