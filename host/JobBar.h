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

    bool isBusy() const { return m_worker.joinable(); }
    void start(Work work, Finish finish);
    void cancel() { m_worker.request_stop(); }

private:
    QLabel* m_task;
    QProgressBar* m_progress;
    std::jthread m_worker;
};

} // namespace Host
