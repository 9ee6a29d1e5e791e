#include "points/ScanPointOctDataBase.h"

#include "points/scan/PtSetObject.h"

namespace Yx {

namespace {

constexpr size_t MostCoarseBoxes = 64;

} // namespace

ScanPointOctDataBase::ScanPointOctDataBase(Kind kind, std::shared_ptr<ChunkedOctree> octree)
    : m_kind(kind), m_octree(std::move(octree))
{
    const pc2_Octree& records = m_octree->records();
    const OctreeBaseNode::Place place{.size = std::ldexp(records.scale, records.depth)};
    m_root = make<OctreeBaseNode>(place, m_octree->bounds(), m_octree->pointCount());
    for (const OctreeCell& cell : m_octree->cells(MostCoarseBoxes))
        m_coarseBoxes.push_back(cell.box);
}

ScanPointOctDataBase::ScanPointOctDataBase(Kind kind, SmartPtr<OctreeBaseNode> legacyRoot)
    : m_kind(kind), m_root(std::move(legacyRoot))
{}

ScanPointOctDataBase::~ScanPointOctDataBase() = default;

SmartPtr<ScanPointOctDataBase> ScanPointOctDataBase::shareOctree(Kind kind) const
{
    return m_octree ? make<ScanPointOctDataBase>(kind, m_octree) : make<ScanPointOctDataBase>(kind, m_root);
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
