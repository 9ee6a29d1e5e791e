/*
 * Gives the application its behaviour without a user, combines selections of scan points, and
 * turns nested progress bars into one fraction. A selection goes both to the current model's root
 * and to its scan repository, which have to agree. The open bars of a thread form a stack; static
 * calls act on the innermost one, whose range within the whole is fixed when it opens.
 */
#include "model/AppInterface.h"

#include "base/Log.h"
#include "base/Threads.h"
#include "model/BaseViewer.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtReference.h"
#include "points/scan/ScanDataRepository.h"
#include "points/selection/PointSelection.h"

namespace Yx {
namespace {

// Bars link outwards through m_outer, so they must end in the reverse order of their opening, as
// scopes do.
thread_local ProgressBar* innermostBar = nullptr;

/// Of the outermost bars that share one task.
struct TaskShare {
    int count = 1;
    int done = 0;
};
thread_local TaskShare taskShare;

} // namespace

void AppInterface::init(CreateType type, const AttrContainer* source)
{
    Base::init(type, source);
    // The accessors dereference these fields unchecked, so a new application needs all five. With
    // a source, the fields are left as the base class set them up.
    if (source)
        return;
    setField(General, make<GeneralSettings>());
    setField(Navigation, make<NavigationSettings>());
    setField(Mouse3d, make<Mouse3dSettings>());
    setField(PC2, make<PC2Settings>());
    setField(MeshImport, make<MeshImportSettings>());
}

void AppInterface::informUser(const String& text)
{
    log(LogLevel::Info, text);
}

void AppInterface::refreshViews()
{
    for (const auto& viewer : BaseViewer::getViewerList())
        viewer->refresh();
}

void AppInterface::processMessages()
{
    DelayedAppInterfaceOperations::processPending();
}

void AppInterface::applySelectionFormula(SmartPtr<PtSelectionFormula> formula, SelectionMode mode,
                                         SmartPtr<SpatialPointsInput> /*pointsInput*/)
{
    const auto context = Models::theContext();
    const auto root = context ? context->root() : nullptr;
    if (!root)
        return;
    // Nothing in place of the selection clears it.
    if (!formula) {
        // With Add, Remove or Intersect, a null formula leaves the current selection as it is.
        if (mode == SelectionMode::New || mode == SelectionMode::Replace) {
            root->setCurrentSelectionFormula(nullptr, nullptr);
            ScanDataRepository::of(context.get())->setOctreeSelection(nullptr);
        }
        return;
    }
    formula->run();
    const auto combined = PtSelectionFormula::combination(root->getCurrentSelectionFormula(), formula, mode);
    // The combination may be the formula itself, which has just run; only a different one needs a
    // run of its own.
    if (combined != formula)
        combined->run();
    root->setCurrentSelectionFormula(combined, combined->getPointsInputForFirstRun());
    ScanDataRepository::of(context.get())->setOctreeSelection(combined->getSelection());
}

void AppInterface::setSelectionEntry(SmartPtr<SelectionEntry> /*entry*/)
{
    const auto context = Models::theContext();
    if (const auto root = context ? context->root() : nullptr) {
        root->setCurrentSelectionFormula(nullptr, nullptr);
        ScanDataRepository::of(context.get())->setOctreeSelection(nullptr);
    }
}

SmartPtr<PtSelectionFormula> AppInterface::generateAllSelectionFormula() const
{
    return PtSelectionFormula::everything();
}

bool AppInterface::applySelectionEntry(SmartPtr<SelectionEntry> entry)
{
    const auto root = Models::theRoot();
    if (!root)
        return false;
    const auto current = root->getSelectedPoints2d();
    const SelectionMode mode = getCurrentSelectionMode();
    // Cells can only be combined when both selections refer to the same points. A null entry
    // replaces in every mode, and so clears the selection.
    const bool replaces = !entry || !current || current->getPoints() != entry->getPoints() ||
                          mode == SelectionMode::New || mode == SelectionMode::Replace;
    root->setSelectedPoints2d(replaces ? entry : make<CombinedSelection>(current, entry, mode));
    // Touched after the root has the new selection, so that observers who react to it read the new
    // one.
    attr(Selection2dChanged).touch();
    return true;
}

SmartPtr<AppInterface> theApp()
{
    return Models::the()->getAppInterface();
}

void MessageBeep()
{
    if (const auto app = theApp())
        app->beep();
}

void YxProcessMessages()
{
    if (MainThreadIdContainer::isMainThread())
        theApp()->processMessages();
}

StatusBar::StatusBar(const String& text)
{
    theApp()->showStatusText(text);
}

ProgressBar::ProgressBar(String task) : m_task(std::move(task)), m_outer(std::exchange(innermostBar, this))
{
    if (!m_outer && taskShare.count > 1) {
        // One of the outermost bars that share the range.
        m_span = 1.0 / taskShare.count;
        // With four shares and one done, this bar covers 0.25 to 0.5.
        m_start = m_span * taskShare.done;
    } else if (m_outer && m_outer->m_mergeNext) {
        // Within the outer bar's current step.
        m_outer->m_mergeNext = false;
        const double step = m_outer->m_span / std::max(m_outer->m_tasks, 1);
        // An outer bar over the whole range, at index 2 of 4 steps, gives a start of 0.5 and a
        // span of 0.25. Before the first nextTask the index is -1, which counts as the first step.
        m_start = m_outer->m_start + step * std::max(m_outer->m_taskIndex, 0);
        m_span = step;
        m_buttons = m_outer->m_buttons;
    }
    // Reaches this bar because the initialiser has already made it the innermost one.
    progress(0);
}

ProgressBar::~ProgressBar()
{
    if (!m_outer) {
        // A 1 here is the end of this bar's share: the first of four reports 0.25, and only the
        // last reports the 1 that ends the task. Nested bars report nothing on closing, as the
        // outer work goes on.
        report(1);
        // After the last share the defaults return, so a later bar has the whole range to itself.
        if (++taskShare.done >= taskShare.count)
            taskShare = {};
    }
    innermostBar = m_outer;
}

void ProgressBar::report(double fraction) const
{
    theApp()->showProgress(m_task, m_start + m_span * std::clamp(fraction, 0.0, 1.0));
}

void ProgressBar::progress(double percent)
{
    if (!innermostBar)
        return;
    const ProgressBar& bar = *innermostBar;
    const double step = 1.0 / std::max(bar.m_tasks, 1);
    // With four steps, index 1 and 50 percent, this is 0.25 + 0.125 = 0.375 of the bar's own
    // range.
    bar.report(step * std::max(bar.m_taskIndex, 0) + step * percent / 100.0);
}

bool ProgressBar::isOperationSkipped()
{
    return innermostBar && theApp()->isCancelRequested();
}

void ProgressBar::setNumTasks(int count)
{
    if (innermostBar) {
        innermostBar->m_tasks = std::max(count, 1);
        // One before the first step, since nextTask advances before it reports.
        innermostBar->m_taskIndex = -1;
    } else {
        taskShare = {.count = std::max(count, 1), .done = 0};
    }
}

void ProgressBar::nextTask(const String* text)
{
    if (!innermostBar)
        return;
    // Calls beyond the last step stay on it, so the fraction cannot run past the bar's range.
    innermostBar->m_taskIndex = std::min(innermostBar->m_taskIndex + 1, innermostBar->m_tasks - 1);
    if (text)
        innermostBar->m_task = *text;
    progress(0);
}

void ProgressBar::mergeToNextTask()
{
    if (innermostBar)
        innermostBar->m_mergeNext = true;
}

void ProgressBar::setTotalNum(int64_t) {}

void ProgressBar::setTextAndClearProgress(const String& text)
{
    if (!innermostBar)
        return;
    innermostBar->m_task = text;
    progress(0);
}

void ProgressBar::enableButtons(bool enable)
{
    if (innermostBar)
        innermostBar->m_buttons = enable;
}

bool ProgressBar::areButtonsEnabled()
{
    return innermostBar && innermostBar->m_buttons;
}

} // namespace Yx
