#include "ui/Post.h"

#include <QObject>

#include <mutex>

namespace Yx {
namespace {

/// Qt hands a posted call over through atomics of its own, which the thread checker cannot see, so a lock shows it the
/// same order: the call is posted while the lock is held, and the event loop takes the lock before the call runs or
/// goes. The lock is recursive: the copies that are moved from go on the posting thread while it holds the lock.
std::recursive_mutex& handOver()
{
    static std::recursive_mutex lock;
    return lock;
}

class PostedCall {
public:
    explicit PostedCall(std::function<void()> function) : m_function(std::move(function)) {}
    PostedCall(PostedCall&&) = default;
    ~PostedCall() { takeUp(); }

    void operator()()
    {
        takeUp();
        m_function();
    }

private:
    static void takeUp() { const std::scoped_lock lock(handOver()); }

    std::function<void()> m_function;
};

} // namespace

void post(QObject* receiver, std::function<void()> function)
{
    const std::scoped_lock lock(handOver());
    QMetaObject::invokeMethod(receiver, PostedCall(std::move(function)), Qt::QueuedConnection);
}

} // namespace Yx
