/*
 * Brings the same small sample site into a model as generated points, PTX and PLY, and checks what
 * the model holds, also after a trip through a model file. The first fixture writes the scan files
 * and compares the databases with the true geometry; the second plays sessions in which objects
 * fitted to a station are saved beside the scan file and read again with it. Failed loads are
 * looked up in the exceptions on the model's root. Starting over empties the session, so scans
 * fetched earlier are no longer those that scans() returns.
 */
#include "ScanModelTest.h"
#include "fits/ObjectFits.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Shapes.h"
#include "points/PlyFile.h"
#include "points/scan/PhotoData.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanDataRepository.h"
#include "points/scan/ScanOpener.h"
#include "points/site/SiteGeometry.h"
#include "storage/Files.h"
#include "storage/ImageIO.h"
#include "storage/ModelStorage.h"
#include "storage/StgFile.h"
#include "support/ScanPoints.h"

#include <future>

#include <zip.h>

#include <sys/stat.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;
using testing::Contains;

// At this northing a float moves in steps of half a metre, so a site kept in floats here would
// come back distorted. The fractions .25 and .5 are exact in binary, so the origin adds no
// rounding of its own.
constexpr Point MapOrigin{500'123.25, 5'400'456.5, 300};
constexpr SampleSiteOptions SmallSite{.points = 3'000, .stations = 3, .origin = MapOrigin};

class ScanImport : public ScanModelTest {
protected:
    // Writes the file anew at each call; any ending other than .ptx gives a binary PLY. A PTX
    // keeps the three stations apart, while the PLY joins their points into one scan, so the cases
    // below meet different numbers of scans. The PLY needs doubles because its points are stated
    // in map coordinates.
    std::filesystem::path siteFile(const std::string& name) const
    {
        if (name.ends_with(".ptx"))
            writePtx(folder / name, scanSampleSite(SmallSite));
        else
            writeBinaryPly(ScanPointSource(scanSampleSite(SmallSite), {}), folder / name, PlyPrecision::Double);
        return folder / name;
    }

    SmartPtr<ScanPointOctDataBase> projectCloud() const { return ScanDataRepository::of(model)->getSpatialDB(); }

    /// The model's databases hold `copies` surveys of the site, at its place on the map, while the model is small.
    void expectSiteAt(const Point& origin, size_t copies = 1) const
    {
        // Stations in a project cloud share one database; the set keeps its points from being
        // counted once for each station.
        std::set<SmartPtr<ScanPointOctDataBase>> dataBases;
        for (const auto& scan : scans()) {
            ASSERT_TRUE(scan->hasDataBase());
            dataBases.insert(scan->getDataBase());
            // The large part of the coordinates belongs in the transformation of the model's root.
            // What remains below it must be small enough for floats to keep millimetres.
            EXPECT_LT(scan->calcTrafoTo(model->root()).getTranslation().length(), 50);
        }
        size_t count = 0;
        for (const auto& dataBase : dataBases) {
            EXPECT_LT(dataBase->getRootNode()->getBoundingBox().max.length(), 50);
            for (const SourcePoint& point : globalPointsOf(*dataBase)) {
                // Each point is counted, but one in seven is measured against the solids. Noise
                // reaches 3 mm, which leaves 1 mm for storing the points.
                if (++count % 7 == 0) {
                    ASSERT_LT(std::abs(SiteGeometry::the().signedDistance(point.position - origin)), 0.004);
                }
            }
        }
        // A new scan with the same options has the same number of points, so both a lost and a
        // doubled point show.
        EXPECT_EQ(count, copies * pointsOf(ScanPointSource(scanSampleSite(SmallSite), {})).size());
    }

    void saveAndReopen()
    {
        // A failed assertion leaves this helper, not the test that called it. Loading adds to the
        // model in hand, so the session is emptied before it; otherwise each scan would be there
        // twice.
        ASSERT_EQ(ModelStorage().save(folder / "model"), Result::Ok);
        startOver();
        ASSERT_EQ(ModelStorage().load(folder / "model"), Result::Ok);
    }
};

TEST_F(ScanImport, EveryWayInKeepsMapCoordinatesAndComesBackFromAModelFile)
{
    // The empty path stands for the generated site, which has no file.
    for (const auto& file : {std::filesystem::path(), siteFile("site.ptx"), siteFile("site.ply")}) {
        for (OctreeKind octree : {OctreeKind::Chunked, OctreeKind::LegacyShuffled}) {
            for (bool project : {false, true}) {
                SCOPED_TRACE(testing::Message() << file << " octree " << int(octree) << " project " << project);
                startOver();
                const ScanImportOptions options{.octree = octree, .projectCloud = project};
                // The import runs in a thread of its own; get() waits for it and rethrows here
                // whatever it threw.
                std::async(std::launch::async, [&] {
                    file.empty() ? importSampleSite(*model, SmallSite, options) : importScanFile(*model, file, options);
                }).get();
                expectSiteAt(MapOrigin);

                saveAndReopen();
                expectSiteAt(MapOrigin);
                EXPECT_EQ(scans().front()->getDataBase()->isPC2(), octree == OctreeKind::Chunked);
                // A PLY that comes first goes into the project cloud even if the options do not
                // ask for one.
                EXPECT_EQ(projectCloud() != nullptr, project || file.extension() == ".ply");
            }
        }
    }
}

TEST_F(ScanImport, AFileWhoseNameIsNotUtf8OpensAndComesBackFromAModelFile)
{
    // Latin-1, as older systems named their files.
    for (const char* name : {"lat\xE4.ply", "lat\xE4.ptx"}) {
        SCOPED_TRACE(name);
        startOver();
        importScanFile(*model, siteFile(name), {});
        expectSiteAt(MapOrigin);
        // The byte E4 before a dot is not valid UTF-8, so the path must pass through the model
        // file byte for byte. The name shown to the user is decoded as Latin-1 instead; name + 4
        // skips the four bytes before the ending.
        EXPECT_EQ(scans().front()->get(PtSetObject::SourceFile).path(), folder / name);
        EXPECT_EQ(model->root()->collect<PtSetFolder>().front()->getName().readable(),
                  String(L"lat\u00E4") + (name + 4));
        saveAndReopen();
        expectSiteAt(MapOrigin);
    }
}

TEST_F(ScanImport, WhatAPlyFileHoldsBesidesItsPointsIsNamedOnce)
{
    struct Told : AppInterface {
        void informUser(const String& text) override { lines.push_back(text.utf8()); }
        std::vector<std::string> lines;
    };
    const auto told = make<Told>();
    Models::the()->setAppInterface(told);
    const std::string points = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                               "property float z\n";
    const std::string corners = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
    // The second case needs singular and plural in one sentence. The third declares an element
    // without entries, and 0 faces must give no line at all.
    const std::pair<std::string, std::string> cases[] = {
        {points + "element face 2\nproperty list uchar int vertex_indices\nend_header\n" + corners +
             "3 0 1 2\n3 0 2 3\n",
         "The scan of " + (folder / "a.ply").string() + " shows only its points, not its 2 faces."},
        {points +
             "element face 1\nproperty list uchar int vertex_indices\nelement edge 3\nproperty int a\n"
             "end_header\n" +
             corners + "3 0 1 2\n1\n2\n3\n",
         "The scan of " + (folder / "a.ply").string() + " shows only its points, not its 1 face and 3 edges."},
        {points + "element face 0\nproperty list uchar int vertex_indices\nend_header\n" + corners, ""},
        {points + "end_header\n" + corners, ""},
    };
    for (const auto& [contents, line] : cases) {
        startOver();
        told->lines.clear();
        importPly(*model, folder.write("a.ply", contents));
        EXPECT_EQ(scans().size(), 1u);
        EXPECT_EQ(told->lines, line.empty() ? std::vector<std::string>() : std::vector{line});
    }
    // The interface hangs on the one Models object of the process, so a plain one is put back for
    // the tests that follow.
    Models::the()->setAppInterface(make<AppInterface>());
}

TEST_F(ScanImport, ASecondCloudGetsItsOwnDataBaseAndBothFollowTheirFolders)
{
    const auto file = siteFile("site.ply");
    // A braced list is evaluated from left to right: the first import takes the project cloud, and
    // the second, finding it taken, gets a database of its own.
    const auto folders = {importPly(*model, file), importPly(*model, file)};
    EXPECT_EQ(scans()[0]->getProjectDataBase(), projectCloud());
    EXPECT_EQ(scans()[1]->getOwnDataBase()->getSpatialScanInterface()->getPtSetObject(), scans()[1]);

    for (const auto& each : folders)
        each->adjustGlobalParamsToTrafo(Mat4d<double>::translation({1, 2, 3}));
    expectSiteAt(MapOrigin + Point(1, 2, 3), 2);
}

TEST_F(ScanImport, TheProjectCloudComesWithItsFirstScanAndGoesWithItsLast)
{
    MessageLog log;
    log.listenTo(*model->root());
    // Listeners may fetch the project cloud while they handle either message, so it has to be in
    // place before the first is sent and may go only after the second.
    log.onMessage = [&](Message message) {
        if (message == Message::DataBaseAdded || message == Message::DataBaseRemoved) {
            EXPECT_TRUE(projectCloud());
        }
    };
    const auto site = importSampleSite(*model, SmallSite, {.projectCloud = true});
    // Removing one station marks just its scan as deleted in the shared cloud, which the others go
    // on using. The cloud itself ends when the folder goes and takes the last station with it.
    scans()[1]->remove();
    EXPECT_TRUE(projectCloud()->isScanDeleted(1));
    EXPECT_FALSE(projectCloud()->isScanDeleted(0));

    site->remove();
    EXPECT_FALSE(projectCloud());
    EXPECT_THAT(log.messages, Contains(Message::DataBaseAdded).Times(1));
    EXPECT_THAT(log.messages, Contains(Message::DataBaseRemoved).Times(1));
}

TEST_F(ScanImport, CancellingOrFailingLateLeavesTheModelAsItWas)
{
    const auto file = siteFile("site.ptx");
    for (OctreeKind octree : {OctreeKind::Chunked, OctreeKind::Legacy}) {
        // Returning false stops the import. At 0.9 most of the work is done, so there is something
        // to undo.
        const ScanImportOptions options{.octree = octree, .progress = [](double done) { return done < 0.9; }};
        EXPECT_THROW(importPtx(*model, file, options), PointWorkCancelled);
    }
    // Overwrites one byte in the last line and keeps the file's length, so the header and the
    // points before it still read well and the import fails near its end.
    std::fstream(file).seekp(-2, std::ios::end) << 'x';
    EXPECT_THROW(importPtx(*model, file), PointDataError);
    EXPECT_THROW(importScanFile(*model, folder.write("site.txt", "1 2 3")), PointDataError);

    // An import also shifts the root to the site's place on the map, so that shift and the
    // modified flag must be as before too, not just the children.
    EXPECT_EQ(model->root()->getNumChildren(), 0u);
    EXPECT_TRUE(model->root()->getDTrafoOut()->isIdentity());
    EXPECT_FALSE(model->isModified());
}

TEST_F(ScanImport, TheObjectsSavedBesideAScanFileKeepEveryStationsAndComeBackWhenItIsOpenedAgain)
{
    for (const char* name : {"site.ptx", "site.ply"}) {
        SCOPED_TRACE(name);
        const auto file = siteFile(name);
        startOver();
        importScanFile(*model, file, {.octree = OctreeKind::Chunked});
        // Each station gets a ball of its own, and each saves alone, as a tool in one station's view saves it.
        const auto stations = scans();
        for (size_t index = 0; index < stations.size(); ++index) {
            const auto ball = make<Sphere>();
            ball->setName(String::printf("Ball %zu", index));
            ball->set(Sphere::Position, {double(index), 0, 0});
            stations[index]->addChild(ball);
            // The stations of a PTX share one file beside the scan, and each request comes from a
            // single station. The save has to write that station's part and keep the others, or
            // only the last ball would come back.
            stations[index]->request(Message::SaveObjects);
        }
        ASSERT_TRUE(std::filesystem::exists(stations.front()->getObjectsFile()));

        startOver();
        importScanFile(*model, file, {.octree = OctreeKind::Chunked});
        ASSERT_EQ(scans().size(), stations.size());
        for (size_t index = 0; index < stations.size(); ++index) {
            const auto balls = scans()[index]->collect<Sphere>();
            ASSERT_EQ(balls.size(), 1u) << index;
            EXPECT_EQ(balls.front()->getName(), String::printf("Ball %zu", index));
            EXPECT_EQ(balls.front()->get(Sphere::Position), Point(double(index), 0, 0));
        }
        EXPECT_EQ(model->root()->getNumExceptions(), 0u);

        // A file beside it that cannot be read keeps no station from opening, and says so.
        std::ofstream(stations.front()->getObjectsFile(), std::ios::trunc) << "not a model";
        startOver();
        importScanFile(*model, file, {.octree = OctreeKind::Chunked});
        EXPECT_EQ(scans().size(), stations.size());
        EXPECT_TRUE(model->root()->collect<Sphere>().empty());
        // One unreadable file gives one report, also for the PTX, where three stations look into
        // it.
        EXPECT_EQ(model->root()->getNumExceptions(), 1u);
        std::filesystem::remove(stations.front()->getObjectsFile());
    }
}

/// Adds an entry to a zip file as another program would.
void addEntry(const std::filesystem::path& file, const char* name, const std::string& contents)
{
    zip_t* archive = zip_open(file.c_str(), 0, nullptr);
    ASSERT_TRUE(archive);
    // libzip keeps a pointer to the bytes and reads them in zip_close, so contents must live until
    // then. The last 0 leaves their ownership with the caller.
    zip_source_t* source = zip_source_buffer(archive, contents.data(), contents.size(), 0);
    ASSERT_GE(zip_file_add(archive, name, source, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
}

// Gives an empty string if there is no such archive or entry, and a marker text if the entry is
// there but cannot be read in full.
std::string entryOf(const std::filesystem::path& file, const char* name)
{
    std::string contents;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, nullptr);
    zip_stat_t entry;
    if (archive && zip_stat(archive, name, 0, &entry) == 0) {
        contents.resize(entry.size);
        zip_file_t* stream = zip_fopen(archive, name, 0);
        if (!stream || zip_fread(stream, contents.data(), entry.size) != zip_int64_t(entry.size))
            contents = "(unreadable)";
        if (stream)
            zip_fclose(stream);
    }
    if (archive)
        zip_discard(archive);
    return contents;
}

/// Sessions with the scans of one scan file, each opened as the user opens them, in the window or by the command.
class ObjectsBeside : public ScanImport {
protected:
    /// Opens the scan file afresh, as a model of its own; `copies` times into one model.
    void openScan(const std::filesystem::path& file, int copies = 1)
    {
        startOver();
        for (int copy = 0; copy < copies; ++copy)
            importScanFile(*model, file, {.octree = OctreeKind::Chunked});
    }

    void openModel(const std::filesystem::path& file)
    {
        startOver();
        ASSERT_EQ(ModelStorage().load(file), Result::Ok);
    }

    /// A fit in the station's quick view, which the tool then saves beside the scan file.
    SmartPtr<Sphere> fit(const SmartPtr<PtSetObject>& station, const char* name, double x = 0)
    {
        // The ball is saved at once and then returned, so that a case can move or remove it
        // afterwards; the file beside the scan learns of that only at the next save.
        const auto ball = make<Sphere>();
        ball->setName(name);
        ball->set(Sphere::Position, {x, 0, 0});
        station->addChild(ball);
        station->request(Message::SaveObjects);
        return ball;
    }

    /// The save of the model, by Save or by Quit.
    void saveModel(const std::filesystem::path& file)
    {
        // After the model's own file, the stations whose objects have changed write them beside
        // their scans. A station without changes has to be left out, or a model that knows nothing
        // of newer fits would wipe them out.
        ASSERT_EQ(ModelStorage().save(file), Result::Ok);
        PtSetObject::saveChangedObjects(*model->root());
    }

    /// The names of the objects that the station shows when the scan file is opened again.
    std::vector<std::string> reopened(const std::filesystem::path& file, size_t station)
    {
        // This empties the session, so a case must take what it needs from the earlier scans
        // before it calls. A station beyond those in the file makes at() throw.
        openScan(file);
        std::vector<std::string> names;
        for (const auto& ball : scans().at(station)->collect<Sphere>())
            names.push_back(ball->getName().utf8());
        return names;
    }

    std::string exceptions() const
    {
        std::string text;
        for (const auto& exception : model->root()->getExceptions())
            text += std::string(exception.what()) + "\n";
        return text;
    }
};

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

TEST_F(ObjectsBeside, HoldEveryStationsFitsAsTheUserLastLeftThemAndComeBack)
{
    struct Row {
        const char* name;
        std::function<void(const std::filesystem::path&)> run;
    };
    const std::vector<Row> rows{
        {"a model file that left a station as it was keeps that station's fits",
         [this](const std::filesystem::path& scan) {
             // The model file is older than the fit Far. Saving that model again must not empty
             // the last station's part of the file, while Near, fitted to the first station in the
             // same session, has to get in. A PLY has one station, so there only Far is checked.
             openScan(scan);
             saveModel(folder / "empty.Yxmod");
             openScan(scan);
             fit(scans().back(), "Far");
             openModel(folder / "empty.Yxmod");
             const bool twoStations = scans().size() > 1;
             if (twoStations)
                 fit(scans().front(), "Near");
             saveModel(folder / "empty.Yxmod");
             const size_t last = scans().size() - 1;
             EXPECT_THAT(reopened(scan, last), ElementsAre("Far"));
             if (twoStations) {
                 EXPECT_THAT(reopened(scan, 0), ElementsAre("Near"));
             }
         }},
        {"a deletion and a move after the tool's save come back as saved, the rest as they were",
         [this](const std::filesystem::path& scan) {
             openScan(scan);
             const auto station = scans().front();
             const auto kept = fit(station, "Kept");
             fit(station, "Deleted")->remove();
             // Both the removal and this move come after the tool's save, so it is the save of the
             // model that has to bring them into the file.
             kept->set(Sphere::Position, {2, 0, 0});
             const Uuid identity = kept->getUuid();
             saveModel(folder / "saved.Yxmod");
             EXPECT_THAT(reopened(scan, 0), ElementsAre("Kept"));
             const auto balls = scans().front()->collect<Sphere>();
             ASSERT_EQ(balls.size(), 1u);
             EXPECT_EQ(balls.front()->get(Sphere::Position), Point(2, 0, 0));
             EXPECT_EQ(balls.front()->getUuid(), identity);
         }},
        {"two copies of one scan in a model give each station its fits once, as last changed",
         [this](const std::filesystem::path& scan) {
             openScan(scan);
             fit(scans().front(), "Ball");
             openScan(scan, 2);
             const auto stations = scans();
             // The second copy's stations follow those of the first, so the middle index is its
             // first station: 6 / 2 = 3 for the PTX and 2 / 2 = 1 for the PLY. The ball saved
             // there last, at x = 3, must come back, and just once.
             const auto second = stations[stations.size() / 2];
             ASSERT_EQ(second->collect<Sphere>().size(), 1u);
             second->collect<Sphere>().front()->set(Sphere::Position, {3, 0, 0});
             second->request(Message::SaveObjects);
             EXPECT_THAT(reopened(scan, 0), ElementsAre("Ball"));
             EXPECT_EQ(scans().front()->collect<Sphere>().front()->get(Sphere::Position), Point(3, 0, 0));
         }},
        {"what another program put into the file is kept",
         [this](const std::filesystem::path& scan) {
             openScan(scan);
             const auto station = scans().front();
             fit(station, "First");
             // The file is a zip archive, and the save of Second has to carry over an entry that
             // it does not know.
             addEntry(station->getObjectsFile(), "Notes/Other", "left by another program");
             fit(station, "Second");
             EXPECT_EQ(entryOf(station->getObjectsFile(), "Notes/Other"), "left by another program");
             EXPECT_THAT(reopened(scan, 0), ElementsAre("First", "Second"));
         }},
        {"a model saved over the file is not taken for fits, is said to be so, and is not written over",
         [this](const std::filesystem::path& scan) {
             openScan(scan);
             const auto beside = scans().front()->getObjectsFile();
             startOver();
             model->root()->addChild(make<Sphere>());
             // The file now holds a sound model, but not one made of a station's objects. Reading
             // it gives no fits and one report; trying to save Lost gives a second report and
             // leaves the bytes alone.
             ASSERT_EQ(ModelStorage().save(beside), Result::Ok);
             const auto before = readFile(beside);
             EXPECT_THAT(reopened(scan, 0), IsEmpty());
             EXPECT_THAT(exceptions(), HasSubstr(beside.filename().string()));
             EXPECT_THAT(exceptions(), HasSubstr("cannot be read as the objects"));
             fit(scans().front(), "Lost");
             EXPECT_TRUE(readFile(beside) == before) << "written over";
             EXPECT_THAT(exceptions(), HasSubstr("left as it is"));
         }},
        {"a scan opened through a link keeps its fits beside the file itself",
         [this](const std::filesystem::path& scan) {
             const auto alias = folder / ("alias" + scan.extension().string());
             // The target is relative, so it is looked up from the link's folder. The fits go by
             // the file that the link leads to, so opening the scan under its own name finds them.
             std::filesystem::create_symlink(scan.filename(), alias);
             openScan(alias);
             fit(scans().front(), "Linked");
             EXPECT_FALSE(std::filesystem::exists(alias.string() + ".objects.Yxmod"));
             EXPECT_THAT(reopened(scan, 0), ElementsAre("Linked"));
             std::filesystem::remove(alias);
         }},
    };
    for (const char* name : {"site.ptx", "site.ply"}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(name) + ": " + row.name);
            const auto file = siteFile(name);
            // siteFile rewrites only the scan, so a file left beside it by the row before has to
            // go, or its fits would turn up in this row.
            std::filesystem::remove(file.string() + ".objects.Yxmod");
            row.run(file);
            // rows[4] is the row with the foreign model, the only one to expect reports. The names
            // are compared as pointers, which works because row refers to an element of rows; a
            // row inserted before it shifts the index.
            EXPECT_EQ(model->root()->getNumExceptions(), row.name == rows[4].name ? 2u : 0u) << exceptions();
        }
    }
}

TEST_F(ScanImport, TheObjectsSavedBesideAScanFileGoIntoNoFileThatTheModelReadsWhateverNameLeadsToIt)
{
    const auto file = siteFile("site.ptx");
    ASSERT_EQ(ImageIO::saveImage(Image(4, 4, ImageFormat::Color), folder / "plan.png"), Result::Ok);
    importScanFile(*model, file, {.octree = OctreeKind::Chunked});
    const auto plan = make<LayoutPlan>();
    plan->setName("Ground floor");
    plan->set(LayoutPlan::PictureFile, String::fromPath(folder / "plan.png"));
    model->root()->addChild(plan);
    const auto station = scans().front();
    station->addChild(make<Sphere>());
    const std::filesystem::path beside = station->getObjectsFile();

    // Neither a link nor a second name of the scan or of the picture holds a model, so each is refused, and the file
    // that the model reads keeps its bytes and its names.
    const struct {
        const char* target;
        bool hardLink;
    } cases[] = {{"site.ptx", false}, {"site.ptx", true}, {"plan.png", true}};
    for (const auto& [target, hardLink] : cases) {
        const auto before = readFile(folder / target);
        // Either link makes the name of the objects' file lead to bytes that the model reads, so a
        // plain write through it would destroy them.
        if (hardLink)
            std::filesystem::create_hard_link(folder / target, beside);
        else
            std::filesystem::create_symlink(target, beside);
        model->root()->clearExceptions();
        const Result result = station->saveObjects();
        EXPECT_TRUE(readFile(folder / target) == before) << target;
        // Soft links do not count, hence 1. A save that put a new file in place of the second name
        // would leave the bytes alone but lower the count from 2 to 1.
        EXPECT_EQ(std::filesystem::hard_link_count(folder / target), hardLink ? 2u : 1u) << target;
        EXPECT_EQ(result, Result::CannotWrite) << target;
        const auto told = model->root()->getExceptions();
        ASSERT_EQ(told.size(), 1u) << target;
        // A soft link tells where it leads, so the message names the target; a hard link is an
        // equal name of the file and has nothing to point to.
        EXPECT_THAT(told.front().what(),
                    testing::HasSubstr(hardLink ? std::string("it is no model file.")
                                                : "it is a link to " + file.string() + ", which is no model file."));
        std::filesystem::remove(beside);
    }
}

TEST_F(ScanImport, AModelWhoseSourceIsGoneOpensWithAReportAndKeepsTheRest)
{
    ASSERT_EQ(ImageIO::saveImage(Image(4, 4, ImageFormat::Color), folder / "photo.png"), Result::Ok);
    importPhoto(*model, folder / "photo.png")->field(PtSetObject::Camera)->set(PhotoCamera::Distance, 7.0);
    importPly(*model, siteFile("site.ply"));
    // The points are already in the model, so saving still succeeds; it is the load that has to do
    // without the file, and the photo must open all the same.
    std::filesystem::remove(folder / "site.ply");
    saveAndReopen();

    ASSERT_EQ(scans().size(), 2u);
    EXPECT_TRUE(scans()[0]->isLoaded());
    EXPECT_EQ(scans()[0]->getPointSet()->getDisplayDistance(), 7);
    EXPECT_FALSE(scans()[1]->hasDataBase());
    ASSERT_EQ(model->root()->getExceptions().size(), 1u);
    EXPECT_THAT(model->root()->getExceptions()[0].what(), testing::HasSubstr("site.ply"));
}

TEST_F(ScanImport, ASecondProjectCloudFromAModelFileBecomesScansOfTheirOwn)
{
    for (const char* name : {"site.ply", "site.ptx"}) {
        startOver();
        importScanFile(*model, siteFile(name), {.projectCloud = true});
        saveAndReopen();
        // This second load goes into the model that the first one filled. The project cloud is
        // already taken there, so the scans that come in now get databases of their own, and the
        // site is there twice.
        ASSERT_EQ(ModelStorage().load(folder / "model"), Result::Ok);
        EXPECT_TRUE(scans().back()->getOwnDataBase());
        expectSiteAt(MapOrigin, 2);
    }
}

TEST_F(ScanImport, AModelFileCannotMakeALoadHangOrFillTheDisk)
{
    struct Case {
        PtSetObject::SourceType type;
        std::filesystem::path file;
        const char* mention;
        double points = 0;
        int stations = 0, copies = 1;
    };
    // Opening a pipe for reading blocks until someone opens it for writing, which nobody does
    // here, so a load that simply opened it would never return. Reading /dev/zero never comes to
    // an end either.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), S_IRWXU), 0);
    const Case cases[] = {{PtSetObject::PlyFile, folder / "pipe", "not a regular file"},
                          {PtSetObject::PtxFile, folder / "pipe", "cannot be read"},
                          {PtSetObject::PhotoFile, folder / "pipe", "cannot be read"},
                          {PtSetObject::PlyFile, "/dev/zero", "not a regular file"},
                          {PtSetObject::PtxFile, "/proc/self/maps", "holds no scan"},
                          {PtSetObject::PlyFile, siteFile("site.ply"), "too many copies", 0, 0, 40},
                          {PtSetObject::SampleSite, {}, "larger sample site", 1e10, 1},
                          {PtSetObject::SampleSite, {}, "larger sample site", 1, 10'000},
                          {PtSetObject::SampleSite, {}, "takes 1 to", NAN, -1}};
    for (const auto& [type, file, mention, points, stations, copies] : cases) {
        startOver();
        for (int copy = 0; copy < copies; ++copy) {
            // Nothing is imported here: the scans carry only settings, so the load has to open
            // each source and judge it by itself.
            const auto scan = make<PtSetObject>();
            scan->set(PtSetObject::Source, type);
            scan->set(PtSetObject::SourceFile, String::fromPath(file));
            scan->set(PtSetObject::SourceOrigin, {double(copy), 0, 0});
            scan->set(PtSetObject::SitePoints, points);
            scan->set(PtSetObject::SiteStations, stations);
            scan->set(PtSetObject::HasOwnDataBase, true);
            model->root()->addChild(scan);
        }
        saveAndReopen();
        EXPECT_FALSE(scans().back()->hasDataBase());
        ASSERT_FALSE(model->root()->getExceptions().empty()) << mention;
        EXPECT_THAT(model->root()->getExceptions().back().what(), testing::HasSubstr(mention));
    }
}

TEST_F(ScanImport, TheScanThatALoadWouldRefuseForTheCopiesOfItsSourceIsKnownBeforeTheSave)
{
    // refused is the index of the first copy over the limit, or -1. Counting from 0, one copy more
    // than MostCopiesOfAScan loses the one with just that index. A loaded PTX counts twice, so the
    // seventeenth scan, index 16, is too many. The last row splits 40 scans over two stations, 20
    // each, and passes because copies are counted by station and not by file.
    const struct {
        const char* file;
        int copies;
        bool loaded, twoStations;
        int refused;
    } cases[] = {
        {"site.ply", ScanOpener::MostCopiesOfAScan, false, false, -1},
        {"site.ply", ScanOpener::MostCopiesOfAScan + 1, false, false, ScanOpener::MostCopiesOfAScan},
        // A loaded grid is a copy beside the octree.
        {"site.ptx", 17, true, false, 16},
        {"site.ptx", 40, false, true, -1},
    };
    for (const auto& [file, copies, loaded, twoStations, refused] : cases) {
        SCOPED_TRACE(std::string(file) + " " + std::to_string(copies));
        startOver();
        for (int copy = 0; copy < copies; ++copy) {
            const auto scan = make<PtSetObject>();
            scan->setName(String("copy ") << copy);
            scan->set(PtSetObject::Source,
                      std::string(file) == "site.ply" ? PtSetObject::PlyFile : PtSetObject::PtxFile);
            scan->set(PtSetObject::SourceFile, String::fromPath(siteFile(file)));
            scan->set(PtSetObject::SourceIndex, twoStations ? copy % 2 : 0);
            scan->set(PtSetObject::HasOwnDataBase, true);
            scan->set(PtSetObject::Loaded, loaded);
            model->root()->addChild(scan);
        }
        // Asked before the save, this has to name the same scan that the load then refuses. Null
        // means that all of them would open.
        const PtSetObject* found = ScanOpener::firstRefusedCopy(model->root()->collect<PtSetObject>());
        EXPECT_EQ(found ? found->getName() : String("none"), refused < 0 ? String("none") : String("copy ") << refused);

        saveAndReopen();
        std::vector<std::string> refusals;
        for (const auto& exception : model->root()->getExceptions())
            refusals.push_back(exception.what());
        if (refused < 0)
            EXPECT_THAT(refusals, testing::IsEmpty());
        else
            EXPECT_THAT(refusals, testing::ElementsAre(testing::StartsWith("copy " + std::to_string(refused) + ":")));
    }
}

TEST_F(ScanImport, AStoredWhiteBalanceThatNoColourCanTakeIsRefusedAndTheScanOpensAsScanned)
{
    // Each channel has its turn with an infinite, an undefined and a negative gain. NaN fails
    // every comparison, so a check for gains below 0 would not catch it.
    const Vec3f unsound[] = {{-INFINITY, 1, 1}, {1, NAN, 1}, {1, 1, -2}};
    for (const Vec3f& gains : unsound) {
        startOver();
        importScanFile(*model, siteFile("site.ptx"), {.octree = OctreeKind::Chunked});
        const Rgb8 scanned = scans()[0]->getOwnDataBase()->getChunkedOctree()->records().rootNode->color;
        // As a file from elsewhere may hold it: no change would have let it through.
        scans()[0]->attr(PtSetObject::WhiteBalance).store(gains);
        saveAndReopen();

        ASSERT_EQ(scans().size(), size_t(SmallSite.stations));
        const auto& scan = *scans()[0];
        ASSERT_TRUE(scan.hasDataBase());
        // Gains of 1 leave the colours as scanned, so the scan opens without its balance and is
        // not lost with it.
        EXPECT_EQ(scan.get(PtSetObject::WhiteBalance), Vec3f(1, 1, 1));
        EXPECT_EQ(scan.getWhiteBalanceStatus(), PtSetObject::WhiteBalanceStatus::None);
        EXPECT_EQ(scan.getOwnDataBase()->getChunkedOctree()->records().rootNode->color, scanned);
        ASSERT_EQ(model->root()->getExceptions().size(), 1u);
        EXPECT_THAT(model->root()->getExceptions()[0].what(), testing::HasSubstr("white balance"));
    }
}

/// Of a file written before each station's folder bore the station's identity, the fits' cells name the station by the
/// identity that it had then, which a new import changes.
TEST_F(ObjectsBeside, TheCellsOfAnOlderFileAreTiedToTheirStationWhereNothingElseCanBeMeantAndElseKeptAsTheyAre)
{
    const struct {
        const char* written;
        const char* openedAs;
        bool tied;
    } rows[] = {
        {"wall.ptx", "wall.ptx", true},
        // One station: the folder can be no other's.
        {"wall.ptx", "renamed.ptx", true},
        // Each folder is its station's by its name.
        {"pair.ptx", "pair.ptx", true},
        // Two stations whose names are no longer those of their folders.
        {"pair.ptx", "renamed.ptx", false},
    };
    const std::filesystem::path fixtures = OLDER_OBJECTS_FOLDER;
    for (const auto& [written, openedAs, tied] : rows) {
        SCOPED_TRACE(std::string(written) + " opened as " + openedAs);
        const auto scan = folder / openedAs;
        const auto copy = [&](const std::string& from, const std::filesystem::path& to) {
            std::filesystem::copy_file(fixtures / from, to, std::filesystem::copy_options::overwrite_existing);
        };
        copy(written, scan);
        copy(std::string(written) + ".objects.Yxmod", scan.string() + ".objects.Yxmod");
        const auto open = [&] {
            startOver();
            importScanFile(*model, scan, {.loadGrids = true});
            SyncAll();
        };
        // The formula is the stored text that names a fit's cells; equal texts before and after a
        // save show that it was not rewritten.
        const auto storedCells = [&] {
            std::vector<std::string> texts;
            for (const auto& fit : model->root()->collect<PlaneFit>())
                texts.push_back(fit->findAttribute<String>("SelectionFormula")->get().utf8());
            return texts;
        };
        open();
        ASSERT_EQ(scans().size(), std::string(written) == "pair.ptx" ? 2u : 1u);
        const auto asRead = storedCells();
        for (const auto& station : scans()) {
            const auto planes = station->collect<Plane>();
            ASSERT_EQ(planes.size(), 1u);
            const auto fit = planes[0]->collect<PlaneFit>().front();
            EXPECT_EQ(fit->get(ObjectFit::UsedPoints), 192) << "as written";
            // Off the wall, on which each station's 192 points lie.
            planes[0]->set(Plane::Position, planes[0]->get(Plane::Position) + Point(0, 0.05, 0));
            // The plane now lies 5 cm off its points. A tied fit finds its 192 points, measures
            // anew and gets a mean distance of 0.05. An untied one cannot find them and has to
            // keep the stored 192 and 0, not drop to no points.
            fit->measureIfOutOfDate();
            EXPECT_EQ(fit->get(ObjectFit::UsedPoints), 192);
            EXPECT_NEAR(fit->get(ObjectFit::MeanDistance), tied ? 0.05 : 0, 1e-6) << station->getName().utf8();
        }
        EXPECT_EQ(model->root()->getNumExceptions(), 0u) << exceptions();
        if (!tied) {
            // What cannot be tied stays as the file has it, for a program that can.
            ASSERT_EQ(scans().front()->saveObjects(), Result::Ok);
            open();
            EXPECT_EQ(storedCells(), asRead);
        }
    }
}

} // namespace
} // namespace Yx
