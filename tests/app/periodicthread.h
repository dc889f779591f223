#pragma once
// A thread that runs one job every so often until it is destroyed: the watchers of what the
// sink heard, which must keep their analysis off the GUI thread under test.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace probes {

class PeriodicThread {
public:
    PeriodicThread(std::chrono::milliseconds interval, std::function<void()> job)
        : m_thread([this, interval, job = std::move(job)] {
              std::unique_lock lock(m_mutex);
              while (!m_stop) {
                  lock.unlock();
                  job();
                  lock.lock();
                  m_wake.wait_for(lock, interval, [this] { return m_stop; });
              }
          }) {}
    ~PeriodicThread() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    PeriodicThread(const PeriodicThread&) = delete;
    PeriodicThread& operator=(const PeriodicThread&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;   // under m_mutex
    std::thread m_thread;  // last: starts once the fields above exist
};

}  // namespace probes
