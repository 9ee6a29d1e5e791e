#include "JobBar.h"

#include "QtText.h"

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
    layout->addWidget(m_task);
    layout->addWidget(m_progress);
    layout->addWidget(cancelButton);

    // The views keep their size when the bar comes and goes.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    hide();
}

void JobBar::start(Work work, Finish finish)
{
    m_task->clear();
    m_progress->reset();
    show();

    m_worker = std::jthread([this, work = std::move(work), finish = std::move(finish)](std::stop_token stop) mutable {
        const auto onMainThread = [this](auto function) {
            QMetaObject::invokeMethod(this, std::move(function), Qt::QueuedConnection);
        };
        const auto report = [&](const String& task, double fraction) {
            onMainThread([=, this] {
                m_task->setText(toQt(task));
                m_progress->setValue(int(fraction * 100));
            });
            return !stop.stop_requested();
        };

        std::exception_ptr failure;
        try {
            std::exchange(work, nullptr)(report);
        } catch (...) {
            failure = std::current_exception();
        }
        onMainThread([this, failure, finish = std::move(finish)] {
            m_worker.join();
            hide();
            finish(failure);
        });
    });
}

} // namespace Host
