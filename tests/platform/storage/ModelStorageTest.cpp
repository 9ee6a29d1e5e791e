/*
 * Exercises saving and loading a model as a zip container: round trips, damage, failed saves,
 * limits on unpacking, and entries that are carried along unread. The ModelFile fixture gives each
 * test a fresh current model and a temporary folder; a test saves or writes a file, often calls
 * startAfresh, loads, and compares the text of describe before and after. Files that the program
 * would not write itself are made by patching header bytes, with libzip, or from RawEntry and
 * zipOf. The current model is global state, so root, model and palette must be replaced together.
 * Whatever kills or starves a process runs in a child process.
 */
#include "storage/ModelStorage.h"
#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "storage/Files.h"
#include "storage/InflateBound.h"
#include "storage/StgFile.h"
#include "storage/ZipExtStream.h"
#include "storage/ZipRecords.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <sys/resource.h>
#include <zip.h>
#include <zlib.h>

namespace Yx {
namespace {

using Point = Vec3d<double>;

// An attribute container that is no Object: it can sit in a field, but a record that names it as a
// child object is refused as an unknown class.
class Paint : public AttrContainer {
    KW_CLASS(Paint, AttrContainer)
};

// An object with two fields that start out differently: Front empty, Back with a paint that init
// makes. A file must therefore be able to fill the one and to clear the other.
class Painted : public Object {
    KW_CLASS(Painted, Object)
public:
    static constexpr FieldDefinition<Paint> Front{0, "front"}, Back{1, "back"};
    YX_FIELDS(Front, Back)

    void init(CreateType type, const AttrContainer* source) override
    {
        Base::init(type, source);
        setField(Back, make<Paint>());
    }
    // Notes the path at the moment of the call, so a test can tell that the object already hung at
    // its place in the tree, and how often the call came.
    void initRead() override { readyAt.push_back(inqObjPath()); }

    std::vector<String> readyAt;
};

/// Keeps a paint in an entry of its own, as the 3D library keeps textures.
class Palette : public ContextExtension {
public:
    Result acquireSaveLocks() override { return called("lock"); }
    Result releaseSaveLocks() override { return called("unlock"); }
    Result postSave(const ModelFileInfo&) override { return called("postSave"); }
    Result postLoad(const ModelFileInfo&) override { return called("postLoad"); }
    Result preSave(const ModelFileInfo& file, WriteContextBase& context) override
    {
        called("preSave");
        // The context is the one of the whole save. Through it a paint that both this entry and
        // the model tree refer to is still one object after loading.
        ZipExtOStream(file.path, "Palette").write("h", context, [&](auto& out) { return holder->writeTo(out); });
        // Set to a failure by a test, this makes the save fail at this hook, after the entry was
        // handed over.
        return saveResult;
    }
    Result preLoad(const ModelFileInfo& file, ReadContextBase& context) override
    {
        called("preLoad");
        const Result result =
            ZipExtIStream(file.path, "Palette").read("h", context, [&](auto& in) { return holder->readFrom(in); });
        // A container without a Palette entry, such as loadTree writes, is no failure: there is
        // just nothing to read.
        return result == Result::CannotOpen ? Result::Ok : result;
    }

    SmartPtr<Painted> holder = make<Painted>();
    Result saveResult = Result::Ok;
    // The hooks in the order of their calls, each name followed by a space, so that one comparison
    // covers order, number and absence, as in "preLoad postLoad ".
    std::string calls;

private:
    Result called(const char* hook)
    {
        calls.append(hook).append(" ");
        return Result::Ok;
    }
};

/// Everything that should survive, told without the help of the file format.
std::string describe(const AttrContainer* container)
{
    // An empty field gets a word of its own, so that it differs from a field with an empty
    // container.
    if (!container)
        return "none\n";
    std::ostringstream text;
    text << container->getClassType()->getName() << " (\n";
    // Attributes of other roles than State are passed over, so a difference in them does not fail
    // a comparison.
    for (const auto& attribute : container->getAttributeList()) {
        if (attribute->getRole() == AttrRole::State)
            text << attribute->getName() << ' ' << attribute->getClassType()->getName() << ' '
                 << attribute->getValueString() << '\n';
    }
    // Fields are told in full wherever they are referred to. Two objects sharing a paint thus read
    // the same as two with equal paints; sharing has to be tested by comparing pointers.
    for (Token token = 0; token < container->getNumFields(); ++token)
        text << describe(container->getField(token));
    if (const auto* object = dynamicCast<Object>(container)) {
        text << object->getUuid().toString() << '\n';
        for (const auto& child : object->getChildren())
            text << describe(child);
    }
    return text.str() + ")\n";
}

// Holds one current model with its Palette, and a storage to save and load it. Tests reach the
// current model through these members and the global Models, so they cannot run side by side in
// one process.
class ModelFile : public testing::Test {
protected:
    ModelFile() { startAfresh(); }
    ~ModelFile() override { Models::the()->rmContext(CurrentModel); }

    // Drops the current model and puts an empty one in its place. All three pointers change, so a
    // root or palette that a test copied before still means the old model.
    void startAfresh()
    {
        Models::the()->rmContext(CurrentModel);
        model = Models::the()->newContext();
        // The context becomes current before the test touches its root, since the storage is not
        // told which model to use.
        model->makeCurrent();
        model->addExtension(palette = make<Palette>(), "Palette");
        root = model->root();
    }

    template <class T>
    SmartPtr<T> add(Object& parent, const String& name)
    {
        auto object = make<T>();
        object->setName(name);
        // The identifier follows from the name alone, so parent and child process give an object
        // the same one. Objects of equal name also get equal identifiers.
        object->setUuid({name.length(), std::hash<String>()(name)});
        parent.addChild(object);
        return object;
    }

    /// The same tree in every process.
    void buildSample()
    {
        // More digits than a float holds, and a third, which has no finite decimal form: a
        // coordinate written with too few digits would show up in the comparison.
        const Point onTheMap(512345.678901234, 5432109.876543211, 1.0 / 3);
        root->setUuid({1, 2});
        root->setDTrafoOut(Mat4d<double>::rotation({0, 0, 1}, 0.3) * Mat4d<double>::translation(onTheMap));
        const auto folder = add<Transform>(*root, "Models");
        // The name holds a letter outside ASCII and the quote, brace and line break that could end
        // a string or a block if they were written unescaped.
        const auto sphere = add<Sphere>(*folder, L"K\u00fcgel \"1\" }\n");
        sphere->set(Sphere::Radius, 0);
        sphere->setLayer(model->getLayerManager().addLayer("Targets"));

        // One value for each type of attribute, with edge cases among them: a backslash, an
        // exponent of 300, an empty string and an empty polygon.
        const std::tuple values{-7,
                                true,
                                0.1,
                                String("a\\b"),
                                Vec2i(1, -2),
                                SVec2d<double>(0.1, 1e300),
                                Vec3f(onTheMap),
                                onTheMap,
                                Mat4f::rotation({1, 1, 0}, 1),
                                *root->getDTrafoIn(),
                                std::vector{0.1, 0.2},
                                std::vector<String>{"", "x y"},
                                std::vector{Mat4d<double>()},
                                Polygon3d{onTheMap, -onTheMap},
                                std::vector<Polygon3d>{{}, {onTheMap}}};
        // The attribute is named after its class, which is why no type may occur twice in the
        // tuple: the names would collide.
        const auto addCustom = [&]<class T>(const T& value) {
            sphere->addAttribute(Attr<T>::Class()->getName(), make<Attr<T>>(value));
        };
        std::apply([&](const auto&... each) { (addCustom(each), ...); }, values);

        // One paint in two places, the palette's entry and the model tree. After loading, both
        // must again refer to a single object.
        const auto red = make<Paint>();
        red->setName("red");
        palette->holder->setField(Painted::Front, red);
        add<Painted>(*folder, "wall")->setField(Painted::Front, red);
        // Clears the paint that init made. The file has to record the absence, or loading would
        // bring the default paint back.
        add<Painted>(*folder, "bare")->setField(Painted::Back, nullptr);
    }

    Result loadTree(const std::string& records)
    {
        StgFile container;
        // The records stand where the children of the root do. The first 1 is the version of the
        // syntax, and 1 0 0 after Version is the release.
        container.setElement("Model",
                             "Yxmod \"Model tree\" 1 Version 1 0 0 Start { Layers 0 Root {" + records + "} } End");
        container.save(file);
        return storage.load(file);
    }

    /// Runs `work` in a new process, on this test's file.
    void inAnotherProcess(const std::function<void()>& work, const std::function<bool(int)>& endsRightly)
    {
        // In this style the test program is started anew and runs the test from its beginning up
        // to the EXPECT_EXIT. The child therefore has a fixture, a folder and a sample of its own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The child passes here too, with the path of its own folder. With false as last argument
        // the value inherited from the parent stays, and the child finds the parent's file.
        setenv("YX_PARENT_FILE", file.c_str(), false);
        const auto inChild = [&] {
            // _exit runs no destructors, so the child's own folder has to go before the work
            // starts. From the next line on, `file` is the parent's.
            std::filesystem::remove_all(folder.path());
            file = getenv("YX_PARENT_FILE");
            work();
            _exit(0);
        };
        EXPECT_EXIT(inChild(), endsRightly, "");
        // Because setenv does not overwrite, a path left behind here would send the child of a
        // later call to the wrong file.
        unsetenv("YX_PARENT_FILE");
    }

    TempFolder folder;
    // Built from `folder`, which therefore has to be declared before it.
    std::filesystem::path file = folder / "a.Yxmod";
    ModelStorage storage;
    SmartPtr<ModelContext> model;
    SmartPtr<RootObject> root;
    SmartPtr<Palette> palette;
};

TEST_F(ModelFile, WhatAnotherProcessSavedLoadsEqual)
{
    buildSample();
    const std::string expected = describe(root);
    // Added after `expected` was taken: an object under the views must not come back from the
    // file.
    root->inqViews()->addChild(make<Sphere>());
    // The child has built the same sample on its way here, so nothing but the file links the two
    // processes.
    inAnotherProcess([&] { storage.save(file); }, testing::ExitedWithCode(0));

    startAfresh();
    ASSERT_EQ(storage.load(file), Result::Ok) << storage.getMessage();
    EXPECT_EQ(describe(root), expected);
    EXPECT_THAT(model->getLayerManager().getCustomLayers(), testing::ElementsAre("Targets"));
    // Loading into an empty model leaves it unmodified, unlike loading into one already in use.
    EXPECT_FALSE(model->isModified());
    EXPECT_EQ(palette->calls, "preLoad postLoad ");

    const auto wall = root->collect<Painted>().front();
    // Compares pointers, since describe cannot tell one shared paint from two equal ones.
    EXPECT_EQ(wall->field(Painted::Front), palette->holder->field(Painted::Front));
    // One entry with the full path: initRead came once, and not before the object had its parents.
    EXPECT_THAT(wall->readyAt, testing::ElementsAre("/Models/wall"));
}

TEST_F(ModelFile, DamageGivesAnErrorOrTheSameModel)
{
    buildSample();
    const std::string expected = describe(root);
    ASSERT_EQ(storage.save(file), Result::Ok);
    const std::string whole = *readFile(file);

    const auto check = [&](const std::string& damaged, size_t at) {
        // The model is renewed just when the previous load brought objects in. After a failure it
        // stays, and must still be as it was.
        if (root->getNumChildren() > 0)
            startAfresh();
        const std::string before = describe(root);
        const Result result = storage.load(folder.write("damaged.Yxmod", damaged));
        // Damage may go unnoticed where a byte carries no meaning, but then the load must give the
        // full model. Otherwise the result must be severe and come with a message.
        EXPECT_TRUE(result == Result::Ok || (isSevere(result) && !storage.getMessage().isEmpty())) << at;
        EXPECT_EQ(describe(root), result == Result::Ok ? expected : before) << at;
    };
    // For each byte the file is loaded four times: once cut off before it, starting with an empty
    // file, and three times with the byte changed.
    for (size_t at = 0; at < whole.size(); ++at) {
        check(whole.substr(0, at), at);
        // One low bit, the bit that separates upper from lower case in ASCII, and all eight bits.
        for (char bits : {'\x01', '\x20', '\xFF'}) {
            std::string flipped = whole;
            flipped[at] ^= bits;
            check(flipped, at);
        }
    }

    // A model file that lost its end is damaged; a file of another kind is named as one.
    EXPECT_EQ(storage.load(folder.write("cut.Yxmod", whole.substr(0, whole.size() - 10))), Result::WrongFormat);
    // The record that ends a zip file has at least 22 bytes, so the loss of 10 makes it
    // unreadable. The beginning still shows the kind of file, and the message must respect that.
    EXPECT_FALSE(storage.getMessage().contains("not a Yxmod model file"));
    EXPECT_EQ(storage.load(folder.write("text.Yxmod", "ply\nformat ascii 1.0\n")), Result::WrongFormat);
    EXPECT_THAT(storage.getMessage().utf8(),
                testing::EndsWith("text.Yxmod cannot be read: it is not a Yxmod model file."));
}

TEST_F(ModelFile, ASaveThroughALinkWritesOnlyAModelFileOrOneThatIsNotThereYet)
{
    buildSample();
    ASSERT_EQ(storage.save(folder / "old.Yxmod"), Result::Ok);
    folder.write("notes.txt", "what the survey found\n");
    folder.write("hall.ptx", "1\n1\n");
    folder.write("notes.Yxmod", "what the survey found\n");
    folder.write("scan.Yxmod", "ply\nformat ascii 1.0\nelement vertex 0\nend_header\n");
    folder.write("empty.Yxmod", "");
    // A zip container of another kind.
    std::filesystem::copy_file(folder / "old.Yxmod", folder / "old.zip");
    // A link to a link: the refusal must name hall.ptx, where the chain ends, and not the link
    // between.
    std::filesystem::create_symlink("hall.ptx", folder / "scan link");
    // A link to itself, which the system gives up on with its own error; that text is expected as
    // the reason.
    std::filesystem::create_symlink("loop.Yxmod", folder / "loop.Yxmod");
    const auto leadsTo = [&](const char* name) {
        return "it is a link to " + (folder / name).string() + ", which is no model file";
    };
    // Extension and content both count. old.zip holds a model under another extension and is
    // refused, notes.Yxmod has the extension but holds text and is refused too. An empty file, and
    // new.Yxmod, which does not exist yet, are written.
    const struct {
        const char* target;
        std::string refusal; ///< Empty where the model is written.
    } cases[] = {
        {"notes.txt", leadsTo("notes.txt")},
        {"notes.Yxmod", leadsTo("notes.Yxmod")},
        {"scan.Yxmod", leadsTo("scan.Yxmod")},
        {"old.zip", leadsTo("old.zip")},
        {"scan link", leadsTo("hall.ptx")},
        {"empty.Yxmod", ""},
        {"loop.Yxmod", "too many levels of symbolic links"},
        {"old.Yxmod", ""},
        {"new.Yxmod", ""},
    };
    for (const auto& [target, refusal] : cases) {
        const auto link = folder / "link.Yxmod";
        std::filesystem::create_symlink(target, link);
        const auto before = readFile(folder / target);
        const Result result = storage.save(link);
        // Saving must write to the file behind the link and leave the link standing, whether or
        // not the save succeeds.
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << target;
        if (!refusal.empty()) {
            EXPECT_EQ(result, Result::CannotWrite) << target;
            EXPECT_EQ(storage.getMessage().utf8(), link.string() + " cannot be written: " + refusal + ".");
            EXPECT_TRUE(readFile(folder / target) == before) << target;
        } else {
            EXPECT_EQ(result, Result::Ok) << target << ": " << storage.getMessage();
            EXPECT_EQ(StgFile::check(folder / target, "Model"), Result::Ok) << target;
        }
        // create_symlink fails on a name that exists, so the link goes before the next round.
        std::filesystem::remove(link);
    }

    // By its own name, too, only a model file is replaced.
    const auto before = readFile(folder / "notes.Yxmod");
    EXPECT_EQ(storage.save(folder / "notes.Yxmod"), Result::CannotWrite);
    EXPECT_EQ(storage.getMessage().utf8(),
              (folder / "notes.Yxmod").string() + " cannot be written: it is no model file.");
    EXPECT_TRUE(readFile(folder / "notes.Yxmod") == before);
}

// Each kind of damage is told as what it is, not as one sentence for all.
TEST_F(ModelFile, DamageIsToldAsWhatItIs)
{
    buildSample();
    ASSERT_EQ(storage.save(file), Result::Ok);
    const std::string whole = *readFile(file);
    ZipJoin joined(whole);
    ASSERT_TRUE(joined);
    // Appends a second entry of the name Model to a file that is otherwise whole, so that the
    // double name is all there is to complain about.
    joined.add(ZipRecord{.name = "Model"}, "");
    std::string twice;
    for (const auto& piece : joined.pieces())
        twice.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    // The count of entries that the end of the directory gives, once for this disk and once in all.
    std::string miscounted = whole;
    // The mark of the record that ends the directory. It is searched from the back, where that
    // record stands.
    const size_t end = miscounted.rfind("PK\x05\x06");
    ASSERT_NE(end, std::string::npos);
    // Both counts rise by one and still agree with each other, so the error shows only when they
    // are held against the directory itself.
    ++miscounted[end + 8], ++miscounted[end + 10];

    const std::pair<std::string, const char*> cases[] = {
        {whole.substr(0, whole.size() / 2),
         "cut.Yxmod cannot be read: it breaks off before its end, where the directory of its entries would be."},
        {twice, "cut.Yxmod cannot be read: two of its entries have the name \"Model\", and which of them is meant is "
                "not known."},
        {miscounted, "cut.Yxmod cannot be read: what the directory of its entries says of them is not what they are."},
    };
    for (const auto& [damaged, said] : cases) {
        startAfresh();
        EXPECT_EQ(storage.load(folder.write("cut.Yxmod", damaged)), Result::WrongFormat) << said;
        EXPECT_THAT(storage.getMessage().utf8(), testing::EndsWith(said));
    }
}

TEST_F(ModelFile, AFailedSaveLeavesTheOldFile)
{
    ASSERT_EQ(storage.save(file), Result::Ok);
    const auto old = readFile(file);
    buildSample();

    // Two saves in one child. With the signal ignored, the write beyond 100 bytes fails and must
    // be reported; with the default action restored, the same write kills the process in the
    // middle of its save. A wrong report returns early, and the child then exits normally instead
    // of by the signal that is expected.
    const auto saveToFullDisk = [&] {
        const rlimit noCoreDump{0, 0}, fewBytes{100, 100};
        // The limits apply to the child alone. No core file is to be written when the signal ends
        // it.
        setrlimit(RLIMIT_CORE, &noCoreDump);
        setrlimit(RLIMIT_FSIZE, &fewBytes);
        std::signal(SIGXFSZ, SIG_IGN);
        if (storage.save(file) != Result::CannotWrite || !model->isModified() ||
            !storage.getMessage().contains("file too large"))
            return;
        std::signal(SIGXFSZ, SIG_DFL);
        storage.save(file);
    };
    inAnotherProcess(saveToFullDisk, testing::KilledBySignal(SIGXFSZ));
    EXPECT_EQ(readFile(file), old);
    // The old file and one temporary file: the first save, which failed but lived on, has cleaned
    // up after itself.
    ASSERT_EQ(folder.numFiles(), 2u) << "only the killed save leaves its temporary file";

    // It bears the name of the process that made it, and that process is gone.
    std::filesystem::path left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().extension() == ".tmp")
            left = entry.path();
    }
    std::smatch parts;
    const std::string name = left.filename().string();
    ASSERT_TRUE(std::regex_match(name, parts, std::regex(R"(\.a\.Yxmod\.([0-9]+)\.tmp)"))) << name;
    const pid_t saver = std::stoi(parts[1]);
    // Signal 0 sends nothing and just asks whether the process exists; ESRCH says that it does
    // not.
    EXPECT_TRUE(::kill(saver, 0) != 0 && errno == ESRCH);

    // The first save of this test already left its hooks in the list.
    palette->calls.clear();
    palette->saveResult = Result::Failed;
    EXPECT_EQ(storage.save(file), Result::Failed);
    // When preSave fails, postSave and the release of the locks still follow, so an extension does
    // not stay locked.
    EXPECT_EQ(palette->calls, "lock preSave postSave unlock ");
    EXPECT_EQ(readFile(file), old);
    EXPECT_TRUE(model->isModified());

    // The next save of that file removes it, but neither one of a process that lives nor one of another file.
    const std::string living = ".a.Yxmod." + std::to_string(getppid()) + ".tmp";
    const std::string another = ".b.Yxmod." + std::to_string(saver) + ".tmp";
    folder.write(living, "");
    folder.write(another, "");
    palette->saveResult = Result::Ok;
    ASSERT_EQ(storage.save(file), Result::Ok);
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(folder / living));
    EXPECT_TRUE(std::filesystem::exists(folder / another));
    // The model file and the two temporary files that had to stay.
    EXPECT_EQ(folder.numFiles(), 3u);
}

TEST_F(ModelFile, PackingThatRunsOutOfMemoryFailsAsAnyAllocationAndLeavesTheOldFile)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "The checkers reserve more address space than any limit would leave.";
#endif
    buildSample();
    ASSERT_EQ(storage.save(file), Result::Ok);
    const auto old = readFile(file);

    const auto packWithLittleMemory = [&] {
        StgFile container;
        // 64 MiB of random bytes, which packing cannot make noticeably smaller.
        std::string noise(size_t(64) << 20, 0);
        std::ranges::generate(noise, std::minstd_rand());
        container.setElement("Photo", std::move(noise));
        // Less room than the entry packs to, since its bytes are random. The model's save says what it throws.
        long pages = 0;
        // The first number in statm is the size of the address space in pages. The limit is that
        // size plus 16 MiB, so it has to be set after the noise is in place and cannot hold a
        // packed copy of it.
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t room = rlim_t(pages) * sysconf(_SC_PAGESIZE) + (rlim_t(16) << 20);
        const rlimit little{room, room};
        setrlimit(RLIMIT_AS, &little);
        try {
            // Reached when no exception came: the text tells the result, and the exit code 1 below
            // fails the test. Success is std::bad_alloc reaching the caller.
            std::cerr << "saved: " << int(container.save(file));
        } catch (const std::bad_alloc&) {
            _exit(0);
        }
        _exit(1);
    };
    inAnotherProcess(packWithLittleMemory, testing::ExitedWithCode(0));
    EXPECT_TRUE(readFile(file) == old);
}

TEST_F(ModelFile, ATreeAsDeepAsAModelFileHoldsForSureLoadsAndOneTooDeepToLoadIsNotSaved)
{
    SmartPtr<Object> deepest = root;
    for (int level = 0; level < MaxObjectDepth; ++level)
        deepest = add<Transform>(*deepest, "level");
    // The deepest object has a field as well, which nests one block further than the object
    // itself.
    add<Painted>(*deepest, "at the bottom");
    ASSERT_EQ(storage.save(file), Result::Ok) << storage.getMessage();
    startAfresh();
    ASSERT_EQ(storage.load(file), Result::Ok) << storage.getMessage();
    // MaxObjectDepth transforms and the painted object below them.
    EXPECT_EQ(root->getNumLevelsBelow(), unsigned(MaxObjectDepth + 1));

    // With the old file gone, the count of zero at the end shows that the refused save wrote
    // nothing, not even a temporary file.
    std::filesystem::remove(file);
    for (deepest = root; deepest->getNumChildren() > 0;)
        deepest = deepest->getChildren().front();
    // The tree has MaxObjectDepth + 1 levels below its root at this point; the loop brings it to
    // MaxBlockDepth.
    for (int level = MaxObjectDepth + 1; level < MaxBlockDepth; ++level)
        deepest = add<Transform>(*deepest, "level");
    EXPECT_EQ(storage.save(file), Result::OutOfRange);
    EXPECT_THAT(storage.getMessage().utf8(),
                testing::HasSubstr(": the model's objects are nested 256 levels deep, more than a model file holds."));
    EXPECT_EQ(folder.numFiles(), 0u);
}

TEST_F(ModelFile, AnApplicationMayAcceptANewerReleaseButNotANewerSyntax)
{
    struct Lenient : AppInterface {
        bool acceptsNewerFiles() const override { return true; }
    };
    // The string begins with the version of the syntax, followed by the release: "2 Version 2 0 0"
    // differs from the accepted case in the first number alone.
    const auto load = [&](const std::string& versions) {
        StgFile container;
        container.setElement("Model", "Yxmod \"Model tree\" " + versions + " Start { Layers 0 Root { } } End");
        container.save(file);
        return storage.load(file);
    };
    EXPECT_EQ(load("1 Version 2 0 0"), Result::NewerFile);
    Models::the()->setAppInterface(make<Lenient>());
    EXPECT_EQ(load("1 Version 2 0 0"), Result::Ok);
    EXPECT_EQ(load("2 Version 2 0 0"), Result::NewerFile);
    // The interface belongs to the global Models and would outlast this test, so a plain one takes
    // its place again.
    Models::the()->setAppInterface(make<AppInterface>());
}

TEST_F(ModelFile, SharedFieldsCannotMakeAChainThatOverflowsTheStack)
{
    // The fields stand one after another, so the text never nests deeply and a limit on blocks
    // would not notice. Yet each Mesh refers to the node before it, which makes a chain of 100,000
    // objects.
    std::string chain = R"(Field "node" 0 "Object" { })";
    for (int link = 0; link < 100'000; ++link)
        chain += R"( Field "node" 0 "Mesh" { SharedField "node" 0 })";
    EXPECT_EQ(loadTree(R"(Object "Mesh" { )" + chain + " }"), Result::OutOfRange);
}

TEST_F(ModelFile, EntriesCannotShareTheirPackedBytes)
{
    std::string noise(10'000, 0);
    std::ranges::generate(noise, std::minstd_rand());
    StgFile container;
    container.setElement("A", noise.substr(0, 100));
    container.setElement("B", noise);
    container.setElement("Model", "Yxmod \"Model tree\" 1 Version 1 0 0 Start { Layers 0 Root { } } End");
    // The file loads whole first, so that the refusals below can come from the changed sizes
    // alone.
    ASSERT_EQ(container.save(file), Result::Ok);
    ASSERT_EQ(container.load(file), Result::Ok);
    ASSERT_EQ(storage.load(file), Result::Ok);

    // The first entry, which nothing reads, claims bytes of the second as well, in its own header and in the
    // directory: a hundred, or all of them.
    const std::string zip = *readFile(file);
    // Where the packed size stands, counted from the start of a local header and of a directory
    // record. The first local header starts the file, so its offset serves as it is.
    constexpr size_t LocalPackedSize = 18, ListedPackedSize = 20;
    // The entry has 100 bytes of its own. A claim of 200 takes 100 from its neighbour, and one of
    // 10,100 as much as all the neighbour's 10,000 bytes.
    for (const uint32_t claim : {uint32_t(200), uint32_t(100 + noise.size())}) {
        std::string claiming = zip;
        for (size_t field : {LocalPackedSize, zip.find("PK\1\2") + ListedPackedSize})
            std::memcpy(&claiming[field], &claim, sizeof claim);
        EXPECT_EQ(container.load(folder.write("bomb", claiming)), Result::WrongFormat) << claim;
        EXPECT_EQ(storage.load(folder / "bomb"), Result::WrongFormat) << claim;
    }
}

TEST(InflateBound, AnythingUnpacksSomeWayAndMoreOnlyInProportionUpToACeiling)
{
    constexpr uint64_t MB = 1'000'000;
    // The bound is 100 times the packed size, but at least 256 MB and at most 4000 MB: 1 MB would
    // give 100 and is raised to 256, 3 MB gives 300, and 40 MB just reaches the ceiling. The last
    // row would overflow in a plain multiplication.
    const std::pair<uint64_t, uint64_t> packedAndMost[] = {
        {0, 256 * MB}, {MB, 256 * MB}, {3 * MB, 300 * MB}, {40 * MB, 4000 * MB}, {~uint64_t(0), 4000 * MB}};
    for (const auto& [packed, most] : packedAndMost) {
        EXPECT_EQ(InflateBound::mostUnpackedFrom(packed), most) << packed;
        // The bound itself is still allowed; one byte more is not.
        EXPECT_TRUE(InflateBound::allows(packed, most) && !InflateBound::allows(packed, most + 1)) << packed;
    }
}

TEST(InflateBound, ARefusalShowsTheSizeAndTheBoundThatDecidesApart)
{
    // One byte beyond the bound. Rounded to MB, both numbers would read 256, so they are expected
    // in full.
    const std::string justBeyond = InflateBound::refusal("It", 1000, 256'000'001);
    EXPECT_THAT(justBeyond, testing::HasSubstr(" to 256,000,001 bytes, more than is read: 256,000,000 bytes here "));
    EXPECT_THAT(InflateBound::refusal("It", 3'000'000, 3'060'000'000),
                testing::HasSubstr("unpacks from 3 MB to 3.06 GB, more than is read: 300 MB here (beyond 256 MB, 100 "
                                   "times the packed size, and 4 GB at most)."));
}

TEST_F(ModelFile, AnEntryThatWouldUnpackTooFarIsRefusedInOneLineBeforeItIsRead)
{
    StgFile container;
    container.setElement("Model", "Yxmod \"Model tree\" 1 Version 1 0 0 Start { Layers 0 Root { } } End");
    ASSERT_EQ(container.save(file), Result::Ok);
    const std::string zip = *readFile(file);
    // Changes the unpacked size in both places that state it, so that the two agree and the size
    // itself is what gets judged.
    const auto claimingToUnpackTo = [&](uint32_t size) {
        std::string claim = zip;
        constexpr size_t LocalSize = 22, ListedSize = 24;
        for (size_t field : {LocalSize, zip.find("PK\1\2") + ListedSize})
            std::memcpy(&claim[field], &size, sizeof size);
        return folder.write("claim.Yxmod", claim);
    };
    add<Sphere>(*root, "kept");
    const std::string before = describe(root);

    // Within the bound, the missing bytes are damage; beyond it, nothing is unpacked.
    EXPECT_EQ(storage.load(claimingToUnpackTo(200'000'000)), Result::StreamError);
    // 2 to the power of 30 bytes, shown as 1.07 GB in the message.
    EXPECT_EQ(storage.load(claimingToUnpackTo(1'073'741'824)), Result::OutOfRange);
    const std::string message = storage.getMessage().utf8();
    EXPECT_THAT(message, testing::HasSubstr("claim.Yxmod cannot be read: the entry \"Model\" unpacks from "));
    EXPECT_THAT(message, testing::HasSubstr(" to 1.07 GB, more than is read"));
    EXPECT_EQ(message.find('\n'), std::string::npos);
    // Neither load may have touched the model, not even the one that began to unpack.
    EXPECT_EQ(describe(root), before);
}

/// Every entry's unpacked size, where its own header and the directory state it, set to `size`, except the first's.
std::string claimingAllButTheFirstUnpackTo(std::string zip, uint32_t size)
{
    constexpr size_t LocalSize = 22, ListedSize = 24;
    for (const auto& [mark, field] : {std::pair("PK\3\4", LocalSize), std::pair("PK\1\2", ListedSize)}) {
        size_t at = zip.find(mark);
        // The search goes on behind the first mark, which leaves the first entry as it is. With no
        // mark at all, npos + 1 wraps to 0, and the second search fails like the first.
        while ((at = zip.find(mark, at + 1)) != std::string::npos)
            std::memcpy(&zip[at + field], &size, sizeof size);
    }
    return zip;
}

TEST_F(ModelFile, WhatALoadReadsOfAFileIsBoundedTogether)
{
    StgFile container;
    for (const char* entry : {"Model", "X1", "X2"})
        container.setElement(entry, "little");
    ASSERT_EQ(container.save(file), Result::Ok);
    const auto claiming = folder.write("claim.Yxmod", claimingAllButTheFirstUnpackTo(*readFile(file), 200'000'000));

    std::string contents;
    // While this object lives, loads from the file are added up and their names noted. Without it,
    // each entry would be measured by itself, and 200 MB pass.
    const StgReadScope reading(claiming);
    // Within the bound, the missing bytes are damage; beyond it, together with the first, nothing is unpacked.
    EXPECT_EQ(StgFile::loadElement(claiming, "X1", contents), Result::StreamError);
    // 200 and 200 make 400 MB, beyond the 256 MB that a file this small may unpack to.
    EXPECT_EQ(StgFile::loadElement(claiming, "X2", contents), Result::OutOfRange);
    EXPECT_THAT(StgFile::takeFailure(), testing::HasSubstr("What is read of the file unpacks from " +
                                                           std::to_string(std::filesystem::file_size(claiming)) +
                                                           " bytes to 400 MB, more than is read"));
    // The refused entry counts as read too: the names tell what was asked for, not what succeeded.
    EXPECT_EQ(reading.read(), (std::set<String>{"X1", "X2"}));
}

TEST_F(ModelFile, WhatNothingReadsStaysPackedAndEverySaveKeepsItAsItWas)
{
    buildSample();
    ASSERT_EQ(storage.save(file), Result::Ok);
    StgFile container;
    ASSERT_EQ(container.load(file), Result::Ok);
    std::string noise(100'000, 0);
    std::ranges::generate(noise, std::minstd_rand());
    container.setElement("Notes of another program", noise);
    container.setElement("Claims more than it has", "little");
    ASSERT_EQ(container.save(file), Result::Ok);
    // Were it unpacked, its bytes would be too few for what it claims.
    const std::string zip = *readFile(file);
    // The first record of the directory. A name starts at offset 46 of it, and the assertion makes
    // sure that it belongs to the entry whose local header opens the file, or the fixed offset 22
    // below would hit another one.
    const size_t listed = zip.find("PK\1\2");
    ASSERT_EQ(zip.substr(listed + 46, 23), "Claims more than it has");
    std::string claiming = zip;
    // The entry has six bytes but now claims 1000, so it can be copied as it is but not unpacked.
    const uint32_t claim = 1000;
    for (const size_t field : {size_t(22), listed + 24})
        std::memcpy(&claiming[field], &claim, sizeof claim);
    folder.write("a.Yxmod", claiming);

    std::filesystem::path previous = file;
    // Three saves in a row: to a new file, onto the very file that was just loaded, and to another
    // new one. Each round loads what the round before has saved.
    for (const char* next : {"b.Yxmod", "b.Yxmod", "c.Yxmod"}) {
        startAfresh();
        ASSERT_EQ(storage.load(previous), Result::Ok) << storage.getMessage();
        ASSERT_EQ(storage.save(folder / next), Result::Ok) << storage.getMessage();
        std::string notes;
        ASSERT_EQ(StgFile::loadElement(folder / next, "Notes of another program", notes), Result::Ok) << next;
        EXPECT_EQ(notes, noise) << next;
        EXPECT_THAT(StgFile::elementNames(folder / next), testing::Contains(String("Claims more than it has")));
        // The false claim has survived as well; a save that repaired or dropped the entry would
        // change this result.
        EXPECT_EQ(StgFile::loadElement(folder / next, "Claims more than it has", notes), Result::StreamError);
        previous = folder / next;
    }
}

/// How an entry is packed in a zip file: its method, checksum and packed bytes.
struct Packed {
    // Stays at -1 when the entry is missing or cannot be read in full. Two such results compare
    // equal, so a test has to look at the method as well.
    int32_t method = -1;
    uint32_t checksum = 0;
    std::string bytes;
    bool operator==(const Packed&) const = default;
};

Packed packedEntry(const std::filesystem::path& file, const char* name)
{
    Packed packed;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, nullptr);
    zip_stat_t entry;
    const zip_int64_t index = archive ? zip_name_locate(archive, name, 0) : -1;
    if (index >= 0 && zip_stat_index(archive, zip_uint64_t(index), 0, &entry) == 0) {
        packed.method = entry.comp_method;
        packed.checksum = entry.crc;
        packed.bytes.resize(entry.comp_size);
        // With this flag libzip hands out the bytes as they are packed, without unpacking them or
        // comparing the checksum.
        zip_file_t* stream = zip_fopen_index(archive, zip_uint64_t(index), ZIP_FL_COMPRESSED);
        if (!stream || zip_fread(stream, packed.bytes.data(), entry.comp_size) != zip_int64_t(entry.comp_size))
            packed.method = -1;
        if (stream)
            zip_fclose(stream);
    }
    // The archive was opened for reading, so it is discarded and not closed with a write.
    if (archive)
        zip_discard(archive);
    return packed;
}

/// Adds an entry to a zip file as another program would, packed by `method`.
void addEntry(const std::filesystem::path& file, const char* name, const std::string& contents, int32_t method)
{
    // A failed assertion in here returns from this function alone; the test that called it goes
    // on.
    zip_t* archive = zip_open(file.c_str(), 0, nullptr);
    ASSERT_TRUE(archive);
    // The source refers to `contents` without copying it. The string has to last until zip_close,
    // which does the packing and writing.
    zip_source_t* source = zip_source_buffer(archive, contents.data(), contents.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name, source, 0);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_set_file_compression(archive, zip_uint64_t(index), method, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
}

TEST_F(ModelFile, AnEntryThatNothingReadsIsSavedAsItWasPackedEvenWhenDamaged)
{
    buildSample();
    ASSERT_EQ(storage.save(file), Result::Ok);
    std::string photo(100'000, 0), notes;
    std::ranges::generate(photo, std::minstd_rand());
    // Text that repeats itself and packs well, beside random bytes that are stored: both ways of
    // packing are covered.
    for (int i = 0; i < 5000; ++i)
        notes += "note " + std::to_string(i) + "\n";
    addEntry(file, "Photo.jpg", photo, ZIP_CM_STORE);
    addEntry(file, "Notes", notes, ZIP_CM_DEFLATE);
    // One byte flipped in the middle of what each entry packs to.
    std::string damaged = *readFile(file);
    for (const char* name : {"Photo.jpg", "Notes"}) {
        const std::string bytes = packedEntry(file, name).bytes;
        // Finds the packed bytes in the raw file, so the flip hits data and no header. The
        // checksum stays as it was and no longer fits.
        const size_t at = damaged.find(bytes);
        ASSERT_NE(at, std::string::npos);
        damaged[at + bytes.size() / 2] ^= 0x10;
    }
    folder.write("damaged.Yxmod", damaged);

    for (const std::filesystem::path& source : {file, folder / "damaged.Yxmod"}) {
        startAfresh();
        ASSERT_EQ(storage.load(source), Result::Ok) << storage.getMessage();
        const auto saved = folder / "saved.Yxmod";
        ASSERT_EQ(storage.save(saved), Result::Ok) << storage.getMessage();
        for (const char* name : {"Photo.jpg", "Notes"}) {
            const Packed packed = packedEntry(source, name);
            // Rules out that both sides are equal merely because neither could be read.
            EXPECT_THAT(packed.method, testing::AnyOf(ZIP_CM_STORE, ZIP_CM_DEFLATE));
            EXPECT_TRUE(packedEntry(saved, name) == packed) << source << " " << name;
            // The damage is still found where the entry is read.
            std::string contents;
            const Result read = StgFile::loadElement(saved, name, contents);
            // The save has carried the damage along, and reading the entry still reports it.
            EXPECT_EQ(read, source == file ? Result::Ok : Result::StreamError) << source << " " << name;
        }
    }
}

TEST_F(ModelFile, AnEntryThatNothingReadsIsKeptWhateverBecomesOfItsFile)
{
    buildSample();
    ASSERT_EQ(storage.save(file), Result::Ok);
    std::string notes(50'000, 0);
    std::ranges::generate(notes, std::minstd_rand());
    addEntry(file, "Notes", notes, ZIP_CM_DEFLATE);
    const std::string original = *readFile(file);
    const auto other = folder / "other.Yxmod";
    // Opened with in and out, the stream neither empties nor replaces the file: the bytes change
    // under whoever still has it open.
    const auto writeInPlace = [&](const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out)
            .write(bytes.data(), std::streamsize(bytes.size()));
    };

    // What may happen to the file between load and save. The last two write through the same file
    // at the same length, one with equal and one with other bytes, so a look at name or size would
    // not tell them from an untouched file.
    const std::map<std::string, std::function<void()>> changes = {
        {"removed", [&] { std::filesystem::remove(file); }},
        {"replaced", [&] { std::filesystem::rename(other, file); }},
        {"touched",
         [&] {
             std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
         }},
        {"copied onto", [&] { writeInPlace(original); }},
        {"written over", [&] { writeInPlace(std::string(original.size(), 'x')); }},
    };
    for (const auto& [change, make] : changes) {
        folder.write(file.filename(), original);
        folder.write(other.filename(), "another file");
        startAfresh();
        ASSERT_EQ(storage.load(file), Result::Ok) << storage.getMessage();
        // Runs the change from the table, after the load and before the first save.
        make();
        // Saved twice, as after a retry.
        for (const char* name : {"saved.Yxmod", "saved again.Yxmod"}) {
            // A second save finds the entry again, so the first must not have used up what the
            // model keeps.
            ASSERT_EQ(storage.save(folder / name), Result::Ok) << change << ": " << storage.getMessage();
            std::string contents;
            ASSERT_EQ(StgFile::loadElement(folder / name, "Notes", contents), Result::Ok) << change;
            EXPECT_EQ(contents, notes) << change;
        }
    }
}

/// An entry as another program may have packed it, with its name's bytes, flags, method and checksum as they stand.
struct RawEntry {
    std::string name, packed;
    uint16_t flags = 0, method = 0;
    uint32_t checksum = 0, size = 0;

    // Fills in a true checksum and size for contents that are not packed. Entries made without it
    // can state a method, flags or sizes that their bytes do not bear out.
    static RawEntry stored(std::string name, std::string contents)
    {
        // Checksum and size are computed before the contents are moved away in the return.
        const auto checksum =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(contents.data()), uInt(contents.size())));
        const auto size = uint32_t(contents.size());
        return {std::move(name), std::move(contents), 0, ZIP_CM_STORE, checksum, size};
    }

    /// Its local header and packed bytes, which a copy of it repeats as they are.
    std::string local() const { return record(0x04034b50, 0) + packed; }
    // Writes either kind of header, since they share most fields in the same order. The
    // directory's record adds a version in front and attributes and offset at the end: 46 bytes
    // before the name against 30.
    std::string record(uint32_t signature, uint32_t offset) const
    {
        std::string bytes;
        // Zip numbers have their lowest byte first: 0x0102 in two bytes becomes 02 01.
        const auto put = [&](uint64_t value, int size) {
            for (int i = 0; i < size; ++i, value >>= 8)
                bytes.push_back(char(value & 0xff));
        };
        const bool listed = signature == 0x02014b50;
        put(signature, 4);
        if (listed)
            put(20, 2);
        // 0x21 is the first date the format can express, the first of January 1980: month 1
        // shifted by five bits, plus day 1.
        put(20, 2), put(flags, 2), put(method, 2), put(0, 2), put(0x21, 2), put(checksum, 4);
        put(packed.size(), 4), put(size, 4), put(name.size(), 2), put(0, 2);
        if (listed)
            put(0, 2), put(0, 2), put(0, 2), put(0, 4), put(offset, 4);
        return bytes + name;
    }
};

std::string zipOf(const std::vector<RawEntry>& entries)
{
    std::string zip, directory;
    for (const RawEntry& entry : entries) {
        // The offset is the length of the zip so far, so the directory record has to be made
        // before the entry is appended; the first entry gets 0.
        directory += entry.record(0x02014b50, uint32_t(zip.size()));
        zip += entry.local();
    }
    std::string tail;
    const auto put = [&](uint64_t value, int size) {
        for (int i = 0; i < size; ++i, value >>= 8)
            tail.push_back(char(value & 0xff));
    };
    put(0x06054b50, 4), put(0, 4), put(entries.size(), 2), put(entries.size(), 2);
    // The directory starts right behind the last entry, so the length of the entries is also its
    // offset. The last two bytes say that no comment follows.
    put(directory.size(), 4), put(zip.size(), 4), put(0, 2);
    return zip + directory + tail;
}

TEST_F(ModelFile, AnEntryThatNothingReadsIsKeptByteForByteWhateverItsNameMethodOrFlags)
{
    const RawEntry model =
        RawEntry::stored("Model", "Yxmod \"Model tree\" 1 Version 1 0 0 Start { Layers 0 Root { } } End");
    const std::vector<RawEntry> others = {
        // As older tools write a name: in CP437, without the flag of UTF-8.
        RawEntry::stored("extra/\x9a"
                         "bersicht",
                         "Inhalt"),
        RawEntry::stored(std::string("a\0b", 3), "a name with a NUL byte"),
        {"locked.txt", "twelve bytes and then what they hide", 0x1, ZIP_CM_DEFLATE, 0x12345678, 40},
        {"packed by bzip2", "BZh91AY&SY and so on", 0, ZIP_CM_BZIP2, 0x9abcdef0, 100},
        {"packed by LZMA", "\x09\x14\x05\x00 and so on", 0x2, ZIP_CM_LZMA, 0x0fedcba9, 100},
    };
    // The model among them.
    std::vector<RawEntry> entries(others.begin(), others.begin() + 2);
    entries.push_back(model);
    // Two entries come before the model and three after it, so keeping the others must not depend
    // on their side of it.
    std::ranges::copy(others.begin() + 2, others.end(), std::back_inserter(entries));
    folder.write(file.filename(), zipOf(entries));

    std::filesystem::path previous = file;
    for (const char* next : {"b.Yxmod", "c.Yxmod"}) {
        startAfresh();
        ASSERT_EQ(storage.load(previous), Result::Ok) << storage.getMessage();
        ASSERT_EQ(storage.save(folder / next), Result::Ok) << storage.getMessage();
        // A local header does not contain its own position, so it can be searched for as one piece
        // with its packed bytes, wherever the save has put it.
        const std::string saved = *readFile(folder / next);
        for (const RawEntry& entry : others)
            EXPECT_NE(saved.find(entry.local()), std::string::npos) << next << ": " << entry.name;
        previous = folder / next;
    }
}

/// The names of a zip file's entries, as their bytes stand, each with the bytes that it is packed to.
std::multimap<std::string, std::string> packedEntries(const std::filesystem::path& file)
{
    std::multimap<std::string, std::string> entries;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, nullptr);
    for (zip_int64_t i = 0; archive && i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t entry;
        // Asks for the name without conversion, since libzip would otherwise turn a name in CP437
        // into UTF-8.
        zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &entry);
        std::string packed(entry.comp_size, '\0');
        zip_file_t* stream = zip_fopen_index(archive, zip_uint64_t(i), ZIP_FL_COMPRESSED);
        if (stream && zip_fread(stream, packed.data(), entry.comp_size) == zip_int64_t(entry.comp_size))
            entries.emplace(entry.name, packed);
        if (stream)
            zip_fclose(stream);
    }
    if (archive)
        zip_discard(archive);
    return entries;
}

TEST_F(ModelFile, WhatNothingReadsOpensAndIsKeptWhateverItsNameOrWhatItClaims)
{
    const RawEntry model =
        RawEntry::stored("Model", "Yxmod \"Model tree\" 1 Version 1 0 0 Start { Layers 0 Root { } } End");
    // The literal is split because b and e are hexadecimal digits and would be taken into the
    // escape before them.
    RawEntry inUtf8 = RawEntry::stored("\xc3\x9c"
                                       "bersicht",
                                       "spelt in UTF-8");
    // The flag that declares a name to be UTF-8.
    inUtf8.flags = 0x800;
    // As 300 MiB of zeros pack, which nobody unpacks: it is only what the entry claims.
    const RawEntry zeros{"Notes", std::string(306'000, '\x01'), 0, ZIP_CM_DEFLATE, 0x12345678, 300u << 20};
    // An entry and the name that it is expected to have after the save.
    struct Kept {
        RawEntry entry;
        std::string savedAs;
    };
    // Names that mean the same text collide even if their bytes differ: 9A in CP437 and C3 9C in
    // UTF-8 are one letter. The first keeps its name, the second gets " 2" behind it.
    const std::map<std::string, std::vector<Kept>> rows = {
        {"one name twice",
         {{RawEntry::stored("Notes", "one"), "Notes"}, {RawEntry::stored("Notes", "two"), "Notes 2"}}},
        {"a name in CP437 beside its UTF-8 spelling",
         {{RawEntry::stored("\x9a"
                            "bersicht",
                            "spelt in CP437"),
           "\x9a"
           "bersicht"},
          {inUtf8, inUtf8.name + " 2"}}},
        {"more than one load unpacks", {{zeros, "Notes"}}},
    };
    for (const auto& [row, kept] : rows) {
        std::vector<RawEntry> entries{model};
        for (const Kept& each : kept)
            entries.push_back(each.entry);
        folder.write(file.filename(), zipOf(entries));
        startAfresh();
        const auto saved = folder / "saved.Yxmod";
        // A row that fails is reported and skipped, so the remaining rows are still tried.
        if (storage.load(file) != Result::Ok || storage.save(saved) != Result::Ok) {
            ADD_FAILURE() << row << ": " << storage.getMessage();
            continue;
        }
        const auto savedEntries = packedEntries(saved);
        for (const Kept& each : kept) {
            const auto [first, last] = savedEntries.equal_range(each.savedAs);
            EXPECT_TRUE(std::distance(first, last) == 1 && first->second == each.entry.packed)
                << row << ": " << each.savedAs;
        }
    }
}

TEST_F(ModelFile, AnEntryThatTheLoadReadsMustBeTheOnlyOneOfItsName)
{
    const RawEntry model =
        RawEntry::stored("Model", "Yxmod \"Model tree\" 1 Version 1 0 0 Start { Layers 0 Root { } } End");
    // Notes occurs once and Model twice. An unread entry may have a double, but here it would be
    // open which model to load.
    folder.write(file.filename(), zipOf({model, RawEntry::stored("Notes", "one"), model}));
    add<Sphere>(*root, "kept");
    const std::string before = describe(root);
    EXPECT_EQ(storage.load(file), Result::WrongFormat);
    EXPECT_THAT(storage.getMessage().utf8(),
                testing::HasSubstr(" cannot be read: two of its entries have the name \"Model\""));
    EXPECT_EQ(describe(root), before);
}

TEST_F(ModelFile, WhatALoadTakesAsideUnreadDoesNotCountAgainstWhatItUnpacks)
{
    StgFile container;
    container.setElement("Model", "little");
    container.setElement("X", "little");
    std::string notes(100'000, 0);
    std::ranges::generate(notes, std::minstd_rand());
    container.setElement("Notes", notes);
    ASSERT_EQ(container.save(file), Result::Ok);
    // X takes what the load unpacks to within 50 kB of the bound, less than the notes are packed to.
    const auto claiming = folder.write("claim.Yxmod", claimingAllButTheFirstUnpackTo(*readFile(file), 255'950'000));

    std::string contents;
    const StgReadScope reading(claiming);
    EXPECT_EQ(StgFile::loadElement(claiming, "X", contents), Result::StreamError);
    std::vector<StgKept> kept;
    EXPECT_EQ(StgFile::takeAside(claiming, reading.read(), kept), Result::Ok) << StgFile::takeFailure();
    // Model and Notes. X was read and is therefore not taken aside.
    ASSERT_EQ(kept.size(), 2u);
}

TEST_F(ModelFile, EntriesOfOneNameFromTwoFilesAreBothKeptUnlessTheyAreTheSame)
{
    ASSERT_EQ(storage.save(file), Result::Ok);
    const std::string empty = *readFile(file);
    // The first and third file have the same contents under the same name, the second has others.
    const std::pair<const char*, const char*> notes[] = {{"a.Yxmod", "of a"}, {"b.Yxmod", "of b"}, {"c.Yxmod", "of a"}};
    startAfresh();
    // The files join a model in use.
    add<Sphere>(*root, "in use");
    for (const auto& [name, contents] : notes) {
        addEntry(folder.write(name, empty), "Notes", contents, ZIP_CM_DEFLATE);
        ASSERT_EQ(storage.load(folder / name), Result::Ok) << storage.getMessage();
    }
    const auto saved = folder / "saved.Yxmod";
    ASSERT_EQ(storage.save(saved), Result::Ok) << storage.getMessage();
    std::string contents;
    // The first file's entry keeps the name, that of the second becomes "Notes 2", and that of the
    // third equals the first and is not added again.
    EXPECT_EQ(StgFile::loadElement(saved, "Notes", contents), Result::Ok);
    EXPECT_EQ(contents, "of a");
    EXPECT_EQ(StgFile::loadElement(saved, "Notes 2", contents), Result::Ok);
    EXPECT_EQ(contents, "of b");
    EXPECT_THAT(StgFile::elementNames(saved), testing::Not(testing::Contains(String("Notes 3"))));
}

TEST_F(ModelFile, ModelFilesOpenedTogetherHoldNoDescriptorOfTheirOwn)
{
    ASSERT_EQ(storage.save(file), Result::Ok);
    const std::string empty = *readFile(file);
    rlimit usual;
    getrlimit(RLIMIT_NOFILE, &usual);
    const auto open = std::ranges::distance(std::filesystem::directory_iterator("/proc/self/fd"));
    // Leaves room for about twenty more descriptors while a hundred files are loaded; one held
    // open for each would run out long before the end.
    const rlimit tight{rlim_t(open + 20), usual.rlim_max};
    setrlimit(RLIMIT_NOFILE, &tight);
    startAfresh();
    add<Sphere>(*root, "in use");
    for (int i = 0; i < 100; ++i) {
        const auto name = "m" + std::to_string(i) + ".Yxmod";
        addEntry(folder.write(name, empty), ("Notes " + std::to_string(i)).c_str(), "notes", ZIP_CM_DEFLATE);
        ASSERT_EQ(storage.load(folder / name), Result::Ok) << i << ": " << storage.getMessage();
    }
    EXPECT_EQ(storage.save(folder / "all.Yxmod"), Result::Ok) << storage.getMessage();
    setrlimit(RLIMIT_NOFILE, &usual);
    // The model's own two entries, and the hundred kept.
    EXPECT_EQ(StgFile::elementNames(folder / "all.Yxmod").size(), 102u);
}

/// A paint whose attributes hold these values, and `other` in place of each default.
SmartPtr<Paint> paintWith(int number, const String& text, const std::vector<double>& list, bool other = false)
{
    const auto paint = make<Paint>();
    // With `other` set, 0 becomes 7, an empty text "y" and an empty list {1.0}. A value that the
    // file leaves out then shows up unless reading resets it to its default.
    paint->addAttribute("number", make<Attr<int>>(other && number == 0 ? 7 : number));
    paint->addAttribute("text", make<Attr<String>>(other && text.isEmpty() ? "y" : text));
    paint->addAttribute("list", make<Attr<std::vector<double>>>(other && list.empty() ? std::vector{1.0} : list));
    paint->addAttribute("flag", make<Attr<bool>>(other));
    return paint;
}

TEST(AttributeValues, ADefaultIsLeftOutUnlessAskedForAndABareValueReadsBack)
{
    // The number of Value keys tells what was written. Only the text "x" is no default, hence 1;
    // with defaults written, the three other attributes and the name make 5; bare values have no
    // key at all.
    const struct {
        WriteContextBase::Format format;
        bool defaults;
        size_t valueKeys;
    } cases[] = {{WriteContextBase::KeyedValues, false, 1},
                 {WriteContextBase::KeyedValues, true, 5}, // The paint's empty name too.
                 {WriteContextBase::BareValues, false, 0}};
    const auto written = paintWith(0, "x", {});
    for (const auto& [format, defaults, valueKeys] : cases) {
        WriteContextBase writing;
        writing.setFormat(format);
        writing.setWriteDefaultValues(defaults);
        ModelOutFormat out(writing);
        ASSERT_EQ(written->writeTo(out), Result::Ok);
        // A view, presumably into the writer's buffer, so `out` has to live as long as the text is
        // read.
        std::string_view text = out.text();
        size_t keys = 0;
        for (size_t at = text.find("Value"); at != text.npos; at = text.find("Value", at + 1))
            ++keys;
        EXPECT_EQ(keys, valueKeys) << text;

        // What was there before, the defaults included, gives way to what was written.
        ReadContextBase reading;
        ModelInFormat in(text, reading);
        const auto read = paintWith(0, "", {}, true);
        EXPECT_EQ(read->readFrom(in), Result::Ok) << text;
        EXPECT_EQ(describe(read), describe(written)) << text;
    }
}

TEST(AttributeValues, BareValuesOfEveryKindReadBack)
{
    // A negative number, a text with quotes and a brace, and a list of two: without a key in
    // front, each value has to show by itself where it ends.
    const auto written = paintWith(-3, "a \"b\" {", {0.5, -2});
    WriteContextBase writing;
    writing.setFormat(WriteContextBase::BareValues);
    ModelOutFormat out(writing);
    ASSERT_EQ(written->writeTo(out), Result::Ok);
    ReadContextBase reading;
    ModelInFormat in(out.text(), reading);
    // The flag starts as true here and false in what was written, so it too has to be set back.
    const auto read = paintWith(0, "", {}, true);
    EXPECT_EQ(read->readFrom(in), Result::Ok);
    EXPECT_EQ(describe(read), describe(written)) << out.text();
}

TEST_F(ModelFile, WhatIsUnknownIsSkippedWithAWarning)
{
    // Each record is wrong in one way: an unknown class, a class that is no Object, one that is no
    // attribute, an unknown keyword whose block has a brace in quotes, a field of the wrong class,
    // and a pool field that leads nowhere. None may stop the load.
    const std::pair<std::string, Result> cases[] = {
        {R"(Object "Teapot" { Object "Sphere" { } })", Result::UnknownClass},
        {R"(Object "Paint" { })", Result::UnknownClass},
        {R"(Attr "x" "Sphere" { Value 1 })", Result::UnknownClass},
        {R"(Novelty 1 { "}" })", Result::UnknownKeyword},
        {R"(Object "Painted" { Field "front" 0 "Painted" { SharedField "back" 0 } })", Result::NoUsableData},
        {R"(Object "Painted" { PoolField "front" 3 1 })", Result::NoUsableData}};
    for (const auto& [records, expected] : cases) {
        startAfresh();
        // The pipe behind each record shows that reading resumes at the right place; a block left
        // too early or too late would lose it.
        EXPECT_EQ(loadTree(records +
                           R"( Object "Pipe" { Attr "radius" "IntAttr" { Value 3 } Attr "Length" "DoubleAttr" { } })"),
                  expected)
            << records;
        // The sphere inside the unknown object is skipped together with it.
        EXPECT_TRUE(root->collect<Sphere>().empty());
        const auto pipes = root->collect<Pipe>();
        ASSERT_EQ(pipes.size(), 1u);
        // The file spells the name in lower case, and the value still reaches the pipe's own
        // radius.
        EXPECT_EQ(pipes[0]->get(Pipe::Radius), 3);
        EXPECT_EQ(pipes[0]->get(Pipe::Length), 0);
    }
}

TEST_F(ModelFile, AModelInUseGainsTheObjectsAtTheirPlacesAndOnTheirLayers)
{
    buildSample();
    // The position in the world, which must survive the change of the root's transformation
    // further down.
    const Point place = root->calcTrafoTo(nullptr).getTranslation();
    ASSERT_EQ(storage.save(file), Result::Ok);
    ASSERT_EQ(storage.load(file), Result::Ok);
    EXPECT_EQ(root->getNumChildren(), 1u) << "one folder of models";
    // The file meets the model it came from. Its folder joins the one already there, while the
    // sphere in it is added a second time.
    EXPECT_EQ(root->collect<Sphere>().size(), 2u);

    startAfresh();
    root->setDTrafoOut(Mat4d<double>::translation({5, 0, 0}));
    // Takes the first custom layer number, the one that Targets has in the file. The sphere's
    // layer must be renumbered, or it would end up among the pipes.
    add<Pipe>(*root, "pipe")->setLayer(model->getLayerManager().addLayer("Pipes"));
    ASSERT_EQ(storage.load(file), Result::Ok);
    const auto sphere = root->collect<Sphere>().at(0);
    // The way through a root with another origin costs some rounding at coordinates in the
    // millions, so the places need not be equal to the last bit.
    EXPECT_LT((sphere->calcTrafoTo(nullptr).getTranslation() - place).length(), 1e-8);
    EXPECT_EQ(sphere->getLayer(), LayerManager::FirstCustomId + 1);
    EXPECT_TRUE(model->isModified());
}

TEST_F(ModelFile, ChildrenJoinTheModelAndItsSpecialFoldersInTheirOrder)
{
    const auto models = add<Transform>(*root, "Models");
    add<Transform>(*models, "a");
    // Builds the text of one object record, with the records of its children nested in it.
    const auto named = [](const char* className, const std::string& name, const std::string& children = "") {
        return std::string("Object \"") + className + "\" { Attr \"Name\" \"StringAttr\" { Value \"" + name + "\" } " +
               children + "} ";
    };
    // Collects the messages that an object sends, in their order.
    struct Counter : Observer {
        ExecReturn changedNotify(const Notification& change) override
        {
            words.push_back(AttrStrings::token(static_cast<Attr<String>*>(change.attribute)->get()));
            return ExecReturn::Done;
        }
        std::vector<Message> words;
    };
    const auto ofRoot = make<Counter>(), ofModels = make<Counter>();
    // The observers are attached before the load, so they hear everything it does to these two
    // objects.
    root->attr(Object::MessageAttr).addObserver(ofRoot);
    models->attr(Object::MessageAttr).addObserver(ofModels);

    ASSERT_EQ(loadTree(named("Transform", "x") +
                       named("Transform", "Models", named("Sphere", "b") + named("Sphere", "c")) +
                       named("Sphere", "y")),
              Result::Ok);
    const auto names = [](const Object& parent) {
        std::vector<String> found;
        for (const auto& child : parent.getChildren())
            found.push_back(child->getName());
        return found;
    };
    // The Models folder of the file does not become a second child: its children go behind "a",
    // while x and y follow the folder that was there.
    EXPECT_THAT(names(*root), testing::ElementsAre("Models", "x", "y"));
    EXPECT_THAT(names(*models), testing::ElementsAre("a", "b", "c"));
    // Two children arrive in each place but are announced once, so observers do not run again for
    // each child.
    EXPECT_THAT(ofRoot->words, testing::ElementsAre(Message::ChildrenAdded));
    EXPECT_THAT(ofModels->words, testing::ElementsAre(Message::ChildrenAdded));
}

// Before each attribute was looked up in a list and each child detached from the front of one, this took 20 s.
TEST_F(ModelFile, TenThousandAttributesOrChildrenLoadInTheirOrder)
{
    constexpr int Count = 10'000;
    // One pipe with ten thousand attributes, followed by ten thousand pipes with a name each.
    std::string attributes = R"(Object "Pipe" { )", children;
    for (int i = 0; i < Count; ++i) {
        const std::string number = std::to_string(i);
        attributes += "Attr \"Custom " + number + "\" \"IntAttr\" { Value " + number + " } ";
        children += "Object \"Pipe\" { Attr \"Name\" \"StringAttr\" { Value \"" + number + "\" } } ";
    }
    ASSERT_EQ(loadTree(attributes + "} " + children), Result::Ok);

    ASSERT_EQ(root->getNumChildren(), Count + 1u);
    const auto pipe = root->getChild(0);
    const auto list = pipe->getAttributeList();
    // The pipe's own attributes come first and the custom ones behind them, so counting back by
    // Count from the end gives the first custom one.
    ASSERT_EQ(list.size(), make<Pipe>()->getAttributeList().size() + Count);
    EXPECT_EQ(list.end()[-Count]->getName(), "Custom 0");
    EXPECT_EQ(list.back()->getName(), "Custom 9999");
    // Looking up a name does not depend on upper or lower case.
    EXPECT_EQ(pipe->findAttribute<int>("CUSTOM 5432")->get(), 5432);
    // Child 0 is the pipe with the attributes, so the named ones are shifted by one: child 1 is
    // "0" and child 10,000 is "9999".
    EXPECT_EQ(root->getChild(1)->getName(), "0");
    EXPECT_EQ(root->getChild(Count)->getName(), "9999");
}

} // namespace
} // namespace Yx
