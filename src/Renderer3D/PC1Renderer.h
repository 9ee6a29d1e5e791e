#pragma once

#include "Renderer3D/OctreeRendererBase.h"
#include "Renderer3D/PC1LeafFilters.h"
#include "Renderer3D/RenderPoint.h"

namespace Yx {
class OctreeLeafSelection;
class ScanPointOctDataBase;
} // namespace Yx

namespace Yx3d {

struct PC1RenderOptions {
    uint8_t pointAlpha = 255;
    int subsampleFactor = 1; ///< Above 1, leaves are thinned out the more, the farther away they are.
    double subsampleScale = 1;
    int minimumPoints = -1; ///< A shuffled leaf is drawn only when more points than this are due.
    PC1FilterSwitches filters{};
};

/// Draws a legacy octree leaf by leaf: `start`, the leaves, the selected leaves, `finish`. The level of detail is a
/// prefix of a leaf's points, which OpenGL reads where they lie. Scans with few points share a batch instead.
class PC1Renderer : public OctreeRendererBase {
public:
    static constexpr size_t BatchSize = 14'000;
    static constexpr unsigned FewestDirectPoints = 100;

    /// The top of the matrix stack must lead from the model's frame to the camera's. `dataBaseToModel` places the
    /// database of a scan; a project's database knows its own place. Without a camera nothing is drawn.
    PC1Renderer(Draw3dInfo& info, const Yx::ScanPointOctDataBase& dataBase, const Mat4d<double>& dataBaseToModel,
                const PC1RenderOptions& options = {});

    void start();
    /// These two return how many points they drew. A view that refines by adding counts those of earlier frames too.
    int renderLeaf(const Yx::OctreeLeaf& leaf, bool lodEnabled, bool dynamicPointSize);
    int renderLeafSelection(const Yx::OctreeLeafSelection& selection, bool lodEnabled, bool dynamicPointSize);
    void finish();

    /// Clear view raises it from leaf to leaf.
    uint8_t getPointAlpha() const { return m_options.pointAlpha; }

    /// Which of a shuffled leaf's points a refinement frame draws, `added` of them: the end of the point data's window
    /// again, as far as they reach, and then those that follow the `earlier` ones. `offset` is where the first begin.
    static std::vector<uint32_t> refinementIndices(unsigned earlier, unsigned added, unsigned window, unsigned& offset);

private:
    struct ActiveLeaf;

    int render(const Yx::OctreeLeaf& leaf, const Yx::OctreeLeafSelection* selection, bool lodEnabled,
               bool dynamicPointSize);
    void setActiveLeafNode(const ActiveLeaf& active);
    double calculateNodeLevelOfDetail(const ActiveLeaf& active);
    double renderFractionOf(double levelOfDetail) const;

    unsigned renderLeafInternal(const ActiveLeaf& active);
    unsigned renderScan(const ActiveLeaf& active, unsigned scanIndex);
    unsigned renderScanSWPath(const ActiveLeaf& active, const Yx::CompactScanPt* points, size_t count,
                              const uint32_t* indices);
    unsigned renderLeafInternalPointsRandomized(const ActiveLeaf& active);

    unsigned renderSelectionRandomized(const ActiveLeaf& active, unsigned due);

    /// The first `count` points, or those that so many `indices` name.
    unsigned renderVertexArrayDirect(const Yx::CompactScanPt* points, size_t count, const uint32_t* indices = nullptr);
    void addPointToVertexArray(const Yx::CompactScanPt& point, const Yx::BoundingBoxTemplate<double>& box);
    void renderVertexArrayBuffer();

    PC1RenderOptions m_options;
    const Mat4d<double> m_dataBaseToModel;
    const std::optional<Yx::OctLevelOfDetailHint> m_view; ///< Empty without a camera.
    const bool m_clearView;
    /// Takes points in model coordinates, as those of the batch are.
    const std::shared_ptr<PointRenderingShaderProgram> m_batchProgram;

    double m_cameraDistance = 0; ///< To the latest leaf whose level of detail was worked out.
    std::vector<pc2_RenderPoint> m_batch;
    std::vector<uint32_t> m_adaptiveIndices;
};

} // namespace Yx3d
