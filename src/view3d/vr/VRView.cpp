#include "view3d/vr/VRView.h"

#include "base/Log.h"
#include "base/Time.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Exception.h"
#include "model/Functors.h"
#include "model/Jotter.h"
#include "model/Models.h"
#include "model/ServiceLocator.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/ScanDataRepository.h"
#include "view3d/camera/Camera.h"
#include "view3d/pointcloud/PC2PointSearch.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/vr/MeshManager.h"
#include "vr/html/OffscreenHTML.h"

namespace Yx3d {
namespace {

/// Hands an error on to the current model's root, which shows it to the user.
void reportFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Yx::Exception& exception) {
        Yx::ExceptionManager::addException(exception);
    } catch (const Yx::LockingException& exception) {
        Yx::ExceptionManager::addNewException(exception.code, exception.what());
    } catch (const std::exception& exception) {
        Yx::ExceptionManager::addNewException(Yx::Result::Failed, exception.what());
    }
}

/// Adapters that the headset's runtime does not support; they are recognised at the start of the adapter's name.
constexpr std::array RefusedAdapters{"INTEL", "Intel", "intel", "GMA"};

String deviceTypeName(VR::IVRView::VRDeviceType type)
{
    switch (type) {
    case VR::IVRView::Oculus: return "Oculus";
    case VR::IVRView::Vive: return "Vive";
    }
    return "Unknown";
}

/// The runtime refused what it was asked to play; the text says what, for the user.
class RefusedScriptError : public Yx::IError {
public:
    explicit RefusedScriptError(String why) : m_why(std::move(why)) {}
    String getText() const override { return m_why; }

private:
    String m_why;
};

/// What the runtime's start-up means for the host. A refusal names its reason, which the user can mend.
std::unique_ptr<Yx::IError> initError(VR::VRGlobals::ErrorCodes code, const std::string& refusal)
{
    if (code != VR::VRGlobals::Ok && !refusal.empty())
        return std::make_unique<RefusedScriptError>(String(refusal));
    const auto missing = [](const char* resource, const String& sentence) {
        return std::make_unique<Yx::UnknownResourceError>(resource, "VR View cannot start: " + sentence);
    };
    switch (code) {
    case VR::VRGlobals::Ok: return nullptr;
    case VR::VRGlobals::RuntimeMissing: return missing("Steam", "the VR runtime is not installed.");
    case VR::VRGlobals::NoHeadset: return missing("VRGoggles", "no VR headset is connected.");
    case VR::VRGlobals::HeadsetLocked: return missing("VRLock", "the VR headset is locked.");
    default:
        // Any other code leaves the loop unentered as well, so it is a failure too.
        return missing("Unknown", String::printf("the VR headset failed with code %d.", int(code)));
    }
}

bool isRefusedAdapter(const String& adapter)
{
    const std::string name = adapter.utf8();
    return std::ranges::any_of(RefusedAdapters, [&](std::string_view marker) { return name.starts_with(marker); });
}

/// The scans below the root that have a database of their own and are not in the project point cloud.
std::vector<SmartPtr<Yx::PtSetObject>> separateScansBelow(Yx::RootObject* root)
{
    std::vector<SmartPtr<Yx::PtSetObject>> scans;
    if (!root)
        return scans;
    const Yx::AllocMain lock;
    for (const auto& scan : root->collect<Yx::PtSetObject>()) {
        if (scan && !scan->getProjectDataBase() && scan->getOwnDataBase())
            scans.push_back(scan);
    }
    return scans;
}

/// Whether the view draws the scan's points, by the rules of its point display.
bool isShownIn(const Yx::Base3dViewer& viewer, const _3Root& sceneRoot, const Yx::PtSetObject& scan)
{
    const Yx::AllocMain lock;
    if (!viewer.acceptsScan(scan))
        return false;
    const _3Object* node = sceneRoot.lookupMatchToObject(&scan);
    // A scan is drawn before the view has made its node.
    return !node || (node->getVisibleFlg() && (node->getVisibleLayerFlg() || node->getLayer() == Yx::NoLayer));
}

} // namespace

VRView::VRView() : m_lastCameraMessageTime(Kw_1_1::SteadyClock::nanoseconds()), m_lengthConverter(Yx::LengthUsage::Main)
{}

VRView::~VRView()
{
    // The panel paints into the image below from a thread of its own: it goes, and its thread with it, before them.
    m_panel.reset();
}

std::unique_ptr<Yx::IError> VRView::activateForView(Yx::Base3dViewer* viewer, OnClosed onClosed)
{
    m_viewer = viewer;
    if (!viewer)
        return std::make_unique<Yx::NotAllowedError>();
    m_onClosed = std::move(onClosed);

    const SmartPtr<Yx::AppInterface> app = Yx::Models::the()->getAppInterface();
    if (!app)
        return std::make_unique<Yx::UnknownResourceError>("App", "VR View cannot start: the application is missing.");
    LoopSettings settings;
    {
        const Yx::AllocMain lock;
        if (isRefusedAdapter(app->get(Yx::AppInterface::GraphicsVendor))) {
            log(LogLevel::Error, "ERROR: Intel graphics cards are not supported");
            return std::make_unique<Yx::UnknownResourceError>(
                "IntelGPU", "VR View cannot start: Intel graphics cards are not supported.");
        }
        settings.topColor = app->get(Yx::AppInterface::BackgroundTopColor);
        settings.bottomColor = app->get(Yx::AppInterface::BackgroundBottomColor);
        settings.flag = app->get(Yx::AppInterface::EnvironmentBackground) ? 1 : 0;
        settings.text = app->get(Yx::AppInterface::EnvironmentMapFile).utf8();
    }

    const SmartPtr<Yx::ModelContext> context = Yx::Models::theContext();
    const auto repository = Yx::ScanDataRepository::of(context.get());
    // The repository's spatial database is the project point cloud itself. Scans outside it are seen as the 3D view
    // sees them, each through its own database.
    const SmartPtr<Yx::ScanPointOctDataBase> spatialDB = repository ? repository->getSpatialDB() : nullptr;
    const auto separateScans = separateScansBelow(context ? context->root().get() : nullptr);
    if (!spatialDB && separateScans.empty())
        return std::make_unique<Yx::UnknownResourceError>("Project Point Cloud",
                                                          "VR View cannot start: the model has no point cloud.");
    m_modelRoot = context->root();
    if (!m_modelRoot)
        return std::make_unique<Yx::UnexpectedError>("cf076ce2-de42-468e-a2a2-327b61b194ce");
    const SmartPtr<OglViewer> view = dynamicCast<OglViewer>(viewer->getViewer3d());
    if (!view)
        return std::make_unique<Yx::UnexpectedError>("9F5EB7F8-47CF-4547-B69E-0DBF7A722B13");
    _3Root* const sceneRoot = view->getSceneRoot();
    const SmartPtr<Camera> camera = sceneRoot ? sceneRoot->getCamera() : nullptr;
    if (!camera)
        return std::make_unique<Yx::UnexpectedError>("73EBC035-6859-4E16-BD9B-9FB9064AFDC4");

    createPointSearches(context, spatialDB, separateScans, *sceneRoot);

    Vec3f start = camera->getCamPos();
    {
        const Yx::AllocMain lock;
        const auto pointSets = m_modelRoot->collect<Yx::PtSetObject>();
        if (!pointSets.empty() && pointSets.front())
            start = Vec3f(pointSets.front()->calcTrafoTo(m_modelRoot.get()).getTranslation());
    }

    const auto meshes = std::make_shared<MeshManager>(sceneRoot);
    if (const auto service = Yx::ServiceLocator::the().get<Yx::IVRService>())
        service->addProvider(meshes);

    viewer->setIsVRView(true);
    {
        const std::scoped_lock lock(m_managerLock);
        m_manager = std::make_unique<VR::VRManager>(start, this);
    }

    const auto result = std::make_shared<std::promise<std::unique_ptr<Yx::IError>>>();
    m_renderLoopTask =
        std::packaged_task<void()>([this, view, result, settings] { runRenderLoopTask(view, result, settings); });
    m_renderLoopDone = m_renderLoopTask.get_future();
    {
        const Yx::AllocMain lock;
        // The loop runs until the headset closes, which `deactivate` waits for.
        Yx::spawnSessionThread([this] { m_renderLoopTask(); });
    }
    return result->get_future().get();
}

void VRView::runRenderLoopTask(SmartPtr<OglViewer> view,
                               std::shared_ptr<std::promise<std::unique_ptr<Yx::IError>>> result,
                               const LoopSettings& settings)
{
    {
        const BlockRender noFrames(view.get(), false);
        // Whatever the runtime throws, the host hears of the start-up and the loop's end below still comes.
        VR::VRGlobals::ErrorCodes code = VR::VRGlobals::Failed;
        std::string refusal;
        try {
            code = m_manager->init(settings.flag, settings.topColor, settings.bottomColor, settings.text);
            refusal = m_manager->refusal();
        } catch (const std::exception& failure) {
            log(LogLevel::Error, String("The headset did not start: ") + failure.what());
        }
        result->set_value(initError(code, refusal));

        Jotter::Message usage;
        usage.add("component", "VR").add("action", "started");
        if (code != VR::VRGlobals::Ok)
            usage.add("error", std::to_string(int(code)));
        usage.add("vrdevicetype", deviceTypeName(m_deviceType));
        // The record keeps its fields either way; its text does not call a failed start a start.
        Yx::Models::logCustomizedMsgOnline(code == VR::VRGlobals::Ok ? "VR was started." : "VR did not start.",
                                           usage.pairs());

        std::exception_ptr failure;
        if (code == VR::VRGlobals::Ok) {
            activateHTML();
            try {
                m_manager->runRenderLoop();
            } catch (const std::exception& thrown) {
                log(LogLevel::Error, String("The headset stopped: ") + thrown.what());
                failure = std::current_exception();
            }
        }
        m_viewer->setIsVRView(false);
        {
            const std::scoped_lock lock(m_managerLock);
            m_manager.reset();
        }
        if (m_onClosed)
            m_onClosed();
        // Once the loop has ended, the host is told why, as of every other worker thread.
        if (failure)
            reportFailure(failure);
    }
}

void VRView::createPointSearches(const SmartPtr<Yx::ModelContext>& context,
                                 const SmartPtr<Yx::ScanPointOctDataBase>& project,
                                 const std::vector<SmartPtr<Yx::PtSetObject>>& scans, const _3Root& sceneRoot)
{
    m_pointSearches.clear();
    if (project)
        m_pointSearches.push_back({std::make_unique<PC2PointSearch>(project, context, true), false});
    bool anyChunked = false;
    for (const auto& scan : scans) {
        const SmartPtr<Yx::ScanPointOctDataBase> own = scan->getOwnDataBase();
        if (!own || !isShownIn(*m_viewer, sceneRoot, *scan))
            continue;
        anyChunked |= own->isPC2();
        m_pointSearches.push_back({std::make_unique<PC2PointSearch>(own, context, false), true});
    }
    m_projectPointCloud = project ? project->isPC2() : anyChunked;
}

std::unique_ptr<Yx::IError> VRView::deactivate()
{
    {
        const std::scoped_lock lock(m_managerLock);
        if (m_manager)
            m_manager->closeVR();
    }
    if (m_renderLoopDone.valid())
        m_renderLoopDone.get();
    std::unique_lock lock(m_refinementLock);
    m_refinementDone.wait(lock, [&] { return m_runningRefinements == 0; });
    return nullptr;
}

void VRView::setFlyToPoint(Vec3f point, float value, Vec3f vector)
{
    // Raised with the values under one lock: raised after it, a request that the headset took meanwhile would be
    // pending again and handed out twice.
    const std::scoped_lock lock(m_flyToLock);
    m_flyToPoint = point;
    m_flyToValue = value;
    m_flyToVector = vector;
    m_flyToPending.store(true, std::memory_order_release);
}

bool VRView::getNewFlyToPoint(Vec3f& point, float& value, Vec3f& vector)
{
    // Most frames have no request, and need not wait for the host.
    if (!m_flyToPending.load(std::memory_order_acquire))
        return false;
    const std::scoped_lock lock(m_flyToLock);
    if (!m_flyToPending.load(std::memory_order_relaxed))
        return false;
    point = m_flyToPoint;
    value = m_flyToValue;
    vector = m_flyToVector;
    m_flyToPending.store(false, std::memory_order_relaxed);
    return true;
}

void VRView::onClose()
{
    if (m_onClosed)
        m_onClosed();
}

void VRView::setPointSize(int size)
{
    // A chunked cloud draws its points larger, so the headset's middle sizes step down.
    if (m_projectPointCloud && size == 3)
        size = 2;
    else if (m_projectPointCloud && size == 6)
        size = 3;
    m_pointSize = size;
}

} // namespace Yx3d
