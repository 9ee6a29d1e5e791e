// How the octree display draws legacy databases, leaf by leaf.

#include "Renderer3D/PC1Renderer.h"
#include "model/AppInterface.h"
#include "model/Models.h"
#include "points/scan/ScanDataRepository.h"
#include "view3d/pointcloud/_3OctreeVisFrame.h"

namespace Yx3d {

namespace {

constexpr Rgb8 OutdatedColor{255, 0, 0};

bool usesLevelOfDetail(const Draw3dInfo& info)
{
    // A web export goes without level of detail, whatever the setting says.
    return !info.getWebExportMode() && Yx::theApp()->general().get(Yx::GeneralSettings::LevelOfDetailEnabled);
}

void setupSpecialColorRendering(PC1Renderer& renderer, std::optional<Rgb8> tint)
{
    tint ? renderer.setUniqueColor(*tint) : renderer.resetUniqueColor();
}

} // namespace

/// The group is in model coordinates.
void _3OctreeVis::updateVisibilityFilter(const Frame& frame)
{
    // The group is a member and outlives the frame, so last frame's filters have to go before new
    // ones are added.
    m_visibilityFilter.removeAllFilters();
    if (const auto repository = Yx::ScanDataRepository::of(Yx::Models::theContext()))
        m_visibilityFilter.addFilter(repository->getOctreeVisFilter());

    if (const auto boxes = m_clippingBoxCollector->getEnabledBoxesIn(frame.modelToGlobal); !boxes.empty()) {
        const auto clipping = make<Yx::OctMultipleOrientedClippingBoxVisFilter>();
        for (const Yx::OrientedClippingBox& box : boxes)
            clipping->addClippingBox(box);
        m_visibilityFilter.addFilter(clipping);
    }

    // The camera's frustum is in camera coordinates and must be brought into those of the model,
    // like the boxes above. The camera is not null here, as draw3d has checked it.
    Yx::ViewFrustum frustum = frame.camera->getViewFrustum();
    frustum.transform(Mat4f(frame.cameraToModel));
    m_visibilityFilter.addFilter(make<Yx::OctFrustumVisibilityFilter>(frustum));
}

int64_t _3OctreeVis::renderOctreeDBPC1(OctDBSortItem& item, Frame& frame)
{
    std::vector<Yx::OctreeLeaf*> visibleLeaves;
    // The databases share one filter group, so it has to be set to this one's coordinates before
    // any leaf is tested. renderSelection, called further down, tests its leaves with the same
    // setting.
    m_visibilityFilter.setTrafoToLocal(item.modelToDataBase);
    if (Yx::OctreeBaseNode* root = item.dataBase->getRootNode())
        root->collectVisibleLeaves(m_visibilityFilter, visibleLeaves);
    m_debugOverlay.drawDebugInformation(frame.info, item, visibleLeaves, m_visibilityFilter,
                                        m_drawPtInfo.subsampleScale);

    // The alpha becomes a byte by cutting off the fraction: 0.5 gives 127.
    const float alpha = m_drawPtInfo.computeTomographAlpha(frame.info, frame.settings, frame.chunkedCount > 0);
    PC1Renderer renderer(frame.info, *item.dataBase, item.dataBaseToModel,
                         {.pointAlpha = uint8_t(alpha * 255),
                          .subsampleFactor = m_drawPtInfo.subsample,
                          .subsampleScale = m_drawPtInfo.subsampleScale,
                          .minimumPoints = m_leafPointThreshold});
    renderer.start();
    int64_t drawn = renderLeaves(renderer, visibleLeaves, specialColorOf(item, frame), frame);
    // Has to follow the leaves, since it draws over the depth that they left behind. Its points
    // are added to the count, so selected ones count twice.
    drawn += renderSelection(renderer, item, frame);
    renderer.finish();
    return drawn;
}

// Returns the number of points drawn, which covers just a part of the leaves if the budget or an
// interruption ended the loop.
int64_t _3OctreeVis::renderLeaves(PC1Renderer& renderer, std::span<Yx::OctreeLeaf* const> leaves,
                                  std::optional<Rgb8> tint, const Frame& frame) const
{
    const bool levelOfDetailEnabled = usesLevelOfDetail(frame.info);
    setupSpecialColorRendering(renderer, tint);
    int64_t drawn = 0;
    for (const Yx::OctreeLeaf* leaf : leaves) {
        // Lets a frame exceed the previous one by no more than the budget, give or take a leaf,
        // and asks for another frame to go on. With a budget of 1000 and 5000 points last time,
        // the loop stops before the next leaf once more than 6000 are drawn. A budget of 0 sets no
        // limit.
        if (m_leafPointBudget > 0 && drawn - m_drawPtInfo.lastFramePoints > m_leafPointBudget) {
            frame.info.requestRedraw();
            break;
        }
        const bool outdated = m_highlightOutdatedLeafs && leaf->isOutdated() && !leaf->isBeingEdited();
        if (outdated) {
            renderer.setUniqueColor(OutdatedColor);
            frame.viewer.requestNonIncrementalFrame();
        }
        drawn += renderer.renderLeaf(*leaf, levelOfDetailEnabled, m_drawPtInfo.adaptivePointSize);
        // The colour belongs to the renderer and would carry over to the next leaf, so the
        // database's tint is set again.
        if (outdated)
            setupSpecialColorRendering(renderer, tint);
        if (frame.isInterrupted())
            break;
    }
    return drawn;
}

/// Draws the selected points a second time, over themselves.
int64_t _3OctreeVis::renderSelection(PC1Renderer& renderer, const OctDBSortItem& item, const Frame& frame) const
{
    std::vector<Yx::OctreeLeaf*> leaves;
    if (frame.octreeSelection)
        leaves = frame.octreeSelection->getLeaves();
    // The selection spans all databases. Kept are the leaves under this database's root node that
    // also pass the visibility filter.
    std::erase_if(leaves, [&](const Yx::OctreeLeaf* leaf) {
        return leaf->getRootNode() != item.dataBase->getRootNode() || !leaf->isVisible(m_visibilityFilter);
    });
    if (leaves.empty())
        return 0;

    const bool levelOfDetailEnabled = usesLevelOfDetail(frame.info);
    renderer.setUniqueColor(PC1Renderer::Yellow);
    // The selected points have the same depth as their first drawing, so equal depth must pass.
    // Depth is not written, and the former mode returns at the end of the scope.
    const ScopedDepthMode overThemselves(frame.renderer, ZBufMode::LessEqualNoWrite);
    int64_t drawn = 0;
    for (const Yx::OctreeLeaf* leaf : leaves) {
        if (const Yx::OctreeLeafSelection* selected = frame.octreeSelection->getLeafSelection(leaf))
            drawn += renderer.renderLeafSelection(*selected, levelOfDetailEnabled, m_drawPtInfo.adaptivePointSize);
    }
    renderer.resetUniqueColor();
    return drawn;
}

} // namespace Yx3d
