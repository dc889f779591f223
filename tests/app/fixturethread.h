#pragma once
// Runs the blocking calls of test fixtures on a thread of their own (Icecast takes seconds to
// stop and to start again), so the program under test keeps serving its GUI thread's loop
// meanwhile. The fixtures' objects are made, used and destroyed by calls on that thread: their
// processes belong to the thread that made them.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "tests/app/loopprobe.h"

namespace probes {

class FixtureThread {
public:
    FixtureThread()
        : m_thread([this] {
              std::unique_lock lock(m_mutex);
              for (;;) {
                  m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
                  if (m_tasks.empty())
                      return;
                  std::function<void()> task = std::move(m_tasks.front());
                  m_tasks.pop_front();
                  lock.unlock();
                  task();
                  lock.lock();
              }
          }) {}
    // Runs what is queued, then ends.
    ~FixtureThread() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    FixtureThread(const FixtureThread&) = delete;
    FixtureThread& operator=(const FixtureThread&) = delete;

    // Runs `f` there and keeps the caller's event loop running until it returns (the
    // fixtures bound their own calls).
    template <typename F>
    std::invoke_result_t<F> call(F f) {
        using Result = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(f));
        std::future<Result> result = task->get_future();
        {
            std::lock_guard lock(m_mutex);
            m_tasks.emplace_back([task] { (*task)(); });
        }
        m_wake.notify_all();
        while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            runUntil([&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 1000);
        return result.get();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;  // under m_mutex
    bool m_stop = false;                         // under m_mutex
    std::thread m_thread;                        // last: starts once the fields above exist
};

}  // namespace probes
