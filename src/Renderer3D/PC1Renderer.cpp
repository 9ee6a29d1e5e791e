/*
 * Draws leaves between start and finish. For each leaf, render locks the point data, turns the
 * level of detail into a fraction of the points and sets the leaf's uniforms. Leaves grouped by
 * scan are then filtered and drawn scan by scan, while shuffled ones are drawn as one prefix,
 * which an incremental view extends from frame to frame. Scans with few points collect in m_batch,
 * which is drawn when it is full, around each selection and in finish.
 */
#include "Renderer3D/PC1Renderer.h"

#include "Renderer3D/ClientPoints.h"
#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderedLeaves.h"
#include "Renderer3D/iRenderedView.h"
#include "base/Log.h"
#include "model/AppInterface.h"
#include "points/ScanPointOctDataBase.h"
#include "points/legacy/OctreeLeafSelection.h"
#include "view3d/scene/ScanPointSettings.h"

#include <numeric>

namespace Yx3d {

namespace {

/// A leaf's first points fall at random, so it takes many on each pixel before none is left bare. A moving frame that
/// a finer one will follow can do without.
float pointsPerPixelOf(const Draw3dInfo& info)
{
    constexpr float ClosingOverlap = 12;
    const iRender3D& renderer = *info.getRenderer3D();
    const auto wanted = float(Yx::theApp()->general().get(Yx::GeneralSettings::LevelOfDetail));
    if (info.getIdleDraw() == 0 && scanPointSettingsOf(renderer).pointBudgetEnabled)
        return wanted;
    const float size = std::max(PointRenderingShaderProgram::determinePointSize(renderer).fixed, 1.0f);
    // A fixed size of 2 asks for 12 / 4 = 3 times the wanted points; from size 4 on the factor
    // stays 1. A size below 1 counts as 1, which gives the full factor of 12.
    return wanted * std::max(ClosingOverlap / (size * size), 1.0f);
}

std::optional<Yx::OctLevelOfDetailHint> viewOf(const Draw3dInfo& info, const Mat4d<double>& dataBaseToModel)
{
    const auto camera = info.getCamera();
    if (!camera)
        return {};

    const Mat4d<double> modelToCamera(info.getMatrixStack().top());
    Yx::OctLevelOfDetailHint view;
    // The inverse leads from the camera to the database's frame, in which the leaf boxes lie. A
    // pixel's share of the view width at depth 1 then serves as a length for an orthographic
    // camera and as an angle for any other: width 2 over 1000 pixels gives 0.002.
    view.cameraPosition = (dataBaseToModel * modelToCamera).inverted().getTranslation();
    (camera->isOrthographic() ? view.pixelSize : view.pixelAngle) = camera->getWidth(1) / double(info.getViewSizeX());
    view.pointsPerPixel = pointsPerPixelOf(info);
    return view;
}

void logNothingDue(std::string_view reason)
{
    log(LogLevel::Info, "CLOUD_EXPORT_DEBUG: PC1Renderer::renderLeafInternalPointsRandomized, " + std::string(reason));
}

} // namespace

// What render hands to its helpers for one leaf. The data belongs to render's lock, so this must
// not outlive that call. The due count rounds down: 3 points at a fraction of 0.3 give 0.
struct PC1Renderer::ActiveLeaf {
    /// How many of so many points the level of detail allows.
    unsigned due(unsigned count) const { return unsigned(count * renderFraction); }

    const Yx::OctreeLeaf& leaf;
    Yx::OctreeLeafPointData& data;
    const Yx::OctreeLeafSelection* selection;
    bool dynamicPointSize;
    double renderFraction = 1;
};

// m_view is worked out from m_dataBaseToModel, which therefore has to stay declared before it.
PC1Renderer::PC1Renderer(Draw3dInfo& info, const Yx::ScanPointOctDataBase& dataBase,
                         const Mat4d<double>& dataBaseToModel, const PC1RenderOptions& options)
    : OctreeRendererBase(PointRenderingMode::PC1Legacy, info), m_options(options),
      m_dataBaseToModel(dataBase.isSpatialScan() ? dataBaseToModel : dataBase.getConstructionTimeWorkspaceTrafoIn()),
      m_view(viewOf(info, m_dataBaseToModel)), m_clearView(scanPointSettingsOf(*info.getRenderer3D()).clearView != 0),
      m_batchProgram(info.getRenderer3D()->getPointRenderingShaderProgram(PointRenderingMode::RawScan))
{}

void PC1Renderer::start()
{
    // Saving the state comes first, so that endPass can undo what the rest of the pass sets.
    beginPass();
    program().setUniform("scanTrafo", Mat4f(m_dataBaseToModel));
    m_batchProgram->setInitialUniformParameters(getDrawInfo());
    m_batch.clear();
    prepareClientPoints();
}

void PC1Renderer::finish()
{
    // The rest of the batch must be drawn before endPass puts the caller's GL state back.
    renderVertexArrayBuffer();
    endPass();
}

int PC1Renderer::renderLeaf(const Yx::OctreeLeaf& leaf, bool lodEnabled, bool dynamicPointSize)
{
    return render(leaf, nullptr, lodEnabled, dynamicPointSize);
}

int PC1Renderer::renderLeafSelection(const Yx::OctreeLeafSelection& selection, bool lodEnabled, bool dynamicPointSize)
{
    // A selection lies on top of the plain points, and is drawn with the depth test that its caller has set now.
    renderVertexArrayBuffer();
    const int drawn = render(*selection.getLeaf(), &selection, lodEnabled, dynamicPointSize);
    // Draws the selection's own batched points while the caller's depth test still holds; left in
    // the batch, they would be drawn under whatever is set later.
    renderVertexArrayBuffer();
    return drawn;
}

int PC1Renderer::render(const Yx::OctreeLeaf& leaf, const Yx::OctreeLeafSelection* selection, bool lodEnabled,
                        bool dynamicPointSize)
{
    const Yx::OctreeLeafRenderLock lock(leaf);
    ActiveLeaf active{leaf, lock.getPointData(), selection, dynamicPointSize};
    if (!m_view || active.data.getNumPoints() == 0)
        return 0;

    // The level of detail has to be worked out first: it updates m_cameraDistance, which
    // renderFractionOf reads, and may raise the alpha that setActiveLeafNode sends.
    active.renderFraction = renderFractionOf(lodEnabled ? calculateNodeLevelOfDetail(active) : 1);
    setActiveLeafNode(active);
    return int(active.data.isGroupedByScan() ? renderLeafInternal(active) : renderLeafInternalPointsRandomized(active));
}

void PC1Renderer::setActiveLeafNode(const ActiveLeaf& active)
{
    // Compact points are stored relative to their leaf's box, so these uniforms must be set before
    // the leaf's points are drawn directly.
    const auto& box = active.leaf.getBoundingBox();
    program()
        .setUniform("boxOffset", Vec3f(box.min))
        .setUniform("boxExt", Vec3f(box.getSize()))
        .setUniform("pointAlpha", m_options.pointAlpha / 255.0f);
}

double PC1Renderer::calculateNodeLevelOfDetail(const ActiveLeaf& active)
{
    const Yx::LevelOfDetail detail = active.leaf.getLevelOfDetail(*m_view);
    m_cameraDistance = std::sqrt(active.leaf.getBoundingBox().squaredDistance(m_view->cameraPosition));

    // Fewer layers of points have to add up to the same cover.
    constexpr double MostOpaque = 204;
    // A surplus of 4 doubles the alpha: 60 becomes 120. The result is kept in the options, so the
    // next such leaf starts from 120 and stops at 204.
    if (m_clearView && detail.surplus > 1)
        m_options.pointAlpha = uint8_t(std::min(std::sqrt(detail.surplus) * m_options.pointAlpha, MostOpaque));
    return std::min(detail.fraction, 1.0);
}

double PC1Renderer::renderFractionOf(double levelOfDetail) const
{
    if (m_options.subsampleFactor <= 1)
        return levelOfDetail;
    // With a factor of 5 and a scale of 1, a leaf at distance 2 keeps a sixth of its fraction, and
    // one at distance 10 a tenth, the limit. The outer maximum keeps a small scale from raising
    // the fraction.
    const double thinning = std::clamp(3 * m_cameraDistance, 1.0, 2.0 * m_options.subsampleFactor);
    return levelOfDetail / std::max(thinning * m_options.subsampleScale, 1.0);
}

unsigned PC1Renderer::renderLeafInternal(const ActiveLeaf& active)
{
    std::optional<PC1LeafFilters> filters;
    // Built once for the leaf, because the constructor already compares all pairs of scans.
    if (m_options.filters.realTimeFilters)
        filters.emplace(active.leaf, m_options.filters);

    unsigned drawn = 0;
    for (unsigned scanIndex = 0; scanIndex < active.data.getScanInfo().getNumScans(); ++scanIndex) {
        if (!filters || !filters->skips(scanIndex))
            drawn += renderScan(active, scanIndex);
    }
    return drawn;
}

unsigned PC1Renderer::renderScan(const ActiveLeaf& active, unsigned scanIndex)
{
    constexpr unsigned TooFewWhenFiltering = 30;
    const Yx::LeafScanInfo& scans = active.data.getScanInfo();
    const unsigned total = scans.getNumPointsOfScanByIndex(scanIndex);
    const unsigned due = active.due(total);
    // With the real-time filters on, a scan with 30 due points or fewer is dropped; otherwise only
    // one with none.
    if (due <= (m_options.filters.realTimeFilters ? TooFewWhenFiltering : 0))
        return 0;

    // A plain or wholly selected scan draws its first due points. One that is selected in part
    // draws all its selected points, and the level of detail only decides whether and on which
    // path.
    size_t count = due;
    const uint32_t* indices = nullptr;
    if (active.selection && active.selection->getNumSelectedOfScan(scanIndex) != total) {
        const auto selected = active.selection->getSelectedIndices(scanIndex);
        count = selected.size();
        indices = selected.data();
    }

    // The indices count from the scan's own first point, so the pointer must start there too.
    const Yx::CompactScanPt* points = active.data.getPoints(scans.getScanStartIndexByIndex(scanIndex));
    // 99 due points go into the batch and 100 are drawn directly. Dynamic point size rules the
    // batch out.
    return due < FewestDirectPoints && !active.dynamicPointSize ? renderScanSWPath(active, points, count, indices)
                                                                : renderVertexArrayDirect(points, count, indices);
}

unsigned PC1Renderer::renderScanSWPath(const ActiveLeaf& active, const Yx::CompactScanPt* points, size_t count,
                                       const uint32_t* indices)
{
    unsigned added = 0;
    for (size_t i = 0; i < count; ++i) {
        // Deleted points are left out here, so the result can be smaller than count.
        if (const Yx::CompactScanPt& point = points[indices ? indices[i] : i]; !point.isDeleted()) {
            addPointToVertexArray(point, active.leaf.getBoundingBox());
            ++added;
        }
    }
    return added;
}

std::vector<uint32_t> PC1Renderer::refinementIndices(unsigned earlier, unsigned added, unsigned window,
                                                     unsigned& offset)
{
    // With 1000 earlier, 300 added and a window of 200, the indices are 0 to 199 and then 1200 to
    // 1299. With only 50 added, the offset is 150 and the indices are 150 to 199.
    const unsigned again = std::min(added, window);
    offset = window - again;
    std::vector<uint32_t> indices(added);
    std::iota(indices.begin(), indices.begin() + again, offset);
    std::iota(indices.begin() + again, indices.end(), again + earlier);
    return indices;
}

unsigned PC1Renderer::renderLeafInternalPointsRandomized(const ActiveLeaf& active)
{
    iRender3D& renderer = *getDrawInfo().getRenderer3D();
    iRenderedView* view = renderer.getView();
    // Otherwise earlier is 0, and the whole due prefix is drawn anew.
    const bool incremental = !active.selection && view && view->isIncrementalRenderingActive();
    const unsigned earlier = incremental ? view->renderedLegacyLeaves().of(active.data).drawn : 0;
    const unsigned due = active.due(active.data.getNumPoints());

    unsigned drawn = 0, offset = 0;
    // This test comes first so that due - earlier cannot wrap around. The cast in the next one
    // keeps the comparison signed: as an unsigned value, the default minimum of -1 would be huge
    // and nothing would be drawn.
    if (due <= earlier) {
        logNothingDue(due == 0 ? "numPointsToRender == 0!" : "numPointsToRender <= prevRenderedPointCount!");
    } else if (int64_t(due - earlier) > m_options.minimumPoints) {
        constexpr float MovingPointSize = 2;
        if (active.dynamicPointSize && getDrawInfo().getIdleDraw() == 0)
            renderer.setPointSize(MovingPointSize);
        if (active.selection) {
            drawn = renderSelectionRandomized(active, due);
        } else if (incremental) {
            m_adaptiveIndices = refinementIndices(earlier, due - earlier, active.data.getCurrentWindowSize(), offset);
            drawn =
                renderVertexArrayDirect(active.data.getPoints(), m_adaptiveIndices.size(), m_adaptiveIndices.data());
        } else {
            drawn = renderVertexArrayDirect(active.data.getPoints(), due);
        }
    }

    // A left-eye pass does not note its count, so a right-eye pass after it still finds the same
    // earlier value and draws the same points.
    const Draw3dInfo::RenderPass pass = getDrawInfo().getRenderPass();
    if (pass != Draw3dInfo::RenderPass::Mono && pass != Draw3dInfo::RenderPass::RightEye)
        return due <= earlier ? earlier : drawn;
    // Also when nothing was drawn: else the next frame would skip what some older picture had.
    if (!active.selection && view)
        view->renderedLegacyLeaves().note(active.data, {offset, earlier + drawn});
    // With 400 earlier and 500 due, 100 are drawn and 500 returned.
    return earlier + drawn;
}

unsigned PC1Renderer::renderSelectionRandomized(const ActiveLeaf& active, unsigned due)
{
    if (active.selection->isAllSelected())
        return renderVertexArrayDirect(active.data.getPoints(), due);

    const Yx::LeafIndexInfoSet indexInfo(&active.data);
    const Yx::LeafScanInfo& scans = active.data.getScanInfo();
    unsigned drawn = 0;
    for (unsigned scanIndex = 0; scanIndex < scans.getNumScans(); ++scanIndex) {
        // Selected indices are kept by scan, so the fraction is applied to each scan and rounded
        // down there.
        const unsigned limit = active.due(scans.getNumPointsOfScanByIndex(scanIndex));
        const auto selected = active.selection->getSelectedIndices(scanIndex, limit);
        m_adaptiveIndices.assign(selected.begin(), selected.end());
        // The draw below indexes the whole leaf's points, so indices of another kind are converted
        // first.
        if (!active.leaf.hasAdaptiveIndices())
            indexInfo.adaptiveIndicesFromNonAdaptive(scanIndex, m_adaptiveIndices);
        drawn += renderVertexArrayDirect(active.data.getPoints(), m_adaptiveIndices.size(), m_adaptiveIndices.data());
    }
    return drawn;
}

unsigned PC1Renderer::renderVertexArrayDirect(const Yx::CompactScanPt* points, size_t count, const uint32_t* indices)
{
    // Bound for each draw, because drawing the batch leaves its own program bound.
    program().getMaterial()->bind();
    drawClientPoints(points, count, indices);
    return unsigned(count);
}

void PC1Renderer::addPointToVertexArray(const Yx::CompactScanPt& point, const Yx::BoundingBoxTemplate<double>& box)
{
    // Transformed here, so that points of different leaves can share one draw. Colour and alpha
    // are stored with the point, and later changes of either do not reach it.
    const Vec3f position(m_dataBaseToModel.transformPoint(point.getPosition(box)));
    const Rgb8 color = hasUniqueColor() ? getUniqueColor() : Rgb8{point.color.r, point.color.g, point.color.b};
    m_batch.push_back({position.x, position.y, position.z, {color.r, color.g, color.b, m_options.pointAlpha}});
    if (m_batch.size() == BatchSize)
        renderVertexArrayBuffer();
}

void PC1Renderer::renderVertexArrayBuffer()
{
    m_batchProgram->getMaterial()->bind();
    drawClientPoints(m_batch.data(), m_batch.size());
    // Clearing keeps the vector's memory for the next points.
    m_batch.clear();
}

} // namespace Yx3d
