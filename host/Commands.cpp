/*
 * Defines the commands that act on a 3D view, and the functions that look up, check and run
 * commands by id. Each view command is a row in one table: an action, with optional queries for
 * whether it is on and whether it is possible. runCommand finds a command, builds its context,
 * evaluates it and executes it only if it is enabled, an order on which ViewCommand::execute
 * relies. Two static maps, keyed by viewer id, keep state between calls: the cameras from before
 * overview maps, and the turns in which viewers were used.
 */
#include "Commands.h"

#include "Overview.h"
#include "Renderer3D/Draw3dInfo.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/CameraAnimation.h"
#include "view3d/camera/NavigationCtrl.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/interaction/CreateDocumentationObjectHandler.h"
#include "view3d/interaction/ManipulatingHandler.h"
#include "view3d/interaction/PlacementBehaviours.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3BoxBase.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <map>

namespace Host {

using namespace Yx3d;

namespace {

/// It leans a little, so that it has a heading.
constexpr Vec3f DownWithNorthUp(0, 0.001f, -1);

/// A quick view shows its scan from the station, where its camera stays: it turns there, towards a direction of the
/// project's, or without one back along the scan's first column, where it opened.
void lookFromStation(ModelView& view, std::optional<Vec3f> direction)
{
    Vec3f along(1, 0, 0);
    if (direction) {
        const Yx::AllocMain lock;
        const auto& scan = view.getViewObject();
        // The direction comes in the project's axes but the camera stands in the scan's, hence the
        // inverse. If the scan's x axis points along the project's y, the direction (0, 1, 0)
        // becomes (1, 0, 0).
        const Mat4d<double> toScan = scan ? scan->calcTrafoTo(nullptr).inverted() : Mat4d<double>();
        along = Vec3f(toScan.transformDirection(Vec3d<double>(*direction)).normalized());
    }
    // Locals end in reverse order, so the camera's lock is released before the flight object is
    // destroyed.
    const CameraAnimation flight(&view.ogl(), true);
    const auto camera = view.camera();
    const AllocCamera lock(camera);
    camera->setCamPos({});
    camera->setCamDir(along);
}

void viewAllFrom(ModelView& view, std::optional<Vec3f> direction)
{
    if (view.isQuickView())
        lookFromStation(view, direction);
    else
        viewAll(view, direction, true);
}

ViewCommand::Action viewAllAlong(std::optional<Vec3f> direction)
{
    // The direction is captured by value, because the action is called long after this function
    // has returned.
    return [=](ModelView& view) { viewAllFrom(view, direction); };
}

/// A parallel projection sends every ray of a panorama the same way, which shows one colour.
bool isNotQuickView(ModelView& view)
{
    return !view.isQuickView();
}

ViewCommand::Action stepViewingDirection(int step)
{
    return [=](ModelView& view) {
        const unsigned count = _3Root::getNumPredefinedViewingDirections();
        const unsigned current = view.scene().getCurrentPredefinedViewingDirection();
        // With no current direction, stepping forward starts at the first one and stepping back at
        // the last.
        const unsigned first = step > 0 ? 0 : count - 1;
        // Adding count keeps the sum from falling below zero. With 6 directions, a step of -1 from
        // 0 gives (0 + 6 - 1) % 6 = 5, and +1 from 5 gives 12 % 6 = 0.
        const unsigned next = current == _3Root::NoIndex ? first : (current + count + step) % count;
        view.scene().setCurrentPredefinedViewingDirection(next);
        viewAllFrom(view, _3Root::getPredefinedViewingDirection(next));
    };
}

bool isOrthographic(ModelView& view)
{
    return view.scene().get(_3Root::CameraMode) == _3Root::Orthographic;
}

void toggleProjection(ModelView& view)
{
    // A view of everything stays one. In any other, what lies at the centre of the orbit keeps its size.
    const bool framed = isFramed(view);
    // Whether the view was framed is asked before this switch, so the answer concerns the camera
    // as the user saw it.
    view.scene().switchProjection(isOrthographic(view) ? _3Root::Perspective : _3Root::Orthographic);
    if (framed)
        viewAll(view, {}, false);
}

/// The camera of a view before it became an overview map, which it gets back when it stops being one.
struct CameraBeforeMap {
    _3Root::Projection projection;
    Vec3f position, direction, up, rotationCenter;
    // Zero means that the camera was not orthographic; giveBack then sets no range.
    float orthographicRange = 0;
};

std::map<Yx::Uuid, CameraBeforeMap>& camerasBeforeMaps()
{
    // An entry is made when toggleOverlays turns a map on and erased when it turns the map off.
    // The key is the view's id, so an entry holds no reference to the view.
    static std::map<Yx::Uuid, CameraBeforeMap> cameras;
    return cameras;
}

CameraBeforeMap cameraOf(ModelView& view)
{
    const auto camera = view.camera();
    const AllocCamera lock(camera);
    // The cast gives null for a perspective camera, which leaves the range at 0. The values
    // returned below must keep the order of the struct's fields.
    const auto* orthographic = dynamicCast<OrthoCamera>(camera.get());
    return {isOrthographic(view) ? _3Root::Orthographic : _3Root::Perspective,
            camera->getCamPos(),
            camera->extractCamDir(),
            camera->extractCamUpDir(),
            camera->getRotCenter(),
            orthographic ? orthographic->getRangeX() : 0};
}

void giveBack(ModelView& view, const CameraBeforeMap& kept)
{
    // The map's flight from above would carry on over it.
    CameraAnimation::stopAll();
    view.scene().switchProjection(kept.projection);
    // The camera is fetched after the projection has been switched, so that the cast to
    // OrthoCamera below sees the one that now serves the view.
    const auto camera = view.camera();
    const AllocCamera lock(camera);
    camera->setCamPos(kept.position);
    camera->setCamDir(kept.direction, kept.up);
    camera->setRotCenter(kept.rotationCenter);
    if (auto* orthographic = dynamicCast<OrthoCamera>(camera.get()); orthographic && kept.orthographicRange > 0)
        orthographic->setRangeX(kept.orthographicRange);
}

void toggleOverlays(ModelView& view)
{
    // This is the state to be reached, not the present one. Turning on keeps the camera first,
    // then changes the projection, then shows the overlays; turning off hides the overlays and
    // then restores the camera.
    const bool shown = !showsOverlays(view);
    if (shown)
        camerasBeforeMaps()[view.getUuid()] = cameraOf(view);
    // A scale holds only in parallel projection.
    if (shown && !isOrthographic(view))
        toggleProjection(view);
    showOverlays(view, shown);
    // A map that was not turned on here has no entry, and keeps its present camera when its
    // overlays go.
    if (const auto kept = camerasBeforeMaps().find(view.getUuid()); !shown && kept != camerasBeforeMaps().end()) {
        giveBack(view, kept->second);
        camerasBeforeMaps().erase(kept);
    }
}

bool hasOtherView(ModelView&)
{
    // A single viewer in the list is taken to be the view itself, so there has to be a second one
    // to follow.
    return Yx::BaseViewer::getViewerList().size() > 1;
}

bool isClearViewOn(ModelView& view)
{
    return _3Models::context()->getScanPointSettings(&view.ogl()).clearViewOn;
}

/// The two effects exclude each other, so clear view turns gap filling off; the user hears of it.
void toggleClearView(ModelView& view)
{
    const bool on = !isClearViewOn(view);
    const bool wasFillingGaps = view.ogl().getGapFillingPostProcessingEnabled();
    view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, on);
    // Gap filling is compared before and after the switch, so the message appears only if it
    // really went off. Turning clear view off again does not bring gap filling back here.
    if (on && wasFillingGaps && !view.ogl().getGapFillingPostProcessingEnabled())
        Yx::StatusBar("Clear View is on, and Fill Gaps is off: the two are not drawn together.");
}

bool isColoredByHeight(ModelView& view)
{
    return view.ogl().getCoordColoringPostProcessingMode() == CoordColoringMode::Z;
}

/// The selected boxes that show a manipulator in this view.
Yx::MutableObjectList<_3BoxBase> manipulatedBoxes(ModelView& view)
{
    // The lock is held while the selection is read and each object is matched to its counterpart
    // in this view's scene.
    const Yx::AllocMain lock;
    Yx::MutableObjectList<_3BoxBase> boxes;
    for (const auto& object : Yx::Models::theRoot()->getSelectionList()) {
        auto* box = dynamicCast<_3BoxBase>(view.scene().lookupMatchToObject(object));
        // A nil manipulator id means that the box shows no handles. Objects that are not boxes
        // fail the cast and are passed over.
        if (box && !box->getManipulatorID().isNil())
            boxes.emplace_back(box);
    }
    return boxes;
}

void toggleManipulators(ModelView& view)
{
    for (const auto& box : manipulatedBoxes(view))
        box->toggleManipulatorHandles();
}

/// Eye-dome lighting measures steps in shares of the camera's whole range of depth, and per pixel, so no one strength
/// suits a table and a hall. This one dims a slope of 45 degrees a little, where the camera is looking.
float eyeDomeStrength(ModelView& view)
{
    constexpr float Contrast = 7000, NeighboursDownhill = 3, Dimming = 0.15f;
    const auto camera = view.camera();
    // The near plane is the lower limit, as a centre at or very near the camera would make the
    // pixel size vanish and the strength grow without bound.
    const float distance = std::max(distanceToCenter(*camera), camera->getZNear());
    const float pixelSize = camera->getWidth(distance) / float(view.ogl().getViewSizeX());
    // For a depth range of 100 and a pixel size of 0.01 this gives 0.15 * 100 / (7000 * 3 * 0.01),
    // about 0.07. At half the pixel size it is twice that.
    return Dimming * (camera->getZFar() - camera->getZNear()) / (Contrast * NeighboursDownhill * pixelSize);
}

ViewCommand occlusionSwitch(const char* id, const char* title, OcclusionMode mode)
{
    // The view has one occlusion mode, so the two switches exclude each other. With ambient
    // occlusion on, toggling eye-dome lighting finds its own mode not set and sets it, after which
    // the other reads as off.
    const auto isOn = [=](ModelView& view) { return view.ogl().getOcclusionPostProcessingMode() == mode; };
    const auto toggle = [=](ModelView& view) { setOcclusion(view, isOn(view) ? OcclusionMode::Off : mode); };
    return {id, title, toggle, isOn};
}

void showDefaultGrid(ModelView& view, bool visible)
{
    // The scene is locked for writing until the grid has been changed.
    const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
    _3Grid::setDefaultInstanceVisible(&view.scene(), visible);
}

// Each row gives id, title, action, isOn and isPossible. Without isOn a command shows no check;
// without isPossible it is enabled in any 3D view; nullptr fills the place of isOn when only
// isPossible follows. Helpers such as viewAllAlong and occlusionSwitch are called while the table
// is being built, before there is a view to act on, so they may only put functions together.
ViewCommand commands[] = {
    {"View3d:ViewAll", "View All", viewAllAlong({})},
    {"View3d:CameraUndoMove", "Previous Camera",
     [](ModelView& view) { view.ogl().getNavigationCtrl()->activatePreviousCam(); }, nullptr,
     [](ModelView& view) { return view.ogl().getNavigationCtrl()->getNumberOfStoredCamPositions() > 1; }},
    {"View3d:ShowOverlays", "Overview Map", toggleOverlays, showsOverlays, isNotQuickView},
    {"Camera3d:ActivateNextViewingDirection", "Next Direction", stepViewingDirection(+1)},
    {"Camera3d:ActivatePrevViewingDirection", "Previous Direction", stepViewingDirection(-1)},
    {"Camera3d:ToggleCameraPerspOrtho", "Orthographic", toggleProjection, isOrthographic, isNotQuickView},
    {"View3d:ToggleBetweenManipulators", "Scale, Rotate or Move", toggleManipulators, nullptr,
     [](ModelView& view) { return !manipulatedBoxes(view).empty(); }},

    {"Overview:ViewAll", "View All", viewAllAlong({})},
    {"Overview:SetCamDirMode#Top", "From Above", viewAllAlong(DownWithNorthUp)},
    {"Overview:SetCamDirMode#Front", "From the Front", viewAllAlong(Vec3f(0, 1, 0))},
    {"Overview:SetCamDirMode#Back", "From Behind", viewAllAlong(Vec3f(0, -1, 0))},
    {"Overview:SetCamDirMode#Left", "From the Left", viewAllAlong(Vec3f(1, 0, 0))},
    {"Overview:SetCamDirMode#Right", "From the Right", viewAllAlong(Vec3f(-1, 0, 0))},
    {"Overview:SetNavigationMode#FollowMe", "Follow the Other View", [](ModelView& view) { setFollowing(view, true); },
     isFollowing, hasOtherView},
    {"Overview:SetNavigationMode#Navigate", "Navigate Freely", [](ModelView& view) { setFollowing(view, false); },
     std::not_fn(isFollowing)},
    {"Overview:ShowGrid", "Show Grid", [](ModelView& view) { showDefaultGrid(view, true); },
     [](ModelView& view) { return _3Grid::isDefaultInstanceVisible(&view.scene()); }},
    {"Overview:HideGrid", "Hide Grid", [](ModelView& view) { showDefaultGrid(view, false); }},
    {"View3d:PlaceGrid", "Place Grid at Point", installing<PickPointHandler>(PickPointHandler::SetPosDefaultGrid),
     nullptr, [](ModelView& view) { return _3Grid::isDefaultInstanceVisible(&view.scene()); }},
    {"View3d:SetReferencePoint", "Set Reference Points", installing<SetReferencePointHandler>()},
    {"View3d:CreateDocumentationObject", "Place Documentation", installing<CreateDocumentationObjectHandler>()},

    occlusionSwitch("Effect:EyeDome", "Eye-Dome Lighting", OcclusionMode::EyeDomeLighting),
    occlusionSwitch("Effect:AmbientOcclusion", "Ambient Occlusion", OcclusionMode::AmbientOcclusion),
    {"Effect:ColorByHeight", "Colour by Height",
     [](ModelView& view) {
         // Only Z counts as on, so if another colouring mode is set, the first use replaces it
         // with Z and the next one turns colouring off.
         view.ogl().setCoordColoringPostProcessingMode(isColoredByHeight(view) ? CoordColoringMode::Off
                                                                               : CoordColoringMode::Z);
     },
     isColoredByHeight},
    {"View3d:ToggleTomograph", "Clear View", toggleClearView, isClearViewOn},
};

} // namespace

void setOcclusion(ModelView& view, OcclusionMode mode)
{
    const bool eyeDome = mode == OcclusionMode::EyeDomeLighting;
    // Both effects read the same strength, so any mode but eye-dome lighting puts back the
    // default, taken from a fresh Draw3dInfo. The eye-dome value is worked out for the camera at
    // this moment; a later zoom does not change it until this is called again.
    view.ogl().getDraw3dInfo()->setOcclusionStrength(eyeDome ? eyeDomeStrength(view)
                                                             : Draw3dInfo().getOcclusionStrength());
    view.ogl().setOcclusionPostProcessingMode(mode);
}

// The action must not be empty, since execute calls it unchecked. Either query may be.
ViewCommand::ViewCommand(const char* id, const char* title, Action action, Query isOn, Query isPossible)
    : Command(id, title, {Yx::CommandInput::Viewer3d}), m_action(std::move(action)), m_isOn(std::move(isOn)),
      m_isPossible(std::move(isPossible))
{}

Yx::CommandState ViewCommand::evaluate(const Yx::StateContext& context) const
{
    const auto view = dynamicCast<ModelView>(context.getInputViewer());
    // The queries take a reference to a view, so they are asked only once the input is known to be
    // a ModelView with a 3D viewer.
    if (!view || !view->getViewer3d())
        return {};
    return {!m_isPossible || m_isPossible(*view) ? Yx::Accessibility::Enabled : Yx::Accessibility::Disabled,
            m_isOn ? Yx::switchedOn(m_isOn(*view)) : Yx::Switchability::None};
}

// The context must be one for which evaluate has said enabled, as the view is dereferenced without
// another test.
SmartPtr<Yx::Object> ViewCommand::execute(const Yx::StateContext& context)
{
    const auto view = dynamicCast<ModelView>(context.getInputViewer());
    m_action(*view);
    // Redrawing here spares each action from asking for it.
    view->ogl().update(true);
    return nullptr;
}

void installTemporary(Yx::BaseViewer& viewer, SmartPtr<Yx::EventHandler> handler)
{
    // The object mode ends before the new handler goes in. The handler is marked temporary before
    // it is moved from, since the pointer is empty afterwards.
    ManipulatingHandler::endObjectMode(viewer);
    handler->setTemporary(true);
    viewer.setEventHandler(std::move(handler));
}

void checkCommandExists(const String& id)
{
    // This asks only whether the id is registered. Whether the command is enabled depends on the
    // view and selection, and runCommand finds that out when it runs.
    if (!Yx::UIDispatcher::getCommand(id))
        throw UsageError("unknown command " + id.utf8(), "--list-commands");
}

namespace {

/// For each viewer that the user has turned to, when that was, counted in turns.
std::map<Yx::Uuid, unsigned>& turnsToViewers()
{
    static std::map<Yx::Uuid, unsigned> turns;
    return turns;
}

} // namespace

void noteViewerUsed(const Yx::BaseViewer& viewer)
{
    static unsigned turn = 0;
    // Counting starts at 1, so a viewer that has been used always beats the 0 with which
    // lastUsedViewer begins.
    turnsToViewers()[viewer.getUuid()] = ++turn;
}

SmartPtr<Yx::BaseViewer> lastUsedViewer(const std::function<bool(const Yx::BaseViewer*)>& accepts)
{
    SmartPtr<Yx::BaseViewer> latest;
    unsigned latestTurn = 0;
    // Going through the open viewers, not the map, leaves out entries whose viewer is no longer
    // listed. After turns to A, B and A again, A has 3 and B has 2, so A is returned if it is
    // accepted. The result is null if no viewer fits.
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        const auto turn = turnsToViewers().find(viewer->getUuid());
        if (turn != turnsToViewers().end() && turn->second > latestTurn && accepts(viewer.get()))
            std::tie(latest, latestTurn) = std::pair(viewer, turn->second);
    }
    return latest;
}

Yx::StateContext commandContext(const Yx::Command& command, SmartPtr<Yx::BaseViewer> input)
{
    const auto context = Yx::StateContext::current();
    if (!input)
        input = context.getInputViewer();
    const auto root = Yx::Models::theRoot();
    // A command that takes views gets the project's views in place of the selection. Without a
    // project, or for other commands, the current selection is used.
    if (!root || !std::ranges::count(command.getCommandInputDescription(), Yx::CommandInput::Views))
        return {input, context.getSelection()};
    return {input, {root->inqViews()}};
}

void selectObjects(const std::vector<String>& paths)
{
    // An empty list leaves the present selection as it is; it does not clear it.
    if (paths.empty())
        return;
    const auto root = Yx::Models::theRoot();
    Yx::SelectionList selection;
    for (const String& path : paths) {
        // Without a project nothing resolves, so the first path throws, and the root is never null
        // when the selection is set at the end.
        Yx::SelectionList named = root ? root->resolveObjPaths(path) : Yx::SelectionList();
        if (named.empty())
            throw UsageError("no object at " + path.utf8(), "the object tree");
        // An identified object and its marker share their name, and go together; other namesakes are a clash.
        if (const size_t objects = Yx::countSelectedObjects(named); objects > 1)
            throw UsageError(path.utf8() + " names " + std::to_string(objects) +
                                 " objects, and so selects none of them: rename one",
                             "the object tree");
        for (auto& object : named) {
            // Paths may overlap, and an object named twice is selected once.
            if (!std::ranges::count(selection, object))
                selection.push_back(std::move(object));
        }
    }
    // The selection is replaced only after every path has been resolved, so a path that fails
    // leaves the old one untouched.
    root->setSelection(std::move(selection));
}

namespace {

/// Why a command that is not enabled does not run, as its state tells it.
const char* reasonFor(Yx::Accessibility accessibility)
{
    // runCommand asks for a reason only when the state is not enabled, so the default text never
    // has to describe an enabled command.
    switch (accessibility) {
    case Yx::Accessibility::NotAvailable: return "it needs a window and someone to answer it";
    case Yx::Accessibility::Disabled: return "it finds nothing to act on in what is selected";
    default: return "it does not apply to what is selected, or to this view";
    }
}

} // namespace

void runCommand(const String& id)
{
    Yx::Command* command = Yx::UIDispatcher::getCommand(id);
    if (!command)
        throw std::runtime_error("There is no command " + id.utf8() + ".");
    // One context serves both the check and the run, so the command acts on the very input and
    // selection for which it was found enabled.
    const Yx::StateContext context = commandContext(*command);
    if (const Yx::CommandState state = command->evaluate(context); !state.isEnabled())
        throw std::runtime_error("The command " + id.utf8() +
                                 " is not available here: " + reasonFor(state.accessibility) + ".");
    command->execute(context);
}

} // namespace Host
