#include "audio/dispatcher.h"

namespace audio {

Dispatcher::Dispatcher(Poll poll) : m_poll(std::move(poll)), m_thread([this] { run(); }) {}

Dispatcher::~Dispatcher() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

void Dispatcher::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_cv.notify_all();
}

void Dispatcher::wake() {
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_cv.notify_all();
}

void Dispatcher::run() {
    std::optional<std::chrono::milliseconds> next;
    std::unique_lock lock(m_mutex);
    for (;;) {
        auto ready = [this] { return m_quit || m_woken || !m_jobs.empty(); };
        if (next)
            m_cv.wait_for(lock, *next, ready);
        else
            m_cv.wait(lock, ready);
        if (m_quit) return;
        m_woken = false;
        while (!m_jobs.empty()) {
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
        lock.unlock();
        next = m_poll();
        lock.lock();
    }
}

}  // namespace audio
