#pragma once

#include "base/BaseNode.h"
#include "geometry/Mat4dfStack.h"
#include "view3d/Yx3d.h"

#include <optional>

namespace Yx {
class VisibilityManager;
enum class ViewerRole;
enum class ViewerType;
} // namespace Yx

namespace Yx3d {

class Camera;
class iRender3D;

/// What a frame has drawn of the point clouds.
struct RenderStat {
    uint32_t count32a = 0;
    uint64_t count64a = 0;
    uint32_t count32b = 0;
    uint64_t count64b = 0;
};

/// Bits of a frame's highlight mode.
namespace Highlight {
enum : int { None = 0, Look = 1, Marker = 2 };
}

/// A view's draw context: what every node and pass needs to know about the frame. It belongs to the render thread;
/// the refinement counters and the switches that other threads set are atomic.
class Draw3dInfo : public BaseNode {
    KW_CLASS(Draw3dInfo, BaseNode)
public:
    Draw3dInfo();
    ~Draw3dInfo() override;

    iRender3D* getRenderer3D() const { return m_renderer.get(); }
    void setRenderer3D(iRender3D* renderer);
    /// The camera of the frame; null before the first.
    Camera* getCamera() const { return m_camera.get(); }
    void setCamera(Camera* camera);
    Yx::VisibilityManager* getVisibilityManager() const { return m_visibility.get(); }
    void setVisibilityManager(Yx::VisibilityManager* manager);
    int getViewSizeX() const { return m_viewSizeX; }
    int getViewSizeY() const { return m_viewSizeY; }

    // Refinement

    /// 0 in an interactive frame, else the level of the refinement frame.
    int getIdleDraw() const { return m_idleDraw; }
    int isIdleStopped() const { return m_idleStopped; }
    /// For the visibility kernels, which give up when both are non-zero.
    const std::atomic<int>* getIdleDrawAddress() const { return &m_idleDraw; }
    const std::atomic<int>* getIdleStoppedAddress() const { return &m_idleStopped; }
    /// Asks for further frames while the camera rests.
    void requestRedraw() { requestNumRedraw(1); }
    void requestNumRedraw(int frames);

    // Matrices

    /// Model-view matrices, with the camera's at the bottom. Nodes push theirs while their children draw.
    Yx::Mat4dfStack& getMatrixStack() { return m_matrixStack; }
    const Mat4f& getMatModelView();
    const Mat4f& getMatCamOut();
    const Mat4f& getMatCamIn();
    const Mat4f& getMatAllOut();
    const Vec3f& getLocalCamPos();
    const Vec3f& getLocalCamDir();
    float getLocalDistanceToCamera();
    void invalidateMatModelView();
    void invalidateProjection();
    bool isInViewFrustum(const Vec3f& point);

    // Switches of the frame

    int highlightMode() const { return m_highlightMode; }
    void highlightMode(int mode) { m_highlightMode = mode; }
    bool frustumCulling() const { return m_frustumCulling; }
    bool normalizationSet() const { return m_normalization; }
    void setNormalization(bool on) { m_normalization = on; }
    bool getVisibleLayerDirtyFlg() const { return m_visibleLayerDirty; }
    void setVisibleLayerDirtyFlg(bool dirty) { m_visibleLayerDirty = dirty; }

private:
    SmartPtr<iRender3D> m_renderer;
    SmartPtr<Camera> m_camera;
    SmartPtr<Yx::VisibilityManager> m_visibility;
    std::atomic<int> m_viewSizeX = 1, m_viewSizeY = 1;
    std::atomic<int> m_idleDraw = 0, m_idleStopped = 0;
    Yx::Mat4dfStack m_matrixStack;
    int m_highlightMode = Highlight::None;
    bool m_frustumCulling = false;
    bool m_normalization = false;
    std::atomic<bool> m_visibleLayerDirty = false;
};

} // namespace Yx3d
