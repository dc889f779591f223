#pragma once
// Whether a tone is being heard at the sink, judged on a thread of its own every quarter of a
// second from the last second recorded, so that tests which measure the GUI thread's loop do
// not load it with the analysis.

#include <atomic>
#include <cmath>

#include "fixtures/sinkrecorder.h"
#include "fixtures/toneanalysis.h"
#include "tests/app/periodicthread.h"

namespace probes {

class ToneWatch {
public:
    // An audible tone: the test sources play at about -21 dBFS RMS, well above this.
    static constexpr double kHeardDb = -45.0;

    ToneWatch(const fixtures::SinkRecorder& recorder, double hz)
        : m_thread(std::chrono::milliseconds(250), [this, &recorder, hz] {
              const std::vector<float> heard = recorder.recent(1000);
              m_heard = std::abs(fixtures::dominantFrequency(heard, -1) - hz) < 5.0
                        && fixtures::toneLevelDb(heard, -1, hz) > kHeardDb;
          }) {}

    // The tone as of the last look (at most a quarter of a second old).
    bool heard() const { return m_heard.load(); }

private:
    std::atomic<bool> m_heard{false};
    PeriodicThread m_thread;  // last: starts once the fields above exist
};

}  // namespace probes
