#pragma once

#include "base/Guarded.h"
#include "points/scan/PtReference.h"
#include "view3d/pointcloud/scan/CellMetrics.h"
#include "view3d/pointcloud/scan/PhotoInfo.h"
#include "view3d/pointcloud/scan/PtListCache.h"

namespace Yx3d {

/// How one view draws the cells that one reference names: as points, or as a photo. All that it keeps for that goes
/// with it. Render thread; it may be invalidated and destroyed on any.
class ScanDrawing {
public:
    explicit ScanDrawing(Yx::PtReference& reference);

    Yx::PtReference* getReference() const { return m_refObject; }
    const CellMetrics& getCellMetrics() const { return m_cellMetrics; }
    CellSight getCellSight() const { return m_cellSight.load(); }
    /// The points or the lens have changed.
    void invalidate() { m_rebuildMark = true; }

    /// In the frame on top of the matrix stack. While the points are being written it draws nothing, and does not wait.
    void draw(Draw3dInfo& info, std::optional<Rgb8> tint);
    /// After the scan's objects.
    void drawDone(Draw3dInfo& info);

    /// How opaque a point is in clear view.
    static float computeTomographAlpha(const Draw3dInfo& info, const ScanPointSettings& settings);

private:
    void followChanges(const Draw3dInfo& info, Yx::SelectionEntry& selection);
    void updateDrawPtInfo(Draw3dInfo& info, const ScanPointSettings& settings);
    CellSight sightOfCell(const Draw3dInfo& info) const;
    bool photoDraw(Draw3dInfo& info, const ScanPointSettings& settings);
    bool isTextureSharpEnough(const Draw3dInfo& info, const Rect& part) const;
    void cachedDraw(Draw3dInfo& info, const ScanPointSettings& settings, std::optional<Rgb8> tint);

    const SmartPtr<Yx::PtReference> m_refObject;
    const CellMetrics m_cellMetrics;
    std::atomic<bool> m_rebuildMark = false;
    Guarded<CellSight> m_cellSight;

    SmartPtr<Yx::SelectionEntry> m_selection; ///< What the rest was made for.
    SubsampleRate m_rate;
    PtListCache m_ptListCache;
    std::optional<PhotoInfo> m_photoInfo;
    bool m_drewPhoto = false;
};

} // namespace Yx3d
