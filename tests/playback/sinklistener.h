#pragma once
// Listening to the test PulseAudio daemon's null sink: what the tests that tune real streams
// (the tuner's and the main window's) hear, and whether a tone has reached it.

#include <QElapsedTimer>
#include <QTest>
#include <QtDebug>

#include <cmath>
#include <vector>

#include "fixtures/pulseserver.h"
#include "fixtures/sinkrecorder.h"
#include "fixtures/toneanalysis.h"

namespace sinklistening {

// A second of sink audio is plenty for the tone measures.
inline constexpr int kMeasureMs = 1000;
// An audible tone: the test sources play at about -21 dBFS RMS, well above this at half
// volume too.
inline constexpr double kHeardDb = -45.0;

inline bool near(double value, double expected, double tolerance) {
    return std::abs(value - expected) <= tolerance;
}

class SinkListener {
public:
    explicit SinkListener(const fixtures::PulseServer& pulse) : m_pulse(pulse) {}

    // `ms` of what the sink plays, interleaved stereo; empty when the recorder cannot start.
    std::vector<float> record(int ms) const {
        fixtures::SinkRecorder recorder;
        if (!recorder.start(m_pulse)) {
            qWarning() << "sink recorder:" << recorder.lastError();
            return {};
        }
        QTest::qWait(ms);
        return recorder.stop();
    }

    // Records a second at a time until `hz` is the dominant tone and heard, for at most
    // `timeoutMs`.
    bool hearTone(double hz, int timeoutMs) const {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            const std::vector<float> heard = record(kMeasureMs);
            if (near(fixtures::dominantFrequency(heard, -1), hz, 5.0) &&
                fixtures::toneLevelDb(heard, -1, hz) > kHeardDb)
                return true;
        }
        return false;
    }

private:
    const fixtures::PulseServer& m_pulse;
};

}  // namespace sinklistening
