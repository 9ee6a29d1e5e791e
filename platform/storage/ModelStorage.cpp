#include "storage/ModelStorage.h"

#include "base/Log.h"
#include "base/OnScopeExit.h"
#include "model/AllocMain.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "storage/Files.h"
#include "storage/ZipExtStream.h"

#include <fstream>
#include <mutex>
#include <unordered_map>

namespace Yx {
namespace {

constexpr const char* TreeEntry = "Model";
constexpr const char* TreeHeader = "Model tree";
constexpr std::string_view LayersKey = "Layers", RootKey = "Root";

using Extensions = std::span<const SmartPtr<ContextExtension>>;

/// Why this thread's latest save or load failed, where that is neither the container's nor the file system's doing.
thread_local std::string t_refusal;

/// What the model's files hold that nothing here reads, taken aside as it was packed there when each file loaded, so
/// that each save writes it again as it was: nothing that another program put into a file is lost by saving it here,
/// whatever becomes of that file.
class KeptEntries : public BaseNode {
    KW_CLASS(KeptEntries, BaseNode)
public:
    std::mutex lock;
    std::map<String, StgKept> entries;
};

/// When the model last changed, as the entries that a save writes bear it: a save writes nothing that no change made,
/// so two saves with no change between them are the same bytes. A model read from a file bears what that file's tree
/// bears until it changes; the first save after a change stamps it anew.
class LastChange : public BaseNode {
    KW_CLASS(LastChange, BaseNode)
public:
    std::mutex lock;
    std::optional<ZipStamp> stamp;

    ZipStamp renewedIf(bool changed)
    {
        std::scoped_lock guard(lock);
        if (changed || !stamp)
            stamp = ZipStamp::of(std::chrono::system_clock::now());
        return *stamp;
    }
    void takeFrom(const std::filesystem::path& file)
    {
        std::scoped_lock guard(lock);
        stamp = StgFile::stampOf(file, TreeEntry);
    }
};

/// Turns what a step throws into its result, so that the steps that undo it still run.
Result guarded(const auto& step)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return Result::OutOfMemory;
    } catch (const Exception& exception) {
        return isSevere(exception.getCode()) ? exception.getCode() : Result::Failed;
    } catch (const std::exception& exception) {
        log(LogLevel::Error, exception.what());
        return Result::Failed;
    }
}

/// Calls `begin` on each extension in turn, then `work`, then `end` in reverse. A severe result skips what has not
/// begun yet.
Result bracketed(Extensions extensions, const auto& begin, const auto& work, const auto& end)
{
    if (extensions.empty())
        return guarded(work);
    Result result = guarded([&] { return begin(*extensions.front()); });
    if (!isSevere(result))
        result = mergeResults(result, bracketed(extensions.subspan(1), begin, work, end));
    return mergeResults(result, guarded([&] { return end(*extensions.front()); }));
}

Result writeEntries(ModelContext& model, const ModelFileInfo& file, Extensions extensions)
{
    WriteContextBase context;
    const auto writeTree = [&](ModelOutFormat& out) {
        out.writeValue(LayersKey, model.getLayerManager().getCustomLayers());
        return out.writeBlock(RootKey, [&] { return model.root()->writeTo(out); });
    };
    return bracketed(
        extensions, [&](ContextExtension& extension) { return extension.preSave(file, context); },
        [&] {
            const Result written = ZipExtOStream(file.path, TreeEntry).write(TreeHeader, context, writeTree);
            if (written == Result::OutOfRange)
                t_refusal = "The model's objects are nested " + std::to_string(model.root()->getNumLevelsBelow()) +
                            " levels deep, more than a model file holds.";
            return written;
        },
        [&](ContextExtension& extension) { return extension.postSave(file); });
}

/// Gives each kept entry whose name an entry that the save writes bears a name of its own, which later saves keep:
/// another program's entry may bear the name of what the model writes, such as a texture. NoUsableData where a name
/// would grow too long, and the entry is left out.
Result renameWhereWritten(std::map<String, StgKept>& kept, const std::map<String, std::string>& written)
{
    Result result = Result::Ok;
    const auto taken = [&](const String& name) { return kept.contains(name) || written.contains(name); };
    for (auto entry = kept.begin(); entry != kept.end();) {
        if (!written.contains(entry->first)) {
            ++entry;
            continue;
        }
        const StgKept renamed = renamedEntry(entry->second, taken);
        const String text = "The entry \"" + entry->first + "\" that the model keeps";
        if (renamed) {
            log(LogLevel::Warning,
                text + " is kept as \"" + renamed->key + "\", since the save writes another of its name.");
            kept.emplace(renamed->key, renamed);
        } else {
            log(LogLevel::Warning, text + " is left out, since the save writes another of its name.");
            result = Result::NoUsableData;
        }
        entry = kept.erase(entry);
    }
    return result;
}

Result saveModel(const ModelFileInfo& file)
{
    const auto model = Models::theContext();
    // A save right after a change, before the measurement that it queued has run, writes what the points give now.
    ObjectFit::measureOutOfDateBelow(*model->root());
    const auto extensions = model->getExtensions();
    for (const auto& extension : extensions)
        log(LogLevel::Debug, String("Objects of an extension to save: ") << extension->getObjectsToSave());

    // The locks are given back before the slow part. A change made from then on marks the model again.
    bool wasModified = false;
    OnScopeExit markAgain([&] { model->setModified(wasModified || model->isModified()); });
    PendingSave pending(file.path);
    const auto takeSnapshot = [&] {
        const AllocMain lock;
        const Result written = writeEntries(*model, file, extensions);
        wasModified = model->isModified();
        model->setModified(false);
        pending.setStamp(model->service<LastChange>()->renewedIf(wasModified));
        return written;
    };

    const auto kept = model->service<KeptEntries>();
    std::scoped_lock keeping(kept->lock);
    Result result = bracketed(extensions, std::mem_fn(&ContextExtension::acquireSaveLocks), takeSnapshot,
                              std::mem_fn(&ContextExtension::releaseSaveLocks));
    if (!isSevere(result)) {
        result = mergeResults(result, renameWhereWritten(kept->entries, pending.written()));
        for (const auto& [name, entry] : kept->entries)
            pending.keep(entry);
        result = mergeResults(result, pending.commit());
    }
    if (isSevere(result))
        return result;
    markAgain.dismiss();
    return result;
}

/// A tree that has been read and belongs to no model yet.
struct StoredTree {
    std::vector<String> customLayers;
    SmartPtr<Transform> top = make<Transform>();

    Result readFrom(ModelInFormat& in)
    {
        if (!in.accept(LayersKey) || in.read(customLayers) != Result::Ok || !in.accept(RootKey))
            return Result::WrongFormat;
        return in.readBlock([&] { return top->readFrom(in); });
    }

    /// The model may number its custom layers differently.
    void adoptLayers(LayerManager& layers) const
    {
        std::map<int, int> ids;
        for (int storedId = LayerManager::FirstCustomId; const String& name : customLayers)
            ids[storedId++] = layers.addLayer(name);
        for (const auto& object : top->collect()) {
            if (const auto id = ids.find(object->getLayer()); id != ids.end())
                object->attr(Object::LayerAttr).store(id->second);
        }
    }

    void giveSettingsTo(RootObject& root) const
    {
        root.setUuid(top->getUuid());
        for (const auto& stored : top->getAttributeList()) {
            Attribute* own = root.getAttrByName(stored->getName());
            if (!own) {
                root.addAttribute(stored->getName(), stored->duplicate());
            } else if (own->getRole() == AttrRole::State && own->isValueDifferent(*stored)) {
                own->copyValueFrom(*stored);
                own->touch();
            }
        }
    }

    void giveChildrenTo(RootObject& root) const
    {
        const Mat4d<double> placement = top->get(Transform::Transformation);
        if (placement != root.get(Transform::Transformation)) {
            top->setUuid(Uuid::generate());
            top->setDTrafoOut(placement * *root.getDTrafoIn());
            root.addChild(top);
            return;
        }
        // A model has one of each special folder. What was read is detached in one go, since moving children one
        // by one would take time in the square of their number.
        std::unordered_map<String, SmartPtr<Transform>> folders;
        for (const auto& folder : root.getSpecialFolders())
            folders.try_emplace(folder->getName(), folder);
        const ObjectList children = top->getChildren();
        ObjectList joining;
        for (const auto& child : children) {
            const auto folder = folders.find(ObjNames::key(ObjNames::token(child->getName())));
            if (folder == folders.end() || folder->second->getDTrafoOut() != child->getDTrafoOut()) {
                joining.push_back(child);
                continue;
            }
            const ObjectList contents = child->getChildren();
            child->rmChildren(contents);
            folder->second->addChildren(contents);
        }
        top->rmChildren(children);
        root.addChildren(joining);
    }
};

Result readEntries(const ModelFileInfo& file, ReadContextBase& context, StoredTree& tree)
{
    const auto preLoad = [&](ContextExtension& extension) {
        const AllocMain lock;
        return extension.preLoad(file, context);
    };
    const auto postLoad = [&](ContextExtension& extension) {
        const AllocMain lock;
        return extension.postLoad(file);
    };
    ZipExtIStream stream(file.path, TreeEntry);
    stream.setQuiet();
    return stream.read(TreeHeader, context, [&](ModelInFormat& in) {
        const auto readTree = [&] { return tree.readFrom(in); };
        return bracketed(Models::theContext()->getExtensions(), preLoad, readTree, postLoad);
    });
}

Result finishLoad(const ModelFileInfo& file, bool kept)
{
    const AllocMain lock;
    Result result = Result::Ok;
    for (const auto& extension : Models::theContext()->getExtensions())
        result = mergeResults(result, guarded([&] { return extension->finishLoad(file, kept); }));
    return result;
}

/// Nothing is unpacked here: an entry is tested against its checksum when it is read, and one that nothing reads is
/// left packed.
Result checkContainer(const std::filesystem::path& file)
{
    return StgFile::check(file, TreeEntry);
}

bool isSameEntry(const StgKeptEntry& one, const StgKeptEntry& other)
{
    return one.record.name == other.record.name && one.record.method == other.record.method &&
           one.record.checksum == other.record.checksum && one.packed == other.packed;
}

/// Keeps the entries of the file that the load did not read, for the saves of the model. One whose name the model
/// keeps already, from another file, is kept under a new name, unless it is the same.
void keepUnread(ModelContext& model, const std::filesystem::path& file, std::vector<StgKept> unread, bool replace)
{
    const auto kept = model.service<KeptEntries>();
    std::scoped_lock lock(kept->lock);
    if (replace)
        kept->entries.clear();
    for (StgKept& entry : unread) {
        const auto taken = kept->entries.find(entry->key);
        if (taken != kept->entries.end() && isSameEntry(*taken->second, *entry))
            continue;
        if (taken != kept->entries.end()) {
            const String text =
                "The entry \"" + entry->key + "\" of the file \"" + String::fromPath(file.filename()) + "\"";
            const auto taken = [&](const String& name) { return kept->entries.contains(name); };
            if (const StgKept renamed = renamedEntry(entry, taken)) {
                log(LogLevel::Warning,
                    text + " is kept as \"" + renamed->key + "\", since the model keeps another of its name.");
                entry = renamed;
            } else {
                log(LogLevel::Warning, text + " is left out, since the model keeps another of its name.");
                continue;
            }
        }
        kept->entries.emplace(entry->key, std::move(entry));
    }
}

Result loadModel(const ModelFileInfo& file)
{
    const StgReadScope reading(file.path);
    ReadContextBase context;
    StoredTree tree;
    Result result = checkContainer(file.path);
    if (result == Result::Ok)
        result = readEntries(file, context, tree);
    result = mergeResults(result, finishLoad(file, !isSevere(result)));
    // Taken aside now, once the extensions have claimed what they read later, so that no save needs the file again,
    // however it changes from here on.
    std::vector<StgKept> unread;
    if (!isSevere(result))
        result = mergeResults(result, StgFile::takeAside(file.path, reading.read(), unread));
    if (isSevere(result))
        return result;

    const auto model = Models::theContext();
    const auto root = model->root();
    const bool wasEmpty = std::ranges::none_of(root->getChildren(), &Object::isPersistent);
    tree.adoptLayers(model->getLayerManager());
    context.runInitReads();
    if (wasEmpty)
        tree.giveSettingsTo(*root);
    tree.giveChildrenTo(*root);
    model->setModified(!wasEmpty);
    if (wasEmpty)
        model->service<LastChange>()->takeFrom(file.path);
    keepUnread(*model, file.path, std::move(unread), wasEmpty);
    return result;
}

/// Whether the file begins as a zip container does, or is empty: what a save may replace without losing anything that
/// is not a model. A damaged model file still begins so, and may be replaced by a whole one.
bool mayHoldAModel(const std::filesystem::path& file)
{
    // The signatures of a first entry and of the end of a container without entries.
    constexpr std::string_view FirstEntry("PK\x03\x04", 4), EmptyContainer("PK\x05\x06", 4);
    std::ifstream in(file, std::ios::binary);
    std::string start(FirstEntry.size(), '\0');
    in.read(start.data(), std::streamsize(start.size()));
    if (in.gcount() == 0 && in.eof())
        return true;
    return in && (start == FirstEntry || start == EmptyContainer);
}

/// Why a model cannot be written at the file, or where a link leads; empty where it can. Only a model file is
/// replaced, or a name where there is nothing yet.
std::string whyNoModelFileAt(const std::filesystem::path& file)
{
    const std::optional<std::filesystem::path> target = followLinks(file);
    if (!target)
        return std::system_category().message(ELOOP);
    std::error_code error;
    if (!std::filesystem::is_regular_file(*target, error))
        return {};
    // Other kinds of file are zip containers too.
    const bool isModelName = String::fromPath(target->extension()).toLower() == ".yxmod";
    if (mayHoldAModel(*target) && (isModelName || *target == file))
        return {};
    if (*target == file)
        return "it is no model file";
    return "it is a link to " + target->string() + ", which is no model file";
}

} // namespace

String ModelStorage::whyNotSavable(const std::filesystem::path& file)
{
    const std::string refusal = whyNoModelFileAt(file);
    return refusal.empty() ? String() : String(cannotBeWritten(file, refusal));
}

Result ModelStorage::save(const std::filesystem::path& file)
{
    if (String refusal = whyNotSavable(file); !refusal.isEmpty()) {
        m_message = std::move(refusal);
        return Result::CannotWrite;
    }
    return run(saveModel, file);
}

Result ModelStorage::load(const std::filesystem::path& file)
{
    return run(loadModel, file);
}

Result ModelStorage::run(Result (*operation)(const ModelFileInfo&), const std::filesystem::path& file)
{
    const auto model = Models::theContext();
    const CurrentModelScope keepCurrent(model);
    const ModelFileInfo info{file, m_loadTexturesAtOnce};
    const Result result = model ? guarded([&] { return operation(info); }) : Result::Missing;
    std::string reason = result == Result::CannotWrite ? takeWriteFailure() : "";
    if (std::string refusal = std::exchange(t_refusal, {}); reason.empty() && result != Result::Ok)
        reason = std::move(refusal);
    if (const std::string refusal = StgFile::takeFailure(); reason.empty() && result != Result::Ok)
        reason = refusal;
    // What a load that went on could not read says more than that something is missing.
    if (!isSevere(result) && !info.shortfalls.empty()) {
        reason.clear();
        for (const std::string& shortfall : info.shortfalls)
            reason += (reason.empty() ? "" : " ") + shortfall;
    }
    // In the words of every other writer that cannot write its file.
    if (result == Result::CannotWrite) {
        m_message = String(cannotBeWritten(file, reason));
    } else if (operation == loadModel && isSevere(result)) {
        // In the words of every other reader that refuses its file.
        m_message = String(cannotBeRead(file, reason.empty() ? describe(result).utf8() : reason));
    } else
        m_message = result == Result::Ok ? String() : Exception(result, String::fromPath(file), reason).what();
    return result;
}

} // namespace Yx
