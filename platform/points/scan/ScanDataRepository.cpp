/*
 * Keeps the point database that a model's scans share, along with the model's point selection and
 * octree filter. When the first scan brings the database, the repository watches the transforms
 * from that scan upwards, places the cloud and announces it; later scans just join. One mutex
 * guards the state, but messages go out without it, so that their receivers can call back in.
 */
#include "points/scan/ScanDataRepository.h"

#include "model/RootObject.h"
#include "points/PtSelectionOctree.h"
#include "points/legacy/OctVisibilityFilter.h"
#include "points/scan/PtSetObject.h"

namespace Yx {

ScanDataRepository::ScanDataRepository(ModelContext& model) : m_root(model.root()) {}

ScanDataRepository::~ScanDataRepository() = default;

SmartPtr<ScanDataRepository> ScanDataRepository::of(ModelContext* model)
{
    return model ? model->service<ScanDataRepository>() : nullptr;
}

SmartPtr<ScanPointOctDataBase> ScanDataRepository::getSpatialDB() const
{
    std::scoped_lock lock(m_mutex);
    return m_spatialDB;
}

SmartPtr<PtSelectionOctree> ScanDataRepository::getOctreeSelection() const
{
    std::scoped_lock lock(m_mutex);
    return m_selection;
}

void ScanDataRepository::setOctreeSelection(SmartPtr<PtSelectionOctree> selection)
{
    std::scoped_lock lock(m_mutex);
    // The old selection leaves in the parameter, which outlives the lock, so it is released
    // without the mutex held.
    std::swap(m_selection, selection);
}

SmartPtr<OctVisibilityFilter> ScanDataRepository::getOctreeVisFilter() const
{
    std::scoped_lock lock(m_mutex);
    return m_filter;
}

void ScanDataRepository::setOctreeVisFilter(SmartPtr<OctVisibilityFilter> filter)
{
    std::scoped_lock lock(m_mutex);
    std::swap(m_filter, filter);
}

ExecReturn ScanDataRepository::changedNotify(const Notification&)
{
    placeCloud();
    return ExecReturn::Done;
}

void ScanDataRepository::placeCloud()
{
    std::scoped_lock lock(m_mutex);
    if (m_members.empty())
        return;
    // Any member will do, since they move together. The path leads from the cloud to the scan as
    // it was placed at import, and from there to where the scan stands now.
    const PtSetObject& scan = **m_members.begin();
    const Mat4d<double> toScan = scan.get(PtSetObject::ProjectPlacement);
    m_spatialDB->setConstructionTimeWorkspaceTrafoIn(toScan * scan.calcTrafoTo(m_root));
    m_spatialDB->setTrafoToGlobal(toScan * scan.calcTrafoTo(nullptr));
}

void ScanDataRepository::addScan(const PtSetObject& scan)
{
    const auto cloud = scan.getProjectDataBase();
    {
        std::scoped_lock lock(m_mutex);
        if (!cloud || (m_spatialDB && m_spatialDB != cloud))
            return;
        m_members.emplace(&scan);
        cloud->setScanDeleted(scan.getScanId(), false);
        // A database that was there before has been taken care of, so only the scan that brings it
        // goes on.
        if (std::exchange(m_spatialDB, cloud))
            return;
    }
    for (const Object* above = &scan; above; above = above->getParent())
        if (const auto* transform = dynamicCast<Transform>(above))
            transform->attr(Transform::Transformation).addObserver(this, Priority::First);
    // placeCloud takes the mutex itself, so the block above had to release it. Receivers of the
    // message then find the cloud in its place.
    placeCloud();
    m_root->send(Message::DataBaseAdded);
}

void ScanDataRepository::removeScan(const PtSetObject& scan)
{
    {
        std::scoped_lock lock(m_mutex);
        if (!m_members.erase(SmartPtr(&scan)))
            return;
        m_spatialDB->setScanDeleted(scan.getScanId(), true);
        if (!m_members.empty())
            return;
    }
    m_root->send(Message::DataBaseRemoved);
    std::scoped_lock lock(m_mutex);
    // A scan may have joined while the message went out, and then the database stays.
    if (m_members.empty())
        m_spatialDB.reset();
}

} // namespace Yx
