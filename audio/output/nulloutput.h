#pragma once
// The no-sound device: a thread of its own renders and discards audio at the pace of real
// time, so streams play, syncs fire and encoders run without an audio server.
// Threads: the render thread calls the source with m_mutex held; m_mutex also serves as the
// output lock for other threads.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/output/output.h"

namespace audio::output {

class NullOutput final : public Output {
public:
    explicit NullOutput(RenderSource& source);
    ~NullOutput() override;

    void lock() override { m_mutex.lock(); }
    void unlock() override { m_mutex.unlock(); }
    std::uint64_t renderedFrames() const override { return m_rendered; }
    std::uint64_t heardFrames() override { return m_rendered; }
    void discardQueued() override {}

private:
    void run();

    RenderSource& m_source;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;          // guarded by m_mutex
    std::uint64_t m_rendered = 0;  // guarded by m_mutex
    std::vector<float> m_buffer;   // render thread only
    std::thread m_thread;
};

}  // namespace audio::output
