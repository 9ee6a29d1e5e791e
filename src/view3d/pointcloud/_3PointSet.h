#pragma once

#include "base/Guarded.h"
#include "view3d/pointcloud/scan/CellMetrics.h"
#include "view3d/scene/_3ScanNode.h"

#include <memory>

namespace Yx {
class PointSet;
class PtReference;
class PtSetObject;
enum class ViewerRole;
} // namespace Yx

namespace Yx3d {

class Camera;
class ScanDrawing;

/// The node of one scan. It shows the scanner where that stood and, unless the view has the scan as an octree, the
/// cells that its one reference object names: as points, or as a photo. It follows the scan's loading and unloading.
/// Drawn on the render thread; all else works on any.
class _3PointSet : public _3ScanNode {
    KW_CLASS(_3PointSet, _3ScanNode)
public:
    static constexpr Yx::AttrDefinition<int> OpMode{7, "OpMode"};
    YX_ATTRIBUTES(OpMode)

    static constexpr Rgb8 NoTint{255, 255, 255};

    _3PointSet();
    ~_3PointSet() override;
    void init(CreateType type, const Yx::AttrContainer* source) override;
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    unsigned getNumRefObjects() const override { return getRefObject(0) ? 1 : 0; }
    SmartPtr<Yx::Object> getRefObject(unsigned index) const override;
    bool isRefObject(const Yx::Object* object) const override { return object && getRefObject(0) == object; }
    /// A Yx::PtReference replaces the one there is. True when it leads to a grid of several rows and columns.
    bool addRefObject(Yx::Object* object) override;
    /// Of the grid that the reference leads to, as it was when the reference came.
    CellMetrics getPhotoCellMetrics() const;
    /// Of the latest frame that drew the grid.
    CellSight getCellSight() const;
    bool rmRefObject(Yx::Object* object) override;
    int rmAllRefObjects() override { return rmRefObject(getRefObject(0)) ? 1 : 0; }

    bool isPointCloud() const;
    bool isSFMScan() const;

    Rgb8 getScanPtDrawColor() const { return m_scanPtDrawColor; }
    void setScanPtDrawColor(Rgb8 color) override { m_scanPtDrawColor = color; }
    void resetScanPtDrawColor() { setScanPtDrawColor(NoTint); }
    bool getRender2dSelection() const override { return m_render2dSelection; }
    void setRender2dSelection(bool on) override { m_render2dSelection = on; }
    float getPtSizeFactor() const { return m_ptSizeFactor; }
    void setPtSizeFactor(float factor) { m_ptSizeFactor = factor; }

    /// The scanner stays when the scan's layer is hidden.
    void updateVisibilityFlgs(bool own) override;
    using _3Object::updateVisibilityFlgs;
    bool drawObjectOrChildren() const override;
    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;

    // The symbol of the scanner, or of a photo's camera: _3PointSetSymbol.cpp

    bool getShowScanPos() const { return m_showFlags & ShowScanPos; }
    bool getShowScanPosOnly() const { return m_showFlags & ShowScanPosOnly; }
    /// Built on first use, once for all scans of the view. Null outside a view, and while its file is being read.
    SmartPtr<_3Object> getScanPosObject() const;
    void drawScanPos(Draw3dInfo& info);
    /// Around the symbol if that is shown, else the cube from -1 to 1.
    Yx::Box getBBox() const override;
    unsigned getNumRenderObjects() const override;
    _3Object* matchPickResult(_3Object* picked, unsigned index) override;

private:
    /// The node is the view's, shared by all of its scans; the name is this scan's.
    struct Symbol {
        SmartPtr<_3Object> node;
        Yx::Box box;
        String name;
    };

    static SmartPtr<Camera> viewFromScan(_3Object* node, _3Root* root, Camera* current, Yx::ViewerRole role);

    SmartPtr<Yx::PtSetObject> getScan() const;
    /// Of the reference.
    SmartPtr<Yx::PointSet> getPointSet() const;
    void setReferencedObject(Yx::PtReference* reference);

    void followScan(Yx::PtSetObject& scan, Yx::Message message);
    void showObjectsOf(Yx::PtSetObject& scan);
    void followShowPos();

    bool drawsGrid(const Draw3dInfo& info) const;
    std::optional<Rgb8> getTint() const;

    bool showsSymbol() const { return m_showFlags != 0; }
    bool isSymbolInSight(const Draw3dInfo& info) const;
    _3Object* initScanPosVisualizer() const;

    Guarded<std::shared_ptr<ScanDrawing>> m_drawing; ///< Null without a reference.
    mutable Guarded<Symbol> m_scanPosObject;
    Guarded<Rgb8> m_scanPtDrawColor = NoTint;
    std::atomic<int> m_showFlags = 0;
    std::atomic<bool> m_render2dSelection = false;
    std::atomic<float> m_ptSizeFactor = 1;
    bool m_ownHighlightMode = false; ///< From `draw3d` to `draw3dDone`.
};

} // namespace Yx3d
