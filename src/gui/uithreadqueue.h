#pragma once

// Carries work from any thread onto the UI thread, in the order it was
// posted, and lets a worker wait there for an answer.
//
// Posted changes are carried out in slices: at most a few milliseconds of
// them per turn of the event loop, so a worker that reports thousands of
// events never keeps the window from painting or taking input.
//
// A worker waiting for an answer never holds up the UI thread's end: once
// the queue is detached (the window is closing or gone), pending and later
// questions are answered at once with their fallback, so joining the
// workers cannot deadlock.

#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

namespace corvina::gui {

class UiThreadQueue final {
public:
    // context: an object of the UI thread that outlives every post; the
    // queue's turns are queued calls on it.
    explicit UiThreadQueue(QObject& context);
    UiThreadQueue(const UiThreadQueue&) = delete;
    UiThreadQueue& operator=(const UiThreadQueue&) = delete;

    // Queues change behind everything posted so far, even on the UI
    // thread, so a change made by a button operation never overtakes what a
    // worker reported before it. Dropped once detached. Any thread.
    void post(std::function<void()> change);
    // Runs question on the UI thread and returns its answer; from the UI
    // thread itself it runs at once (a blocking queued call to one's own
    // thread deadlocks). Once detached: fallback, without asking. Any thread.
    int ask(std::function<int()> question, int fallback);
    // The same for an answer of an enumeration (a message box's Answer).
    template <typename Question, typename Enum>
    requires std::is_enum_v<Enum> Enum ask(Question question, Enum fallback)
    {
        return static_cast<Enum>(
            ask([q = std::move(question)] { return static_cast<int>(q()); }, static_cast<int>(fallback)));
    }

    // From now on questions get their fallback and changes are dropped.
    void detach() { m_detached->store(true); }
    bool isDetached() const { return m_detached->load(); }

private:
    // Carries out queued changes for at most one time slice, then lets the
    // event loop run (paint, input, timers) and goes on in a later turn.
    void drain();

    QObject& m_context;
    // Shared with the workers waiting for an answer: one that wakes after
    // the queue is gone reads its own reference.
    std::shared_ptr<std::atomic<bool>> m_detached = std::make_shared<std::atomic<bool>>(false);
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_changes; // guarded by m_mutex
    bool m_drainPosted = false;                  // guarded by m_mutex
};

} // namespace corvina::gui
