// How the octree display finds and draws the visible points of chunked databases.

#include "Renderer3D/PC2Renderer.h"
#include "Renderer3D/PointGridProgram.h"
#include "base/Time.h"
#include "view3d/pointcloud/_3OctreeVisFrame.h"
#include "view3d/viewer/OglViewerPointLoadContext.h"

namespace Yx3d {

namespace {

using Form = pc2_MultiplePointCloudsVisibilityResult::Form;

/// Of the scans that a frame may leave for the next: enough for every task of a job to have work in most tiles.
constexpr size_t ScansPerRound = 8;

/// By how much the viewport of a pass shrinks along each side, so that all databases together keep the budget.
float budgetScaleFor(const ScanPointSettings& settings, Vec2i size, size_t dataBases)
{
    const float area = float(size.x) * float(size.y), share = 2 * float(settings.pointBudget) / float(dataBases);
    return settings.pointBudgetEnabled && area > 0 && share > 0 ? std::min(1.0f, std::sqrt(share / area)) : 1;
}

/// The smallest edge of a node, in octree units, that is longer than a point of that size.
double lodLimitFor(float physicalPointSize, const Yx::pc2_Octree& octree)
{
    constexpr double Largest = 1u << 31;
    return double(std::bit_ceil(uint64_t(std::clamp(physicalPointSize / octree.scale, 0.0, Largest)) + 1));
}

/// The loader could serve none of what the view's latest passes asked for. Another pass would only ask again.
bool loaderRefuses(const OglViewer& viewer)
{
    const SmartPtr<OglViewerPointLoadContext> loads = viewer.getPointLoadContext();
    return loads && loads->isPC2RefinementRequested() && !loads->havePC2LoadRequests();
}

uint64_t refusalsOf(const OglViewer& viewer)
{
    const SmartPtr<OglViewerPointLoadContext> loads = viewer.getPointLoadContext();
    return loads ? loads->getRefusalCount() : 0;
}

/// Of the scans before each index, and of all: what `hiddenBy` would note of them now.
std::vector<OctDBSortItem::Hiders> hidersBefore(const std::vector<OctDBSortItem*>& scans)
{
    std::vector<OctDBSortItem::Hiders> before(scans.size() + 1);
    for (size_t index = 0; index < scans.size(); ++index) {
        // The step of a well-known 64-bit mixer, so that no order or set of revisions is likely to meet another.
        uint64_t mixed = before[index].digest ^ (scans[index]->fullRate.getRevision() + 0x9e3779b97f4a7c15);
        mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9;
        mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111eb;
        before[index + 1] = {index + 1, mixed ^ (mixed >> 31)};
    }
    return before;
}

/// Nothing hid parts of its lists, or the scans before `index` are still those that did, with the same samples.
bool isHiddenByTheSame(const std::vector<OctDBSortItem*>& scans, const std::vector<OctDBSortItem::Hiders>& before,
                       size_t index)
{
    const OctDBSortItem::Hiders& hiders = scans[index]->hiddenBy;
    return hiders.count == 0 || hiders == before[index];
}

/// Notes, of each scan that has just had a full-rate pass, the scans before it by their results' revisions, where the
/// depth test let those hide parts of it, so that it is kept only while they stay as they were.
void noteWhatHidThem(const std::vector<OctDBSortItem*>& scans, const std::vector<bool>& ran, bool hidden)
{
    const auto before = hidersBefore(scans);
    for (size_t index = 0; index < scans.size(); ++index) {
        if (ran[index])
            scans[index]->hiddenBy = hidden ? before[index] : OctDBSortItem::Hiders();
    }
}

/// Its full-rate lists show what a pass would find now.
bool keepsItsLists(const std::vector<OctDBSortItem*>& scans, const std::vector<OctDBSortItem::Hiders>& before,
                   size_t index)
{
    return !scans[index]->needsUpdate && isHiddenByTheSame(scans, before, index);
}

} // namespace

void _3OctreeVis::performVisibilityDetermination(Frame& frame)
{
    if (frame.isInterrupted())
        return;
    const SortItems sorted = prioritySortDatabases(frame);
    m_lastSortTime = Time::now();

    bool refinementWanted = false, passesOwed = false;
    std::vector<OctDBSortItem*> scans;
    for (const auto& item : sorted) {
        if (!item->visible && item->dataBase == m_singleCloud)
            m_singleCloudPoints.stopHolding();
        if (!item->visible || !item->dataBase->isPC2())
            continue;
        if (!frame.drawsAsLists(*item)) {
            // However late it is: last frame's grid would be wrong for this camera.
            determineGrid(*item, frame);
            refinementWanted |= m_singleCloudPoints.lacksDetail();
        } else if (item->score != 0) {
            scans.push_back(item.get());
        }
        if (frame.isInterrupted())
            return;
    }
    determineListsJointly(scans, frame);
    if (frame.isInterrupted())
        return;
    for (const OctDBSortItem* item : scans) {
        refinementWanted |= visibilityContextOf(*item, frame).refinementRequested;
        passesOwed |= !item->fullRate.isFor(makePassSettings(*item, frame, 1));
    }
    reportCacheSize(frame);

    const SmartPtr<OglViewerPointLoadContext> loads = frame.viewer.getPointLoadContext();
    if (loads)
        loads->setPC2RefinementRequested(refinementWanted);
    // While the loader is at work, another frame would only show the same. It wakes the view itself.
    if (passesOwed || (refinementWanted && (!loads || loads->getLoadCounter() == 0)))
        frame.info.requestRedraw();
}

SortItems _3OctreeVis::prioritySortDatabases(const Frame& frame)
{
    const double now = Time::now();
    const bool refused = loaderRefuses(frame.viewer);
    const uint64_t refusals = refusalsOf(frame.viewer);
    for (const auto& item : frame.items) {
        item->needsUpdate = false;
        if (!frame.drawsAsLists(*item)) {
            item->fullRate.release();
            item->reducedRate.release();
            continue;
        }
        const PassSettings settings = makePassSettings(*item, frame, 1);
        item->rate(*frame.camera, settings.cameraToDataBase);
        // A pass that ran before the latest refusal left out the nodes that asked; since then, another would only ask
        // again for what cannot be had.
        const bool hasAllItCan = refused && item->refusalsAtPass == refusals;
        item->needsUpdate = item->visible && item->score != 0 &&
                            (!item->fullRate.isFor(settings) || (item->fullRate.lacksDetail() && !hasAllItCan));
        // Until its next pass the view shows what the coarse one found, or nothing of the scan.
        if (!item->visible || item->score == 0 || !item->fullRate.isFor(settings))
            item->fullRate.stopHolding();
        item->expireCaches(now);
    }

    SortItems sorted = frame.items;
    if (!frame.viewer.isOffscreenRenderingEnabled())
        sortByUrgency(sorted, m_lastSortTime);
    return sorted;
}

PassSettings _3OctreeVis::makePassSettings(const OctDBSortItem& item, const Frame& frame, float scale) const
{
    const DataBase& dataBase = *item.dataBase;
    Camera& camera = *frame.camera;
    const auto* perspective = dynamicCast<PerspCamera>(&camera);
    const Vec2f size = Vec2f(frame.info.getViewSize()) * scale;

    const auto& selection = frame.octreeSelection;
    PassSettings settings{
        .cameraToDataBase = frame.cameraToModel * item.modelToDataBase,
        .size = {std::max(int(size.x), 1), std::max(int(size.y), 1)},
        .perspective = perspective != nullptr,
        .extent = perspective ? perspective->getFOVX() : camera.getWidth(0),
        .nearDistance = camera.getZNear(),
        .farDistance = camera.getZFar(),
        .accumulationBase = frame.tomographLevel,
        .clippingBoxes = m_clippingBoxCollector->getEnabledBoxesIn(item.dataBaseToModel * frame.modelToGlobal),
        .selectionRoot = selection ? selection->getPC2Selection().getSelectionByDatabase(&dataBase) : nullptr,
        .hiddenRevision = dataBase.getChunkedOctree()->hiddenRevision()};

    // A stereo eye looks through a shifted window.
    const Mat4f projection = camera.getMatProjection();
    settings.centreOffset = {-projection.at(2, 0) * settings.size.x / 2.0, projection.at(2, 1) * settings.size.y / 2.0};

    if (frame.settings.pointSizeMode == PointSizeMode::Fixed) {
        const double pixels = PointRenderingShaderProgram::getPixelScale(frame.renderer) * frame.settings.pointSize;
        settings.pointSize = std::max(int(std::ceil(pixels)), 1);
    } else {
        settings.lodLimit = lodLimitFor(frame.settings.physicalPointSize, *dataBase.getPC2Octree());
    }

    // The kernels round differently from OpenGL. Uncorrected, a grid would lie half a pixel up and left of the rest of
    // the scene, and lists of two-pixel points would leave holes along the right and the lower edge.
    if (!frame.drawsAsLists(item))
        settings.centreOffset += {0.5, 0.5};
    else if (settings.pointSize == 2)
        settings.centreOffset -= {0.5, 0.5};
    return settings;
}

OctreeVisibilityContext& _3OctreeVis::visibilityContextOf(const OctDBSortItem& item, const Frame& frame)
{
    // Each pass sets its own viewport and camera.
    const bool debugging = frame.info.isPC2RenderStackDebuggingEnabled();
    auto& context = m_visibilityContexts.try_emplace(item.dataBase, 1, 1, 1.0, 0.0, 1.0, 0, debugging).first->second;
    context.stopFlagA = frame.info.getIdleDrawAddress();
    context.stopFlagB = frame.info.getIdleStoppedAddress();
    return context;
}

void _3OctreeVis::forgetRemovedDataBases()
{
    decltype(m_visibilityContexts) listed;
    for (const auto& item : m_dataBaseList.getSortItems())
        listed.insert(m_visibilityContexts.extract(item->dataBase));
    m_visibilityContexts = std::move(listed);

    if (m_singleCloud && !m_visibilityContexts.contains(m_singleCloud)) {
        m_singleCloud.reset();
        m_singleCloudPoints.release();
    }
}

void _3OctreeVis::determineGrid(OctDBSortItem& item, Frame& frame)
{
    if (std::exchange(m_singleCloud, item.dataBase) != item.dataBase)
        m_singleCloudPoints.release();
    // As with lists, a pass from before the latest refusal left out the nodes that asked.
    const uint64_t refusals = refusalsOf(frame.viewer), revision = m_singleCloudPoints.getRevision();
    const bool hasAllItCan = loaderRefuses(frame.viewer) && m_singleCloudRefusals == refusals;
    Yx::pc2_Octree& octree = *item.dataBase->getPC2Octree();
    m_singleCloudPoints.update(Form::Grid, makePassSettings(item, frame, 1), visibilityContextOf(item, frame), octree,
                               hasAllItCan);
    if (m_singleCloudPoints.getRevision() != revision) {
        m_singleCloudRefusals = refusals;
        m_singleCloudPoints.holdWhatItShows(octree);
    }
}

/// All scans in one job, which counts as one pass however long it takes, the nearest first. While the loader has
/// nothing left to bring, each scan also hides from those after it what lies behind its samples. Their samples then
/// depend on those before them, so when one is out of date, all after it have a pass too, and so has a scan when the
/// scans before it are no longer those that hid parts of it; when the size of their points is other than last time, all
/// of them do. While the loader is at work, a scan has a pass only when it is out of date or was hidden by others that
/// have changed, or every frame would search all scans again for what one of them was brought.
///
/// The first sharp frame after a coarse one keeps the frame's time budget: while the loader is at work the scans do not
/// depend on each other, so they go in rounds, the nearest first, and those that the budget leaves out show their
/// coarse lists for one more frame. Without that, the view would hold the coarse picture for a whole job over all
/// scans on the levels that the loader has just begun to bring.
void _3OctreeVis::determineListsJointly(std::vector<OctDBSortItem*>& scans, Frame& frame)
{
    const bool outOfDate = std::ranges::any_of(scans, &OctDBSortItem::needsUpdate);
    const bool atRest = frame.isRefinement() || frame.viewer.isOffscreenRenderingEnabled() || !outOfDate;
    const float scale = atRest ? 1 : budgetScaleFor(frame.settings, frame.info.getViewSize(), frame.items.size());
    // As the latest frame told the loader. Its coarse passes may have asked for more before any full-rate one ran, and
    // a loader that refused has nothing to bring however much the passes lack.
    const SmartPtr<OglViewerPointLoadContext> loads = frame.viewer.getPointLoadContext();
    const auto lacksDetail = [](const OctDBSortItem* item) { return item->fullRate.lacksDetail(); };
    const bool loading = loads ? loads->havePC2LoadRequests() : std::ranges::any_of(scans, lacksDetail);
    const std::optional<SampleSpread> spread = loading ? std::nullopt : sampleSpreadFor(frame, scale);

    const Vec3d<double> eye = frame.cameraToModel.getTranslation();
    const auto distanceToStation = [&](const OctDBSortItem* item) {
        return (item->dataBaseToModel.getTranslation() - eye).length();
    };
    std::ranges::stable_sort(scans, std::less(), distanceToStation);
    std::vector<bool> runs(scans.size(), true);
    const auto before = hidersBefore(scans);
    if (!spread) {
        // A scan that was hidden by those before it must look again once one of them changes.
        bool earlierRuns = false;
        for (size_t index = 0; index < scans.size(); ++index) {
            runs[index] = !keepsItsLists(scans, before, index) || (earlierRuns && scans[index]->hiddenBy.count != 0);
            earlierRuns |= runs[index];
        }
    } else if (spread == m_jointSpread && scale == 1) {
        // Those before the first that is out of date only place their samples again.
        for (size_t index = 0; index < scans.size() && keepsItsLists(scans, before, index); ++index)
            runs[index] = false;
    }
    // A kept result that lacks detail still wants it: the loader may find room later. What it shows stays in use, as
    // if the job had been through it, however long the others load.
    const uint64_t keptTick = std::ranges::find(runs, false) != runs.end() ? Yx::pc2_Octree::nextTick() : 0;
    for (size_t index = 0; index < scans.size(); ++index) {
        if (runs[index])
            continue;
        visibilityContextOf(*scans[index], frame).refinementRequested = scans[index]->fullRate.lacksDetail();
        scans[index]->fullRate.keepInUse(*scans[index]->dataBase->getPC2Octree(), keptTick);
    }
    if (std::ranges::find(runs, true) == runs.end())
        return;

    // Two eyes share the lists, so what one leaves undone the other could never catch up on.
    const bool mustFinish =
        frame.viewer.isOffscreenRenderingEnabled() || frame.info.getRenderPass() != Draw3dInfo::RenderPass::Mono;
    std::vector<size_t> order;
    bool allCoarse = true;
    for (size_t index = 0; index < scans.size(); ++index) {
        if (runs[index]) {
            order.push_back(index);
            allCoarse &= scans[index]->budgetScale != 1;
        }
    }
    const bool inRounds = frame.isRefinement() && !spread && !mustFinish && allCoarse;
    const size_t roundSize = inRounds ? ScansPerRound : order.size();

    // A round begins only when one like the last still ends within the budget.
    bool aborted = false;
    double roundTime = 0;
    std::vector<bool> ran(scans.size(), false);
    for (size_t first = 0; first < order.size() && !aborted; first += roundSize) {
        const double start = Time::now();
        if (first > 0 && start + roundTime - m_lastSortTime > m_passTimeBudget)
            break;
        const auto round = std::span(order).subspan(first, std::min(roundSize, order.size() - first));
        aborted = runJointRound(scans, runs, round, spread, scale, frame);
        roundTime = Time::now() - start;
        for (const size_t index : round)
            ran[index] = true;
    }
    if (scale == 1)
        noteWhatHidThem(scans, ran, spread.has_value());
    m_jointSpread = spread;
}

/// True when the stop flags aborted it. Scans that do not run place their samples again, for the depth test.
bool _3OctreeVis::runJointRound(const std::vector<OctDBSortItem*>& scans, const std::vector<bool>& runs,
                                std::span<const size_t> round, const std::optional<SampleSpread>& spread, float scale,
                                Frame& frame)
{
    std::vector<OctDBSortItem*> running;
    std::vector<PassSettings> settings;
    std::vector<JointPassMember> job;
    for (size_t index = 0; index < scans.size(); ++index) {
        OctDBSortItem* item = scans[index];
        OctreeVisibilityContext& context = visibilityContextOf(*item, frame);
        Yx::pc2_Octree& octree = *item->dataBase->getPC2Octree();
        if (!runs[index]) {
            if (spread)
                job.push_back({&context, &octree, nullptr, nullptr, &item->fullRate.getTaskLists()});
            continue;
        }
        if (std::ranges::find(round, index) == round.end())
            continue;
        item->budgetScale = scale;
        auto& result = scale == 1 ? item->fullRate : item->reducedRate;
        running.push_back(item);
        settings.push_back(makePassSettings(*item, frame, scale));
        job.push_back({&context, &octree, &result.beginPass(settings.back(), context, octree),
                       settings.back().selectionRoot.get()});
    }
    // Taken before the job, so that a refusal during it leaves the scans out of date.
    const uint64_t refusals = refusalsOf(frame.viewer);
    determineVisiblePointsJointly(job, spread);

    const double now = Time::now();
    bool aborted = false;
    for (size_t index = 0; index < running.size(); ++index) {
        OctDBSortItem& item = *running[index];
        const OctreeVisibilityContext& context = visibilityContextOf(item, frame);
        aborted |= context.aborted;
        (scale == 1 ? item.fullRate : item.reducedRate).endPass(settings[index], context);
        item.needsUpdate = scale != 1;
        if (scale == 1) {
            item.refusalsAtPass = refusals;
            item.fullRate.holdWhatItShows(*item.dataBase->getPC2Octree());
        }
        item.lastPassTime = now;
        item.passCamDir = Vec3d<double>(frame.camera->extractCamDir());
    }
    return aborted;
}

/// How the raster will draw the samples, for the depth test between scans; none where it would not be exact.
std::optional<SampleSpread> _3OctreeVis::sampleSpreadFor(const Frame& frame, float scale) const
{
    // In a smaller viewport a sample stands for a square of several pixels, of which the raster's point covers only a
    // part: what lies behind it may show around that point.
    if (scale != 1 || !m_sharedDepthTest || !drawsListsByRaster(frame) ||
        frame.tomographLevel != OctreeVisibilityContext::NoAccumulation)
        return {};
    const PointSize pointSize = PointRenderingShaderProgram::determinePointSize(frame.renderer);
    const float pixelsAtOneMetre =
        pointSize.physical * float(frame.info.getViewSize().x) / 2 * frame.camera->getMatProjection().at(0, 0);
    return SampleSpread{.fixedPixels = pointSize.fixed,
                        .pixelsAtUnitDistance = pixelsAtOneMetre,
                        .perspective = frame.camera->getMatProjection().at(3, 3) == 0,
                        .passPixelsPerPixel = scale};
}

bool _3OctreeVis::drawsListsByRaster(const Frame& frame) const
{
    const bool opaque = frame.settings.clearView == 0;
    return m_rasterAllowed && PointGridProgram::isFasterThanPoints() && opaque && frame.camera->getZNear() >= 0;
}

/// The grid and the raster are each as large as the view, however few points they hold.
void _3OctreeVis::releaseUnusedPictures(const Frame& frame)
{
    const auto lists =
        size_t(std::ranges::count_if(frame.items, [&](const auto& item) { return frame.drawsAsLists(*item); }));
    if (lists == 0)
        m_raster = {};
    if (lists == frame.chunkedCount) {
        m_singleCloudPoints.release();
        m_singleCloud.reset();
    }
}

/// What the lists take, which comes on top of the loader's budget.
void _3OctreeVis::reportCacheSize(const Frame& frame)
{
    int64_t bytes = 0;
    for (const auto& item : frame.items)
        bytes += int64_t(item->fullRate.getReservedBytes() + item->reducedRate.getReservedBytes());
    if (const SmartPtr<OglViewerPointLoadContext> loads = frame.viewer.getPointLoadContext())
        loads->adjustViewerCacheSize(bytes - std::exchange(m_reportedCacheSize, bytes));
}

int64_t _3OctreeVis::renderOctreeDBPC2(OctDBSortItem& item, Frame& frame)
{
    m_visibilityFilter.setTrafoToLocal(item.modelToDataBase);
    m_debugOverlay.drawDebugInformation(frame.info, item, {}, m_visibilityFilter, m_drawPtInfo.subsampleScale);

    if (!frame.drawsAsLists(item)) {
        // Only a second project cloud, from a model file loaded into another, can have taken the grid meanwhile.
        if (m_singleCloud != item.dataBase)
            determineGrid(item, frame);
        PC2Renderer renderer(frame.info, m_singleCloudPoints.getLists(), PointRenderingMode::PC2SingleCloud);
        renderer.start();
        renderer.render();
        return int64_t(m_singleCloudPoints.getPointCount());
    }
    if (item.score <= 0)
        return 0;

    // Until a refinement has got to this database, its coarse samples fill in what the earlier camera did not see.
    const bool reduced = item.budgetScale != 1;
    int64_t drawn = 0;
    if (frame.isRefinement() || !reduced)
        drawn += renderLists(item.fullRate, item, frame);
    if (reduced && (!frame.isRefinement() || item.needsUpdate) && !frame.isInterrupted())
        drawn += renderLists(item.reducedRate, item, frame);
    return drawn;
}

int64_t _3OctreeVis::renderLists(const pc2_MultiplePointCloudsVisibilityResult& result, const OctDBSortItem& item,
                                 Frame& frame) const
{
    const size_t count = result.getPointCount();
    if (count == 0)
        return 0;

    const std::optional<Rgb8> tint = specialColorOf(item, frame);
    if (drawsListsByRaster(frame)) {
        const Mat4f toEye = result.getCameraToScanMatrix() * Mat4f(item.dataBaseToModel) * frame.modelToCamera;
        frame.rasterLayers.push_back({&result.getTaskLists(), result.getRevision(), toEye, tint});
    } else {
        PC2Renderer renderer(frame.info, result.getLists(), PointRenderingMode::PC2MultiClouds, item.dataBaseToModel);
        renderer.start();
        if (tint)
            renderer.setUniqueColor(*tint);
        renderer.setCameraToScanMatrixParameter(result.getCameraToScanMatrix());
        renderer.render();
    }
    return int64_t(count);
}

void _3OctreeVis::drawRaster(const Frame& frame)
{
    const PointSize pointSize = PointRenderingShaderProgram::determinePointSize(frame.renderer);
    const PointRaster::View view{.size = frame.info.getViewSize(),
                                 .projection = frame.camera->getMatProjection(),
                                 .nearDistance = frame.camera->getZNear(),
                                 .farDistance = frame.camera->getZFar(),
                                 .fixedPointSize = pointSize.fixed,
                                 .physicalPointSize = pointSize.physical};
    const GLAttribGuard guard(frame.renderer);
    const auto program = frame.renderer.getPointRenderingShaderProgram(PointRenderingMode::PC2SingleCloud);
    program->getGridProgram().drawRaster(frame.info, m_raster.draw(view, frame.rasterLayers));
}

} // namespace Yx3d
