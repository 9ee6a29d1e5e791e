/*
 * Checks that deleted scan points stay deleted when a model is saved and opened again, and that
 * they come back when the scan's file has other contents. The tests import a site or a file,
 * delete the points with negative global x, and note what is still shown. Then they save, start
 * over, load, and compare the shown points with those noted. Further tests load the model in a
 * second process, change the source file between the sessions, or apply deletion records by hand,
 * some in older forms and some damaged.
 */
#include "ScanModelTest.h"
#include "base/ChildProcess.h"
#include "points/DeletionRecord.h"
#include "points/OctreeCache.h"
#include "points/PlyFile.h"
#include "points/PtSelectionOctree.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanDataRepository.h"
#include "storage/ModelStorage.h"
#include "support/ScanPoints.h"

#include <fstream>
#include <map>
#include <unistd.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;

constexpr SampleSiteOptions SmallSite{.points = 3'000, .stations = 3};

class DeletionSaving : public ScanModelTest {
protected:
    // A scan may lack either database, and several scans may share one, so null and repeated
    // entries are left out. Otherwise shownPoints would count the points of a shared database once
    // per scan.
    std::vector<SmartPtr<ScanPointOctDataBase>> dataBases() const
    {
        std::vector<SmartPtr<ScanPointOctDataBase>> all;
        for (const auto& scan : scans()) {
            for (auto dataBase : {scan->getOwnDataBase(), scan->getProjectDataBase()}) {
                if (dataBase && std::ranges::find(all, dataBase) == all.end())
                    all.push_back(dataBase);
            }
        }
        return all;
    }

    /// Deletes, in every database, the points on the side of x < 0 in global coordinates.
    void deleteWest(ScanPointOctDataBase::ShareOwner owner)
    {
        for (const auto& dataBase : dataBases()) {
            // The selection tests points in the database's own coordinates, so each is moved to
            // global ones before its x is compared. Each database needs its own selection, whose
            // result becomes the owner's share there and can be taken back with
            // removeDeletedShare.
            const Mat4d<double> toGlobal = dataBase->getTrafoToGlobal();
            PtSelectionOctree selection;
            selection.select(*dataBase, {[&](const Point& p) { return toGlobal.transformPoint(p).x < 0; }}, true);
            dataBase->setDeletedShare(owner, selection.getDeletedPoints(*dataBase));
        }
    }

    std::multiset<std::array<int64_t, 3>> shownPoints() const
    {
        // Coordinates are rounded to thousandths, so 1.23449 becomes 1234 and tiny differences
        // after a reload mostly vanish. A multiset keeps points that fall on the same triple, so
        // losing one of them still shows.
        std::multiset<std::array<int64_t, 3>> points;
        for (const auto& dataBase : dataBases()) {
            for (const SourcePoint& point : globalPointsOf(*dataBase))
                points.insert({std::llround(point.position.x * 1e3), std::llround(point.position.y * 1e3),
                               std::llround(point.position.z * 1e3)});
        }
        return points;
    }

    void saveAndReopen()
    {
        // The save has to come before startOver, so that the points compared later come from the
        // saved model. A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(ModelStorage().save(folder / "model"), Result::Ok);
        startOver();
        ASSERT_EQ(ModelStorage().load(folder / "model"), Result::Ok);
    }
};

TEST_F(DeletionSaving, DeletedPointsStayDeletedInEveryKindOfDataBase)
{
    for (OctreeKind octree : {OctreeKind::Chunked, OctreeKind::LegacyShuffled}) {
        for (bool project : {false, true}) {
            SCOPED_TRACE(testing::Message() << "octree " << int(octree) << " project " << project);
            startOver();
            importSampleSite(*model, SmallSite, {.octree = octree, .projectCloud = project});
            const size_t all = shownPoints().size();
            deleteWest(ScanPointOctDataBase::newShareOwner());
            const auto kept = shownPoints();
            // The bounds make sure that the deletion took a real part of the points; if it took
            // none or all, the comparison after reopening would prove little.
            ASSERT_LT(kept.size(), all * 0.9);
            ASSERT_GT(kept.size(), all * 0.1);

            saveAndReopen();
            EXPECT_EQ(shownPoints(), kept);
            EXPECT_TRUE(model->root()->getExceptions().empty());
        }
    }
}

/// The folder that a parent test hands to the test that it runs in a process of its own.
constexpr const char* ChildFolder = "YX_TEST_SAVED_MODEL_FOLDER";

/// The other process of the test below: opens the model that it saved and writes the points that it shows.
class ShownPointsOfTheSavedModel : public DeletionSaving {
public:
    explicit ShownPointsOfTheSavedModel(std::filesystem::path saved) : m_saved(std::move(saved)) {}

    // GoogleTest calls this as the body of the test registered by hand below. It loads from
    // m_saved, the parent's folder, because the fixture's own folder belongs to this process. Each
    // shown point becomes a line of three integers, which the parent reads back.
    void TestBody() override
    {
        ASSERT_EQ(ModelStorage().load(m_saved / "model"), Result::Ok);
        EXPECT_TRUE(model->root()->getExceptions().empty());
        std::ofstream shown(m_saved / "shown");
        for (const auto& point : shownPoints())
            shown << point[0] << ' ' << point[1] << ' ' << point[2] << '\n';
    }

private:
    std::filesystem::path m_saved;
};

// Only that process has it, so that no run of all tests lists it as one that did not run.
[[maybe_unused]] const bool childRegistered = [] {
    // This runs during static initialization, so the test is known before main starts the tests.
    // The factory's return type tells GoogleTest the fixture class, and tests of one suite must
    // share it; hence DeletionSaving* although the object is of a derived class.
    if (const char* saved = std::getenv(ChildFolder))
        testing::RegisterTest("DeletionSaving", "ShownPointsOfTheModelSavedByTheParent", nullptr, nullptr, __FILE__,
                              __LINE__, [folder = std::filesystem::path(saved)]() -> DeletionSaving* {
                                  // GoogleTest takes ownership of the returned test and deletes it
                                  // after the run.
                                  return new ShownPointsOfTheSavedModel(folder);
                              });
    return true;
}();

TEST_F(DeletionSaving, DeletedPointsStayDeletedWhenTheModelIsOpenedInANewProcess)
{
    importSampleSite(*model, SmallSite, {.octree = OctreeKind::Chunked});
    deleteWest(ScanPointOctDataBase::newShareOwner());
    const auto kept = shownPoints();
    ASSERT_EQ(ModelStorage().save(folder / "model"), Result::Ok);

    // The child inherits the environment, so the variable must be set before it starts. It is
    // removed before the exit code is asserted, since a failing ASSERT would return and leave it
    // set for later tests.
    setenv(ChildFolder, folder.path().c_str(), 1);
    const auto exitCode = Kw_1_1::ChildProcess::run(
        Kw_1_1::ChildProcess::ownExecutable(), {"--gtest_filter=DeletionSaving.ShownPointsOfTheModelSavedByTheParent"});
    unsetenv(ChildFolder);
    ASSERT_EQ(exitCode, 0);
    std::multiset<std::array<int64_t, 3>> shown;
    std::ifstream in(folder / "shown");
    for (std::array<int64_t, 3> point; in >> point[0] >> point[1] >> point[2];)
        shown.insert(point);
    // If the filter matched no test in the child, the file would be missing and `shown` empty, so
    // the sizes would differ even with an exit code of 0.
    EXPECT_EQ(shown.size(), kept.size());
    EXPECT_TRUE(shown == kept) << "the other process shows the points that were kept, and no others";
}

TEST_F(DeletionSaving, AChangedSourceShowsAllItsPointsAndIsReportedWithoutAFileBeingWritten)
{
    const auto file = folder / "site.ply";
    writeBinaryPly(ScanPointSource(scanSampleSite(SmallSite), {}), file, PlyPrecision::Double);
    importScanFile(*model, file);
    deleteWest(ScanPointOctDataBase::newShareOwner());
    const auto sourceTime = std::filesystem::last_write_time(file);
    saveAndReopen();
    EXPECT_EQ(std::filesystem::last_write_time(file), sourceTime) << "deleting leaves the source alone";
    EXPECT_TRUE(model->root()->getExceptions().empty());

    // The file now holds a smaller site than the one the model was saved with, so the saved
    // deletions no longer fit it. The load must succeed all the same, show the new points in full
    // and leave one exception.
    writeBinaryPly(ScanPointSource(scanSampleSite({.points = 2'000, .stations = 3}), {}), file, PlyPrecision::Double);
    startOver();
    ASSERT_EQ(ModelStorage().load(folder / "model"), Result::Ok);
    EXPECT_EQ(shownPoints().size(),
              pointsOf(ScanPointSource(scanSampleSite({.points = 2'000, .stations = 3}), {})).size());
    ASSERT_EQ(model->root()->getExceptions().size(), 1u);
    EXPECT_THAT(model->root()->getExceptions()[0].what(), testing::HasSubstr("changed"));
}

TEST_F(DeletionSaving, TheDeletionsOfAnOlderModelFileStillApply)
{
    const auto file = folder / "site.ply";
    writeBinaryPly(ScanPointSource(scanSampleSite(SmallSite), {}), file, PlyPrecision::Double);
    importScanFile(*model, file);
    const auto whole = shownPoints();
    const auto undoable = ScanPointOctDataBase::newShareOwner();
    deleteWest(undoable);
    const auto remaining = shownPoints();
    const SmartPtr<ScanPointOctDataBase> dataBase = dataBases().front();
    // The record has to be taken while the deletion is in force. The share is then removed, so
    // that any points missing later are the work of applyTo.
    DeletionRecord record = DeletionRecord::of(*dataBase);
    dataBase->removeDeletedShare(undoable);
    ASSERT_EQ(shownPoints(), whole);

    // Older model files name the octree by the file's size and time alone, or by its stamps without a fingerprint.
    const size_t stampEnd = record.identity.rfind('\0');
    // The fingerprint is the last word before the final zero byte. The cut runs from the space
    // before it up to that zero byte, so "a b f\0rest" becomes "a b\0rest". An identity without a
    // zero byte would make the second substr throw.
    const std::string withoutFingerprint =
        record.identity.substr(0, record.identity.rfind(' ', stampEnd)) + record.identity.substr(stampEnd);
    for (const std::string& identity : {withoutChangeStamps(record.identity), withoutFingerprint}) {
        DeletionRecord older = record;
        older.identity = identity;
        // If the cut had changed nothing, the test would only repeat the current form of the
        // identity.
        ASSERT_NE(older.identity, record.identity);
        older.applyTo(*dataBase);
        EXPECT_EQ(shownPoints(), remaining);
        dataBase->removeDeletedShare(ScanPointOctDataBase::Permanent);
    }
}

/// What can happen to a scan's file between two sessions. All but the last keep its bytes, yet give the file another
/// time of its last change, and some another inode.
struct FileChange {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*apply)(const std::filesystem::path& file);
    bool keepsBytes = true;
};

/// Puts `bytes` in the file's place as `cp -p` or `rsync -t` would: a new file of the old one's time.
void replaceKeepingTime(const std::filesystem::path& file, const std::string& bytes)
{
    namespace fs = std::filesystem;
    const auto time = fs::last_write_time(file);
    const fs::path copy = file.string() + ".copy";
    // The stream is a temporary that closes at the end of this statement. The time is set only
    // afterwards, as a later flush would change it again. The copy lies beside the file, so the
    // rename stays within one file system and replaces the old file in one step.
    std::ofstream(copy, std::ios::binary) << bytes;
    fs::last_write_time(copy, time);
    fs::rename(copy, file);
}

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const FileChange FileChanges[] = {
    {"chmod",
     [](const auto& file) {
         std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
     }},
    {"chown to the same owner", [](const auto& file) { ASSERT_EQ(::chown(file.c_str(), ::getuid(), ::getgid()), 0); }},
    {"a new hard link", [](const auto& file) { std::filesystem::create_hard_link(file, file.string() + ".link"); }},
    {"a copy of the same bytes that keeps the time", [](const auto& file) { replaceKeepingTime(file, bytesOf(file)); }},
    {"other bytes of the same size and time",
     [](const auto& file) {
         std::string bytes = bytesOf(file);
         // The last digit of a text file, the high byte of the last number of a binary one: another point.
         char& changed = bytes[bytes.find_last_of("0123456789")];
         // The byte stays a digit, so a text file remains readable and its size is the same: '4'
         // becomes '5', and '9' becomes '1' because the next character would be ':'. The file must
         // contain at least one digit.
         changed = changed == '9' ? '1' : char(changed + 1);
         replaceKeepingTime(file, bytes);
     },
     false},
};

TEST_F(DeletionSaving, TheDeletionsOfAFileFollowItsBytes)
{
    namespace fs = std::filesystem;
    // Maps each path below the cache folder to its last write time. Two equal maps mean that
    // nothing there was added, removed or written anew in between.
    const auto cacheFiles = [&] {
        // A legacy octree is built in memory each time, and leaves the folder empty.
        std::map<fs::path, fs::file_time_type> files;
        if (!fs::exists(folder / "yx3d"))
            return files;
        for (const auto& entry : fs::recursive_directory_iterator(folder / "yx3d"))
            files.emplace(entry.path(), entry.last_write_time());
        return files;
    };
    for (const char* kind : {"ply", "ptx"}) {
        for (OctreeKind octree : {OctreeKind::Chunked, OctreeKind::LegacyShuffled}) {
            for (const FileChange& change : FileChanges) {
                SCOPED_TRACE(testing::Message() << kind << ", octree " << int(octree) << ": " << change.name);
                startOver();
                // An octree cached in the round before must not serve this one, as the 2 * 2 * 5 =
                // 20 rounds share the folder.
                fs::remove_all(folder / "yx3d");
                const fs::path file = folder / (std::string("site.") + kind);
                // Both names must be free: the file may be read-only after the chmod round, and
                // creating a hard link fails if its name exists.
                fs::remove(file), fs::remove(file.string() + ".link");
                if (kind == std::string("ply"))
                    writeBinaryPly(ScanPointSource(scanSampleSite(SmallSite), {}), file, PlyPrecision::Double);
                else
                    writePtx(file, scanSampleSite(SmallSite));
                importScanFile(*model, file, {.octree = octree});
                const size_t all = shownPoints().size();
                deleteWest(ScanPointOctDataBase::newShareOwner());
                const auto kept = shownPoints();
                // Without this, a deletion that hit nothing would pass in both branches below, as
                // `kept` and the full set would be the same.
                ASSERT_LT(kept.size(), all);
                ASSERT_EQ(ModelStorage().save(folder / "model"), Result::Ok);
                // Taken after the save and before the change, so a difference later can only come
                // from the change or the load.
                const auto cached = cacheFiles();

                change.apply(file);
                startOver();
                ASSERT_EQ(ModelStorage().load(folder / "model"), Result::Ok);
                if (change.keepsBytes) {
                    EXPECT_EQ(shownPoints(), kept);
                    EXPECT_TRUE(model->root()->getExceptions().empty());
                    EXPECT_EQ(cacheFiles(), cached) << "the octree is not built again";
                } else {
                    EXPECT_EQ(shownPoints().size(), all);
                    // A word for each scan whose deletions are dropped.
                    const auto heard = model->root()->getExceptions();
                    EXPECT_FALSE(heard.empty());
                    for (const auto& word : heard)
                        EXPECT_THAT(word.what(), testing::HasSubstr("changed"));
                }
            }
        }
    }
}

TEST_F(DeletionSaving, ADamagedRecordIsRefusedAndChangesNothing)
{
    importSampleSite(*model, SmallSite, {.octree = OctreeKind::Chunked});
    const SmartPtr<ScanPointOctDataBase> dataBase = dataBases().front();
    const auto undoable = ScanPointOctDataBase::newShareOwner();
    deleteWest(undoable);
    const DeletionRecord record = DeletionRecord::of(*dataBase);
    // pop_back below needs at least one byte.
    ASSERT_FALSE(record.bytes.empty());
    // Only the first database gets its points back. `whole` is counted after that, so deletions
    // left in other databases weigh equally on both sides of the comparisons.
    dataBase->removeDeletedShare(undoable);
    const auto whole = shownPoints();

    // The three copies keep the record's identity, so it is their bytes that must cause the
    // refusal: one byte short, one byte too many, and a run of 1 + 40 * 3 = 121 bytes.
    DeletionRecord truncated = record, longer = record, deep = record;
    truncated.bytes.pop_back();
    longer.bytes.push_back(std::byte(0));
    deep.bytes.assign(1, std::byte('C'));
    for (int i = 0; i < 40; ++i)
        deep.bytes.insert(deep.bytes.end(), {std::byte(1), std::byte(0), std::byte(1)});
    for (const DeletionRecord& damaged : {truncated, longer, deep})
        EXPECT_THROW(damaged.applyTo(*dataBase), PointDataError);
    EXPECT_EQ(shownPoints(), whole);

    // The intact record still applies, which shows that the refusals came from the damage and not
    // from the database.
    record.applyTo(*dataBase);
    EXPECT_LT(shownPoints().size(), whole.size());
}

} // namespace
} // namespace Yx
