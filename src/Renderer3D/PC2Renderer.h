#pragma once

#include "Renderer3D/OctreeRendererBase.h"
#include "Renderer3D/RenderPoint.h"

namespace Yx3d {

/// Puts the samples of a visibility pass on the screen: a grid, which is the only list, in the mode PC2SingleCloud,
/// or lists of points in the pass's camera coordinates in the mode PC2MultiClouds.
class PC2Renderer : public OctreeRendererBase {
public:
    enum class GridPath { Points, Quad };

    /// `lists` must outlive the renderer. `scanTrafo` leads from the database's frame to the model's.
    PC2Renderer(Draw3dInfo& info, const RenderPointLists& lists, PointRenderingMode mode,
                const Mat4d<double>& scanTrafo = {});

    void start();
    void render();
    void finish() { endPass(); }

    /// Overrides the way of drawing a grid that suits the driver.
    void setGridPath(GridPath path) { m_gridPath = path; }

    /// These two are for lists, after `start`. A size that is not fixed stays so.
    void adaptPC2MultiScanPointCloudPointSizes(float physicalScale, float fixedOffset);
    void setCameraToScanMatrixParameter(const Mat4f& matrix) { program().setUniform("cameraToScanMat", matrix); }

private:
    bool drawsGrid() const { return program().getRenderingMode() == PointRenderingMode::PC2SingleCloud; }

    const RenderPointLists& m_pointLists;
    const Mat4f m_scanTrafo;
    GridPath m_gridPath;
};

} // namespace Yx3d
