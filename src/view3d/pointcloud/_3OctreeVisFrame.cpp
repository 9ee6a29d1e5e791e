// The course of a frame of the octree display, and what is the same for both kinds of database.

#include "view3d/pointcloud/_3OctreeVisFrame.h"

#include "Renderer3D/OctreeRendererBase.h"
#include "model/AllocMain.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/ScanDataRepository.h"

namespace Yx3d {

namespace {

// Inverts a copy, so the caller's matrix stays as it is. For rigid matrices, that is rotation and
// translation without scaling.
Mat4d<double> rigidInverse(Mat4d<double> matrix)
{
    matrix.invertRigid();
    return matrix;
}

/// By itself, or with a folder that it lies in.
bool isSelected(const Yx::PtSetObject& scan)
{
    // Without a root the selection counts as empty, and the scan as not selected.
    const auto root = Yx::Models::theRoot();
    const Yx::SelectionList selection = root ? root->getSelectionList() : Yx::SelectionList();
    if (selection.empty())
        return false;
    const Yx::AllocMain lock;
    return std::ranges::any_of(selection, [&](const SmartPtr<Yx::Object>& selected) {
        // The root itself is left out: scans lie below it, so selecting it would otherwise mark
        // each of them as selected.
        return selected == &scan || (selected != root && scan.isDescendandOf(selected));
    });
}

} // namespace

// The initialisers depend on the order in which the header declares the members: settings reads
// renderer, and chunkedCount counts over items. The parameter is called listed so that the count
// sees the filled member and not the list that was just moved from.
_3OctreeVis::Frame::Frame(Draw3dInfo& info, OglViewer& viewer, _3Root& root, SortItems listed)
    : info(info), renderer(*info.getRenderer3D()), viewer(viewer), root(root), camera(cameraOf(info)),
      visibility(info.getVisibilityManager()), settings(scanPointSettingsOf(renderer)), items(std::move(listed)),
      chunkedCount(std::ranges::count_if(items, [](const auto& item) { return item->dataBase->isPC2(); }))
{
    modelToCamera = info.getMatrixStack().top();
    cameraToModel = rigidInverse(Mat4d<double>(modelToCamera));
    modelToGlobal =
        root.getDTrafoOut().value_or(Mat4d<double>()) * Mat4d<double>::translation(root.getParentTranslation());
    // Stays null without a repository, which renderSelection checks for.
    if (const auto repository = Yx::ScanDataRepository::of(Yx::Models::theContext()))
        octreeSelection = repository->getOctreeSelection();
}

// Decides how much the coming draw3d will thin the points. One legacy database is enough to leave
// that to m_drawPtInfo.update; with chunked clouds alone the subsample is fixed at 1, and draw3d
// then asks for no further frame on its account.
int _3OctreeVis::draw3dPrepare(Draw3dInfo& info)
{
    iRender3D* renderer = info.getRenderer3D();
    OglViewer* viewer = OglViewer::of(renderer);
    if (!viewer)
        return Visit::SkipChildren;
    // The exchange lets this run once per object, at the first frame that has a viewer. It stands
    // before the visibility test, so a hidden display announces its databases too.
    if (!std::exchange(m_announced, true)) {
        const Yx::AllocMain lock;
        announceDataBases(*viewer);
    }
    forgetRemovedDataBases();
    if (!isVisible(info) || getDataBaseListSize() == 0)
        return Visit::Continue;

    const ScanPointSettings settings = scanPointSettingsOf(*renderer);
    if (countPC1DBs() > 0) {
        m_drawPtInfo.update(info, settings);
        return Visit::Continue;
    }
    // Chunked clouds are never thinned, so the steps of a refinement would all look the same. One will do.
    m_drawPtInfo.subsample = 1;
    renderer->setGapFillingAllowed(true);
    // Asked for from a frame that is not an idle one, so the idle frame that follows does not ask
    // again here and the requests come to an end.
    if (info.getIdleDraw() == 0 && (settings.pointBudgetEnabled || settings.clearView != 0))
        info.requestRedraw();
    return Visit::Continue;
}

// Draws the databases in a fixed order: the visibility flags first, then the transformations,
// which use the scan nodes looked up with the flags, then the points. The early returns differ on
// purpose: SkipChildren leaves out what hangs below this node, Continue lets the walk go on into
// it.
int _3OctreeVis::draw3d(Draw3dInfo& info)
{
    const iRender3D* renderer = info.getRenderer3D();
    OglViewer* viewer = OglViewer::of(renderer);
    _3Root* root = find3Root();
    if (!viewer || !root)
        return Visit::SkipChildren;
    if (const auto visibility = info.getVisibilityManager(); visibility && !visibility->renderScanPoints())
        return Visit::Continue;

    Frame frame(info, *viewer, *root, m_dataBaseList.getSortItems());
    // Done before the test for an empty list, so that pictures are released even after the last
    // database has gone.
    releaseUnusedPictures(frame);
    if (frame.items.empty()) {
        reportCacheSize(frame);
        return Visit::Continue;
    }
    // anyDataBaseVisible comes last because it has effects: it renews the flags and may switch the
    // loader. A selection frame or a frame without a camera leaves both as they were. Later code
    // can also rely on the camera not being null.
    if (!frame.camera || renderer->isSelectionFrame() || !anyDataBaseVisible(frame))
        return Visit::Continue;
    if (!getVisibleFlg())
        return Visit::SkipChildren;

    for (const auto& item : frame.items)
        prepareRenderingTransformations(*item, frame);
    // An interrupted frame ends here, so lastFramePoints keeps the count of the last frame that
    // was completed, which renderLeaves measures its budget against.
    if (!renderDataBases(frame))
        return Visit::Stop;

    m_drawPtInfo.lastFramePoints = frame.drawnPoints;
    info.getCurStat().drawnPoints += frame.drawnPoints;
    // The picture is still thinned, so another frame is needed to refine it.
    if (m_drawPtInfo.subsample != 1)
        info.requestRedraw();
    return drawChildren() ? Visit::Continue : Visit::SkipChildren;
}

int _3OctreeVis::draw3dDone(Draw3dInfo& info)
{
    if (getDataBaseListSize() > 0)
        info.accSubsampleFact(m_drawPtInfo.subsample);
    return drawChildren() ? Visit::Continue : Visit::SkipChildren;
}

/// Renews each item's flag. With none visible, the view has no use for the loader.
bool _3OctreeVis::anyDataBaseVisible(Frame& frame)
{
    bool anyVisible = false;
    // The operator |= does not short-circuit, so each item gets a fresh flag even after a visible
    // one was found.
    for (const auto& item : frame.items)
        anyVisible |= item->visible = isDataBaseVisible(*item, frame);
    // Calls the viewer only on a change. If loading was suspended (true) and something is visible
    // now (true), the two are equal and loading is enabled; if it was running (false) and nothing
    // is visible (false), it is disabled. Unequal values mean that the state already fits.
    if (std::exchange(m_pointLoadingSuspended, !anyVisible) == anyVisible)
        frame.viewer.setPointLoadContextEnabled(anyVisible);
    return anyVisible;
}

// An item without a scan follows the switch for the project point cloud, an item with one follows
// the scan's node. The node is kept in the item and looked up again only if it is missing or
// belongs to another root.
bool _3OctreeVis::isDataBaseVisible(OctDBSortItem& item, const Frame& frame) const
{
    if (!item.scan)
        return isProjectCloudVisible(frame.visibility.get());

    if (!item.scanNode || item.scanNode->find3Root() != &frame.root) {
        const Yx::AllocMain lock;
        item.scanNode = frame.root.lookupMatchToObject(item.scan);
    }
    // The node is not built yet; the scan counts as visible until it is.
    if (!item.scanNode)
        return true;
    // The node may come later in this frame's walk, and a change of layers is announced for one frame only.
    _3Object& node = *item.scanNode;
    node.updateVisibilityFlgs(frame.info);
    return showsPointsOfNode(node);
}

bool _3OctreeVis::isProjectCloudVisible(const Yx::VisibilityManager* visibility)
{
    return !visibility || visibility->getVisibility(int(Yx::ObjName::ProjectPointCloud));
}

bool _3OctreeVis::showsPointsOfNode(const _3Object& node)
{
    // The layer flag has no say for a node that is on no layer, but the node's own visible flag
    // must be set in either case.
    return node.getVisibleFlg() && (node.getVisibleLayerFlg() || node.getLayer() == Yx::NoLayer);
}

// Answers outside a frame what isDataBaseVisible decides inside one, so the two have to be changed
// together. It has no Frame to read from and therefore finds the viewer and the root itself. A
// scan without a database gives false.
bool _3OctreeVis::drawsPointsOf(const Yx::PtSetObject& scan) const
{
    const auto dataBase = m_dataBaseList.getDataBaseOf(scan);
    if (!dataBase)
        return false;
    const Yx::AllocMain lock;
    if (!dataBase->isSpatialScan()) {
        const auto canvas = dynamicCast<Yx::CanvasViewer>(findBaseViewer());
        return isProjectCloudVisible(canvas ? canvas->getVisibilityManager().get() : nullptr);
    }
    _3Root* root = find3Root();
    const _3Object* node = root ? root->lookupMatchToObject(&scan) : nullptr;
    // As in a frame: a new scan is drawn a moment before its node is built.
    return !node || showsPointsOfNode(*node);
}

// Fills both directions of the transformation for one item. isDataBaseVisible must have run
// before, since it sets the scanNode that selects the case here.
void _3OctreeVis::prepareRenderingTransformations(OctDBSortItem& item, const Frame& frame) const
{
    if (!item.scan) {
        item.dataBaseToModel = item.dataBase->getConstructionTimeWorkspaceTrafoIn();
    } else if (item.scanNode) {
        item.dataBaseToModel = Mat4d<double>(item.dataBase->getTrafo()) * item.scanNode->calcTrafoTo(&frame.root);
    } else {
        // A new scan is listed a moment before its node is built.
        const Yx::AllocMain lock;
        // Without a node the way to the root is taken through the model's objects instead of the
        // view's nodes, hence the lock.
        item.dataBaseToModel = Mat4d<double>(item.dataBase->getTrafo()) * item.scan->calcTrafoTo(item.scan->findRoot());
    }
    item.modelToDataBase = rigidInverse(item.dataBaseToModel);
}

/// False when the frame was interrupted.
bool _3OctreeVis::renderDataBases(Frame& frame)
{
    iRender3D& renderer = frame.renderer;
    renderer.loadMatrix(frame.modelToCamera);
    renderer.unbindAllTextureStages();
    const ScopedLighting unlit(renderer, false);
    setPointSize(frame);
    prepareTomograph(frame);
    updateVisibilityFilter(frame);
    m_debugOverlay.octreeCellBoxesVisible = frame.visibility && frame.visibility->octreeCellBoxesVisible();

    performVisibilityDetermination(frame);
    for (const auto& item : frame.items) {
        if (item->visible && !frame.isInterrupted())
            frame.drawnPoints +=
                item->dataBase->isPC2() ? renderOctreeDBPC2(*item, frame) : renderOctreeDBPC1(*item, frame);
    }
    if (!frame.rasterLayers.empty() && !frame.isInterrupted())
        drawRaster(frame);
    // Reached after an interruption too, so that what is drawn next does not inherit the settings
    // of prepareTomograph.
    renderer.applyDepthStencilState(ZBufMode::Less);
    renderer.setBlending(MixMode::Copy);
    return !frame.isInterrupted();
}

// Adaptive sizes need the Dynamic mode and a frame without chunked clouds. In such a frame Fixed
// takes the size from the settings and the other modes start from 1; with a chunked cloud the
// renderer's size is not touched here.
void _3OctreeVis::setPointSize(const Frame& frame)
{
    const PointSizeMode mode = frame.settings.pointSizeMode;
    m_drawPtInfo.adaptivePointSize = frame.chunkedCount == 0 && mode == PointSizeMode::Dynamic;
    if (frame.chunkedCount == 0)
        frame.renderer.setPointSize(mode == PointSizeMode::Fixed ? frame.settings.pointSize : 1);
}

/// In clear view a single chunked cloud counts its layers in the alpha of its cells. Anything else is blended.
void _3OctreeVis::prepareTomograph(Frame& frame)
{
    constexpr uint8_t WebExportLevel = 180, SeveralCloudsLevel = 123;
    constexpr float WeakestFactor = 0.25f, LevelsPerFactor = 61.333336f;

    const bool clearView = frame.settings.clearView != 0;
    if (clearView && frame.chunkedCount != 1) {
        if (frame.chunkedCount > 1)
            frame.tomographLevel = SeveralCloudsLevel;
        // With the depth test at Always, points that lie behind others are blended in as well,
        // whatever the order of drawing.
        frame.renderer.applyDepthStencilState(ZBufMode::Always);
        frame.renderer.setBlendFunc(
            m_drawPtInfo.computeTomographAlpha(frame.info, frame.settings, frame.chunkedCount > 0));
        return;
    }
    if (clearView) {
        // Maps the factor to a level, cutting off the fraction: 0.25 gives 0, and 1.25 gives 61. A
        // web export ignores the factor and uses its fixed level.
        const int level = int((frame.settings.tomographFactor - WeakestFactor) * LevelsPerFactor);
        frame.tomographLevel = frame.info.getWebExportMode() ? WebExportLevel : uint8_t(level);
    }
    frame.renderer.applyDepthStencilState(ZBufMode::Less);
    frame.renderer.setBlending(MixMode::Copy);
}

/// The tint of a whole database, if it has one.
std::optional<Rgb8> _3OctreeVis::specialColorOf(const OctDBSortItem& item, const Frame& frame)
{
    if (!item.scan)
        return {};
    if (isSelected(*item.scan))
        return OctreeRendererBase::Yellow;
    if (frame.settings.forcedColorMode == PointColorMode::Black)
        return Rgb8{0, 0, 0};
    if (frame.settings.forcedColorMode == PointColorMode::White)
        return OctreeRendererBase::White;
    const Rgb8 color = frame.root.getColorForScan(item.scan->getUuid());
    return color != OctreeRendererBase::White ? std::optional(color) : std::nullopt;
}

} // namespace Yx3d
