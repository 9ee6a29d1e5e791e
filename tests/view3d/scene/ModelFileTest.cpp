/*
 * Saves models to a container file, loads them into fresh models and compares what comes back,
 * often by the red value of each texture. Many tests change the saved file in between: text inside
 * an entry, an entry cut short, or fields of the zip headers. They then check the result of the
 * load, its message, the model afterwards, or that what could not be read is still there after the
 * next save. The last tests work on the pool of shared elements directly: its text form, its
 * indices and the reuse of its slots.
 */
#include "storage/Files.h"
#include "storage/ZipExtStream.h"
#include "support/Pictures.h"
#include "support/TempFolder.h"
#include "support/ViewFixture.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/scene/ModelFileHooks.h"
#include "view3d/scene/_3DataPool.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Models.h"

#include <gmock/gmock.h>

#include <cstring>

namespace Yx3d {
namespace {

using testing::ElementsAre;
using Kind = _3DataPool::TypeOfElement;

// A test usually adds textured nodes, saves, spoils the file with a helper, calls startEmptyModel
// and loads. The nodes keep their order in the tree, so reds() lists them in the order they were
// added.
class ModelFile : public ModelTest {
protected:
    /// A node whose texture has that much red.
    SmartPtr<_3Object> addTextured(uint8_t red, const String& textureName = {})
    {
        const auto image = plainImage({red, 0, 0, 255});
        const auto appearance = _3Appearance::withColor({0, 1, 0});
        appearance->setTexture(textureOf(*image));
        _3Models::context()->addTexture(textureName, appearance->getTexture(), image);
        const auto container = make<_3GeoContainer>();
        container->setAppearance(appearance);
        const auto node = make<_3Object>();
        node->setData(container);
        return add(node);
    }

    static _3Appearance& appearanceOf(const _3Object& node)
    {
        // For nodes built as addTextured builds them: the data must be a _3GeoContainer with an
        // appearance.
        return *dynamicCast<_3GeoContainer>(node.data())->getAppearance();
    }

    std::vector<int> reds() const
    {
        // A texture whose pixels are not in memory counts as -1.
        std::vector<int> found;
        for (const auto& node : model->collect<_3Object>())
            found.push_back(firstRedOf(*appearanceOf(*node).getTexture()));
        return found;
    }

    void startEmptyModel()
    {
        // Lets pending work finish before the old context is removed. Both members then name the
        // new model, which the next load fills.
        Yx::SyncAll();
        Yx::Models::the()->rmContext(context->getId());
        context = Yx::Models::the()->newContext();
        context->makeCurrent();
        model = context->root();
    }

    Result save() const { return Yx::ModelStorage().save(file); }
    Result load() const { return Yx::ModelStorage().load(file); }

    void replaceInEntry(const String& entry, std::string_view old, std::string_view replacement) const
    {
        Yx::StgFile container;
        ASSERT_EQ(container.load(file), Result::Ok);
        std::string text = *container.findElement(entry);
        // Changes the last occurrence. If `old` is not in the entry, replace throws, so a test
        // cannot go on with a file that was never spoiled.
        container.setElement(entry, text.replace(text.rfind(old), old.size(), replacement));
        ASSERT_EQ(container.save(file), Result::Ok);
    }

    /// Cuts the entry short before the last `marker` in it, as a write that stopped there would leave it.
    void cutEntryAt(const String& entry, std::string_view marker) const
    {
        Yx::StgFile container;
        ASSERT_EQ(container.load(file), Result::Ok);
        const std::string text = *container.findElement(entry);
        // The marker goes too. It has to occur in the entry: with npos, substr would keep the
        // whole text.
        container.setElement(entry, text.substr(0, text.rfind(marker)));
        ASSERT_EQ(container.save(file), Result::Ok);
    }

    /// What a model file holds: its entries by name, unpacked. Two saves of one model give the same, though the
    /// zip's times of a save a tick later do not.
    static std::map<String, std::string> entriesOf(const std::filesystem::path& saved)
    {
        Yx::StgFile container;
        EXPECT_EQ(container.load(saved), Result::Ok);
        return container.getElements();
    }

    // Declared before file, whose initial value is built from it.
    Yx::TempFolder folder;
    const std::filesystem::path file = folder / "site.Yxmod";
};

TEST_F(ModelFile, EachTextureComesBackWithItsOwnPixelsWhateverItsName)
{
    addTextured(10);
    addTextured(20);
    // The tree itself is stored as an entry named Model, which a texture of that name must not
    // disturb.
    addTextured(30, "Model");
    appearanceOf(*addTextured(40, "Model")).getTexture()->setTextureFunction(_3Texture::MODULATE_WITH_MATERIAL);
    ASSERT_EQ(save(), Result::Ok);

    startEmptyModel();
    ASSERT_EQ(load(), Result::Ok);
    EXPECT_THAT(reds(), ElementsAre(10, 20, 30, 40));
    const _3Appearance& last = appearanceOf(*model->collect<_3Object>().back());
    EXPECT_EQ(last.getMaterial()->getDiffuseColor(), Vec3f(0, 1, 0));
    EXPECT_EQ(last.getTexture()->getTextureSettings(0)->getRGBFunction().op, TextureSettings::MODULATE);
    EXPECT_TRUE(_3Models::context()->findTextureDescriptor(last.getTexture()));
}

TEST_F(ModelFile, TexturesThatNothingUsesAreLeftOut)
{
    addTextured(10, "Kept");
    model->rmChild(addTextured(20, "Dropped"));
    // The removal has to be done with before saving, or the texture might still count as used.
    Yx::SyncAll();
    ASSERT_EQ(save(), Result::Ok);

    Yx::StgFile container;
    ASSERT_EQ(container.load(file), Result::Ok);
    EXPECT_TRUE(container.findElement("Textures/Kept"));
    EXPECT_FALSE(container.findElement("Textures/Dropped"));
    EXPECT_EQ(_3Models::context()->getTextureDescriptors()->getNumChildren(), 1u);
}

TEST_F(ModelFile, TexturesThatWereNeverLoadedOrWhoseNamesClashSurviveTheNextSave)
{
    addTextured(10, "Wall");
    addTextured(20, "Floor");
    ASSERT_EQ(save(), Result::Ok);

    startEmptyModel();
    addTextured(30, "Wall");
    // With false the textures stay in the file, so the third one has no pixels and reads -1. The
    // second is read all the same, as its name is taken by the model's own Wall.
    ASSERT_EQ(Yx::ModelStorage(false).load(file), Result::Ok);
    EXPECT_THAT(reds(), ElementsAre(30, 10, -1));
    // Overwrites the very file that still holds the unread Floor, whose pixels must be carried
    // over.
    ASSERT_EQ(save(), Result::Ok);

    startEmptyModel();
    ASSERT_EQ(load(), Result::Ok);
    EXPECT_THAT(reds(), ElementsAre(30, 10, 20));
}

TEST_F(ModelFile, AnEntryThatNothingReadsIsRenamedWhereTheSaveWritesOneOfItsName)
{
    // Another program's entries bear the names of textures that the model writes, the second that of a renamed one.
    ASSERT_EQ(save(), Result::Ok);
    Yx::StgFile container;
    ASSERT_EQ(container.load(file), Result::Ok);
    container.setElement("Textures/Wall", "notes of another program");
    container.setElement("Textures/Wall 2", "more notes");
    ASSERT_EQ(container.save(file), Result::Ok);

    // Either way round the texture is written as Wall. The foreign entry of that name cannot
    // become Wall 2, which is taken, and moves on to Wall 3.
    for (const bool fileFirst : {true, false}) {
        SCOPED_TRACE(fileFirst ? "the file, then the texture" : "the texture, then the file");
        startEmptyModel();
        if (!fileFirst)
            addTextured(10, "Wall");
        ASSERT_EQ(load(), Result::Ok);
        if (fileFirst)
            addTextured(10, "Wall");
        const auto saved = folder / "saved.Yxmod";
        // The second save finds the names that the first gave.
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(Yx::ModelStorage().save(saved), Result::Ok);
            auto entries = entriesOf(saved);
            EXPECT_EQ(entries["Textures/Wall 2"], "more notes");
            EXPECT_EQ(entries["Textures/Wall 3"], "notes of another program");
            // Renaming must settle: a second save that moved the entry again would make this one.
            EXPECT_FALSE(entries.contains("Textures/Wall 4"));
        }
        startEmptyModel();
        ASSERT_EQ(Yx::ModelStorage().load(saved), Result::Ok);
        EXPECT_THAT(reds(), ElementsAre(10));
    }
}

TEST_F(ModelFile, ATextureLeftInTheFileGoesWithItsLastUserAndIsNoEntryToKeep)
{
    addTextured(10, "Wall");
    addTextured(20, "Floor");
    ASSERT_EQ(save(), Result::Ok);

    startEmptyModel();
    ASSERT_EQ(Yx::ModelStorage(false).load(file), Result::Ok);
    // The last node wears Floor, whose pixels were never read. With its user gone the entry must
    // go too, not be kept like another program's.
    model->rmChild(model->collect<_3Object>().back());
    Yx::SyncAll();
    ASSERT_EQ(save(), Result::Ok);
    const auto entries = Yx::StgFile::elementNames(file);
    EXPECT_THAT(entries, testing::Contains(String("Textures/Wall")));
    EXPECT_THAT(entries, testing::Not(testing::Contains(String("Textures/Floor"))));
}

/// The file with a field of `entry`'s own header, at `localAt`, and of its record in the directory, at `centralAt`,
/// set to `value`.
template <class T>
std::string withHeaderField(std::string zip, std::string_view entry, size_t localAt, size_t centralAt, T value)
{
    // Where a record's signature, the field to change, the length of the name and the name itself
    // lie, counted from the record's start.
    struct Header {
        const char* mark;
        size_t field, nameLength, name;
    };
    // A zip states these values twice, ahead of the packed data and in the directory at its end.
    // Both are changed, so it does not matter which one a reader goes by.
    for (const auto& [mark, fieldAt, lengthAt, nameAt] :
         {Header{"PK\3\4", localAt, 26, 30}, Header{"PK\1\2", centralAt, 28, 46}}) {
        for (size_t at = zip.find(mark); at != std::string::npos; at = zip.find(mark, at + 1)) {
            uint16_t length = 0;
            // Copied bytewise, as the field may lie at an odd address. Zip numbers are
            // little-endian, so this needs a host that is too.
            std::memcpy(&length, &zip[at + lengthAt], sizeof length);
            // The name decides, so records of other entries stay as they are. T sets how many
            // bytes are written: 4 for a size, 2 for flags or a method.
            if (zip.compare(at + nameAt, length, entry) == 0)
                std::memcpy(&zip[at + fieldAt], &value, sizeof value);
        }
    }
    return zip;
}

/// The file with the size that `entry` states it unpacks to set to `size`.
std::string claimingThatUnpacksTo(std::string zip, std::string_view entry, uint32_t size)
{
    return withHeaderField(std::move(zip), entry, 22, 24, size);
}

TEST_F(ModelFile, DamageInAnEntryIsReported)
{
    // The last occurrence of `old` is replaced, so End is the closing mark of the entry's text.
    // What follows it is accepted after the pool and after a picture, but refused after the
    // texture list.
    const struct {
        const char *entry, *old, *replacement;
        Result expected;
    } cases[] = {
        {ModelFileHooks::PoolEntry, "Version 1", "Version 9", Result::NewerFile},
        {ModelFileHooks::TexturesEntry, "Version 1", "Version 9", Result::NewerFile},
        {ModelFileHooks::PoolEntry, ModelFileHooks::PoolHeader, "Other", Result::WrongFormat},
        {ModelFileHooks::PoolEntry, "End", "", Result::StreamError},
        {ModelFileHooks::PoolEntry, "End", "End more", Result::Ok},
        {ModelFileHooks::PoolEntry, "{", "{ Nonsense", Result::UnexpectedKeyword},
        {ModelFileHooks::TexturesEntry, "End", "", Result::StreamError},
        {ModelFileHooks::TexturesEntry, "End", "End more", Result::TrailingData},
        {"Textures/Wall", "PNG", "???", Result::TextureMissing},
        // The picture is read whole, and shown.
        {"Textures/Wall", "End", "End more", Result::Ok},
    };
    for (const auto& [entry, old, replacement, expected] : cases) {
        SCOPED_TRACE(std::string(entry) + ": " + old);
        startEmptyModel();
        addTextured(10, "Wall");
        ASSERT_EQ(save(), Result::Ok);
        replaceInEntry(entry, old, replacement);

        startEmptyModel();
        EXPECT_EQ(load(), expected);
        // Of these failures only the newer version is also noted in the model's own list of
        // exceptions.
        EXPECT_EQ(model->getExceptions().size(), expected == Result::NewerFile ? 1u : 0u);
        // A load must give back its block on the pool even when it fails, as a blocked pool takes
        // no new elements.
        EXPECT_EQ(_3Models::theDataPool()->getBlockAccess(), 0u);
    }
}

// The load goes on without it, and the user hears which texture it is and why.
TEST_F(ModelFile, ATextureThatALoadCannotReadIsNamedWithWhy)
{
    // Returns a step for later: the file is read when the step is run, not when the table is made,
    // as nothing has been saved by then. `change` is copied in, since the parameter is gone when
    // the step runs.
    const auto spoiled = [&](auto change) {
        return [&, change] { folder.write(file.filename(), change(*Yx::readFile(file))); };
    };
    constexpr uint16_t Encrypted = 1, Bzip2 = 12;
    // Byte 33 counts from the start of the picture: the 8 bytes of the PNG signature and the 25 of
    // the header chunk come first. A chunk's checksum covers its type, so renaming IDAT is enough
    // to break it.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { replaceInEntry("Textures/Wall", "PNG", "???"); },
         "its entry \"Textures/Wall\" is no picture in a known format"},
        // Said as a picture chosen for a texture that is none is, not as damage.
        {[&] { replaceInEntry("Textures/Wall", "Texture image", "Some notes"); },
         "its entry \"Textures/Wall\" is no picture in a known format"},
        {[&] { replaceInEntry("Textures/Wall", "End", ""); }, "its entry \"Textures/Wall\" breaks off"},
        // The picture's own bytes: cut short, and a chunk that its checksum no longer fits.
        {[&] { cutEntryAt("Textures/Wall", "IDAT"); }, "its entry \"Textures/Wall\" breaks off within its picture"},
        {[&] { replaceInEntry("Textures/Wall", "IDAT", "IDAX"); },
         "its entry \"Textures/Wall\" is a PNG picture whose chunk \"IDAX\" at byte 33 fails its checksum"},
        {spoiled([](std::string zip) { return withHeaderField(std::move(zip), "Textures/Wall", 6, 8, Encrypted); }),
         "the entry \"Textures/Wall\" is encrypted"},
        {spoiled([](std::string zip) { return withHeaderField(std::move(zip), "Textures/Wall", 8, 10, Bzip2); }),
         "the entry \"Textures/Wall\" is packed by a method that is not read here"},
    };
    for (const auto& [spoil, why] : cases) {
        startEmptyModel();
        addTextured(10, "Wall")->setName("Panel");
        ASSERT_EQ(save(), Result::Ok);
        spoil();
        startEmptyModel();
        Yx::ModelStorage storage;
        testing::internal::CaptureStderr();
        EXPECT_EQ(storage.load(file), Result::TextureMissing) << why;
        // The decoder's own words of what it met stay its own; the sentence says it.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << why;
        // The entry is named once, in the reason, and the object by its name in the tree.
        EXPECT_EQ(storage.getMessage(), file.string() + ": the texture of \"Panel\" cannot be read: " + why + ".");
    }

    // A texture that two objects wear names both.
    startEmptyModel();
    const auto first = addTextured(10, "Wall");
    first->setName("Panel");
    const auto second = make<_3Object>();
    second->setName("Door");
    // Both nodes share one container, and with it one appearance and texture.
    second->setData(first->data());
    add(second);
    ASSERT_EQ(save(), Result::Ok);
    replaceInEntry("Textures/Wall", "PNG", "???");
    startEmptyModel();
    Yx::ModelStorage storage;
    EXPECT_EQ(storage.load(file), Result::TextureMissing);
    EXPECT_EQ(storage.getMessage(), file.string() + ": the texture of \"Panel\" and \"Door\" cannot be read: its entry "
                                                    "\"Textures/Wall\" is no picture in a known format.");
}

TEST_F(ModelFile, ATextureThatALoadCannotReadIsKeptAsItWasByEverySave)
{
    const std::function<void()> spoilers[] = {
        [&] { replaceInEntry("Textures/Wall", "PNG", "???"); },
        // Beyond what one load reads of the file, with the tree and the pool, which are read before it.
        [&] {
            // One byte below 256,000,000 for this entry alone, so what is read before it takes the
            // sum over the bound.
            folder.write(file.filename(), claimingThatUnpacksTo(*Yx::readFile(file), "Textures/Wall", 255'999'999));
        },
    };
    for (const auto& spoil : spoilers) {
        startEmptyModel();
        addTextured(10, "Wall");
        ASSERT_EQ(save(), Result::Ok);
        spoil();
        std::string spoiled;
        // The result is kept along with the bytes, since reading the oversized entry may fail;
        // after each save it must fare the same.
        const Result read = Yx::StgFile::loadElement(file, "Textures/Wall", spoiled);

        startEmptyModel();
        EXPECT_EQ(load(), Result::TextureMissing);
        const std::filesystem::path again = folder / "again.Yxmod";
        // The second save goes to the file that the first one wrote, and must keep the entry just
        // as well.
        for (int save = 0; save < 2; ++save) {
            ASSERT_EQ(Yx::ModelStorage().save(again), Result::Ok);
            std::string kept;
            EXPECT_EQ(Yx::StgFile::loadElement(again, "Textures/Wall", kept), read);
            EXPECT_EQ(kept, spoiled);
        }

        // It is listed still, and as unreadable as it was.
        startEmptyModel();
        EXPECT_EQ(Yx::ModelStorage().load(again), Result::TextureMissing);
        const auto descriptors = _3Models::context()->getTextureDescriptors()->getChildren();
        ASSERT_EQ(descriptors.size(), 1u);
        EXPECT_EQ(descriptors[0]->getName(), "Wall");
    }
}

TEST_F(ModelFile, ATextureThatALoadCannotReadKeepsItsEntryUnderTheNameThatItTakes)
{
    addTextured(10, "Wall");
    ASSERT_EQ(save(), Result::Ok);
    replaceInEntry("Textures/Wall", "PNG", "???");
    std::string spoiled;
    const Result read = Yx::StgFile::loadElement(file, "Textures/Wall", spoiled);

    // The model's own texture keeps the name, and the file's is told apart from it.
    startEmptyModel();
    addTextured(20, "Wall");
    EXPECT_EQ(load(), Result::TextureMissing);
    const std::filesystem::path again = folder / "again.Yxmod";
    ASSERT_EQ(Yx::ModelStorage().save(again), Result::Ok);
    std::string kept;
    EXPECT_EQ(Yx::StgFile::loadElement(again, "Textures/Wall 2", kept), read);
    EXPECT_EQ(kept, spoiled);

    startEmptyModel();
    EXPECT_EQ(Yx::ModelStorage().load(again), Result::TextureMissing);
    EXPECT_THAT(reds(), ElementsAre(20, -1));
    std::vector<String> names;
    for (const auto& descriptor : _3Models::context()->getTextureDescriptors()->getChildren())
        names.push_back(descriptor->getName());
    EXPECT_THAT(names, ElementsAre("Wall", "Wall 2"));
}

TEST_F(ModelFile, AFileThatIsRefusedLeavesTheModelAndItsOwnFileAsTheyWere)
{
    addTextured(20, "Floor");
    ASSERT_EQ(save(), Result::Ok);
    // Only the texture list is spoiled, so the tree and the pool have been read when the load
    // fails, and nothing of them may stay.
    replaceInEntry(ModelFileHooks::TexturesEntry, "End", "End more");

    startEmptyModel();
    addTextured(10, "Wall");
    const std::filesystem::path own = folder / "own.Yxmod";
    ASSERT_EQ(Yx::ModelStorage().save(own), Result::Ok);
    const auto saved = entriesOf(own);

    EXPECT_EQ(load(), Result::TrailingData);
    EXPECT_THAT(reds(), ElementsAre(10));
    const auto descriptors = _3Models::context()->getTextureDescriptors()->getChildren();
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_EQ(descriptors[0]->getName(), "Wall");
    ASSERT_EQ(Yx::ModelStorage().save(own), Result::Ok);
    // Equal entries show that the refused load left nothing behind that a save would write.
    EXPECT_EQ(entriesOf(own), saved);
}

TEST_F(ModelFile, EntriesThatUnpackTooFarTogetherAreRefusedWithTheSizeThatDecides)
{
    addTextured(10, "Wall");
    ASSERT_EQ(save(), Result::Ok);
    // The pool alone is within the bound, but not with the tree that is read before it; the texture list comes after.
    const auto claiming =
        folder.write("claim.Yxmod", claimingThatUnpacksTo(*Yx::readFile(file), ModelFileHooks::PoolEntry, 255'999'999));

    startEmptyModel();
    Yx::ModelStorage storage;
    EXPECT_EQ(storage.load(claiming), Result::OutOfRange);
    EXPECT_THAT(storage.getMessage().utf8(),
                testing::HasSubstr("claim.Yxmod cannot be read: what is read of the file unpacks from "));
    // The number before this is not checked, as it depends on the size of the tree. The bound is
    // 256,000,000, and the pool claims one byte less.
    EXPECT_THAT(storage.getMessage().utf8(), testing::HasSubstr(", more than is read: 256,000,000 bytes here"));
    EXPECT_THAT(reds(), testing::IsEmpty());
}

TEST_F(ModelFile, NodesFindPooledContainersByTheirStoredIds)
{
    add(make<_3Object>());
    ASSERT_EQ(save(), Result::Ok);
    // Fills the empty pool by hand. A PoolField gives an index and then a kind, so the node's 7 0
    // leads to container 7, its 0 1 to appearance 0, and that one's 3 2 to material 3, whose
    // shininess is 12.
    replaceInEntry(ModelFileHooks::PoolEntry, "{", R"({ _3DataPool 1
        Materials { Token 3 "_3Material" { Attr "shininess" "DoubleAttr" { Value 12 } } }
        Appearances { Token 0 "_3Appearance" { PoolField "material" 3 2 } }
        DataContainer { Token 7 "_3GeoContainer" { PoolField "appearance" 0 1 } })");
    replaceInEntry("Model", "NoField \"data\"", "PoolField \"data\" 7 0");

    startEmptyModel();
    ASSERT_EQ(load(), Result::Ok);
    EXPECT_EQ(appearanceOf(*model->collect<_3Object>().at(0)).getMaterial()->getShininess(), 12);
    // After the load the pool is empty again; the nodes hold what they use.
    EXPECT_EQ(_3Models::theDataPool()->getNumElements(), 0u);
}

Result readPool(_3DataPool& pool, std::string_view text)
{
    Yx::ReadContextBase context;
    Yx::ModelInFormat in(text, context);
    return pool.readFrom(in);
}

TEST(DataPool, RefusesElementsThatCannotBeRight)
{
    // In turn: a negative index, a huge one, an unknown class, a class that does not belong in
    // Materials, a wrong keyword and a missing index.
    const std::pair<const char*, Result> cases[] = {
        {R"(Materials { Token -2 "_3Material" { } })", Result::OutOfRange},
        {R"(Materials { Token 2000000000 "_3Material" { } })", Result::OutOfRange},
        {R"(Materials { Token 0 "NoSuchClass" { } })", Result::WrongKind},
        {R"(Materials { Token 0 "_3Geometry" { } })", Result::WrongKind},
        {R"(Materials { Item 0 "_3Material" { } })", Result::UnexpectedKeyword},
        {R"(Materials { Token "_3Material" { } })", Result::StreamError}};
    for (const auto& [text, expected] : cases) {
        const auto pool = make<_3DataPool>();
        EXPECT_EQ(readPool(*pool, text), expected) << text;
        EXPECT_EQ(pool->getNumElements(), 0u);
    }
}

TEST(DataPool, AnImportKeepsItsIndicesAndWhatWasThereBefore)
{
    const auto pool = make<_3DataPool>();
    const auto earlier = make<_3Material>();
    pool->add(earlier);
    // Sets aside what the pool holds, so that the stored indices 0 and 3 can be kept and
    // references to them stay right.
    pool->importBegin();
    EXPECT_EQ(readPool(*pool, R"(Materials { Token 0 "_3Material" { } Token 3 "_3Material" { } })"), Result::Ok);
    pool->importEnd();

    // The kind is known at once, the index only after setupReverseAccess. The earlier material
    // then follows the imported ones: 4 comes after 3.
    EXPECT_EQ(pool->lookupToken(earlier), Vec2i(-1, 2));
    pool->setupReverseAccess();
    EXPECT_EQ(pool->lookupToken(earlier), Vec2i(4, 2));
    EXPECT_EQ(pool->lookupToken(make<Yx::Object>()), Vec2i(-1, -1));
    EXPECT_TRUE(pool->getNode({3, 2}));
    // None of these ids names an element: the gap at 1, the place past the last index 4, a
    // negative index, and kinds outside the range.
    for (const Vec2i id : {Vec2i(1, 2), Vec2i(5, 2), Vec2i(-1, 2), Vec2i(0, -1), Vec2i(0, 6)})
        EXPECT_FALSE(pool->getNode(id));
}

TEST(DataPool, FreedSlotsAreFilledFromTheLowestAndCompactingKeepsEverything)
{
    const auto pool = make<_3DataPool>();
    const auto held = make<_3Geometry>(), first = make<_3Geometry>(), second = make<_3Geometry>();
    // After this loop the pool alone holds three of the four; held, at index 1, has an owner
    // outside.
    for (const auto& geometry : {make<_3Geometry>(), held, make<_3Geometry>(), make<_3Geometry>()})
        pool->add(geometry);
    pool->runGarbageCollection(true);
    EXPECT_EQ(pool->getNumElements(), 4u);

    // Frees 0, 2 and 3, which nobody else holds. first then takes 0 and second 2, so that
    // compacting has just the empty end to drop.
    pool->runGarbageCollection(Kind::Geometries);
    pool->add(first);
    pool->add(second);
    pool->runGarbageCollection(false);
    Yx::SyncAll();
    const _3DataList& list = pool->getList(Kind::Geometries);
    ASSERT_EQ(list.getNumElements(), 3u);
    EXPECT_TRUE(list.getElement(0) == first && list.getElement(1) == held && list.getElement(2) == second);

    pool->incBlockAccess();
    EXPECT_FALSE(pool->add(make<_3Geometry>()));
}

} // namespace
} // namespace Yx3d
