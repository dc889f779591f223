#pragma once
// Whether a tone is being heard at the sink, judged on a thread of its own every quarter of a
// second from the last second recorded, so that tests which measure the GUI thread's loop do
// not load it with the analysis.

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fixtures/sinkrecorder.h"
#include "fixtures/toneanalysis.h"

namespace probes {

class ToneWatch {
public:
    // An audible tone: the test sources play at about -21 dBFS RMS, well above this.
    static constexpr double kHeardDb = -45.0;

    ToneWatch(const fixtures::SinkRecorder& recorder, double hz)
        : m_thread([this, &recorder, hz] {
              std::unique_lock lock(m_mutex);
              while (!m_stop) {
                  lock.unlock();
                  const std::vector<float> heard = recorder.recent(1000);
                  m_heard = std::abs(fixtures::dominantFrequency(heard, -1) - hz) < 5.0
                            && fixtures::toneLevelDb(heard, -1, hz) > kHeardDb;
                  lock.lock();
                  m_wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_stop; });
              }
          }) {}
    ~ToneWatch() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    ToneWatch(const ToneWatch&) = delete;
    ToneWatch& operator=(const ToneWatch&) = delete;

    // The tone as of the last look (at most a quarter of a second old).
    bool heard() const { return m_heard.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;  // under m_mutex
    std::atomic<bool> m_heard{false};
    std::thread m_thread;  // last: starts once the fields above exist
};

}  // namespace probes
