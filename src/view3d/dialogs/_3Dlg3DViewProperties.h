#pragma once

#include "ui/PropBase.h"
#include "view3d/Yx3d.h"

#include <QColor>

namespace Yx3d {

class _3Root;

/// The "General" page of a view's properties: camera kind, culling, render mode, background, stereo and the
/// compass, of the view whose root it is bound to. Reads and writes the view's renderer, draw context, root and the
/// application's settings. UI thread.
class _3Dlg3DViewProperties : public Yx::PropBase {
    KW_CLASS(_3Dlg3DViewProperties, Yx::PropBase)
public:
    _3Dlg3DViewProperties();

    void setObject(SmartPtr<Yx::Object> object) override;
    /// View to page, and page to view; both only once the page has been shown.
    void getValues() override;
    void setValues() override;
    /// Gives the view what the page found when it was bound.
    void restoreInitial() override;

    /// 1 is a reduced view: no camera or stereo controls.
    void setViewType(int viewType) { m_viewType = viewType; }

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    /// What the view showed when the page was bound.
    struct Snapshot {
        bool coordinateSystem = false;
        Vec3f topColor, bottomColor;
        bool wireframe = false, smoothShading = false;
        bool frustumCulling = false, backFaceCulling = false, acceleratedRendering = false;
        double stereoDepth = 0;
        bool stereo = false;
        int backgroundMode = 0;
        int cameraMode = 0;
    };

    void buildControls();
    void chooseColor(const char* swatchId, bool& changed);
    void applyBackgroundRule();
    /// Everything but the projection, under the view's scene lock.
    void writeView();
    /// Outside any lock: another camera keeps what lies at the centre of orbits its size.
    void setProjection(int mode);
    void chooseEnvironmentMap();

    bool m_topChanged = false, m_bottomChanged = false;
    int m_viewType = 0;
    Snapshot m_snapshot;
    SmartPtr<_3Root> m_root;

    int m_coordinateSystem = 0, m_wireframe = 0, m_smoothShading = 0, m_displayFps = 0, m_frustumCulling = 0;
    int m_backFaceCulling = 1, m_acceleratedRendering = 1, m_backgroundRadio = 0, m_cameraRadio = 1;
    int m_stereo = 0, m_depthPosition = 30;
    String m_environmentName;
    /// Chosen with "...", and empty until then.
    String m_environmentFile;
};

} // namespace Yx3d
