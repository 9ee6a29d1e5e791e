#pragma once

#include "model/ModelContext.h"
#include "model/Observer.h"

#include <set>

namespace Yx {

class OctVisibilityFilter;
class PtSelectionOctree;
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
    /// It moves with their folder. The root sends Message::DataBaseAdded after it has come, and
    /// Message::DataBaseRemoved before it goes.
    SmartPtr<ScanPointOctDataBase> getSpatialDB() const;

    /// The points that are selected in the model's databases; null for none. Views show a new one in their next frame.
    SmartPtr<PtSelectionOctree> getOctreeSelection() const;
    void setOctreeSelection(SmartPtr<PtSelectionOctree> selection);

    /// The host's own filter for legacy octrees, in model coordinates; null as a rule.
    SmartPtr<OctVisibilityFilter> getOctreeVisFilter() const;
    void setOctreeVisFilter(SmartPtr<OctVisibilityFilter> filter);

    ExecReturn changedNotify(const Notification& change) override;

private:
    friend class PtSetObject;
    void addScan(const PtSetObject& scan);
    void removeScan(const PtSetObject& scan);
    void placeCloud();

    const SmartPtr<RootObject> m_root;
    mutable std::mutex m_mutex;
    SmartPtr<ScanPointOctDataBase> m_spatialDB;
    std::set<SmartPtr<const PtSetObject>> m_members;
    SmartPtr<PtSelectionOctree> m_selection;
    SmartPtr<OctVisibilityFilter> m_filter;
};

} // namespace Yx
