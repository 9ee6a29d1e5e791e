/*
 * Takes pictures of an object's points in an off-screen ModelView of its own. init opens that
 * view, sets up the drawing and chooses what is visible; setCameraOrthoView turns the camera;
 * grabImage frames a box, has its points loaded, grabs a frame and cuts the wanted part out of it.
 * destroy closes the view and gives back the shared compass and grid switches that init had turned
 * off. init has to come first and calls destroy itself, so one photographer can serve several
 * objects in turn. Failures of a shot reach the caller as a Result and as lines in its log string.
 */
#include "view3d/embed/PointSetPhotographer.h"

#include "Renderer3D/Draw3dInfo.h"
#include "base/Log.h"
#include "base/OnScopeExit.h"
#include "model/AppInterface.h"
#include "model/ClippingBox.h"
#include "model/Exception.h"
#include "model/Models.h"
#include "points/PointLoadHandler.h"
#include "points/scan/PtSetObject.h"
#include "points/selection/PointSelection.h"
#include "storage/OverviewMapImage.h"
#include "view3d/camera/Camera.h"
#include "view3d/embed/ModelView.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/pointcloud/_3OctreeVis.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3Compass.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/OglViewerPointLoadContext.h"
#include "window/OffscreenSurface.h"

namespace Yx3d {
namespace {

using Settings = Yx::IPhotographer::Settings;

// One first try and ten repeats; the eleventh failure is logged as the stop.
constexpr int MaxGrabAttempts = 11;

void note(String& log, const String& text)
{
    log << "\nPointSetPhotographer::grabImage | " << text;
}

String describe(Vec2i size, const Yx::Box& box)
{
    return String::printf("Image size: %i %i, Box min: %f %f %f, Box max: %f %f %f.", size.x, size.y, box.min.x,
                          box.min.y, box.min.z, box.max.x, box.max.y, box.max.z);
}

/// Keeps the other main views from asking for points, so that the loader's time and memory go to one view.
class [[nodiscard]] ExclusivePointLoading {
public:
    // Takes the list of databases from each other main view that has one and notes it next to the
    // view. A view with an empty list is not noted, so the destructor starts no load cycle for it.
    explicit ExclusivePointLoading(const Yx::BaseViewer& favoured)
    {
        for (const auto& host : Yx::BaseViewer::getViewerList()) {
            OglViewerPointLoadContext* loads = loadContextOf(*host);
            if (!loads || host == &favoured || host->getViewerRole() != Yx::ViewerRole::Main)
                continue;
            if (auto dataBases = loads->getRelevantDataBases(); !dataBases.empty()) {
                m_waiting.emplace_back(host, std::move(dataBases));
                loads->setRelevantDataBases({});
            }
        }
    }
    // A copy would hand the lists back a second time.
    ExclusivePointLoading(const ExclusivePointLoading&) = delete;

    // Asks for the load context again instead of having kept the pointer, because a window can be
    // closed during the shot. The list goes back before the cycle that is to load from it.
    ~ExclusivePointLoading()
    {
        for (auto& [host, dataBases] : m_waiting) {
            if (OglViewerPointLoadContext* loads = loadContextOf(*host)) {
                loads->setRelevantDataBases(std::move(dataBases));
                loads->triggerLoadCycle();
            }
        }
    }

private:
    /// Null once the window has been closed.
    static OglViewerPointLoadContext* loadContextOf(const Yx::BaseViewer& host)
    {
        const auto view = OglViewer::of(&host);
        return view ? view->getPointLoadContext() : nullptr;
    }

    // Owns the views, so that they can still be asked at the end even if their windows are gone.
    std::vector<std::pair<SmartPtr<Yx::BaseViewer>, Yx::PointLoadContextBase::DataBases>> m_waiting;
};

// Turns everything off first and then on what one of three cases needs. Layouts win over models:
// with both settings on, only the layout plans are shown.
void showOnlyWantedLayers(Yx::VisibilityManager& visibility, const Settings& settings)
{
    using enum Yx::ObjName;
    const Yx::LayerManager& layers = Yx::Models::theContext()->getLayerManager();
    // Counts on the IDs from Workspace to Surfaces being consecutive. Custom layers are reached by
    // name in the loop after it.
    for (int layer = layers.getID(Workspace); layer <= layers.getID(Surfaces); ++layer)
        visibility.setVisibility(layer, false);
    for (const String& name : layers.getCustomLayers())
        visibility.setVisibility(layers.getID(name), false);

    const auto show = [&](Yx::ObjName layer) { visibility.setVisibility(layers.getID(layer), true); };
    if (settings.showLayouts) {
        show(LayoutPlans);
    } else if (settings.showModels) {
        show(Models);
    } else {
        show(Workspace);
        show(ProjectPointCloud);
    }
}

// chooseContent applies this to two managers, the one it passes to updateScene and the view's own,
// so that both agree about the aids.
void hideAids(Yx::VisibilityManager& visibility, const Settings& settings)
{
    visibility.setWhenLoaded(true);
    visibility.setModelsVisible(settings.showModels);
    visibility.setReferencesVisible(false);
    visibility.setPositionsVisible(false);
    visibility.setCamerasVisible(false);
    visibility.setScanObjects(false);
    visibility.setOctreeCellBoxesVisible(false);
}

// If the object is a folder with scans A and B in a model that also holds C, the result is C
// alone. The object is compared as well, since it can be a scan itself.
Yx::ObjectList scansOutside(const Yx::Object& object, Yx::Object& model)
{
    Yx::ObjectList outside;
    for (const auto& scan : model.collect<Yx::PtSetObject>()) {
        if (scan != &object && !scan->isDescendandOf(&object))
            outside.emplace_back(scan);
    }
    return outside;
}

/// The project's cloud is drawn whole or not at all, whichever of its scans are hidden.
void leaveOutForeignProjectCloud(ModelView& view, Yx::Object& object)
{
    const auto hasShare = [](const auto& scan) { return scan->getProjectDataBase() != nullptr; };
    // Nothing changes when the whole view object is photographed, or when a scan at or below the
    // object has a share in the project's cloud. In that case the cloud must stay, even if it
    // brings points of other scans along.
    if (&object == view.getViewObject() || std::ranges::any_of(object.collect<Yx::PtSetObject>(), hasShare))
        return;
    const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
    for (const auto& clouds : view.scene().collect<_3OctreeVis>(1, 1))
        clouds->setViewObject(&object);
}

} // namespace

PointSetPhotographer::PointSetPhotographer() = default;

PointSetPhotographer::~PointSetPhotographer()
{
    // Qualified because a destructor does not dispatch to overrides of derived classes. It does
    // nothing when no view is open.
    PointSetPhotographer::destroy();
}

// Closes an earlier view even when the new request is then refused. A missing object or a size
// below 1 is answered like a view that fails to open.
Result PointSetPhotographer::init(const SmartPtr<Yx::Object>& object, const Settings& settings)
{
    destroy();
    if (!object || settings.viewSize.x < 1 || settings.viewSize.y < 1)
        return Result::ContextFailed;
    {
        // There is no viewer to name yet, hence the null. The block ends with these braces, when
        // rendering and content are both settled.
        const BlockRender noHalfReadyFrames(nullptr, true);
        try {
            m_view = ModelView::open(make<Yx::OffscreenSurface>(settings.viewSize));
        } catch (const Yx::Exception&) {
            // m_view is still null here, so a later grabImage answers NoPicture.
            return Result::ContextFailed;
        }
        // Stays beyond init and keeps the view from drawing between shots; expose lifts it for the
        // length of one.
        if (settings.renderBlocker)
            m_renderBlocker = std::make_unique<BlockRender>(&m_view->ogl(), false);
        setUpRendering(settings);
        chooseContent(*object, settings);
    }
    if (Yx::theApp()->get(Yx::AppInterface::DebugLog))
        logSettings(*object, settings);
    return Result::Ok;
}

void PointSetPhotographer::setUpRendering(const Settings& settings)
{
    OglViewer& view = m_view->ogl();
    // Clear view wins: with both settings on, gap filling stays off.
    const bool gapFilling = settings.useGapFilling && !settings.useClearView;
    const AllocScene lock(&view, AllocScene::getReadContext());
    // Has to be read before the switch below changes it, since destroy puts this value back. The
    // same goes for the grid.
    m_compassWasVisible = _3Compass::isDefaultInstanceVisible();
    _3Compass::setDefaultInstanceVisible(&m_view->scene(), false);
    m_gridWasVisible = _3Grid::isDefaultInstanceVisible(&m_view->scene());
    _3Grid::setDefaultInstanceVisible(&m_view->scene(), false);
    view.setEnableIncrementalRendering(false);
    if (settings.layoutMipmaps)
        view.getDraw3dInfo()->setFrustumCulling(false);

    iRender3D& renderer = *view.getRenderer3D();
    renderer.setBackgroundMode(BackgroundMode::Uniform);
    renderer.setBackgroundTopColor(settings.backgroundColor);
    renderer.setWireframe(false);
    renderer.setSmoothShading(true);
    renderer.setBackFaceCulling(false);
    renderer.setAcceleratedRendering(true);
    renderer.setUseMipmaps(settings.layoutMipmaps);

    // Fixed size and measured colours, handed over for this view, so that the picture does not
    // follow how the user has points drawn elsewhere.
    ScanPointSettings points;
    points.pointSizeMode = PointSizeMode::Fixed;
    points.pointSize = 1;
    points.forcedColorMode = PointColorMode::Measured;
    _3Models::context()->setScanPointSettings(&view, points);

    // Each of the three effects is set either way, so that none keeps a state that the view came
    // with.
    view.setEnableEffect(OglViewer::ShaderEffect::SuperSampling, false);
    view.setEnableEffect(OglViewer::ShaderEffect::GapFilling, gapFilling);
    view.setEnableEffect(OglViewer::ShaderEffect::ClearView, settings.useClearView);
}

// The layers of the view's own manager are set before updateScene, and its aids after it. The
// scans are hidden next, and refresh comes last so that a frame sees all of it.
void PointSetPhotographer::chooseContent(Yx::Object& object, const Settings& settings)
{
    const auto wanted = make<Yx::VisibilityManager>();
    hideAids(*wanted, settings);
    wanted->setMinDist(0.025);
    wanted->setMaxDist(5000);
    wanted->setDocObjectMaxDist(2000);

    Yx::VisibilityManager& own = *m_view->getVisibilityManager();
    showOnlyWantedLayers(own, settings);
    m_view->ogl().updateScene(wanted);
    hideAids(own, settings);
    // Hides the other scans in this view alone. setObjectsVisible would write the choice into the
    // model and so change what the user sees.
    m_view->setObjectsVisibleHere(scansOutside(object, *m_view->getViewObject()), false);
    leaveOutForeignProjectCloud(*m_view, object);
    m_view->refresh();
}

// init calls this after the content is chosen, so the states and counts describe the finished
// view. The two states are logged as the plain numbers of their enums.
void PointSetPhotographer::logSettings(Yx::Object& object, const Settings& settings) const
{
    const auto answer = [](bool yes) { return yes ? "yes\n" : "no\n"; };
    const auto [red, green, blue] = settings.backgroundColor;
    String text("\n\nYxPointSetPhotographer::init() | settings:\n");
    text << String::printf("  viewSize: %d, %d\n", settings.viewSize.x, settings.viewSize.y)
         << String::printf("  backgroundColorIn: %f, %f, %f\n", red, green, blue);
    text << "  outdated__renderBlocker: " << answer(settings.renderBlocker);
    text << "  useClearView: " << answer(settings.useClearView);
    text << "  showModels: " << answer(settings.showModels);
    text << "  showLayouts: " << answer(settings.showLayouts);
    text << "  layoutMipmaps: " << answer(settings.layoutMipmaps);
    const int shown = m_view ? int(Yx::getPointCloudVisualizationStatus(m_view.get(), false)) : -1;
    text << String::printf("  PtSetObject::getPointCloudVisualizationStatus(): %d\n", shown);
    text << String::printf("  PtSetObject::getPointCloudStatus(): %d\n", int(Yx::getPointCloudStatus(object)));
    text << "  m_oglViewer::getNumberOfPC2PointClouds(): "
         << m_view->ogl().getNumberOfPointClouds(PointCloudVersion::PC2) << "\n";
    text << "  Number of Clipping Boxes in Subtree: " << object.collect<Yx::ClippingBox>().size() << "\n";
    log(LogLevel::Info, text);
}

void PointSetPhotographer::destroy()
{
    // Empties the member at once, so that a second call returns early, while the local pointer
    // keeps the view alive to the end of the function.
    const auto view = std::exchange(m_view, nullptr);
    if (!view)
        return;
    _3Compass::setDefaultInstanceVisible(nullptr, m_compassWasVisible);
    // init has turned the grid off, so there is something to put back only if it was on.
    if (m_gridWasVisible) {
        const AllocScene lock(&view->ogl(), AllocScene::getWriteContext());
        _3Grid::setDefaultInstanceVisible(&view->scene(), true);
    }
    // The window may have been closed from elsewhere already; then there is nothing left to close.
    if (Yx::BaseViewer::isKnownViewer(view))
        view->destroyWindow();
    // The blocker was made for the OglViewer, which the local pointer to the view still keeps
    // alive here.
    m_renderBlocker.reset();
    // One switch hides the compass of every view, so those that have drawn meanwhile lack theirs.
    for (const auto& other : OglViewer::getAllViews())
        other->update(m_compassWasVisible);
}

void PointSetPhotographer::setCameraOrthoView(OrthogonalViewPoint viewPoint)
{
    struct Angles {
        float tilt, heading;
    };
    // In degrees and indexed by the value of the enum, so the order has to follow
    // OrthogonalViewPoint. Value 4, for example, gives a tilt of 270 and a heading of 90.
    constexpr Angles byViewPoint[] = {{0, 0}, {180, 0}, {270, 0}, {270, 180}, {270, 90}, {270, 270}};
    constexpr float FarAway = 1'000'000;
    if (!m_view)
        return;

    if (m_view->scene().get(_3Root::CameraMode) != _3Root::Orthographic)
        m_view->scene().set(_3Root::CameraMode, _3Root::Orthographic);
    // A value outside the table falls back to the first entry. A negative one becomes a huge
    // size_t and so fails the same test.
    const auto [tilt, heading] = byViewPoint[size_t(viewPoint) < std::size(byViewPoint) ? size_t(viewPoint) : 0];
    const AllocScene lock(&m_view->ogl(), AllocScene::getReadContext());
    const auto camera = m_view->camera();
    camera->setRotXVal(tilt);
    camera->setRotZVal(heading);
    camera->setRotViewVal(0);
    // Holds until frameBox moves both clipping planes to the box of a shot.
    camera->setZFar(FarAway);
}

// The camera keeps the direction that it had before, as from setCameraOrthoView; a shot brings
// only its box and sizes.
Result PointSetPhotographer::grabImage(SmartPtr<Yx::OverviewMapImage>& image, String& log, const Shot& shot)
{
    if (!m_view || !m_view->ogl().getPointLoadContext()) {
        note(log, "No point loader found!");
        return Result::NoPicture;
    }
    // Taken per direction: a size of 400 by 300 with an outer size of 0 by 500 gives 400 by 500.
    // The margin that develop cuts away can so never be negative.
    const Vec2i outerSize(std::max(shot.outerSize.x, shot.size.x), std::max(shot.outerSize.y, shot.size.y));
    const auto frame = expose(log, shot, outerSize);
    return frame ? develop(*frame, image, log, shot) : Result::NoPicture;
}

void PointSetPhotographer::frameBox(const Shot& shot)
{
    // Keeps what lies on the box's faces, and gives a flat box some depth.
    constexpr float Allowance = 0.001f;

    const AllocScene lock(&m_view->ogl(), AllocScene::getWriteContext());
    Yx::BoundingBoxTemplate<double> box(shot.box);
    // The scene leaves out its root's offset, so a global box has to lose it too before the camera
    // is fitted.
    if (shot.boxIsGlobal)
        box = box.transform(Mat4d<double>::translation(-m_view->scene().getParentTranslation()));

    const auto camera = m_view->camera();
    const Vec2i size = m_view->ogl().getViewSize();
    // Height by width, so 800 by 600 gives 0.75. It has to be right before showWholeBox fits the
    // box into the view.
    camera->setAspectRatio(double(size.y) / size.x);
    camera->showWholeBox(Yx::Box(box), true);
    // Seen from the camera, what lies ahead has negative z, so the largest z is the nearest. A box
    // from -30 to -10 gives planes at 9.999 and 30.001; a flat one at -10 still gets 9.999 and
    // 10.001. Without a valid box the planes stay as they were.
    if (const Yx::Box seen = Yx::Box(box).transform(camera->getMatOut()); seen.isValid()) {
        camera->setZNear(-seen.max.z - Allowance);
        camera->setZFar(-seen.min.z + Allowance);
    }
}

SmartPtr<Yx::Image> PointSetPhotographer::expose(String& log, const Shot& shot, Vec2i outerSize)
{
    OglViewer& view = m_view->ogl();
    // Loading rests while the size, the camera and the other views' lists change, so that no
    // points are fetched for a state about to be replaced. It is optional so that the pause can
    // end in mid-function.
    std::optional<Yx::PausePointLoading> paused(view.getPointLoadContext()->getPointLoadHandler());
    view.startRGBBufferGrabber(outerSize.x, outerSize.y, shot.pointsOnly);
    // Runs on each way out. Locals go in reverse order, so the render block returns first, then
    // the other views get their databases back, and the grabber stops last.
    const Yx::OnScopeExit stopGrabbing([&] { view.stopRGBBufferGrabber(); });
    // Follows the start of the grabber, so that the view size it reads is the one in force for the
    // shot.
    frameBox(shot);
    const ExclusivePointLoading exclusive(*m_view);
    paused.reset();

    std::optional<ReleaseBlockRender> unblocked;
    if (m_renderBlocker)
        unblocked.emplace(*m_renderBlocker);
    view.update(true);
    // The limit keeps a huge timeout within what milliseconds can hold; it still allows about 49
    // days. Running out of time is only logged, and the picture is taken with the points that have
    // arrived.
    if (!m_view->waitUntilRefined(std::chrono::milliseconds(std::min<unsigned long>(shot.loadTimeout, UINT32_MAX))))
        note(log, "The scan points could not be loaded!");

    for (int attempt = 1; attempt <= MaxGrabAttempts; ++attempt) {
        if (auto frame = view.grabImage(log))
            return frame;
        note(log, "oglviewer failed to grab an image");
        log << (attempt < MaxGrabAttempts ? " ... retry" : " ... stop");
        // Each further attempt gets a newly requested frame, since repeating the grab alone could
        // meet the same state.
        view.update(true);
    }
    return nullptr;
}

Result PointSetPhotographer::develop(const Yx::Image& frame, SmartPtr<Yx::OverviewMapImage>& image, String& log,
                                     const Shot& shot)
{
    const auto emptyInstead = [&](Result failure) {
        return createEmptyImage(image, log, shot.size, shot.box) == Result::Ok ? Result::EmptyPictureInstead : failure;
    };
    const bool hasMargin = frame.getSize() != shot.size;

    SmartPtr<Yx::OverviewMapImage> whole;
    const Result made =
        Yx::OverviewMapImage::createFromRawData(frame.getWidth(), frame.getHeight(), frame.pixels(), whole);
    // Nothing was drawn in the frame. The caller gets Missing in either case; `image` is filled
    // with an empty picture only if there was a margin, and is otherwise left as it came.
    if (made == Result::Missing) {
        note(log, hasMargin ? "The grabbed outer image does not contain filled pixels!"
                            : "The grabbed image does not contain filled pixels!");
        note(log, describe(shot.size, shot.box));
        if (hasMargin)
            createEmptyImage(image, log, shot.size, shot.box);
        return made;
    }
    if (made != Result::Ok) {
        note(log, "The OverviewMapImage file could not be created from raw data!");
        return emptyInstead(made);
    }

    // Centres the cut: a frame of 1000 by 800 and a shot of 400 by 300 start at (300, 250).
    // Without a margin the corner is (0, 0) and the copy covers the whole frame.
    const Vec2i corner = (frame.getSize() - shot.size) / 2;
    if (const Result copied = whole->copyPart(image, corner.x, corner.y, shot.size.x, shot.size.y);
        copied != Result::Ok) {
        note(log, "The inner image area could not be copied!");
        return emptyInstead(copied);
    }
    return Result::Ok;
}

Result PointSetPhotographer::createEmptyImage(SmartPtr<Yx::OverviewMapImage>& image, String& log, Vec2i size,
                                              const Yx::Box& box)
{
    // White with an alpha of 0, so fully transparent.
    constexpr Rgba8 Nothing{255, 255, 255, 0};
    constexpr const char* Prefix = "\nPointSetPhotographer::createEmptyImage";
    log << Prefix;
    const Result result = Yx::OverviewMapImage::create(size.x, size.y, Nothing, image);
    if (result != Result::Ok)
        log << Prefix << " | The empty image file could not be created!";
    // Logged whether or not the image could be made, so that the log tells which shot came out
    // empty.
    log << Prefix << " | " << describe(size, box);
    return result;
}

} // namespace Yx3d
