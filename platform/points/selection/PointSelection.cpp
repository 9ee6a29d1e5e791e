/*
 * Works out which scan points a selection covers, and marks them deleted or takes that back. A
 * viewer or the current model supplies the scans, whose databases a formula is evaluated against.
 * Volume jobs turn their input's result into a test in global coordinates, which the formula
 * applies to each database in that database's own coordinates; other formulas take everything or
 * combine two formulas. Running a formula stores its selection, and a deletion, which has the
 * formula as its input, reads that stored selection. Each deletion is kept in the databases under
 * the formula's owner, so that undo can withdraw just that share.
 */
#include "points/selection/PointSelection.h"

#include "model/BaseViewer.h"
#include "model/Command.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtSetObject.h"

namespace Yx {

namespace {

std::vector<SmartPtr<PtSetObject>> scansOf(Object& top)
{
    // The top object may be a scan itself, so it is tested apart from what `collect` finds.
    std::vector<SmartPtr<PtSetObject>> scans;
    if (auto* scan = dynamicCast<PtSetObject>(&top))
        scans.emplace_back(scan);
    for (const auto& scan : top.collect<PtSetObject>())
        scans.push_back(scan);
    return scans;
}

bool showsPoints(const BaseViewer& viewer, const PtSetObject& scan)
{
    const auto* spatial = dynamicCast<Base3dViewer>(&viewer);
    // Only a 3D viewer can say which scans it draws; for other viewers, having a database is
    // enough.
    return spatial ? spatial->drawsPointsOf(scan) : scan.hasDataBase();
}

/// The scans that a selection made in the viewer reaches: those it draws, or without a viewer all of the current model.
std::vector<SmartPtr<PtSetObject>> scansToSelectIn(const BaseViewer* viewer)
{
    std::vector<SmartPtr<PtSetObject>> scans;
    // A viewer without a view object counts as no viewer, so the selection then reaches the whole
    // current model. Without a model either, the list is empty.
    if (viewer && viewer->getViewObject()) {
        for (auto& scan : scansOf(*viewer->getViewObject())) {
            if (showsPoints(*viewer, *scan))
                scans.push_back(std::move(scan));
        }
    } else if (const auto root = Models::theRoot()) {
        for (auto& scan : scansOf(*root)) {
            if (scan->hasDataBase())
                scans.push_back(std::move(scan));
        }
    }
    return scans;
}

std::vector<SmartPtr<ScanPointOctDataBase>> dataBasesOfScans(const std::vector<SmartPtr<PtSetObject>>& scans)
{
    std::vector<SmartPtr<ScanPointOctDataBase>> dataBases;
    for (const auto& scan : scans) {
        // Scans may share a database, which is then listed once, at its first place. Scans without
        // one drop out here, although `statesOf` still lists them with state 0.
        if (auto dataBase = scan->getDataBase(); dataBase && std::ranges::find(dataBases, dataBase) == dataBases.end())
            dataBases.push_back(std::move(dataBase));
    }
    return dataBases;
}

SpatialPointsInput::EvolutionStates statesOf(const std::vector<SmartPtr<PtSetObject>>& scans)
{
    SpatialPointsInput::EvolutionStates states;
    for (const auto& scan : scans)
        states.emplace(scan->getUuid(), scanEvolutionState(*scan));
    return states;
}

SelectionOperation operationOf(SelectionMode mode)
{
    switch (mode) {
    case SelectionMode::Remove: return SelectionOperation::Subtract;
    case SelectionMode::Intersect: return SelectionOperation::Intersect;
    // Add ends up here. New and Replace never do, since `combination` returns before it asks for
    // an operation.
    default: return SelectionOperation::Unite;
    }
}

// Shares the path with the attributes it came from, so the volume stays usable after the job's
// input has let go of it.
class PathVolume : public SelectionVolume {
public:
    explicit PathVolume(std::shared_ptr<const BrushSelectionPath> path) : m_path(std::move(path)) {}
    bool contains(const Vec3d<double>& global) const override { return m_path->containsPoint(global); }
    VolumeOverlap classify(const BoundingBoxTemplate<double>& global) const override
    {
        return m_path->classify(global);
    }

private:
    std::shared_ptr<const BrushSelectionPath> m_path;
};

class FrustumVolume : public SelectionVolume {
public:
    explicit FrustumVolume(std::shared_ptr<const PolygonFrustum> frustum) : m_frustum(std::move(frustum)) {}
    bool contains(const Vec3d<double>& global) const override { return m_frustum->contains(global); }
    VolumeOverlap classify(const BoundingBoxTemplate<double>& global) const override
    {
        return m_frustum->classify(global);
    }

private:
    std::shared_ptr<const PolygonFrustum> m_frustum;
};

} // namespace

bool hasScanWithDataBase(const Object& top)
{
    // The cast only serves `scansOf`, which hands out pointers to mutable scans; nothing is
    // changed through them here.
    return std::ranges::any_of(scansOf(const_cast<Object&>(top)), &PtSetObject::hasDataBase);
}

uint64_t scanEvolutionState(const PtSetObject& scan)
{
    const auto dataBase = scan.getDataBase();
    if (!dataBase)
        return 0;
    // The state is made from the octree's address, and for PC2 from its identity too, so it
    // changes when another octree takes its place. An address means nothing in another process, so
    // states compare only within one run of the program.
    const void* octree = dataBase->isPC2() ? static_cast<const void*>(dataBase->getChunkedOctree().get())
                                           : static_cast<const void*>(dataBase->getRootNode());
    const std::string identity = dataBase->isPC2() ? dataBase->getChunkedOctree()->identity() : std::string();
    return std::hash<const void*>()(octree) * 31 + std::hash<std::string>()(identity);
}

SmartPtr<SpatialPointsInput> SpatialPointsInput::ofViewer(const BaseViewer& viewer)
{
    return make<SpatialPointsInput>(statesOf(scansToSelectIn(&viewer)));
}

std::vector<SmartPtr<ScanPointOctDataBase>> dataBasesOf(const BaseViewer& viewer)
{
    return dataBasesOfScans(scansToSelectIn(&viewer));
}

PointCloudStatus getPointCloudVisualizationStatus(const BaseViewer* viewer, bool /*any*/)
{
    // A viewer whose scans have no database counts as showing none, the same as no viewer.
    return viewer && !dataBasesOf(*viewer).empty() ? PointCloudStatus::OctreeShown : PointCloudStatus::None;
}

PointCloudStatus getPointCloudStatus(const Object& top)
{
    return hasScanWithDataBase(top) ? PointCloudStatus::OctreeShown : PointCloudStatus::None;
}

SelectionRegion SelectionVolume::regionIn(const ScanPointOctDataBase& dataBase) const
{
    return regionIn(dataBase.getTrafoToGlobal());
}

SelectionRegion SelectionVolume::regionIn(const Mat4d<double>& toGlobal) const
{
    // The matrix is copied into both functions but the volume is not: they hold `this`, so the
    // region must not be used after the volume is gone.
    return {
        .contains = [this, toGlobal](const Vec3d<double>& point) { return contains(toGlobal.transformPoint(point)); },
        .classify =
            [this, toGlobal](const BoundingBoxTemplate<double>& box) {
                BoundingBoxTemplate<double> global;
                // The volume is asked about the upright global box around all eight turned
                // corners. This box can be larger than the real one: a square of side 1 turned by
                // 45 degrees gets bounds about 1.41 wide. Outside and Inside still hold for the
                // smaller box within, while Partly may be given for a box that is not cut. Two
                // opposite corners would not do, as a turned box can reach beyond them.
                for (int corner = 0; corner < 8; ++corner)
                    global.add(toGlobal.transformPoint(box.getCorner(corner)));
                constexpr SelectionRegion::Overlap byOverlap[] = {SelectionRegion::Overlap::Outside,
                                                                  SelectionRegion::Overlap::Partly,
                                                                  SelectionRegion::Overlap::Inside};
                // The table is indexed by the value of `VolumeOverlap`, so its order must follow
                // that enumeration: outside, partly, inside.
                return byOverlap[size_t(classify(global))];
            },
    };
}

SmartPtr<SelectionPathAttributes> createAttributes(const BrushSelectionPath& path)
{
    const auto attributes = make<SelectionPathAttributes>();
    // Copies the path, so later strokes on the caller's path do not reach a job that reads these
    // attributes.
    attributes->setPath(std::make_shared<const BrushSelectionPath>(path));
    return attributes;
}

void writeToAttributes(const PolygonFrustum& frustum, const SmartPtr<PolygonFrustumAttributes>& attributes)
{
    if (attributes)
        attributes->setFrustum(std::make_shared<const PolygonFrustum>(frustum));
}

std::shared_ptr<const SelectionVolume> VolumeSelectionJob::getVolume() const
{
    std::scoped_lock lock(m_lock);
    return m_volume;
}

Result VolumeSelectionJob::perform()
{
    // `link` holds on to the input's result while `makeVolume` reads it through a plain pointer.
    // Without an input it is null, and the subclass decides whether it can do without.
    const auto input = getPermanentInput(0);
    const auto link = input ? input->getResultLink() : nullptr;
    auto volume = makeVolume(link.get());
    // The volume is built before the lock is taken, so `getVolume` does not wait for it. A null
    // volume replaces the earlier one and gives Missing, which keeps a first run from setting
    // Complete, so the next one who needs the volume runs the job again.
    std::scoped_lock lock(m_lock);
    m_volume = std::move(volume);
    return m_volume ? Result::Ok : Result::Missing;
}

std::shared_ptr<const SelectionVolume> Path3dSelectionJob::makeVolume(const AttrContainer* link) const
{
    // A result of another type gives no path, hence no volume, and the run reports Missing.
    const auto* attributes = dynamicCast<SelectionPathAttributes>(link);
    const auto path = attributes ? attributes->getPath() : nullptr;
    return path ? std::make_shared<PathVolume>(path) : nullptr;
}

std::shared_ptr<const SelectionVolume> Polygon3dSelectionJob::makeVolume(const AttrContainer* link) const
{
    const auto* attributes = dynamicCast<PolygonFrustumAttributes>(link);
    const auto frustum = attributes ? attributes->getFrustum() : nullptr;
    return frustum ? std::make_shared<FrustumVolume>(frustum) : nullptr;
}

SmartPtr<PtSelectionFormula> PtSelectionFormula::everything()
{
    auto formula = make<PtSelectionFormula>();
    formula->m_kind = Kind::Everything;
    return formula;
}

SmartPtr<PtSelectionFormula> PtSelectionFormula::combination(SmartPtr<PtSelectionFormula> current,
                                                             SmartPtr<PtSelectionFormula> added, SelectionMode mode)
{
    // Both modes drop the current selection, so no combination is needed and the added formula is
    // used as it is.
    if (mode == SelectionMode::New || mode == SelectionMode::Replace)
        return added;
    // Adding to nothing is the added formula itself. Remove and Intersect still need a combination
    // without a first part, as their result is then empty rather than the added points.
    if (!current && mode == SelectionMode::Add)
        return added;
    auto formula = make<PtSelectionFormula>();
    formula->m_kind = Kind::Combination;
    formula->m_first = std::move(current);
    formula->m_second = std::move(added);
    formula->m_operation = operationOf(mode);
    return formula;
}

SmartPtr<PtSelectionOctree> PtSelectionFormula::evaluateIn(ScanPointOctDataBase& dataBase)
{
    // Held throughout the evaluation, so that two threads do not work out the same database twice.
    // A combination takes its parts' locks while holding its own, so a formula must never contain
    // itself.
    std::scoped_lock lock(m_lock);
    // Evaluated once per database: later changes to the inputs do not alter a selection kept here.
    // It also makes long chains cheap, since adding to a formula already evaluated only works out
    // the new part.
    if (const auto found = m_byDataBase.find(&dataBase); found != m_byDataBase.end())
        return found->second;

    auto selection = make<PtSelectionOctree>();
    switch (m_kind) {
    case Kind::Volume: {
        const auto job = dynamicCast<VolumeSelectionJob>(getPermanentInput(0));
        // Jobs reached this way need not have been run as inputs of the formula, because a viewer
        // may evaluate a formula that was never run itself.
        if (job && !job->isComplete())
            job->run();
        if (const auto volume = job ? job->getVolume() : nullptr)
            selection->select(dataBase, volume->regionIn(dataBase), true);
        break;
    }
    case Kind::Everything: selection->selectAll(dataBase); break;
    case Kind::Combination: {
        // Uniting into the empty selection takes over the first part, leaving that part's own kept
        // selection alone. With points 1, 2, 3 first and 2, 3, 4 second, Subtract then leaves 1,
        // Intersect 2 and 3, and Unite 1 to 4.
        if (m_first)
            selection->combine(dataBase, m_first->evaluateIn(dataBase).get(), SelectionOperation::Unite);
        selection->combine(dataBase, m_second->evaluateIn(dataBase).get(), m_operation);
        break;
    }
    // Cells are points of a grid, which the databases do not know by cell.
    case Kind::Cells: break;
    }
    m_byDataBase.emplace(&dataBase, selection);
    return selection;
}

SmartPtr<PtSelectionOctree> PtSelectionFormula::evaluate(const std::vector<SmartPtr<ScanPointOctDataBase>>& dataBases)
{
    // Gathers into a new selection, so the ones kept per database stay separate.
    auto selection = make<PtSelectionOctree>();
    for (const auto& dataBase : dataBases)
        selection->combine(*dataBase, evaluateIn(*dataBase).get(), SelectionOperation::Unite);
    return selection;
}

Result PtSelectionFormula::perform()
{
    const auto viewer = BaseViewer::getActiveViewer();
    // The scans are determined once, so that the selection and the recorded states speak of the
    // same ones.
    const auto scans = scansToSelectIn(viewer.get());
    auto selection = evaluate(dataBasesOfScans(scans));
    auto input = make<SpatialPointsInput>(statesOf(scans));
    // Locked only now, since `evaluateIn` takes the same lock. Selection and states are replaced
    // together.
    std::scoped_lock lock(m_lock);
    m_selection = std::move(selection);
    m_pointsInput = std::move(input);
    return Result::Ok;
}

SmartPtr<PtSelectionOctree> PtSelectionFormula::getSelection() const
{
    std::scoped_lock lock(m_lock);
    return m_selection;
}

SmartPtr<SpatialPointsInput> PtSelectionFormula::getPointsInputForFirstRun() const
{
    std::scoped_lock lock(m_lock);
    return m_pointsInput;
}

std::shared_ptr<const SelectionVolume> volumeOf(PtSelectionFormula& formula)
{
    // Null for a formula whose first input is not a volume job, and for a job that fails to make
    // its volume.
    const auto job = dynamicCast<VolumeSelectionJob>(formula.getPermanentInput(0));
    if (!job)
        return nullptr;
    if (!job->isComplete())
        job->run();
    return job->getVolume();
}

void DeletePointsJob::init(CreateType type, const AttrContainer* source)
{
    JobObject::init(type, source);
    setName("DeletePointsJob");
}

String DeletePointsJob::getInputName(unsigned index) const
{
    // Gives index 0 the name that `getFormula` looks for, so the formula is found by index and by
    // name alike. Index 1 is still "Input1".
    return index == 0 ? String(INPUT_SELECTION) : JobObject::getInputName(index);
}

SmartPtr<PtSelectionFormula> DeletePointsJob::getFormula() const
{
    return dynamicCast<PtSelectionFormula>(findPermanentInput(INPUT_SELECTION));
}

namespace {

/// The loaded grids of the scans follow their databases.
void refreshGrids(const PtSelectionFormula& formula)
{
    const auto root = Models::theRoot();
    // Null until the formula has run, and then there is nothing to refresh.
    const auto input = formula.getPointsInputForFirstRun();
    if (!root || !input)
        return;
    for (const auto& [uuid, state] : input->getEvolutionStates()) {
        // Looked up by id in the current model, so scans that have left it since are passed over.
        if (const auto scan = dynamicCast<PtSetObject>(root->findObject(uuid)))
            scan->followDeletions();
    }
}

} // namespace

Result DeletePointsJob::perform()
{
    const auto formula = getFormula();
    if (!formula)
        return Result::Missing;
    // `run` has completed the formula by now, as it is a permanent input, so its selection is
    // there to read.
    const auto selection = formula->getSelection();
    if (!selection)
        return Result::Missing;
    std::scoped_lock lock(m_lock);
    for (const auto& dataBase : selection->getDataBases()) {
        dataBase->setDeletedShare(formula->getDeletionOwner(), selection->getDeletedPoints(*dataBase));
        // Remembered for `undo`, which must reach these databases even if the viewer shows other
        // scans by then.
        m_changed.push_back(dataBase);
    }
    // After all shares are set, because the grids take their deletions from the databases.
    refreshGrids(*formula);
    return Result::Ok;
}

void DeletePointsJob::undo(int inputs)
{
    const auto formula = getFormula();
    std::vector<SmartPtr<ScanPointOctDataBase>> changed;
    {
        std::scoped_lock lock(m_lock);
        // Taking the list empties it, so a second undo withdraws nothing.
        changed = std::exchange(m_changed, {});
    }
    if (!formula)
        return JobObject::undo(inputs);
    // Removes only this formula's share; what other owners deleted stays deleted.
    for (const auto& dataBase : changed)
        dataBase->removeDeletedShare(formula->getDeletionOwner());
    refreshGrids(*formula);
    // Clears this job's Complete but not the formula's, so running the job again deletes the same
    // stored selection without evaluating it anew.
    JobObject::undo(inputs);
}

Result runDeletion(JobManagerCompletion& manager, SmartPtr<PtSelectionFormula> formula)
{
    if (!formula)
        return Result::Missing;
    const auto job = make<DeletePointsJob>();
    job->setPermanentInput(DeletePointsJob::INPUT_SELECTION, formula, 0);
    // Kept in the manager's list once it succeeds, which is what makes it available for undo.
    return manager.runJob(job, true, formula->getPointsInputForFirstRun());
}

} // namespace Yx
