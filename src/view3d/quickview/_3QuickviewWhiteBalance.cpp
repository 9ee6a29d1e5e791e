#include "base/Threads.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Command.h"
#include "model/DlgBase.h"
#include "model/Exception.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/selection/GridSelections.h"
#include "view3d/Strings.h"
#include "view3d/quickview/_3QuickviewIdentifyHandlers.h"
#include "view3d/quickview/_3SkySphere.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/OglViewerPointLoadContext.h"

#include <future>

namespace Yx3d {
namespace {

/// A reference area of 5 by 5 cells in a view of the scan; a sphere of 5 cm in a 3D view.
constexpr double EllipseCells = 5.0;
constexpr double SphereRadius = 0.05;

using Handler = QuickviewManualWhiteBalancingHandler;

/// The click's action, on a thread of its own, which the click waits for.
class LButtonUpFunctor : public Yx::GenericFunctor {
public:
    LButtonUpFunctor(SmartPtr<Handler> handler, unsigned flags, Vec2i point)
        : m_handler(std::move(handler)), m_flags(flags), m_point(point)
    {}

    /// Until the action has ended; false when it did nothing, or could not run.
    bool waitForAnswer()
    {
        const Yx::BlockingWait waiting;
        try {
            return m_answered.get_future().get();
        } catch (const std::future_error&) {
            return false;
        }
    }

protected:
    void call() override
    {
        bool answer = false;
        try {
            if (m_handler)
                answer = m_handler->OnLButtonUpDelayedInternal(m_flags, m_point);
        } catch (const std::exception&) {
            // The runner reports it.
            finish(false);
            throw;
        } catch (...) {
            // Which the runner would let end the program.
            finish(false);
            Yx::ExceptionManager::addNewException(Result::Failed, "An unknown error ended a white balancing click.");
            return;
        }
        finish(answer);
    }

private:
    /// The click, which waits on the UI thread, holds the handler longer than this thread.
    void finish(bool answer)
    {
        m_handler = nullptr;
        m_answered.set_value(answer);
    }

    SmartPtr<Handler> m_handler;
    const unsigned m_flags;
    const Vec2i m_point;
    std::promise<bool> m_answered;
};

/// Waits for the balance, has the views show it and asks the user about it, on a thread of its own.
class MWB_Notify_ViewUpdate_Functor : public Yx::GenericFunctor {
public:
    MWB_Notify_ViewUpdate_Functor(SmartPtr<Yx::PtSetObject> scan, SmartPtr<Handler> handler, bool in3d)
        : m_scan(std::move(scan)), m_handler(std::move(handler)), m_in3d(in3d)
    {}

protected:
    void call() override
    {
        if (m_scan && m_handler)
            m_handler->handleUpdateView(m_scan, m_in3d);
        // The handler goes on the UI thread, where its cursors and status text belong, also when this has it last.
        Yx::postToUiThread([handler = std::move(m_handler)] {});
    }

private:
    const SmartPtr<Yx::PtSetObject> m_scan;
    SmartPtr<Handler> m_handler;
    const bool m_in3d;
};

/// Opens a planar view of the scan again, with the tool in it. UI thread.
class OpenPlanarViewFunctor : public Yx::GenericFunctor {
public:
    explicit OpenPlanarViewFunctor(SmartPtr<Yx::PtSetObject> scan) : m_scan(std::move(scan)) {}

protected:
    void call() override
    {
        const auto app = Yx::Models::the()->getAppInterface();
        if (!app || !m_scan)
            return;
        if (const auto planar = app->openPlanarView(m_scan.get()))
            Yx::UIDispatcher::run(Handler::CommandId, Yx::StateContext(planar));
    }

private:
    const SmartPtr<Yx::PtSetObject> m_scan;
};

/// The scan that a view of one scan shows; in a 3D view of the model, the scan that the user has selected.
SmartPtr<Yx::PtSetObject> scanOf(const Yx::BaseViewer& viewer)
{
    if (auto* shown = dynamicCast<Yx::PtSetObject>(viewer.getViewObject().get()))
        return SmartPtr<Yx::PtSetObject>(shown);
    if (!QuickviewIdentifyObjectsHandlerBase::is3dBasedView(&viewer))
        return nullptr;
    const auto current = viewer.getCurrentObject();
    return SmartPtr<Yx::PtSetObject>(dynamicCast<Yx::PtSetObject>(current.get()));
}

/// A counted reference to the viewer while it is open, else null.
SmartPtr<Yx::BaseViewer> knownViewer(const Yx::BaseViewer* viewer)
{
    for (auto& open : Yx::BaseViewer::getViewerList())
        if (viewer && open.get() == viewer)
            return open;
    return nullptr;
}

bool isPlanarScanView(const Yx::BaseViewer& viewer)
{
    return viewer.getViewerType() == Yx::ViewerType::Planar && viewer.getViewerRole() == Yx::ViewerRole::ScanImage;
}

/// Each view of the scan shows its panorama, which is made again from the grid in its new colours; until all are done.
/// Then every view is redrawn, for those that show the scan's octree, which has its new colours already.
void showNewColors(const SmartPtr<Yx::PtSetObject>& scan)
{
    Yx::MutableObjectList<_3SkySphere> remade;
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        const auto view = OglViewer::of(viewer.get());
        const auto root = view ? view->getSceneRoot() : nullptr;
        if (!root)
            continue;
        Yx::MutableObjectList<_3SkySphere> panoramas;
        {
            const AllocScene lock(view.get(), AllocScene::getReadContext());
            panoramas = root->collect<_3SkySphere>();
        }
        for (const auto& panorama : panoramas) {
            if (panorama->getCorrespondingYXObject().get() != scan.get())
                continue;
            panorama->updateSkySphere(viewer->getViewSettings(), true);
            remade.push_back(panorama);
        }
    }
    for (const auto& panorama : remade)
        panorama->waitForUpdate();
    QuickviewManualWhiteBalancingHandler::forceViewUpdate();
}

/// The user is asked on the UI thread, which the calling thread waits for; a question from another thread would
/// find no window to show itself in.
bool askOnUiThread(const String& question)
{
    if (MainThreadIdContainer::isMainThread())
        return Yx::SyncMessageBoxUserDecide(question);
    // A question that the UI thread drops unasked, as it may when it closes, counts as No.
    const auto answer = std::make_shared<std::promise<bool>>();
    auto answered = answer->get_future();
    Yx::postToUiThread([answer, question] { answer->set_value(Yx::SyncMessageBoxUserDecide(question)); });
    const Yx::BlockingWait waiting;
    try {
        return answered.get();
    } catch (const std::future_error&) {
        return false;
    }
}

/// The model's count of changes; none without a model.
std::optional<uint64_t> modificationCount()
{
    const Yx::AllocMain lock;
    const auto root = Yx::Models::theRoot();
    return root ? std::optional(root->getModificationCount()) : std::nullopt;
}

String withName(const String& text, const String& name)
{
    const size_t mark = text.find(String("%ls"));
    return mark == String::npos ? text : text.substr(0, mark) + name + text.substr(mark + 3);
}

} // namespace

QuickviewManualWhiteBalancingHandler::QuickviewManualWhiteBalancingHandler(int typeCode)
    : QuickviewIdentifyObjectsHandlerBase(typeCode)
{}

void QuickviewManualWhiteBalancingHandler::setDefaultShape() const
{
    setShape(Yx::CursorShape(Yx::CursorId::SelectCircleOrSphere));
}

bool QuickviewManualWhiteBalancingHandler::OnLButtonUpDelayed(unsigned flags, Vec2i point)
{
    const SmartPtr<Handler> keep(this);
    const auto action = make<LButtonUpFunctor>(keep, flags, point);
    Yx::spawnFunctorThread(action);
    return action->waitForAnswer();
}

bool QuickviewManualWhiteBalancingHandler::OnLButtonUpDelayedInternal(unsigned, Vec2i point)
{
    const SmartPtr<QuickviewManualWhiteBalancingHandler> keep(this);
    // The tool ends on the UI thread, once the click has been dealt with.
    const auto leaveTool = [keep] {
        Yx::postToUiThread([keep] {
            keep->leave();
            keep->setDefaultShape();
        });
    };
    SmartPtr<Yx::AppInterface> app;
    Yx::BaseViewer* viewer = nullptr;
    SmartPtr<Yx::PtSetObject> scan;
    SmartPtr<Yx::ScanDataInterf> scanData;
    const auto wrongView = [&] {
        Yx::SyncMessageBoxUserInform(loadString(StringId::WhiteBalanceWrongView));
        leaveTool();
        return true;
    };
    {
        const Yx::AllocMain lock;
        app = Yx::Models::the()->getAppInterface();
        viewer = getHandlerViewer();
        if (!app || !viewer || viewer != Yx::BaseViewer::getActiveViewer().get() || !isSamePoint(point))
            return false;
        if (takeMovedFlag())
            return false;
        scan = scanOf(*viewer);
        scanData = scan ? scan->getScanDataInterf() : nullptr;
    }
    if (!scan)
        return wrongView();
    {
        const Yx::AllocMain lock;
        const auto root = Yx::Models::theRoot();
        m_changedBeforeBalance = !root || root->isModified();
    }

    SmartPtr<Yx::PtSelectionFormula> formula;
    bool in3d = false;
    if (isScanBasedView(viewer) && scanData) {
        const Vec2i cell = convertMousePos2dToScanPos2d(point);
        formula = make<Yx::EllipseSelection>(*scanData, cell.x, cell.y, EllipseCells, EllipseCells, 0.0)
                      ->createWrapperFormula(false);
    } else if (is3dBasedView(viewer) && scan->getPointSet() && !scan->refusesWhiteBalancingIn3d()) {
        const auto view = OglViewer::of(viewer);
        const auto depth = make<DepthBufferSelector>();
        depth->beginUsage(view, true);
        depth->readPixelsFromBuffer(point, 5);
        if (!depth->takeScanPoint(DepthBufferSelector::Settling::InClearViewOnly))
            return false;
        // Half the sphere's radius into the surface.
        const Vec3d<double> center =
            depth->getSelectedPointInGlobalCS() + depth->getSelectedDirInGlobalCS() * (SphereRadius / 2);
        depth->endUsage();
        formula = createFormula(center, center, float(SphereRadius));
        in3d = true;
    } else {
        return wrongView();
    }

    app->applySelectionFormula(formula, Yx::SelectionMode::New, nullptr);
    leaveTool();
    app->showProgress(loadString(StringId::WhiteBalancing), -1);
    const int result = scan->manualWhiteBalancingFromSelection(formula);
    app->applySelectionFormula(nullptr, Yx::SelectionMode::New, nullptr);
    app->showProgress({}, 1);
    if (result != 0)
        return false;
    Yx::spawnFunctorThread(make<MWB_Notify_ViewUpdate_Functor>(scan, keep, in3d));
    return true;
}

void QuickviewManualWhiteBalancingHandler::handleUpdateView(SmartPtr<Yx::PtSetObject> scan, bool in3d)
{
    if (!scan)
        return;
    // What is known of the viewer is read now, while it is certainly open; it may close while the user answers.
    const SmartPtr<Yx::BaseViewer> viewer = knownViewer(getHandlerViewer());
    const auto view = viewer ? OglViewer::of(viewer.get()) : nullptr;
    const bool planar = viewer && isPlanarScanView(*viewer);
    // A balance that had to load the grid first may still be under way, and may find no reference in the end.
    const auto isOver = [&] { return waitForMWBOnScanCompleted(scan) && scan->whiteBalanceFoundReference(); };
    if (in3d) {
        if (!view || !isOver())
            return;
        forcePointLoaderRevalidate(view);
        forceViewUpdate();
    } else if (scan->getWhiteBalanceStatus() == Yx::PtSetObject::WhiteBalanceStatus::Busy && !isOver()) {
        return;
    }
    const String question = withName(loadString(StringId::WhiteBalanceSatisfied), scan->getName());
    showNewColors(scan);
    if (view)
        view->update(true);
    const auto changesBeforeQuestion = modificationCount();
    if (askOnUiThread(question))
        return;
    // The balance was the model's only change, and nothing else came while the user looked at it.
    const bool takesAllBack = !m_changedBeforeBalance && changesBeforeQuestion == modificationCount();
    const auto markUnchanged = [takesAllBack] {
        const Yx::AllocMain lock;
        if (const auto root = Yx::Models::theRoot(); root && takesAllBack)
            root->setModified(false);
    };

    scan->revertScanPointCloudWhiteBalancing();
    if (in3d) {
        markUnchanged();
        showNewColors(scan);
        if (!view)
            return;
        forcePointLoaderRevalidate(view);
        forceViewUpdate();
    } else {
        // The scan is read again from its file, without the balance and without its other unsaved changes.
        scan->unload();
        scan->load();
        markUnchanged();
        showNewColors(scan);
    }
    // The tool starts again where it was, from the UI thread; a viewer that has gone starts nothing.
    if (view) {
        Yx::postToUiThread([viewer] {
            if (Yx::BaseViewer::isKnownViewer(viewer.get()))
                Yx::UIDispatcher::run(CommandId, Yx::StateContext(viewer));
        });
    } else if (planar) {
        Yx::postToUiThread(make<OpenPlanarViewFunctor>(scan));
    }
}

bool QuickviewManualWhiteBalancingHandler::canRunIn(const Yx::BaseViewer* viewer)
{
    if (!viewer)
        return false;
    const Yx::AllocMain lock;
    const auto scan = scanOf(*viewer);
    if (!scan)
        return false;
    if (isScanBasedView(viewer))
        return scan->getScanDataInterf() != nullptr;
    return is3dBasedView(viewer) && scan->getPointSet() && !scan->refusesWhiteBalancingIn3d();
}

bool QuickviewManualWhiteBalancingHandler::waitForMWBOnScanCompleted(SmartPtr<Yx::PtSetObject> scan)
{
    if (!scan)
        return false;
    for (;;) {
        const int status = scan->getScanPointCloudWhiteBalancingStatus();
        if (status == int(Yx::PtSetObject::WhiteBalanceStatus::None))
            return false;
        if (status == int(Yx::PtSetObject::WhiteBalanceStatus::Done))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void QuickviewManualWhiteBalancingHandler::forcePointLoaderRevalidate(SmartPtr<OglViewer> view)
{
    if (!view || !view->getSceneRoot())
        return;
    // The octrees have their new colours already; the passes find them again, and the loader serves what they ask.
    {
        const Yx::AllocMain lock;
        if (auto* points = view->getPointLoadContext())
            points->triggerLoadCycle();
    }
    view->update(true);
}

void QuickviewManualWhiteBalancingHandler::forceViewUpdate()
{
    // Views are not redrawn from within a change that holds the model already: they would wait for it.
    if (Yx::holdsModelLock())
        return;
    if (const auto app = Yx::Models::the()->getAppInterface())
        app->refreshViews();
}

} // namespace Yx3d
