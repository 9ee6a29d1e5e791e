/*
 * Turns clicks in a view of a scan into measured polylines, fitted pipes, and points where a ray
 * from the scanner meets a plane. The measuring and pipe tools collect grid cells in one list and
 * positions or directions in a second, entry for entry, and the number of entries decides what
 * happens next: the second measured point creates the model object, the fourth pipe click starts
 * the fit. Waiting for scan points and fitting run with the AllocMain lock given up, so what they
 * need is fetched or held by a smart pointer beforehand. New pipes and points end in the same
 * properties dialog, which has to know whether the model was already changed before the click.
 */
#include "fits/ObjectFits.h"
#include "fits/ScriptWriter.h"
#include "geometry/LineApproach.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/DlgBase.h"
#include "model/Exception.h"
#include "model/ModelContext.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/selection/GridSelections.h"
#include "view3d/Strings.h"
#include "view3d/quickview/_3QuickviewSelectionHandlers.h"
#include "view3d/shapes/_3Line.h"
#include "view3d/viewer/OglViewer.h"
#include "window/InputState.h"
#include "window/Keys.h"
#include "window/Surface.h"

namespace Yx3d {
namespace {

constexpr Vec3f Yellow{1, 1, 0};

/// Opens a fit's properties for a new fit, where dialogs are loaded. Its "Cancel" takes the fit back, and with
/// `changedBefore` false leaves the model unchanged, as it was.
void openNewFitDialog(std::string_view className, const SmartPtr<Yx::ObjectFit>& fit, bool changedBefore)
{
    // A fit may be missing even though its object was created; then no dialog opens and the object
    // stays as it is.
    if (!fit)
        return;
    if (const auto dialog = Yx::DlgBase::create(className)) {
        dialog->setObject(fit);
        dialog->enableCancelFit(nullptr);
        dialog->setOption(Yx::DlgBase::UnchangedBeforeFit, !changedBefore);
        dialog->showWindow();
    }
}

/// What the user hears where the strokes give a pipe whose radius the points do not fix.
/// Why no pipe was fitted, and whether the first line holds.
struct Refusal {
    String why;
    // Travels back through matchPipe() and createPipe() to addPoint(), which then keeps the first
    // two clicks and asks for the second line again.
    bool redrawsTheSecondLineOnly = false;
};

Refusal radiusNotFixed(const Yx::FittedCylinder* cylinder)
{
    // Tested before the arc is reported, because here the points reach too far around the circle
    // rather than too little. The flag stays false, so both lines are drawn anew.
    if (cylinder && !cylinder->isSeenFromOneSide())
        return {"The points between the lines reach around more of a circle than a scanner sees of one pipe, so not "
                "all of them are the pipe's. Draw both lines on the pipe alone."};
    // The arc is held in radians and shown in whole degrees: an arc of 1.0 reads as 57°. The first
    // line is kept, since a wider second line can cover more of the circle.
    if (cylinder)
        return {String::printf("The points between the lines cover %.0f° of the pipe's circle, too little to fix its "
                               "radius. Draw the second line across the whole pipe.",
                               toDegrees(cylinder->arc)),
                true};
    // Reached with a null cylinder, when there is no arc to quote.
    return {"No pipe whose radius the points fix was found between the lines. Draw the first line along the middle of "
            "the pipe and the second across the whole pipe."};
}

// Brings a cell to the nearest one inside the grid: with 1000 columns, column 1000 becomes 999 and
// column -3 becomes 0. The grid needs at least one row and one column, as std::clamp requires a
// lower bound that does not exceed the upper.
Vec2i clampToGrid(Vec2i cell, const Yx::ScanDataInterf& scanData)
{
    return {std::clamp(cell.x, 0, scanData.sizeCols() - 1), std::clamp(cell.y, 0, scanData.sizeRows() - 1)};
}

} // namespace

// QuickviewMeasureLineHandler

QuickviewMeasureLineHandler::QuickviewMeasureLineHandler(int typeCode) : Quickview3dSelectionLineHandler(typeCode)
{
    checkVisibleMeasurementsLayer(getHandlerViewer());
}

QuickviewMeasureLineHandler::~QuickviewMeasureLineHandler()
{
    // An unfinished measurement goes.
    removeMeasureObject();
    showStatus(int(StringId::Ready));
}

void QuickviewMeasureLineHandler::setDefaultShape() const
{
    setShape(Yx::CursorShape(Yx::CursorId::Measure));
}

// A measurement drawn on a hidden layer would not be seen, so the user is asked whether to show
// the layer. Declining leaves it hidden and the tool running.
void QuickviewMeasureLineHandler::checkVisibleMeasurementsLayer(Yx::BaseViewer* viewer)
{
    auto* canvas = dynamicCast<Yx::CanvasViewer>(viewer);
    const auto model = Yx::Models::theContext();
    if (!canvas || !model)
        return;
    const auto& visibility = canvas->getVisibilityManager();
    if (!visibility)
        return;
    const int layer = model->getLayerManager().getID(Yx::ObjName::Measurements);
    if (visibility->getVisibility(layer))
        return;
    if (Yx::SyncMessageBoxUserDecide(loadString(StringId::MeasureLayerHidden))) {
        visibility->setVisibility(layer, true);
        canvas->refresh();
    }
}

// Turns a click's ray into a point in the scan's frame. Where the grid can be read, a cell without
// a measured point is refused, so that the polyline joins measured positions.
bool QuickviewMeasureLineHandler::addPoint(Vec3f& pos, Vec3f& dir)
{
    Yx::AllocMain lock;
    const Vec2i scanPos = scanPos3dToScanPos2d(dir);
    if (scanPos.x < 0 || scanPos.y < 0)
        return false;
    const auto scan = findScan();
    const auto scanData = scan ? scan->getScanDataInterf() : nullptr;
    if (!scanData)
        return false;
    // Stands in where the grid cannot be read: ten units along the ray, so from (0, 0, 0) towards
    // (1, 0, 0) it is (10, 0, 0).
    Vec3f point = pos + dir * 10.0f;
    if (scan->canReadGrid()) {
        // The model lock is given up before waiting for the scan points, so that other threads can
        // use the model meanwhile. The points lock is declared after this one and therefore goes
        // first, before the model lock is taken back.
        const Yx::ReleaseAllocMain released(lock);
        Yx::PtDataAccessLock points(scanData->getAccess(), Yx::PtDataAccessLock::Strategy::TryThenTimeout);
        if (points.getStatus() != Yx::PtDataAccessLock::Status::Ok)
            return false;
        const size_t index = scanData->hitTest(scanPos);
        // The zero vector serves as "nothing measured", both for a cell without a point and for a
        // point stored at the origin.
        const Vec3f measured = index == Yx::PtDataScan::NoPoint ? Vec3f() : scanData->getScanPt(index).position;
        if (measured == Vec3f())
            return false;
        point = measured;
    }
    const Yx::ReleaseAllocMain released(lock);
    return addPoint(scanPos, point);
}

// Keeps m_scanPositions and m_points the same length; the other methods index and pop them
// together. A second click on the last cell counts as taken but adds nothing, which avoids a
// segment of no length.
bool QuickviewMeasureLineHandler::addPoint(Vec2i scanPos, const Vec3f& point)
{
    if (!m_scanPositions.empty() && m_scanPositions.back() == scanPos)
        return true;
    m_scanPositions.push_back(scanPos);
    m_points.push_back(point);
    // One point makes no line, so the model object is created with the second and rewritten with
    // each later one.
    if (m_scanPositions.size() >= 2) {
        if (!inqMeasureObject())
            return false;
        updateMeasureLine();
    }
    showStatusText(toolPrompt(StringId::MeasureExtend, OnEscape::StartsOver));
    return true;
}

// Rewrites the whole polygon from m_points. Those are in the scan's frame while the measurement is
// read in its parent's, so each point is transformed in double precision and then narrowed.
void QuickviewMeasureLineHandler::updateMeasureLine()
{
    const auto scan = findScan();
    if (!m_measureObject || !scan)
        return;
    const Yx::AllocMain lock;
    const Mat4d<double> toParent = scan->calcTrafoTo(m_measureObject->getParent());
    std::vector<Vec3f> points;
    for (const Vec3f& point : m_points)
        points.push_back(Vec3f(toParent.transformPoint(Vec3d<double>(point))));
    m_measureObject->setSimplePolygon3d(points);
}

// Creates the measurement on first need and returns the same one afterwards. The member is set
// only once attaching has succeeded, so a failed attempt leaves it null and the next point tries
// again.
SmartPtr<Yx::MeasureObject> QuickviewMeasureLineHandler::inqMeasureObject()
{
    if (m_measureObject || m_scanPositions.empty())
        return m_measureObject;
    const auto scan = findScan();
    if (!scan || !scan->getScanDataInterf())
        return nullptr;
    auto measurement = make<Yx::MeasureObject>();
    measurement->setMeasureLine(Yx::MeasureLine::InParentFrame);
    measurement->setPointScans(std::vector<Yx::Uuid>(m_points.size(), scan->getUuid()));
    if (!measurement->attachToModel())
        return nullptr;
    m_measureObject = measurement;
    return m_measureObject;
}

// Finishes the measurement and hands it over to the model, then empties the tool for the next one.
bool QuickviewMeasureLineHandler::createSelection()
{
    {
        const Yx::AllocMain lock;
        if (m_measureObject) {
            // The list made at creation covered the points of that moment. A polyline begun with
            // two points and finished with five needs five entries here, one for each point.
            m_measureObject->setPointScans(
                std::vector<Yx::Uuid>(m_points.size(), findScan() ? findScan()->getUuid() : Yx::Uuid()));
            m_measureObject->setFinished(true);
            if (Yx::Models::isLogOn())
                Yx::YxScriptWriter::writeMeasureObjectScript(*m_measureObject);
        }
        // Letting go of the object here is what keeps it: clearSelection(), which follows in
        // onMeasureReturnKey(), takes whatever m_measureObject still holds out of the model.
        m_measureObject = nullptr;
        if (const auto model = Yx::Models::theContext())
            model->setModified(true);
    }
    m_points.clear();
    m_scanPositions.clear();
    showStatusText(toolPrompt(StringId::MeasureStart));
    return true;
}

// Throws the unfinished measurement away. The answer tells whether there was a measurement object,
// so a single point without one gives false.
bool QuickviewMeasureLineHandler::clearThisSelection()
{
    const bool had = m_measureObject != nullptr;
    removeMeasureObject();
    m_points.clear();
    m_scanPositions.clear();
    showStatusText(toolPrompt(StringId::MeasureStart));
    return had;
}

bool QuickviewMeasureLineHandler::clearSelection()
{
    // Both results are stored first because a direct || would skip the second clearing whenever
    // the first had something to clear.
    const bool line = Quickview3dSelectionLineHandler::clearSelection();
    const bool measurement = clearThisSelection();
    return line || measurement;
}

void QuickviewMeasureLineHandler::removeMeasureObject()
{
    // The member is emptied before the model is touched, so a repeated call, as from Backspace
    // followed by clearSelection(), finds nothing left to remove.
    const SmartPtr<Yx::MeasureObject> measurement = std::exchange(m_measureObject, nullptr);
    if (!measurement)
        return;
    const Yx::AllocMain lock;
    if (const auto parent = measurement->retainParent())
        parent->rmChild(measurement);
    // Comes after the removal from the parent, when the measurement no longer sits in the folder.
    measurement->dropFolderMadeForIt();
}

// Takes back the last point. Needs at least one entry in both lists, since pop_back() on an empty
// vector is undefined; onMeasureBackspace() checks for two.
void QuickviewMeasureLineHandler::removePoint()
{
    if (m_measureObject) {
        // With two points, removing one leaves no line, so the object goes as a whole. With three
        // it loses one point and keeps a line of two.
        if (m_points.size() < 3)
            removeMeasureObject();
        else
            m_measureObject->removePolygonPoint();
    }
    m_scanPositions.pop_back();
    m_points.pop_back();
}

void QuickviewMeasureLineHandler::addPointAtStart()
{
    // Closes the polygon by adding the first point again; if the last click was already on that
    // cell, nothing is added. The position is passed as a reference into m_points itself, which
    // push_back() allows. Needs a point in the lists.
    addPoint(m_scanPositions.front(), m_points.front());
}

void QuickviewMeasureLineHandler::informActivated(bool active)
{
    Quickview3dSelectionLineHandler::informActivated(active);
    if (active)
        showStatusText(toolPrompt(StringId::MeasureStart));
}

bool QuickviewMeasureLineHandler::OnKeyUp(unsigned key)
{
    // The base class sees the key first, and keys that it takes go no further. The others count as
    // taken too, even those without a case below.
    if (Quickview3dSelectionLineHandler::OnKeyUp(key))
        return true;
    switch (key) {
    case Yx::Key::Backspace: onMeasureBackspace(); break;
    case Yx::Key::Return: onMeasureReturnKey(); break;
    case Yx::Key::Home: onMeasureHomeKey(); break;
    default: break;
    }
    return true;
}

// Return finishes the polyline. Clearing afterwards removes the drawn lines, while the measurement
// stays, as createSelection() has already released it.
void QuickviewMeasureLineHandler::onMeasureReturnKey()
{
    if (m_scanPositions.size() < 2 || m_points.size() < 2)
        return Yx::MessageBeep();
    if (createSelection())
        clearSelection();
    else
        Yx::MessageBeep();
}

void QuickviewMeasureLineHandler::onMeasureHomeKey()
{
    // Closing takes three points: with two, the way back would run over the same segment.
    if (m_scanPositions.size() < 3 || m_points.size() < 3)
        return Yx::MessageBeep();
    addPointAtStart();
    onMeasureReturnKey();
}

// Backspace undoes one point while more than one is left. At the last point it clears the tool,
// and it beeps only if there was nothing to undo.
void QuickviewMeasureLineHandler::onMeasureBackspace()
{
    if (m_scanPositions.size() > 1 && m_points.size() > 1) {
        // Copied before removePoint() shortens the list. With points A, B and C this is B, at
        // index 1: C goes and the rubber band starts from B.
        const Vec3f before = m_points[m_points.size() - 2];
        removePoint();
        // The rubber band starts where the drawn line had its point: along the ray to the point, at the tool's
        // distance.
        startNewCurLine(before.normalized() * lineNodeDistance);
        const auto view = getOglViewer();
        const Yx::Surface* window = view ? view->getWnd() : nullptr;
        // The cursor has not moved, so the free end of the new rubber band is set from its present
        // position instead of waiting for the next mouse move.
        if (window)
            updateMouseMovePosition(window->screenToClient(Yx::InputState::getCursorPos()));
        return;
    }
    // Read before the clearing, after which both lists are empty in either case.
    const bool wasEmpty = m_points.empty() || m_scanPositions.empty();
    removeMeasureObject();
    clearSelection();
    showStatusText(toolPrompt(StringId::MeasureStart));
    if (wasEmpty)
        Yx::MessageBeep();
}

// intersectLines

int intersectLines(const Vec3d<double>& p1, const Vec3d<double>& d1, const Vec3d<double>& p2, const Vec3d<double>& d2,
                   Vec3d<double>* mid, double* t1, double* t2)
{
    // For parallel lines the outputs keep what the caller put there, so test the result before
    // using them. Each output pointer may be null.
    const auto approach = Yx::closestApproach(p1, d1, p2, d2);
    if (approach.relation != Yx::LineRelation::Parallel) {
        if (mid)
            *mid = approach.midpoint;
        if (t1)
            *t1 = approach.t0;
        if (t2)
            *t2 = approach.t1;
    }
    // The number is part of the contract: createPipeSelection() compares it with 2, so renumbering
    // LineRelation would change which strokes are refused.
    return static_cast<int>(approach.relation);
}

// QuickviewSelectPipeHandler

QuickviewSelectPipeHandler::QuickviewSelectPipeHandler(int typeCode) : Quickview3dSelectionLineHandler(typeCode)
{
    m_directions.reserve(4);
    m_scanPositions.reserve(4);
}

QuickviewSelectPipeHandler::~QuickviewSelectPipeHandler()
{
    clearThisSelection();
}

void QuickviewSelectPipeHandler::setDefaultShape() const
{
    setShape(Yx::CursorShape(Yx::CursorId::SelectLine));
}

// Collects four clicks, two along the pipe and two across it. The first and third just add a
// point, the second fixes the first line, and the fourth runs the fit. A click on the same cell as
// the one before is refused, so no stroke has both ends in one cell.
bool QuickviewSelectPipeHandler::addPoint(Vec3f&, Vec3f& dir)
{
    Yx::AllocMain lock;
    const auto scan = findScan();
    const auto scanData = scan ? scan->getScanDataInterf() : nullptr;
    Vec2i cell = scanPos3dToScanPos2d(dir);
    if (!scanData || cell.x < 0 || cell.y < 0)
        return false;
    // Done before the comparison, so two clicks beyond the same edge cell count as the same cell.
    cell = clampToGrid(cell, *scanData);
    if (!m_scanPositions.empty() && m_scanPositions.back() == cell)
        return false;
    m_directions.push_back(dir);
    m_scanPositions.push_back(cell);
    // Cutting both lists alike keeps direction and cell paired and never leaves more than the four
    // entries that createPipe() expects.
    m_directions.resize(std::min<size_t>(m_directions.size(), 4));
    m_scanPositions.resize(std::min<size_t>(m_scanPositions.size(), 4));
    if (m_directions.size() == 2) {
        const Yx::ReleaseAllocMain released(lock);
        startSecondLine();
        showStatusText(toolPrompt(StringId::PipeFitNext, OnEscape::StartsOver));
        return tookPointEndingLine();
    }
    if (m_directions.size() == 4) {
        // True asks for the second line again; false starts over, both after a success and after a
        // refusal that condemns both lines.
        bool axisHolds = false;
        {
            const Yx::ReleaseAllocMain released(lock);
            axisHolds = createPipe();
        }
        // The click is taken whatever the fit makes of the strokes: its dialog, or the sentence of its refusal, tells.
        if (axisHolds) {
            // The refusal asks for the second line again, so the first stays drawn.
            m_directions.resize(2);
            m_scanPositions.resize(2);
            const Yx::ReleaseAllocMain released(lock);
            // The base version is named on purpose: this class's own override would also drop the
            // first line and the two clicks just kept.
            Quickview3dSelectionLineHandler::clearSelection();
            showStatusText(toolPrompt(StringId::PipeFitNext, OnEscape::StartsOver));
        } else {
            const Yx::ReleaseAllocMain released(lock);
            clearSelection();
            showStatusText(toolPrompt(StringId::PipeFitStart));
        }
        return tookPointEndingLine();
    }
    return true;
}

// Replaces the drawing of the first stroke by a yellow line that belongs to this tool, so it
// outlasts the base class's clearing while the second stroke is drawn. Needs two directions.
void QuickviewSelectPipeHandler::startSecondLine()
{
    Quickview3dSelectionLineHandler::clearSelection();
    removeLineCopies(m_axisCopies);
    m_axisLine = createLine({nodeAt({}, m_directions[0]), nodeAt({}, m_directions[1])}, Yellow);
    insertLineCopies(m_axisCopies, m_axisLine, *this);
}

// Answers whether the first line still holds, not whether a pipe was made: a successful fit gives
// false.
bool QuickviewSelectPipeHandler::createPipe()
{
    SmartPtr<Yx::PolySelection> selection;
    Stroke axis, circumference;
    {
        // The lock covers reading the clicks and building the selection. It ends with this block,
        // because matchPipe() manages the lock itself around its long steps.
        const Yx::AllocMain lock;
        if (m_scanPositions.size() != 4)
            return false;
        axis = {m_scanPositions[0], m_scanPositions[1]};
        circumference = {m_scanPositions[2], m_scanPositions[3]};
        const auto scan = findScan();
        selection = createPipeSelection(scan ? scan->getScanDataInterf().get() : nullptr, axis, circumference);
    }
    return matchPipe(selection, axis, circumference);
}

// Builds a parallelogram by moving the axis stroke to both ends of the stroke across. With an axis
// from (100, 50) to (100, 250) and a stroke from (80, 150) to (130, 150), the crossing is (100,
// 150), the shifts are (-20, 0) and (30, 0), and the corners are (80, 50), (80, 250), (130, 250)
// and (130, 50).
SmartPtr<Yx::PolySelection> QuickviewSelectPipeHandler::createPipeSelection(const Yx::ScanDataInterf* scanData,
                                                                            const Stroke& axis,
                                                                            const Stroke& circumference)
{
    if (!scanData)
        return nullptr;
    const Vec2i along = axis.y - axis.x, across = circumference.y - circumference.x;
    Vec3d<double> middle;
    const auto asPoint = [](Vec2i cell) { return Vec3d<double>(cell.x, cell.y, 0); };
    if (intersectLines(asPoint(circumference.x), asPoint(across), asPoint(axis.x), asPoint(along), &middle) == 2)
        return nullptr;
    const Vec2i crossing(int(std::lround(middle.x)), int(std::lround(middle.y)));
    Yx::Point2dSet corners;
    // The order runs around the outline: down one side and back up the other. Swapping two
    // neighbours would make the polygon cross itself.
    for (const Vec2i corner : {axis.x + (circumference.x - crossing), axis.y + (circumference.x - crossing),
                               axis.y + (circumference.y - crossing), axis.x + (circumference.y - crossing)}) {
        // A shifted corner can fall outside the grid, even though both strokes lie inside. The
        // added half puts the corner in the middle of its cell.
        const Vec2i clamped = clampToGrid(corner, *scanData);
        corners.emplace_back(clamped.x + 0.5, clamped.y + 0.5);
    }
    auto selection = make<Yx::PolySelection>(*scanData);
    selection->setPolygon(corners, true);
    return selection;
}

// Detects a pipe from the strokes, refines it by a fit and adds it to the scan. The result has the
// meaning of createPipe()'s.
bool QuickviewSelectPipeHandler::matchPipe(const SmartPtr<Yx::PolySelection>& selection, const Stroke& axis,
                                           const Stroke& circumference)
{
    // Asked before anything is added, since the new pipe itself changes the model.
    const bool changedBefore = isModelChanged();
    Yx::AllocMain lock;
    const auto root = Yx::Models::theRoot();
    const Yx::HandleExceptions exceptions(root.get());
    Yx::PipeDetector detector;
    const auto scan = selection ? selection->getPoints()->getContainer() : nullptr;
    bool found = false;
    if (scan) {
        // The search works on the points without the model lock; the caller's selection stays
        // referenced throughout.
        const Yx::ReleaseAllocMain released(lock);
        found = detector.findParams(*selection->getPoints(), axis.x, axis.y, circumference.x, circumference.y);
    }
    // Told when the scope ends: without a word the strokes would seem to do nothing.
    const auto giveUp = [&](const Refusal& refusal) {
        if (root)
            root->addException(Yx::ObjectFitException(Result::Missing, {}, refusal.why));
        return refusal.redrawsTheSecondLineOnly;
    };
    // The two failures need different advice: points that show a pipe but do not fix its radius
    // are explained by their arc, while otherwise the first line is kept and the second drawn
    // again.
    if (!found)
        return giveUp(detector.getFinding() == Yx::PipeDetector::Finding::RadiusNotFixed
                          ? radiusNotFixed(&detector.getCylinder())
                          : Refusal{"No pipe was found between the lines. Draw the second line across the pipe again; "
                                    "Escape starts over.",
                                    true});
    auto reference = make<Yx::PtReference>();
    reference->setSelectionData(selection);
    auto pipe = make<Yx::Pipe>();
    // The detector's result gives the pipe its values before the fit to the selected points runs.
    pipe->set(Yx::Pipe::Radius, detector.getRadius());
    pipe->set(Yx::Pipe::Position, detector.getPosition());
    pipe->set(Yx::Pipe::Axis, detector.getAxis());
    pipe->set(Yx::Pipe::Length, detector.getLength());
    // The detector's figures are in the scan's frame, where the pipe goes once it is fitted.
    bool fitted = false;
    {
        const Yx::ReleaseAllocMain released(lock);
        fitted = Yx::PipeFitSVD::createFitTo(reference, pipe);
    }
    // The cells of the quadrilateral are not those that the detector took; they may fix less.
    if (!fitted)
        return giveUp(radiusNotFixed(nullptr));
    // Added only after the fit has succeeded, so a refusal leaves no pipe in the scan.
    scan->addChild(pipe);
    const auto fit = Yx::PipeFitSVD::getActiveIn(pipe.get(), false);
    const Yx::ReleaseAllocMain released(lock);
    openNewFitDialog("DlgPipeFitProperties", fit, changedBefore);
    return false;
}

bool QuickviewSelectPipeHandler::clearThisSelection()
{
    // Collected before the clearing, so that the answer tells whether there was a line or a click
    // to drop.
    const bool had = m_axisLine || !m_axisCopies.empty() || !m_directions.empty() || !m_scanPositions.empty();
    removeLineCopies(m_axisCopies);
    m_axisLine = nullptr;
    m_directions.clear();
    m_scanPositions.clear();
    return had;
}

bool QuickviewSelectPipeHandler::clearSelection()
{
    const bool line = Quickview3dSelectionLineHandler::clearSelection();
    const bool strokes = clearThisSelection();
    return line || strokes;
}

void QuickviewSelectPipeHandler::informActivated(bool active)
{
    Quickview3dSelectionLineHandler::informActivated(active);
    Yx::BaseViewer* viewer = getHandlerViewer();
    // Limited to the active viewer, so that a tool starting or ending in another view does not
    // overwrite the status text that the user is reading.
    if (viewer && viewer == Yx::BaseViewer::getActiveViewer().get())
        showStatusText(active ? toolPrompt(StringId::PipeFitStart) : String());
}

// What the base class does not handle clears the strokes or leaves the tool, as clearOrLeave()
// decides.
bool QuickviewSelectPipeHandler::OnRButtonUp(unsigned flags, Vec2i point)
{
    if (BaseQuickviewSelectionHandler::OnRButtonUp(flags, point))
        return true;
    showStatusText(toolPrompt(StringId::PipeFitStart));
    return clearOrLeave();
}

// QuickviewIntersectionPtHandler

QuickviewIntersectionPtHandler::QuickviewIntersectionPtHandler(Yx::Plane* plane, int typeCode)
    : BaseQuickviewSelectionHandler(typeCode)
{
    setShape(Yx::CursorShape(Yx::CursorId::IntersectionPoint));
    const Yx::AllocMain lock;
    m_plane = plane;
    // Without a plane there is nothing to observe, and OnLButtonUpDelayed() then refuses each
    // click.
    if (m_plane) {
        m_plane->attr(Yx::Object::ActionAttr).addObserver(this, Yx::Priority::Early);
        // A plane that is taken out of the model, or with a folder above it, only hears that it leaves.
        m_plane->attr(Yx::Object::MessageAttr).addObserver(this, Yx::Priority::Early);
    }
    updateStatus();
}

QuickviewIntersectionPtHandler::~QuickviewIntersectionPtHandler()
{
    showStatus(int(StringId::Ready));
}

bool QuickviewIntersectionPtHandler::staticIsViewerSupported(const Yx::BaseViewer* viewer)
{
    if (!viewer)
        return false;
    // A planar view of a scan has the role 3.
    return viewer->isQuickView() ||
           (viewer->getViewerType() == Yx::ViewerType::Planar && int(viewer->getViewerRole()) == 3);
}

void QuickviewIntersectionPtHandler::updateStatus()
{
    // It waits for a click in a quick view as it does in a planar view.
    showStatusText(staticIsViewerSupported(getInputViewer()) ? getPrompt() : loadString(StringId::Ready));
}

bool QuickviewIntersectionPtHandler::OnInputViewChanged()
{
    // Remembered before the base class handles the change, so the status text is renewed only when
    // the viewer is really another one.
    Yx::BaseViewer* before = getInputViewer();
    BaseQuickviewSelectionHandler::OnInputViewChanged();
    if (getInputViewer() != before)
        updateStatus();
    return true;
}

bool QuickviewIntersectionPtHandler::OnRButtonUp(unsigned flags, Vec2i point)
{
    if (BaseQuickviewSelectionHandler::OnRButtonUp(flags, point))
        return true;
    leave();
    return false;
}

// Ends the tool when its plane goes. The member is cleared before leaving, so a second message
// about the same plane does nothing; a click under way goes on with its own reference.
Yx::ExecReturn QuickviewIntersectionPtHandler::changedNotify(const Yx::Notification& change)
{
    const Yx::AllocMain lock;
    const bool goes = change.action == Yx::Message::Remove || change.message == Yx::Message::Leaving;
    if (m_plane && change.container == m_plane.get() && goes) {
        m_plane = nullptr;
        leave();
    }
    return Yx::ExecReturn::Done;
}

// Intersects the ray through the clicked cell with the plane and adds the resulting point to the
// scan. False means that the click did not suit the tool or the points were not available; once
// the fit has run, the click counts as taken, even if only a message comes of it.
bool QuickviewIntersectionPtHandler::OnLButtonUpDelayed(unsigned, Vec2i point)
{
    const bool changedBefore = isModelChanged();
    Yx::AllocMain lock;
    Yx::BaseViewer* viewer = getHandlerViewer();
    // Held for the click, which gives the model lock up while it fits.
    const SmartPtr<Yx::Plane> plane = m_plane;
    if (!plane || !viewer || viewer != Yx::BaseViewer::getActiveViewer().get() || !isViewerSupported(viewer))
        return false;
    // Read at the start, because the user may let go of Shift while the fit or a message box runs.
    // Holding it keeps the tool active for further points.
    const bool leaveAfter = !Yx::InputState::isKeyDown(Yx::Key::Shift);
    const SmartPtr<Yx::PtSetObject> scan(dynamicCast<Yx::PtSetObject>(viewer->getViewObject().get()));
    const auto scanData = scan ? scan->getScanDataInterf() : nullptr;
    // The two kinds of view map the mouse to cells differently. The result may lie outside the
    // scan, hence the check that follows.
    const Vec2i cell = viewer->isQuickView() ? viewPosToScanPos2d(point) : convertMousePos2dToScanPos2d(point);
    if (!scanData || !scanData->getRect().contains(cell))
        return false;

    // The direction of the scan point under the click, from the scanner.
    Vec3d<double> direction;
    {
        const Yx::ReleaseAllocMain released(lock);
        Yx::PtDataAccessLock points(scanData->getAccess(), Yx::PtDataAccessLock::Strategy::TryThenTimeout);
        if (points.getStatus() != Yx::PtDataAccessLock::Status::Ok)
            return false;
        const size_t index = scanData->hitTest(cell);
        const Vec3f measured = index == Yx::PtDataScan::NoPoint ? Vec3f() : scanData->getScanPt(index).position;
        // A cell without a measured point still has a direction from the grid, so a click on empty
        // sky can hit the plane. It also avoids normalizing the zero vector.
        direction = Vec3d<double>(measured == Vec3f() ? scanData->cellToDirection(cell) : measured.normalized());
    }

    const Yx::HandleExceptions exceptions(Yx::Models::theRoot().get());
    SmartPtr<Yx::Point3d> created;
    {
        const Yx::ReleaseAllocMain released(lock);
        created = Yx::PointFit::createFitTo(plane.get(), direction, scan.get());
    }
    // Message boxes wait for the user, who may need the model meanwhile.
    const auto tell = [&](const String& text) {
        const Yx::ReleaseAllocMain released(lock);
        Yx::SyncMessageBoxUserInform(text);
        return true;
    };
    if (!created)
        return tell(loadString(StringId::NoIntersection));
    // The fit can also meet the plane on the ray's backward extension. For direction (1, 0, 0) and
    // a point at (-3, 0, 0) the product is -3, and the point is refused before it is added to the
    // scan.
    if (direction.dot(created->get(Yx::Point3d::Position)) < 0)
        return tell(loadString(StringId::IntersectionBehindScanner));
    if (!scan->addChild(created)) {
        String text = loadString(StringId::IntersectionNotAdded);
        // Puts the scan's name in place of the first percent sign, which alone is cut out; a text
        // without one is shown unchanged.
        const size_t mark = text.find(String("%"));
        if (mark != String::npos)
            text = text.substr(0, mark) + scan->getName() + text.substr(mark + 1);
        return tell(text);
    }
    openNewFitDialog("DlgPointFitProperties", Yx::PointFit::getActiveIn(created.get(), true), changedBefore);
    // Leaving comes last, after the dialog has been opened, and no member of the tool is used
    // after it.
    if (leaveAfter) {
        const Yx::ReleaseAllocMain released(lock);
        leave();
    }
    return true;
}

} // namespace Yx3d
