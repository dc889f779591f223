#pragma once
// The engine thread that runs user callbacks (syncs), so neither the output thread nor a
// decoder thread ever calls user code. It runs a poll function that returns how long until it
// wants to run again (nullopt: until woken).
// Threads: any thread wakes it; the dispatcher thread runs the poll with no lock of its own
// held. m_mutex guards m_woken and m_quit. stop() ends the thread (any thread but its own);
// a wake after it does nothing.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace audio {

class Dispatcher {
public:
    using Poll = std::function<std::optional<std::chrono::milliseconds>()>;

    explicit Dispatcher(Poll poll);
    ~Dispatcher();

    void wake();
    void stop();

private:
    void run();

    Poll m_poll;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_woken = false;
    bool m_quit = false;
    std::thread m_thread;
};

}  // namespace audio
