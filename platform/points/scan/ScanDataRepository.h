#pragma once

#include "model/ModelContext.h"
#include "model/Observer.h"

#include <set>

namespace Yx {

class OctVisibilityFilter;
class PtSetObject;
class ScanPointOctDataBase;

/// What a model has once for all its scans. Any thread.
class ScanDataRepository : public Observer {
public:
    explicit ScanDataRepository(ModelContext& model);
    ~ScanDataRepository() override;

    /// Null without a model.
    static SmartPtr<ScanDataRepository> of(ModelContext* model);

    /// The project point cloud: the database that the model's scans share, for as long as one of them is there.
    /// The root sends Message::DataBaseAdded after it has come, and Message::DataBaseRemoved before it goes.
    SmartPtr<ScanPointOctDataBase> getSpatialDB() const;

    /// The host's own filter for legacy octrees, in model coordinates; null as a rule.
    SmartPtr<OctVisibilityFilter> getOctreeVisFilter() const;
    void setOctreeVisFilter(SmartPtr<OctVisibilityFilter> filter);

    ExecReturn changedNotify(const Notification& change) override;

private:
    friend class PtSetObject;
    void addScan(const PtSetObject& scan);
    void removeScan(const PtSetObject& scan);
    void followRoot();

    const SmartPtr<RootObject> m_root;
    mutable std::mutex m_mutex;
    SmartPtr<ScanPointOctDataBase> m_spatialDB;
    std::set<const PtSetObject*> m_members;
    SmartPtr<OctVisibilityFilter> m_filter;
};

} // namespace Yx
