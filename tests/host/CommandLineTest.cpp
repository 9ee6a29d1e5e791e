/*
 * Runs the host program as a child process in a temporary folder and checks its exit status, what
 * it prints and which files it leaves or keeps. Inputs are written as text or by the library's own
 * writers, and some models are built inside the test process in a model context of their own.
 * Results are read back as pictures, model files, exports or messages. Status 0 stands for
 * success, even with warnings; 1 for work that failed; 2 for a command line that is refused. Later
 * runs in a test often depend on files that earlier ones made.
 */
#include "host/HostProcess.h"

#include "base/OnScopeExit.h"
#include "export/ExportFormats.h"
#include "fits/ObjectMarker.h"
#include "model/ClippingBox.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/OctreeFormat.h"
#include "points/PlyFile.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanImport.h"
#include "points/scan/ScanOpener.h"
#include "points/site/SampleSite.h"
#include "points/site/SiteGeometry.h"
#include "storage/Files.h"
#include "storage/ImageIO.h"
#include "storage/ModelStorage.h"
#include "storage/StgFile.h"
#include "support/MemoryCloud.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <cstring>
#include <future>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

namespace Yx {
namespace {

using testing::HasSubstr;
using testing::Not;

/// An extension is a dot and lower-case letters or digits, so no format can ever take this name.
const char* const NoFormatsName = "wall.no-format";

/// The names that a file of each format of the kind gets, such as "wall.dxf".
std::vector<std::string> namesOfEachFormat(const char* stem, ExportKind kind)
{
    std::vector<std::string> names;
    // The extensions come with their dot, so stem and extension are joined as they are: "wall" and
    // ".dxf" give "wall.dxf".
    for (const std::string& extension : exportExtensions(kind))
        names.push_back(stem + extension);
    return names;
}

/// The regular files of a folder, by name, with their contents.
std::map<std::string, std::string> filesIn(const std::filesystem::path& folder)
{
    // Keys are bare file names, and subfolders are neither listed nor entered. A file that cannot
    // be read is entered with empty contents, so it is still seen as present but cannot be told
    // from an empty one.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = readFile(entry.path()).value_or("");
    }
    return files;
}

/// The contents of a file with the time at which it was written, which an IGES file holds, put the same for all.
std::string withoutTimeOfWriting(const std::string& contents)
{
    // The time stands in the file as a string with its length before it: 8 digits, a dot and 6
    // digits are the 15 characters that "15H" announces. The replacement is 15 characters long
    // too, so the text keeps its length. The pattern is static because building a regex costs far
    // more than using it.
    static const std::regex timeOfWriting("15H[0-9]{8}\\.[0-9]{6}");
    // Each match is replaced, not just the first, and a text without such a time comes back
    // unchanged. This is why the function can be applied to files of all formats alike.
    return std::regex_replace(contents, timeOfWriting, "15HYYYYMMDD.hhmmss");
}

/// How many times `part` is in `text`, none overlapping.
size_t countOf(const std::string& text, std::string_view part)
{
    // The search goes on behind the last match, so "aa" is counted once in "aaa". The part must
    // not be empty: the step would be 0 and the same place would be found again without end.
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++found;
    return found;
}

// Gives each test a temporary folder that serves as the working directory of the program, so a
// plain name on the command line and `folder / name` mean the same file. GoogleTest makes a new
// fixture object for each test, so tests share no files through it. The helpers put a whole run
// into one call and leave the judging of its outcome to the test.
class CommandLine : public testing::Test {
protected:
    // The members stand in the order in which `run` and the lambdas of the tests fill them by
    // braces: exit status, standard output, standard error. Changing the order would swap the two
    // texts without an error from the compiler, as both are strings.
    struct Outcome {
        int status;
        std::string out, err;
    };

    /// `environment` holds more variables for the run, each as "NAME=value".
    Outcome run(Arguments arguments, const Arguments& environment = {})
    {
        // The arguments are a copy, so the program's path can be put in front without a change to
        // the caller's list. Tests that loop over a table rely on this when they use a list again.
        arguments.insert(arguments.begin(), HOST_PROGRAM);
        Process host(folder, arguments, {}, environment);
        // Values in braces are evaluated from left to right, so the program has ended before its
        // output is read. Written as arguments of an ordinary function call, the order would be
        // open and the output could be read too early.
        return {host.wait(), host.out(), host.err()};
    }

    // Takes the picture that a run draws with the given arguments, which may hold other outputs
    // such as --save as well. The size is fixed at 320x240, and the tests build their pixel
    // positions on it: (160, 120) is the middle, (80, 120) the middle of the left half. A failed
    // run is recorded here, yet the test goes on.
    SmartPtr<Image> photograph(Arguments arguments)
    {
        arguments.insert(arguments.end(), {"--size", "320x240", "--screenshot", "view.png"});
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // The picture is loaded into memory and its file deleted, so that a later run that writes
        // none cannot be mistaken for one that did. The deletion has to follow the loading.
        const auto picture = ImageIO::loadImage(folder / "view.png");
        std::filesystem::remove(folder / "view.png");
        // An empty image stands in for a picture that could not be loaded, because callers
        // dereference the result without a check. The comparison that follows then works on an
        // object, not on a null pointer.
        return picture ? picture : make<Image>();
    }

    /// A red and a green square of one metre, side by side and facing south.
    void writeWall(const char* name, const Vec3d<double>& origin)
    {
        // Each square is 200 by 200 points, 5 mm apart. The last point of a row is therefore at
        // 199 * 0.005 = 0.995, and the two squares together reach from 0 to 1.995 in x and from 0
        // to 0.995 in z. The test of a view that misses the model expects exactly these bounds.
        MemoryCloud wall;
        wall.addWall(origin, {0.005, 0, 0}, {0, 0, 0.005}, 200, {255, 0, 0});
        wall.addWall(origin + Vec3d<double>(1, 0, 0), {0.005, 0, 0}, {0, 0, 0.005}, 200, {0, 255, 0});
        // Coordinates are stored in double precision because some tests put the wall at map
        // coordinates. Near 5,403,700 neighbouring single-precision numbers are 0.5 apart, which
        // would merge the points of this 5 mm grid.
        writeBinaryPly(wall, folder / name, PlyPrecision::Double);
    }

    // Holds all inputs and outputs of a test. Names with folders in them, such as "in/cut.ply",
    // need that folder to be made first where the test does so by `create_directory`.
    TempFolder folder;
};

TEST_F(CommandLine, FailuresGiveTheirStatusOneLineAndNoPicture)
{
    // The inputs are made in an order that matters for one of them: gone.ply has to exist while
    // moved.Yxmod is saved, and is deleted after that. The model then names a scan that is no
    // longer there, and the row that opens moved.Yxmod expects the message to name gone.ply, not
    // the model.
    writeWall("wall.ply", {});
    writeWall("gone.ply", {});
    ASSERT_EQ(run({"gone.ply", "--save", "moved.Yxmod"}).status, 0);
    std::filesystem::remove(folder / "gone.ply");
    folder.write("notes.txt", "text");
    // The header breaks off before its end_header line, so no vertex can be read. The faulty OBJ
    // file below has a sound syntax, but its face names the points 1, 2 and 3 where there is one
    // point.
    folder.write("cut.ply", "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\n");
    folder.write("bad.Yxmod", "not a model");
    folder.write("bad.obj", "v 0 0 0\nf 1 2 3\n");
    // Status 2 goes with what can be told from the command line alone: an unknown option, a
    // malformed value, a wrong extension, an unknown command. Status 1 goes with a sound command
    // line whose work fails, such as a file that cannot be read or a command that exists but is
    // not available here.
    const std::tuple<Arguments, int, const char*> cases[] = {
        {{"--frobnicate"}, 2, "--frobnicate"},
        {{"--size", "0x10"}, 2, "--size"},
        {{"--look", "1,2,3"}, 2, "--look"},
        {{"wall.ply", "--save", "wall.ply"}, 2, ".Yxmod"},
        {{"moved.Yxmod"}, 1, "gone.ply"},
        {{"missing.ply"}, 1, "missing.ply"},
        {{"notes.txt"}, 1, "notes.txt"},
        {{"cut.ply"}, 1, "cut.ply"},
        {{"bad.Yxmod"}, 1, "bad.Yxmod"},
        {{"bad.obj"}, 1, "bad.obj"},
        {{"wall.ply", "--command", "No:Such"}, 2, "No:Such"},
        {{"wall.ply", "--command", "_3Mesh:Merge"}, 1, "not available"},
        {{"wall.ply", "--command", "View3d:Properties"}, 1, "not available here"},
        {{"wall.ply", "--save", "nowhere/model.Yxmod"}, 1, "nowhere"},
    };
    // Each row is copied, as `auto` without a reference asks, so that the output option can be
    // appended to its arguments although the table is const.
    for (auto [arguments, status, mention] : cases) {
        arguments.insert(arguments.end(), {"--screenshot", "view.png"});
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, status) << mention;
        EXPECT_THAT(outcome.err, HasSubstr(mention));
        // One line break means one message that ends its line. A second message, or one spread
        // over lines, would be counted here even when the words looked for are in it.
        EXPECT_EQ(std::ranges::count(outcome.err, '\n'), 1) << outcome.err;
        // The picture is asked for in each row, after whatever fails. In the last row it is the
        // save that fails, so this also shows that one output that cannot be written stops the
        // picture as well.
        EXPECT_FALSE(exists(folder / "view.png")) << mention;
    }
}

// Each command is tried with a save and with a screenshot, as the two outputs take different ways
// through the program: a screenshot needs a view, a save does not. The refusal has to be the same
// for both and must come before the output is written.
TEST_F(CommandLine, CommandsThatNeedAWindowOrFindNothingToActOnSayWhyAndSaveNothing)
{
    writePtx(folder / "hall.ptx", scanSampleSite({.points = 2'000, .stations = 1}));
    folder.write("square.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    const std::tuple<Arguments, const char*> cases[] = {
        // A window of its own, and a dialog that nobody could answer.
        {{"hall.ptx", "--select", "/hall.ptx/hall", "--command", "Host:OpenQuickView"}, "window"},
        {{"hall.ptx", "square.obj", "--select", "/Models/square.obj", "--command", "Object:MatchObject"}, "window"},
        // The folder of the file holds the scan; no scan holds the folder.
        {{"hall.ptx", "--select", "/hall.ptx", "--command", "_3MeshFit:Match"}, "selected"},
    };
    for (auto [arguments, reason] : cases) {
        for (const char* output : {"--save", "--screenshot"}) {
            // The option is a `const char*`, so one side is made a string to compare the
            // characters. Comparing the two pointers would depend on how the compiler stores equal
            // literals.
            const std::string file = output == std::string("--save") ? "out.Yxmod" : "out.png";
            arguments.insert(arguments.end(), {output, file});
            const Outcome outcome = run(arguments);
            // Two entries have just been appended, so the third from the end is the last of the
            // row's own, the command's id. In the first row 5 entries have become 7, and index 4
            // is "Host:OpenQuickView".
            EXPECT_EQ(outcome.status, 1) << arguments[arguments.size() - 3] << outcome.err;
            EXPECT_THAT(outcome.err, HasSubstr("not available here")) << outcome.err;
            EXPECT_THAT(outcome.err, HasSubstr(reason));
            EXPECT_EQ(std::ranges::count(outcome.err, '\n'), 1) << outcome.err;
            EXPECT_FALSE(exists(folder / file));
            // The two appended entries are taken off again, or the second pass would ask for both
            // outputs at once and show nothing about the screenshot alone.
            arguments.resize(arguments.size() - 2);
        }
    }
}

// The work goes back and forth between two processes. The test process imports the scan, adds the
// objects and saves the model; the program deletes by path in a run of its own; the test process
// then loads what the program saved and lists what is left below the scan.
TEST_F(CommandLine, ASelectedPathTakesEveryObjectOfItsNameSoThatAnIdentifiedPlaneGoesWithItsMarker)
{
    writePtx(folder / "hall.ptx", scanSampleSite({.points = 2'000, .stations = 1}));
    // The scan's octree is built where the host looks for it.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // The guard is set up before the variable is changed, so it also restores the old value when
    // an ASSERT leaves the test early. The old text is copied into the guard. An unset and an
    // empty variable are treated alike: both are unset again at the end.
    const OnScopeExit restoreCache([previous = std::string(cache ? cache : "")] {
        previous.empty() ? unsetenv("XDG_CACHE_HOME") : setenv("XDG_CACHE_HOME", previous.c_str(), 1);
    });
    // The variable is changed for the test process, since the scan is imported here and not by the
    // program. The runs keep their octrees below the same folder, as the test of a damaged cache
    // shows when it looks for them in cache/yx3d.
    setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    // What the planes of the scan and their markers are called, in the order in which they lie below it.
    const auto rowsBelowTheScan = [&](const char* file, auto&& change) {
        // Each call works in a context of its own, so nothing passes from one call to the next
        // except through files. Locals are destroyed in reverse order: first the scope that makes
        // the context current ends, then the guard removes the context. Swapped declarations would
        // remove it while it is still current.
        const auto context = Models::the()->newContext();
        const OnScopeExit removeContext([&] { Models::the()->rmContext(context->getId()); });
        const CurrentModelScope current(context);
        if (std::string(file) == "hall.ptx")
            std::async(std::launch::async, [&] { importScanFile(*context, folder / file); }).get();
        else
            EXPECT_EQ(ModelStorage().load(folder / file), Result::Ok) << file;
        // With any number of scans but one the list is returned empty and `change` is not called.
        // The comparison in the test then fails, where `front()` of an empty list would be
        // undefined.
        const auto scans = context->root()->collect<PtSetObject>();
        std::vector<std::string> rows;
        if (scans.size() != 1)
            return rows;
        change(*scans.front());
        // The direct children are listed in their order below the scan, and other kinds of
        // children are passed over. The word in front tells a plane from a marker, as the two bear
        // the same name.
        for (const auto& child : scans.front()->getChildren()) {
            if (isA<ObjectMarker>(child) || isA<Plane>(child))
                rows.push_back((isA<Plane>(child) ? "plane " : "marker ") + child->getName().utf8());
        }
        return rows;
    };
    // As identification leaves them: each plane beside a marker that bears its name and lies before it.
    const auto identifyTwoPlanes = [&](PtSetObject& scan) {
        // The marker is added before its plane in each round, which gives the order marker, plane,
        // marker, plane. The expected lists below depend on it.
        for (const char* name : {"Plane1", "Plane2"}) {
            const auto marker = make<ObjectMarker>();
            marker->setName(name);
            marker->set(ObjectMarker::ObjectType, String("Plane"));
            scan.addChild(marker);
            const auto plane = make<Plane>();
            plane->setName(name);
            scan.addChild(plane);
        }
        // The model is saved inside the callback because the context is removed as soon as
        // `rowsBelowTheScan` returns. ASSERT fits here as the lambda returns nothing; on failure
        // it leaves the lambda, not the test.
        ASSERT_EQ(ModelStorage().save(folder / "hall.Yxmod"), Result::Ok);
    };
    // Confirms the starting state and, by the same call, writes the hall.Yxmod that the runs below
    // open. Without this line there would be nothing to delete from.
    ASSERT_EQ(rowsBelowTheScan("hall.ptx", identifyTwoPlanes),
              (std::vector<std::string>{"marker Plane1", "plane Plane1", "marker Plane2", "plane Plane2"}));

    // The path fits two children of the scan, the marker and the plane named Plane2. Both have to
    // go; a marker left alone would show up in the list of out.Yxmod as "marker Plane2".
    const Outcome deleted = run(
        {"hall.Yxmod", "--select", "/hall.ptx/hall/Plane2", "--command", "Host:DeleteObjects", "--save", "out.Yxmod"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(rowsBelowTheScan("out.Yxmod", [](PtSetObject&) {}),
              (std::vector<std::string>{"marker Plane1", "plane Plane1"}));

    // A path without an object is a mistake of the command line, hence status 2. The run ends
    // before the save, so no copy of the unchanged model appears under the new name.
    const Outcome missing = run(
        {"hall.Yxmod", "--select", "/hall.ptx/hall/Plane3", "--command", "Host:DeleteObjects", "--save", "none.Yxmod"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_THAT(missing.err, HasSubstr("no object at /hall.ptx/hall/Plane3"));
    EXPECT_FALSE(exists(folder / "none.Yxmod"));

    // A second plane of the first one's name, as an older identification could leave after a reopen: the path
    // names two objects, and neither is taken.
    rowsBelowTheScan("hall.Yxmod", [&](PtSetObject& scan) {
        // Three children now bear the name Plane1: the marker, its plane and this one. The message
        // counts 2, since the marker and the plane beside it are taken as one, as in the deletion
        // above. The list that the call returns is not needed, only the file that the callback
        // saves.
        const auto plane = make<Plane>();
        plane->setName("Plane1");
        scan.addChild(plane);
        ASSERT_EQ(ModelStorage().save(folder / "clash.Yxmod"), Result::Ok);
    });
    const Outcome clash = run(
        {"clash.Yxmod", "--select", "/hall.ptx/hall/Plane1", "--command", "Host:DeleteObjects", "--save", "one.Yxmod"});
    EXPECT_EQ(clash.status, 2);
    EXPECT_THAT(clash.err, HasSubstr("/hall.ptx/hall/Plane1 names 2 objects"));
    EXPECT_EQ(std::ranges::count(clash.err, '\n'), 1) << clash.err;
    EXPECT_FALSE(exists(folder / "one.Yxmod"));
}

// Here no model file carries the planes from one step to the next. They are stored by way of the
// scan, read back by importing hall.ptx again, and the deletion in the program's run has to reach
// that same store.
TEST_F(CommandLine, AFitDeletedInAModelOpenedFromAScanFileStaysDeletedWhenTheFileIsOpenedAgain)
{
    writePtx(folder / "hall.ptx", scanSampleSite({.points = 2'000, .stations = 1}));
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Set before the change below, so that the variable is restored on each way out of the test,
    // and with a copy of the old text, because `setenv` may change what the pointer from `getenv`
    // leads to.
    const OnScopeExit restoreCache([previous = std::string(cache ? cache : "")] {
        previous.empty() ? unsetenv("XDG_CACHE_HOME") : setenv("XDG_CACHE_HOME", previous.c_str(), 1);
    });
    setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    // The planes that the scan shows when its file is opened; `change` may add some, which the tool saves.
    const auto planesOfTheScan = [&](auto&& change) {
        const auto context = Models::the()->newContext();
        const OnScopeExit removeContext([&] { Models::the()->rmContext(context->getId()); });
        const CurrentModelScope current(context);
        // The import runs on a thread of its own and the test waits for it. `get()` also passes on
        // an exception from that thread, so a failed import is not mistaken for a scan without
        // planes.
        std::async(std::launch::async, [&] { importScanFile(*context, folder / "hall.ptx"); }).get();
        const auto scans = context->root()->collect<PtSetObject>();
        std::vector<std::string> names;
        if (scans.size() != 1)
            return names;
        change(*scans.front());
        // The names are collected after `change` has run. The first call therefore lists the
        // planes it has just added itself, while a call with an empty change shows what the import
        // alone brings.
        for (const auto& plane : scans.front()->collect<Plane>())
            names.push_back(plane->getName().utf8());
        return names;
    };
    const auto identifyTwoPlanes = [](PtSetObject& scan) {
        for (const char* name : {"Plane1", "Plane2"}) {
            const auto plane = make<Plane>();
            plane->setName(name);
            scan.addChild(plane);
        }
        // Asks the scan to store its objects outside the context. Without it the planes would
        // vanish with the context at the end of the call, and the program would find nothing at
        // /hall.ptx/hall/Plane2.
        scan.request(Message::SaveObjects);
    };
    ASSERT_EQ(planesOfTheScan(identifyTwoPlanes), (std::vector<std::string>{"Plane1", "Plane2"}));

    const Outcome deleted = run(
        {"hall.ptx", "--select", "/hall.ptx/hall/Plane2", "--command", "Host:DeleteObjects", "--save", "out.Yxmod"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    // This imports the scan file, not out.Yxmod. Only Plane1 comes back, so the deletion was
    // stored with the scan and not merely in the model that the run saved.
    EXPECT_EQ(planesOfTheScan([](PtSetObject&) {}), (std::vector<std::string>{"Plane1"}));
}

// Each row runs the program in a shell that has mounted a tiny disk, then prints what that disk
// holds. What counts is that the old file is still whole and alone there, and that the message
// names the file and the cause in one line.
TEST_F(CommandLine, AFullDiskIsNamedAndKeepsWhatItHeld)
{
    // A file system of one page, in a mount namespace that needs no privileges. It holds one old file, which begins
    // as a model file does, so that a save may replace it.
    const auto onFullDisk = [&](const std::string& command, const std::string& old = "old.Yxmod") {
        // The mount is visible only inside the namespace of this shell, so its files have to be
        // printed before the shell ends; `find` and `cat` send them to standard output. The status
        // of the command is put aside first, or the shell would end with that of `cat`. A failed
        // mount skips the command through the && chain and gives its own failure.
        Process shell(folder, {"unshare", "-Urm", "sh", "-c",
                               "mount -t tmpfs -o size=4k tmpfs full && printf 'PK\\003\\004old\\n' >full/" + old +
                                   " && " + command + "; status=$?; find full -type f | xargs cat; exit $status"});
        return Outcome{shell.wait(), shell.out(), shell.err()};
    };
    // The folder is the mount point and has to exist before the shell mounts onto it.
    create_directory(folder / "full");
    // The command "true" cannot fail, so a status other than 0 comes from `unshare`, `mount` or
    // `printf`. Some systems do not let a user make such namespaces, and there the test is
    // skipped, not failed.
    if (const Outcome trial = onFullDisk("true"); trial.status != 0)
        GTEST_SKIP() << "No file system can be mounted here: " << trial.err;

    writeWall("wall.ply", {});
    folder.write("wall.obj", "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nf 1 2 3 4\n");
    // The program's path is put in single quotes, as the text is read by a shell and the path may
    // hold blanks. The macro is a string literal, which the compiler joins with its neighbours.
    const std::string host = "'" HOST_PROGRAM "' wall.ply --size 64x64 ";
    // An octree cache on the full disk gives way to the temporary folder, and the run goes on; where that is full
    // too, the run is refused naming both octrees, each once, by the name that it would have had.
    create_directory(folder / "tmp");
    // Assignments in front of a command hold for that command alone. $PWD is left for the shell,
    // which runs in the test's folder. The Mesa variable keeps the graphics driver from putting a
    // shader cache of its own below XDG_CACHE_HOME, where it would turn up among the files of the
    // full disk.
    const std::string cache = "XDG_CACHE_HOME=$PWD/full MESA_SHADER_CACHE_DISABLE=1 ";
    const std::string octree = "-solid.octree cannot be written: the disk is full.";
    // Each row gives the command, the name of the old file, a part of the message and the status.
    // The rows with TMPDIR at folder tmp succeed, since new.Yxmod lies outside the full disk and
    // just the octree has to move. With TMPDIR on the full disk as well there is no place left for
    // it, and the status is 1.
    const std::tuple<std::string, const char*, std::string, int> cases[] = {
        {host + "--save full/old.Yxmod", "old.Yxmod", "full/old.Yxmod cannot be written: no space left on device.", 1},
        {host + "--screenshot full/view.png", "old.Yxmod", "full/view.png cannot be written: no space left on device.",
         1},
        {cache + "TMPDIR=$PWD/tmp " + host + "--save new.Yxmod", "old.Yxmod",
         "yx3d-host: the octree cache cannot be used, so octrees are kept in \"" +
             (folder / "tmp/yx3d-octrees-").string(),
         0},
        {cache + "TMPDIR=$PWD/tmp " + host + "--save new.Yxmod", "old.Yxmod",
         "\" instead. " + (folder / "full/yx3d/").string(), 0},
        {cache + "TMPDIR=$PWD/full " + host + "--save new.Yxmod", "old.Yxmod",
         octree + " Nor can the temporary folder take the octree: " + (folder / "full/yx3d-octrees-").string(), 1},
        {"'" HOST_PROGRAM "' wall.obj --export full/old.dxf", "old.dxf",
         "full/old.dxf cannot be written: no space left on device.", 1},
        {"'" HOST_PROGRAM "' wall.obj --export full/old.igs", "old.igs",
         "full/old.igs cannot be written: no space left on device.", 1},
        {host + "--export-scans full/old.xyz", "old.xyz", "full/old.xyz cannot be written: no space left on device.",
         1}};
    for (const auto& [command, old, mention, status] : cases) {
        const Outcome outcome = onFullDisk(command, old);
        EXPECT_EQ(outcome.status, status) << command;
        EXPECT_THAT(outcome.err, HasSubstr(mention));
        EXPECT_EQ(std::ranges::count(outcome.err, '\n'), 1) << outcome.err;
        // The output is all that the files on the disk hold, followed by nothing. A half-written
        // output or temporary file with any contents would add to it, and so would a word of the
        // program on standard output.
        EXPECT_EQ(outcome.out, "PK\3\4old\n") << command;
    }
}

// The damage is placed where opening the scan does not see it, so the fault comes up in the middle
// of drawing. The first run must then fail with one line and no picture, and the one after it must
// succeed with a new octree.
TEST_F(CommandLine, ADamagedOctreeCacheIsNamedInOneLineAndBuiltAgainByTheNextRun)
{
    // So many points that the top of the tree does not hold them all.
    writeBinaryPly(MemoryCloud().addWall({}, {0.002, 0, 0}, {0, 0, 0.002}, 600, {200, 80, 0}), folder / "wall.ply");
    // The picture is not needed; the run is made for the octree that it leaves in the cache. The
    // loop below takes that file, of which one is expected as one scan has been opened.
    photograph({"wall.ply"});
    std::filesystem::path cache;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "cache" / "yx3d"))
        cache = entry.path();
    // In the levels of every chunk that opening does not read, but refining does.
    std::string damaged = *readFile(cache);
    // The header is copied out byte by byte, because the characters of a string need not be
    // aligned as a header must be. The directory entries below are read in the same way.
    OctreeFormat::Header header;
    std::memcpy(&header, damaged.data(), sizeof header);
    // Levels count from 0 up to and including chunkLevel, hence one more than its value. The
    // directory holds that many entries for each chunk.
    const unsigned levels = header.chunkLevel + 1;
    // Levels below the preview level are the ones to damage. Were it 0, the inner loop would do
    // nothing, the file would stay sound, and the test would fail further down for a reason hard
    // to see.
    ASSERT_GT(OctreeFormat::previewLevel(header.chunkLevel), 0u);
    // The directory lists all levels of the first chunk, then those of the second, and so on. The
    // number of chunks follows from its size in bytes. With 4 levels, level 1 of chunk 2 is entry
    // 2 * 4 + 1 = 9.
    for (uint64_t chunk = 0; chunk < header.chunkDirectory.bytes / sizeof(OctreeFormat::Extent) / levels; ++chunk) {
        for (unsigned level = 0; level < OctreeFormat::previewLevel(header.chunkLevel); ++level) {
            OctreeFormat::Extent extent;
            const uint64_t at = header.chunkDirectory.offset + (chunk * levels + level) * sizeof extent;
            std::memcpy(&extent, &damaged[at], sizeof extent);
            // A level without bytes owns no place in the file, so its offset must not be used. In
            // the others the first byte is inverted, which differs from the old byte whatever its
            // value, so the damage is certain.
            if (extent.bytes > 0)
                damaged[extent.offset] = char(~damaged[extent.offset]);
        }
    }
    // `folder.write` takes names relative to the folder, while the directory listing gave a whole
    // path; hence the conversion. The damaged text replaces the octree under its old name, where
    // the next run looks for it.
    folder.write(std::filesystem::relative(cache, folder.path()).string(), damaged);

    const Outcome outcome = run({"wall.ply", "--size", "320x240", "--screenshot", "view.png"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr("\" is damaged at byte "));
    EXPECT_EQ(std::ranges::count(outcome.err, '\n'), 1) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "view.png"));

    // `photograph` expects status 0, and that is the check here: the program does not stumble over
    // the same damage twice. The octree is there again under the same name afterwards.
    photograph({"wall.ply"});
    EXPECT_TRUE(std::filesystem::exists(cache));
}

/// An OBJ file of a wall in the x-z plane, of side by side squares from the origin.
std::string squaresOfAWall(int side)
{
    // A side of n squares needs (n + 1) * (n + 1) points, written column by column with z running
    // fastest. Side 8 gives 81 points and 64 faces; side 0 gives one point and no face.
    std::ostringstream wall;
    for (int i = 0; i <= side; ++i) {
        for (int k = 0; k <= side; ++k)
            wall << "v " << i << " 0 " << k << '\n';
    }
    for (int i = 0; i < side; ++i) {
        for (int k = 0; k < side; ++k) {
            // OBJ counts points from 1, and a step of one in i passes over side + 1 points. For
            // side 8, i = 1 and k = 2 this is 1 * 9 + 2 + 1 = 12, and the face is 12, 21, 22, 13:
            // once around the square, so that its edges do not cross.
            const int corner = i * (side + 1) + k + 1;
            wall << "f " << corner << ' ' << corner + side + 1 << ' ' << corner + side + 2 << ' ' << corner + 1 << '\n';
        }
    }
    return wall.str();
}

// Past the file size limit, each writer fails after it has begun, and says so in the same words; so does each one
// refused before it begins.
TEST_F(CommandLine, EveryWriterThatCannotWriteItsFileSaysSoInOneForm)
{
    // The scans' export is not among the first: the octree of its scan would fail first. A full disk shows its words.
    folder.write("wall.obj", squaresOfAWall(8));
    // The part that the messages share. The IGES row adds to it that the fault arose in temporary
    // files, so each row spells out its whole ending and the comparison below can be exact.
    const std::string tooLarge = " cannot be written: file too large";
    for (const auto& [writing, refusal] :
         {std::pair(std::string("wall.obj --save out.Yxmod"), "out.Yxmod" + tooLarge),
          {"wall.obj --export out.dxf", "out.dxf" + tooLarge},
          {"wall.obj --export out.igs", "out.igs" + tooLarge + ", in its temporary files"},
          {"wall.obj --export out.wrl", "out.wrl" + tooLarge},
          {"wall.obj --size 640x480 --screenshot out.png", "out.png" + tooLarge}}) {
        // `exec` puts the program in the place of the shell, so the status is the program's own,
        // and both the limit and the ignored signal pass over to it. With the signal ignored, a
        // write beyond the limit returns an error that the writer can report. Mesa's shader cache
        // is turned off as its files would meet the same limit.
        Process limited(
            folder,
            {"sh", "-c", "trap '' XFSZ; ulimit -f 1; MESA_SHADER_CACHE_DISABLE=1 exec '" HOST_PROGRAM "' " + writing});
        EXPECT_EQ(limited.wait(), 1) << writing;
        EXPECT_EQ(limited.err(), "yx3d-host: " + refusal + ".\n") << writing;
    }

    // This model holds a scan and no mesh, so --export would have nothing to write. The rows below
    // expect words about the folder all the same, which shows that the target is looked at before
    // the contents.
    writeWall("wall.ply", {});
    for (const auto& [option, file] : {std::pair("--save", "absent/out.Yxmod"),
                                       {"--export", "absent/out.dxf"},
                                       {"--export", "absent/out.igs"},
                                       {"--export", "absent/out.wrl"},
                                       {"--screenshot", "absent/out.png"},
                                       {"--export-scans", "absent/out.xyz"},
                                       {"--export-scans", "absent/out.ptx"}}) {
        const Outcome outcome = run({"wall.ply", option, file});
        EXPECT_EQ(outcome.status, 1) << file;
        EXPECT_EQ(outcome.err, "yx3d-host: " + std::string(file) + " cannot be written: no such file or directory.\n");
    }
    // A folder in the way is named as the readers name it.
    for (const auto& [option, file] : {std::pair("--save", "in.Yxmod"),
                                       {"--export", "in.dxf"},
                                       {"--export", "in.igs"},
                                       {"--export", "in.wrl"},
                                       {"--screenshot", "in.png"},
                                       {"--export-scans", "in.xyz"},
                                       {"--export-scans", "in.ptx"}}) {
        // The folder bears the name and extension of a proper output, so nothing else is wrong
        // with the option. It is made in the test's folder just before the run that would write
        // there.
        create_directory(folder / file);
        const Outcome outcome = run({"wall.ply", option, file});
        EXPECT_EQ(outcome.status, 1) << file;
        EXPECT_EQ(outcome.err, "yx3d-host: " + std::string(file) + " cannot be written: it is a folder.\n");
    }
}

TEST_F(CommandLine, AnExportThatCannotBeWrittenKeepsTheFileBeforeItAndSaysWhy)
{
    // A wall of 64 squares, whose export takes some kilobytes.
    folder.write("wall.obj", squaresOfAWall(8));
    // Stands in for an export from an earlier run. It is compared in full after the failure, so
    // neither a cut file nor an empty one in its place would go unnoticed.
    folder.write("wall.dxf", "previous\n");
    // Writes fail past the file size limit, once its signal is ignored; both are inherited. The limit of 512 bytes
    // leaves room for the host's message, not for the export. Unlike a full disk, this needs no file system of its own.
    Process limited(folder, {"sh", "-c",
                             "trap '' XFSZ; ulimit -f 1; MESA_SHADER_CACHE_DISABLE=1 exec '" HOST_PROGRAM
                             "' wall.obj --export wall.dxf"});
    EXPECT_EQ(limited.wait(), 1);
    EXPECT_EQ(limited.err(), "yx3d-host: wall.dxf cannot be written: file too large.\n");
    // On success the program prints "Exported" and the name. Nothing may be printed here, or a
    // script that reads standard output would take the export as done.
    EXPECT_EQ(limited.out(), "");
    EXPECT_EQ(*readFile(folder / "wall.dxf"), "previous\n");

    // Only a regular file is replaced, through a link too.
    for (const auto& [option, name] : {std::pair("--export", "full.dxf"), std::pair("--export-scans", "full.xyz")}) {
        // Linux fails each write to /dev/full for lack of space, but the message expected is that
        // it is a device. The refusal thus comes from a look at the target, before anything is
        // written. The OBJ file holds no scan, and the row for scans is refused in the same words.
        std::filesystem::create_symlink("/dev/full", folder / name);
        const Outcome outcome = run({"wall.obj", option, name});
        EXPECT_EQ(outcome.status, 1) << option;
        EXPECT_EQ(outcome.err, std::string("yx3d-host: ") + name + " cannot be written: it is a device.\n");
        // A writer that puts a finished file in place by renaming would replace the link itself by
        // a regular file. The link has to be there still and lead to the same device.
        EXPECT_EQ(std::filesystem::read_symlink(folder / name), "/dev/full");
    }
    // Looks for what a failed write may leave beside its target: a partial file with the extension
    // .tmp. None of the runs above may leave one behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// Differs from the tests above in that the shell does not ignore the signal of the limit. Its
// default action ends a process, so a status of 1 and a message show that the program itself copes
// with the signal.
TEST_F(CommandLine, AFileSizeLimitFailsTheWriteWithoutEndingTheHost)
{
    // A wall of 256 squares, which no output fits into 512 bytes.
    folder.write("wall.obj", squaresOfAWall(16));
    for (const auto& [option, file] :
         {std::pair("--save", "old.Yxmod"), std::pair("--screenshot", "old.png"), std::pair("--export", "old.dxf")}) {
        // It begins as a model file does, so that a save may replace it.
        folder.write(file, "PK\3\4previous\n");
        // The limit, unlike its signal, is inherited as the shell sets it.
        Process limited(folder, {"sh", "-c",
                                 std::string("ulimit -f 1; MESA_SHADER_CACHE_DISABLE=1 exec '" HOST_PROGRAM
                                             "' wall.obj --size 320x240 ") +
                                     option + " " + file});
        // A program ended by the signal would give another status and no message of its own. Hence
        // the status and the words are checked before the contents of the old file.
        EXPECT_EQ(limited.wait(), 1) << option;
        EXPECT_THAT(limited.err(), HasSubstr("file too large")) << option;
        EXPECT_EQ(std::ranges::count(limited.err(), '\n'), 1) << limited.err();
        // The old text is longer than a bare signature, so a file cut short or rewritten in part
        // is noticed as well. The same holds for all three kinds of output.
        EXPECT_EQ(*readFile(folder / file), "PK\3\4previous\n") << option;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// Checks which outputs do without a view. A save has to succeed within a limit that keeps a
// graphics driver from starting, while a picture, or an export with a camera given by --look,
// needs that driver and must blame the limit.
TEST_F(CommandLine, ASaveNeedsNoGlContextAndAViewThatCannotHaveOneUnderAMemoryLimitSaysSo)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The checkers reserve more address space than any limit would leave.";
#endif
    // Too little for any driver to start in, and enough for the program to read and write its files.
    constexpr int LimitKiB = 400'000;
    folder.write("wall.obj", "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nf 1 2 3 4\n");
    // `ulimit -v` counts in KiB, so 400,000 is about 390 MiB of address space. The limit is set in
    // the shell and handed on by `exec`, which leaves the test process without a limit.
    const auto limited = [&](const std::string& options) {
        Process host(
            folder,
            {"sh", "-c", "ulimit -v " + std::to_string(LimitKiB) + "; exec '" HOST_PROGRAM "' wall.obj " + options});
        return Outcome{host.wait(), host.out(), host.err()};
    };
    const Outcome saved = limited("--save wall.Yxmod");
    EXPECT_EQ(saved.status, 0) << saved.err;
    // A status of 0 alone would not show that a usable file was written. The check opens it and
    // looks for the model inside.
    EXPECT_EQ(StgFile::check(folder / "wall.Yxmod", "Model"), Result::Ok);

    // An export aimed from elsewhere takes what a view's camera sees.
    for (const char* option : {"--look 0,-5,0.5,0.5,0,0.5 --export wall.dxf", "--screenshot wall.png"}) {
        const Outcome drawn = limited(option);
        EXPECT_EQ(drawn.status, 1) << option;
        EXPECT_THAT(drawn.err, HasSubstr("memory that the process may use")) << option;
        // The failure to get a context could also be taken for a driver that is too old. That
        // sentence would send the user to the wrong cause, so it must not be there.
        EXPECT_THAT(drawn.err, Not(HasSubstr("OpenGL 4.1"))) << option;
    }
}

// Crosses three limits with four states of the driver. The rows show an order among the causes:
// under the tight limit memory is named even where the driver is missing too, because too little
// memory alone would stop any driver.
TEST_F(CommandLine, AViewWithoutAGlContextNamesTheCauseWhateverTheMemoryLimit)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The checkers reserve more address space than any limit would leave.";
#endif
    // Far more than a run takes; too little for any driver to start in.
    const std::string none = "unlimited", wide = "16000000", tight = "400000";
    // Each text is one assignment that is handed to `env` in front of the program, so all rows
    // have the same form. The first changes nothing about the driver; the others hide the drivers,
    // hide the vendor files, or have Mesa report OpenGL 3.3, which is below the 4.1 that the view
    // needs.
    const std::string present = "DRIVER_AS_IT_IS=1", noDriver = "LIBGL_DRIVERS_PATH=/nonexistent",
                      noVendor = "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json",
                      tooOld = "MESA_GL_VERSION_OVERRIDE=3.3";
    // The first string is left empty on purpose: an empty text marks the rows in which the picture
    // is drawn, and the loop below tells the two kinds of row apart by it.
    const std::string drawn, missing = "no graphics driver could be found",
                             tooLittle = "memory that the process may use",
                             old = "OpenGL 4.1, which the graphics driver does not offer";
    const struct {
        std::string limitKiB, driver, says;
    } rows[] = {
        {none, present, drawn},    {wide, present, drawn},    {tight, present, tooLittle},
        {none, noDriver, missing}, {wide, noDriver, missing}, {tight, noDriver, tooLittle},
        {none, noVendor, missing}, {wide, noVendor, missing}, {tight, noVendor, tooLittle},
        {none, tooOld, old},       {wide, tooOld, old},
    };
    folder.write("wall.obj", "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nf 1 2 3 4\n");
    for (const auto& [limitKiB, driver, says] : rows) {
        // The limit is set before `env` starts, so it holds for the program, and "unlimited" is a
        // word that `ulimit` takes like a number. The whole line is also the label of a failed
        // check, and can be typed into a shell as it stands.
        const std::string line = "ulimit -v " + limitKiB + "; exec env " + driver +
                                 " '" HOST_PROGRAM "' wall.obj --size 64x48 --screenshot wall.png";
        Process host(folder, {"sh", "-c", line});
        const int status = host.wait();
        // The rows with a drawn picture ask only for success. What a driver prints of its own
        // accord on standard error is not looked at there.
        if (says.empty()) {
            EXPECT_EQ(status, 0) << line << ": " << host.err();
            continue;
        }
        EXPECT_EQ(status, 1) << line;
        EXPECT_THAT(host.err(), HasSubstr(says)) << line;
    }
}

// Each format is exported twice from the same inputs: once under a memory limit without a view,
// once in a run that opens a view for a picture. The files of both runs have to agree byte for
// byte, apart from a time of writing.
TEST_F(CommandLine, EveryExportNeedsNoGlContextAndWritesWhatTheSameExportFromAViewWrites)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The checkers reserve more address space than any limit would leave.";
#endif
    // As for a save: too little for any driver to start in.
    constexpr int LimitKiB = 400'000;
    // Two scans, a textured mesh and the four primitives: something of every kind that each format writes.
    writePtx(folder / "hall.ptx", scanSampleSite({.points = 2'000, .stations = 2}));
    // The pixel has to outlive the call below, which takes its address for a picture of 1 by 1
    // pixels.
    const Rgba8 red{255, 0, 0, 255};
    ASSERT_EQ(ImageIO::saveImage(Image(1, 1, ImageFormat::Color, &red), folder / "red.png"), Result::Ok);
    folder.write("quad.mtl", "newmtl red\nmap_Kd red.png\n");
    folder.write("quad.obj", "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                             "usemtl red\nf 1/1 2/2 3/3 4/4\n");
    folder.write("shapes.wrl", "#VRML V2.0 utf8\n"
                               "Transform { translation 2 0 0 children Shape { geometry Sphere { radius 0.5 } } }\n"
                               "Transform { translation 4 0 0 children Shape { geometry Box { size 1 2 3 } } }\n"
                               "Transform { translation 6 0 0 children Shape { geometry Cone { } } }\n"
                               "Transform { translation 8 0 0 children Shape { geometry Cylinder { } } }\n");
    const std::string inputs = "hall.ptx quad.obj shapes.wrl";
    // The listing `before` is taken when the lambda is made, which is why all inputs have to be
    // written above it. Each call returns the files that came since and deletes them, so the
    // second run starts from the same folder as the first and cannot pass off the first one's
    // output as its own.
    const auto filesBeside = [&, before = filesIn(folder.path())] {
        std::map<std::string, std::string> made;
        for (const auto& [name, contents] : filesIn(folder.path())) {
            if (!before.contains(name))
                made[name] = contents;
        }
        for (const auto& [name, contents] : made)
            std::filesystem::remove(folder / name);
        // What a run printed.
        std::erase_if(made,
                      [](const auto& file) { return file.first.ends_with(".out") || file.first.ends_with(".err"); });
        return made;
    };

    // The names of the formats come from the program's own table, so a format added there is
    // tested here without a change.
    for (const auto& [option, kind] :
         {std::pair("--export", ExportKind::Objects), std::pair("--export-scans", ExportKind::Scans)}) {
        for (const std::string& name : namesOfEachFormat("out", kind)) {
            const std::string exporting = inputs + " " + option + " " + name;
            Process limited(
                folder,
                {"sh", "-c", "ulimit -v " + std::to_string(LimitKiB) + "; exec '" HOST_PROGRAM "' " + exporting});
            EXPECT_EQ(limited.wait(), 0) << exporting << ": " << limited.err();
            EXPECT_EQ(limited.out(), "Exported " + name + "\n") << exporting;
            const auto withoutView = filesBeside();
            // The main file has to be there before anything is compared. Without it the loop over
            // the files below could be empty and would agree with anything.
            ASSERT_TRUE(withoutView.contains(name)) << exporting;

            // The picture makes the run open a view, and so a GL context.
            const Outcome shown = run(
                {"hall.ptx", "quad.obj", "shapes.wrl", option, name, "--size", "64x48", "--screenshot", "view.png"});
            EXPECT_EQ(shown.status, 0) << shown.err;
            auto fromView = filesBeside();
            // The picture was asked for to force a view, and the run without a view has none, so
            // it must not count in the comparison.
            fromView.erase("view.png");
            for (const auto& [file, contents] : withoutView) {
                EXPECT_TRUE(fromView.contains(file) &&
                            withoutTimeOfWriting(fromView.at(file)) == withoutTimeOfWriting(contents))
                    << exporting << ": " << file;
            }
            // The loop shows that each file of the first run is in the second. Equal numbers then
            // show the reverse, that the view adds no further file.
            EXPECT_EQ(std::views::keys(fromView).size(), withoutView.size()) << exporting;
        }
    }
}

// A lone byte E4 is no valid UTF-8, but Linux allows it in a file name. The name has to survive
// unchanged in opening, saving and finding the scan again, and just for the message is it turned
// into readable text.
TEST_F(CommandLine, NamesThatAreNotUtf8AreOpenedAndSavedAsTheyAreAndShownReadably)
{
    writeWall("lat\xE4.ply", {});
    const Outcome saved = run({"lat\xE4.ply", "--save", "lat\xE4.Yxmod"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(exists(folder / "lat\xE4.Yxmod"));
    // The model finds its scan again by the name's bytes.
    const auto reopened = photograph({"lat\xE4.Yxmod"});
    EXPECT_LT(difference(*reopened, *photograph({"lat\xE4.ply"})), 0.002);
    // Two empty pictures would be alike as well. At least one pixel in a hundred has to be red, so
    // the reopened model does show the wall.
    EXPECT_GT(shareOf(*reopened, [](Rgba8 p) { return p.r > 150 && p.g < 100 && p.b < 100; }), 0.01);

    const Outcome missing = run({"gone\xE4.ply", "--save", "x.Yxmod"});
    EXPECT_EQ(missing.status, 1);
    // The byte E4 of the name appears as the character U+00E4, which it stands for in Latin-1.
    // Passing on the raw byte would put invalid UTF-8 into the message.
    EXPECT_THAT(missing.err, HasSubstr("gone\u00E4.ply"));
}

/// A model whose files play every part that a file can play for it: scans, imported files, their materials and
/// pictures, and the picture of a layout plan.
class CommandLineWithFilesOfEveryPart : public CommandLine {
protected:
    void SetUp() override
    {
        // The order follows the needs of the files: the scan comes before the model that is saved
        // from it, the picture before the plan that shows it, and the contents are remembered
        // last, when nothing more is written. An ASSERT that fails in SetUp itself keeps
        // GoogleTest from running the test's body.
        writePtx(folder / "hall.ptx", scanSampleSite({.points = 2'000, .stations = 1}));
        writeWall("wall.ply", {});
        writePicture("red.png", {255, 0, 0, 255});
        writePicture("green.png", {0, 255, 0, 255});
        writePicture("plan.png", {128, 128, 128, 255});
        folder.write("quad.mtl", "newmtl red\nmap_Kd red.png\n");
        folder.write("quad.obj", "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                                 "vt 0 1\nusemtl red\nf 1/1 2/2 3/3 4/4\n");
        folder.write("single.wrl", "#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture { url "
                                   "\"green.png\" } }\ngeometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 "
                                   "0, 1 1 0 ] } coordIndex [ 0 1 2 ] } }\n");
        folder.write("notes.txt", "what the survey found\n");
        ASSERT_EQ(run({"hall.ptx", "--save", "model.Yxmod"}).status, 0);
        savePlan();
        // The folder serves names that lead through it, such as "sub/../hall.ptx", and links whose
        // target or own place is below it.
        std::filesystem::create_directory(folder / "sub");
        for (const char* name : {"hall.ptx", "wall.ply", "red.png", "green.png", "plan.png", "quad.mtl", "quad.obj",
                                 "single.wrl", "notes.txt", "model.Yxmod", "plans.Yxmod"})
            m_contents[name] = *readFile(folder / name);
    }

    void writePicture(const char* name, Rgba8 color)
    {
        // The colour is a parameter, so its address is valid for the length of the call, and one
        // pixel is all that the picture reads.
        ASSERT_EQ(ImageIO::saveImage(Image(1, 1, ImageFormat::Color, &color), folder / name), Result::Ok);
    }

    void savePlan()
    {
        // Builds the model in the test process, as the program is given no option here that would
        // make a layout plan. The inner block ends the scope of the current context before the
        // context is removed.
        const auto context = Models::the()->newContext();
        {
            const CurrentModelScope current(context);
            const auto plan = make<LayoutPlan>();
            plan->setName("Ground floor");
            // The whole path is stored, not a name relative to the model.
            plan->set(LayoutPlan::PictureFile, String::fromPath(folder / "plan.png"));
            context->root()->addChild(plan);
            ASSERT_EQ(ModelStorage().save(folder / "plans.Yxmod"), Result::Ok);
        }
        Models::the()->rmContext(context->getId());
    }

    /// Every file that was there before is as it was.
    void expectAllKept(const std::string& why) const
    {
        // A file that has been deleted is caught too, since an optional without a value is not
        // equal to a string. Files that were not remembered are not looked at, so tests check for
        // unwanted new ones themselves.
        for (const auto& [name, contents] : m_contents)
            EXPECT_TRUE(readFile(folder / name) == contents) << name << " after " << why;
    }

    // Maps names relative to the folder to the bytes that they held after SetUp. A test adds an
    // entry for an input of its own, and removes the entry of a file that it rewrites on purpose,
    // before it calls `expectAllKept`.
    std::map<std::filesystem::path, std::string> m_contents;
};

// Builds a table of all writers against all parts that a file plays for a model, and against four
// ways to name that file. Links and hard links are made while the table is built; the runs follow
// in small groups; the checks come last, when all outcomes are there.
TEST_F(CommandLineWithFilesOfEveryPart, NothingIsWrittenOverAFileThatTheModelReadsWhateverNameLeadsToIt)
{
    // The objects of the scan's stations beside it, of which it holds none.
    {
        // Saves a model without objects under the name at which the program looks for objects
        // beside hall.ptx. It is remembered separately below because SetUp did not know it.
        const auto context = Models::the()->newContext();
        const OnScopeExit removeContext([&] { Models::the()->rmContext(context->getId()); });
        const CurrentModelScope current(context);
        ASSERT_EQ(ModelStorage().save(folder / "hall.ptx.objects.Yxmod"), Result::Ok);
    }
    m_contents["hall.ptx.objects.Yxmod"] = *readFile(folder / "hall.ptx.objects.Yxmod");

    // An output option together with one extension that it takes. Screenshots are listed by hand,
    // while the two kinds of export are filled in from the table of formats, so that a new format
    // joins the test by itself.
    struct Writer {
        const char* option;
        std::string extension;
    };
    std::vector<Writer> writers = {{"--save", ".Yxmod"}, {"--screenshot", ".png"}, {"--screenshot", ".jpg"}};
    for (const std::string& extension : exportExtensions(ExportKind::Objects))
        writers.push_back({"--export", extension});
    for (const std::string& extension : exportExtensions(ExportKind::Scans))
        writers.push_back({"--export-scans", extension});
    // One part that a file can play: what to open so that the program reads the file, the file
    // itself, and the words by which the refusal has to explain it. The file need not be among the
    // opened ones, as with the material file of an OBJ.
    struct Role {
        Arguments opened;
        const char* file;
        const char* reason;
    };
    const Role roles[] = {
        {{"hall.ptx"}, "hall.ptx", "the scan \"hall\" is read from it"},
        {{"wall.ply"}, "wall.ply", "the scan \"wall\" is read from it"},
        {{"hall.ptx"}, "hall.ptx.objects.Yxmod", "the objects of the scan \"hall\" are read from it"},
        // Not there yet: the quick view's fits would make it, and the next open reads it.
        {{"wall.ply"}, "wall.ply.objects.Yxmod", "the objects of the scan \"wall\" are read from it"},
        {{"hall.ptx", "quad.obj"}, "quad.obj", "the model was imported from it"},
        {{"quad.obj"}, "quad.mtl", "\"quad.obj\" takes its materials from it"},
        {{"quad.obj"}, "red.png", "\"quad.obj\" takes a texture from it"},
        {{"single.wrl"}, "single.wrl", "the model was imported from it"},
        {{"single.wrl"}, "green.png", "\"single.wrl\" takes a texture from it"},
        {{"plans.Yxmod"}, "plan.png", "the layout plan \"Ground floor\" shows it"},
        {{"model.Yxmod"}, "hall.ptx", "the scan \"hall\" is read from it"},
        {{"model.Yxmod", "quad.obj"}, "model.Yxmod", "the model was loaded from it"},
    };
    // The plain name, a detour through a folder to the same name, a symbolic link and a second
    // directory entry for the same data. Comparing names as text would recognise the first alone.
    enum class Way { Name, Spelling, Link, HardLink };
    // What is needed to start a run and to judge it later. The name as typed and the file that it
    // reaches are kept apart, because the message gives both when the way is a link.
    struct Row {
        Arguments arguments;
        std::string written, read, reason;
        Way way;
    };
    std::vector<Row> rows;
    for (const Writer& writer : writers) {
        for (const Role& role : roles) {
            // The model file that it was read from is its own to save.
            if (writer.option == std::string("--save") && role.file == std::string("model.Yxmod"))
                continue;
            for (const Way way : {Way::Name, Way::Spelling, Way::Link, Way::HardLink}) {
                // With the first two ways the output bears the file's own name, so the writer has
                // to accept its extension. A link or hard link gets a new name with the right
                // extension and can lead to any file, even a PNG export target that is really a
                // PTX scan.
                const bool byItsName = way == Way::Name || way == Way::Spelling;
                // Only a file that is there has a second name; a link to one that is not dangles.
                if (way == Way::HardLink && !exists(folder / role.file))
                    continue;
                // A writer takes only the names of its own format.
                if (byItsName && !std::string(role.file).ends_with(writer.extension))
                    continue;
                // Each row has a name of its own, as the rows run side by side.
                const std::string name = byItsName ? role.file : "a" + std::to_string(rows.size()) + writer.extension;
                // The target is given relative to the folder in which the link lies. A link may
                // also lead to a file that does not exist yet, and the program must not create it
                // through the link.
                if (way == Way::Link)
                    std::filesystem::create_symlink(role.file, folder / name);
                if (way == Way::HardLink)
                    std::filesystem::create_hard_link(folder / role.file, folder / name);
                // The opened files come first and the output option with its name last, which is
                // the order that the label of a row relies on further down.
                Arguments arguments = role.opened;
                const std::string written = way == Way::Spelling ? "sub/../" + name : name;
                arguments.insert(arguments.end(), {writer.option, written});
                rows.push_back({arguments, written, role.file, role.reason, way});
            }
        }
    }
    // A few at a time: each row is a run of the program.
    constexpr size_t RunsAtATime = 4;
    std::vector<Outcome> outcomes;
    // Takes the rows in groups: with 10 rows they are 0 to 3, 4 to 7 and 8 to 9, the last cut
    // short by `min`. `get()` waits for each run of a group before the next group starts, and it
    // takes them in their order, so outcome i belongs to row i.
    for (size_t first = 0; first < rows.size(); first += RunsAtATime) {
        std::vector<std::future<Outcome>> running;
        // The index is captured by value, since the loop changes it while the runs are under way.
        // The rows are shared by reference, which is fine as nothing changes them any more. All
        // runs work in the same folder, and none should write to it.
        for (size_t i = first; i < std::min(rows.size(), first + RunsAtATime); ++i)
            running.push_back(std::async(std::launch::async, [&, i] { return run(rows[i].arguments); }));
        for (auto& outcome : running)
            outcomes.push_back(outcome.get());
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [arguments, written, read, reason, way] = rows[i];
        // The last two arguments are the option and the written name, so the second from the end
        // is the option. The label reads like "--export a17.dxf -> hall.ptx".
        const std::string row = arguments[arguments.size() - 2] + " " + written + " -> " + read;
        EXPECT_EQ(outcomes[i].status, 1) << row << ": " << outcomes[i].err;
        // A link is named by the file that it reaches, which the model reads.
        const std::string why = way == Way::Link ? "it is a link to " + read + ", and " + reason : reason;
        // The message names the output as it was typed, including a detour, and not the file that
        // it reaches. For a hard link there is no telling which name came first, so the reason is
        // given without a word about a link.
        EXPECT_THAT(outcomes[i].err, HasSubstr(written + " cannot be written: " + why + ".")) << row;
        EXPECT_EQ(std::ranges::count(outcomes[i].err, '\n'), 1) << row << ": " << outcomes[i].err;
        // A refused write must leave a link as a link, and must not put one where there was none.
        // Replacing the link by a regular file would keep the scan's bytes and still change the
        // folder.
        EXPECT_EQ(std::filesystem::is_symlink(folder / written), way == Way::Link) << row;
    }
    expectAllKept("every row");
    // A row without a file behind it led there through its own name and through a link. Neither
    // may have brought it into being.
    EXPECT_FALSE(exists(folder / "wall.ply.objects.Yxmod"));
}

// Looks at links to files that the model does not read. A target that exists has to be of the
// writer's own format; one that does not exist yet is made. In both cases the link itself stays.
TEST_F(CommandLineWithFilesOfEveryPart, AWriteThroughALinkGoesOnlyToAFileOfItsKindOrToNoneYet)
{
    const struct {
        Arguments arguments;
        const char* link;
        const char* target;
        const char* refusal; ///< Empty where the file is written.
    } cases[] = {
        {{"quad.obj", "--save", "a.Yxmod"},
         "a.Yxmod",
         "notes.txt",
         "it is a link to notes.txt, which is no model file"},
        {{"quad.obj", "--save", "a.Yxmod"}, "a.Yxmod", "sub/notes.Yxmod", "which is no model file"},
        // A link that leads up is named by the file that it reaches.
        {{"quad.obj", "--save", "sub/a.Yxmod"},
         "sub/a.Yxmod",
         "../notes.txt",
         "it is a link to notes.txt, which is no model file"},
        {{"quad.obj", "--export", "sub/a.wrl"},
         "sub/a.wrl",
         "../notes.txt",
         "it is a link to notes.txt, which is no WRL"},
        {{"quad.obj", "--export", "a.wrl"}, "a.wrl", "notes.txt", "it is a link to notes.txt, which is no WRL file"},
        {{"hall.ptx", "--export-scans", "a.xyz"},
         "a.xyz",
         "notes.txt",
         "it is a link to notes.txt, which is no XYZ file"},
        {{"quad.obj", "--screenshot", "a.png"},
         "a.png",
         "notes.txt",
         "it is a link to notes.txt, which is no PNG file"},
        {{"quad.obj", "--export", "a.wrl"}, "a.wrl", "sub/later.wrl", ""},
        {{"quad.obj", "--screenshot", "a.png"}, "a.png", "sub/later.png", ""},
    };
    // The extension is that of a model file and the text is not. The row that links to it has to
    // be refused, so the kind of a target is judged by what it holds and not by its name.
    folder.write("sub/notes.Yxmod", "what the survey found\n");
    m_contents["sub/notes.Yxmod"] = *readFile(folder / "sub/notes.Yxmod");
    for (const auto& [arguments, link, target, refusal] : cases) {
        // The system resolves the target from the folder of the link. For sub/a.Yxmod the text
        // "../notes.txt" therefore leads to notes.txt in the test's folder, and the message is
        // expected to give that plain name.
        std::filesystem::create_symlink(target, folder / link);
        const Outcome outcome = run(arguments);
        // Tests the first character of the text, which is the terminating zero where the row
        // expects the file to be written.
        if (*refusal) {
            EXPECT_EQ(outcome.status, 1) << link << " -> " << target;
            EXPECT_THAT(outcome.err, HasSubstr(std::string(link) + " cannot be written: ")) << outcome.err;
            EXPECT_THAT(outcome.err, HasSubstr(refusal));
        } else {
            EXPECT_EQ(outcome.status, 0) << link << " -> " << target << ": " << outcome.err;
            // The file appears at the far end of the link, in the folder sub. The check after the
            // branches shows that the link was followed and not replaced.
            EXPECT_TRUE(exists(folder / target)) << target;
        }
        EXPECT_TRUE(std::filesystem::is_symlink(folder / link));
        expectAllKept(std::string(link) + " -> " + target);
        // Several rows use the same link name, and creating a link fails where one exists.
        // Removing it takes away the link and not the file behind it.
        std::filesystem::remove(folder / link);
    }
}

TEST_F(CommandLineWithFilesOfEveryPart, ASaveThroughALinkWritesTheModelFileItLeadsToOrMakesItThere)
{
    // Reads the file and looks for a model in it, where a mere check for existence would also
    // accept an empty file at the end of the link.
    const auto modelFileAt = [&](const char* name) { return StgFile::check(folder / name, "Model") == Result::Ok; };
    // The model file that it was read from is its own to write.
    const Outcome own = run({"model.Yxmod", "--save", "model.Yxmod"});
    EXPECT_EQ(own.status, 0) << own.err;

    // The model file behind this link is not opened by the run, which reads quad.obj, so it may be
    // replaced. The same file is refused in the test of files that the model reads when a run has
    // loaded it along with another file.
    std::filesystem::create_symlink("model.Yxmod", folder / "live.Yxmod");
    const Outcome live = run({"quad.obj", "--save", "live.Yxmod"});
    EXPECT_EQ(live.status, 0) << live.err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "live.Yxmod"));
    EXPECT_TRUE(modelFileAt("model.Yxmod"));

    // The link leads to a file that is not there, in a folder that is. The save has to make the
    // file there and leave the link in place.
    std::filesystem::create_symlink("sub/later.Yxmod", folder / "dangling.Yxmod");
    const Outcome dangling = run({"quad.obj", "--save", "dangling.Yxmod"});
    EXPECT_EQ(dangling.status, 0) << dangling.err;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "dangling.Yxmod"));
    EXPECT_TRUE(modelFileAt("sub/later.Yxmod"));

    // Two of the saves above rewrote this file on purpose, so its remembered bytes no longer hold.
    // All other files have to be as they were.
    m_contents.erase("model.Yxmod");
    expectAllKept("the saves");
}

TEST_F(CommandLine, ASaveWritesNoModelThatALoadWouldRefuseForTheCopiesOfAScan)
{
    writePtx(folder / "hall.ptx", scanSampleSite({.points = 2'000, .stations = 1}));
    // The constructor in parentheses makes a list of `count` equal names; in braces the number
    // would be taken for an element. The same scan is thus opened several times in one run.
    const auto copies = [](int count) {
        Arguments arguments(size_t(count), "hall.ptx");
        arguments.insert(arguments.end(), {"--save", "copies.Yxmod"});
        return arguments;
    };
    // Tests both sides of the limit. One copy more than allowed is refused at the save, so that no
    // file arises that could not be opened again; the message puts the limit at 32, so this run
    // opens 33.
    const Outcome refused = run(copies(ScanOpener::MostCopiesOfAScan + 1));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("copies.Yxmod cannot be written: with the scan \"hall\" it would hold more "
                                       "than 32 copies of that scan"));
    EXPECT_FALSE(exists(folder / "copies.Yxmod"));

    ASSERT_EQ(run(copies(ScanOpener::MostCopiesOfAScan)).status, 0);
    // The largest number that can be saved also has to load. Saving the reopened model once more
    // shows that the load took it and did not just print a warning.
    const Outcome reopened = run({"copies.Yxmod", "--save", "again.Yxmod"});
    EXPECT_EQ(reopened.status, 0) << reopened.err;
}

// No output is asked for, so the run would show a window. Where there is none to show, it writes a
// picture under a name of its own and has to tell that name. The size is given here with an equals
// sign, where the other tests pass it as a separate argument.
TEST_F(CommandLine, WithoutADisplayItWritesAPictureAndSaysSo)
{
    writeWall("wall.ply", {});
    const Outcome outcome = run({"wall.ply", "--size=64x48"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.out, HasSubstr("yx3d-view.png"));
    EXPECT_TRUE(ImageIO::loadImage(folder / "yx3d-view.png"));
}

TEST_F(CommandLine, TheHelpKeepsEveryOptionInItsColumnAndEveryDescriptionInTheNext)
{
    const Outcome outcome = run({"--help"});
    ASSERT_EQ(outcome.status, 0);
    // Both texts stand on the same line of the help, the option at its start and the description
    // behind it. The difference of their places is therefore the column of the descriptions, and
    // no number has to be kept here in step with the help.
    const size_t column = outcome.out.find("write the fully refined view") - outcome.out.find("  --screenshot");
    std::vector<std::string> lines;
    std::istringstream text(outcome.out);
    for (std::string line; std::getline(text, line);) {
        // Lines that belong to the options are indented by two blanks at least, and so are the
        // further lines of a description. Headings and running text are left out.
        if (line.starts_with("  "))
            lines.push_back(line);
    }
    // Guards the loop below, which would pass with no lines at all if the help were laid out in
    // another way.
    ASSERT_GE(lines.size(), 10u);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool option = line.starts_with("  -");
        // Two blanks at least part an option from its description; an option that is too long for that has its
        // description on the next line.
        const size_t optionEnd = option ? std::min(line.find("  ", 2), line.size()) : 0;
        // For an option the search for the description starts behind its text, otherwise at the
        // start of the line. An option whose text ends at 20 needs its description at 22 or later,
        // as two blanks have to part them. If no double blank is found, the end is the length of
        // the line and no description is found either.
        const size_t description = line.find_first_not_of(' ', optionEnd);
        if (description != std::string::npos) {
            EXPECT_EQ(description, column) << line;
            EXPECT_LE(optionEnd + 2, column) << line;
        } else if (i + 1 < lines.size()) {
            // An option that fills its line has to be followed by a line that starts in the column
            // of the descriptions. The last line has no successor, so the condition above leaves
            // it out.
            EXPECT_EQ(lines[i + 1].find_first_not_of(' '), column) << line << " has no description";
        }
    }
}

TEST_F(CommandLine, BeforeTheFirstBuildRunGivesTheProgramsHelpAndVersionAndNeitherInstallsNorBuilds)
{
    // A fresh copy of the project: the scripts, and no build.
    namespace fs = std::filesystem;
    fs::copy(fs::path(SOURCE_FOLDER) / "run", folder / "run");
    fs::copy(fs::path(SOURCE_FOLDER) / "CMakeLists.txt", folder / "CMakeLists.txt");
    fs::copy(fs::path(SOURCE_FOLDER) / "scripts", folder / "scripts", fs::copy_options::recursive);
    // The script has to answer both questions from what lies in the copied project, since nothing
    // has been built there. Its words are compared with those of the real program, so the stored
    // help cannot fall behind without a failure here.
    for (const char* question : {"--help", "--version"}) {
        Process script(folder, {"./run", question});
        ASSERT_EQ(script.wait(), 0) << script.err();
        EXPECT_EQ(script.out(), run({question}).out) << question << ": scripts/host-help.txt is the program's --help";
        EXPECT_THAT(script.err(), HasSubstr("not built yet"));
    }
    // The note that nothing is built yet goes to standard error and leaves the answer on standard
    // output untouched. A build folder would show that the script had started to build after all.
    EXPECT_FALSE(fs::exists(folder / "build"));
}

/// The labels of the kind's formats that pass the test, in alphabetical order and as a sentence lists them.
std::string listedLabels(ExportKind kind, bool (*takes)(const ExportFormat&))
{
    // Collects the labels that pass, sorts them and joins them. Three give "A, B or C", two "A or
    // B", one "A" and none an empty text. The test is a plain function pointer, which a lambda
    // fits as long as it captures nothing.
    std::vector<std::string> labels;
    for (const ExportFormat* format : exportFormats(kind)) {
        if (takes(*format))
            labels.emplace_back(format->label);
    }
    std::ranges::sort(labels);
    std::string text;
    for (size_t i = 0; i < labels.size(); ++i)
        text += (i == 0 ? "" : i + 1 < labels.size() ? ", " : " or ") + labels[i];
    return text;
}

TEST(Readme, ItsParagraphOnExportsNamesTheFormatsOfTheTable)
{
    const std::optional<std::string> readme = readFile(std::filesystem::path(SOURCE_FOLDER) / "README.md");
    ASSERT_TRUE(readme);
    const size_t start = readme->find("File > Export Objects...");
    ASSERT_NE(start, std::string::npos) << "README.md has no paragraph on exports";
    // The paragraph ends at the first empty line. Where none follows, the large value from `find`
    // makes the length reach to the end of the text.
    std::string paragraph = readme->substr(start, readme->find("\n\n", start) - start);
    // Line breaks become blanks, so that wrapping the paragraph in another way does not break the
    // comparison with sentences written in one piece.
    std::ranges::replace(paragraph, '\n', ' ');

    const auto every = [](const ExportFormat&) { return true; };
    // Picks the formats that can take scans without a grid. The readme has to list exactly these
    // where it speaks of such scans.
    const auto unordered = [](const ExportFormat& format) { return !format.gridsOnly; };
    EXPECT_THAT(paragraph, HasSubstr("meshes and shapes as " + listedLabels(ExportKind::Objects, every) + ","));
    EXPECT_THAT(paragraph, HasSubstr("its visible scans as " + listedLabels(ExportKind::Scans, every) + "."));
    EXPECT_THAT(paragraph, HasSubstr("they go into " + listedLabels(ExportKind::Scans, unordered) + " files only"));
    for (const auto& [option, kind] :
         {std::pair("`--export OUT", ExportKind::Objects), std::pair("`--export-scans OUT", ExportKind::Scans)}) {
        // The search text ends in a blank and OUT, so the example for --export is not confused
        // with the one for --export-scans. It begins with the backquote, which is why the name is
        // cut from one character further on up to the next backquote.
        const size_t example = paragraph.find(option);
        ASSERT_NE(example, std::string::npos) << option;
        const std::string name = paragraph.substr(example + 1, paragraph.find('`', example + 1) - example - 1);
        // What follows the last blank of the example is the file name. Its extension has to belong
        // to a format of that kind, so a reader who copies the example gets a command that works.
        EXPECT_TRUE(exportFormatOfFile(name.substr(name.rfind(' ') + 1), kind)) << name;
    }
}

TEST_F(CommandLine, TheReadmeNamesTheFilesThatTheProgramOpensAsItsHelpDoes)
{
    const std::string help = run({"--help"}).out;
    // The result begins with `before` itself and stops ahead of `after`. An empty text means that
    // one of the two was not found.
    const auto between = [](const std::string& text, const std::string& before, const std::string& after) {
        const size_t start = text.find(before);
        const size_t end = text.find(after, start);
        return start == text.npos || end == text.npos ? std::string() : text.substr(start, end - start);
    };
    // Takes the words "Shows " off the front, which leaves the bare list of extensions as the help
    // words it. The readme then has to contain the same list in its own sentence.
    const std::string opened = between(help, "Shows ", " files").substr(std::string_view("Shows ").size());
    ASSERT_THAT(opened, HasSubstr(".Yxmod"));
    const std::optional<std::string> readme = readFile(std::filesystem::path(SOURCE_FOLDER) / "README.md");
    ASSERT_TRUE(readme);
    EXPECT_THAT(*readme, HasSubstr("./run [options] [FILE...]        shows " + opened + " files, or the sample site;"));
    // Each of them is taken, and nothing else.
    for (const std::string name : {"x.obj", "x.wrl.gz", "x.ptx", "x.Yxmod", "x.off"}) {
        // The contents suit no reader, so each of these runs can fail. What differs is the reason:
        // a refused extension brings the words "can be opened", an accepted one leads to a reader
        // and other words.
        std::ofstream(folder / name) << "nothing\n";
        const Outcome outcome = run({name, "--save", "out.Yxmod"});
        // Two yes-or-no values have to agree: the extension was not refused, and the help lists
        // it. The leading "x" is cut off first, so "x.wrl.gz" is looked up as ".wrl.gz". The check
        // works for listed and unlisted extensions alike.
        EXPECT_EQ(outcome.err.find("can be opened") == std::string::npos, opened.find(name.substr(1)) != opened.npos)
            << name << ": " << outcome.err;
    }
}

TEST_F(CommandLine, ThePointToolsAndSelectionModesRunByTheirIdsAndDeleteWantsASelection)
{
    writeWall("wall.ply", {});
    // Four commands in one run, taken in their order. An id may carry a value behind a number
    // sign, as SelectionMode#Remove does. Deleting with nothing selected is not available, in
    // contrast, and ends the second run with status 1.
    const Outcome tools =
        run({"wall.ply", "--command", "Points:SelectionMode#Remove", "--command", "Points:SelectBrush", "--command",
             "Points:SelectPolygon", "--command", "Points:DeletePolygon", "--screenshot", "view.png"});
    EXPECT_EQ(tools.status, 0) << tools.err;
    const Outcome nothing = run({"wall.ply", "--command", "Selected3d:Delete", "--screenshot", "view.png"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_THAT(nothing.err, HasSubstr("not available"));
}

TEST_F(CommandLine, AScrewAndAHillAlikeFillTheViewWithoutTouchingItsEdge)
{
    // The same square at 3 mm and at 3 km, a factor of a million apart. A camera with a fixed
    // distance or fixed clipping planes would lose one of them.
    for (const double size : {0.003, 3000.0}) {
        // `std::to_string` writes six decimals, so the smaller size reads 0.003000 and keeps its
        // value. Much smaller sizes would be rounded to 0.
        const std::string s = std::to_string(size);
        folder.write("square.obj", "v 0 0 0\nv " + s + " 0 0\nv " + s + " " + s + " 0\nv 0 " + s + " 0\nf 1 2 3 4\n");
        const auto picture = photograph({"square.obj", "--command", "Overview:SetCamDirMode#Front"});
        const auto isSquare = [&](int x, int y) { return picture->getColor(x, y).r > 120; };
        // All four points lie in the middle column of a picture 240 pixels high. The square has to
        // cover rows 12 and 228 and leave rows 2 and 237 free, so its upper and lower edges each
        // lie within a band of about ten pixels.
        EXPECT_TRUE(isSquare(160, 12) && isSquare(160, 228)) << size;
        EXPECT_FALSE(isSquare(160, 2) || isSquare(160, 237)) << size;
    }
}

TEST_F(CommandLine, ACloudInMapCoordinatesLooksAsItDoesAtTheOrigin)
{
    // The same wall twice, once at the origin and once moved by map coordinates. Both cameras
    // stand 0.6 m in front of the seam of the two squares: 512000.123 + 1 gives 512001.123, and
    // 5403700.456 - 0.6 gives 5403699.856.
    writeWall("near.ply", {});
    writeWall("far.ply", {512000.123, 5403700.456, 300});
    const auto near = photograph({"near.ply", "--look", "1,-0.6,0.5,1,0,0.5"});
    const auto far = photograph({"far.ply", "--look", "512001.123,5403699.856,300.5,512001.123,5403700.456,300.5"});

    // The camera looks straight at the seam, so red and green share the picture in halves. This is
    // checked on its own, as two pictures that are wrong in the same way would pass the comparison
    // below.
    EXPECT_NEAR(shareOf(*near, [](Rgba8 p) { return p.r > 200 && p.g < 50; }), 0.5, 0.05);
    EXPECT_NEAR(shareOf(*near, [](Rgba8 p) { return p.g > 200 && p.r < 50; }), 0.5, 0.05);
    EXPECT_LT(difference(*near, *far), 0.01);
}

TEST_F(CommandLine, LookTakesTheModelsCoordinatesInWhichAnObjFilesUpIsZ)
{
    // A cube whose top in the file, at y = 1, is red and whose front, at z = 1, is green; the other faces are blue.
    folder.write("cube.mtl", "newmtl top\nKd 1 0 0\nnewmtl front\nKd 0 1 0\nnewmtl side\nKd 0 0 1\n");
    folder.write("cube.obj", "mtllib cube.mtl\n"
                             "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                             "usemtl top\nf 4 8 7 3\nusemtl front\nf 5 6 7 8\n"
                             "usemtl side\nf 1 4 3 2\nf 1 2 6 5\nf 2 3 7 6\nf 1 5 8 4\n");
    // Shading changes how bright a face is but not which of its colour channels is the strongest.
    // So the middle pixel is judged by the strongest channel and not by an exact colour. The
    // channels are made `int` for the comparison.
    const auto seen = [&](const char* look) {
        const Rgba8 middle = photograph({"cube.obj", "--look", look})->getColor(160, 120);
        const int strongest = std::max({middle.r, middle.g, middle.b});
        return middle.r == strongest ? "top" : middle.g == strongest ? "front" : "side";
    };
    // The file's (x, y, z) is (x, -z, y) in the model: its +y is up, and its +z faces south.
    EXPECT_STREQ(seen("0.5,-0.5,5,0.5,-0.5,0.5"), "top");
    // In the model the cube reaches from -1 to 0 in y, with its centre at (0.5, -0.5, 0.5). The
    // eye at y = -5 therefore sees the face that has z = 1 in the file, and the eye at y = 5 its
    // back.
    EXPECT_STREQ(seen("0.5,-5,0.5,0.5,-0.5,0.5"), "front");
    EXPECT_STREQ(seen("0.5,5,0.5,0.5,-0.5,0.5"), "side");
}

TEST_F(CommandLine, AViewThatShowsNothingOfTheModelSaysWhereTheModelIs)
{
    writeWall("wall.ply", {512000, 5403700, 300});
    // The flag tells whether the view misses the wall. The first look differs from the second and
    // third only in its target, so these rows tell a wrong direction from a wrong place.
    const std::pair<const char*, bool> looks[] = {
        {"512001,5403699.4,300.5,512001,5403700,300.5", false},
        {"512001,5403699.4,300.5,512001,5403690,300.5", true}, // away from it
        {"512001,5403699.4,300.5,512001,5403700,310.5", true}, // above it
        {"1e30,5403700,300.5,512001,5403700,300.5", true},     // so far away that it is smaller than a pixel
    };
    for (const auto& [look, missed] : looks) {
        const Outcome outcome = run({"wall.ply", "--look", look, "--size", "64x48", "--screenshot", "view.png"});
        // Missing the model is worth a warning and no failure: the picture is written as asked,
        // and the status is 0.
        EXPECT_EQ(outcome.status, 0) << look;
        EXPECT_TRUE(exists(folder / "view.png")) << look;
        // The bounds are those of the points, not of the squares' nominal size: 512000 + 1.995 and
        // 300 + 0.995, with one value of y as the wall is flat. They give the user numbers to aim
        // --look at.
        if (missed)
            EXPECT_THAT(outcome.err, HasSubstr("from (512000.000, 5403700.000, 300.000) to (512001.995, 5403700.000, "
                                               "300.995)"))
                << look;
        else
            EXPECT_EQ(outcome.err, "") << look;
    }
}

TEST_F(CommandLine, TwoTexturedMeshesKeepTheirOwnPixelsInAnotherProcess)
{
    for (const auto& [name, color] : {std::pair("red.png", Rgba8{255, 0, 0, 255}), {"green.png", {0, 255, 0, 255}}})
        ASSERT_EQ(ImageIO::saveImage(Image(1, 1, ImageFormat::Color, &color), folder / name), Result::Ok);
    folder.write("wall.mtl", "newmtl red\nmap_Kd red.png\nnewmtl green\nmap_Kd green.png\n");
    // Two squares side by side, each in a material of its own. All corners use the same texture
    // coordinate, which is enough for pictures of one pixel.
    folder.write("wall.obj", "mtllib wall.mtl\nv 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 0\nv 2 1 0\nvt 0 0\n"
                             "usemtl red\nf 1/1 2/1 5/1 4/1\nusemtl green\nf 2/1 3/1 6/1 5/1\n");
    // The picture is of no interest; the helper is used to save the model and check the status in
    // one call. The sources are deleted right after, so the second process can get the textures
    // only from the model file.
    photograph({"wall.obj", "--save", "wall.Yxmod"});
    for (const char* source : {"wall.obj", "wall.mtl", "red.png", "green.png"})
        std::filesystem::remove(folder / source);

    const auto picture = photograph({"wall.Yxmod", "--look", "1,-0.6,0.5,1,0,0.5"});
    // A quarter and three quarters of the way across, well away from the seam in the middle. The
    // colours have to match exactly, so a mix of the two textures would be found.
    EXPECT_EQ(picture->getColor(80, 120), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(picture->getColor(240, 120), (Rgba8{0, 255, 0, 255}));
}

TEST_F(CommandLine, GridOnSurfaceShowsTheViewsGridForThePickToPlace)
{
    writeWall("wall.ply", {});
    const auto orange = [](Rgba8 p) { return p.r > 200 && p.g > 90 && p.g < 170 && p.b < 80; };
    const Arguments look{"wall.ply", "--look", "0.5,-4,4,0.5,0,0"};
    // Without the command there is no orange pixel at all. Any orange found in the loop below
    // therefore comes from the grid and not from the wall or the background.
    EXPECT_EQ(shareOf(*photograph(look), orange), 0);
    for (const char* id : {"View3d:AttachGridToSurfaceOneClick", "View3d:AttachGridToSurface"}) {
        Arguments arguments = look;
        arguments.insert(arguments.end(), {"--command", id});
        EXPECT_GT(shareOf(*photograph(arguments), orange), 0.001) << id << ": the x axis of the grid shows";
    }
}

TEST_F(CommandLine, TheSampleSiteSurvivesSavingAndCommandsChangeItsPicture)
{
    // A run without a file to open shows the sample site, so one call both saves it and takes its
    // picture. The reopened model has to look nearly the same.
    const auto original = photograph({"--save", "site.Yxmod"});
    EXPECT_LT(difference(*original, *photograph({"site.Yxmod"})), 0.002);
    // A command that changes the colours has to move the difference far beyond the limit of the
    // line above. This shows that the comparison notices a change when there is one.
    EXPECT_GT(difference(*original, *photograph({"site.Yxmod", "--command", "Effect:ColorByHeight"})), 0.1);
}

/// The numbers of an attribute of the object that bears the name, as the model file writes them; `absent` where the
/// file gives none, as for a value equal to its default.
std::vector<double> storedValue(const std::string& model, const std::string& name, const std::string& attribute,
                                std::vector<double> absent = {})
{
    // Works on the text of the model and does not parse it: first the place where the name is
    // given as a value, then the first attribute of that name behind it. The names have to be
    // unique in the model, or the first object that bears the name is taken.
    const size_t object = model.find("Value \"" + name + "\"");
    const size_t found = model.find("Attr \"" + attribute + "\"", object);
    // An attribute that comes after the start of the next object belongs to that one, so it counts
    // as not given for this object.
    if (object == std::string::npos || found > model.find("Object \"", object))
        return absent;
    // Skips the 6 characters of "Value " to the first figure. If the closing brace comes earlier,
    // the word found belongs to something further on, and the attribute has no value of its own.
    const size_t value = model.find("Value ", found) + 6;
    if (value > model.find('}', found))
        return absent;
    // The figures run to the end of the line and are split at blanks: "Value 1 -2 1" gives the
    // list 1, -2, 1. A single radius gives a list of one.
    std::istringstream numbers(model.substr(value, model.find('\n', value) - value));
    return {std::istream_iterator<double>(numbers), std::istream_iterator<double>()};
}

TEST_F(CommandLine, TheSampleSitesFittedObjectsLieOnTheSurfacesThatItsPointsWereTakenOf)
{
    ASSERT_EQ(run({"--save", "site.Yxmod"}).status, 0);
    std::string model;
    ASSERT_EQ(StgFile::loadElement(folder / "site.Yxmod", "Model", model), Result::Ok);
    // The table from which the expected figures are taken. The comparisons are exact, so the model
    // has to write each number with enough digits to read back as the same double.
    const SiteGeometry& site = SiteGeometry::the();
    for (const auto& pipe : site.pipes)
        EXPECT_EQ(storedValue(model, pipe.name, "Radius"), std::vector{pipe.radius}) << pipe.name;
    for (const auto& sphere : site.spheres)
        EXPECT_EQ(storedValue(model, sphere.name, "Radius"), std::vector{sphere.radius}) << sphere.name;
    for (const auto& plane : site.planes) {
        const Vec3d<double> center = plane.center;
        // A position at the origin equals the default and is not written to the file. The third
        // value is handed in for that case, or a plane there would look as if it had lost its
        // position.
        EXPECT_EQ(storedValue(model, plane.name, "Position", {0, 0, 0}), (std::vector{center.x, center.y, center.z}))
            << plane.name;
    }
    // What surveyors read first: the floor at 0, the cold water main of 0.15 and the storage tank of 1.5.
    EXPECT_EQ(storedValue(model, "Floor", "Position", {0, 0, 0}), (std::vector<double>{0, 0, 0}));
    // These figures are written out here, not taken from the table. A change of the table would go
    // along with the loops above unnoticed, and would fail here.
    EXPECT_EQ(storedValue(model, "Cold main", "Radius"), std::vector{0.15});
    EXPECT_EQ(storedValue(model, "Storage tank", "Radius"), std::vector{1.5});
}

TEST_F(CommandLine, TheSampleSitesFitsStoreTheirPointsAndHowTheyScatter)
{
    ASSERT_EQ(run({"--save", "site.Yxmod"}).status, 0);
    std::string model;
    ASSERT_EQ(StgFile::loadElement(folder / "site.Yxmod", "Model", model), Result::Ok);
    const SiteGeometry& site = SiteGeometry::the();
    // The order has to be that in which the model holds the objects: planes, pipes, spheres. The
    // next name serves as the end of the current object's part of the text.
    std::vector<std::string> names;
    for (const auto& plane : site.planes)
        names.push_back(plane.name);
    for (const auto& pipe : site.pipes)
        names.push_back(pipe.name);
    for (const auto& sphere : site.spheres)
        names.push_back(sphere.name);
    // Each object's fit is its child, and stands before the next object; the scanner's noise is within 3 mm.
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t object = model.find("Value \"" + names[i] + "\"");
        // The last object has no successor, and the largest possible position stands for the end
        // of the text.
        const size_t next = i + 1 < names.size() ? model.find("Value \"" + names[i + 1] + "\"") : std::string::npos;
        ASSERT_NE(object, std::string::npos) << names[i];
        // Looks for the attribute behind the object's name and requires it to lie before the next
        // object. Without that check an object that lacks its fit would borrow the figures of the
        // one after it. `stod` reads the number and stops at the line's end.
        const auto figure = [&](const std::string& attribute) {
            const size_t found = model.find("Attr \"" + attribute + "\"", object);
            EXPECT_LT(found, next) << names[i] << " " << attribute;
            return std::stod(model.substr(model.find("Value ", found) + 6));
        };
        EXPECT_GE(figure("UsedPoints"), Yx::ObjectFit::Grades::GoodPoints) << names[i];
        EXPECT_GT(figure("RmsDistance"), 0) << names[i];
        EXPECT_LT(figure("RmsDistance"), 0.003) << names[i];
        // The mean of some distances cannot exceed their root mean square. A mean above it would
        // show that the two were worked out from different points or by different rules.
        EXPECT_LE(figure("MeanDistance"), figure("RmsDistance")) << names[i];
    }
}

TEST_F(CommandLine, TheHeadsetPlaysItsScriptBeforeTheModelIsSavedAndWithoutOneSaysSo)
{
    writeWall("wall.ply", {});
    // Without a headset the command fails, and the save that follows it on the command line must
    // not take place. The message is compared in full, with its capital letters, as it begins with
    // the name of a feature.
    const Outcome missing = run({"wall.ply", "--command", "View3d:ToggleVRView", "--save", "plain.Yxmod"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "yx3d-host: VR View cannot start: no VR headset is connected.\n");
    EXPECT_FALSE(exists(folder / "plain.Yxmod"));

    // The script shows two frames, takes a screenshot and then measures with a hit at each of two
    // points. The model saved afterwards has to hold the traces of both actions, which is how the
    // test sees that the script had ended before the save.
    folder.write("headset.json", R"({"frames": "frames", "steps": [{"pose": {}, "frames": 2}, {"screenshot": true},
        {"measure": [{"point": [0, 0, 0], "radius": 0, "hit": 1}, {"point": [1, 0, 0], "radius": 0, "hit": 1}]}]})");
    Process host(folder, {"YX3D_VR_HEADSET=headset.json", HOST_PROGRAM, "wall.ply", "--command", "View3d:ToggleVRView",
                          "--save", "vr.Yxmod"});
    ASSERT_EQ(host.wait(), 0) << host.err();
    std::string model;
    ASSERT_EQ(StgFile::loadElement(folder / "vr.Yxmod", "Model", model), Result::Ok);
    // The screenshot and the measurement are objects of the model now. Their words are looked for
    // in its text, which is enough to tell that they were stored.
    EXPECT_THAT(model, HasSubstr("Screenshots"));
    EXPECT_THAT(model, HasSubstr("Picture"));
    EXPECT_THAT(model, HasSubstr("MeasureObject"));
    // The panel in the frame's lower left shows the library's own page, whose margin has its dark blue.
    const auto frame = ImageIO::loadImage(folder / "frames/frame-0002.png");
    ASSERT_TRUE(frame);
    // The pixel is the third from the left in the last row but one, so it lies in the margin of a
    // panel that reaches into this corner.
    EXPECT_EQ(frame->getColor(2, frame->getHeight() - 2), (Rgba8{0x1d, 0x24, 0x30, 255}));
}

TEST_F(CommandLine, ARefusedHeadsetScriptSaysWhyInOneLineAndSavesNothing)
{
    writeWall("wall.ply", {});
    // Each script has another kind of fault: a number out of bounds, a value of the wrong type,
    // and text that is no JSON. The first two messages give the path of the value, such as
    // steps[0].pointSize, and the third the place in the text.
    const std::pair<const char*, const char*> cases[] = {
        // Points of this size had a frame draw for hours.
        {R"({"steps": [{"pointSize": 100000}, {"pose": {"position": [0, 0, 1.5]}, "frames": 1}]})",
         "yx3d-host: the headset script has a value out of bounds at steps[0].pointSize, which may be from 1 to 16.\n"},
        {R"({"rate": "fast"})", "yx3d-host: the headset script has a value of the wrong kind at rate.\n"},
        {"{\"steps\": [\n}", "yx3d-host: the headset script is not a JSON object: Line 2, Column 1: Syntax error: "
                             "value, object or array expected.\n"},
    };
    // Each refusal is compared as a whole, line break included, so no second line can follow it.
    // The model is asked for in each run and must not be written.
    for (const auto& [script, line] : cases) {
        folder.write("headset.json", script);
        Process host(folder, {"YX3D_VR_HEADSET=headset.json", HOST_PROGRAM, "wall.ply", "--command",
                              "View3d:ToggleVRView", "--save", "vr.Yxmod"});
        EXPECT_EQ(host.wait(), 1) << script;
        EXPECT_EQ(host.err(), line);
        EXPECT_FALSE(exists(folder / "vr.Yxmod")) << script;
    }

    // A script that is named is no headset that is missing.
    for (const auto& [script, reason] :
         {std::pair("absent.json", "No such file or directory"), std::pair(".", "it is not a regular file")}) {
        // The second name is a single dot, the working folder itself: it exists and still cannot
        // be a script. In both cases the message is about the script, where a missing headset
        // would send the user looking in the wrong place.
        Process host(folder, {std::string("YX3D_VR_HEADSET=") + script, HOST_PROGRAM, "wall.ply", "--command",
                              "View3d:ToggleVRView", "--save", "vr.Yxmod"});
        EXPECT_EQ(host.wait(), 1) << script;
        EXPECT_EQ(host.err(),
                  std::string("yx3d-host: the headset script ") + script + " cannot be read: " + reason + ".\n");
        EXPECT_FALSE(exists(folder / "vr.Yxmod")) << script;
    }
}

TEST_F(CommandLine, AGzippedVrmlFileKeepsItsTextureInAnotherProcess)
{
    const Rgba8 red{255, 0, 0, 255};
    ASSERT_EQ(ImageIO::saveImage(Image(1, 1, ImageFormat::Color, &red), folder / "red.png"), Result::Ok);
    const std::string scene = "#VRML V2.0 utf8\nGroup { children [ Shape { appearance Appearance { texture "
                              "ImageTexture { url \"red.png\" } }\n"
                              "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                              "coordIndex [ 0 1 2 3 ] } } ] }\n";
    // The compressed data are complete only after `gzclose`, which writes out what is still held
    // back. The program must not be started before that.
    gzFile out = gzopen((folder / "wall.wrl.gz").c_str(), "wb");
    gzwrite(out, scene.data(), unsigned(scene.size()));
    gzclose(out);
    // The picture from the compressed file is checked first. If the texture were missing here
    // already, the check after reloading would blame the model file for it.
    EXPECT_EQ(photograph({"wall.wrl.gz", "--look", "0.5,-1,0.5,0.5,0,0.5"})->getColor(160, 120), red);
    ASSERT_EQ(run({"wall.wrl.gz", "--save", "wall.Yxmod"}).status, 0);
    // Both sources are deleted, so the texture in the last picture has to come out of the model
    // file.
    for (const char* source : {"wall.wrl.gz", "red.png"})
        std::filesystem::remove(folder / source);

    const auto loaded = photograph({"wall.Yxmod", "--look", "0.5,-1,0.5,0.5,0,0.5"});
    EXPECT_EQ(loaded->getColor(160, 120), red);
}

// Each reader names a damaged file as it was typed, in a refusal and in a warning of what it could not show, and no
// reader by the whole path that it reads nor by the bare name. Every refusal comes in one form, with the line where
// the reader found the fault: "FILE cannot be read: line N: why."
TEST_F(CommandLine, EveryReaderNamesAFileThatItRefusesAsItWasTyped)
{
    // The folder makes the typed name, the bare name and the whole path three different texts,
    // which the checks in the loop tell apart.
    create_directory(folder / "in");
    folder.write("in/pictures.mtl", "newmtl a\nmap_Kd gone.png\n");
    // A model file cut after its first half.
    writeWall("wall.ply", {});
    // A real model is saved and read so that the table can hold its first half. A file that begins
    // properly and then stops takes another way through the reader than one that is garbage from
    // the start.
    ASSERT_EQ(run({"wall.ply", "--save", "whole.Yxmod"}).status, 0);
    const std::string model = *readFile(folder / "whole.Yxmod");
    const std::string ptxHeader = "1\n1\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    const std::string plyHeader = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                  "property float z\nend_header\n";
    // The two optional texts are independent. Without `text` no file is written, and without
    // `refusal` the file is imported with a warning whose wording is not compared here, only the
    // way it names the file.
    const struct {
        const char* name;
        std::optional<std::string> text;    ///< None for a file that is not there.
        std::optional<std::string> refusal; ///< After the name; none for a file that imports with a warning.
    } files[] = {
        // Warnings.
        {"in/faces.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                         "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                         "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"in/passed.wrl", "#VRML V2.0 utf8\nFoo { }\nShape { geometry Box { } }\n"},
        {"in/lost.wrl", "#VRML V2.0 utf8\nShape { geometry Box { } }\nShape { geometry IndexedFaceSet { coord "
                        "Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 7 ] } }\n"},
        {"in/without.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2/1 3/1\n"},
        {"in/pictured.obj", "mtllib pictures.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n"},
        // Refusals of a cut file, a bad number or a fault of the format, and a file that is not there.
        {"in/cut.ptx", "10\n20\n0 0 0\n", " cannot be read: line 3: the file ends in the middle of a scan."},
        {"in/number.ptx", ptxHeader + "0 0 x 0.5\n", " cannot be read: line 11: \"x\" is not a number."},
        {"in/short.ptx", ptxHeader + "1.0 2.0\n",
         " cannot be read: line 11: \"1.0 2.0\" has 2 numbers, where a point needs x, y, z and an intensity, and may "
         "have red, green and blue."},
        {"in/missing.ptx", std::nullopt, " cannot be read: no such file or directory."},
        {"in/cut.ply", plyHeader + "0 0 0\n", " cannot be read: line 9: the file ends after 1 of 3 vertex records."},
        {"in/number.ply", plyHeader + "0 0 0\n0 q 0\n1 1 1\n", " cannot be read: line 9: \"q\" is not a number."},
        {"in/missing.ply", std::nullopt, " cannot be read: no such file or directory."},
        {"in/twice.ply",
         "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nproperty float x\n"
         "property float z\nend_header\n0 0 0 0\n",
         " cannot be read: line 6: the element \"vertex\" names the property \"x\" twice, first at line 4."},
        {"in/vertices.ply",
         "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
         "property float z\nelement vertex 1\nproperty float x\nproperty float y\n"
         "property float z\nend_header\n0 0 0\n1 1 1\n",
         " cannot be read: line 7: the header names the element \"vertex\" twice, first at line 3."},
        {"in/bad.obj", "v 0 0 0\nf 1 2 3\n", " cannot be read: line 2: a face names vertex 3 of 1."},
        {"in/number.obj", "v 0 0 0\nv 1 x 0\n", " cannot be read: line 2: \"x\" is not a number."},
        {"in/missing.obj", std::nullopt, " cannot be read: no such file or directory."},
        {"in/bad.wrl", "#VRML V2.0 utf8\nGroup { chidlren [ ] }\n",
         " cannot be read: line 2: \"chidlren\" is not a field of Group that is read (syntax error in line number 2 "
         "reading '[')."},
        {"in/use.wrl", "#VRML V2.0 utf8\nShape { geometry USE B }\n",
         " cannot be read: line 2: \"B\" is used, but no node is defined by that name before it."},
        {"in/cut.wrl", "#VRML V2.0 utf8\nGroup { children [\nShape { geometry Box { size 1 1",
         " cannot be read: line 3: the file ends within a number (syntax error in line number 3 reading '')."},
        {"in/list.wrl", "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coordIndex [ 0 1",
         " cannot be read: line 2: the file ends within a number (syntax error in line number 2 reading '')."},
        {"in/number.wrl", "#VRML V2.0 utf8\nShape { geometry Box { size 1 1 x } }\n",
         " cannot be read: line 2: \"x\" is not a number (syntax error in line number 2 reading 'x')."},
        {"in/index.wrl", "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\ncoordIndex [ 0 1 abc ] } }\n",
         " cannot be read: line 3: \"abc\" is not a number (syntax error in line number 3 reading 'abc')."},
        {"in/missing.wrl", std::nullopt, " cannot be read: no such file or directory."},
        {"in/bad.Yxmod", "garbage", " cannot be read: it is not a Yxmod model file."},
        {"in/cut.Yxmod", model.substr(0, model.size() / 2),
         " cannot be read: it breaks off before its end, where the directory of its entries would be."},
        {"in/missing.Yxmod", std::nullopt, " cannot be read: no such file or directory."},

        {"in/folder.ply", std::nullopt, " cannot be read: it is a folder."},
    };
    // Made after the table and before the loop. The row has no text, so the loop does not try to
    // write a file where the folder is.
    create_directory(folder / "in/folder.ply");
    for (const auto& [name, text, refusal] : files) {
        SCOPED_TRACE(name);
        if (text)
            folder.write(name, *text);
        const Outcome outcome = run({name, "--screenshot", "out.png"});
        EXPECT_THAT(outcome.err, HasSubstr(name)) << outcome.err;
        EXPECT_THAT(outcome.err, testing::Not(HasSubstr(folder.path().string()))) << outcome.err;
        EXPECT_EQ(countOf(outcome.err, name), 1u) << outcome.err;
        const std::string bare = std::filesystem::path(name).filename().string();
        // The bare name may appear only as the end of the typed one, that is, behind a slash. The
        // pattern looks for it behind any other character, such as a blank or a quotation mark.
        EXPECT_THAT(outcome.err, testing::Not(testing::ContainsRegex("[^/]" + bare))) << outcome.err;
        // A refusal has to match to the last character and gives a status other than 0. Warnings
        // have been checked above for how they name the file, which holds for both kinds.
        if (refusal) {
            EXPECT_EQ(outcome.err, "yx3d-host: " + std::string(name) + *refusal + "\n");
            EXPECT_NE(outcome.status, 0);
        }
    }
}

// A VRML file that loads with losses is named once, followed by each loss with its node and line, in one message;
// one that gives nothing is refused in one form, with the line of the fault first where there is one. Nothing is
// said of a file that loses nothing, such as a Shape that carries only an appearance.
TEST_F(CommandLine, EveryVrmlFileThatLosesSomethingNamesItOnceAndEachLossWithItsLine)
{
    create_directory(folder / "in");
    // A folder that has the name of a picture. The texture's URL leads to something that exists
    // but cannot be read as an image, which is another case than a missing file.
    create_directory(folder / "in/folder.png");
    const std::string header = "#VRML V2.0 utf8\n";
    const std::string lod = "LOD {\n level [\n  Shape { geometry Box { size 1 1 1 } }\n ]\n}\n";
    const std::string material = "Shape {\n appearance Appearance { material Material { diffuseColor 1 0 0 } }\n}\n";
    const std::string folderTexture = "Shape {\n appearance Appearance { texture ImageTexture { url \"folder.png\" } }"
                                      "\n geometry Box { size 1 1 1 }\n}\n";
    const std::string badFaces =
        "Shape {\n geometry IndexedFaceSet {\n  coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 "
        "] }\n  coordIndex [ 0 1 2 -1, 0 1 7 -1 ]\n }\n}\n";
    // The sentence begins with a capital where it stands behind another sentence. Behind the
    // file's name and a colon it goes through `goingOnAfterColon`, so the table needs the wording
    // only once.
    const std::string passedOver =
        "Nodes of types that are not read were passed over with what they hold: LOD at line ";
    const std::string badIndex =
        "a face of the IndexedFaceSet at line 3 names point 7, where the points run from 0 to 2";
    // An empty `said` means that the program has to stay silent. The status separates the two
    // outcomes: 0 where something was imported despite the losses, 1 where nothing was left to
    // import.
    const struct {
        const char* name;
        std::string text;
        std::string said; ///< After "yx3d-host: " and the name.
        int status;
    } rows[] = {
        {"in/lodbeside.wrl", header + lod + "Shape { geometry Sphere { radius 1 } }\n",
         ": " + Yx::goingOnAfterColon(passedOver) + "2.", 0},
        {"in/texfolder.wrl", header + folderTexture, ": not shown: ImageTexture at line 3: \"folder.png\" is a folder.",
         0},
        {"in/both.wrl", header + lod + folderTexture,
         ": " + Yx::goingOnAfterColon(passedOver) + "2. Not shown: ImageTexture at line 8: \"folder.png\" is a folder.",
         0},
        {"in/lostbeside.wrl", header + "Shape { geometry Box { } }\n" + badFaces,
         ": not shown: line 6: a face of the IndexedFaceSet at line 4 names point 7, where the points run from 0 to 2.",
         0},
        {"in/onlynogeom.wrl", header + material, " cannot be read: it holds nothing to import.", 1},
        {"in/lod.wrl", header + lod, " cannot be read: it holds nothing to import. " + passedOver + "2.", 1},
        {"in/badidx.wrl", header + badFaces, " cannot be read: line 5: " + badIndex + ".", 1},
        {"in/nogeom.wrl", header + material + "Shape { geometry Box { size 1 1 1 } }\n", "", 0},
    };
    for (const auto& [name, text, said, status] : rows) {
        SCOPED_TRACE(name);
        folder.write(name, text);
        const Outcome outcome = run({name, "--screenshot", "out.png"});
        // The whole of standard error is compared, so a loss that is told twice or in a second
        // message fails as well.
        EXPECT_EQ(outcome.err, said.empty() ? std::string() : "yx3d-host: " + std::string(name) + said + "\n");
        EXPECT_EQ(outcome.status, status);
    }
}

// A run refuses to write what would lack a file that it was asked to read, naming each such file once, on one line;
// the window opens the others.
TEST_F(CommandLine, ARunWithAFileThatCannotBeReadWritesNothingAndNamesEachSuchFile)
{
    // One file that can be read and one whose contents are no scan; the other names in the table
    // are not there at all. The readable one shows that a single good file is not enough for the
    // save to go ahead.
    writeWall("wall.ply", {});
    folder.write("garbage.ply", "no scan");
    // Bad files are named in the order in which they were typed, each with its own reason, joined
    // by a blank into one line. Swapping the good and the bad file must make no difference.
    const std::pair<Arguments, std::string> rows[] = {
        {{"missing.ply", "wall.ply"}, "missing.ply cannot be read: no such file or directory."},
        {{"wall.ply", "missing.ply"}, "missing.ply cannot be read: no such file or directory."},
        {{"gone.ply", "wall.ply", "garbage.ply"},
         "gone.ply cannot be read: no such file or directory. garbage.ply cannot be read: line 1: it is not a PLY "
         "file."},
        {{"gone.ply", "missing.ply"},
         "gone.ply cannot be read: no such file or directory. missing.ply cannot be read: no such file or directory."},
    };
    for (const auto& [files, refusal] : rows) {
        Arguments arguments = files;
        // The copy of the row's files gets the save appended. The table itself is const and its
        // names are used for nothing else.
        arguments.insert(arguments.end(), {"--save", "out.Yxmod"});
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 1) << refusal;
        EXPECT_EQ(outcome.err, "yx3d-host: " + refusal + "\n");
        EXPECT_FALSE(exists(folder / "out.Yxmod")) << refusal;
    }
}

// A picture that a material names and that is not there, or that a model file holds and that cannot be read, is told
// once, by its name, with why, in one sentence; the model file names the object that wears it as the tree shows it.
TEST_F(CommandLine, EveryReaderTellsAMissingTextureOnce)
{
    folder.write("pictures.mtl", "newmtl a\nKd 1 0 0\nmap_Kd gone.png\n");
    const Rgba8 red{255, 0, 0, 255};
    ASSERT_EQ(ImageIO::saveImage(Image(1, 1, ImageFormat::Color, &red), folder / "red.png"), Result::Ok);
    folder.write("red.mtl", "newmtl red\nmap_Kd red.png\n");
    folder.write("wall.obj",
                 "mtllib red.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nusemtl red\nf 1/1 2/1 3/1 4/1\n");
    ASSERT_EQ(run({"wall.obj", "--save", "wall.Yxmod"}).status, 0);
    // Takes a sound model apart to spoil its picture: the letters PNG, which belong to the
    // signature of that format, are replaced by three others of the same length. The picture is
    // still there afterwards, but in no format that is known.
    StgFile container;
    ASSERT_EQ(container.load(folder / "wall.Yxmod"), Result::Ok);
    const std::string* picture = container.findElement("Textures/Texture");
    // Makes sure that the picture is stored as a PNG at all. Otherwise the replacement would
    // change nothing, and the file would load without the warning that the test waits for.
    ASSERT_TRUE(picture && picture->find("PNG") != std::string::npos);
    container.setElement("Textures/Texture", std::regex_replace(*picture, std::regex("PNG"), "???"));
    ASSERT_EQ(container.save(folder / "pictured.Yxmod"), Result::Ok);

    // Gives what each message has to hold: the picture, the reason and, for the model file, the
    // object that wears it. The last member has a default, so the rows of the other two formats
    // can leave it out.
    const struct {
        const char* name;
        std::string text; ///< Empty for a file written above.
        const char* picture;
        const char* why;
        const char* wearer = nullptr;
    } files[] = {
        {"pictured.obj",
         "mtllib pictures.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl a\nf 1/1 2/2 3/3\n",
         "gone.png", "not found"},
        {"pictured.wrl",
         "#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture { url \"gone.png\" } "
         "} geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ] } }\n",
         "gone.png", "not found"},
        {"pictured.Yxmod", "", "Textures/Texture", "no picture in a known format",
         "pictured.Yxmod: the texture of \"red\" "},
    };
    for (const auto& [name, text, picture, why, wearer] : files) {
        SCOPED_TRACE(name);
        if (!text.empty())
            folder.write(name, text);
        const Outcome outcome = run({name, "--save", "out.Yxmod"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // Name, picture, reason and line break are each counted, not just looked for. Two
        // materials or two passes over the same picture could otherwise repeat the warning
        // unnoticed.
        EXPECT_EQ(countOf(outcome.err, name), 1u) << outcome.err;
        EXPECT_EQ(countOf(outcome.err, picture), 1u) << outcome.err;
        EXPECT_EQ(countOf(outcome.err, why), 1u) << outcome.err;
        EXPECT_EQ(countOf(outcome.err, "\n"), 1u) << outcome.err;
        if (wearer) {
            EXPECT_THAT(outcome.err, HasSubstr(wearer)) << outcome.err;
        }
    }
}

/// The model file `from` saved again as `to`, with the first match of `pattern` in its tree replaced, as a damaged
/// file or another program could hold it.
void writeChangedModel(const std::filesystem::path& from, const std::filesystem::path& to, const std::regex& pattern,
                       const std::string& replacement)
{
    // Loads the whole container, changes the text of its "Model" element and saves it under the
    // new name, so everything else in it is carried over. The ASSERTs leave only this function; a
    // caller goes on after a failure.
    StgFile container;
    ASSERT_EQ(container.load(from), Result::Ok);
    const std::string tree = *container.findElement("Model");
    // Only the first match is replaced. The replacement may refer to the match: $1 stands for its
    // first group and $& for the whole of it, which lets a caller insert text in front of what it
    // found.
    const std::string changed = std::regex_replace(tree, pattern, replacement, std::regex_constants::format_first_only);
    // A pattern that no longer fits the file format would leave the text as it was. The test would
    // then examine a sound file, so this is reported here, where the cause can be seen.
    ASSERT_NE(changed, tree) << "nothing in " << from << " to change";
    container.setElement("Model", changed);
    ASSERT_EQ(container.save(to), Result::Ok);
}

// What the window only warns of, a run only warns of too: every file asked for is written, and it succeeds.
// A record beyond those that the header counts is told after the element that the header counts last.
TEST_F(CommandLine, WhatFollowsTheCountedRecordsIsToldAfterTheirElement)
{
    folder.write("face.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                             "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                             "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 0 2 1\n");
    const Outcome outcome = run({"face.ply", "--export-scans", "out.xyz"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("yx3d-host: the scan of face.ply shows the 3 points that its header counts. "
                                       "After the 1 face that the header counts, the file holds line 14, \"3 0 2 "
                                       "1\", which the header does not count.\n"));
}

// Gathers one case for each warning that a reader can give here, and runs each twice, without and
// with a picture. Both runs ask for a saved model and an export, and these have to be written
// although something was warned of.
TEST_F(CommandLine, AReadersWarningStopsNoWriterAndTheRunSucceeds)
{
    writePtx(folder / "hall.ptx", scanSampleSite({.points = 2'000, .stations = 1}));
    writeWall("wall.ply", {});
    // A wall in a grid of 10 by 6, which a mesh fit takes whole.
    std::string grid = "10\n6\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    // Writes the points column by column, the order in which a PTX file lists its grid. The 10 by
    // 6 points lie 0.1 m apart in a plane at y = 2.
    for (int column = 0; column < 10; ++column) {
        for (int row = 0; row < 6; ++row)
            grid += std::to_string(column * 0.1) + " 2 " + std::to_string(row * 0.1) + " 0.5\n";
    }
    folder.write("grid.ptx", grid);
    ASSERT_EQ(
        run({"grid.ptx", "--select", "/grid.ptx/grid", "--command", "_3MeshFit:Match", "--save", "fit.Yxmod"}).status,
        0);
    // The pattern finds the stored selection by its 32 hexadecimal digits and the area 0 0 10 6,
    // the whole grid of 10 by 6 points. The digits are kept and the area is replaced by one that
    // the loader has to refuse.
    writeChangedModel(folder / "fit.Yxmod", folder / "cells.Yxmod", std::regex("(\"[0-9a-f]{32}) 0 0 10 6\""),
                      "$1 -1 3 0 5 mask 2\"");
    ASSERT_EQ(run({"wall.ply", "--save", "wall.Yxmod"}).status, 0);
    // Puts an attribute with a negative gain in front of an existing one. The tabs found before
    // that one are used again for the new lines, so the tree keeps its indentation.
    writeChangedModel(folder / "wall.Yxmod", folder / "gains.Yxmod", std::regex("(\t*)Attr \"AutoSaveObjects\""),
                      "$1Attr \"WhiteBalance\" \"Vec3fAttr\" {\n$1\tValue 1 -2 1\n$1}\n$&");
    folder.write("pictures.mtl", "newmtl a\nKd 1 0 0\nmap_Kd gone.png\n");
    folder.write("box.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // A whole model where the objects of the scan's stations belong, as a save by that name once made it.
    ASSERT_EQ(run({"box.obj", "--save", "hall.ptx.objects.Yxmod"}).status, 0);
    const struct {
        const char* file;
        std::string text; ///< Empty for a file that is there.
        const char* exportOption;
        const char* warning;
        Arguments environment;
    } rows[] = {
        {"hall.ptx",
         {},
         "--export-scans",
         "hall.ptx.objects.Yxmod: the objects saved beside the scan file are not read: "},
        {"faces.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         "--export-scans", "shows only its points, not its 1 face"},
        // Rows that the header does not count, as a file that two programs wrote can end.
        {"extra.ply",
         "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\nproperty float z\n"
         "end_header\n0 0 0\n1 0 0\n 0 1 0 \n\n2 2 2\n",
         "--export-scans",
         "the scan of extra.ply shows the 2 points that its header counts, not the 2 lines from line 10, \"0 1 0\", "
         "on, which the header does not count."},
        {"one.ply",
         "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\nproperty float z\n"
         "end_header\n0 0 0\n1 0 0\n0 1 0\n",
         "--export-scans", "not line 10, \"0 1 0\", which the header does not count."},
        {"extra-binary.ply",
         std::string("ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                     "property float z\nend_header\n") +
             std::string("\0\0\x80?\0\0\x80?\0\0\x80?", 12) + std::string(5, '\1'),
         "--export-scans", "not the 5 bytes from byte 127 on, which the header does not count."},
        {"passed.wrl", "#VRML V2.0 utf8\nFoo { }\nShape { geometry Box { } }\n", "--export",
         "passed.wrl: nodes of types that are not read were passed over"},
        {"lost.wrl",
         "#VRML V2.0 utf8\nShape { geometry Box { } }\nShape { geometry IndexedFaceSet { coord Coordinate { point [ "
         "0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 7 ] } }\n",
         "--export", "lost.wrl: not shown: line 3: a face of the IndexedFaceSet at line 3 names point 7"},
        {"pictured.wrl",
         "#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture { url \"gone.png\" } } geometry "
         "IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ] } }\n",
         "--export", "\"gone.png\" was not found"},
        {"without.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2/1 3/1\n", "--export",
         "without.obj: from line 4 faces name texture coordinates"},
        {"pictured.obj",
         "mtllib pictures.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl a\nf 1/1 2/2 3/3\n",
         "--export", "pictured.obj: some texture files were not found: gone.png (material \"a\")."},
        {"cells.Yxmod", {}, "--export", "grid_Mesh: the stored selection of its points is refused: "},
        {"gains.Yxmod", {}, "--export-scans", "wall: the stored white balance is refused: "},
        // A file where the cache's folder belongs.
        {"wall.ply",
         {},
         "--export-scans",
         "yx3d-host: the octree cache cannot be used",
         {"XDG_CACHE_HOME=" + (folder / "pictures.mtl").string()}},
    };
    for (const auto& [file, text, exportOption, warning, environment] : rows) {
        if (!text.empty())
            folder.write(file, text);
        // The export has to suit the option: objects go into a WRL file, scans into an XYZ file.
        // The option is compared as a string, because it is stored as a pointer.
        const std::string exported = std::string("out") + (exportOption == std::string("--export") ? ".wrl" : ".xyz");
        // Without a view, and with one for the picture.
        for (const Arguments& picture : {Arguments{}, Arguments{"--size", "64x48", "--screenshot", "out.png"}}) {
            Arguments arguments = {file, "--save", "out.Yxmod", exportOption, exported};
            arguments.insert(arguments.end(), picture.begin(), picture.end());
            const Outcome outcome = run(arguments, environment);
            const std::string row = std::string(file) + (picture.empty() ? "" : " with a picture");
            EXPECT_EQ(outcome.status, 0) << row << ": " << outcome.err;
            EXPECT_THAT(outcome.err, HasSubstr(warning)) << row;
            // After the file's name, as after the program's, a sentence goes on in lower case.
            if (const std::string named = "yx3d-host: " + std::string(file) + ": ";
                outcome.err.find(named) != std::string::npos) {
                // Takes the first character behind the file's name and colon. It is cast to
                // `unsigned char` before `isupper`, which is undefined for negative values, as the
                // bytes of a UTF-8 character can be.
                const char first = outcome.err[outcome.err.find(named) + named.size()];
                EXPECT_FALSE(std::isupper(static_cast<unsigned char>(first))) << row << ": " << outcome.err;
            }
            // The graphics driver may say a word of its own where the cache's folder cannot be.
            EXPECT_EQ(countOf(outcome.err, "yx3d-host: "), 1u) << row << ": told once, and nothing else";
            // The model and the export are expected in both rounds, the picture only in the one
            // that asked for it. Each file is deleted after the check, so that the next round
            // cannot pass with what this one wrote.
            for (const std::string& written : {std::string("out.Yxmod"), exported, std::string("out.png")}) {
                EXPECT_EQ(exists(folder / written), written != "out.png" || !picture.empty()) << row << ": " << written;
                std::filesystem::remove(folder / written);
            }
        }
    }
}

// Its first Shape holds only the material that the others share, which loses nothing.
TEST_F(CommandLine, TheProgramsOwnVrmlExportReadsBackWithoutAWord)
{
    folder.write("two.wrl", "#VRML V2.0 utf8\nGroup { children [\n"
                            "Shape { appearance Appearance { material DEF M Material { diffuseColor 1 0 0 } } "
                            "geometry Box { } }\n"
                            "Shape { appearance Appearance { material USE M } geometry Sphere { } }\n] }\n");
    ASSERT_EQ(run({"two.wrl", "--export", "out.wrl"}).status, 0);
    // The test is about a Shape that carries nothing but a shared material. If the export no
    // longer wrote one, the rest would pass without touching that case, so its presence is
    // required first.
    ASSERT_THAT(*readFile(folder / "out.wrl"), HasSubstr("DEF SharedMaterial"));
    const Outcome again = run({"out.wrl", "--export", "again.wrl"});
    EXPECT_EQ(again.status, 0);
    // Standard error has to be empty, not merely free of errors. A warning about the program's own
    // output would suggest a loss that did not happen.
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, "Exported again.wrl\n");
}

TEST_F(CommandLine, AVrmlFileWithANodeThatFailsImportsAndSaysSo)
{
    const auto triangle = [](const char* indices) {
        return std::string("Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                           "coordIndex [ ") +
               indices + " ] } }\n";
    };
    // The second triangle names a point that is not there.
    folder.write("part.wrl", "#VRML V2.0 utf8\nGroup { children [\n" + triangle("0 1 2") + triangle("0 1 7") + "] }\n");
    const Outcome outcome = run({"part.wrl", "--save", "part.Yxmod"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("part.wrl: not shown: line 4: a face of the IndexedFaceSet at line 4 names "
                                       "point 7, where the points run from 0 to 2."));
    EXPECT_EQ(std::ranges::count(outcome.err, '\n'), 1) << outcome.err;
    // The sound triangle is enough for the import to succeed. One bad node costs its own faces and
    // not the file.
    EXPECT_TRUE(exists(folder / "part.Yxmod"));
}

/// Counts the entities of a type in the directory of an IGES file, where each takes two lines.
size_t igesEntitiesOfType(const std::string& file, int type)
{
    // IGES lines have a fixed width: the letter of the section is in column 73, index 72 here, and
    // the fields of the directory are 8 characters wide, the first of them being the type.
    constexpr size_t SectionColumn = 72, FieldWidth = 8;
    std::istringstream lines(file);
    size_t count = 0, directoryLine = 0;
    for (std::string line; std::getline(lines, line);) {
        // Lines too short to reach the section column are passed over, so the index is valid.
        // Lines of other sections do not move the count of directory lines.
        if (line.size() <= SectionColumn || line[SectionColumn] != 'D')
            continue;
        // The count goes up with each line of the directory, and the type is read from the even
        // ones only, counted from 0. The test of the line stands first, so `stoi` is not called
        // for the second line of an entry.
        if (directoryLine++ % 2 == 0 && std::stoi(line.substr(0, FieldWidth)) == type)
            ++count;
    }
    return count;
}

// Its faces lie on a line, share corners or are slivers; a cylinder of radius 0 cannot be shown and is left out, beside
// a sound one that is written; two points lie near the largest float, which the camera's frame turns beyond it.
TEST_F(CommandLine, AFileOfDegenerateShapesAndFarPointsExportsItsSoundFacesWithTheFirstView)
{
    // The input is a stored file outside the temporary folder, so its name is a path. The warning
    // below has to give it as it was typed here.
    const std::string file = INPUTS_FOLDER "/degenerate-shapes-and-points-near-the-largest-float.wrl";
    const Outcome outcome = run({file, "--export", "out.igs"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Exported out.igs\n");
    // The mesh's four faces are a line, two points, one point and a needle 1e30 long and 1 wide.
    EXPECT_EQ(outcome.err, "yx3d-host: " + file +
                               ": 4 faces were left out: they give no triangles. Not shown: IndexedFaceSet at line 2: "
                               "none of its faces gives a triangle; Box at line 7: its size is not above 0 in every "
                               "direction; Cylinder at line 8: its height and radius are not both above 0.\n");
    // The sound cylinder's 24 sides and two caps of 24; nothing of the mesh, of the box of no size or of the cylinder
    // of radius 0.
    constexpr int TrimmedSurface = 144;
    EXPECT_EQ(igesEntitiesOfType(*readFile(folder / "out.igs"), TrimmedSurface), 72u);
}

// Every refusal of what was typed is one sentence that ends in a full stop, and says where to look.
TEST_F(CommandLine, EveryRefusalOfTheCommandLineIsOneSentenceWithItsFullStop)
{
    writeWall("wall.ply", {});
    // Each row gives the start of the message. Most give the whole sentence, while three stop
    // where a number or the list of formats would follow, so a new format does not break them.
    const std::pair<Arguments, std::string> rows[] = {
        {{"--frobnicate"}, "unknown option --frobnicate (see --help)."},
        {{"--size"}, "--size needs a value (see --help)."},
        {{"--size", "0x3"}, "--size takes WxH, each from 1 to "},
        {{"--look", "1,2"}, "--look takes six numbers: EX,EY,EZ,TX,TY,TZ (see --help)."},
        {{"--look", "1,1,1,1,1,1"}, "--look needs an eye and a target that differ (see --help)."},
        {{"--save", "out.png"}, "--save takes a name that ends in .Yxmod (see --help)."},
        {{"--export", "out.png"}, "--export takes a name that ends in "},
        {{"--export-scans", "out.png"}, "--export-scans takes a name that ends in "},
        {{"wall.ply", "--command", "No:Such"}, "unknown command No:Such (see --list-commands)."},
        {{"wall.ply", "--select", "/Nothing", "--save", "out.Yxmod"}, "no object at /Nothing (see the object tree)."},
    };
    for (const auto& [arguments, refusal] : rows) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments[0];
        // The start and the end are checked separately, because some rows leave the middle open.
        // The end has to be a bracket with a hint where to look, a full stop and one line break.
        EXPECT_THAT(outcome.err, testing::StartsWith("yx3d-host: " + refusal)) << arguments[0];
        EXPECT_THAT(outcome.err, testing::EndsWith(").\n")) << arguments[0];
        EXPECT_EQ(countOf(outcome.err, "\n"), 1u) << outcome.err;
    }
    // The help says what a path that names two objects does.
    const Outcome help = run({"--help"});
    EXPECT_THAT(help.out, HasSubstr("a PATH that names two objects selects neither"));
}

// A material keeps the figures of its file, without the noise of single precision.
TEST_F(CommandLine, AnObjMaterialIsExportedWithTheFiguresOfItsFile)
{
    // The figures are ones that single precision cannot hold exactly, such as 0.2 and 0.1. The
    // opacity d of 0.7 has to come out as a transparency of 1 - 0.7 = 0.3.
    folder.write("wall.mtl", "newmtl a\nKa 0.2 0.2 0.2\nKd 0.5 0.25 0.1\nd 0.7\n");
    folder.write("wall.obj", "mtllib wall.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
    ASSERT_EQ(run({"wall.obj", "--save", "wall.Yxmod", "--export", "wall.wrl"}).status, 0);
    std::string model;
    ASSERT_EQ(StgFile::loadElement(folder / "wall.Yxmod", "Model", model), Result::Ok);
    for (const std::string& saved : {model, *readFile(folder / "wall.wrl")}) {
        // The gap between name and number may hold anything but digits, so the same pattern fits
        // the model file and the VRML export. The line break behind the number makes 0.2 the whole
        // of it and shuts out 0.2000001.
        EXPECT_THAT(saved, testing::ContainsRegex("ambientIntensity[^0-9]*0\\.2\n"));
        EXPECT_THAT(saved, testing::ContainsRegex("transparency[^0-9]*0\\.3\n"));
        // A single-precision 0.3 written with the digits of a double reads 0.300000012. Nine
        // decimals in a row are therefore taken as a sign that a value went through single
        // precision unrounded.
        EXPECT_THAT(saved, testing::Not(testing::ContainsRegex("[0-9]\\.[0-9]{9}")));
    }
}

TEST_F(CommandLine, ExportsWhatTheViewShowsInTheFormatOfItsExtension)
{
    folder.write("wall.obj", "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nf 1 2 3 4\n");
    for (const std::string& name : namesOfEachFormat("wall", ExportKind::Objects)) {
        const Outcome outcome = run({"wall.obj", "--export", name});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, "Exported " + name + "\n");
        // The size is a rough check that something beyond an empty frame was written, since the
        // formats have nothing else in common that could be compared.
        EXPECT_GT(std::filesystem::file_size(folder / name), 100u) << name;
    }
    // The eye is at y = 5 and looks towards y = 10, away from the wall. The export takes what the
    // view shows, so there is nothing to write and no file may appear.
    const Outcome behind = run({"wall.obj", "--look", "0,5,0.5,0,10,0.5", "--export", "none.dxf"});
    EXPECT_EQ(behind.status, 1);
    EXPECT_THAT(behind.err, HasSubstr("no objects"));
    EXPECT_FALSE(std::filesystem::exists(folder / "none.dxf"));
    for (const char* option : {"--export", "--export-scans"}) {
        // An extension without a format is refused as a mistake of the command line, status 2, for
        // both options. The view without objects above gives 1, as its command line is sound.
        const Outcome unknown = run({"wall.obj", option, NoFormatsName});
        EXPECT_EQ(unknown.status, 2) << option;
        EXPECT_THAT(unknown.err, HasSubstr(std::string(option) + " takes a name that ends in"));
    }

    writePtx(folder / "site.ptx", scanSampleSite({.points = 2'000, .stations = 2}));
    const Outcome scans = run({"site.ptx", "--export-scans", "again.ptx"});
    ASSERT_EQ(scans.status, 0) << scans.err;
    EXPECT_EQ(scans.out, "Exported again.ptx\n");
    // Both files are read in the test process and compared station by station. Each grid keeps its
    // number of cells, so the export has not reduced a scan to a loose list of points.
    const auto original = openPtx(folder / "site.ptx"), again = openPtx(folder / "again.ptx");
    ASSERT_EQ(again.size(), original.size());
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i]->readGrid().size(), original[i]->readGrid().size());
    EXPECT_EQ(run({"again.ptx", "--size", "64x48", "--screenshot", "again.png"}).status, 0);
}

TEST_F(CommandLine, StationsHiddenBeforeASaveAreHiddenAfterItAndTheirScansAreNotExported)
{
    writePtx(folder / "site.ptx", scanSampleSite({.points = 2'000, .stations = 3}));
    // Two paths are selected before one command, which acts on both. The command toggles, so it
    // hides the stations as long as they are visible, and the same command brings them back
    // further down.
    const Outcome hidden = run({"site.ptx", "--select", "/site.ptx/site 2", "--select", "/site.ptx/site 3", "--command",
                                "_3Object:ToggleVisible", "--save", "one-shown.Yxmod"});
    ASSERT_EQ(hidden.status, 0) << hidden.err;
    const Outcome exported = run({"one-shown.Yxmod", "--export-scans", "shown.ptx"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const auto shown = openPtx(folder / "shown.ptx");
    ASSERT_EQ(shown.size(), 1u);
    // The one scan that is left has the grid size of the first station in the source, which was
    // not selected. Together with the count above this shows that the hidden state was saved and
    // that the export keeps to it.
    EXPECT_EQ(shown.front()->readGrid().size(), openPtx(folder / "site.ptx").front()->readGrid().size());

    // Shown again, and saved, they are exported again.
    const Outcome again = run({"one-shown.Yxmod", "--select", "/site.ptx/site 2", "--select", "/site.ptx/site 3",
                               "--command", "_3Object:ToggleVisible", "--save", "all-shown.Yxmod"});
    ASSERT_EQ(again.status, 0) << again.err;
    ASSERT_EQ(run({"all-shown.Yxmod", "--export-scans", "all.ptx"}).status, 0);
    EXPECT_EQ(openPtx(folder / "all.ptx").size(), 3u);
}

TEST_F(CommandLine, AnExportOfScansThatAreAllHiddenSaysSoAndWritesNothing)
{
    writePtx(folder / "site.ptx", scanSampleSite({.points = 2'000, .stations = 2}));
    const Outcome outcome = run({"site.ptx", "--select", "/site.ptx/site 1", "--select", "/site.ptx/site 2",
                                 "--command", "_3Object:ToggleVisible", "--export-scans", "none.ptx"});
    EXPECT_EQ(outcome.status, 1);
    // The refusal gives the reason, hidden scans, and not just that there is nothing to export.
    // The export is asked for in the same run that hides the scans, so the state counts without a
    // save in between.
    EXPECT_EQ(outcome.err, "yx3d-host: there are no points to export: both scans are hidden.\n");
    EXPECT_FALSE(exists(folder / "none.ptx"));
}

// Every line of the program goes on in lower case after its name, as the readers' refusals do, whatever the
// sentence begins with in a window; a name, of a tool or of a file as it was typed, keeps its capitals.
TEST_F(CommandLine, EveryMessageGoesOnInLowerCaseAfterTheProgramsNameUnlessItBeginsWithAName)
{
    writePtx(folder / "site.ptx", scanSampleSite({.points = 2'000, .stations = 2}));
    writeWall("wall.ply", {512000, 5403700, 300});
    folder.write("Notes", "no scan");
    // The start of two rows: it hides both stations, which leaves nothing for either kind of
    // export.
    const Arguments hideBoth{"site.ptx",         "--select",  "/site.ptx/site 1",      "--select",
                             "/site.ptx/site 2", "--command", "_3Object:ToggleVisible"};
    // Takes its first list by value and returns it extended, so `hideBoth` can be used for several
    // rows without growing.
    const auto with = [](Arguments arguments, const Arguments& more) {
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    // Three messages begin with an ordinary word and go on in lower case. The others begin with a
    // name: VR View, and the files Wall.ply and Notes, which keep the capital that was typed.
    // Wall.ply is not there, as the wall was written with a small letter.
    const std::pair<Arguments, std::string> rows[] = {
        {with(hideBoth, {"--export-scans", "none.ptx"}), "there are no points to export: both scans are hidden."},
        {with(hideBoth, {"--export", "none.dxf"}), "the view shows no objects to export."},
        {{"wall.ply", "--look", "512001,5403699.4,300.5,512001,5403690,300.5", "--size", "64x48", "--screenshot",
          "view.png"},
         "the view shows nothing of the model"},
        {{"wall.ply", "--command", "View3d:ToggleVRView", "--save", "plain.Yxmod"},
         "VR View cannot start: no VR headset is connected."},
        {{"Wall.ply", "--save", "out.Yxmod"}, "Wall.ply cannot be read: no such file or directory."},
        {{"Notes", "--save", "out.Yxmod"}, "Notes cannot be read: only "},
    };
    for (const auto& [arguments, said] : rows) {
        const Outcome outcome = run(arguments);
        EXPECT_THAT(outcome.err, testing::StartsWith("yx3d-host: " + said)) << outcome.err;
    }
}

TEST_F(CommandLine, ViewAllShowsAWholeMeasurementBesideTwoSmallBoxes)
{
    const auto context = Models::the()->newContext();
    {
        const CurrentModelScope current(context);
        const auto measurement = make<MeasureObject>();
        measurement->setMeasureLine(MeasureLine::InParentFrame);
        // The line is 8 m long, from x = -4 to 4, while the boxes lie at -0.5 and 0.5. A view
        // fitted to the boxes alone would cut the line off at both sides.
        measurement->setSimplePolygon3d({{-4, 0, 1}, {4, 0, 1}});
        measurement->setFinished(true);
        context->root()->getSpecialFolder(ObjName::Measurements, true)->addChild(measurement);
        for (const double x : {-0.5, 0.5}) {
            const auto box = make<ClippingBox>();
            box->setDTrafoOut(Mat4d<double>::scaling({0.2, 0.2, 0.2}) * Mat4d<double>::translation({x, 0, 1}));
            context->root()->getSpecialFolder(ObjName::ClippingBoxes, true)->addChild(box);
        }
        ASSERT_EQ(ModelStorage().save(folder / "measured.Yxmod"), Result::Ok);
    }
    // Done after the block, in which the context was current. The program reads the saved file in
    // a process of its own and does not need it any more.
    Models::the()->rmContext(context->getId());
    // The line is drawn yellow; its ends and all between them are in the picture, clear of its edges.
    const auto picture = photograph({"measured.Yxmod", "--command", "View3d:ViewAll"});
    // The start values are chosen so that the first yellow pixel replaces both. If there is none,
    // right - left is -1 - 320 = -321, and the last check fails, although the two before it would
    // pass.
    int left = picture->getWidth(), right = -1;
    for (int y = 0; y < picture->getHeight(); ++y) {
        for (int x = 0; x < picture->getWidth(); ++x) {
            if (const Rgba8 p = picture->getColor(x, y); p.r > 200 && p.g > 200 && p.b < 80)
                left = std::min(left, x), right = std::max(right, x);
        }
    }
    EXPECT_GT(left, 2);
    EXPECT_LT(right, picture->getWidth() - 3);
    // The line has to cover more than half the width of the picture. Being clear of the edges
    // alone could also be had by a camera that stands much too far away.
    EXPECT_GT(right - left, picture->getWidth() / 2) << "the line fills the view";
}

TEST_F(CommandLine, TheSampleSitesStationsHiddenBeforeASaveHideItsPointsWhenItIsOpenedAgain)
{
    const Arguments hidden{"--select", "/Sample site", "--command", "_3Object:ToggleVisible"};
    // The list without the save is kept const and copied, so that hiding and saving can be told
    // apart.
    Arguments saving = hidden;
    saving.insert(saving.end(), {"--save", "hidden.Yxmod"});
    const auto before = photograph(saving);
    const auto shown = photograph({});
    // The picture with hidden points must differ clearly from the ordinary one. Without this the
    // comparison below would also pass if the command had done nothing.
    ASSERT_GT(difference(*before, *shown), 0.1) << "the points are hidden";
    // The reopened model is shown without any command. It looks like the picture taken before the
    // save, so the hidden state came from the file.
    EXPECT_LT(difference(*before, *photograph({"hidden.Yxmod"})), 0.002);
}

TEST_F(CommandLine, AViewWhoseObjectsHaveNothingToExportWritesNoFileAndSaysSo)
{
    // A measurement and a ball of no size, which no format holds.
    const auto context = Models::the()->newContext();
    {
        const CurrentModelScope current(context);
        const auto measurement = make<MeasureObject>();
        measurement->set(MeasureObject::LinePolygon, Polygon3d{{0, 0, 0}, {1, 0, 0}});
        measurement->set(MeasureObject::Distance, 1.0);
        context->root()->addChild(measurement);
        const auto ball = make<Sphere>();
        // A radius of 0 makes a ball that is an object of the model and still has no surface to
        // write. It differs from a ball that lies outside the view.
        ball->set(Sphere::Radius, 0.0);
        context->root()->addChild(ball);
        ASSERT_EQ(ModelStorage().save(folder / "nothing.Yxmod"), Result::Ok);
    }
    Models::the()->rmContext(context->getId());

    for (const std::string& name : namesOfEachFormat("nothing", ExportKind::Objects)) {
        // The camera looks from y = -5 at the place of both objects. The refusal is thus about
        // what they are, and its words differ from those for a view that shows no objects.
        const Outcome outcome = run({"nothing.Yxmod", "--look", "0.5,-5,0,0.5,0,0", "--export", name});
        EXPECT_EQ(outcome.status, 1) << name;
        EXPECT_EQ(outcome.out, "") << name;
        EXPECT_THAT(outcome.err, HasSubstr("yx3d-host: nothing was exported")) << name;
        EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    }
}

} // namespace
} // namespace Yx
