/*
 * Lets the user draw a circle, ellipse, rectangle, polygon or line over a quick view of a scan and
 * hands the outline to the application as a selection. The handler keeps a master line that is
 * never put in a scene; each supported view of the same scan gets its own copy, and every change
 * of points goes to master and copies alike. Clicks pass through addPoint, which decides whether
 * the line goes on from the clicked node or the shape is complete. Mouse moves rebuild the outline
 * through extractCurLinePolygon or, for rectangles, extractPolygonLine. Finished outlines meet in
 * handOverSelection, which converts and applies them.
 */
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Models.h"
#include "points/selection/GridSelections.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/quickview/_3QuickviewSelectionHandlers.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3Line.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "window/Surface.h"

#include <numbers>

namespace Yx3d {
namespace {

constexpr Vec3f Yellow{1, 1, 0};
constexpr double TwoPi = 2 * std::numbers::pi;

/// A line with the same points and look as another, for another view.
SmartPtr<_3Line> copyOf(const _3Line& line)
{
    // The colour is fixed here rather than read from the line; the lines copied in this code are
    // all created yellow as well.
    const auto appearance = _3Appearance::withColor(Yellow);
    appearance->setZBufMode(ZBufMode::Off);
    auto copy = makeShape<_3Line>(make<_3LineAttrContainer>(), nullptr, appearance);
    copy->setVisible(line.getVisibleFlg());
    copy->setForceDrawing(line.isDrawingForced());
    copy->setLayer(Yx::NoLayer);
    copy->setDrawBiColoredLine(line.getDrawBiColored());
    copy->setLineMode(line.getLineMode());
    copy->setLines(line.getLines(), false);
    return copy;
}

} // namespace

// Appends one copy per matching view and does not look for copies already present. A second call
// without removeLineCopies in between would therefore put two lines in each view.
void insertLineCopies(std::vector<SmartPtr<_3Line>>& copies, const SmartPtr<_3Line>& line,
                      const BaseQuickviewSelectionHandler& handler)
{
    const auto scan = handler.findScan();
    if (!line || !scan)
        return;
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        if (!viewer || !handler.isViewerSupported(viewer.get()) ||
            viewer->getViewObject() != SmartPtr<Yx::Object>(scan))
            continue;
        const auto view = OglViewer::of(viewer.get());
        _3Root* root = view ? view->getSceneRoot() : nullptr;
        if (!root)
            continue;
        {
            // The scene lock covers just the change to this view's tree. The block ends before
            // update, so the redraw is requested with the lock released.
            const AllocScene lock(view.get(), AllocScene::getWriteContext());
            auto copy = copyOf(*line);
            root->addChild(copy);
            copies.push_back(std::move(copy));
        }
        view->update(true);
    }
}

// Takes each copy out of whichever parent it still has, then forgets it. A copy without a parent
// is simply dropped, and an empty vector returns before the scene lock is taken.
void removeLineCopies(std::vector<SmartPtr<_3Line>>& copies)
{
    if (copies.empty())
        return;
    {
        // No single view is named because the copies may hang in several views.
        const AllocScene lock(nullptr, AllocScene::getWriteContext());
        for (const auto& copy : copies)
            if (const auto parent = copy->retainParent())
                parent->rmChild(copy);
    }
    copies.clear();
}

// Moves the master line as well as the copies, since copies made later, such as on reactivation,
// take their points from the master. Either may be missing: a null line is skipped, and with no
// copies no lock is taken.
void setLinePoints(std::vector<SmartPtr<_3Line>>& copies, const SmartPtr<_3Line>& line,
                   const std::vector<Vec3f>& points)
{
    if (line)
        line->setLines(points, false);
    if (copies.empty())
        return;
    const AllocScene lock(nullptr, AllocScene::getWriteContext());
    for (const auto& copy : copies)
        copy->setLines(points, false);
}

// Quickview3dSelectionLineHandler

Quickview3dSelectionLineHandler::Quickview3dSelectionLineHandler(int typeCode) : BaseQuickviewSelectionHandler(typeCode)
{
    activateDelayedEvents(false);
}

Quickview3dSelectionLineHandler::~Quickview3dSelectionLineHandler()
{
    // The scene roots hold the copies too, so dropping the vector alone would leave the lines
    // visible in the views.
    removeLineCopies(m_lineCopies);
    m_currentLine = nullptr;
}

bool Quickview3dSelectionLineHandler::staticIsViewerSupported(const Yx::BaseViewer* viewer)
{
    return viewer && viewer->isQuickView();
}

SmartPtr<_3Line> Quickview3dSelectionLineHandler::createLine(const std::vector<Vec3f>& points, const Vec3f& colour)
{
    const auto appearance = _3Appearance::withColor(colour);
    // Without the depth test the line is not hidden by scene content in front of it.
    appearance->setZBufMode(ZBufMode::Off);
    auto line = makeShape<_3Line>(make<_3LineAttrContainer>(), nullptr, appearance);
    line->setVisible(true);
    line->setForceDrawing(true);
    line->setLayer(Yx::NoLayer);
    line->setLines(points, false);
    line->setLineMode(LineFlag::Segments);
    return line;
}

// Starts with both ends on the same node, so the outline is degenerate until the mouse moves.
// m_startPoint stays as the fixed end for later moves; for a polygon that is the corner clicked
// last.
void Quickview3dSelectionLineHandler::startNewCurLine(const Vec3f& start)
{
    m_startPoint = start;
    startNewCurLine(extractCurLinePolygon(start, start));
}

void Quickview3dSelectionLineHandler::startNewCurLine(const std::vector<Vec3f>& points)
{
    // The old copies must go before the master is replaced, or they would stay in the views and
    // mix with the new ones in the same vector.
    removeLineCopies(m_lineCopies);
    m_currentLine = createLine(points, Yellow);
    // Dashes of yellow between black ones show over the panorama whatever its colour there.
    m_currentLine->setDrawBiColoredLine(true);
    m_currentLine->setLines(points, false);
    // Replaces the Segments mode set by createLine: the outline points form one connected run, not
    // separate pairs. This has to precede insertLineCopies, which copies the mode.
    m_currentLine->setLineMode(LineFlag::Strip | LineFlag::Stippled);
    if (findScan())
        insertLineCopies(m_lineCopies, m_currentLine, *this);
}

// Returns whether there was anything to clear, counting copies as well as the master line.
bool Quickview3dSelectionLineHandler::clearThisSelection()
{
    const bool had = m_currentLine || !m_lineCopies.empty();
    removeLineCopies(m_lineCopies);
    m_currentLine = nullptr;
    return had;
}

// Works in two stages: while something is drawn, the call clears it and the tool stays active;
// with nothing left to clear, it leaves the tool.
bool Quickview3dSelectionLineHandler::clearOrLeave()
{
    if (clearSelection())
        retellPrompt();
    else
        leave();
    return true;
}

// Shows the prompt only when it is not empty and differs from the one last shown, so handlers can
// call this after every event without rewriting the status text.
void Quickview3dSelectionLineHandler::retellPrompt()
{
    if (String prompt = getPrompt(); !prompt.isEmpty() && prompt != m_toldPrompt) {
        showStatusText(prompt);
        m_toldPrompt = std::move(prompt);
    }
}

void Quickview3dSelectionLineHandler::updateMouseMovePosition(Vec2i point)
{
    Vec3f pos, dir;
    if ((m_currentLine || !m_lineCopies.empty()) && viewPosToScanPos(pos, dir, point))
        setLinePoints(m_lineCopies, m_currentLine, extractCurLinePolygon(m_startPoint, nodeAt(pos, dir)));
}

bool Quickview3dSelectionLineHandler::addPoint(Vec3f&, Vec3f&)
{
    return true;
}

// An accepted point restarts the moving line at the clicked node. A point that cannot be mapped to
// the scan, or that addPoint refuses, gives a beep, unless the refusal came from
// tookPointEndingLine.
bool Quickview3dSelectionLineHandler::OnLButtonUpDelayed(unsigned, Vec2i point)
{
    // Swallows the button release that follows a double click, which would otherwise add the same
    // point once more. The exchange resets the flag, so just one release is skipped.
    if (std::exchange(m_doubleClicked, false))
        return true;
    Vec3f pos, dir;
    // Reset before addPoint runs, because a value left from an earlier shape would silence the
    // beep for a refused point.
    m_tookPointEndingLine = false;
    if (viewPosToScanPos(pos, dir, point) && addPoint(pos, dir))
        startNewCurLine(nodeAt(pos, dir));
    else if (!m_tookPointEndingLine)
        Yx::MessageBeep();
    retellPrompt();
    return true;
}

// Lets addPoint end with "return tookPointEndingLine();". The false stops the caller from starting
// a new line, while the flag tells it that the click was used and needs no beep.
bool Quickview3dSelectionLineHandler::tookPointEndingLine()
{
    m_tookPointEndingLine = true;
    return false;
}

// Adds the clicked point first and then tries to finish the selection with it. If createSelection
// fails, the drawing is kept so the user can go on. A shape completed inside addPoint returns
// false there and so skips this step.
bool Quickview3dSelectionLineHandler::OnLButtonDblClk(unsigned flags, Vec2i point)
{
    if (BaseQuickviewSelectionHandler::OnLButtonDblClk(flags, point))
        return true;
    Vec3f pos, dir;
    if (viewPosToScanPos(pos, dir, point) && addPoint(pos, dir)) {
        if (createSelection())
            clearSelection();
        else
            Yx::MessageBeep();
    }
    m_doubleClicked = true;
    retellPrompt();
    return true;
}

bool Quickview3dSelectionLineHandler::OnMouseMove(unsigned flags, Vec2i point)
{
    if (BaseQuickviewSelectionHandler::OnMouseMove(flags, point))
        return true;
    updateMouseMovePosition(point);
    return true;
}

bool Quickview3dSelectionLineHandler::OnRButtonUp(unsigned flags, Vec2i point)
{
    if (BaseQuickviewSelectionHandler::OnRButtonUp(flags, point))
        return true;
    return clearOrLeave();
}

bool Quickview3dSelectionLineHandler::OnKillFocus()
{
    Yx::BaseViewer* input = getInputViewer();
    return input && isViewerSupported(input);
}

// Keeps the drawing when the user switches between supported views of the same object, and clears
// it when the object differs, the new view is unsupported or there was no previous view.
bool Quickview3dSelectionLineHandler::OnActiveViewChanged()
{
    const auto active = Yx::BaseViewer::getActiveViewer();
    Yx::BaseViewer* old = getHandlerViewer();
    if (active.get() != old &&
        (!old || !isViewerSupported(active.get()) || active->getViewObject() != old->getViewObject()))
        clearSelection();
    return BaseQuickviewSelectionHandler::OnActiveViewChanged();
}

// Deactivation removes just the copies. The master line stays, so activating again can rebuild the
// copies with the points they had.
void Quickview3dSelectionLineHandler::informActivated(bool active)
{
    BaseQuickviewSelectionHandler::informActivated(active);
    // The base has shown it.
    m_toldPrompt = active ? getPrompt() : String();
    if (!m_currentLine && m_lineCopies.empty())
        return;
    if (active)
        insertLineCopies(m_lineCopies, m_currentLine, *this);
    else
        removeLineCopies(m_lineCopies);
    if (const auto view = getOglViewer())
        view->update(true);
}

// Returns false when there is no scan data, the conversion yields nothing or there is no
// application interface; otherwise the result is that of applying the entry. With asLine the
// points are converted as a line, else as a polygon.
bool Quickview3dSelectionLineHandler::handOverSelection(const std::vector<Vec3f>& outline, bool asLine) const
{
    Yx::AllocMain lock;
    const auto scan = findScan();
    const auto scanData = scan ? scan->getScanDataInterf() : nullptr;
    if (!scanData)
        return false;
    SmartPtr<Yx::SelectionEntry> entry;
    {
        // The main lock is let go during the conversion. The block limits this, so the lock is
        // held again for the lookup of the application interface below.
        const Yx::ReleaseAllocMain released(lock);
        entry = asLine ? Yx::LineSelection3d2dConverter(*scanData, true).convertSelection(outline, {})
                       : Yx::PolySelection3d2dConverter(*scanData, true).convertSelection(outline, {});
    }
    const auto app = Yx::Models::the()->getAppInterface();
    if (!entry || !app)
        return false;
    const Yx::ReleaseAllocMain released(lock);
    return app->applySelectionEntry(entry);
}

// Quickview3dCircleSelectionHandler

Quickview3dCircleSelectionHandler::Quickview3dCircleSelectionHandler(int typeCode)
    : Quickview3dSelectionLineHandler(typeCode)
{}

void Quickview3dCircleSelectionHandler::setDefaultShape() const
{
    setShape(Yx::CursorShape(Yx::CursorId::SelectCircle));
}

// Builds a closed ring around b, ignoring the first point. The vectors u and v are perpendicular
// to b and to each other, both as long as the radius, so the ring lies in the plane through b that
// faces the origin.
std::vector<Vec3f> Quickview3dCircleSelectionHandler::extractCurLinePolygon(const Vec3f&, const Vec3f& b,
                                                                            double step) const
{
    const Vec3f z(0, 0, 1);
    const Vec3f u = b.cross(z).normalized() * m_radius;
    const Vec3f v = b.cross(b.cross(z)).normalized() * m_radius;
    // Keeps neighbouring points about step apart along the ring, but never uses fewer than about
    // 32 steps. With step 0.01, radius 0.1 gives 0.1 rad per step and 63 points before closing;
    // radius 0.01 would give 1 rad and is capped at pi/16.
    const double angleStep = std::min(step / m_radius, std::numbers::pi / 16);
    std::vector<Vec3f> outline;
    for (double angle = 0; angle < TwoPi; angle += angleStep)
        outline.push_back(b + u * float(std::cos(angle)) + v * float(std::sin(angle)));
    outline.push_back(outline.front());
    return outline;
}

// Shared by circle and ellipse. The first click stores the start node and sets the caller's flag;
// the second builds the outline, hands it over and clears. With no scan at the second click
// nothing is handed over and the flag stays set.
bool Quickview3dSelectionLineHandler::addShapeCorner(
    const Vec3f& pos, const Vec3f& dir, bool& started,
    const std::function<std::vector<Vec3f>(const Vec3f&, const Vec3f&)>& outline)
{
    if (!started) {
        m_startPoint = nodeAt(pos, dir);
        started = true;
        return true;
    }
    if (!findScan())
        return true;
    handOverSelection(outline(m_startPoint, nodeAt(pos, dir)), false);
    clearSelection();
    m_startPoint = {};
    return tookPointEndingLine();
}

bool Quickview3dCircleSelectionHandler::addPoint(Vec3f& pos, Vec3f& dir)
{
    return addShapeCorner(pos, dir, m_floating, [this](const Vec3f& a, const Vec3f& b) {
        return extractCurLinePolygon(a, b, selectionInterpolDistance);
    });
}

bool Quickview3dCircleSelectionHandler::clearSelection()
{
    m_floating = false;
    return Quickview3dSelectionLineHandler::clearSelection();
}

bool Quickview3dCircleSelectionHandler::OnMouseMove(unsigned flags, Vec2i point)
{
    if (BaseQuickviewSelectionHandler::OnMouseMove(flags, point))
        return true;
    // The zero start is a placeholder: the circle does not use its start point, and the update
    // below moves the outline to the pointer.
    if (m_floating && !getCurrentLine())
        startNewCurLine(Vec3f());
    updateMouseMovePosition(point);
    return true;
}

bool Quickview3dCircleSelectionHandler::OnMouseWheel(unsigned flags, int delta, Vec2i point)
{
    if (BaseQuickviewSelectionHandler::OnMouseWheel(flags, delta, point))
        return true;
    if (!m_floating)
        return true;
    // Whole wheel notches of 120 units; integer division drops the rest, so 240 counts as 2 and 60
    // as 0. Each call scales the radius by 1 - 0.1 * notches: one notch forward turns 0.1 into
    // 0.09, one back into 0.11.
    const int notches = delta / 120;
    m_radius += m_radius * -0.1f * float(notches);
    // Written as a negation so that a NaN radius is reset too. It also catches the zero or
    // negative radius that ten or more notches in one event would give.
    if (!(m_radius > minRadius))
        m_radius = minRadius;
    Yx::BaseViewer* input = getInputViewer();
    const auto active = Yx::BaseViewer::getActiveViewer();
    // The new radius is kept even if this test fails; the outline then picks it up at the next
    // mouse move.
    if (getActiveViewer() && input && isViewerSupported(active.get()) && isViewerSupported(input) &&
        active->getViewObject() == input->getViewObject())
        updateMouseMovePosition(point);
    return true;
}

// Unlike the common handler, one right click both clears the drawing and leaves the tool.
bool Quickview3dCircleSelectionHandler::OnRButtonUp(unsigned flags, Vec2i point)
{
    if (BaseQuickviewSelectionHandler::OnRButtonUp(flags, point))
        return true;
    clearSelection();
    leave();
    return false;
}

// Quickview3dEllipseSelectionHandler

Quickview3dEllipseSelectionHandler::Quickview3dEllipseSelectionHandler(int typeCode)
    : Quickview3dSelectionLineHandler(typeCode)
{}

void Quickview3dEllipseSelectionHandler::setDefaultShape() const
{
    setShape(Yx::CursorShape(Yx::CursorId::SelectCircle));
}

// The two points are the ends of one axis. The other axis is perpendicular to it and to the
// direction of the middle, with m_ratio times its half length: points 2 apart and ratio 0.5 give
// half axes of 1 and 0.5.
std::vector<Vec3f> Quickview3dEllipseSelectionHandler::extractCurLinePolygon(const Vec3f& a, const Vec3f& b,
                                                                             double step) const
{
    const Vec3f middle = (a + b) * 0.5f, half = (a - b) * 0.5f;
    const double length = half.length();
    // Coinciding ends give no axis direction and no usable angle step. This is the normal case
    // right after the first click, when both points are the start node.
    if (length < 1e-6)
        return {a, b};
    const Vec3f across = half.cross(middle).normalized() * float(m_ratio * length);
    std::vector<Vec3f> outline;
    for (double angle = 0; angle < TwoPi; angle += step / length)
        outline.push_back(middle + half * float(std::cos(angle)) + across * float(std::sin(angle)));
    outline.push_back(outline.front());
    return outline;
}

bool Quickview3dEllipseSelectionHandler::addPoint(Vec3f& pos, Vec3f& dir)
{
    return addShapeCorner(pos, dir, m_floating, [this](const Vec3f& a, const Vec3f& b) {
        return extractCurLinePolygon(a, b, selectionInterpolDistance);
    });
}

bool Quickview3dEllipseSelectionHandler::clearSelection()
{
    m_floating = false;
    return Quickview3dSelectionLineHandler::clearSelection();
}

bool Quickview3dEllipseSelectionHandler::OnMouseWheel(unsigned flags, int delta, Vec2i point)
{
    if (BaseQuickviewSelectionHandler::OnMouseWheel(flags, delta, point))
        return true;
    if (!m_floating)
        return true;
    // One notch changes the ratio by 0.01, so a delta of 240 takes 0.5 to 0.48. At 0 the ellipse
    // collapses onto its axis; at 1 it is a circle.
    m_ratio = std::clamp(m_ratio - 0.01f * float(delta / 120), 0.0f, 1.0f);
    Yx::BaseViewer* input = getInputViewer();
    const auto active = Yx::BaseViewer::getActiveViewer();
    if (getActiveViewer() && input && isViewerSupported(active.get()) && isViewerSupported(input) &&
        active->getViewObject() == input->getViewObject())
        updateMouseMovePosition(point);
    return true;
}

// Quickview3dRectSelectionHandler

Quickview3dRectSelectionHandler::Quickview3dRectSelectionHandler(int typeCode)
    : Quickview3dSelectionLineHandler(typeCode)
{}

void Quickview3dRectSelectionHandler::setDefaultShape() const
{
    setShape(Yx::CursorShape(Yx::CursorId::SelectRect));
}

// The rectangle is upright in the window, so its corners are formed in view coordinates and mapped
// one by one. Points (10,20) and (30,50) give (10,20), (10,50), (30,50), (30,20), and then the
// first again to close it.
std::vector<Vec3f> Quickview3dRectSelectionHandler::extractPolygonLine(Vec2i a, Vec2i b) const
{
    std::vector<Vec3f> corners;
    for (const Vec2i corner : {a, Vec2i(a.x, b.y), b, Vec2i(b.x, a.y)}) {
        Vec3f pos, dir;
        viewPosToScanPos(pos, dir, corner);
        corners.push_back(nodeAt(pos, dir));
    }
    corners.push_back(corners.front());
    return corners;
}

bool Quickview3dRectSelectionHandler::OnLButtonDownDelayed(unsigned, Vec2i point)
{
    m_pressed = true;
    m_pressPosition = point;
    startNewCurLine(extractPolygonLine(point, point));
    retellPrompt();
    return true;
}

void Quickview3dRectSelectionHandler::updateMouseMovePosition(Vec2i point)
{
    Vec3f pos, dir;
    if ((getCurrentLine() || !getLineCopies().empty()) && viewPosToScanPos(pos, dir, point)) {
        // Copies the vector, not the lines: its smart pointers still refer to the lines in the
        // views, so the new points show there.
        auto copies = getLineCopies();
        setLinePoints(copies, getCurrentLine(), extractPolygonLine(m_pressPosition, point));
    }
}

bool Quickview3dRectSelectionHandler::OnLButtonUpDelayed(unsigned, Vec2i point)
{
    // Read before clearSelection, which resets m_pressed. The press position is not reset, so it
    // can still be used below.
    const bool wasPressed = m_pressed;
    clearSelection();
    retellPrompt();
    if (std::exchange(m_doubleClicked, false))
        return true;
    if (wasPressed)
        createRectSelection(m_pressPosition, point);
    return true;
}

void Quickview3dRectSelectionHandler::createRectSelection(Vec2i a, Vec2i b)
{
    // A press and release on the same pixel spans no area and selects nothing.
    if (!findScan() || a == b)
        return;
    handOverSelection(extractPolygonLine(a, b), false);
    clearSelection();
    m_startPoint = {};
}

bool Quickview3dRectSelectionHandler::clearSelection()
{
    m_pressed = false;
    return Quickview3dSelectionLineHandler::clearSelection();
}

// A drag does not survive deactivation: the master line kept by the parent handler is dropped here
// too, along with the pressed state.
void Quickview3dRectSelectionHandler::informActivated(bool active)
{
    Quickview3dSelectionLineHandler::informActivated(active);
    if (!active)
        clearSelection();
}

// Quickview3dPolygonSelectionHandler

Quickview3dPolygonSelectionHandler::Quickview3dPolygonSelectionHandler(int typeCode)
    : Quickview3dSelectionLineHandler(typeCode)
{}

Quickview3dPolygonSelectionHandler::~Quickview3dPolygonSelectionHandler()
{
    clearThisPolygon();
}

void Quickview3dPolygonSelectionHandler::setDefaultShape() const
{
    setShape(Yx::CursorShape(Yx::CursorId::SelectRegion));
}

void QuickviewLineSelectionHandler::setDefaultShape() const
{
    setShape(Yx::CursorShape(Yx::CursorId::SelectLine));
}

// Keeps the direction of each corner and rebuilds all drawn points from them on every click, using
// the position that came with the latest one. The corners have their own line, apart from the
// moving line that runs from the last corner to the pointer.
bool Quickview3dPolygonSelectionHandler::addPoint(Vec3f& pos, Vec3f& dir)
{
    m_corners.push_back(dir);
    std::vector<Vec3f> drawn;
    for (const Vec3f& corner : m_corners)
        drawn.push_back(nodeAt(pos, corner));
    if (!m_polygonLine && m_polygonCopies.empty()) {
        m_polygonLine = createLine({}, Yellow);
        // The corners are joined one after another, not in pairs.
        m_polygonLine->setLineMode(LineFlag::Strip);
        m_polygonLine->setLines(drawn, false);
        insertLineCopies(m_polygonCopies, m_polygonLine, *this);
    } else {
        setLinePoints(m_polygonCopies, m_polygonLine, drawn);
    }
    return true;
}

// Checks for a scan under a lock that ends with the block, before handOverSelection takes its own.
bool Quickview3dPolygonSelectionHandler::createSelection()
{
    {
        const Yx::AllocMain lock;
        if (!findScan())
            return false;
    }
    return handOverSelection(m_corners, selectsAlongLine());
}

// Corners and their line appear together in addPoint, so having neither line nor copies means
// there are no corners to forget.
bool Quickview3dPolygonSelectionHandler::clearThisPolygon()
{
    if (!m_polygonLine && m_polygonCopies.empty())
        return false;
    removeLineCopies(m_polygonCopies);
    m_polygonLine = nullptr;
    m_corners.clear();
    return true;
}

// Both parts are cleared before the results are combined; calling them inside the || would skip
// the polygon whenever the moving line had been cleared.
bool Quickview3dPolygonSelectionHandler::clearSelection()
{
    const bool line = Quickview3dSelectionLineHandler::clearSelection();
    const bool polygon = clearThisPolygon();
    return line || polygon;
}

// The parent handler looks after the moving line only, so the corner line's copies are removed and
// rebuilt here in the same way. The corners themselves are kept.
void Quickview3dPolygonSelectionHandler::informActivated(bool active)
{
    Quickview3dSelectionLineHandler::informActivated(active);
    if (!m_polygonLine)
        return;
    if (active)
        insertLineCopies(m_polygonCopies, m_polygonLine, *this);
    else
        removeLineCopies(m_polygonCopies);
}

} // namespace Yx3d
