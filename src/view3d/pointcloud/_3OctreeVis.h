#pragma once

#include "Renderer3D/raster/PointRaster.h"
#include "view3d/pointcloud/ClippingBoxCollector.h"
#include "view3d/pointcloud/DrawPtInfo.h"
#include "view3d/pointcloud/OctreeDebugOverlay.h"
#include "view3d/pointcloud/ScanDataBaseList.h"
#include "view3d/pointcloud/kernels/VisibilityPass.h"

namespace Yx3d {

class PC1Renderer;

/// The node that draws all octree databases of one view. It belongs directly below the scene's root.
///
/// It follows the scans below its view object on whichever thread changes them, and draws on the render thread. A
/// frame takes the model lock only for clipping boxes, for a selection of objects, and to find a new scan's node.
class _3OctreeVis : public _3Object {
    KW_CLASS(_3OctreeVis, _3Object)
public:
    _3OctreeVis();
    ~_3OctreeVis() override;
    void init(CreateType type, const Yx::AttrContainer* source) override;
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    /// The model's root, a folder of scans, or null for nothing. Only the root shows the project's point cloud.
    void setViewObject(SmartPtr<Yx::Object> object);
    /// Chooses the scan's database anew. These two ignore null.
    void addOrUpdateScan(Yx::PtSetObject* scan);
    void removeScan(Yx::PtSetObject* scan);
    static bool containedInProjectPointCloud(const Yx::PtSetObject* scan);
    /// Whether frames draw the scan's points, as they decide it now. Any thread; takes the model lock.
    bool drawsPointsOf(const Yx::PtSetObject& scan) const;

    size_t getDataBaseListSize() const { return m_dataBaseList.size(); }
    int countPC1DBs() const;
    int countPC2DBs() const;

    /// Draws legacy leaves red that have lost points.
    void setEnableHighlightOutDatedLeafs(bool on) { m_highlightOutdatedLeafs = on; }
    /// Switched off, lists go to OpenGL as points even when that draws in software.
    void setEnablePointRaster(bool on) { m_rasterAllowed = on; }
    /// Switched off, the scans hide nothing of each other in their passes. The picture is the same, at a higher cost.
    void setEnableSharedDepthTest(bool on) { m_sharedDepthTest = on; }
    /// What a frame's passes may take, from the sort before them; the first always runs. 0.04 s unless set.
    void setPassTimeBudget(double seconds) { m_passTimeBudget = seconds; }
    /// Under the scene lock.
    OctreeDebugOverlay& getDebugOverlay() { return m_debugOverlay; }

    int draw3dPrepare(Draw3dInfo& info) override;
    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;

protected:
    bool drawsScanPoints() const override { return true; }

private:
    using DataBase = Yx::ScanPointOctDataBase;
    enum class Kind { Legacy, Chunked };
    struct Frame;

    int countPCDBs(Kind kind) const;

    // Following the model, under the model lock: _3OctreeVis.cpp
    void onModelMessage(Yx::Object& sender, Yx::Message message);
    void addScansBelow(Yx::Object& top);
    /// Observes the scan and lists its database; true when the list changed, which the caller announces.
    bool followScan(Yx::PtSetObject* scan);
    /// Stops observing the scan and drops its database; true when the list changed, which the caller announces.
    bool forgetScan(Yx::PtSetObject* scan);
    SmartPtr<DataBase> chooseDataBase(const Yx::PtSetObject& scan) const;
    void onDataBaseListChanged();
    void announceDataBases(OglViewer& viewer) const;

    // A frame: _3OctreeVisFrame.cpp
    bool anyDataBaseVisible(Frame& frame);
    bool isDataBaseVisible(OctDBSortItem& item, const Frame& frame) const;
    static bool isProjectCloudVisible(const Yx::VisibilityManager* visibility);
    /// Of a scan's node that is up to date with the layers.
    static bool showsPointsOfNode(const _3Object& node);
    void prepareRenderingTransformations(OctDBSortItem& item, const Frame& frame) const;
    void setPointSize(const Frame& frame);
    void prepareTomograph(Frame& frame);
    bool renderDataBases(Frame& frame);
    static std::optional<Rgb8> specialColorOf(const OctDBSortItem& item, const Frame& frame);

    // Chunked databases: _3OctreeVisChunked.cpp
    void performVisibilityDetermination(Frame& frame);
    SortItems prioritySortDatabases(const Frame& frame);
    PassSettings makePassSettings(const OctDBSortItem& item, const Frame& frame, float scale) const;
    OctreeVisibilityContext& visibilityContextOf(const OctDBSortItem& item, const Frame& frame);
    void forgetRemovedDataBases();
    void determineGrid(OctDBSortItem& item, Frame& frame);
    void determineListsJointly(std::vector<OctDBSortItem*>& scans, Frame& frame);
    bool runJointRound(const std::vector<OctDBSortItem*>& scans, const std::vector<bool>& runs,
                       std::span<const size_t> round, const std::optional<SampleSpread>& spread, float scale,
                       Frame& frame);
    std::optional<SampleSpread> sampleSpreadFor(const Frame& frame, float scale) const;
    bool drawsListsByRaster(const Frame& frame) const;
    void releaseUnusedPictures(const Frame& frame);
    void reportCacheSize(const Frame& frame);
    int64_t renderOctreeDBPC2(OctDBSortItem& item, Frame& frame);
    int64_t renderLists(const pc2_MultiplePointCloudsVisibilityResult& result, const OctDBSortItem& item,
                        Frame& frame) const;
    void drawRaster(const Frame& frame);

    // Legacy databases: _3OctreeVisLegacy.cpp
    void updateVisibilityFilter(const Frame& frame);
    int64_t renderOctreeDBPC1(OctDBSortItem& item, Frame& frame);
    int64_t renderLeaves(PC1Renderer& renderer, std::span<Yx::OctreeLeaf* const> leaves, std::optional<Rgb8> tint,
                         const Frame& frame) const;
    int64_t renderSelection(PC1Renderer& renderer, const OctDBSortItem& item, const Frame& frame) const;

    SmartPtr<Yx::Object> m_viewObject; ///< Under the model lock.
    ScanDataBaseList m_dataBaseList;
    const SmartPtr<ClippingBoxCollector> m_clippingBoxCollector;
    const int m_leafPointBudget, m_leafPointThreshold;
    std::atomic<bool> m_highlightOutdatedLeafs = false, m_rasterAllowed = true, m_sharedDepthTest = true;
    std::atomic<double> m_passTimeBudget = 0.04;

    // The rest belongs to the render thread.

    std::map<SmartPtr<DataBase>, OctreeVisibilityContext> m_visibilityContexts;
    pc2_MultiplePointCloudsVisibilityResult m_singleCloudPoints;
    SmartPtr<DataBase> m_singleCloud;   ///< Whose points those are.
    uint64_t m_singleCloudRefusals = 0; ///< The loader's count of refusals when the grid's pass ran.
    std::optional<SampleSpread> m_jointSpread;
    PointRaster m_raster;
    Yx::OctGroupVisibilityFilter m_visibilityFilter;
    DrawPtInfo m_drawPtInfo;
    OctreeDebugOverlay m_debugOverlay;
    double m_lastSortTime = 0;
    int64_t m_reportedCacheSize = 0;
    bool m_announced = false;
    bool m_pointLoadingSuspended = false;
};

} // namespace Yx3d
