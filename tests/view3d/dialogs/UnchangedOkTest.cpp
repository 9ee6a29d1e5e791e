// Every dialog that edits an object, opened on each kind of object and closed with OK before anything was touched:
// the model saves the same bytes as before, and the user is told nothing.

#include "model/ClippingBox.h"
#include "model/ModelContext.h"
#include "model/Shapes.h"
#include "points/scan/ScanImport.h"
#include "storage/Files.h"
#include "storage/ModelStorage.h"
#include "storage/ZipRecords.h"
#include "support/DialogInView.h"
#include "support/SavedModel.h"
#include "support/TempFolder.h"
#include "ui/DlgWindow.h"
#include "view3d/fitting/_3ObjectFit.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/grid/_3GridContainers.h"
#include "view3d/scene/_3Object.h"

#include <gmock/gmock.h>

#include <QCoreApplication>

#include <zip.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace Yx3d {
namespace {

// One face over four corners, 2 wide and 3 high at z = 0, where each corner has a texture
// coordinate of its own.
const std::string ObjQuad = "v 0 0 0\nv 2 0 0\nv 2 3 0\nv 0 3 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";

class UnchangedOk : public DialogInView {
protected:
    UnchangedOk() { view.lookAt({4, -9, 5}); }

    /// The entries of the saved model and their bytes.
    std::map<std::string, std::string> saved() const { return Yx::savedEntries(temp / "model.Yxmod"); }

    /// The dialog that `open` opened, closed with OK; its name for the messages.
    std::string okOnOpened(const std::function<void()>& open)
    {
        // The open dialogs are noted first, so that the one opened below is told apart as the one
        // that is not in this list.
        const auto before = Yx::DlgBase::getDlgList();
        open();
        // Lets queued events run before the list is read again, for a request may open its dialog
        // by way of the event queue.
        QCoreApplication::processEvents();
        for (const auto& opened : Yx::DlgBase::getDlgList()) {
            const auto dialog = dynamicCast<Yx::DlgWindow>(opened);
            // Passes over entries that are no DlgWindow, for which the cast gives null, and over
            // dialogs that were open before. The first one left is closed and ends the loop, so a
            // list that OK changes is not walked any further.
            if (!dialog || std::ranges::count(before, opened))
                continue;
            dialog->onOK();
            EXPECT_FALSE(dialog->isVisible()) << "OK closes " << dialog->getClassType()->getName();
            return std::string(dialog->getClassType()->getName());
        }
        // The failure is recorded and an empty name returned, so the caller goes on to compare the
        // saved bytes and to try the next dialog.
        ADD_FAILURE() << "no dialog opened";
        return {};
    }

    /// As the host's command opens it on the selected object's node.
    static std::function<void()> byClass(const char* dialogClass, SmartPtr<Yx::Object> node)
    {
        // The closure runs after byClass has returned, so it copies what it needs. Of dialogClass
        // it copies only the pointer, which therefore has to be a string literal or live as long.
        return [=] {
            if (const auto dialog = Yx::DlgBase::create(dialogClass)) {
                dialog->setObject(node);
                dialog->showWindow();
            }
        };
    }

    Yx::TempFolder temp;
};

// All the kinds stand in one model, and the whole model is compared, so a dialog that changes
// another object than its own is caught as well.
TEST_F(UnchangedOk, EveryDialogOnEveryKindOfObjectSavesTheSameBytes)
{
    struct Row {
        const char* kind;
        SmartPtr<Yx::Object> object;
    };
    std::vector<Row> rows;
    rows.push_back({"OBJ mesh", imported("quad.obj", ObjQuad)});
    rows.push_back({"VRML shape", imported("box.wrl", vrmlBox("diffuseColor 0.8 0.2 0.2"))});
    // VRML defines ambientIntensity and shininess from 0 to 1. These two rows lie outside on
    // either side, so a dialog that writes back a value brought into range changes the saved
    // bytes.
    rows.push_back({"VRML ambient 1.5", imported("bright.wrl", vrmlBox("ambientIntensity 1.5"))});
    rows.push_back({"VRML shininess below 0", imported("dull.wrl", vrmlBox("shininess -0.5"))});
    const auto sphere = make<Yx::Sphere>();
    sphere->set(Yx::Sphere::Position, {3, 1, 0.5});
    rows.push_back({"fitted sphere", add(sphere)});
    // Kept by name, since the loop below gives this object a third kind of dialog, the one for a
    // fit.
    const auto pipe = add(make<Yx::Pipe>());
    rows.push_back({"fitted pipe", pipe});
    rows.push_back({"fitted plane", add(make<Yx::Plane>())});
    const auto site = Yx::importSampleSite(*context, {.points = 3'000, .stations = 1});
    rows.push_back({"scan", site->collect<Yx::PtSetObject>().at(0)});
    auto grid = make<_3Grid>();
    grid->init(CreateType::New, nullptr);
    grid->setVisible(true);
    rows.push_back({"stored grid", add(grid, add(make<Yx::Transform>()).get())});
    const auto box = make<Yx::ClippingBox>();
    // Three different edges and an uneven position, so that values swapped between axes would show
    // in the bytes.
    box->setDTrafoOut(Mat4d<double>::translation({1.6, -0.3, 1.1}) * Mat4d<double>::scaling({2.2, 1.6, 0.7}));
    rows.push_back({"clipping box", add(box)});
    // Values that the dialogs would not take as typed.
    const auto mirrored = make<Yx::Transform>();
    // A mirror has determinant -1, which no rotation with positive scales can express. A dialog
    // that takes the matrix apart and builds it anew from such parts would write another one.
    mirrored->setDTrafoOut(Mat4d<double>::scaling({-1, 1, 1}));
    add(make<Yx::Sphere>(), add(mirrored).get());
    rows.push_back({"mirrored folder", mirrored});
    const auto flat = make<Yx::Transform>();
    // With five decimals 2e-6 reads 0.00000, so a dialog that wrote back its rounded text would
    // store a scale of 0.
    flat->setDTrafoOut(Mat4d<double>::scaling({1, 1, 2e-6}));
    add(make<Yx::Sphere>(), add(flat).get());
    rows.push_back({"folder flattened to 2e-6", flat});
    auto fine = make<_3Grid>();
    fine->init(CreateType::New, nullptr);
    fine->getGridAttrContainer()->set(_3GridAttrContainer::GridResolution, {0, 0});
    fine->setVisible(true);
    rows.push_back({"grid of resolution 0", add(fine, add(make<Yx::Transform>()).get())});
    Yx::SyncAll();

    for (const Row& row : rows) {
        // A missing object or node ends the whole test here, since nothing can be opened on it.
        ASSERT_TRUE(row.object) << row.kind;
        const auto node = dynamicCast<_3Object>(view.nodeOf(row.object));
        ASSERT_TRUE(node) << row.kind;
        // The dialogs for material and texture are opened on each kind. The object's own
        // properties dialog joins them where the node says that it has one.
        std::vector<std::function<void()>> dialogs{byClass("_3DlgMatSettings", node),
                                                   byClass("_3DlgTextureTool", node)};
        if (node->hasPropertiesDialog())
            dialogs.emplace_back([node] { node->request(Yx::Message::OpenProperties); });
        // The fit becomes part of the pipe before the loop below first saves the model, so it
        // belongs to the state compared against and does not count as a change.
        if (row.object == pipe) {
            const auto fit = make<_3ObjectFit>();
            pipe->addChild(fit);
            dialogs.emplace_back([fit] { fit->request(Yx::Message::OpenFitProperties); });
        }
        for (const auto& open : dialogs) {
            // Saved anew for each dialog, so that a difference is put down to the dialog that made
            // it and not to those after it.
            const auto before = saved();
            listening().told.clear();
            const std::string dialog = okOnOpened(open);
            EXPECT_THAT(listening().told, testing::IsEmpty()) << row.kind << ", " << dialog;
            // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both maps with all their
            // bytes on a failure.
            EXPECT_TRUE(saved() == before) << row.kind << ", " << dialog;
        }
    }
}

/// The file as the program would have written it long ago: each entry bears a time of 1 January 2020.
std::string writtenLongAgo(std::string zip)
{
    // The DOS format of zip files keeps the hour from bit 11 on, and in the date the years since
    // 1980 from bit 9, the month from bit 5 and the day below. The date is 40 * 512 + 32 + 1 =
    // 20513.
    constexpr uint16_t Noon = 12 << 11, NewYear2020 = (2020 - 1980) << 9 | 1 << 5 | 1;
    const Yx::ZipReader read = [&](uint64_t at, std::span<char> into) {
        // The start is tested first, so that the unsigned difference cannot wrap. With 100 bytes,
        // a read of 20 at 90 fails because only 10 are left.
        if (at > zip.size() || zip.size() - at < into.size())
            return false;
        std::memcpy(into.data(), zip.data() + at, into.size());
        return true;
    };
    // Overwrites four bytes, the time and then the date, in the byte order of the machine. Zip
    // files want the low byte first.
    const auto stamp = [&](size_t at) {
        std::memcpy(&zip[at], &Noon, 2);
        std::memcpy(&zip[at + 2], &NewYear2020, 2);
    };
    const auto records = Yx::readZipRecords(read, zip.size());
    const auto end = Yx::readZipEnd(read, zip.size());
    // If either cannot be read, the test is marked as failed and the bytes go back as they came.
    EXPECT_TRUE(records && end);
    if (!records || !end)
        return zip;
    // The local header and the directory each hold it.
    for (const Yx::ZipRecord& record : *records)
        stamp(record.headerAt + 10);
    // Reads a number of two bytes, the low one first. The casts to uint8_t keep bytes above 127
    // from turning negative: 0x34 0x12 gives 0x1234.
    const auto sizeAt = [&](size_t at) { return size_t(uint8_t(zip[at])) | size_t(uint8_t(zip[at + 1])) << 8; };
    // A directory entry has 46 fixed bytes, then its name, extra field and comment, whose lengths
    // stand at 28, 30 and 32. With a name of 9 bytes and nothing else, the next entry starts 55
    // bytes on. The time lies at 12 here, but at 10 in the local header.
    for (size_t listed = end->directoryAt, i = 0; i < end->count; ++i) {
        stamp(listed + 12);
        listed += 46 + sizeAt(listed + 28) + sizeAt(listed + 30) + sizeAt(listed + 32);
    }
    return zip;
}

/// Where two files first differ, as cmp tells it; empty when they are the same bytes.
std::string cmp(const std::filesystem::path& seen, const std::filesystem::path& expected)
{
    const std::string a = Yx::readFile(seen).value_or(""), b = Yx::readFile(expected).value_or("");
    if (a == b)
        return {};
    // The search stops at the end of the shorter file, and bytes count from 1. For "abc" and
    // "abcd" it tells byte 4 of 3 and 4.
    const auto [at, _] = std::ranges::mismatch(a, b);
    return seen.filename().string() + " " + expected.filename().string() + " differ: byte " +
           std::to_string(at - a.begin() + 1) + " of " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

/// Adds an entry to a model file as another program would.
void addForeignEntry(const std::filesystem::path& file)
{
    // Static because libzip keeps only a pointer to the buffer and reads it in zip_close. The 0
    // given to zip_source_buffer means that libzip does not free it.
    static const std::string notes = "Notes that another program keeps in the model file.";
    zip_t* archive = zip_open(file.c_str(), 0, nullptr);
    // A failed ASSERT returns from this function alone, and the calling test runs on.
    ASSERT_TRUE(archive);
    zip_source_t* source = zip_source_buffer(archive, notes.data(), notes.size(), 0);
    ASSERT_GE(zip_file_add(archive, "Other program/notes.txt", source, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
}

// The file under test bears times of 2020, so a save that stamps the present time on an entry it
// did not change is found. The model is saved twice after one load, and once more after its own
// output was loaded.
TEST_F(UnchangedOk, AModelOpenedAndSavedWithNothingDoneIsTheSameBytesAsItsFile)
{
    struct Row {
        const char* kind;
        std::function<void()> build;
        bool foreign = false;
    };
    const auto everyKind = [&] {
        imported("quad.obj", ObjQuad);
        imported("box.wrl", vrmlBox("diffuseColor 0.8 0.2 0.2"));
        imported("bright.wrl", vrmlBox("ambientIntensity 1.5"));
        add(make<Yx::Sphere>());
        add(make<Yx::Pipe>());
        add(make<Yx::Plane>());
        auto grid = make<_3Grid>();
        grid->init(CreateType::New, nullptr);
        add(grid, add(make<Yx::Transform>()).get());
        const auto box = make<Yx::ClippingBox>();
        box->setDTrafoOut(Mat4d<double>::translation({1.6, -0.3, 1.1}) * Mat4d<double>::scaling({2.2, 1.6, 0.7}));
        add(box);
        // Goes into the current model, which is the one that inNewModel has just made, and not
        // into the fixture's context.
        Yx::importSampleSite(*Yx::Models::theContext(), {.points = 3'000, .stations = 1});
    };
    const std::vector<Row> rows{
        {"OBJ mesh", [&] { imported("quad.obj", ObjQuad); }},
        {"VRML shape", [&] { imported("box.wrl", vrmlBox("diffuseColor 0.8 0.2 0.2")); }},
        {"sample site", [] { Yx::importSampleSite(*Yx::Models::theContext(), {.points = 3'000, .stations = 2}); }},
        {"every kind together", everyKind},
        {"entries of another program", [&] { imported("quad.obj", ObjQuad); }, true},
    };
    // Each in a model of its own, as the host opens a file.
    const auto inNewModel = [&](const std::function<void()>& work) {
        // The work has to be finished before the model is removed, and the fixture's model is made
        // current again for what follows.
        const auto model = Yx::Models::the()->newContext();
        model->makeCurrent();
        work();
        Yx::SyncAll();
        Yx::Models::the()->rmContext(model->getId());
        context->makeCurrent();
    };
    const auto save = [](const std::filesystem::path& file) {
        Yx::SyncAll();
        // A new storage object for each call, so whatever a save needs to know of the loaded file
        // has to be kept outside the object that loaded it.
        Yx::ModelStorage storage;
        EXPECT_EQ(storage.save(file), Result::Ok) << storage.getMessage();
    };
    const auto load = [](const std::filesystem::path& file) {
        Yx::ModelStorage storage;
        EXPECT_EQ(storage.load(file), Result::Ok) << storage.getMessage();
        Yx::SyncAll();
    };

    for (const Row& row : rows) {
        const auto made = temp / "made.Yxmod";
        inNewModel([&] {
            row.build();
            save(made);
        });
        // Loaded and saved once more, so that the file compared later was written by ModelStorage
        // with the foreign entry in it, and not by libzip.
        if (row.foreign) {
            addForeignEntry(made);
            inNewModel([&] {
                load(made);
                save(made);
            });
        }
        const auto old = temp.write("old.Yxmod", writtenLongAgo(Yx::readFile(made).value_or("")));

        const auto once = temp / "once.Yxmod", twice = temp / "twice.Yxmod", again = temp / "again.Yxmod";
        inNewModel([&] {
            load(old);
            save(once);
            save(twice);
        });
        inNewModel([&] {
            load(once);
            save(again);
        });
        EXPECT_EQ(cmp(once, old), "") << row.kind;
        EXPECT_EQ(cmp(twice, old), "") << row.kind;
        EXPECT_EQ(cmp(again, old), "") << row.kind;
    }
}

TEST_F(UnchangedOk, TwoSavesOfANewModelWithNoChangeBetweenThemAreTheSameBytes)
{
    imported("quad.obj", ObjQuad);
    Yx::importSampleSite(*context, {.points = 3'000, .stations = 1});
    Yx::SyncAll();
    // Unlike the test above, this model never came from a file. One storage object does both
    // saves, and the pause makes the clock of the zip format move on by at least one step in
    // between.
    Yx::ModelStorage storage;
    ASSERT_EQ(storage.save(temp / "first.Yxmod"), Result::Ok);
    // The records of a zip file tell the time in steps of two seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2'100));
    ASSERT_EQ(storage.save(temp / "second.Yxmod"), Result::Ok);
    EXPECT_EQ(cmp(temp / "second.Yxmod", temp / "first.Yxmod"), "");
}

} // namespace
} // namespace Yx3d
