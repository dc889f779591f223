#pragma once
// Pauses of the whole machine. This kind of machine is a virtual one, and its host stops every
// thread of it now and then (wakes 100 to 300 ms late every two minutes have been seen, idle
// or busy). The test's null sink then plays the lost time at once from what the player has
// queued at the server, and the rest of such a pause, lengthened by the time the player's
// output thread then waits for a core on a busy machine, is heard as a gap that no player
// could have avoided; a sound card would play on from its own buffer. A thread that asks to
// wake every 5 ms notes each wake that came much later; a gap is put down to a pause only
// when the gap was heard around the pause and was no longer than the pause itself.

#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/app/gapwatch.h"
#include "tests/app/periodicthread.h"

namespace probes {

class StallWatch {
public:
    using Clock = std::chrono::steady_clock;
    struct Stall {
        Clock::time_point start;
        Clock::time_point end;
        double ms() const { return std::chrono::duration<double, std::milli>(end - start).count(); }
    };

    StallWatch() : m_thread(kTick, [this] { check(); }) {}

    std::vector<Stall> stalls() const {
        std::lock_guard lock(m_mutex);
        return m_stalls;
    }

    // The pause that explains `gap`, if any.
    static std::optional<Stall> explaining(const GapWatch::Gap& gap, const std::vector<Stall>& stalls) {
        // The sink's latency and its catching up put the gap's end up to this far from the pause.
        constexpr auto kAround = std::chrono::milliseconds(1500);
        for (const Stall& stall : stalls) {
            if (stall.ms() >= gap.ms && gap.ended >= stall.start - kAround && gap.ended <= stall.end + kAround)
                return stall;
        }
        return std::nullopt;
    }

private:
    static constexpr std::chrono::milliseconds kTick{5};
    // Later than this is noted: far beyond a busy machine's scheduling delays.
    static constexpr std::chrono::milliseconds kLate{50};

    void check() {
        const Clock::time_point now = Clock::now();
        if (m_last && now - *m_last > kTick + kLate) {
            std::lock_guard lock(m_mutex);
            m_stalls.push_back({*m_last + kTick, now});
        }
        m_last = now;
    }

    mutable std::mutex m_mutex;
    std::vector<Stall> m_stalls;              // under m_mutex
    std::optional<Clock::time_point> m_last;  // watch thread only
    PeriodicThread m_thread;                  // last: starts once the fields above exist
};

}  // namespace probes
