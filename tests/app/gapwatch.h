#pragma once
// Gaps heard in a continuous tone: silences longer than 2 ms between the first sound and the
// last (shorter ones are the tone's own zero crossings). A thread of its own reads what the
// recorder added every half second, so hours of recording are judged as they come, in
// constant memory and without loading the GUI thread.

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "fixtures/sinkrecorder.h"
#include "tests/app/periodicthread.h"

namespace probes {

class GapWatch {
public:
    // Far above the silence of a stopped sink, below the tone's peaks at half volume.
    static constexpr float kSoundThreshold = 0.01f;
    static constexpr qint64 kMinGapFrames = 88;  // 2 ms

    struct Gap {
        double ms;
        std::chrono::steady_clock::time_point ended;  // when the sink played its end
    };

    explicit GapWatch(const fixtures::SinkRecorder& recorder)
        : m_startFrame(recorder.frames()),
          m_start(std::chrono::steady_clock::now()),
          m_thread(std::chrono::milliseconds(500), [this, &recorder] { readOn(recorder); }) {}

    int gaps() const { return m_gaps.load(); }
    double gapMs() const { return double(m_gapFrames.load()) / 44.1; }
    // The longest gap so far, in ms, and where it ended on the recording (s from its start).
    double longestMs() const { return double(m_longestFrames.load()) / 44.1; }
    double longestEndedAtS() const { return double(m_longestEnd.load()) / 44100; }
    bool heardSound() const { return m_heardSound.load(); }
    std::vector<Gap> gapList() const {
        std::lock_guard lock(m_listMutex);
        return m_list;
    }

private:
    void readOn(const fixtures::SinkRecorder& recorder) {
        constexpr qint64 kChunk = 44100;
        for (qint64 end = recorder.frames(); m_read < end;) {
            const std::vector<float> samples = recorder.range(m_read, std::min(kChunk, end - m_read));
            if (samples.empty())
                return;
            for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
                const qint64 frame = m_read + qint64(i / 2);
                if (std::fabs(samples[i]) <= kSoundThreshold && std::fabs(samples[i + 1]) <= kSoundThreshold)
                    continue;
                if (m_lastSound && frame - *m_lastSound > kMinGapFrames) {
                    ++m_gaps;
                    m_gapFrames += frame - *m_lastSound;
                    noteGap(frame - *m_lastSound, frame);
                    if (frame - *m_lastSound > m_longestFrames) {
                        m_longestFrames = frame - *m_lastSound;
                        m_longestEnd = frame;
                    }
                }
                m_lastSound = frame;
                m_heardSound = true;
            }
            m_read += qint64(samples.size() / 2);
        }
    }

    // The null sink's clock is the machine's, so a frame's place in the recording says when it
    // was played, give or take the sink's latency.
    void noteGap(qint64 frames, qint64 endFrame) {
        const auto ended = m_start + std::chrono::microseconds((endFrame - m_startFrame) * 1'000'000 / 44100);
        std::lock_guard lock(m_listMutex);
        m_list.push_back({double(frames) / 44.1, ended});
    }

    const qint64 m_startFrame;
    const std::chrono::steady_clock::time_point m_start;
    mutable std::mutex m_listMutex;
    std::vector<Gap> m_list;            // under m_listMutex
    qint64 m_read = 0;                  // watch thread only
    std::optional<qint64> m_lastSound;  // watch thread only
    std::atomic<int> m_gaps{0};
    std::atomic<qint64> m_gapFrames{0};
    std::atomic<qint64> m_longestFrames{0};
    std::atomic<qint64> m_longestEnd{0};
    std::atomic<bool> m_heardSound{false};
    PeriodicThread m_thread;  // last: starts once the fields above exist
};

}  // namespace probes
