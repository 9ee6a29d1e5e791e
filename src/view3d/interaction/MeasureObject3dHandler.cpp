/*
 * Lets the user measure in a 3D view, either by clicking scan points one after another or by
 * choosing model objects, and draws a line from the latest point towards the cursor. Clicked
 * points are converted from global coordinates to those of the Measurements folder and gathered in
 * a list; from the second point on, the list is written to a measurement object in the model.
 * Finishing marks that object finished, moves it near the scans it was taken on and clears the
 * lists. Camera moves by held keys run from a timer, while the helper lines live in a secondary
 * scene over the still picture. Whatever is set up on a viewer (gap filling, overlay, depth
 * selector) has to be undone before the tool turns to another one.
 */
#include "view3d/interaction/MeasureObject3dHandler.h"

#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/LengthConverter.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "view3d/Strings.h"
#include "view3d/annotation/_3MeasureObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/NavigationCtrl.h"
#include "view3d/interaction/ClickedPoint.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3Line.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/_3ObjectSelector.h"
#include "window/InputState.h"
#include "window/Keys.h"
#include "window/Surface.h"

namespace Yx3d {
namespace {

namespace Key = Yx::Key;

/// The bits of the held motion keys.
namespace Motion {
// Each value is a bit of its own, so several held keys fit in one number: Up and Left together
// give 1 + 4 = 5, and releasing Up leaves 4.
enum : unsigned { Up = 1, Down = 2, Left = 4, Right = 8, PageUp = 64, PageDown = 128 };
}

constexpr std::pair<unsigned, unsigned> MotionKeys[]{{Key::Up, Motion::Up},         {Key::Down, Motion::Down},
                                                     {Key::Left, Motion::Left},     {Key::Right, Motion::Right},
                                                     {Key::PageUp, Motion::PageUp}, {Key::PageDown, Motion::PageDown}};

// Zero means that the key moves nothing; the key handlers rely on this to tell motion keys from
// others.
unsigned motionBitOf(unsigned key)
{
    for (const auto& [motionKey, bit] : MotionKeys) {
        if (motionKey == key)
            return bit;
    }
    return 0;
}

// Gives null both for no viewer and for a viewer whose 3D view is not an OglViewer, so callers
// test the result before using it.
SmartPtr<OglViewer> oglOf(const Yx::BaseViewer* viewer)
{
    return viewer ? SmartPtr<OglViewer>(dynamicCast<OglViewer>(viewer->getViewer3d().get())) : nullptr;
}

/// Where a measurement of the model's Measurements folder lies: that folder's frame, or, until a measurement makes
/// the folder, the frame in which it will stand.
std::optional<Mat4d<double>> measurementsFolderTransform()
{
    const auto root = Yx::Models::theRoot();
    if (!root)
        return std::nullopt;
    if (const auto folder = root->getSpecialFolder(Yx::ObjName::Measurements, false))
        return folder->calcTrafoTo(nullptr);
    return root->calcTrafoTo(nullptr);
}

constexpr Vec3f RubberBandColor{1, 1, 0};

} // namespace

MeasureObject3dHandler::MeasureObject3dHandler(int typeCode, Yx::BaseViewer* viewer, bool objectMeasuring)
    : MeasureObjectHandler(typeCode, viewer, objectMeasuring), m_motionTimer([this] { timedInput(); }),
      m_depthSelector(make<DepthBufferSelector>())
{
    init();
    updateStatus();
}

MeasureObject3dHandler::~MeasureObject3dHandler()
{
    // Stopped first, because the callback of the timer uses this object and the overlay that the
    // next steps take down.
    m_motionTimer.unschedule();
    // A tool that has gone waits for no click, so it says nothing.
    finishMeasurement();
    reactivateGapFilling();
    removeOverlay();
    m_depthSelector->endUsage();
}

void MeasureObject3dHandler::init()
{
    m_motionKeys = 0;
    if (const auto active = Yx::BaseViewer::getActiveViewer()) {
        setCurrentViewer(active);
        setStoredInputViewer(Yx::BaseViewer::getInputViewer());
    }
    // Works on the current viewer, so it has to come after setCurrentViewer above.
    deactivateGapFilling();
    initOverlay();
    {
        const Yx::AllocMain lock;
        if (const auto toGlobal = measurementsFolderTransform()) {
            m_folderTransform = *toGlobal;
            // Inverted once here, so that m_folderTransform leads from global to folder
            // coordinates. With a folder shifted by 100 along x, a click at global x = 103 is
            // stored as 3. The subtraction is done in double before the point is narrowed to
            // float, which keeps digits that large global coordinates would lose.
            m_folderTransform.invertRigid();
        }
    }
    if (const auto view = getOglViewer())
        m_depthSelector->beginUsage(view, true);
}

SmartPtr<OglViewer> MeasureObject3dHandler::getOglViewer() const
{
    return oglOf(Yx::BaseViewer::getActiveViewer());
}

Vec2i MeasureObject3dHandler::getMousePosition() const
{
    const auto view = getOglViewer();
    const Yx::Surface* window = view ? view->getWnd() : nullptr;
    return window ? window->screenToClient(Yx::InputState::getCursorPos()) : Vec2i();
}

bool MeasureObject3dHandler::isViewerSupported(const Yx::BaseViewer* viewer) const
{
    return viewer && viewer->getViewerType() == Yx::ViewerType::Spatial;
}

// A quick view keeps its camera as far as the motion keys are concerned: their bits are not set
// there and timedInput does nothing.
bool MeasureObject3dHandler::isNoMove() const
{
    const auto view = getOglViewer();
    return view && view->getViewerRole() == Yx::ViewerRole::QuickView;
}

// Keys count only while the viewer this tool works in is also the active one; otherwise the key
// handlers leave them to others.
bool MeasureObject3dHandler::acceptKeyEvents() const
{
    const Yx::BaseViewer* current = getCurrentViewer();
    return current && current == Yx::BaseViewer::getActiveViewer().get() &&
           current->getViewerType() == Yx::ViewerType::Spatial;
}

// For scan points a single click is enough, although the model object does not exist before the
// second one.
bool MeasureObject3dHandler::hasMeasurementBegun() const
{
    return isObjectMeasuring() ? Base::hasMeasurementBegun() : !m_points.empty();
}

void MeasureObject3dHandler::updateStatus()
{
    if (isObjectMeasuring())
        return Base::updateStatus();
    Yx::StatusBar(toolPrompt(hasMeasurementBegun() ? StringId::MeasureExtend : StringId::MeasureStart));
}

// Clicks

SmartPtr<Yx::Object> MeasureObject3dHandler::pickObject(Vec2i pixel)
{
    const auto view = getOglViewer();
    const auto context = _3Models::context();
    _3ObjectSelector* selector = context ? context->get3ObjectSelector() : nullptr;
    if (!view || !selector)
        return nullptr;
    const auto hit = selector->pick(view, pixel).hitObject;
    const Yx::AllocMain lock;
    return hit ? hit->getCorrespondingYXObject() : nullptr;
}

void MeasureObject3dHandler::handleClickOnScanPoint(Vec2i pixel)
{
    const Yx::BaseViewer* current = getCurrentViewer();
    if (!current || current->getViewerType() != Yx::ViewerType::Spatial ||
        current->getViewerRole() == Yx::ViewerRole::QuickView)
        return;
    const auto view = getOglViewer();
    const auto chosen = view ? pointClickedAt(*view, pixel, *m_depthSelector) : std::nullopt;
    // The flag is false when no point was found under the cursor. OnLButtonDblClk reads it, so a
    // double-click into empty space does not end the measurement.
    m_lastClickAdded = chosen && addMeasurePoint(Vec3f(m_folderTransform.transformPoint(*chosen)));
}

bool MeasureObject3dHandler::OnLButtonDblClk(unsigned flags, Vec2i pixel)
{
    const bool taken = Base::OnLButtonDblClk(flags, pixel);
    // The base class has its turn first; only then is it decided whether the double-click ends the
    // polygon. That takes two points, an existing measurement and a last click that hit a point.
    if (!isObjectMeasuring() && m_points.size() >= 2 && getMeasurement() && m_lastClickAdded)
        resetMeasurement();
    return taken;
}

// The measurement

bool MeasureObject3dHandler::addMeasurePoint(const Vec3f& point)
{
    // A repeated point is not stored twice but still counts as added. So the second click of a
    // double-click may land on the same point and the measurement can still be finished.
    if (!m_points.empty() && m_points.back() == point)
        return true;
    m_points.push_back(point);
    // m_pointScans runs parallel to m_points, with a null entry where no scan is known. Both lists
    // must grow and shrink together, or a point removed later would take the wrong scan with it.
    m_pointScans.push_back(referenceScan());
    // One point makes no line, so the model is left alone until the second. After clicks A, B and
    // C the object has received A-B and then A-B-C, each time as the whole list.
    if (m_points.size() >= 2) {
        {
            const Yx::AllocMain lock;
            inqMeasureObject()->setSimplePolygon3d(m_points);
        }
        if (const auto view = getOglViewer())
            view->update(true);
    }
    updateStatus();
    return true;
}

// Finds the scan that the current viewer refers to at the moment of the click. Through a
// PtReference this is the container of the selected point set. The result is null if there is no
// viewer, no selection or no point set.
SmartPtr<Yx::PtSetObject> MeasureObject3dHandler::referenceScan() const
{
    const Yx::BaseViewer* current = getCurrentViewer();
    const auto reference = current ? current->getReferenceObject() : nullptr;
    if (const auto* points = dynamicCast<Yx::PtReference>(reference.get())) {
        const auto selection = points->getSelectionData();
        const Yx::PointSet* set = selection ? selection->getPoints() : nullptr;
        return set ? set->getContainer() : nullptr;
    }
    // A scan without a grid to refer to stands for itself.
    return SmartPtr<Yx::PtSetObject>(dynamicCast<Yx::PtSetObject>(reference.get()));
}

// Closes the polygon. If the last point already equals the first, addMeasurePoint appends nothing
// and still returns true.
bool MeasureObject3dHandler::addMeasurePointAtStart()
{
    return !m_points.empty() && addMeasurePoint(Vec3f(m_points.front()));
}

// Returns the running measurement or creates it on first demand. Its line is set to the parent's
// frame because the points handed to it are in folder coordinates. It stays unfinished until
// finishMeasurement. The caller in addMeasurePoint holds the AllocMain lock meanwhile.
SmartPtr<Yx::MeasureObject> MeasureObject3dHandler::inqMeasureObject()
{
    if (const auto& measurement = getMeasurement())
        return measurement;
    auto measurement = make<Yx::MeasureObject>();
    measurement->setMeasureLine(Yx::MeasureLine::InParentFrame);
    measurement->setFinished(false);
    addMeasureObject(measurement);
    measurement->attachToModel();
    return measurement;
}

void MeasureObject3dHandler::removeMeasurePoint()
{
    if (!getMeasurement())
        return;
    // Taking one of two points leaves no line, so the whole object goes and the remaining point
    // serves as the start of the next line. With three or more, only the last corner is taken from
    // the polygon.
    if (m_points.size() < 3) {
        removeMeasureObject();
    } else {
        const Yx::AllocMain lock;
        getMeasurement()->removePolygonPoint();
    }
    m_points.pop_back();
    m_pointScans.pop_back();
}

void MeasureObject3dHandler::resetMeasurement()
{
    finishMeasurement();
    updateStatus();
}

// Also works when no measurement exists; then it only clears the state and the helper lines. The
// status prompt is left to resetMeasurement, so that the destructor can call this without writing
// one.
void MeasureObject3dHandler::finishMeasurement()
{
    if (const auto measurement = getMeasurement()) {
        const Yx::AllocMain lock;
        measurement->setFinished(true);
        // Has to run before m_pointScans is cleared below, since the target folder is derived from
        // those scans.
        moveNextToTheScans(*measurement);
        measurement->request(Yx::Message::Selected);
    }
    Base::resetMeasurement();
    removeRubberBandAndTempLine();
    m_points.clear();
    m_pointScans.clear();
    m_lastClickAdded = false;
}

void MeasureObject3dHandler::moveNextToTheScans(Yx::MeasureObject& measurement) const
{
    // The folder that holds all the scans.
    const Yx::Object* commonParent = nullptr;
    // A flag rather than a null test, so that a search that finds no common parent is not mistaken
    // for the first scan.
    bool first = true;
    for (const auto& scan : m_pointScans) {
        if (!scan)
            continue;
        // Starts with the parent of the first known scan and widens it as needed. If two scans lie
        // in folder A and a third in its sibling B, the result goes from A to the folder that
        // holds A and B.
        commonParent = first ? scan->getParent() : scan->getFirstCommonParent(commonParent);
        first = false;
    }
    // The measurement stays where it is if no clicked point had a known scan, if the scans share
    // only the root, or if it already lies in the folder found.
    const auto folder = Yx::MeasureObject::findMeasurementsFolder(true, commonParent);
    // The measurement keeps its place in the world.
    if (folder && commonParent && !isA<Yx::RootObject>(commonParent) && folder != measurement.retainParent()) {
        // Beside the scans too, no other measurement bears its name.
        const auto children = folder->getChildren();
        if (std::ranges::any_of(children, [&](const auto& child) { return child->getName() == measurement.getName(); }))
            measurement.takeFreeNameAmong(*folder);
        measurement.set(Yx::Object::ActionAttr,
                        Yx::AttrStrings::key(Yx::Message::MoveTo) + " " + folder->inqObjPath() + " 1");
    }
    measurement.dropFolderMadeForIt();
}

// Keys and the wheel

bool MeasureObject3dHandler::OnKeyDown(unsigned key, bool)
{
    if (!acceptKeyEvents())
        return false;
    switch (key) {
    case Key::Backspace: onMeasureBackspace(); return true;
    case Key::Return: onMeasureReturnKey(); return true;
    case Key::Home: onMeasureHomeKey(); return true;
    default: break;
    }
    bool newlySet = false;
    if (const unsigned bit = motionBitOf(key); bit && !isNoMove()) {
        // Auto-repeat sends the same key again while it is held; its bit is then already set, and
        // no further redraw is asked for.
        newlySet = !(m_motionKeys & bit);
        m_motionKeys |= bit;
    }
    // One timer serves all held keys, so a second key joins the running timer instead of starting
    // it anew.
    if (m_motionKeys && !m_motionTimer.isScheduled())
        m_motionTimer.schedule(MotionInterval);
    if (const auto view = getOglViewer(); newlySet && view)
        view->update(true);
    return false;
}

bool MeasureObject3dHandler::OnKeyUp(unsigned key)
{
    const auto view = getOglViewer();
    if (!acceptKeyEvents() || !view || !view->getNavigationCtrl())
        return false;
    // As in every other tool, Escape ends it; what has been measured stays, as when the tool ends otherwise.
    if (key == Key::Escape) {
        resetMeasurement();
        leave();
        return true;
    }
    if (const unsigned bit = motionBitOf(key); bit && !isNoMove())
        m_motionKeys &= ~bit;
    // The timer runs on as long as another motion key is held.
    if (!m_motionKeys)
        m_motionTimer.unschedule();
    return Base::OnKeyUp(key);
}

// Takes back the last point. With one point left, the measurement starts over; with none, there is
// only a beep.
void MeasureObject3dHandler::onMeasureBackspace()
{
    if (isObjectMeasuring())
        return;
    const size_t count = m_points.size();
    if (count > 1) {
        // Copied before the removal because it is needed afterwards: it is the point that becomes
        // the last one, and the rubber band is to start there. Of A, B, C this is B.
        const Vec3f previous = m_points[count - 2];
        removeMeasurePoint();
        if (const auto view = getOglViewer())
            view->update(true);
        updateRubberBandAndTempLine(getMousePosition(), true, previous);
        return;
    }
    removeMeasureObject();
    resetMeasurement();
    if (count == 0)
        Yx::MessageBeep();
}

void MeasureObject3dHandler::onMeasureReturnKey()
{
    if (isObjectMeasuring())
        return;
    if (m_points.size() > 1)
        resetMeasurement();
    else
        Yx::MessageBeep();
}

void MeasureObject3dHandler::onMeasureHomeKey()
{
    if (isObjectMeasuring())
        return;
    // At least three points are needed, as closing a line of two would only run back over it. A,
    // B, C become A, B, C, A, and the measurement is then finished.
    if (m_points.size() > 2) {
        m_lastClickAdded = addMeasurePointAtStart();
        resetMeasurement();
    } else {
        Yx::MessageBeep();
    }
}

// Runs at each tick of the motion timer: moves the camera once for each held key, then redraws the
// rubber band and stops the timer when no key is left.
void MeasureObject3dHandler::timedInput()
{
    const Pace pace = Yx::InputState::isKeyDown(Key::Shift) ? Pace::Accelerated : Pace::Plain;
    const bool ctrl = Yx::InputState::isKeyDown(Key::Control);
    const auto view = getOglViewer();
    NavigationCtrl* navigation = view ? view->getNavigationCtrl() : nullptr;
    if (!navigation || isNoMove())
        return;
    {
        const BlockRender block(view, true);
        const auto step = [&](unsigned bit, unsigned key, bool allowed, const auto& move) {
            if (!(m_motionKeys & bit))
                return;
            // The real key state is asked for, because the release may never have reached OnKeyUp,
            // for example after a change of focus. A key that is up, or barred by Ctrl as with Up
            // and Down, loses its bit and moves again only after a new key press.
            if (Yx::InputState::isKeyDown(key) && allowed) {
                view->abortRender();
                move();
                view->update(true);
            } else {
                m_motionKeys &= ~bit;
            }
        };
        step(Motion::Up, Key::Up, !ctrl, [&] { navigation->run(true, pace, false); });
        step(Motion::Down, Key::Down, !ctrl, [&] { navigation->run(false, pace, false); });
        step(Motion::Left, Key::Left, true, [&] { navigation->moveHorizontal(true, pace); });
        step(Motion::Right, Key::Right, true, [&] { navigation->moveHorizontal(false, pace); });
        step(Motion::PageUp, Key::PageUp, true, [&] { navigation->moveZ(true, pace); });
        step(Motion::PageDown, Key::PageDown, true, [&] { navigation->moveZ(false, pace); });
    }
    const Vec2i cursor = getMousePosition();
    // The cursor may have stood still, but the camera has moved, so another ray now runs through
    // the same pixel.
    updateRubberBandAndTempLine(cursor, true);
    if (!m_motionKeys)
        m_motionTimer.unschedule();
    else if (Yx::BaseViewer* current = getCurrentViewer())
        current->updateStatusBar(cursor);
}

bool MeasureObject3dHandler::OnMouseWheel(unsigned, int delta, Vec2i pixel)
{
    const auto view = getOglViewer();
    NavigationCtrl* navigation = view ? view->getNavigationCtrl() : nullptr;
    if (!navigation)
        return false;
    // A delta of 120 gives a step of 0.05, or -0.05 if the setting below reverses the direction.
    float step = float(delta) * (1.f / 2400);
    if (Yx::theApp()->navigation().get(Yx::NavigationSettings::WheelForwardZoomsIn))
        step = -step;
    view->abortRender();
    navigation->zoomIn(step, true);
    view->update(true);
    if (Yx::BaseViewer* current = getCurrentViewer()) {
        updateRubberBandAndTempLine(pixel, true);
        current->updateStatusBar(pixel);
    }
    return true;
}

bool MeasureObject3dHandler::OnMouseMove(unsigned, Vec2i pixel)
{
    if (!getOglViewer())
        return false;
    updateRubberBandAndTempLine(pixel, true);
    return true;
}

// Views

bool MeasureObject3dHandler::OnActiveViewChanged()
{
    const auto active = Yx::BaseViewer::getActiveViewer();
    if (active.get() == getCurrentViewer())
        return true;
    m_depthSelector->endUsage();
    removeOverlay();
    if (active && active->getViewerType() == Yx::ViewerType::Spatial &&
        (isObjectMeasuring() || active->getViewerRole() == Yx::ViewerRole::Main)) {
        // Must come before setCurrentViewer, since it restores the effect in the viewer being
        // left; deactivateGapFilling below then acts on the new one.
        reactivateGapFilling();
        setCurrentViewer(active);
        setStoredInputViewer(active);
        if (const auto view = oglOf(active)) {
            deactivateGapFilling();
            active->updateStatusBar(getMousePosition());
            initOverlay();
            m_depthSelector->beginUsage(view, true);
        }
    } else {
        removeMeasureObject();
        resetMeasurement();
        leave();
    }
    return true;
}

bool MeasureObject3dHandler::OnInputViewChanged()
{
    const bool base = Base::OnInputViewChanged();
    const auto input = Yx::BaseViewer::getInputViewer();
    if (input.get() == getStoredInputViewer())
        return base;
    setStoredInputViewer(input);
    // With no input viewer left, the tool has nothing to work in and ends.
    if (!input)
        leave();
    return true;
}

void MeasureObject3dHandler::informActivated(bool active)
{
    if (!active)
        m_depthSelector->endUsage();
    Base::informActivated(active);
    // The viewer may have been closed while the tool was inactive. The pointer is checked against
    // the known viewers and dropped before anything else uses it.
    if (!Yx::BaseViewer::isKnownViewer(getCurrentViewer()))
        setCurrentViewer(nullptr);
    if (const auto view = getOglViewer()) {
        // Passing the active flag as "show" hides the rubber band while the tool is inactive.
        updateRubberBandAndTempLine(getMousePosition(), active);
        if (active)
            m_depthSelector->beginUsageIfNecessary(view, true);
    }
    updateStatus();
}

// Switches the effect off for scan point measuring and remembers whether it was on, so that
// reactivateGapFilling does not switch on what the user had off.
void MeasureObject3dHandler::deactivateGapFilling()
{
    m_gapFillingWasOn = false;
    if (isObjectMeasuring() || !Yx::BaseViewer::isKnownViewer(getCurrentViewer()))
        return;
    if (const auto view = oglOf(getCurrentViewer())) {
        m_gapFillingWasOn = view->getGapFillingPostProcessingEnabled();
        if (m_gapFillingWasOn) {
            view->setEnableEffect(OglViewer::ShaderEffect::GapFilling, false);
            view->update(true);
        }
    }
}

void MeasureObject3dHandler::reactivateGapFilling()
{
    if (m_gapFillingWasOn && Yx::BaseViewer::isKnownViewer(getCurrentViewer())) {
        if (const auto view = oglOf(getCurrentViewer())) {
            view->setEnableEffect(OglViewer::ShaderEffect::GapFilling, true);
            view->update(true);
        }
    }
    // Cleared in every case, so that a second call changes nothing.
    m_gapFillingWasOn = false;
}

// The still picture and the lines over it

void MeasureObject3dHandler::initOverlay()
{
    const auto view = getOglViewer();
    if (!view)
        return;
    view->beginStillOverlay();
}

void MeasureObject3dHandler::removeOverlay()
{
    // The lines go with the secondary scenes.
    removeRubberBandAndTempLine();
    const auto active = getOglViewer();
    // All viewers are visited, not just the active one: after a change of view the overlay still
    // belongs to the viewer that was left.
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        const auto view = oglOf(viewer);
        if (!view)
            continue;
        view->abortRender();
        view->deactivateScreenGrabber();
        if (view->getSecondarySceneRoot()) {
            view->releaseSecondaryScene();
            view->releaseScreenGrabber();
            // The active view is not redrawn here; the others would otherwise go on showing the
            // old lines.
            if (view != active)
                view->update(true);
        } else {
            view->releaseScreenGrabber();
        }
    }
}

SmartPtr<_3Line> MeasureObject3dHandler::createLine(const Vec3f& color, bool biColored)
{
    const auto appearance = _3Appearance::withColor(color);
    // Without the depth test, geometry in front does not hide the line.
    appearance->setZBufMode(ZBufMode::Off);
    auto line = makeShape<_3Line>(make<_3LineAttrContainer>(), nullptr, appearance);
    line->setVisible(true);
    line->setLayer(Yx::NoLayer);
    line->setLineMode(biColored ? 3 : 1);
    line->setDrawBiColoredLine(biColored);
    return line;
}

// Makes sure that the line exists and hangs in the overlay of this viewer. The overlay must exist
// already, which both callers check. The color counts only when the line is created.
void MeasureObject3dHandler::showInOverlay(SmartPtr<_3Line>& line, OglViewer& viewer, const Vec3f& color)
{
    _3Root* overlay = viewer.getSecondarySceneRoot();
    // A line left in the overlay of another viewer is dropped, and a new one is made below.
    if (line && line->getParent() != overlay)
        removeLine(line);
    if (!line)
        line = createLine(color, true);
    if (!line->getParent()) {
        // Only the overlay is drawn again, over the picture that stays.
        const AllocScene lock(&viewer, AllocScene::getWriteContext(), true);
        overlay->addChild(line);
    }
}

void MeasureObject3dHandler::removeLine(SmartPtr<_3Line>& line)
{
    if (!line)
        return;
    // The member is emptied first, while the local pointer keeps the line alive until it has been
    // taken out of its parent.
    const SmartPtr<_3Line> removed = std::exchange(line, nullptr);
    const Yx::AllocMain lock;
    if (const auto parent = removed->retainParent())
        parent->rmChild(removed);
}

void MeasureObject3dHandler::updateRubberBandAndTempLine(Vec2i pixel, bool show, std::optional<Vec3f> start)
{
    const auto view = getOglViewer();
    if (!view)
        return;
    if (!view->getSecondarySceneRoot())
        initOverlay();
    if (isObjectMeasuring()) {
        updateRubberBandOfObjectMeasurement(pixel, *view, show);
        updateTempLineOfObjectMeasurement(*view);
    } else {
        updateRubberBandOfScanPointMeasurement(pixel, *view, show, start);
    }
}

void MeasureObject3dHandler::updateRubberBandOfScanPointMeasurement(Vec2i pixel, OglViewer& viewer, bool show,
                                                                    std::optional<Vec3f> start)
{
    // Without a given start the band begins at the last clicked point; Backspace passes its own.
    if (m_points.empty() || !show)
        removeRubberBand();
    else
        updateRubberBand(pixel, viewer, start.value_or(m_points.back()), true);
}

void MeasureObject3dHandler::updateRubberBandOfObjectMeasurement(Vec2i pixel, OglViewer& viewer, bool show)
{
    const Yx::ObjectList objects = getMeasuredObjects();
    if (!show || objects.empty()) {
        removeRubberBand();
        return;
    }
    // World positions already fit the scene, so no conversion from folder coordinates is asked
    // for. If the last object is not an Object2d, the band stays as it was.
    if (const auto* last = dynamicCast<Yx::Object2d>(objects.back().get()))
        updateRubberBand(pixel, viewer, Vec3f(_3MeasureObject::getWorldPos(viewer.getSceneRoot(), last)), false);
}

void MeasureObject3dHandler::removeRubberBandAndTempLine()
{
    removeRubberBand();
    removeTempLine();
}

void MeasureObject3dHandler::updateRubberBand(Vec2i pixel, OglViewer& viewer, const Vec3f& start,
                                              bool inFolderCoordinates)
{
    _3Root* root = viewer.getSceneRoot();
    const auto camera = root ? root->getCamera() : nullptr;
    if (!viewer.getSecondarySceneRoot() || !camera)
        return;
    const Vec2i size = viewer.getViewSize();
    // Window pixels count y from the top, the camera from the bottom: in a view 800 high, y = 100
    // becomes 700.
    const Ray<float> ray = camera->getRayFromViewportCoord({pixel.x, size.y - pixel.y}, size.x, size.y);
    // The end is not a point on the scan; it lies at a fixed distance along the ray through the
    // cursor, and so appears under the cursor.
    const Vec3f end = ray.origin + ray.direction.normalized() * RubberBandLength;

    Vec3f from = start;
    if (inFolderCoordinates) {
        // Inverting again leads from folder back to global coordinates. The scene's own
        // translation is then subtracted, still in double: folder x = 3 with a shift of 100 gives
        // 103, and a scene translation of 90 leaves 13. invertRigid suits only rotations and
        // shifts, without scale.
        Mat4d<double> toGlobal = m_folderTransform;
        toGlobal.invertRigid();
        from = Vec3f(toGlobal.transformPoint(Vec3d<double>(start)) - root->getParentTranslation());
    }
    showInOverlay(m_rubberBand, viewer, RubberBandColor);
    m_rubberBand->setLines({from, end}, false);
    viewer.updateSecondary(true);
}

void MeasureObject3dHandler::updateTempLineOfObjectMeasurement(OglViewer& viewer)
{
    _3Root* root = viewer.getSceneRoot();
    const Yx::ObjectList objects = getMeasuredObjects();
    if (!root || !viewer.getSecondarySceneRoot() || objects.size() < 2)
        return;
    std::vector<Vec3f> positions;
    double length = 0;
    for (const auto& object : objects) {
        const auto* point = dynamicCast<Yx::Object2d>(object.get());
        // Objects of other types are skipped, and the line joins their neighbors directly.
        if (!point)
            continue;
        const Vec3f position(_3MeasureObject::getWorldPos(root, point));
        // Adds up the straight pieces: (0,0,0), (3,0,0), (3,4,0) give 3 + 4 = 7, which is shown as
        // the label of the line in the user's main length unit.
        if (!positions.empty())
            length += (position - positions.back()).length();
        positions.push_back(position);
    }
    const Yx::LengthConverterOnUsage converter(Yx::LengthUsage::Main);
    showInOverlay(m_tempLine, viewer, _3MeasureObject::COLOR_LINE_UNLOADED);
    m_tempLine->enableDescription(converter.format(length, 3) + converter.getUnitAbbrev(false), true);
    m_tempLine->setLines(positions, false);
    viewer.updateSecondary(true);
}

} // namespace Yx3d
