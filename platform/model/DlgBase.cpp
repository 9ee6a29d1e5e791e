/*
 * Provides what dialogs share: an observer that forwards notifications to them, a process-wide
 * list of dialogs, and creation by class name. The observer is a separate object, because
 * attributes may still hold it when the dialog is gone. The list holds raw pointers under its own
 * mutex, and the dialog's destructor takes it out.
 */
#include "model/DlgBase.h"

#include "base/Log.h"
#include "model/AppInterface.h"

#include <algorithm>
#include <mutex>

namespace Yx {
namespace {

struct DlgList {
    std::mutex mutex;
    std::vector<DlgBase*> dialogs;
};

DlgList& dlgList()
{
    static DlgList list;
    return list;
}

} // namespace

class DlgBase::DlgObserver : public Observer {
    KW_CLASS(DlgObserver, Observer)
public:
    DlgObserver() = default;
    explicit DlgObserver(DlgBase* owner) : m_owner(owner) {}

    ExecReturn changedNotify(const Notification& notification) override
    {
        DlgBase* owner = m_owner;
        return owner ? owner->dialogChanged(notification) : ExecReturn::Ignored;
    }

    /// The observer can outlive its dialog in an attribute's list for a moment.
    void detach() { m_owner = nullptr; }

private:
    std::atomic<DlgBase*> m_owner = nullptr;
};

DlgBase::DlgBase() : m_observer(make<DlgObserver>(this)) {}

DlgBase::~DlgBase()
{
    // Detaching comes first, so a notification that arrives while observing is being stopped is
    // ignored and does not start a call into a dialog under destruction.
    m_observer->detach();
    m_observer->stopObserving();
    leaveDlgList();
}

SmartPtr<Object> DlgBase::getObject() const
{
    return m_object;
}

void DlgBase::bindObject(SmartPtr<Object> object)
{
    m_object = std::move(object);
}

Observer* DlgBase::getObserver() const
{
    return m_observer.get();
}

std::vector<SmartPtr<DlgBase>> DlgBase::getDlgList()
{
    auto& list = dlgList();
    std::scoped_lock lock(list.mutex);
    // The copy holds references, so callers can walk it without the mutex while dialogs enter and
    // leave.
    return {list.dialogs.begin(), list.dialogs.end()};
}

void DlgBase::enterDlgList()
{
    auto& list = dlgList();
    std::scoped_lock lock(list.mutex);
    // Entering twice keeps one entry. Leaving without having entered does nothing, which the
    // destructor relies on.
    if (std::ranges::find(list.dialogs, this) == list.dialogs.end())
        list.dialogs.push_back(this);
}

void DlgBase::leaveDlgList()
{
    auto& list = dlgList();
    std::scoped_lock lock(list.mutex);
    std::erase(list.dialogs, this);
}

SmartPtr<DlgBase> DlgBase::create(std::string_view className)
{
    if (DlgBaseBlock::isBlocked())
        return nullptr;
    const YxClass* type = YxClass::find(className);
    // The check makes the cast below valid; a known class that is no dialog ends in the same
    // warning as an unknown name.
    if (type && type->isDerivedFrom(Class()))
        return static_cast<DlgBase*>(type->create());
    log(LogLevel::Warning, String("No dialog of class ") + className + " is loaded.");
    return nullptr;
}

void SyncMessageBoxUserInform(const String& text)
{
    theApp()->informUser(text);
}

bool SyncMessageBoxUserDecide(const String& question)
{
    // While dialogs are blocked the answer is no, without asking, so false must be the choice that
    // needs no consent.
    return !DlgBaseBlock::isBlocked() && theApp()->askUser(question);
}

} // namespace Yx
