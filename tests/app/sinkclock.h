#pragma once
// Places the frames a SinkRecorder records on the test's own clock: frame k was heard at
// origin + k / rate. Every look at the number of frames recorded so far bounds the origin
// from above (the recorder can only be late); the least bound seen is the closest. The
// clock looks every 50 ms while the event loop runs.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <limits>

#include "fixtures/sinkrecorder.h"

namespace probes {

class SinkClock : public QObject {
public:
    static constexpr double kRate = 44100.0;

    explicit SinkClock(const fixtures::SinkRecorder& recorder) : m_recorder(recorder) {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(50);
        look();
    }

    // Milliseconds on the test's clock, from this object's creation.
    double nowMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    double msOf(qint64 frame) const { return m_originMs + double(frame) / kRate * 1000; }
    qint64 frameAt(double ms) const { return std::max<qint64>(0, qint64((ms - m_originMs) / 1000 * kRate)); }

    void look() {
        const qint64 frames = m_recorder.frames();
        m_originMs = std::min(m_originMs, nowMs() - double(frames) / kRate * 1000);
    }

private:
    const fixtures::SinkRecorder& m_recorder;
    QElapsedTimer m_clock;
    QTimer m_timer;
    double m_originMs = std::numeric_limits<double>::max();
};

}  // namespace probes
