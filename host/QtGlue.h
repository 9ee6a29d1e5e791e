#pragma once

#include "base/String.h"

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>

namespace Host {

inline QString toQt(const Kw_1_1::String& text)
{
    return QString::fromWCharArray(text.view().data(), qsizetype(text.length()));
}

inline std::filesystem::path toPath(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

/// A call that `post` hands to the event loop. Qt hands it over through atomics of its own, which the thread checker
/// cannot see, so a lock shows it the same order: the call is posted while the lock is held, and the event loop takes
/// the lock before the call runs or goes. The lock is recursive: the copies that are moved from go on the posting
/// thread while it holds the lock.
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

    static std::recursive_mutex& handOver()
    {
        static std::recursive_mutex lock;
        return lock;
    }

private:
    static void takeUp() { const std::scoped_lock lock(handOver()); }

    std::function<void()> m_function;
};

/// Runs `function` from the event loop, unless `receiver` is gone by then. Any thread.
inline void post(QObject* receiver, std::function<void()> function)
{
    const std::scoped_lock lock(PostedCall::handOver());
    QMetaObject::invokeMethod(receiver, PostedCall(std::move(function)), Qt::QueuedConnection);
}

} // namespace Host
