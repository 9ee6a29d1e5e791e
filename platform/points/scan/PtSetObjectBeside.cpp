#include "model/AllocMain.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/PtSetObject.h"
#include "storage/Files.h"
#include "storage/ModelStorage.h"

#include <set>

namespace Yx {
namespace {

/// Names the station whose objects a folder of the file beside a scan holds.
const String StationAttrName = "SourceIndex";
/// Says that the folder bears the identity that its station had as the file was written, as folders written before
/// it do not.
const String StationIdentityAttrName = "BearsStationIdentity";

void tell(const PtSetObject& scan, const String& name, Result result, const String& text,
          DisplayStyle style = DisplayStyle::Default)
{
    Exception exception(result, name, text);
    exception.setDisplayStyle(style);
    if (RootObject* root = scan.findRoot())
        root->addException(exception);
    else
        ExceptionManager::addException(exception);
}

/// The stations that share the objects file of `scan`, itself among them, in the model that holds it.
MutableObjectList<PtSetObject> stationsBeside(const PtSetObject& scan)
{
    const std::filesystem::path file = scan.getObjectsFile();
    RootObject* root = scan.findRoot();
    if (!root)
        return {SmartPtr(const_cast<PtSetObject*>(&scan))};
    MutableObjectList<PtSetObject> stations = root->collect<PtSetObject>();
    std::erase_if(stations, [&](const auto& station) { return station->getObjectsFile() != file; });
    return stations;
}

/// A copy of `object` and its descendants that keeps their identities, but for those that `taken` holds already,
/// which get new ones; `taken` then holds all of the copy's.
SmartPtr<Object> copyKeepingUuids(const SmartPtr<Object>& object, std::set<Uuid>& taken)
{
    const SmartPtr<Object> copy = object->duplicateAll(CreateType::New);
    const ObjectList originals = object->collect();
    const ObjectList copies = copy->collect();
    for (size_t i = 0; i < originals.size() && originals.size() == copies.size(); ++i) {
        if (!taken.contains(originals[i]->getUuid()))
            copies[i]->setUuid(originals[i]->getUuid());
        taken.insert(copies[i]->getUuid());
    }
    return copy;
}

std::set<Uuid> uuidsIn(Object& top)
{
    std::set<Uuid> uuids;
    for (const auto& object : top.collect())
        uuids.insert(object->getUuid());
    return uuids;
}

} // namespace

/// The file beside a scan file that holds the objects of its stations: a model whose top holds a folder for each
/// station that the file knows of, named by the station's index, with its objects at the places that they have in
/// the station. It is read and written in a model of its own, which keeps what other programs put into the file.
/// Lives for one read or write, on the thread that does it.
class PtSetObject::ObjectsFile {
public:
    explicit ObjectsFile(std::filesystem::path file) : m_file(std::move(file)) {}
    ObjectsFile(const ObjectsFile&) = delete;
    ~ObjectsFile() { Models::the()->rmContext(m_model->getId()); }

    /// Reads what the file holds; nothing where there is no file. Loading takes the views' scene locks, which come
    /// before a model's lock: the caller holds none.
    void read()
    {
        std::error_code error;
        if (!std::filesystem::exists(m_file, error))
            return;
        const CurrentModelScope current(m_model);
        ModelStorage storage;
        const String unreadable = "it cannot be read as the objects of a scan file";
        if (isSevere(storage.load(m_file)))
            m_whyNot = unreadable + ": " + storage.getMessage();
        else if ((m_holdsOtherThings = !holdsOnlyStations()))
            m_whyNot = unreadable + ", since it holds other things.";
    }

    /// Why what the file holds cannot be taken for the objects of the stations; empty where it can, also where there
    /// is no file.
    const String& whyNotObjects() const { return m_whyNot; }

    /// The file is a model that holds other things, which a write would lose. One that cannot be read at all is the
    /// save's to judge, which replaces only what may be a model file.
    bool holdsOtherThings() const { return m_holdsOtherThings; }

    /// Whether the file has a folder for the station, even an empty one: it knows what the station holds.
    bool knows(int station) const { return folderOf(station) != nullptr; }

    /// Copies of what the file holds for the station, in a model whose objects bear the identities in `taken`. What
    /// referred to the cells of the station as it was written refers to the cells of the station as it is now.
    ObjectList objectsOf(const PtSetObject& station, std::set<Uuid>& taken) const
    {
        const AllocMain lock(true, m_model);
        ObjectList copies;
        if (const auto folder = folderOf(station.get(SourceIndex))) {
            const Uuid written = identityWrittenOf(*folder, station);
            for (const auto& object : folder->getChildren()) {
                const auto copy = copyKeepingUuids(object, taken);
                for (const auto& reference : copy->collect<PtReference>())
                    reference->moveStoredCells(written, station.getUuid());
                copies.push_back(copy);
            }
        }
        return copies;
    }

    /// The file is to hold the station's objects as they are now, in place of what it held of it.
    void take(const PtSetObject& station)
    {
        const CurrentModelScope current(m_model);
        const AllocMain lock;
        const auto folder = make<Transform>();
        folder->setName(station.getName());
        folder->setUuid(station.getUuid());
        folder->addAttribute(StationAttrName, make<Attr<int>>(station.get(SourceIndex)));
        folder->addAttribute(StationIdentityAttrName, make<Attr<bool>>(true));
        std::set<Uuid> taken;
        for (const auto& child : station.getChildren())
            folder->addChild(copyKeepingUuids(child, taken));
        m_taken.push_back(folder);
    }

    /// Writes the file with what it held, the stations taken in place of their folders. Unlocked, as `read`.
    Result write(String& message)
    {
        const CurrentModelScope current(m_model);
        const auto root = m_model->root();
        for (const auto& folder : m_taken) {
            const int station = folder->findAttribute<int>(StationAttrName)->get();
            while (const auto old = folderOf(station))
                root->rmChild(old.get());
        }
        root->addChildren({m_taken.begin(), m_taken.end()});
        ModelStorage storage;
        const Result result = storage.save(m_file);
        message = storage.getMessage();
        return result;
    }

private:
    static const Attr<int>* stationOf(const Object& folder)
    {
        return isA<Transform>(&folder) ? folder.findAttribute<int>(StationAttrName) : nullptr;
    }

    /// The identity that the station had when the file was written, by which the cells stored below its folder name
    /// it. The folder bears it. In a file written before folders did, it is taken from the cells only where nothing
    /// else can be meant: they name one scan, which the cells of no other folder name, and the folder is the
    /// station's by its name or as the file's only one. Else the folder's own, which the cells do not name, so
    /// that they stay as the file has them, also once it is written again. Under the lock of the file's model.
    Uuid identityWrittenOf(Object& folder, const PtSetObject& station) const
    {
        const std::set<Uuid> named = scansNamedBelow(folder);
        const auto* bears = folder.findAttribute<bool>(StationIdentityAttrName);
        if ((bears && bears->get()) || named.size() != 1 || named.contains(folder.getUuid()))
            return folder.getUuid();
        const Uuid former = *named.begin();
        const auto folders = stationFolders();
        if (folders.size() > 1 && folder.getName() != station.getName())
            return folder.getUuid();
        for (const auto& other : folders) {
            if (other.get() != &folder && (other->getUuid() == former || scansNamedBelow(*other).contains(former)))
                return folder.getUuid();
        }
        return former;
    }

    static std::set<Uuid> scansNamedBelow(Object& folder)
    {
        std::set<Uuid> scans;
        for (const auto& reference : folder.collect<PtReference>()) {
            if (const Uuid scan = reference->storedCellsScan(); scan != Uuid::NIL)
                scans.insert(scan);
        }
        return scans;
    }

    ObjectList stationFolders() const
    {
        ObjectList folders;
        for (const auto& child : m_model->root()->getChildren()) {
            if (stationOf(*child))
                folders.push_back(child);
        }
        return folders;
    }

    SmartPtr<Object> folderOf(int station) const
    {
        for (const auto& child : m_model->root()->getChildren()) {
            if (const auto* index = stationOf(*child); index && index->get() == station)
                return child;
        }
        return nullptr;
    }

    /// A model saved over the file, or one of another program, must not be taken for a scan's objects: reading it
    /// would lose it at the next write.
    bool holdsOnlyStations() const
    {
        const auto root = m_model->root();
        const AllocMain lock(true, m_model);
        return std::ranges::all_of(root->getChildren(), [&](const auto& child) {
            const bool emptySpecialFolder = root->isSpecialFolder(child) && child->getNumChildren() == 0;
            return !child->isPersistent() || stationOf(*child) || emptySpecialFolder;
        });
    }

    const std::filesystem::path m_file;
    const SmartPtr<ModelContext> m_model = Models::the()->newContext();
    String m_whyNot;
    bool m_holdsOtherThings = false;
    MutableObjectList<Transform> m_taken;
};

std::filesystem::path PtSetObject::getObjectsFile() const
{
    const String source = get(SourceFile);
    if (source.isEmpty() || get(Source) == SampleSite)
        return {};
    // Beside the file itself, where opening it by its own name finds them, whatever name it was opened by.
    std::filesystem::path file = followLinks(source.path()).value_or(source.path()).lexically_normal();
    file += ".objects.Yxmod";
    return file;
}

void PtSetObject::markModifiedBelow()
{
    static std::atomic<uint64_t> changes = 0;
    // What a scan gets before it joins a model is read with it, from the model file or the objects file.
    if (findRoot())
        m_objectsChanged = ++changes;
    Base::markModifiedBelow();
}

Result PtSetObject::saveObjects()
{
    const std::filesystem::path file = getObjectsFile();
    if (file.empty()) {
        tell(*this, getName(), Result::Missing, "has no file of its own beside which its objects could be saved");
        return Result::Missing;
    }
    return writeObjectsBeside(file, stationsBeside(*this), this);
}

Result PtSetObject::saveChangedObjects(const RootObject& root)
{
    std::map<std::filesystem::path, MutableObjectList<PtSetObject>> stationsOf;
    std::set<std::filesystem::path> changed;
    {
        const AllocMain lock;
        for (const auto& scan : const_cast<RootObject&>(root).collect<PtSetObject>()) {
            const std::filesystem::path file = scan->getObjectsFile();
            if (file.empty())
                continue;
            stationsOf[file].push_back(scan);
            if (scan->m_objectsChanged != 0 && scan->get(AutoSaveObjects))
                changed.insert(file);
        }
    }
    // Only a file that is there can be stale; where there is none, the tools have saved nothing beside the scan.
    std::erase_if(changed, [](const auto& file) {
        std::error_code error;
        return !std::filesystem::exists(file, error);
    });
    Result result = Result::Ok;
    for (const auto& file : changed)
        result = mergeResults(result, writeObjectsBeside(file, stationsOf[file], nullptr));
    return result;
}

Result PtSetObject::writeObjectsBeside(const std::filesystem::path& file,
                                       const MutableObjectList<PtSetObject>& stations, const PtSetObject* asking)
{
    const PtSetObject& teller = asking ? *asking : *stations.front();
    ObjectsFile beside(file);
    {
        // Whatever hold the caller has on the scan's model is given up meanwhile, or a view that waits for that
        // model would wait for ever.
        const ReleaseAllocMain unlocked;
        beside.read();
        // The figures of fits that a change has just left out of date are written as the points give them now.
        for (const auto& station : stations)
            ObjectFit::measureOutOfDateBelow(*station);
    }
    if (beside.holdsOtherThings()) {
        tell(teller, String::fromPath(file.filename()), Result::CannotWrite,
             "The objects of the scan are not saved, and the file is left as it is: " + beside.whyNotObjects());
        return Result::CannotWrite;
    }

    // Of the copies of a station that the model may hold, the file takes the one that asks, else the one changed
    // last, else one that holds objects of which the file knows nothing. A copy that the model got from a model file
    // and left as it was says nothing of what the file holds.
    using Rank = std::pair<int, uint64_t>;
    std::map<int, std::pair<Rank, SmartPtr<PtSetObject>>> chosen;
    std::vector<std::pair<SmartPtr<PtSetObject>, uint64_t>> seen;
    {
        const AllocMain lock;
        for (const auto& station : stations) {
            const uint64_t changed = station->m_objectsChanged;
            const int index = station->get(SourceIndex);
            seen.emplace_back(station, changed);
            const bool unknown = !beside.knows(index) && station->getNumChildren() > 0;
            const Rank rank = station == asking ? Rank(2, 0) : changed != 0 ? Rank(1, changed) : Rank(0, 0);
            if (station != asking && changed == 0 && !unknown)
                continue;
            if (const auto entry = chosen.find(index); entry == chosen.end() || entry->second.first < rank)
                chosen[index] = {rank, station};
        }
        for (const auto& [index, choice] : chosen)
            beside.take(*choice.second);
    }

    String message;
    Result result;
    {
        const ReleaseAllocMain unlocked;
        result = beside.write(message);
    }
    if (result != Result::Ok) {
        tell(teller, String::fromPath(file.filename()), result, message);
        return result;
    }
    // Every copy of a station written is as the file has it now, unless it changed meanwhile.
    for (auto& [station, changed] : seen) {
        if (chosen.contains(station->get(SourceIndex)))
            station->m_objectsChanged.compare_exchange_strong(changed, 0);
    }
    return result;
}

Result PtSetObject::readObjectsBeside(const MutableObjectList<PtSetObject>& stations)
{
    const std::filesystem::path file = stations.empty() ? std::filesystem::path() : stations.front()->getObjectsFile();
    if (file.empty())
        return Result::Ok;
    ObjectsFile beside(file);
    beside.read();
    if (!beside.whyNotObjects().isEmpty()) {
        // The scan opens all the same, and the file is left as it is.
        tell(*stations.front(), String::fromPath(file.filename()), Result::WrongFormat,
             "The objects saved beside the scan file are not read: " + beside.whyNotObjects(), DisplayStyle::Warning);
        return Result::WrongFormat;
    }
    RootObject* root = stations.front()->findRoot();
    std::set<Uuid> taken = root ? uuidsIn(*root) : std::set<Uuid>();
    for (const auto& station : stations) {
        station->addChildren(beside.objectsOf(*station, taken));
        // As the file has them.
        station->m_objectsChanged = 0;
    }
    return Result::Ok;
}

} // namespace Yx
