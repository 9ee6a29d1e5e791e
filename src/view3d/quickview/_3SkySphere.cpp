/*
 * Keeps the panorama of a scan in a view and lets it follow the model. A node is tied to its scan
 * and observes it; its state and render resources are prepared afterwards. An update claims
 * m_updateRunning under m_updateMutex, shows a preview if there is one and no image yet, and
 * leaves the compensated image to a job thread, while textures are made in tasks queued to the
 * view. Notifications start updates, repaint the 2D selection or add and remove child nodes. Where
 * the scene and the model are both locked, the scene comes first.
 */
#include "view3d/quickview/_3SkySphere.h"

#include "base/Log.h"
#include "gl/Gl.h"
#include "gl/Texture.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/BaseViewer.h"
#include "model/Exception.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PreviewImage.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "storage/Bitmap.h"
#include "view3d/Strings.h"
#include "view3d/quickview/_3Spinner.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/visitors/Create3dSceneVisitor.h"
#include "view3d/scene/visitors/VisitorAdapters.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <opencv2/core/mat.hpp>

namespace Yx3d {
namespace {

constexpr const char* DepthApplication = "Lattice Studio";

// False without an application. The answer is read once, in init, so a node keeps it until it is
// initialised again.
bool wantsDepth()
{
    const auto app = Yx::theApp();
    return app && app->getApplicationName().compareIgnoreCase(DepthApplication) == 0;
}

// A panorama stands for its scan, even while it counts as part of the main tree.
[[maybe_unused]] const bool s_standsForItsScan = (registerCorrespondingObjectStandIn(_3SkySphere::Class()), true);

} // namespace

_3SkySphere::_3SkySphere() : m_spinner(new _3Spinner()) {}

// Each texture that the queued tasks make carries its own copy of the deleter, so it still goes
// the same way when m_renderThreadDelete has been reset or replaced.
_3SkySphere::~_3SkySphere()
{
    m_logoMaterial.reset();
    m_logoGeometry.reset();
    m_panoramaTexture.reset();
    m_panoramaDepthTexture.reset();
    m_selectionTexture.reset();
    m_shaderProgram.reset();
    m_spinner.reset();
    m_renderThreadDelete.reset();
    m_viewer.reset();
}

// A null scan gives NoScan and no node. The node is not in a scene yet, so viewOfScene finds
// nothing and no image is made here.
std::pair<SmartPtr<_3SkySphere>, Result> _3SkySphere::create(Yx::PtSetObject* scan,
                                                             const Yx::ViewSettings& /*settings*/, float logoScale)
{
    if (!scan)
        return {nullptr, Result::NoScan};
    const auto node = make<_3SkySphere>();
    node->setCorrespondingYXObject(scan);
    node->m_logoScale = logoScale;
    node->setVisible(true);
    {
        const Yx::AllocMainAll locks;
        for (const Yx::Token token : {Yx::Object::ActionAttr.token, Yx::Object::MessageAttr.token})
            scan->getAttr(token)->addObserver(node, Yx::Priority::Early);
        if (const auto app = Yx::theApp()) {
            for (const Yx::Token token :
                 {Yx::AppInterface::Selection2dChanged.token, Yx::AppInterface::DistanceRangeNear.token,
                  Yx::AppInterface::DistanceRangeFar.token})
                app->getAttr(token)->addObserver(node, Yx::Priority::Normal);
        }
    }

    // Declared outside the block so that the counted reference outlives the lock: the selection is
    // read under the model lock and painted after it has been given back.
    SmartPtr<Yx::SelectionEntry> selection;
    {
        const Yx::AllocMain lock;
        if (const Yx::RootObject* root = scan->findRoot())
            selection = root->getSelectedPoints2d();
    }
    // Nothing shows it before the node is in a view: the host asks again once it is.
    if (selection && selection->getPoints() == scan->getPointSet())
        node->showSelection(selection);
    return {node, Result::Ok};
}

void _3SkySphere::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    {
        std::scoped_lock lock(m_updateMutex);
        m_updateRunning = false;
    }
    m_cancelRequested = false;
    m_imageState = NoImage;
    m_depthEnabled = wantsDepth();
    m_spinner->init(CreateType::New, nullptr);
    m_spinner->setTransparent(true);
    addChild(m_spinner);
}

void _3SkySphere::init3d(OglViewer& view)
{
    Base::init3d(view);
    // Replaces the deleter that an early task may have made in queueTask; textures from before
    // keep the copy they were given.
    m_renderThreadDelete.emplace(&view);
    m_shaderProgram.emplace();
    m_shaderProgram->initShaderProgram(
        {ShaderSource::load("Shader_TexturedQuad2D_VRT"), ShaderSource::load("Shader_SkySphere_FRG")},
        GL_TRIANGLE_STRIP);
    m_viewer = &view;
    generateLogo();
}

// Null also when the corresponding object is something other than a PtSetObject.
SmartPtr<Yx::PtSetObject> _3SkySphere::scan() const
{
    return dynamicCast<Yx::PtSetObject>(getCorrespondingYXObject());
}

// Null while the node is in no scene. The counted reference keeps the view alive for the caller
// after the model lock has gone.
SmartPtr<OglViewer> _3SkySphere::viewOfScene() const
{
    const Yx::AllocMain lock;
    const _3Root* root = find3Root();
    return root ? root->getViewer() : nullptr;
}

// Updating the images

Result _3SkySphere::updateSkySphere(const Yx::ViewSettings& settings, bool wait)
{
    {
        // Testing and claiming m_updateRunning happen under one lock, so two threads cannot both
        // start an update. Of several waiters, the first to wake sets the flag before it lets go
        // of the mutex, and the others go on waiting.
        std::unique_lock lock(m_updateMutex);
        if (m_updateRunning && !wait)
            return Result::Busy;
        if (m_updateRunning) {
            const Yx::BlockingWait waiting;
            m_updateFinished.wait(lock, [&] { return !m_updateRunning; });
        }
        m_updateRunning = true;
    }
    // The completion holds this reference, so the node lives at least until its update has ended.
    const SmartPtr<_3SkySphere> self = this;
    // The update ends when this object is given up: on an early return here or in
    // updateScanImages, or with the job it is moved into. Every new path must let go of it, or
    // later callers wait forever.
    Completion completion{std::function<void()>{[self] {
        {
            std::scoped_lock lock(self->m_updateMutex);
            self->m_updateRunning = false;
        }
        // Notified after the mutex is free, so that a woken waiter can take it at once.
        self->m_updateFinished.notify_all();
    }}};
    // Busy also stands for a finished panorama that the caller did not insist on making again. The
    // claim made above is dropped with the completion.
    if (!wait && m_imageState == Ready)
        return Result::Busy;
    // With wait set, only an earlier update has been waited for; this one may still run when the
    // call returns. Who needs its images calls waitForUpdate next, as long as that is not the job
    // itself, which would wait for its own end.
    return updateScanImages(settings, std::move(completion));
}

void _3SkySphere::waitForUpdate()
{
    std::unique_lock lock(m_updateMutex);
    const Yx::BlockingWait waiting;
    m_updateFinished.wait(lock, [&] { return !m_updateRunning; });
}

// A loaded scan goes to the job at once, after a first preview if it has one. A scan that is not
// loaded but has a preview shows that and is requested in the background. Only a scan with neither
// is loaded here, on the calling thread.
Result _3SkySphere::updateScanImages(const Yx::ViewSettings& /*settings*/, Completion onExit)
{
    SmartPtr<Yx::PtSetObject> shown;
    SmartPtr<Yx::PointSet> points;
    SmartPtr<OglViewer> view;
    {
        // The lock covers just the look-up; the counted references carry scan, points and view
        // through the slow work below.
        const Yx::AllocMain lock;
        shown = scan();
        points = shown ? shown->getPointSet() : nullptr;
        if (!points)
            return Result::NoScan;
        const _3Root* root = find3Root();
        view = root ? root->getViewer() : nullptr;
        if (!view)
            return Result::NoView;
    }

    const bool hasPreview = Yx::PreviewImage::isPreviewImageAvailable(*points, Yx::PreviewImage::ColorMode);
    if (!shown->isLoaded() && !hasPreview) {
        if (const Result loaded = loadScan(*shown); loaded != Result::Ok)
            return loaded;
    }
    // The preview serves as a first image only. Later updates leave the present panorama in place
    // rather than go back to the coarser stage.
    if (m_imageState == NoImage && hasPreview) {
        if (const Result previewed = showPreview(*shown, *points); previewed != Result::Ok)
            return previewed;
    }
    if (shown->isLoaded()) {
        // Set before the job starts, so that this write cannot overwrite a state set from the job.
        m_imageState = Pending;
        startCompensatedJob(points, view, std::move(onExit));
    } else {
        // No job takes the completion on this path, so the update counts as over when this method
        // returns, although the load has only been requested. PointsChanged from the scan starts
        // the next one.
        const Yx::AllocMain lock;
        shown->request(Yx::Message::LoadInBackground);
    }
    m_spinner->setFactor(m_imageState == Pending ? 1.0f : 0.25f);
    m_spinner->setVisible(true);
    view->update(true);
    return Result::Ok;
}

void _3SkySphere::showSelection(SmartPtr<Yx::SelectionEntry> selection)
{
    // An overlay whose scan's points stay held by another thread cannot be painted: the one shown stays.
    try {
        updateSelection(std::move(selection));
    } catch (const Yx::LockingException& exception) {
        log(LogLevel::Warning, String("The 2D selection is not shown: ") + exception.what());
    } catch (const std::exception&) {
        log(LogLevel::Warning, "The 2D selection is not shown: the scan's points stay in use.");
    }
}

Result _3SkySphere::loadScan(Yx::PtSetObject& scan)
{
    return scan.loadMakingRoom();
}

// Both failures come back as NoView, so that result does not always mean a missing view.
// updateScanImages passes it on and starts no job.
Result _3SkySphere::showPreview(Yx::PtSetObject& scan, Yx::PointSet& points)
{
    auto bitmap = make<Yx::Bitmap>(0, 0);
    if (Yx::PreviewImage::getPreviewImage(points, bitmap, Yx::PreviewImage::ColorMode, {0, 0},
                                          Yx::PreviewImage::ExtractMode) != Result::Ok)
        return Result::NoView;
    if (!Yx::ImageExporter::resizeBitmapToFullAngleRange(&scan, bitmap, true))
        return Result::NoView;
    queuePanoramaTexture(bitmap);
    // Pending rather than Ready: a preview must not make updateSkySphere turn away the next call
    // that does not wait.
    m_imageState = Pending;
    return Result::Ok;
}

void _3SkySphere::startCompensatedJob(SmartPtr<Yx::PointSet> points, SmartPtr<OglViewer> view, Completion onExit)
{
    // Shared, so that the lambda can be copied even if the completion cannot. The job resets it
    // explicitly, because the lambda itself may outlive its run.
    auto completion = std::make_shared<Completion>(std::move(onExit));
    Yx::spawnFunctorThread([node = SmartPtr<_3SkySphere>(this), points, view, completion]() mutable {
        // The update ends with the job, also when the job fails.
        const Yx::OnScopeExit finished([&] { completion.reset(); });
        node->createCompensatedPanoramaImage(points, points, view);
        node->m_spinner->setVisible(false);
        view->update(true);
    });
}

// Handing images to the render thread

Result _3SkySphere::queueTask(std::function<void()> task)
{
    // Ok means that the task is queued, not that it has run. Without a view the task is dropped
    // and NoView returned.
    const auto view = viewOfScene();
    if (!view)
        return Result::NoView;
    // A task may come before the node's first frame, or as the view closes.
    view->queueCallableAsync({[this, view, task = std::move(task)] {
                                  // The tasks dereference the deleter without a test, so it has to
                                  // exist before they run.
                                  if (!m_renderThreadDelete)
                                      m_renderThreadDelete.emplace(view);
                                  task();
                              },
                              this});
    return Result::Ok;
}

// The task holds the bitmap by counted reference, since the upload comes after this method has
// returned.
Result _3SkySphere::queuePanoramaTexture(SmartPtr<Yx::Bitmap> bitmap)
{
    return queueTask([this, bitmap] {
        auto texture = std::shared_ptr<Tgx::Texture>(new Tgx::Texture(bitmap->sizeCols(), bitmap->sizeRows(),
                                                                      Tgx::Texture::Format::Bgr, GL_LINEAR, GL_LINEAR,
                                                                      GL_REPEAT, GL_REPEAT),
                                                     *m_renderThreadDelete);
        texture->setData(bitmap->getData(), 4);
        // Swapped in only once it is filled; the former texture stays in use until then.
        m_panoramaTexture = std::move(texture);
    });
}

// Colour and depth travel in one task, so no other task comes between them. Copying a cv::Mat
// shares its pixels, so the caller must not write to distance afterwards.
Result _3SkySphere::queueCompensatedTextures(SmartPtr<Yx::Bitmap> bitmap, const cv::Mat& distance)
{
    return queueTask([this, bitmap, distance] {
        const auto made = [&](int width, int height, Tgx::Texture::Format format) {
            return std::shared_ptr<Tgx::Texture>(
                new Tgx::Texture(width, height, format, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT),
                *m_renderThreadDelete);
        };
        auto colour = made(bitmap->sizeCols(), bitmap->sizeRows(), Tgx::Texture::Format::Bgr);
        colour->setData(bitmap->getData(), 4);
        m_panoramaTexture = std::move(colour);
        if (m_depthEnabled && !distance.empty()) {
            // The upload reads one block from the first row on. A matrix cut from a larger one has
            // gaps: 100 float columns out of 400 take 400 bytes a row, but rows start 1600 bytes
            // apart. The clone closes them up.
            const cv::Mat packed = distance.isContinuous() ? distance : distance.clone();
            auto depth = made(packed.cols, packed.rows, Tgx::Texture::Format::Float);
            depth->setData(packed.ptr<float>(), 4);
            m_panoramaDepthTexture = std::move(depth);
        }
    });
}

// Following the model

Yx::ExecReturn _3SkySphere::changedNotify(const Yx::Notification& change)
{
    {
        Yx::AllocMain lock;
        const bool fromApp = isA<Yx::AppInterface>(change.container);
        const bool ofScan = change.container && change.container == getCorrespondingYXObject().get();
        const bool fromScan =
            ofScan && (change.message == Yx::Message::ChildrenAdded || change.message == Yx::Message::ChildrenRemoved);
        const bool pointsChanged = ofScan && change.message == Yx::Message::PointsChanged;
        // A panorama that joins a view starts from what the scan already holds; it then follows what it gains.
        const bool joinedView = change.container == this && change.message == Yx::Message::Joined;
        // A caller that holds the model lock already would have the handlers take the scene lock
        // second, against the usual order. Releasing our own lock does not end that outer hold, so
        // the change goes to the model thread instead.
        if ((fromApp || fromScan || pointsChanged || joinedView) && lock.isHeldFurtherUp() && findViewer())
            return Yx::deferToModelThread(change, *this);
        // From here on the handlers take the locks they need themselves, in their own order.
        lock.release();

        if (pointsChanged) {
            followPoints();
            return Yx::ExecReturn::Done;
        }
        if (fromApp) {
            if (change.token == Yx::AppInterface::DistanceRangeNear ||
                change.token == Yx::AppInterface::DistanceRangeFar)
                followDistanceRange();
            else if (change.token == Yx::AppInterface::Selection2dChanged)
                followSelection();
            return Yx::ExecReturn::Done;
        }
        if (fromScan) {
            if (SmartPtr<Yx::Object> shown = getCorrespondingYXObject()) {
                if (change.message == Yx::Message::ChildrenAdded)
                    mirrorNewChildren(*shown);
                else
                    dropNodesOfFormerChildren(*shown);
            }
            return Yx::ExecReturn::Done;
        }
        // Unlike the cases above, joining and leaving go on to the base class as well.
        if (joinedView) {
            if (SmartPtr<Yx::Object> shown = getCorrespondingYXObject())
                mirrorNewChildren(*shown);
        }
        if (change.container == this && change.message == Yx::Message::Leaving)
            m_cancelRequested = true;
    }
    return Base::changedNotify(change);
}

void _3SkySphere::followDistanceRange()
{
    const auto view = viewOfScene();
    const auto host = view ? Yx::BaseViewer::getViewer(view) : nullptr;
    const auto app = Yx::theApp();
    if (!host || !app)
        return;
    Yx::ViewSettings settings = host->getViewSettings();
    const double nearest = app->get(Yx::AppInterface::DistanceRangeNear);
    const double farthest = app->get(Yx::AppInterface::DistanceRangeFar);
    // Without this test each notification would set the view's settings anew. If near and far
    // change together, the first notification may bring both over, and the second then finds them
    // equal and stops. Exact comparison works because the values are copied, not computed.
    if (settings.distanceRangeNear == nearest && settings.distanceRangeFar == farthest)
        return;
    settings.distanceRangeNear = nearest;
    settings.distanceRangeFar = farthest;
    host->setViewSettings(settings, loadString(StringId::ChangeDistanceRange));
}

// Without an image there is nothing to renew. The settings are copied before the thread starts,
// and waiting is asked for because a Ready panorama would otherwise be refused.
void _3SkySphere::followPoints()
{
    const auto view = viewOfScene();
    const auto host = view ? Yx::BaseViewer::getViewer(view) : nullptr;
    if (!host || m_imageState == NoImage)
        return;
    // An update that runs already is waited for, which is no work for the thread that changed the points.
    Yx::spawnFunctorThread([self = SmartPtr<_3SkySphere>(this), settings = host->getViewSettings()] {
        self->updateSkySphere(settings, true);
    });
}

void _3SkySphere::followSelection()
{
    const auto root = Yx::Models::theRoot();
    if (!root)
        return;
    showSelection(root->getSelectedPoints2d());
    if (const auto view = viewOfScene())
        view->update(true);
}

// Calling this again does no harm: what is missing is worked out afresh each time, so a repeated
// or postponed call builds only children that still have no node.
void _3SkySphere::mirrorNewChildren(Yx::Object& shown)
{
    const auto view = viewOfScene();
    const auto host = dynamicCast<Yx::CanvasViewer>(view ? Yx::BaseViewer::getViewer(view) : nullptr);
    if (!host)
        return;
    if (!AllocScene::mayLock(view)) {
        Yx::postToModelThread([self = SmartPtr<_3SkySphere>(this), scan = SmartPtr<Yx::Object>(&shown)] {
            self->mirrorNewChildren(*scan);
        });
        return;
    }
    // The first look spares the view its lock and a new frame when there is nothing to build.
    if (findUnmirroredChildren(shown).empty())
        return;
    // The scene lock first and the model lock with it, as everywhere: the children that are built are those that the
    // scan has while they are built, not those that it had a moment before.
    const AllocScene sceneLock(view, AllocScene::getWriteContext());
    for (const auto& child : findUnmirroredChildren(shown)) {
        Create3dSceneVisitor builder(this, host->getVisibilityManager());
        child->structureVisitor(builder);
    }
}

// Gives nothing as long as extractSharedObjects has any entry. Otherwise it filters a copy of the
// scan's list: of children A, B and C with only B mirrored, A and C remain.
Yx::ObjectList _3SkySphere::findUnmirroredChildren(const Yx::Object& shown) const
{
    const Yx::AllocMain lock;
    if (!extractSharedObjects().empty())
        return {};
    Yx::ObjectList children = shown.getChildren();
    std::erase_if(children, [this](const auto& child) { return lookupMatchToChildRef(child) != NoMatch; });
    return children;
}

void _3SkySphere::dropNodesOfFormerChildren(Yx::Object& shown)
{
    const auto view = viewOfScene();
    if (!view)
        return;
    if (!AllocScene::mayLock(view)) {
        Yx::postToModelThread([self = SmartPtr<_3SkySphere>(this), scan = SmartPtr<Yx::Object>(&shown)] {
            self->dropNodesOfFormerChildren(*scan);
        });
        return;
    }
    if (findNodesOfFormerChildren(shown).empty())
        return;
    // With the model lock, no object can come back between the look and the removal.
    const AllocScene sceneLock(view, AllocScene::getWriteContext());
    // The nodes were gathered into a list of their own, so removing them does not disturb the walk
    // over the children.
    for (const auto& node : findNodesOfFormerChildren(shown))
        node->remove();
}

_3ObjectList _3SkySphere::findNodesOfFormerChildren(const Yx::Object& shown) const
{
    // Looks at every ancestor, not just the parent: a point in a group in the scan is found at the
    // second step. A detached object has no parent and counts as outside.
    const auto isBelowShown = [&](const Yx::Object& object) {
        for (const Yx::Object* parent = object.getParent(); parent; parent = parent->getParent())
            if (parent == &shown)
                return true;
        return false;
    };
    const Yx::AllocMain lock;
    _3ObjectList stale;
    for (const auto& child : getChildren()) {
        // The spinner mirrors nothing.
        const auto node = dynamicCast<_3Object>(child);
        const auto mirrored = node ? node->getCorrespondingYXObject() : nullptr;
        // A node goes only if it mirrors an object that has left the scan's subtree. Objects for
        // which isIn3Tree holds are spared, wherever their parents lead.
        if (mirrored && !mirrored->isIn3Tree() && !isBelowShown(*mirrored))
            stale.push_back(node);
    }
    return stale;
}

} // namespace Yx3d
