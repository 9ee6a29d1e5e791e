/*
 * Opens and closes a 3D view and moves it between windows. init makes the draw context, starts the
 * render thread, has setWindow set up the GL side there, and then makes the scene; shutdown takes
 * this down, and its resetParam leaves the view ready for another init. setupView and cleanupView
 * run their "do" counterparts on the render thread and wait for them, so setWindow refuses callers
 * that hold a scene lock or the model lock. m_frameDriver exists only from a successful set-up to
 * the next clean-up.
 */
#include "view3d/viewer/OglViewer.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/RenderedLeaves.h"
#include "Renderer3D/postprocess/CoordinateColorizer.h"
#include "gl/Gl.h"
#include "gl/GlContext.h"
#include "model/AppInterface.h"
#include "model/Exception.h"
#include "model/Models.h"
#include "points/PointLoadHandler.h"
#include "view3d/camera/NavigationCtrl.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/CameraObservers.h"
#include "view3d/viewer/FrameDriver.h"
#include "view3d/viewer/Grabbers.h"
#include "view3d/viewer/OglViewerPointLoadContext.h"
#include "view3d/viewer/RenderThread.h"
#include "view3d/viewer/SceneLock.h"
#include "view3d/viewer/ViewCompass.h"

#include <set>

namespace Yx3d {
namespace {

/// Milliseconds from the start of a requested frame to the first refinement frame.
constexpr int IdleDrawDelay = 150;

// The pointers own nothing: a view enters itself when it is built and leaves in its destructor.
// The set sorts them by address, which gives getAllViews its order.
struct Registry {
    std::mutex mutex;
    std::set<OglViewer*> views;
};

Registry& registry()
{
    // Never deleted, so that a view destroyed while the program's statics go down still finds it.
    static auto& instance = *new Registry;
    return instance;
}

} // namespace

OglViewer::OglViewer()
    : m_sceneLock(std::make_unique<SceneLock>()), m_renderThread(std::make_unique<RenderThread>(*this)),
      m_cameraObservers(std::make_unique<CameraObservers>()), m_grabbers(std::make_unique<Grabbers>()),
      m_renderedLeaves(std::make_unique<RenderedLeaves>())
{
    resetParam();
    const std::scoped_lock lock(registry().mutex);
    registry().views.insert(this);
}

OglViewer::~OglViewer()
{
    {
        const std::scoped_lock lock(registry().mutex);
        // The view leaves before it is taken apart, so getAllViews cannot come upon it half
        // closed.
        registry().views.erase(this);
    }
    shutdown();
    // Under another view's lock there is no orderly way out, but neither the thread nor a scene may outlive the view.
    if (const auto loads = m_pointLoadContext.load())
        loads->unregister();
    m_renderThread->stop();
    detachScenes();
}

OglViewer* OglViewer::of(const iRender3D* renderer)
{
    return renderer ? dynamicCast<OglViewer>(renderer->getView()) : nullptr;
}

std::vector<SmartPtr<OglViewer>> OglViewer::getAllViews()
{
    std::vector<SmartPtr<OglViewer>> views;
    const std::scoped_lock lock(registry().mutex);
    for (OglViewer* view : registry().views) {
        // A view whose last reference has gone stays listed until its destructor gets the mutex;
        // ifAlive leaves it out. Holding the mutex meanwhile keeps the pointer readable.
        if (auto alive = SmartPtr<OglViewer>::ifAlive(view))
            views.push_back(std::move(alive));
    }
    return views;
}

void OglViewer::resetParam()
{
    m_window = nullptr;
    m_drawInfo = nullptr;
    m_compass = nullptr;
    m_navigationCtrl = nullptr;
    m_pointLoadContext = nullptr;
    releaseScreenGrabber();

    m_circleAlpha = MAX_ALPHA_VALUE_FOR_NAVIGATION_CIRCLE;
    m_circleInnerRadius = INNER_RADIUS_NAVIGATION_CIRCLE;
    m_circleOuterRadius = OUTER_RADIUS_NAVIGATION_CIRCLE_STANDARD;
    m_displayRotationPoint = false;
    m_rollIndicator = RollIndicator();
    m_incrementalEnabled = m_incrementalActive = true;

    using Yx::AppInterface;
    const auto app = Yx::theApp();
    m_stereoscopic = app->get(AppInterface::StereoMode) && !app->get(AppInterface::ViewSettingsLocked);
    setStereoscopicEyeSeparation(app->get(AppInterface::StereoEyeSeparation));
}

Result OglViewer::init(SmartPtr<Yx::Surface> window)
{
    if (!window)
        return Result::Missing;
    if (m_renderThread->isRunning())
        return Result::ViewBusy;

    createDrawContext();
    readSettings();
    // The thread takes the draw info, and setWindow refuses to work without a running thread, so
    // these steps cannot change places.
    m_renderThread->start(m_drawInfo);

    // Holds frames back until both the window and the scene are there.
    const BlockRender block(this, false);
    if (const Result result = setWindow(std::move(window)); isSevere(result))
        return result;
    createPointLoadContext();
    createScene();
    return Result::Ok;
}

void OglViewer::createDrawContext()
{
    const auto info = make<Draw3dInfo>();
    info->setRenderer3D(make<GLRender3D>());
    if (const auto host = Yx::BaseViewer::getViewer(this)) {
        info->setViewerType(host->getViewerType());
        info->setViewerRole(host->getViewerRole());
    }
    // Published last, so that other threads find it with its renderer, type and role already set.
    m_drawInfo = info;
}

void OglViewer::readSettings()
{
    using Yx::NavigationSettings;
    const auto app = Yx::theApp();
    m_displayRotationPoint =
        app->navigation().get(NavigationSettings::RotationPointDisplay) == NavigationSettings::AlwaysShown;
    // On a view whose smaller side is 1000 pixels, the ring normally lies between radii 200 and
    // 250. Without the roll zone the outer radius is 205, which leaves a ring of 5 pixels.
    if (!app->navigation().get(NavigationSettings::RollZone))
        m_circleOuterRadius = OUTER_RADIUS_NAVIGATION_CIRCLE_SMALL;
    getDraw3dInfo()->setEnablePC2RenderStackDebugging(app->pc2().get(Yx::PC2Settings::RenderStackDebugging));
    resetIsIncrementalRenderingEnabled();
    if (const auto context = _3Models::context())
        context->setScanPointSettings(this, {});
}

void OglViewer::createPointLoadContext()
{
    // Without a model m_pointLoadContext stays null, which is why its users test it first.
    const auto model = Yx::Models::theContext();
    if (!model)
        return;
    const auto loads = make<OglViewerPointLoadContext>(model->service<Yx::PointLoadHandler>(), this);
    loads->setLoadBehavior(make<Yx::SpherePreviewLoadBehavior>());
    m_pointLoadContext = loads;
    getDraw3dInfo()->setIdleDrawDelay(IdleDrawDelay);
}

void OglViewer::createScene()
{
    const auto root = make<_3Root>();
    setSceneRoot(root);
    root->inqCameraVisualizer();

    const AllocScene lock(this, AllocScene::getWriteContext());
    setNavigationCtrl(make<NavigationCtrl>());
    m_compass = ViewCompass::makeFor(*root);
}

Result OglViewer::shutdown()
{
    // A repeated call does nothing, such as the destructor's after an orderly shutdown.
    if (!m_renderThread->isRunning())
        return Result::Ok;
    // The render thread needs every scene lock, and the model lock, to clean up.
    if (AllocScene::areViewersLocked())
        return Result::ThreadRunning;
    const Yx::CurrentModelScope model(m_renderThread->getModel());
    // setWindow below throws while the caller holds the model lock, so it is given up until this
    // method returns.
    const Yx::ReleaseAllocMain released;

    if (const auto loads = m_pointLoadContext.load())
        loads->unregister();
    const BlockIdleDraw noRefinement(this);
    const BlockRender noFrames(this, false);
    // Both blocks are in place before this, or a new frame could begin between the abort and the
    // wait.
    abortRender();
    waitForRenderSleep();

    m_navigationCtrl = nullptr;
    if (const auto context = _3Models::context()) {
        const AllocScene lock(nullptr, AllocScene::getReadContext());
        context->removeScanPointSettings(this);
        context->manipulators().removeAllManipulators();
    }
    // Comes after the scene lock above has ended, since setWindow throws under one, and before the
    // thread stops, since the clean-up runs on it.
    setWindow(nullptr);
    m_renderThread->stop();
    detachScenes();
    // Only now has the view let go of the levels that it showed, which views that wait for room may have.
    if (const auto loads = m_pointLoadContext.load())
        loads->triggerLoadCycle();
    // Comes last because it drops the draw info and the point load context, which the steps above
    // still use.
    resetParam();
    return Result::Ok;
}

Result OglViewer::setWindow(SmartPtr<Yx::Surface> window)
{
    if (!m_renderThread->isRunning())
        return Result::ViewBusy;
    if (window == getWnd())
        return Result::Ok;
    // The render thread needs these locks for its work, so waiting for it while holding one could
    // last for ever.
    if (Yx::holdsModelLock() || AllocScene::areViewersLocked())
        throw Yx::LockingException_WaitUnderLock();

    const BlockRender block(this, false);
    abortRender();
    if (getWnd()) {
        if (const Result result = cleanupView(); isSevere(result))
            return result;
    }
    // Set before setupView, because doSetupView makes its GL context from this member.
    m_window = window;
    if (!window)
        return Result::Ok;
    setViewSize(window->getSize());
    const Result result = setupView();
    // Or a second attempt with that window would be taken for a success.
    if (isSevere(result))
        m_window = nullptr;
    return result;
}

Yx::Surface* OglViewer::getWnd() const
{
    return m_window.load();
}

Result OglViewer::setupView()
{
    return m_renderThread->run(TaskKind::SetupView, [this] { return doSetupView(); });
}

Result OglViewer::cleanupView()
{
    return m_renderThread->run(TaskKind::CleanupView, [this] { return doCleanupView(); });
}

Result OglViewer::doSetupView()
{
    auto context = Yx::GlContext::create(m_window);
    if (!context)
        return Yx::GlContext::pixelFormat() ? Result::ContextFailed : Result::NoOpenGl;

    const AllocSceneRender lock(*this);
    auto driver = std::make_unique<FrameDriver>(*this, *getDraw3dInfo(), std::move(context));
    const Result result = driver->setUp();
    // Otherwise the driver is destroyed on leaving, still on the render thread and under the lock,
    // and m_frameDriver stays null.
    if (result == Result::Ok)
        m_frameDriver = std::move(driver);
    return result;
}

Result OglViewer::doCleanupView()
{
    const AllocScene lock(nullptr, AllocScene::getWriteContext());
    unrefTexturesOfObjects();
    setSceneRoot(nullptr);
    releaseSecondaryScene();
    if (!m_frameDriver)
        return Result::Ok;

    // Queued work has its last chance here, while the GL context still exists; the driver owns
    // that context and so goes at the very end.
    m_renderThread->invokeCallableAsyncs();
    if (const auto context = _3Models::context()) {
        for (const unsigned list : context->releaseCallListMap(this))
            glDeleteLists(list, 1);
        // The fonts belong to the model's context. With two open views of a model, closing the
        // first leaves them for the second; when that closes, the first no longer has a window,
        // and they are removed.
        if (isLastViewOfModel())
            context->removeFonts();
    }
    m_frameDriver.reset();
    return Result::Ok;
}

bool OglViewer::isLastViewOfModel() const
{
    const auto model = m_renderThread->getModel();
    return std::ranges::none_of(getAllViews(), [&](const auto& other) {
        return other != this && other->getWnd() && other->m_renderThread->getModel() == model;
    });
}

Draw3dInfo* OglViewer::getDraw3dInfo() const
{
    return m_drawInfo.load();
}

iRender3D* OglViewer::getRenderer3D() const
{
    // The local reference keeps the draw info alive while its renderer is read, even if a shutdown
    // clears the member meanwhile.
    const SmartPtr<Draw3dInfo> info = m_drawInfo;
    return info ? info->getRenderer3D() : nullptr;
}

_3RenderTargetManager* OglViewer::getRenderTargetManager() const
{
    const iRender3D* renderer = getRenderer3D();
    return renderer ? renderer->getRenderTargetManager() : nullptr;
}

OglViewerPointLoadContext* OglViewer::getPointLoadContext() const
{
    return m_pointLoadContext.load();
}

void OglViewer::setPointLoadContextEnabled(bool enabled)
{
    // The copy may be null before init and after shutdown; the call then does nothing.
    if (const auto loads = m_pointLoadContext.load())
        loads->setContextEnabled(enabled);
}

} // namespace Yx3d
