/*
 * Runs the poll on its own thread whenever it is woken or the delay the last poll returned runs
 * out, with m_mutex released while the poll runs.
 */
#include "audio/dispatcher.h"

namespace audio {

Dispatcher::Dispatcher(Poll poll) : m_poll(std::move(poll)), m_thread([this] { run(); }) {}

Dispatcher::~Dispatcher() { stop(); }

void Dispatcher::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) m_thread.join();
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
        auto ready = [this] { return m_quit || m_woken; };
        if (next)
            m_cv.wait_for(lock, *next, ready);
        else
            m_cv.wait(lock, ready);
        if (m_quit) return;
        // Cleared before the poll, so a wake that arrives while the poll runs leads to one more
        // poll instead of being lost.
        m_woken = false;
        lock.unlock();
        next = m_poll();
        lock.lock();
    }
}

}  // namespace audio
