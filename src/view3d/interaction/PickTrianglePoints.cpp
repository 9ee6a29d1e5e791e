/*
 * Turns three presses into a triangle that is fixed to the scene's root. A hit is found in the
 * view's coordinates, carried into the root's frame, stored, and added to the visual under the
 * scene's write lock. The number of hits decides when the visual joins the scene, which cursor and
 * prompt appear, and when the subclass gets the triangle. Handler and behaviour point at each
 * other, so the handler clears the pointer back to itself before it goes.
 */
#include "view3d/interaction/PickTrianglePoints.h"

#include "geometry/LineApproach.h"
#include "geometry/ShapeFits.h"
#include "model/AppInterface.h"
#include "model/BaseViewer.h"
#include "view3d/interaction/AlignmentHandler.h"
#include "view3d/interaction/ClickedPoint.h"
#include "view3d/interaction/NothingThere.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "view3d/viewer/OglViewer.h"
#include "window/Keys.h"

namespace Yx3d {

namespace {

Mat4d<double> rootTrafo(const OglViewer& view)
{
    // Without a root, or with a root that has no transform, the result is a default-constructed
    // matrix, so callers need no check of their own.
    const _3Root* root = view.getSceneRoot();
    const auto trafo = root ? root->getDTrafoOut() : std::nullopt;
    return trafo.value_or(Mat4d<double>());
}

} // namespace

Vec3f fromViewToRootFrame(const OglViewer& view, const Vec3f& point)
{
    // Inverted in double precision and only then narrowed to float, which loses less when the
    // translation is large. A rigid inverse holds for rotation and translation only, not for a
    // root that scales.
    const Mat4f inverse(AlignmentHandlerMath::rigidInverse(rootTrafo(view)));
    return inverse.transformPoint(point);
}

Vec3f fromRootFrameToView(const OglViewer& view, const Vec3f& point)
{
    return Mat4f(rootTrafo(view)).transformPoint(point);
}

PickTrianglePointsBehaviour::PickTrianglePointsBehaviour() : m_triangleVisual(make<_3TriangleAlign>()) {}

PickTrianglePointsBehaviour::~PickTrianglePointsBehaviour()
{
    m_pointCount = 0;
    m_triangleVisual->setVisible(false);
    // The viewer may be gone before its behaviour, so it is looked up before its scene is locked
    // and the visual taken out.
    if (m_viewer && Yx::BaseViewer::getViewer(m_viewer.get())) {
        const AllocScene lock(m_viewer.get(), AllocScene::getWriteContext());
        if (_3Root* root = m_viewer->getSceneRoot())
            root->rmChild(m_triangleVisual.get());
    }
    m_triangleVisual = nullptr;
    requestDeletion();
}

void PickTrianglePointsBehaviour::requestDeletion() const
{
    // Null before a handler takes the behaviour and again once that handler is being destroyed.
    if (m_handler)
        m_handler->requestDeletion();
}

bool PickTrianglePointsBehaviour::processKeyUp(unsigned key)
{
    if (key == Yx::Key::Escape) {
        // Hidden and redrawn at once, so that the triangle vanishes with the key press rather than
        // with the later deletion.
        m_triangleVisual->setVisible(false);
        if (m_viewer)
            m_viewer->update(true);
        requestDeletion();
    }
    return false;
}

std::optional<Vec3f> PickTrianglePointsBehaviour::pointInViewAt(Vec2i pixel) const
{
    return surfacePointInViewAt(*m_viewer, pixel);
}

void PickTrianglePointsBehaviour::processLButtonDown(unsigned, Vec2i point)
{
    _3Root* root = m_viewer ? m_viewer->getSceneRoot() : nullptr;
    if (!root)
        return;
    if (const auto inView = pointInViewAt(point)) {
        // Kept in the root's frame, where the visual is a child: if the root's transform changes
        // between two presses, the earlier points stay on the surface.
        const Vec3f picked = fromViewToRootFrame(*m_viewer, *inView);
        m_trianglePoints.push_back(picked);
        {
            // The render thread draws the visual's points.
            const AllocScene lock(m_viewer.get(), AllocScene::getWriteContext());
            // Tested before the count goes up, so the visual joins the root with the first hit and
            // not again with the later ones.
            if (m_pointCount == 0) {
                root->addChild(m_triangleVisual);
                m_triangleVisual->setVisible(true);
            }
            m_triangleVisual->addPoint(picked);
        }
        // The lock above has been released, so the subclass runs without it and still finds the
        // visual shown. As the test is for exactly 3, a fourth hit before the deletion would not
        // call the subclass again.
        if (++m_pointCount == 3) {
            processTriangle(m_trianglePoints, m_triangleVisual);
            requestDeletion();
            const AllocScene lock(m_viewer.get(), AllocScene::getWriteContext());
            m_triangleVisual->setVisible(false);
        } else if (const String next = prompt(); !next.isEmpty()) {
            Yx::StatusBar{next};
        }
    } else if (!title().isEmpty()) {
        Yx::StatusBar{title() + ": " + whyNothingIsThere() + "; " + waitedFor() + "; Escape ends."};
    }
    m_viewer->update(true);
}

String PickTrianglePointsBehaviour::waitedFor() const
{
    constexpr const char* Ordinals[] = {"first", "second", "third"};
    // The count of hits so far is the index of the next: after one hit it gives "second". The
    // clamp keeps a count of 3 inside the array.
    return String("click the ") + Ordinals[std::clamp(m_pointCount, 0, 2)] + " of three points on a surface " + aim();
}

String PickTrianglePointsBehaviour::prompt() const
{
    if (title().isEmpty())
        return {};
    return title() + ": " + waitedFor() + "; Escape ends.";
}

Yx::CursorShape PickTrianglePointsBehaviour::getCursorShapeUp() const
{
    switch (m_pointCount) {
    case 0: return Yx::CursorId::PickFirstPoint;
    case 1: return Yx::CursorId::PickSecondPoint;
    default: return Yx::CursorId::PickThirdPoint;
    }
}

void PickTrianglePointsBehaviour::computeTriangleBarycenter(const std::vector<Vec3f>& points, Vec3f& out) const
{
    if (points.size() < 3)
        return;
    // Three points on a line have no centroid; the caller keeps what it had.
    if (const auto centroid = Yx::triangleCentroid(points[0], points[1], points[2]))
        out = *centroid;
}

void PickTrianglePointsBehaviour::computeTriangleNormal(const std::vector<Vec3f>& points, Vec3f& out) const
{
    if (points.size() < 3)
        return;
    // For (0,0,0), (1,0,0), (0,1,0) this gives (0,0,1); with the last two swapped it gives
    // (0,0,-1). The step at the end turns both towards the eye. Without a viewer the click order
    // decides.
    out = (points[1] - points[0]).cross(points[2] - points[0]);
    out.normalize();
    // Whichever way round the points were clicked, the surface faces the eye that saw it, as a one-click fit does.
    if (!m_viewer)
        return;
    OglViewer& view = *m_viewer;
    const Vec3f inView = fromRootFrameToView(view, points[0]);
    // The direction to the eye crosses frames as the difference of two points, so the root's
    // translation cancels out and only its rotation acts.
    const Vec3f sight = fromViewToRootFrame(view, inView + towardsTheEye(view, inView)) - points[0];
    out = Vec3f(Yx::facing(Vec3d<double>(out), Vec3d<double>(sight)));
}

PickTrianglePointsHandler::PickTrianglePointsHandler(std::shared_ptr<PickTrianglePointsBehaviour> behaviour)
    : ManipulatingHandler(HandlerType::PickTrianglePoints), m_behaviour(std::move(behaviour))
{
    if (m_behaviour)
        m_behaviour->setManipulatingHandler(this);
    setLeftMouseButtonBehaviour(m_behaviour);
}

PickTrianglePointsHandler::~PickTrianglePointsHandler()
{
    // The behaviour asks its handler to leave as it goes, which this one is doing already.
    if (m_behaviour)
        m_behaviour->setManipulatingHandler(nullptr);
}

bool PickTrianglePointsHandler::OnKillFocus()
{
    // The base class may act on the loss of focus, but whether the pick goes on depends on the
    // viewer alone.
    ManipulatingHandler::OnKillFocus();
    return Yx::BaseViewer::isKnownViewer(getViewer()) && isViewerSupported(getViewer());
}

} // namespace Yx3d
