#include "gui/uithreadqueue.h"

#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <future>

namespace corvina::gui {

namespace {

// How often a worker waiting for an answer checks whether the queue is
// still there to give one.
constexpr auto kAnswerPoll = std::chrono::milliseconds(50);
// Longest time one turn of the event loop spends on queued changes.
constexpr auto kDrainSlice = std::chrono::milliseconds(8);

} // namespace

UiThreadQueue::UiThreadQueue(QObject& context) : m_context(context) {}

void UiThreadQueue::post(std::function<void()> change)
{
    if (m_detached->load())
        return;
    std::lock_guard lock(m_mutex);
    m_changes.push_back(std::move(change));
    if (!m_drainPosted) {
        m_drainPosted = true;
        QMetaObject::invokeMethod(
            &m_context, [this] { drain(); }, Qt::QueuedConnection);
    }
}

void UiThreadQueue::drain()
{
    const auto deadline = std::chrono::steady_clock::now() + kDrainSlice;
    for (;;) {
        std::function<void()> change;
        {
            std::lock_guard lock(m_mutex);
            if (m_changes.empty()) {
                m_drainPosted = false;
                return;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                // The rest in a later turn of the event loop.
                QMetaObject::invokeMethod(
                    &m_context, [this] { drain(); }, Qt::QueuedConnection);
                return;
            }
            change = std::move(m_changes.front());
            m_changes.pop_front();
        }
        if (!m_detached->load())
            change();
    }
}

int UiThreadQueue::ask(std::function<int()> question, int fallback)
{
    if (m_detached->load())
        return fallback;
    if (QThread::currentThread() == m_context.thread())
        return question();
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    const std::shared_ptr<const std::atomic<bool>> detached = m_detached;
    QMetaObject::invokeMethod(
        &m_context,
        [detached, answer, fallback, question = std::move(question)] {
            answer->set_value(detached->load() ? fallback : question());
        },
        Qt::QueuedConnection);
    while (result.wait_for(kAnswerPoll) != std::future_status::ready) {
        if (detached->load())
            return fallback;
    }
    try {
        return result.get();
    } catch (const std::future_error&) {
        return fallback; // the context was destroyed with the question still queued
    }
}

} // namespace corvina::gui
