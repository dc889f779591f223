// Threads: see nulloutput.h (render thread under m_mutex).
#include "audio/output/nulloutput.h"

#include <chrono>

namespace audio::output {

namespace {
// 20 ms per round: fine enough for sync timing, few enough wake-ups.
constexpr std::size_t kChunkFrames = kRate / 50;
}  // namespace

NullOutput::NullOutput(RenderSource& source)
    : m_source(source), m_buffer(kChunkFrames * kChannels), m_thread([this] { run(); }) {}

NullOutput::~NullOutput() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void NullOutput::run() {
    using Clock = std::chrono::steady_clock;
    const auto chunk = std::chrono::microseconds(1'000'000LL * kChunkFrames / kRate);
    auto next = Clock::now();
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        m_source.render(m_buffer.data(), kChunkFrames, m_rendered);
        m_rendered += kChunkFrames;
        next += chunk;
        m_wake.wait_until(lock, next, [this] { return m_quit; });
    }
}

}  // namespace audio::output
