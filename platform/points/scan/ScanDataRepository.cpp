#include "points/scan/ScanDataRepository.h"

#include "model/RootObject.h"
#include "points/ScanPointOctDataBase.h"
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
    followRoot();
    return ExecReturn::Done;
}

void ScanDataRepository::followRoot()
{
    if (const auto cloud = getSpatialDB())
        cloud->setTrafoToGlobal(cloud->getConstructionTimeWorkspaceTrafoIn() * m_root->get(Transform::Transformation));
}

void ScanDataRepository::addScan(const PtSetObject& scan)
{
    const auto cloud = scan.getProjectDataBase();
    {
        std::scoped_lock lock(m_mutex);
        if (!cloud || (m_spatialDB && m_spatialDB != cloud))
            return;
        m_members.insert(&scan);
        cloud->setScanDeleted(scan.getScanId(), false);
        if (std::exchange(m_spatialDB, cloud))
            return;
    }
    m_root->attr(Transform::Transformation).addObserver(this, Priority::First);
    followRoot();
    m_root->send(Message::DataBaseAdded);
}

void ScanDataRepository::removeScan(const PtSetObject& scan)
{
    {
        std::scoped_lock lock(m_mutex);
        if (!m_members.erase(&scan))
            return;
        m_spatialDB->setScanDeleted(scan.getScanId(), true);
        if (!m_members.empty())
            return;
    }
    m_root->send(Message::DataBaseRemoved);
    std::scoped_lock lock(m_mutex);
    if (m_members.empty())
        m_spatialDB.reset();
}

} // namespace Yx
