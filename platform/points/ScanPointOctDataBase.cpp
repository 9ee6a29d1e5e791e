/*
 * Keeps an octree's points, where they stand, and which of them are deleted. Databases made by
 * shareOctree hold the deletions in common, while transforms, scan link and deleted scans belong
 * to each database alone. Every change of a share ends in setDeletedShare, which stores it and
 * passes the new union of all owners to the octree or the legacy leaves. The shared mutex guards
 * deletions and m_stateLock guards placement; no method holds both, and as neither is recursive, a
 * method that locks one must not be called under it.
 */
#include "points/ScanPointOctDataBase.h"

#include "points/ChunkedSelection.h"
#include "points/legacy/OctreeLeaf.h"
#include "points/scan/PtSetObject.h"

namespace Yx {

namespace {

constexpr size_t MostCoarseBoxes = 64;

// Both inputs must be ascending, since set_union merges them in one pass. A position in both comes
// out once: {2, 5} and {5, 9} give {2, 5, 9}.
std::vector<uint32_t> unitePositions(std::span<const uint32_t> a, std::span<const uint32_t> b)
{
    std::vector<uint32_t> united;
    united.reserve(a.size() + b.size());
    std::ranges::set_union(a, b, std::back_inserter(united));
    return united;
}

} // namespace

struct ScanPointOctDataBase::Deletions {
    struct Share {
        DeletedPoints points;
    };

    std::mutex lock;
    // Kept apart by owner, because several may delete the same point: when one share goes, a point
    // that another still holds must stay hidden.
    std::map<ShareOwner, Share> shares;
    uint64_t revision = 0;

    SelectionTree unitedTree() const
    {
        SelectionTree united;
        for (const auto& [owner, share] : shares)
            united = united ? combineSelections(united, share.points.chunked, SelectionOperation::Unite)
                            : share.points.chunked;
        return united;
    }

    std::vector<uint32_t> unitedPositions(const OctreeLeaf* leaf) const
    {
        std::vector<uint32_t> united;
        for (const auto& [owner, share] : shares) {
            if (const auto found = share.points.legacy.find(leaf); found != share.points.legacy.end())
                united = unitePositions(united, found->second);
        }
        return united;
    }
};

ScanPointOctDataBase::ScanPointOctDataBase(Kind kind, std::shared_ptr<ChunkedOctree> octree)
    : ScanPointOctDataBase(kind, std::move(octree), std::make_shared<Deletions>())
{}

ScanPointOctDataBase::ScanPointOctDataBase(Kind kind, SmartPtr<OctreeBaseNode> legacyRoot)
    : ScanPointOctDataBase(kind, std::move(legacyRoot), std::make_shared<Deletions>())
{}

ScanPointOctDataBase::ScanPointOctDataBase(Kind kind, std::shared_ptr<ChunkedOctree> octree,
                                           std::shared_ptr<Deletions> deletions)
    : m_kind(kind), m_octree(std::move(octree)), m_deletions(std::move(deletions))
{
    const pc2_Octree& records = m_octree->records();
    // The size is scale times two to the power of depth: a scale of 0.001 and a depth of 10 give
    // 1.024.
    const OctreeBaseNode::Place place{.size = std::ldexp(records.scale, records.depth)};
    m_root = make<OctreeBaseNode>(place, m_octree->bounds(), m_octree->pointCount());
    for (const OctreeCell& cell : m_octree->cells(MostCoarseBoxes))
        m_coarseBoxes.push_back(cell.box);
}

ScanPointOctDataBase::ScanPointOctDataBase(Kind kind, SmartPtr<OctreeBaseNode> legacyRoot,
                                           std::shared_ptr<Deletions> deletions)
    : m_kind(kind), m_deletions(std::move(deletions)), m_root(std::move(legacyRoot))
{}

ScanPointOctDataBase::~ScanPointOctDataBase() = default;

SmartPtr<ScanPointOctDataBase> ScanPointOctDataBase::shareOctree(Kind kind) const
{
    // A chunked octree gets a fresh root node from the constructor, a legacy one shares the root
    // itself. Both pass on the same Deletions, so a share set through either database counts for
    // both.
    SmartPtr<ScanPointOctDataBase> shared = m_octree ? new ScanPointOctDataBase(kind, m_octree, m_deletions)
                                                     : new ScanPointOctDataBase(kind, m_root, m_deletions);
    shared->m_sourceIdentity = m_sourceIdentity;
    return shared;
}

ScanPointOctDataBase::ShareOwner ScanPointOctDataBase::newShareOwner()
{
    // Starts at Permanent, which is 0, and is incremented before use, so the first owner handed
    // out is 1.
    static std::atomic<ShareOwner> last = Permanent;
    return ++last;
}

void ScanPointOctDataBase::setDeletedShare(ShareOwner owner, DeletedPoints share)
{
    std::scoped_lock lock(m_deletions->lock);
    auto& shares = m_deletions->shares;
    // Leaves of the old share need refreshing as well as those of the new one, or points that only
    // the old share deleted would stay hidden. Only the keys matter here, not whose positions
    // insert keeps.
    DeletedPoints::LeafPositions changed = share.legacy;
    bool treeChanged = share.chunked != nullptr;
    if (const auto old = shares.find(owner); old != shares.end()) {
        changed.insert(old->second.points.legacy.begin(), old->second.points.legacy.end());
        treeChanged = old->second.points.chunked != share.chunked;
    }
    if (share.isEmpty())
        shares.erase(owner);
    else
        shares[owner] = {std::move(share)};
    // Comes after the shares are updated, because the unions are formed from them, and under the
    // lock, so that threads cannot apply their unions out of order.
    applyDeletions(changed);
    if (treeChanged && m_octree)
        m_octree->setHidden(m_deletions->unitedTree());
    ++m_deletions->revision;
}

void ScanPointOctDataBase::removeDeletedShare(ShareOwner owner)
{
    setDeletedShare(owner, {});
}

void ScanPointOctDataBase::addPermanentDeletion(const DeletedPoints& deleted)
{
    DeletedPoints permanent;
    {
        // The lock ends with this block, since setDeletedShare locks the same mutex and would
        // deadlock if it were still held.
        std::scoped_lock lock(m_deletions->lock);
        if (const auto found = m_deletions->shares.find(Permanent); found != m_deletions->shares.end())
            permanent = found->second.points;
    }
    if (deleted.chunked)
        permanent.chunked = permanent.chunked
                                ? combineSelections(permanent.chunked, deleted.chunked, SelectionOperation::Unite)
                                : deleted.chunked;
    for (const auto& [leaf, positions] : deleted.legacy)
        permanent.legacy[leaf] = unitePositions(permanent.legacy[leaf], positions);
    setDeletedShare(Permanent, std::move(permanent));
}

// The caller must hold the lock of the deletions. A leaf that no share mentions any more gets an
// empty list.
void ScanPointOctDataBase::applyDeletions(const DeletedPoints::LeafPositions& changedLeaves)
{
    for (const auto& [leaf, positions] : changedLeaves)
        const_cast<OctreeLeaf*>(leaf)->setDeletedPoints(m_deletions->unitedPositions(leaf));
}

DeletedPoints ScanPointOctDataBase::getDeletedPoints() const
{
    std::scoped_lock lock(m_deletions->lock);
    DeletedPoints united{m_deletions->unitedTree(), {}};
    for (const auto& [owner, share] : m_deletions->shares) {
        for (const auto& [leaf, positions] : share.points.legacy)
            united.legacy[leaf] = unitePositions(united.legacy[leaf], positions);
    }
    return united;
}

uint64_t ScanPointOctDataBase::getDeletionRevision() const
{
    std::scoped_lock lock(m_deletions->lock);
    return m_deletions->revision;
}

Mat4d<float> ScanPointOctDataBase::getTrafo() const
{
    std::scoped_lock lock(m_stateLock);
    return m_toScan;
}

void ScanPointOctDataBase::setTrafo(const Mat4d<float>& toScan)
{
    std::scoped_lock lock(m_stateLock);
    m_toScan = toScan;
}

// getSpatialScanInterface and getTrafo lock m_stateLock themselves, so it is taken here only for
// the fallback. While the scan's object can be reached, the result follows its present placement
// and m_toGlobal is ignored.
Mat4d<double> ScanPointOctDataBase::getTrafoToGlobal() const
{
    if (const auto grid = getSpatialScanInterface())
        if (const auto scan = grid->getPtSetObject())
            return Mat4d<double>(getTrafo()) * scan->calcTrafoTo(nullptr);
    std::scoped_lock lock(m_stateLock);
    return m_toGlobal;
}

void ScanPointOctDataBase::setTrafoToGlobal(const Mat4d<double>& toGlobal)
{
    std::scoped_lock lock(m_stateLock);
    m_toGlobal = toGlobal;
}

Mat4d<double> ScanPointOctDataBase::getConstructionTimeWorkspaceTrafoIn() const
{
    std::scoped_lock lock(m_stateLock);
    return m_toModel;
}

Mat4d<double> ScanPointOctDataBase::getConstructionTimeWorkspaceTrafoOut() const
{
    Mat4d<double> fromModel = getConstructionTimeWorkspaceTrafoIn();
    fromModel.invertRigid();
    return fromModel;
}

void ScanPointOctDataBase::setConstructionTimeWorkspaceTrafoIn(const Mat4d<double>& toModel)
{
    std::scoped_lock lock(m_stateLock);
    m_toModel = toModel;
}

SmartPtr<ScanDataInterf> ScanPointOctDataBase::getSpatialScanInterface() const
{
    std::scoped_lock lock(m_stateLock);
    return m_scanInterface;
}

void ScanPointOctDataBase::setSpatialScanInterface(SmartPtr<ScanDataInterf> scan)
{
    std::scoped_lock lock(m_stateLock);
    // After the swap the parameter holds the old interface and is destroyed only once the lock is
    // released, so whatever that sets off can call this database without a deadlock.
    std::swap(m_scanInterface, scan);
}

bool ScanPointOctDataBase::isScanDeleted(ScanId scan) const
{
    std::scoped_lock lock(m_stateLock);
    return m_deletedScans.contains(scan);
}

void ScanPointOctDataBase::setScanDeleted(ScanId scan, bool deleted)
{
    std::scoped_lock lock(m_stateLock);
    if (deleted)
        m_deletedScans.insert(scan);
    else
        m_deletedScans.erase(scan);
}

} // namespace Yx
