#include "view3d/interaction/CreateDocumentationObjectHandler.h"

#include "view3d/interaction/ClickedPoint.h"

#include "model/AllocMain.h"
#include "model/Base2dViewer.h"
#include "model/Functors.h"
#include "model/InfoOpenPropertiesDlg.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/PointSet.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/View3dPtsCollector.h"
#include "view3d/Strings.h"
#include "view3d/annotation/_3MeasureObject.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "view3d/viewer/OglViewer.h"
#include "window/Keys.h"

namespace Yx3d {
namespace {

using DocumentationPick = CreateDocumentationObjectBehaviour::DocumentationPick;

/// How near a scan point has to be to the depth under the click to be taken instead; it is taken within a scanner's
/// reach, as the measuring tool's are.
constexpr double SnapRadius = 0.1;

bool isScanImage(const Yx::BaseViewer* viewer)
{
    return viewer && viewer->getViewerType() == Yx::ViewerType::Planar &&
           viewer->getViewerRole() == Yx::ViewerRole::ScanImage;
}

SmartPtr<Yx::PtSetObject> shownScan(const Yx::BaseViewer* viewer)
{
    return viewer ? dynamicCast<Yx::PtSetObject>(viewer->getCurrentObject()) : nullptr;
}

/// The scan of a quick view or of a scan's picture, when it has its grid.
SmartPtr<Yx::PtSetObject> scanOfScanView(const Yx::BaseViewer* viewer)
{
    if (!viewer || !(viewer->isQuickView() || isScanImage(viewer)))
        return nullptr;
    const auto scan = shownScan(viewer);
    return scan && scan->getScanDataInterf() ? scan : nullptr;
}

/// Reads the point of a cell, global; zero for an empty cell. `locked` says whether the points could be had in time.
Vec3d<double> readCell(const Yx::PtSetObject& scan, const Yx::ScanDataInterf& grid, Vec2i cell, bool& locked)
{
    Vec3f local;
    {
        Yx::PtDataAccessLock lock(grid.getAccess(), Yx::PtDataAccessLock::Strategy::TryThenTimeout);
        locked = lock.isLocked();
        if (const size_t index = locked ? grid.hitTest(cell) : Yx::PtDataScan::NoPoint;
            index != Yx::PtDataScan::NoPoint)
            local = grid.getScanPt(index).position;
    }
    if (local == Vec3f())
        return {};
    const Yx::AllocMain modelLock;
    return scan.calcTrafoTo(nullptr).transformPoint(Vec3d<double>(local));
}

} // namespace

CreateDocumentationObjectBehaviour::CreateDocumentationObjectBehaviour(ManipulatingHandler& handler)
    : m_handler(handler), m_pointSelector(make<DepthBufferSelector>()), m_surfaceSelector(make<DepthBufferSelector>())
{}

CreateDocumentationObjectBehaviour::~CreateDocumentationObjectBehaviour() = default;

void CreateDocumentationObjectBehaviour::setOglViewer(OglViewer* viewer)
{
    if (viewer == m_viewer)
        return;
    m_pointSelector->endUsage();
    m_surfaceSelector->endUsage();
    ManipulatingHandlerBehaviour::setOglViewer(viewer);
    if (m_viewer) {
        m_pointSelector->beginUsage(m_viewer, true);
        m_surfaceSelector->beginUsage(m_viewer, false);
    }
}

bool CreateDocumentationObjectBehaviour::processKeyUp(unsigned key)
{
    if (key == Yx::Key::Escape)
        m_handler.requestDeletion();
    return ManipulatingHandlerBehaviour::processKeyUp(key);
}

String CreateDocumentationObjectBehaviour::prompt() const
{
    return toolPrompt(StringId::DocumentationStart);
}

SmartPtr<Yx::BaseViewer> CreateDocumentationObjectBehaviour::getViewerRecord() const
{
    const auto own = hostViewer();
    return own ? own : Yx::BaseViewer::getActiveViewer();
}

SmartPtr<Yx::Object> CreateDocumentationObjectBehaviour::getDocumentationParent() const
{
    const auto viewer = Yx::BaseViewer::getActiveViewer();
    if (viewer && (viewer->getViewerType() == Yx::ViewerType::Planar || viewer->isQuickView())) {
        if (const auto scan = shownScan(viewer))
            return scan;
    }
    const auto model = Yx::Models::theRoot();
    return model ? model->getSpecialFolder(Yx::ObjName::Documentation, true) : nullptr;
}

DocumentationPick CreateDocumentationObjectBehaviour::pickDocumentationPosition(Vec2i click)
{
    const auto viewer = getViewerRecord();
    if (isScanImage(viewer))
        return pickInScanImage(*viewer, click);
    if (!m_viewer || !viewer)
        return {};
    if (viewer->isQuickView())
        return pickInQuickView(*viewer, click);
    return pickInView(*viewer, click);
}

DocumentationPick CreateDocumentationObjectBehaviour::pickInScanImage(const Yx::BaseViewer& viewer, Vec2i click) const
{
    DocumentationPick pick;
    const auto scan = shownScan(&viewer);
    const auto grid = scan ? scan->getScanDataInterf() : nullptr;
    const auto* picture = dynamicCast<Yx::Base2dViewer>(&viewer);
    if (!grid || !picture)
        return pick;
    pick.pixel = picture->convertImageToScanPos(picture->convertClientToImage(click));
    bool locked = false;
    pick.point = readCell(*scan, *grid, pick.pixel, locked);
    return pick;
}

DocumentationPick CreateDocumentationObjectBehaviour::pickInQuickView(const Yx::BaseViewer& viewer, Vec2i click) const
{
    DocumentationPick pick;
    Vec3f direction, origin;
    m_viewer->fromViewportToWorldSpace(direction, origin, {click.x, m_viewer->getViewSizeY() - click.y});
    const auto scan = shownScan(&viewer);
    const auto grid = scan ? scan->getScanDataInterf() : nullptr;
    const _3Root* root = m_viewer->getSceneRoot();
    if (direction == Vec3f() || !grid || !root)
        return pick;

    Mat4d<double> toScan;
    {
        const Yx::AllocMain lock;
        // The scene turns as the model does, and keeps the model's translation apart.
        toScan = scan->calcTrafoTo(nullptr).inverted();
    }
    const Vec3f inScan = Vec3f(toScan.transformDirection(Vec3d<double>(direction))).normalized();
    const Vec2i cell = grid->directionToCell(inScan);
    if (cell == Yx::ScanDataInterf::NoCell)
        return pick;
    pick.pixel = cell;
    bool locked = false;
    pick.point = readCell(*scan, *grid, cell, locked);
    pick.found = !locked || pick.point != Vec3d<double>();
    return pick;
}

Vec3d<double> CreateDocumentationObjectBehaviour::readPoint(DepthBufferSelector& selector, bool pointsOnly,
                                                            Vec2i click) const
{
    selector.beginUsageIfNecessary(m_viewer, pointsOnly);
    selector.readPixelsFromBuffer(click, DepthBufferSelector::RADIUS_SMALL);
    // A drawn point lies up to half its octree cell off the surface that its scan points make.
    const bool found = selector.takeScanPoint(DepthBufferSelector::Settling::Always);
    const Vec3d<double> point = found ? selector.getSelectedPointInGlobalCS() : Vec3d<double>();
    selector.endUsage();
    return point;
}

DocumentationPick CreateDocumentationObjectBehaviour::pickInView(Yx::BaseViewer& viewer, Vec2i click)
{
    DocumentationPick pick;
    Vec3d<double> onPoints = readPoint(*m_pointSelector, true, click);
    if (onPoints != Vec3d<double>()) {
        if (const Vec3d<double> snapped = Yx::View3dPtsCollector::getPointFromActiveView(
                onPoints, SnapRadius, Yx::View3dPtsCollector::ScannerReach);
            snapped != Vec3d<double>())
            onPoints = snapped;
    }
    // In clear view the depths of a sparse scan may settle on no scan point where a measurement still takes the
    // nearest one: the note then goes where every other tool takes the click.
    const auto orWhereToolsTakeIt = [&](const Vec3d<double>& point) {
        return point != Vec3d<double>() ? point : surfacePointClickedAt(*m_viewer, click).value_or(Vec3d<double>());
    };
    const Vec3d<double> onSurface = readPoint(*m_surfaceSelector, false, click);
    if (onSurface == Vec3d<double>()) {
        pick.point = orWhereToolsTakeIt(onSurface);
        return pick;
    }

    auto* spatial = dynamicCast<Yx::Base3dViewer>(&viewer);
    const Yx::ObjectList hits = spatial ? spatial->getObjectsAt(click) : Yx::ObjectList();
    if (hits.empty()) {
        pick.point = orWhereToolsTakeIt(onPoints);
        return pick;
    }
    // A measurement or a grid lies over the points, which are what it is about.
    const bool overLines = std::any_of(hits.rbegin(), hits.rend(), [](const SmartPtr<Yx::Object>& hit) {
        return isA<_3MeasureObject>(hit.get()) || isA<_3Grid>(hit.get());
    });
    if (overLines) {
        pick.point = onPoints;
        return pick;
    }
    // The depths drawn with everything hold what is no surface, such as a grid seen past the object, and gap filling
    // in front of the points: the note goes where any other tool would take the click.
    pick.point = surfacePointClickedAt(*m_viewer, click).value_or(onSurface);
    return pick;
}

void CreateDocumentationObjectBehaviour::processLButtonDown(unsigned, Vec2i click)
{
    const auto viewer = Yx::BaseViewer::getActiveViewer();
    const auto scan = scanOfScanView(viewer);
    const DocumentationPick pick = pickDocumentationPosition(click);
    const bool byPoint = pick.found && pick.point != Vec3d<double>();
    const bool byPixel = !pick.found && scan;

    SmartPtr<Yx::DocumentationObject> created;
    bool unchangedBefore = false;
    {
        // The views make their nodes of the new object once the lock is let go, and those nodes answer the request
        // for its dialog; so it waits for them.
        const Yx::FunctorThreadSync nodesMade;
        Yx::AllocMain lock;
        const auto model = Yx::Models::theRoot();
        unchangedBefore = model && !model->isModified();
        if (byPoint) {
            created = Yx::DocumentationObject::create(pick.point, getDocumentationParent());
        } else if (byPixel) {
            // Nothing was there: it goes where the cell looks, at the distance at which the scan is shown as a
            // picture.
            const auto grid = scan->getPointSet();
            const Vec3d<double> inScan = Vec3d<double>(grid->cellToDirection(pick.pixel)) * grid->getDisplayDistance();
            const Vec3d<double> point = scan->calcTrafoTo(nullptr).transformPoint(inScan);
            const Yx::ReleaseAllocMain unlocked(lock);
            created = Yx::DocumentationObject::create(pick.pixel, scan, point);
        }
    }
    if (created)
        announce(*created, scan != nullptr, unchangedBefore);
    if (m_viewer)
        m_viewer->update(true);
    if (created)
        m_handler.requestDeletion();
}

void CreateDocumentationObjectBehaviour::announce(Yx::Object& object, bool onScan, bool unchangedBefore) const
{
    if (Yx::RootObject* model = object.findRoot())
        model->setSelection({SmartPtr(&object)});
    const auto how = make<Yx::InfoOpenPropertiesDlg>(true, false);
    how->setDeleteFitEnabled(true);
    how->setUnchangedBefore(unchangedBefore);
    object.request(Yx::Message::OpenProperties, {.info = how});
    // The picture of a scan draws the objects on it by itself.
    if (const auto viewer = Yx::BaseViewer::getActiveViewer(); onScan && isA<Yx::Base2dViewer>(viewer.get()))
        viewer->refresh();
}

CreateDocumentationObjectHandler::CreateDocumentationObjectHandler(int typeCode) : ManipulatingHandler(typeCode)
{
    setOglViewerRequired(false);
    setLeftMouseButtonBehaviour(std::make_shared<CreateDocumentationObjectBehaviour>(*this));
}

bool CreateDocumentationObjectHandler::staticIsViewerSupported(const Yx::BaseViewer* viewer)
{
    if (!viewer)
        return false;
    if (viewer->getViewerType() == Yx::ViewerType::Planar)
        return viewer->getViewerRole() == Yx::ViewerRole::ScanImage;
    return Base3dHandler::staticIsViewerSupported(viewer);
}

bool CreateDocumentationObjectHandler::OnKillFocus()
{
    ManipulatingHandler::OnKillFocus();
    return Yx::BaseViewer::isKnownViewer(getViewer()) && isViewerSupported(getViewer());
}

} // namespace Yx3d
