/*
 * Manages a scan's parts: its point set, its own octree database and the project's database, which
 * scans can share. Opening a file goes through `initRead`, where the first scan opens all scans of
 * the tree, then applies the deletions that `readRecord` kept and the white balance. Later,
 * messages reach the scan through its Agent, which loads, saves or drops points and keeps the
 * repository up to date. `m_partsLock` guards the pointers to the parts and is held only briefly,
 * while `m_loadingLock` keeps loading, unloading and camera updates from overlapping.
 * Notifications are sent after these locks are released.
 */
#include "points/scan/PtSetObject.h"

#include "base/Log.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/DeletionRecord.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/PhotoData.h"
#include "points/scan/PtReference.h"
#include "points/scan/ScanDataRepository.h"
#include "points/scan/ScanOpener.h"
#include "points/selection/PointSelection.h"
#include "storage/ModelInFormat.h"
#include "storage/ModelOutFormat.h"

namespace Yx {
namespace {

// Null while the object is in no open model, which callers must expect.
SmartPtr<ScanDataRepository> repositoryOf(const Object& object)
{
    for (const auto& model : Models::the()->getContexts())
        if (model->root() == object.findRoot())
            return ScanDataRepository::of(model);
    return nullptr;
}

void report(const Object& scan, const Exception& exception)
{
    if (RootObject* root = scan.findRoot())
        root->addException(exception);
    else
        ExceptionManager::addException(exception);
}

/// Runs `work`, and turns what goes wrong with point data into a report.
template <class Work>
Result reportingFailure(const Object& scan, Work work)
{
    // Other kinds of exception pass through to the caller. OutOfMemory has a result of its own
    // because `loadMakingRoom` tries again on that one alone.
    try {
        work();
        return Result::Ok;
    } catch (const PointDataError& error) {
        report(scan, Exception(Result::StreamError, scan.getName(), error.what()));
        return Result::StreamError;
    } catch (const std::bad_alloc&) {
        report(scan, Exception(Result::OutOfMemory, scan.getName()));
        return Result::OutOfMemory;
    }
}

/// Gains that a colour channel can be multiplied by and stay a colour.
bool areSoundGains(const Vec3f& gains)
{
    // NaN and infinity fail `isfinite`. Zero is accepted, and merely blacks out a channel.
    return std::ranges::all_of(std::array{gains.x, gains.y, gains.z},
                               [](float gain) { return std::isfinite(gain) && gain >= 0; });
}

/// Sets back gains read from a file that would make no colour, and says so. Only a damaged or foreign file holds
/// such gains; the scan then opens in the colours it was scanned in.
void refuseUnsoundWhiteBalance(PtSetObject& scan)
{
    if (areSoundGains(scan.get(PtSetObject::WhiteBalance)))
        return;
    // Gains of 1 also make `initRead` skip the white balance, so the scan does not count as
    // balanced.
    scan.attr(PtSetObject::WhiteBalance).store(Vec3f(1, 1, 1));
    Exception refused(Result::WrongFormat, scan.getName(),
                      "The stored white balance is refused: its gains must be finite and not negative.");
    // A warning: the scan opens in the colours it was scanned in.
    refused.setDisplayStyle(DisplayStyle::Warning);
    report(scan, refused);
}

} // namespace

/// Acts for the scan after all other observers have heard of a change, where the scan itself would be the first.
class PtSetObject::Agent : public Observer {
public:
    static constexpr int Last = Priority::Late + 1;

    ExecReturn changedNotify(const Notification& change) override
    {
        // `setPointSet` puts this agent on a photo's camera too, so the change may come from a
        // camera instead of a scan.
        if (const auto* camera = dynamicCast<PhotoCamera>(change.container)) {
            if (auto* photo = dynamicCast<PtSetObject>(camera->getHostContainer()))
                photo->followCamera();
            return ExecReturn::Done;
        }

        auto* scan = dynamicCast<PtSetObject>(change.container);
        if (!scan)
            return ExecReturn::Ignored;
        if (change.action == Message::Load) {
            scan->load();
        } else if (change.action == Message::SaveObjects) {
            scan->saveObjects();
        } else if (change.action == Message::Unload) {
            // A new project database counts like joining: `setProjectDataBase` has taken the scan
            // out of the repository, and this adds it again with the new database in place.
            // Without a root there is no model whose repository could take it.
            scan->dropPoints();
        } else if (change.message == Message::Joined || (change.token == HasProjectDataBase && scan->findRoot())) {
            if (const auto repository = repositoryOf(*scan))
                repository->addScan(*scan);
        } else if (change.message == Message::Leaving) {
            if (const auto repository = repositoryOf(*scan))
                repository->removeScan(*scan);
        }
        return ExecReturn::Done;
    }
};

PtSetObject::PtSetObject() : m_agent(make<Agent>())
{
    setManipulatorSupportFlgs(ManipulatorSupport::Move | ManipulatorSupport::Rotate);
}

// Selections and others may keep the point set alive longer than the scan, so its pointer back to
// the scan must be cleared.
PtSetObject::~PtSetObject()
{
    if (m_points)
        m_points->setPtSetObject(nullptr);
}

void PtSetObject::init(CreateType type, const AttrContainer* source)
{
    Base::init(type, source);
    for (Token token : {ActionAttr.token, MessageAttr.token, HasProjectDataBase.token})
        getAttr(token)->addObserver(m_agent, Agent::Last);
    if (const auto* original = dynamicCast<PtSetObject>(source))
        takePartsFrom(*original);
}

// The copy gets a point set of its own over the same source or image, shares the octree through a
// database of its own, and refers to the same project database. The order matters:
// `setOwnDataBase` hands the current point set to the database, and `hasDataBase` must see both
// databases before it is decided whether to load. Points are loaded at once only if the original
// had them and no database can stand in.
void PtSetObject::takePartsFrom(const PtSetObject& original)
{
    attr(Loaded).store(false);
    const auto points = original.getPointSet();
    if (const auto photo = dynamicCast<PhotoData>(points))
        setPointSet(make<PhotoData>(&photo->getImage(), field(Camera)));
    else if (points)
        setPointSet(make<ScanDataXYZ>(points->getSource()));

    if (const auto own = original.getOwnDataBase())
        setOwnDataBase(own->shareOctree(own->getKind()));
    m_projectDataBase = original.getProjectDataBase();
    if (original.isLoaded() && !hasDataBase())
        load();
}

void PtSetObject::initRead()
{
    Base::initRead();
    // Set by the first scan's pass over the whole tree, so that the others return here.
    if (m_opened)
        return;

    // The first scan of a file opens them all, because they share their sources and the project point cloud.
    Object* top = this;
    while (top->getParent())
        top = top->getParent();
    // One opener serves the whole loop, so that scans can share what it has opened.
    ScanOpener opener(ScanOpener::Trust::ModelFile);
    for (const auto& scan : top->collect<PtSetObject>()) {
        // An octree that is not in the cache is built again, which takes a while.
        const auto progress = [task = "Loading " + scan->getName()](double fraction) {
            theApp()->showProgress(task, fraction);
            return !theApp()->isCancelRequested();
        };
        // Must come before opening, since `setOwnDataBase` passes the stored gains on to a PC2
        // octree.
        refuseUnsoundWhiteBalance(*scan);
        // A scan without a source is marked as opened too. A failure is reported for its scan, and
        // the loop goes on with the next.
        if (!std::exchange(scan->m_opened, true) && scan->get(Source) != NoSource)
            reportingFailure(*scan, [&] { opener.open(*scan, progress); });
        // Needs the databases, so it follows the opening.
        scan->applySavedDeletions();
        if (scan->get(WhiteBalance) != Vec3f(1, 1, 1)) {
            scan->applyWhiteBalance();
            scan->m_whiteBalance = WhiteBalanceStatus::Done;
        }
    }
    // The grids are known now, so the selections that the file's fits keep of them are read against them while the
    // file is read, and a damaged one is told of at once.
    for (const auto& reference : top->collect<PtReference>())
        reference->getSelectionFormula();
}

// Holds what `readRecord` finds until the databases are open; each record is absent if the file
// has none.
struct PtSetObject::SavedDeletions {
    std::optional<DeletionRecord> own, project;
};

namespace {

constexpr std::string_view OwnDeletionsKey = "DeletedPoints", ProjectDeletionsKey = "ProjectDeletedPoints";

/// The project's database is written once, with the first scan that has it.
bool isFirstWithProjectDataBase(const PtSetObject& scan, const ScanPointOctDataBase& project)
{
    const Object* top = &scan;
    while (top->getParent())
        top = top->getParent();
    // With scans A and B on one project database, in that order, A writes its deletions and B does
    // not.
    for (const auto& other : const_cast<Object*>(top)->collect<PtSetObject>()) {
        if (other->getProjectDataBase() == &project)
            return other == &scan;
    }
    return true;
}

void writeDeletions(ModelOutFormat& out, std::string_view key, const ScanPointOctDataBase& dataBase)
{
    const DeletionRecord record = DeletionRecord::of(dataBase);
    // A database with no deletions leaves no record. Identity comes first, then the bytes, as
    // `readRecord` expects them.
    if (!record.bytes.empty())
        out.writeValue(key, String(record.identity)).writeBytes(record.bytes);
}

} // namespace

Result PtSetObject::writeTo(ModelOutFormat& out) const
{
    if (const auto own = getOwnDataBase())
        writeDeletions(out, OwnDeletionsKey, *own);
    if (const auto project = getProjectDataBase(); project && isFirstWithProjectDataBase(*this, *project))
        writeDeletions(out, ProjectDeletionsKey, *project);
    return Base::writeTo(out);
}

// The databases are not open while records are read, so deletions are only kept here. A second
// record with the same key replaces the first.
Result PtSetObject::readRecord(ModelInFormat& in, std::string_view keyword)
{
    if (keyword != OwnDeletionsKey && keyword != ProjectDeletionsKey)
        return Base::readRecord(in, keyword);
    String identity;
    in.read(identity);
    const auto bytes = in.readBytes();
    // Checked before anything is kept, so a record that is cut short leaves earlier ones
    // untouched.
    if (in.status() != Result::Ok)
        return in.status();
    if (!m_savedDeletions)
        m_savedDeletions = std::make_shared<SavedDeletions>();
    DeletionRecord record{identity.utf8(), {bytes.begin(), bytes.end()}};
    (keyword == OwnDeletionsKey ? m_savedDeletions->own : m_savedDeletions->project) = std::move(record);
    return Result::Ok;
}

void PtSetObject::applySavedDeletions()
{
    // Taking the records out makes a second call do nothing, so deletions are applied once. A
    // record whose database did not open is dropped.
    const auto saved = std::exchange(m_savedDeletions, nullptr);
    if (!saved)
        return;
    const auto apply = [&](const std::optional<DeletionRecord>& record,
                           const SmartPtr<ScanPointOctDataBase>& dataBase) {
        if (record && dataBase)
            reportingFailure(*this, [&] { record->applyTo(*dataBase); });
    };
    apply(saved->own, getOwnDataBase());
    apply(saved->project, getProjectDataBase());
}

SmartPtr<PointSet> PtSetObject::getPointSet() const
{
    std::scoped_lock lock(m_partsLock);
    return m_points;
}

void PtSetObject::setPointSet(SmartPtr<PointSet> points)
{
    // The points learn their scan before other threads can get them from `getPointSet`.
    if (points)
        points->setPtSetObject(this);
    if (const auto photo = dynamicCast<PhotoData>(points)) {
        // The scan's camera and the photo's must be the same object, or moving the scan's would
        // not reach the photo.
        if (field(Camera) != photo->getPhotoCamera())
            setField(Camera, photo->getPhotoCamera());
        photo->getPhotoCamera()->attr(MessageAttr).addObserver(m_agent, Agent::Last);
    }
    {
        std::scoped_lock lock(m_partsLock);
        // After the swap `points` holds the previous set, which is thus released outside the lock.
        std::swap(m_points, points);
    }
    // Setting the same set again must not cut its link to this scan.
    if (points && points != getPointSet())
        points->setPtSetObject(nullptr);
}

bool PtSetObject::canReadGrid() const
{
    const auto points = getPointSet();
    return points && points->getSource() && !isPointCloud();
}

bool PtSetObject::isLoaded() const
{
    const auto points = getPointSet();
    return points && points->isAvailable();
}

// Points already in memory count as success, and a scan without a source is Missing, not a failure
// to report.
Result PtSetObject::load()
{
    const auto points = getPointSet();
    if (!points || !points->getSource())
        return Result::Missing;
    if (points->isAvailable())
        return Result::Ok;
    return reportingFailure(*this, [&] { loadOrThrow(); });
}

// Each round unloads one other scan and tries again, until loading works, fails for another
// reason, or no other loaded scan is left to unload. Each failed try has already been reported by
// `load`.
Result PtSetObject::loadMakingRoom()
{
    for (;;) {
        const Result loaded = load();
        if (loaded != Result::OutOfMemory)
            return loaded;
        RootObject* root = findRoot();
        if (!root || !root->unloadNextScan(SmartPtr<PtSetObject>(this), false)) {
            Kw_1_1::log(Kw_1_1::LogLevel::Error, "Out of Memory: Failed to load scan " + getName());
            return Result::OutOfMemory;
        }
    }
}

void PtSetObject::loadOrThrow()
{
    {
        std::scoped_lock lock(m_loadingLock);
        // Asked again under the lock: a thread that waited while another one loaded finds the
        // points there, and neither loads nor sends the message twice.
        if (isLoaded())
            return;
        getPointSet()->load();
        markShown();
        // The grid leaves out what its databases have deleted.
        hideDeletedCells();
        attr(Loaded).store(true);
    }
    // Sent without the lock, since an observer may call `dropPoints`, which takes it.
    send(Message::Loaded);
}

void PtSetObject::dropPoints()
{
    const auto points = getPointSet();
    if (!points || !points->isAvailable())
        return;
    // Observers are told while the points are still in memory, so that they can let go of them
    // before `unload`.
    if (isA<PhotoData>(points))
        send(Message::PhotosReleased);
    attr(Loaded).store(false);
    send(Message::Unload);

    std::scoped_lock lock(m_loadingLock);
    points->unload();
}

void PtSetObject::followCamera()
{
    {
        std::scoped_lock lock(m_loadingLock);
        if (!isLoaded())
            return;
        // Goes to the point set directly, because the scan's own `load` returns at once when
        // points are available. A photo that is not loaded has nothing to bring up to date.
        getPointSet()->load();
    }
    markModified();
    send(Message::PointsChanged);
}

// Gives the gains that turn the reference colour grey at its own mean brightness: (200, 100, 150)
// has the mean 150 and gives 0.75, 1.5 and 1, so each channel becomes 150. A channel at zero
// cannot be scaled and keeps the gain 1, which also avoids a division by zero.
Vec3f PtSetObject::whiteBalanceGains(const Vec3f& reference)
{
    const float brightness = (reference.x + reference.y + reference.z) / 3;
    const auto gain = [&](float channel) { return channel > 0 ? brightness / channel : 1.0f; };
    return {gain(reference.x), gain(reference.y), gain(reference.z)};
}

// The attribute comes first because `applyWhiteBalance` reads the gains from it, and the message
// last, so that whoever reads points on hearing it gets the new colours. Only the attribute is
// written under AllocMain.
void PtSetObject::setWhiteBalance(const Vec3f& gains)
{
    {
        const AllocMain lock;
        set(WhiteBalance, gains);
    }
    applyWhiteBalance();
    m_whiteBalance = WhiteBalanceStatus::Done;
    send(Message::PointsChanged);
}

void PtSetObject::revertWhiteBalance()
{
    {
        const AllocMain lock;
        set(WhiteBalance, Vec3f(1, 1, 1));
    }
    // The gains of 1 must be handed on as well, or the grid and the octree would keep the old
    // ones.
    applyWhiteBalance();
    m_whiteBalance = WhiteBalanceStatus::None;
    send(Message::PointsChanged);
}

// Brings the stored gains to both places that show this scan alone: its grid and its own PC2
// octree. The project's database gets none, since gains belong to one scan and other scans may
// share it.
void PtSetObject::applyWhiteBalance()
{
    const Vec3f gains = get(WhiteBalance);
    if (const auto points = getPointSet())
        points->setColorGains(gains);
    if (const auto own = getOwnDataBase(); own && own->isPC2())
        own->getChunkedOctree()->setColorGains(gains);
}

// True when the database that is shown is one that `applyWhiteBalance` does not reach: the
// project's, or an own one that is not PC2. Without a database nothing is refused.
bool PtSetObject::refusesWhiteBalancingIn3d() const
{
    const auto shown = getDataBase();
    return shown && !(shown == getOwnDataBase() && shown->isPC2());
}

// Picks the loaded scan that was shown longest ago, leaving out the one that needs the room; on a
// tie the first one found stays. False tells `loadMakingRoom` to give up.
bool RootObject::unloadNextScan(const SmartPtr<PtSetObject>& scan, bool /*askUser*/)
{
    SmartPtr<PtSetObject> oldest;
    for (const auto& other : collect<PtSetObject>()) {
        if (other != scan && other->isLoaded() && (!oldest || other->getLastShown() < oldest->getLastShown()))
            oldest = other;
    }
    if (!oldest)
        return false;
    oldest->dropPoints();
    return true;
}

SmartPtr<ScanPointOctDataBase> PtSetObject::getOwnDataBase() const
{
    std::scoped_lock lock(m_partsLock);
    return m_ownDataBase;
}

SmartPtr<ScanPointOctDataBase> PtSetObject::getProjectDataBase() const
{
    std::scoped_lock lock(m_partsLock);
    return m_projectDataBase;
}

bool PtSetObject::isPlacedWithProjectCloud() const
{
    std::scoped_lock lock(m_partsLock);
    return bool(m_projectDataBase);
}

// The scan's own database goes before the project's. Both are looked at under one lock, so the
// choice fits a single moment.
SmartPtr<ScanPointOctDataBase> PtSetObject::getDataBase() const
{
    std::scoped_lock lock(m_partsLock);
    return m_ownDataBase ? m_ownDataBase : m_projectDataBase;
}

bool PtSetObject::hasDataBase() const
{
    return getDataBase() != nullptr;
}

// The database gets its point set and gains before others can see it, so `setPointSet` has to come
// first. `present` is noted early because after the swap `dataBase` holds the previous one.
void PtSetObject::setOwnDataBase(SmartPtr<ScanPointOctDataBase> dataBase)
{
    const bool present = dataBase != nullptr;
    if (present)
        dataBase->setSpatialScanInterface(getPointSet());
    if (present && dataBase->isPC2())
        dataBase->getChunkedOctree()->setColorGains(get(WhiteBalance));
    {
        std::scoped_lock lock(m_partsLock);
        std::swap(m_ownDataBase, dataBase);
    }
    set(HasOwnDataBase, present);
}

void PtSetObject::setProjectDataBase(SmartPtr<ScanPointOctDataBase> dataBase)
{
    // Leaves the repository while the old database is still in place; storing HasProjectDataBase
    // at the end lets the Agent add the scan again.
    if (const auto repository = repositoryOf(*this))
        repository->removeScan(*this);
    const bool present = dataBase != nullptr;
    // A scan placed with the project's cloud loses the moving and rotating that the constructor
    // allowed; a point cloud keeps them.
    if (present && !isPointCloud())
        setManipulatorSupportFlgs(ManipulatorSupport::None);
    {
        std::scoped_lock lock(m_partsLock);
        std::swap(m_projectDataBase, dataBase);
    }
    set(HasProjectDataBase, present);
}

} // namespace Yx
