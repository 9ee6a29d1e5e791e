/*
 * Runs a job on a worker thread and passes its progress and outcome to the widgets through `post`;
 * cancelling only raises a flag, which the work learns of from the answer to a report.
 */
#include "JobBar.h"

#include "QtGlue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace Host {

JobBar::JobBar() : m_task(new QLabel), m_progress(new QProgressBar)
{
    auto* cancelButton = new QPushButton("Cancel");
    connect(cancelButton, &QPushButton::clicked, this, &JobBar::cancel);
    m_progress->setFixedWidth(200);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins({});
    layout->addStretch();
    layout->addWidget(m_task);
    layout->addWidget(m_progress);
    layout->addWidget(cancelButton);
    hide();
}

void JobBar::start(Work work, Finish finish)
{
    m_task->clear();
    m_progress->reset();
    show();

    m_worker = std::jthread([this, work = std::move(work), finish = std::move(finish)]() mutable {
        std::exception_ptr failure;
        try {
            // Taken out of the closure, the work and its captures are destroyed here, before the
            // finish is posted.
            std::exchange(work, nullptr)(std::bind_front(&JobBar::report, this));
        } catch (...) {
            failure = std::current_exception();
        }
        post(this, [this, failure, finish = std::move(finish)] {
            // Joining ends the busy state and the flag is cleared next, so `finish` may start
            // another job.
            m_worker.join();
            m_cancelled = false;
            hide();
            finish(failure);
        });
    });
}

QString JobBar::task() const
{
    return m_task->text();
}

bool JobBar::report(const String& task, double fraction)
{
    post(this, [=, this] {
        m_task->setText(toQt(task));
        // Fractions are cut to whole percent: 0.256 shows as 25.
        m_progress->setValue(int(fraction * 100));
    });
    return !isCancelled();
}

} // namespace Host
