#include "model/AppInterface.h"

#include "base/Log.h"
#include "base/Threads.h"
#include "model/Functors.h"
#include "model/Models.h"

namespace Yx {
namespace {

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

void AppInterface::processMessages()
{
    DelayedAppInterfaceOperations::processPending();
}

SmartPtr<AppInterface> theApp()
{
    return Models::the()->getAppInterface();
}

void YxProcessMessages()
{
    if (MainThreadIdContainer::isMainThread())
        theApp()->processMessages();
}

ProgressBar::ProgressBar(String task) : m_task(std::move(task)), m_outer(std::exchange(innermostBar, this))
{
    progress(0);
}

ProgressBar::~ProgressBar()
{
    if (!m_outer) {
        progress(100);
        if (++taskShare.done >= taskShare.count)
            taskShare = {};
    }
    innermostBar = m_outer;
}

void ProgressBar::progress(double percent)
{
    if (!innermostBar)
        return;
    const double fraction = (taskShare.done + std::clamp(percent, 0.0, 100.0) / 100.0) / taskShare.count;
    theApp()->showProgress(innermostBar->m_task, fraction);
}

void ProgressBar::setNumTasks(int count)
{
    taskShare = {.count = std::max(count, 1), .done = 0};
}

bool ProgressBar::isOperationSkipped()
{
    return innermostBar && theApp()->isCancelRequested();
}

} // namespace Yx
