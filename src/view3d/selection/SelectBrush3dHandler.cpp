/*
 * Turns a drag of the left button into a brush stroke through the scene and, on release, into a
 * selection formula for the application. Each move paints the brush's footprint into a mask, reads
 * the surface points under it from the depth buffer and marks those that lie in the swept volume
 * as a preview. The stroke itself is a path of 3D points with one radius; only this path reaches
 * the formula, not the painted pixels. Button down, moves and button up share the path, the two
 * images and the previous position, which the release resets for the next stroke.
 */
#include "view3d/selection/SelectBrush3dHandler.h"

#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/selection/PointSelection.h"
#include "storage/Rasterizer.h"
#include "view3d/Strings.h"
#include "view3d/scene/_3Root.h"
#include "view3d/selection/JobResultLink.h"
#include "view3d/selection/_3BrushSelectionVis.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "view3d/viewer/OglViewer.h"
#include "window/InputState.h"
#include "window/Keys.h"

namespace Yx3d {

namespace {

constexpr Rgba8 FootprintRed{255, 0, 0, 100}, AcceptedGreen{0, 255, 0, 128}, Cleared{0, 0, 0, 0};
constexpr int MarkSize = 3;

std::atomic<float>& lastRadius()
{
    // Outlives the handlers: the destructor stores the radius here and the next handler starts
    // with it. The first one gets 0.1.
    static std::atomic<float> radius = 0.1f;
    return radius;
}

} // namespace

SelectBrush3dHandler::SelectBrush3dHandler(int typeCode) : SphereHighlightHandler(typeCode)
{
    for (const auto& viewer : Yx::BaseViewer::getViewerList() | std::views::reverse) {
        if (isViewerSupported(viewer))
            viewer->setCursor(getCursorShape());
    }
    // Has to precede init, which builds the stroke path with this radius.
    m_radius = lastRadius();
    init();
}

SelectBrush3dHandler::~SelectBrush3dHandler()
{
    lastRadius() = m_radius;
}

float SelectBrush3dHandler::getLastRadius()
{
    return lastRadius();
}

// Makes everything that depends on the view's size and starts with an empty stroke. It runs on
// construction and again on each change of size; without a view nothing is made.
void SelectBrush3dHandler::init()
{
    const auto view = getOglViewer();
    if (!view)
        return;
    const AllocScene lock(view.get(), AllocScene::getWriteContext());
    m_selectionColors = {Rgba8{0, 128, 255, 160}, Rgba8{0, 255, 128, 160}, Rgba8{255, 128, 0, 160},
                         Rgba8{255, 255, 0, 160}};
    m_rasterizer = make<Yx::Rasterizer>();
    // An x of -1 means that there is no previous position, which the painting steps test for.
    m_previousStroke = m_lastMouse = {-1, -1};
    m_strokePath = std::make_unique<Yx::BrushSelectionPath>(m_radius);
    m_selectionMap = make<Yx::Image>(view->getViewSizeX(), view->getViewSizeY(), Yx::ImageFormat::ColorAlpha);
    m_strokeMask = make<Yx::Image>(view->getViewSizeX(), view->getViewSizeY(), Yx::ImageFormat::ColorAlpha);
    // The visual is given the new image, since the one it was handed before is no longer the one
    // painted into.
    if (m_brushVisual)
        m_brushVisual->setSelectionMap(m_selectionMap);
}

void SelectBrush3dHandler::determineSelectionColor()
{
    const auto app = Yx::theApp();
    if (!app)
        return;
    // Asked again on each mouse move, so a change of the selection mode shows in the highlight
    // from the next move on.
    switch (app->getCurrentSelectionMode()) {
    case Yx::SelectionMode::New:
    case Yx::SelectionMode::Replace: m_highlightColor = m_selectionColors[3]; break;
    case Yx::SelectionMode::Add: m_highlightColor = m_selectionColors[1]; break;
    case Yx::SelectionMode::Remove: m_highlightColor = m_selectionColors[2]; break;
    case Yx::SelectionMode::Intersect: m_highlightColor = m_selectionColors[0]; break;
    }
}

void SelectBrush3dHandler::blockPointLoaderUpdates()
{
    m_pointLoaderBlock.block();
}

void SelectBrush3dHandler::unblockPointLoaderUpdates()
{
    m_pointLoaderBlock.unblock();
}

void SelectBrush3dHandler::clearImageBuffer(Yx::Image& image, Rgba8 color)
{
    for (int y = 0; y < image.getHeight(); ++y)
        std::ranges::fill(image.row(y), color);
}

bool SelectBrush3dHandler::OnMouseMove(unsigned flags, Vec2i point)
{
    if (!getOglViewer() || m_currentViewer != m_inputViewer)
        return false;
    determineSelectionColor();
    SphereHighlightHandler::OnMouseMove(flags, point);
    // Kept for the mouse wheel, which replays the move at this position.
    m_lastMouse = point;
    return true;
}

bool SelectBrush3dHandler::OnLButtonDown(unsigned, Vec2i point)
{
    const auto view = getOglViewer();
    if (!view)
        return false;
    // Stays in force for the whole stroke; the release lifts it after the formula has been handed
    // over.
    blockPointLoaderUpdates();
    if (m_strokePath)
        m_strokePath->clearPath();
    if (m_brushVisual)
        m_brushVisual->activateDrawSelectionMap();
    // Before there has been a surface under the cursor the brush has no size and no place: the first painting step
    // starts the stroke then.
    const bool known = m_cursorRadius != UnknownRadius && m_centre.x != Yx::Box::Huge;
    // The mouse measures y from the top and the images from the bottom, hence the flip, which
    // recurs wherever something is painted.
    if (known && m_rasterizer)
        m_rasterizer->rasterCircle(point.x, view->getViewSizeY() - point.y, m_cursorRadius, *m_strokeMask, FootprintRed,
                                   true);
    if (known && m_strokePath)
        m_strokePath->addPathPoint(m_centre);
    // When the place is unknown this stays at -1, so the first move draws no line from an earlier
    // point.
    if (known)
        m_previousStroke = point;
    return true;
}

// The square around the brush, from the bottom up and cut off at the view's edges. In a view of
// 800 by 600, the point (10, 590) with a radius of 20 has its centre at (10, 10) and gives (0, 0)
// to (30, 30).
std::pair<Vec3f, Vec3f> SelectBrush3dHandler::footprintOf(Vec2i point) const
{
    const auto view = getOglViewer();
    const float r = float(m_cursorRadius == UnknownRadius ? 0 : m_cursorRadius);
    const float width = float(view->getViewSizeX()), height = float(view->getViewSizeY());
    const float x = float(point.x), y = height - float(point.y);
    return {{std::max(0.f, x - r), std::max(0.f, y - r), 0}, {std::min(width, x + r), std::min(height, y + r), 0}};
}

// Maintains two boxes in pixels: one grows over the whole stroke, the other covers only the
// current segment and is also the area that the visual updates. It reads the previous position, so
// it has to run before that is replaced.
void SelectBrush3dHandler::update2dBBoxes(Vec2i point)
{
    const auto [first, second] = footprintOf(point);
    Yx::Box& stroke = m_depthSelector->getBBoxPath();
    // A minimum of Huge marks a box without points; it is started at a real corner before it
    // grows.
    if (stroke.min == Vec3f(Yx::Box::Huge, Yx::Box::Huge, Yx::Box::Huge))
        stroke.min = stroke.max = first;
    stroke.add(first);
    stroke.add(second);

    // The segment painted now reaches from the previous position to this one, farther than a footprint when the
    // mouse moves fast.
    Yx::Box& read = m_depthSelector->getBBoxSegment();
    read = Yx::Box(first, second);
    if (m_previousStroke.x != -1) {
        const auto [previousFirst, previousSecond] = footprintOf(m_previousStroke);
        read.add(previousFirst);
        read.add(previousSecond);
        stroke.add(previousFirst);
        stroke.add(previousSecond);
    }
    if (m_brushVisual)
        m_brushVisual->setSelectionMapUpdateArea(read.min, read.max);
}

void SelectBrush3dHandler::joinStroke(const Vec3f& point, bool keep)
{
    // The first point is taken as it is; each later one has to lie within the brush of the stroke
    // so far, even when `keep` is set.
    if (!m_strokePath->isEmpty() && !m_strokePath->containsPoint(point))
        return;
    // Points close together add nothing to the swept volume but the time that each test of it takes.
    const auto& points = m_strokePath->getPoints();
    // With a radius of 0.1 a point is added only when it is more than 0.025 from the last one.
    // `keep` waives this spacing.
    if (keep || points.empty() || (Vec3d<double>(point) - points.back()).length() > m_strokePath->getRadius() / 4)
        m_strokePath->addPathPoint(point);
}

void SelectBrush3dHandler::followSurface(Vec2i from, Vec2i to)
{
    // Between two events a hand moves the mouse tens of pixels. Each pixel on the way joins the stroke only within
    // the brush of what has joined before, so that the stroke keeps to the surface that it began on and does not
    // jump to one behind an edge.
    const Vec2i along = to - from;
    // One step for each pixel along the longer axis. From (10, 10) to (14, 12) there are 4 steps,
    // which give the pixels (11, 11), (12, 11) and (13, 12); the end itself is left to the centre
    // added last. Without a previous position, or with an empty path, only that centre is tried.
    const int steps = from.x == -1 || m_strokePath->isEmpty() ? 0 : std::max(std::abs(along.x), std::abs(along.y));
    std::vector<Vec2i> pixels;
    for (int step = 1; step < steps; ++step) {
        const double t = double(step) / steps;
        pixels.emplace_back(from.x + int(std::lround(along.x * t)), from.y + int(std::lround(along.y * t)));
    }
    // The same square as the cursor's point is read from.
    for (const auto& point : m_depthSelector->readPointsUnder(pixels, 1)) {
        // A pixel with no point under it is passed over. The order along the way matters, because
        // each point that joins extends the reach for the next.
        if (point)
            joinStroke(*point, false);
    }
    // The cursor's own point is kept regardless of spacing, so that the stroke reaches the place
    // where the mouse is now.
    joinStroke(m_centre, true);
}

bool SelectBrush3dHandler::OnLButtonMove(unsigned, Vec2i point)
{
    const auto view = getOglViewer();
    if (!view || !m_depthSelector)
        return false;
    const int height = view->getViewSizeY();
    update2dBBoxes(point);
    const unsigned radius = m_cursorRadius == UnknownRadius ? 0 : m_cursorRadius;
    if (m_previousStroke.x != -1 && m_rasterizer) {
        // The bold line fills the gap between two mouse events and the circle rounds off its new
        // end.
        m_rasterizer->rasterBoldLine(point.x, height - point.y, m_previousStroke.x, height - m_previousStroke.y, radius,
                                     *m_strokeMask, FootprintRed);
        m_rasterizer->rasterCircle(point.x, height - point.y, radius, *m_strokeMask, FootprintRed, true);
    }
    // Replaced only after the boxes and the line have used the old position; the old value is
    // still needed to follow the surface.
    const Vec2i previous = std::exchange(m_previousStroke, point);
    if (m_strokePath)
        followSurface(previous, point);

    std::vector<Vec3f> candidates;
    // Reads the points under the mask. The path already holds the new segment by now, so the test
    // below covers this move as well.
    m_depthSelector->readPixelsFromBuffer(candidates, m_strokeMask);
    if (m_depthSelector->hasSelectedPoint() && m_rasterizer && m_strokePath) {
        // The selection map is shared with the visual, so it is painted under the visual's lock.
        // Without a visual the lock is an empty one.
        const auto mapLock = m_brushVisual ? m_brushVisual->lockSelectionMap() : std::unique_lock<std::mutex>();
        for (const Vec3f& candidate : candidates) {
            // The mask is flat, so a point under it may lie on a surface far behind the brush.
            // Only the swept volume tells whether it belongs to the stroke.
            if (!m_strokePath->containsPoint(candidate))
                continue;
            const Vec3f window = view->fromWorldToClipSpace(candidate);
            const int x = int(window.x), y = int(window.y);
            // The projected position already measures y from the bottom, so it is used without a
            // flip.
            m_rasterizer->rasterSquare(x, y, MarkSize, *m_selectionMap, m_highlightColor);
            m_rasterizer->rasterSquare(x, y, MarkSize, *m_strokeMask, AcceptedGreen);
        }
    }
    updateScene();
    return true;
}

bool SelectBrush3dHandler::OnLButtonUp(unsigned, Vec2i)
{
    const auto view = getOglViewer();
    if (!view)
        return false;
    // The next stroke must not be joined to the end of this one by a line.
    m_previousStroke = {-1, -1};
    if (!m_strokePath || !m_brushVisual)
        return false;
    m_strokePath->finishPath();

    // From the view's own frame to the model's global one, in double: map coordinates lose decimetres in float.
    Mat4d<double> toGlobal;
    {
        // The model lock covers only the reading of the translation and is released before the
        // formula is built and applied.
        const Yx::AllocMain lock;
        if (_3Root* root = view->getSceneRoot())
            toGlobal = Mat4d<double>::translation(root->getParentTranslation());
    }
    const auto attributes = Yx::createAttributes(m_strokePath->transformPath(toGlobal));
    const auto formula = makeSelectionFormula(make<Yx::Path3dSelectionJob>(), attributes);
    // Registered before the formula is applied, so that a completion during the call is noticed
    // too.
    formula->attr(Yx::JobObject::Complete).addObserver(this, Yx::Priority::Early);
    if (const auto app = Yx::Models::the()->getAppInterface())
        app->applySelectionFormula(formula, app->getCurrentSelectionMode(), nullptr);

    view->abortRender();
    // From here on the preview is taken down. The selection map is cleared under the same lock
    // that painting takes, while the mask needs none.
    m_brushVisual->deactivateDrawSelectionMap();
    clearImageBuffer(*m_strokeMask, Cleared);
    {
        const auto mapLock = m_brushVisual->lockSelectionMap();
        clearImageBuffer(*m_selectionMap, Cleared);
    }
    m_strokePath->clearPath();
    // An empty box again, which is how the next stroke recognises that it has to start its own.
    m_depthSelector->getBBoxPath() = Yx::Box();
    m_brushVisual->clearPoints();
    view->requestNonIncrementalFrame();
    unblockPointLoaderUpdates();
    view->update(true);
    return true;
}

Yx::ExecReturn SelectBrush3dHandler::changedNotify(const Yx::Notification& change)
{
    const auto* formula = dynamicCast<Yx::PtSelectionFormula>(change.container);
    // Only the completion of a formula leads to a redraw; other changes are acknowledged and
    // ignored.
    if (change.attribute && formula && change.token == Yx::JobObject::Complete && formula->isComplete())
        if (const auto view = getOglViewer())
            view->update(true);
    return Yx::ExecReturn::Done;
}

bool SelectBrush3dHandler::OnMouseWheel(unsigned flags, int delta, Vec2i)
{
    // The wheel is swallowed during a stroke, because the path has one radius for all its points
    // and a change would alter what is already painted.
    if (flags & Yx::MouseFlag::LeftButton)
        return true;
    const float step = Yx::InputState::isKeyDown(Yx::Key::Shift) ? ShiftStep : Step;
    // The step is finer or coarser with Shift, and the result stays between the smallest and the
    // largest radius.
    m_radius = std::clamp(delta > 0 ? m_radius + step : m_radius - step, SmallestRadius, LargestRadius);
    if (m_strokePath)
        m_strokePath->setRadius(m_radius);
    computeRadiusAndBounds();
    if (m_brushVisual && m_cursorRadius != UnknownRadius)
        m_brushVisual->setCursorRadius(m_cursorRadius);
    // The wheel's own position is not used; repeating the last move refreshes the highlight at the
    // new size without the mouse having moved.
    return OnMouseMove(flags, m_lastMouse);
}

bool SelectBrush3dHandler::OnMButtonDown(unsigned, Vec2i)
{
    const auto root = Yx::Models::theRoot();
    const auto app = Yx::Models::the()->getAppInterface();
    // Without a current selection formula there is nothing to drop, and the click is reported as
    // not handled.
    if (!root || !root->getCurrentSelectionFormula() || !app)
        return false;
    app->setSelectionEntry(nullptr);
    if (m_brushVisual)
        m_brushVisual->clearPoints();
    if (const auto view = getOglViewer())
        view->updateMoreDetails(true);
    return true;
}

bool SelectBrush3dHandler::OnKeyUp(unsigned key)
{
    if (acceptKeyEvents() && key == Yx::Key::Escape) {
        // The result is ignored: OnEscKey returns false even after leaving the tool, whereas the
        // key counts as handled here.
        OnEscKey();
        return true;
    }
    return false;
}

bool SelectBrush3dHandler::OnRButtonUp(unsigned, Vec2i)
{
    return OnEscKey();
}

bool SelectBrush3dHandler::OnEscKey()
{
    if (getOglViewer())
        leave();
    return false;
}

bool SelectBrush3dHandler::OnKillFocus()
{
    return ViewerFollowing::keepsFocus(*this, m_inputViewer);
}

bool SelectBrush3dHandler::OnActiveViewChanged()
{
    return ViewerFollowing::leaveForOtherActiveViewer(*this, m_currentViewer);
}

bool SelectBrush3dHandler::OnInputViewChanged()
{
    return ViewerFollowing::followInputViewer(*this, m_inputViewer);
}

void SelectBrush3dHandler::informActivated(bool active)
{
    SphereHighlightHandler::informActivated(active);
    if (active)
        Yx::StatusBar(toolPrompt(StringId::BrushSelectStart));
}

bool SelectBrush3dHandler::OnSize(Vec2i size)
{
    // The images match the view pixel for pixel, so a new size needs new ones. The path and the
    // previous position start over with them.
    init();
    return SphereHighlightHandler::OnSize(size);
}

} // namespace Yx3d
