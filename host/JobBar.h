#pragma once

#include "Document.h"

#include <QWidget>

#include <thread>

class QLabel;
class QProgressBar;

namespace Host {

/// Runs one long job at a time on a thread of its own, and shows its progress with a button to cancel it.
/// It is hidden while there is none.
class JobBar : public QWidget {
public:
    using Work = std::function<void(const Document::Progress&)>;
    /// Runs on the main thread afterwards, with what the work threw, if anything.
    using Finish = std::function<void(std::exception_ptr)>;

    JobBar();
    ~JobBar() override { cancel(); }

    bool isBusy() const { return m_worker.joinable(); }
    /// What the job said it does last; empty until it says anything.
    QString task() const;
    void start(Work work, Finish finish);
    void cancel() { m_cancelled = isBusy(); }

    /// These two on any thread. `report` answers whether the job may go on.
    bool report(const String& task, double fraction);
    bool isCancelled() const { return m_cancelled; }

private:
    QLabel* m_task;
    QProgressBar* m_progress;
    std::atomic<bool> m_cancelled = false;
    std::jthread m_worker;
};

} // namespace Host
