// The commands that delete the selected scan points, take deletions back and do them again, and invert the selection.
// They change points only on the UI thread, and from any other they hand themselves over to it and wait.

#include "view3d/commands/SelectionCommands.h"

#include "base/Threads.h"
#include "model/DlgBase.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/ObjectNames.h"
#include "model/RootObject.h"
#include "points/PointLoadHandler.h"
#include "points/scan/PtSetObject.h"
#include "view3d/viewer/OglViewer.h"

#include <future>

namespace Yx3d::Commands {

using Yx::Accessibility;
using Yx::CommandInput;
using Yx::CommandState;
using Yx::DeletePointsJob;
using Yx::JobManagerCompletion;
using Yx::PtSelectionFormula;

SmartPtr<PtSelectionFormula> getJobInputFormula(const Yx::JobObject* job, const String& name)
{
    if (!job || name.isEmpty())
        return nullptr;
    return dynamicCast<PtSelectionFormula>(job->findPermanentInput(name));
}

SmartPtr<PtSelectionFormula> getJobInputFormulaAt(const Yx::JobObject* job, unsigned index)
{
    return job ? getJobInputFormula(job, job->getInputName(index)) : nullptr;
}

bool matchesActiveView(const SmartPtr<Yx::SpatialPointsInput>& pointsInput, const Yx::StateContext&)
{
    const auto* selected = pointsInput ? pointsInput->getPointsInterfObj() : nullptr;
    const auto viewer = Yx::BaseViewer::getActiveViewer();
    if (!selected || !viewer || !viewer->getViewer3d())
        return false;
    const auto shown = Yx::SpatialPointsInput::ofViewer(*viewer);
    return std::ranges::all_of(selected->getEvolutionStates(), [&](const auto& entry) {
        const auto found = shown->getEvolutionStates().find(entry.first);
        return found != shown->getEvolutionStates().end() && found->second == entry.second;
    });
}

namespace {

SmartPtr<JobManagerCompletion> jobManager()
{
    return JobManagerCompletion::of(Yx::Models::theContext().get());
}

bool isJobManagerRunning()
{
    const auto manager = jobManager();
    return manager && manager->isPerformingRunNow();
}

void waitForJobManager(JobManagerCompletion& manager)
{
    while (manager.isPerformingRunNow())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

/// The lead viewer is a main 3D view that shows scan points.
bool leadViewShowsPoints(bool needsOctree)
{
    const auto viewer = Yx::BaseViewer::getActiveLeadViewer();
    if (!viewer || viewer->getViewerType() != Yx::ViewerType::Spatial ||
        viewer->getViewerRole() != Yx::ViewerRole::Main)
        return false;
    return !needsOctree || Yx::getPointCloudVisualizationStatus(viewer.get(), false) != Yx::PointCloudStatus::None;
}

void redrawViews()
{
    for (const auto& view : OglViewer::getAllViews()) {
        view->requestNonIncrementalFrame();
        view->update(true);
    }
}

SmartPtr<Yx::PtSelectionFormula> currentFormula()
{
    const auto root = Yx::Models::theRoot();
    return root ? root->getCurrentSelectionFormula() : nullptr;
}

/// A deletion job that fits the active view.
bool isFittingDeletion(const Yx::JobObject* job, const Yx::StateContext& context)
{
    if (!isA<DeletePointsJob>(job))
        return false;
    const auto formula = getJobInputFormulaAt(job, 0);
    return formula && matchesActiveView(formula->getPointsInputForFirstRun(), context);
}

void clearSelectionEntry()
{
    if (const auto app = Yx::theApp())
        app->setSelectionEntry(nullptr);
}

/// After the points or the selection changed: the model is to be saved, and the views show it anew.
void noteChangedPoints()
{
    if (const auto context = Yx::Models::theContext())
        context->setModified(true);
    redrawViews();
}

void triggerLoadCycle()
{
    if (const auto context = Yx::Models::theContext())
        context->getPointLoadHandler()->triggerLoadCycle();
}

class PausedLoading {
public:
    PausedLoading()
    {
        if (const auto context = Yx::Models::theContext())
            m_pause.emplace(context->getPointLoadHandler().get());
    }

private:
    std::optional<Yx::PausePointLoading> m_pause;
};

/// A command that changes points or the selection, and so runs on the UI thread. It works on a model's scans in a
/// 3D view; a selected object is welcome but not needed.
class PointCommand : public Yx::Command {
public:
    PointCommand(String id, String title)
        : Command(std::move(id), std::move(title),
                  {CommandInput::Model, CommandInput::ScanWithDataBase, CommandInput::Viewer3d})
    {}

    SmartPtr<Yx::Object> execute(const Yx::StateContext& context) final
    {
        if (Yx::MainThreadIdContainer::isMainThread())
            return perform(context);
        return performOnUiThread(context);
    }

protected:
    virtual SmartPtr<Yx::Object> perform(const Yx::StateContext& context) = 0;

private:
    class CommandFunctor : public Yx::GenericFunctor {
    public:
        CommandFunctor(PointCommand& command, Yx::StateContext context)
            : m_command(command), m_context(std::move(context))
        {}

        std::promise<SmartPtr<Yx::Object>> result;

    private:
        void call() override
        {
            try {
                result.set_value(m_command.perform(m_context));
            } catch (...) {
                result.set_exception(std::current_exception());
            }
        }

        PointCommand& m_command;
        const Yx::StateContext m_context;
    };

    SmartPtr<Yx::Object> performOnUiThread(const Yx::StateContext& context)
    {
        const auto functor = make<CommandFunctor>(*this, context);
        auto done = functor->result.get_future();
        Yx::postToUiThread(functor);
        return done.get();
    }
};

/// What Delete and Invert share: there must be a selection, and no job may be running.
class Selected3dCommand_Base : public PointCommand {
public:
    using PointCommand::PointCommand;

    CommandState evaluate(const Yx::StateContext& context) const override
    {
        CommandState state = Command::evaluate(context);
        if (state.accessibility == Accessibility::Hidden)
            return state;
        state.accessibility = currentFormula() ? Accessibility::Enabled : Accessibility::Disabled;
        if (state.isEnabled() && isJobManagerRunning())
            state.accessibility = Accessibility::Disabled;
        return state;
    }
};

/// The points selected in the active view when that is a quick view of the scan that they lie on; null otherwise. A
/// quick view shows its scan as a picture, and what is selected there is a set of the scan's cells.
SmartPtr<Yx::SelectionEntry> cellsSelectedInQuickView()
{
    const auto viewer = Yx::BaseViewer::getActiveViewer();
    const auto root = Yx::Models::theRoot();
    auto cells = viewer && viewer->isQuickView() && root ? root->getSelectedPoints2d() : nullptr;
    const auto scan = cells ? cells->getPoints()->getContainer() : nullptr;
    return scan && scan.get() == viewer->getViewObject().get() ? cells : nullptr;
}

/// The cells of the grid that the selection takes and that hold a point.
std::vector<Vec2i> pointCellsOf(const Yx::SelectionEntry& cells)
{
    std::vector<Vec2i> found;
    const Yx::PointSet& points = *cells.getPoints();
    const Yx::PtDataAccessLock lock(points.getAccess(), Yx::PtDataAccessLock::Strategy::Wait);
    // Across the seam the rectangle takes every column, and the selection tells its own.
    const Rect rect = cells.getRect();
    for (int column = rect.left; column < rect.right; ++column)
        for (int row = rect.top; row < rect.bottom; ++row)
            if (const Vec2i cell{column, row};
                cells.isSelected(cell) && points.hitTest(cell) != Yx::PtDataScan::NoPoint)
                found.push_back(cell);
    return found;
}

class Selected3dCommand_Delete : public Selected3dCommand_Base {
public:
    Selected3dCommand_Delete() : Selected3dCommand_Base("Selected3d:Delete", "Delete Selected Points") {}

    CommandState evaluate(const Yx::StateContext& context) const override
    {
        // The Delete key acts on the points that a quick view selects, not on the object that is selected meanwhile.
        if (cellsSelectedInQuickView()) {
            CommandState state = Command::evaluate(context);
            if (state.accessibility != Accessibility::Hidden)
                state.accessibility = isJobManagerRunning() ? Accessibility::Disabled : Accessibility::Enabled;
            return state;
        }
        CommandState state = Selected3dCommand_Base::evaluate(context);
        if (!state.isEnabled())
            return state;
        const auto formula = currentFormula();
        if (!leadViewShowsPoints(true) || !formula || !matchesActiveView(formula->getPointsInputForFirstRun(), context))
            state.accessibility = Accessibility::Disabled;
        return state;
    }

private:
    SmartPtr<Yx::Object> perform(const Yx::StateContext&) override
    {
        if (const auto cells = cellsSelectedInQuickView())
            return deleteCells(*cells);
        const PausedLoading paused;
        const auto formula = currentFormula();
        if (!formula)
            return nullptr;
        if (const auto manager = jobManager()) {
            waitForJobManager(*manager);
            Yx::runDeletion(*manager, formula);
            // A new deletion leaves nothing that was undone to be done again.
            manager->getRedoStack().clear();
        }
        clearSelectionEntry();
        noteChangedPoints();
        return nullptr;
    }

    /// They leave the scan's grid and the octrees for good, as the older polygon tool's do: the deletions that Undo
    /// Delete takes back are those of a 3D view. So the user is asked first.
    static SmartPtr<Yx::Object> deleteCells(const Yx::SelectionEntry& cells)
    {
        const auto scan = cells.getPoints()->getContainer();
        const std::vector<Vec2i> doomed = pointCellsOf(cells);
        if (!doomed.empty()) {
            const String question = String("Delete the ")
                                    << doomed.size() << " points selected in " << Yx::quotedName(*scan)
                                    << "? Undo Delete cannot bring them back.";
            if (!Yx::SyncMessageBoxUserDecide(question))
                return nullptr;
            const PausedLoading paused;
            scan->deleteGridCells(doomed);
        }
        // Through the application, so that the views take the selection off their pictures.
        if (const auto app = Yx::theApp())
            app->applySelectionEntry(nullptr);
        noteChangedPoints();
        return nullptr;
    }
};

class Selected3dCommand_Invert : public Selected3dCommand_Base {
public:
    Selected3dCommand_Invert() : Selected3dCommand_Base("Selected3d:Invert", "Invert Point Selection") {}

    CommandState evaluate(const Yx::StateContext& context) const override
    {
        CommandState state = Selected3dCommand_Base::evaluate(context);
        if (!state.isEnabled())
            return state;
        const auto root = Yx::Models::theRoot();
        if (!leadViewShowsPoints(true) || !root || !isA<Yx::PtSelectionOctree>(root->getCurrentSelection().get()))
            state.accessibility = Accessibility::Disabled;
        return state;
    }

private:
    SmartPtr<Yx::Object> perform(const Yx::StateContext&) override
    {
        const auto root = Yx::Models::theRoot();
        const auto app = Yx::theApp();
        const auto previous = currentFormula();
        if (!root || !app || !previous)
            return nullptr;
        root->setCurrentSelectionFormula(app->generateAllSelectionFormula(), nullptr);
        app->applySelectionFormula(previous, Yx::SelectionMode::Remove, nullptr);
        noteChangedPoints();
        return nullptr;
    }
};

/// Undo and Redo need a main 3D view that shows an octree, and a job manager at rest.
class DeletionHistoryCommand : public PointCommand {
public:
    using PointCommand::PointCommand;

    CommandState evaluate(const Yx::StateContext& context) const override
    {
        CommandState state = Command::evaluate(context);
        if (state.accessibility == Accessibility::Hidden)
            return state;
        const auto manager = jobManager();
        const bool possible =
            leadViewShowsPoints(true) && manager && !manager->isPerformingRunNow() && hasWork(*manager, context);
        state.accessibility = possible ? Accessibility::Enabled : Accessibility::Disabled;
        return state;
    }

private:
    virtual bool hasWork(JobManagerCompletion& manager, const Yx::StateContext& context) const = 0;
};

class Command_UndoDelete : public DeletionHistoryCommand {
public:
    Command_UndoDelete() : DeletionHistoryCommand("Selected3d:UndoDelete", "Undo Delete") {}

private:
    bool hasWork(JobManagerCompletion& manager, const Yx::StateContext& context) const override
    {
        const auto jobs = manager.getJobs();
        return std::any_of(jobs.rbegin(), jobs.rend(),
                           [&](const auto& job) { return isFittingDeletion(job, context); });
    }

    SmartPtr<Yx::Object> perform(const Yx::StateContext& context) override
    {
        const PausedLoading paused;
        bool undone = false;
        if (const auto manager = jobManager()) {
            undone = undoNewest(*manager, context);
            runRemainingAgain(*manager);
        }
        clearSelectionEntry();
        triggerLoadCycle();
        // The points that came back are missing from a file saved after their deletion.
        if (undone)
            noteChangedPoints();
        else
            redrawViews();
        return nullptr;
    }

    /// False when no deletion fits the active view.
    static bool undoNewest(JobManagerCompletion& manager, const Yx::StateContext& context)
    {
        const auto jobs = manager.getJobs();
        const auto newest =
            std::find_if(jobs.rbegin(), jobs.rend(), [&](const auto& job) { return isFittingDeletion(job, context); });
        if (newest == jobs.rend())
            return false;
        const SmartPtr<Yx::JobObject> job = *newest;
        job->prepareUndo();
        waitForJobManager(manager);
        manager.removeJob(job);
        job->undo(Yx::JobObjectInOut::NO_INPUTS);
        manager.getRedoStack().push(job);
        return true;
    }

    /// The deletions that stay are applied again, in their order, to the points that came back.
    static void runRemainingAgain(JobManagerCompletion& manager)
    {
        for (const auto& job : manager.getJobs()) {
            if (job->getName() != "DeletePointsJob")
                continue;
            manager.removeJob(job);
            if (const auto formula = getJobInputFormulaAt(job, 0))
                Yx::runDeletion(manager, formula);
        }
    }
};

class Command_RedoDelete : public DeletionHistoryCommand {
public:
    Command_RedoDelete() : DeletionHistoryCommand("Selected3d:RedoDelete", "Redo Delete") {}

    /// Finds the newest undone deletion that fits the active view.
    class FindRelevantRedo : public Yx::JobObjectVisitor {
    public:
        explicit FindRelevantRedo(const Yx::StateContext& context) : m_context(context) {}

        int visit(Yx::JobObject* job) override
        {
            if (!isFittingDeletion(job, m_context))
                return Continue;
            found = job;
            return Stop;
        }

        SmartPtr<Yx::JobObject> found;

    private:
        const Yx::StateContext& m_context;
    };

private:
    bool hasWork(JobManagerCompletion& manager, const Yx::StateContext& context) const override
    {
        if (manager.getRedoStack().empty())
            return false;
        FindRelevantRedo finder(context);
        manager.getRedoStack().runJobVisitor(finder);
        return finder.found != nullptr;
    }

    SmartPtr<Yx::Object> perform(const Yx::StateContext& context) override
    {
        const PausedLoading paused;
        const auto manager = jobManager();
        if (manager) {
            waitForJobManager(*manager);
            FindRelevantRedo finder(context);
            manager->getRedoStack().runJobVisitor(finder);
            if (!finder.found)
                return nullptr;
            if (const auto formula = getJobInputFormulaAt(finder.found, 0))
                Yx::runDeletion(*manager, formula);
            manager->getRedoStack().remove(finder.found);
            clearSelectionEntry();
        }
        triggerLoadCycle();
        if (manager)
            noteChangedPoints();
        else
            redrawViews();
        return nullptr;
    }
};

Command_RedoDelete redoDelete;
Command_UndoDelete undoDelete;
Selected3dCommand_Delete deleteSelected;
Selected3dCommand_Invert invertSelection;

} // namespace
} // namespace Yx3d::Commands
