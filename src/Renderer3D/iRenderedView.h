#pragma once

#include "base/Result.h"
#include "base/Vec.h"
#include "model/BaseViewer.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class _3Root;
class CoordinateColorizer;
class iRenderCamera;
class RenderedLeaves;
struct ScanPointSettings;

/// What a renderer asks of the view that it draws for, which the view implements. Each call answers on the thread
/// that asks, as the view's own function of that name does; the renderer asks on the view's render thread.
class iRenderedView : public Yx::Viewer3dInterf {
    KW_CLASS(iRenderedView, Yx::Viewer3dInterf)
public:
    virtual _3Root* getSceneRoot() const = 0;
    /// The scene root's main camera, or null.
    virtual SmartPtr<iRenderCamera> getSceneRenderCamera() const = 0;
    virtual Vec2i getViewSize() const = 0;
    /// The current model's settings for this view.
    virtual ScanPointSettings getScanPointSettings() const = 0;
    /// True while the view shows exactly one scan of the newer octree.
    virtual bool getPc2SinglePointCloudRendering() const = 0;

    /// In pixels: the radii of the navigation border and of the ring that rolls the camera.
    virtual int getNavigationBorderRadius() const = 0;
    virtual int getRollSensitiveAreaRadius() const = 0;

    /// While incremental rendering is active, a refinement frame adds its points to those of the frame before.
    virtual bool isIncrementalRenderingActive() const = 0;
    /// What the picture holds of shuffled legacy leaves, which a refinement frame adds to.
    virtual RenderedLeaves& renderedLegacyLeaves() const = 0;
    /// Whether the frame at hand draws its points scaled down, or super-sampled.
    virtual bool shouldScalingBeUsed() const = 0;
    virtual bool shouldSuperSamplingBeUsed() const = 0;
    /// Made on first use, with the range of the scene.
    virtual SmartPtr<CoordinateColorizer> getCoordinateColorizer() = 0;
    /// Blends the frame's picture of the opaque objects over the bound target. For a node that is being drawn.
    virtual Result blendOpaqueGeometryColorBuffer(float alpha) = 0;
};

} // namespace Yx3d
