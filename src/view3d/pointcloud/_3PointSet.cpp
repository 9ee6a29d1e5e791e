/*
 * Shows one scan in the 3D view, as a grid and as a symbol at the scanner's position, and follows
 * the scan as it is loaded, changed and unloaded. Changes arrive in changedNotify, which passes
 * them to followScan or followShowPos; these replace or invalidate the drawing, or set the show
 * flags. The drawing holds the reference to the points and is exchanged as a whole, so each reader
 * loads it once, works with that pointer and must expect null. draw3d and draw3dDone belong
 * together: the second takes back the highlight that the first has set.
 */
#include "view3d/pointcloud/_3PointSet.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/Functors.h"
#include "points/scan/PtSetObject.h"
#include "view3d/pointcloud/scan/ScanDrawing.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

using Yx::Message;

_3PointSet::_3PointSet()
{
    constexpr int LowestPriority = -1;
    static std::once_flag registered;
    // The function is registered for the class and not for a node, so the first node built does it
    // and later ones skip it, even if several threads build nodes at once.
    std::call_once(registered, [] { _3Root::registerViewpointFunction(Class(), viewFromScan, LowestPriority); });
    setManipulatorsOnlyForRegistraion(true);
}

_3PointSet::~_3PointSet() = default;

void _3PointSet::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    setManipulatorSupportFlgs(Yx::ManipulatorSupport::Move | Yx::ManipulatorSupport::Rotate);
    // A copy takes over point size factor and show flags, but not the drawing.
    if (const auto* original = dynamicCast<_3PointSet>(source)) {
        m_ptSizeFactor = original->getPtSizeFactor();
        m_showFlags = original->m_showFlags.load();
    }
}

SmartPtr<Yx::PtSetObject> _3PointSet::getScan() const
{
    return dynamicCast<Yx::PtSetObject>(getCorrespondingYXObject());
}

bool _3PointSet::isPointCloud() const
{
    const auto scan = getScan();
    return scan && scan->isPointCloud();
}

bool _3PointSet::isSFMScan() const
{
    const auto scan = getScan();
    return scan && scan->isSFMScan();
}

SmartPtr<Yx::Object> _3PointSet::getRefObject(unsigned index) const
{
    const auto drawing = m_drawing.load();
    return drawing && index == 0 ? drawing->getReference() : nullptr;
}

SmartPtr<Yx::PointSet> _3PointSet::getPointSet() const
{
    const auto drawing = m_drawing.load();
    return drawing ? drawing->getReference()->getPointSet() : nullptr;
}

// The result tells whether the points form a grid, with at least two rows and two columns. A
// reference to fewer points gives false but is set all the same; an object of another type gives
// false and changes nothing.
bool _3PointSet::addRefObject(Yx::Object* object)
{
    auto* reference = dynamicCast<Yx::PtReference>(object);
    if (!reference)
        return false;
    setReferencedObject(reference);
    const auto points = reference->getPointSet();
    return points && points->sizeCols() > 1 && points->sizeRows() > 1;
}

CellMetrics _3PointSet::getPhotoCellMetrics() const
{
    const auto drawing = m_drawing.load();
    return drawing ? drawing->getCellMetrics() : CellMetrics();
}

CellSight _3PointSet::getCellSight() const
{
    const auto drawing = m_drawing.load();
    return drawing ? drawing->getCellSight() : CellSight();
}

bool _3PointSet::rmRefObject(Yx::Object* object)
{
    if (!isRefObject(object))
        return false;
    setReferencedObject(nullptr);
    return true;
}

/// A frame that is under way keeps the old drawing to its end, so this needs no scene lock.
void _3PointSet::setReferencedObject(Yx::PtReference* reference)
{
    const Yx::AllocMain lock;
    // Must come before the exchange below, because getRefObject reads the old reference out of
    // m_drawing.
    Base::rmRefObject(getRefObject(0));
    // Builds a new drawing even for the reference that is already held. PhotosReleased relies on
    // that to drop the old texture.
    m_drawing = reference ? std::make_shared<ScanDrawing>(*reference) : nullptr;
    Base::addRefObject(reference);
}

// A change of ShowPos on this node is finished here, while messages of the scan go on to the base
// class after they were handled.
Yx::ExecReturn _3PointSet::changedNotify(const Yx::Notification& change)
{
    if (change.container == this && change.token == ShowPos) {
        followShowPos();
        return Yx::ExecReturn::Done;
    }
    if (const auto scan = getScan(); scan && change.container == scan && change.token == MessageAttr)
        followScan(*scan, change.message);
    return Base::changedNotify(change);
}

void _3PointSet::followScan(Yx::PtSetObject& scan, Message message)
{
    switch (message) {
    case Message::Load:
    case Message::Loaded:
    case Message::Reloaded:
        // Several messages can report the same loading, so the grid is set only while there are no
        // points yet.
        if (const auto grid = scan.getScanDataInterf(); grid && !getPointSet()) {
            addRefObject(Yx::PtReference::toWholeScan(*grid));
            // Once there is a grid, showing the position alone would keep it from being drawn.
            m_showFlags &= ~ShowScanPosOnly;
            showObjectsOf(scan);
        }
        break;

    case Message::Unload:
        rmAllRefObjects();
        showObjectsOf(scan);
        break;

    // The texture goes with the drawing.
    case Message::PhotosReleased: addRefObject(getRefObject(0)); break;

    case Message::PointsChanged:
        // The points changed but the reference did not, so the drawing is kept and merely
        // invalidated.
        if (const auto drawing = m_drawing.load())
            drawing->invalidate();
        update3dViewer(true);
        break;

    default: break;
    }
}

/// A view may show a scan's objects only while that is loaded.
void _3PointSet::showObjectsOf(Yx::PtSetObject& scan)
{
    const auto viewer = retainViewer();
    if (!viewer)
        return;
    // The function may run later on the model thread, so it holds viewer, node and scan by owning
    // pointers.
    const auto show = [viewer, node = SmartPtr(this), scan = SmartPtr(&scan)] {
        viewer->updateScanObjectsVisibility(scan, node);
        viewer->setVisibleLayerDirtyFlg(true);
        viewer->update(true);
    };
    // Runs at once where the scene may be locked, otherwise it is posted and the caller returns
    // before it has taken effect.
    if (AllocScene::mayLock(viewer))
        show();
    else
        Yx::postToModelThread(show);
}

void _3PointSet::followShowPos()
{
    const auto measured = dynamicCast<Yx::ScanDataXYZ>(getPointSet());
    // Measured points in a single row count as having no scanner, which clears the flags; from two
    // rows on the attribute decides. Points of another type, or none at all, count as having one.
    const bool hasScanner = !measured || measured->sizeRows() >= 2;
    m_showFlags = hasScanner ? get(ShowPos) & (ShowScanPos | ShowScanPosOnly) : 0;
    if (showsSymbol())
        initScanPosVisualizer();
    update3dViewer(true);
}

// The base class sets the flags first; a symbol that is to be shown then turns the geometry flag
// on again, or it would vanish along with the geometry.
void _3PointSet::updateVisibilityFlgs(bool own)
{
    Base::updateVisibilityFlgs(own);
    if (!own && showsSymbol())
        setVisibleGeometryFlg(true);
}

bool _3PointSet::drawObjectOrChildren() const
{
    return drawChildren() || (getVisibleGeometryFlg() && showsSymbol());
}

int _3PointSet::draw3d(Draw3dInfo& info)
{
    const int result = Base::draw3d(info);
    // Remembers whether this node itself set the marker. If it was already set, draw3dDone must
    // leave it alone, as it belongs to someone else.
    m_ownHighlightMode = drawObjectOrChildren() && isHighlighted() && !(info.highlightMode() & Highlight::Marker);
    if (m_ownHighlightMode)
        info.highlightMode(info.highlightMode() | Highlight::Marker);

    if (isSymbolInSight(info))
        drawScanPos(info);
    if (const auto drawing = m_drawing.load(); drawing && drawsGrid(info))
        drawing->draw(info, getTint());
    return result;
}

int _3PointSet::draw3dDone(Draw3dInfo& info)
{
    if (const auto drawing = m_drawing.load())
        drawing->drawDone(info);
    // The exchange also resets the flag, so the marker is taken back once for each time it was
    // set.
    if (std::exchange(m_ownHighlightMode, false))
        info.highlightMode(info.highlightMode() & ~Highlight::Marker);
    return Base::draw3dDone(info);
}

bool _3PointSet::drawsGrid(const Draw3dInfo& info) const
{
    const iRender3D* renderer = info.getRenderer3D();
    const auto scan = getScan();
    if (!scan || !renderer || renderer->isSelectionFrame() || getShowScanPosOnly() || !isVisible(info) ||
        info.getViewerRole() == Yx::ViewerRole::QuickView)
        return false;
    const auto host = dynamicCast<Yx::Base3dViewer>(Yx::BaseViewer::getViewer(OglViewer::of(renderer)));
    // If the host already shows the scan as a point cloud, the grid would repeat the same points,
    // so it is left out unless m_render2dSelection asks for it.
    return m_render2dSelection || !host || !host->showsAsPointCloud(*scan);
}

std::optional<Rgb8> _3PointSet::getTint() const
{
    constexpr Rgb8 Selected{255, 255, 0};
    // Walks from this node up to the root, which is not asked itself. A highlighted node on the
    // way, such as a folder around the scan, tints the scan yellow and takes precedence over its
    // own colour.
    for (const _3Object* node = this; node && !isA<_3Root>(node); node = dynamicCast<_3Object>(node->getParent())) {
        if (node->isHighlighted())
            return Selected;
    }
    const Rgb8 color = getScanPtDrawColor();
    return color == NoTint ? std::nullopt : std::optional(color);
}

} // namespace Yx3d
