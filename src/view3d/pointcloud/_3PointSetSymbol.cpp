// The place from which a scan was taken: the symbol that stands there, and the view from there.

#include "Renderer3D/Draw3dInfo.h"
#include "model/AllocMain.h"
#include "points/scan/PhotoData.h"
#include "points/scan/PtSetObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/VisualizerRegistry.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/visitors/Create3dSceneVisitor.h"
#include "view3d/scene/visitors/Draw3dVisitor.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

namespace {

/// The symbols are modelled with y up.
Mat4f uprightPose()
{
    // Minus three quarter turns about z end where one quarter turn forward does, at 90 degrees.
    constexpr float QuarterTurn = std::numbers::pi_v<float> / 2;
    return Mat4f::rotation({1, 0, 0}, QuarterTurn) * Mat4f::rotation({0, 0, 1}, -3 * QuarterTurn);
}

/// A panorama's camera stays at its own scanner, and turns towards another one.
void aimPanoramaCamera(Camera& camera, const Yx::Object& shown, const Yx::Object& scan)
{
    // The new width builds on the present one, so a camera that came through here twice would be
    // widened twice. viewFromScan passes a new camera each time.
    camera.setWidth(2 * camera.getWidth(1), 1);
    // Without a transform of its own, the shown scan counts as standing at the origin. Eye and
    // rotation centre share one point, so that turning the camera does not move it.
    const Vec3f position(shown.getDTrafoOut().value_or(Mat4d<double>()).getTranslation());
    camera.setCamPos(position);
    camera.setRotCenter(position);

    // Told apart by address: a scan has no direction to itself, so it gets fixed angles.
    if (&scan == &shown) {
        camera.setRotXVal(-90);
        camera.setRotZVal(270);
        return;
    }
    // Two scans at the same place leave an offset too short to normalize, and x serves as the
    // direction. An offset of (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
    const Vec3f offset(scan.calcTrafoTo(&shown).getTranslation());
    camera.setCamDir(offset.length() < 1e-8f ? Vec3f(1, 0, 0) : offset.normalized());
}

} // namespace

// A missing scan gets the scanner's symbol, not the photo camera's. The result is null without a
// model context.
_3Object* _3PointSet::initScanPosVisualizer() const
{
    const auto scan = getScan();
    const auto context = _3Models::context();
    const bool isPhoto = scan && isA<Yx::PhotoData>(scan->getPointSet());
    return context ? context->visualizers().getVisualizer(isPhoto ? VIS_PHOTOCAMPOS : VIS_SCANPOS) : nullptr;
}

SmartPtr<_3Object> _3PointSet::getScanPosObject() const
{
    // Once the symbol is stored, calls end here without taking the lock.
    if (const auto node = m_scanPosObject.load().node)
        return node;
    _3Object* visualizer = initScanPosVisualizer();
    if (!visualizer)
        return nullptr;

    const Yx::AllocMain lock;
    const auto canvas = dynamicCast<Yx::CanvasViewer>(findBaseViewer());
    _3Root* root = find3Root();
    // Another thread may have stored the symbol before the lock was gained, hence the second look.
    // If only the viewer or the root is missing, node is null and nothing is stored, so a later
    // call tries again.
    if (const auto node = m_scanPosObject.load().node; node || !canvas || !root)
        return node;

    const auto symbol = root->inqScannerSymbol(*visualizer, [&] {
        const auto copy = make<_3Transform>();
        copy->setTrafoOut(uprightPose());
        Create3dSceneVisitor builder(copy, canvas->getVisibilityManager());
        visualizer->structureVisitor(builder);
        copy->setVisible(true);
        copy->setName(visualizer->getName());
        return copy;
    });
    // The label keeps the name that the scan had when its scanner was first shown.
    m_scanPosObject = Symbol{symbol, symbol->getTotalBBox(), getDisplayName()};
    return symbol;
}

Yx::Box _3PointSet::getBBox() const
{
    // The order matters: getScanPosObject stores the box that is read after it. A hidden symbol is
    // not built just to be measured.
    return showsSymbol() && getScanPosObject() ? m_scanPosObject.load().box : Yx::Box{{-1, -1, -1}, {1, 1, 1}};
}

bool _3PointSet::isSymbolInSight(const Draw3dInfo& info) const
{
    if (!showsSymbol() || !getVisibleGeometryFlg())
        return false;
    const auto visibility = info.getVisibilityManager();
    const auto camera = cameraOf(info);
    if (!visibility || !visibility->renderOpaqueGeometry() || !camera || isSFMScan())
        return false;

    // An eye within the symbol's own size would see it from inside, so it is left out. With the
    // cube from -1 to 1 and a near distance of 0.1, that is up to about 1.73 + 0.1 = 1.83 from the
    // scanner.
    const Yx::Box box = getBBox();
    const Mat4f toCamera = info.getMatrixStack().top();
    const bool surroundsCamera = toCamera.getTranslation().length() <= box.min.length() + camera->getZNear();
    return !surroundsCamera && (!info.frustumCulling() || camera->isBoxIntersectingFrustum(box.transform(toCamera)));
}

void _3PointSet::drawScanPos(Draw3dInfo& info)
{
    const auto visibility = info.getVisibilityManager();
    const auto symbol = !visibility || visibility->renderOpaqueGeometry() ? getScanPosObject() : nullptr;
    if (!symbol)
        return;

    // It is no child, so the view's own walks do not reach it.
    iRender3D& renderer = *info.getRenderer3D();
    // The scans of a view share the node, so the first of them to draw it initializes it for the
    // others.
    if (OglViewer* viewer = OglViewer::of(&renderer); viewer && !symbol->isInit3d()) {
        Init3dVisitor init(*viewer);
        symbol->traverseVisitor(init, Walk::PreOrder);
    }
    Draw3dVisitor draw(info);
    symbol->traverseVisitor(draw, Walk::PreAndDone);
    // The name comes from this scan's own record, because the shared node cannot tell whose place
    // it marks. Selection frames leave it out.
    if (getVisibleNameFlg() && !renderer.isSelectionFrame())
        symbol->drawTextBelow(info, info.getMatrixStack().top(), m_scanPosObject.load().name);
}

unsigned _3PointSet::getNumRenderObjects() const
{
    unsigned count = 0;
    // Reads the stored node directly, so counting never builds the symbol; the count is 0 until
    // something else has.
    if (const auto symbol = showsSymbol() ? m_scanPosObject.load().node : nullptr) {
        for (const auto& part : symbol->collect<_3Object>())
            count += part->getNumRenderObjects();
    }
    return count;
}

_3Object* _3PointSet::matchPickResult(_3Object* picked, unsigned)
{
    // A hit on any part of the symbol counts as a hit on this scan. As the node is shared, every
    // scan that shows it would answer with itself, so the match alone does not tell which was hit.
    const auto symbol = showsSymbol() && picked ? getScanPosObject() : nullptr;
    return symbol && (picked == symbol || picked->isDescendandOf(symbol)) ? this : nullptr;
}

SmartPtr<Camera> _3PointSet::viewFromScan(_3Object* node, _3Root* root, Camera* current, Yx::ViewerRole role)
{
    auto* pointSet = dynamicCast<_3PointSet>(node);
    const auto scan = pointSet ? pointSet->getScan() : nullptr;
    // A node that is no scan leaves the view as it is: the caller gets back its own camera, which
    // may be null. Otherwise it gets a duplicate, and the current camera stays untouched.
    if (!scan || !root)
        return current;

    const SmartPtr<Camera> camera = current ? Yx::duplicateOf(*current) : SmartPtr<Camera>(make<PerspCamera>());
    if (role == Yx::ViewerRole::QuickView) {
        const Yx::AllocMain lock;
        // With no root object to show, the scan stands in for it, which leads aimPanoramaCamera to
        // its fixed angles.
        const Yx::Object* shown = root->getRefRootObject();
        aimPanoramaCamera(*camera, shown ? *shown : *scan, *scan);
    } else {
        root->showPointSet(pointSet, camera, true);
    }
    return camera;
}

} // namespace Yx3d
