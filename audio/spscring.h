#pragma once
// A lock-free ring of interleaved sample frames between exactly one producer thread and one
// consumer thread. The counters only grow, so "frames written" and "frames read" double as
// positions in the stream. reset() is only allowed while neither side runs.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace audio {

template <typename Sample>
class SpscRing {
public:
    SpscRing(std::size_t frames, int channels)
        : m_channels(static_cast<std::size_t>(channels)), m_capacity(frames),
          m_data(frames * m_channels) {}

    std::size_t capacity() const { return m_capacity; }
    std::size_t readable() const {
        return static_cast<std::size_t>(m_written.load(std::memory_order_acquire) -
                                        m_read.load(std::memory_order_acquire));
    }
    std::size_t writable() const { return m_capacity - readable(); }
    std::uint64_t written() const { return m_written.load(std::memory_order_acquire); }
    std::uint64_t read() const { return m_read.load(std::memory_order_acquire); }

    // Producer: copies as many frames as fit and returns their number.
    std::size_t write(const Sample* src, std::size_t frames) {
        const std::uint64_t w = m_written.load(std::memory_order_relaxed);
        const std::uint64_t r = m_read.load(std::memory_order_acquire);
        const std::size_t n = std::min(frames, m_capacity - static_cast<std::size_t>(w - r));
        copy(w, n, [&](Sample* ringPart, std::size_t offset, std::size_t count) {
            std::memcpy(ringPart, src + offset * m_channels, count * m_channels * sizeof(Sample));
        });
        m_written.store(w + n, std::memory_order_release);
        return n;
    }

    // Consumer: copies up to `frames` frames and returns their number.
    std::size_t read(Sample* dst, std::size_t frames) {
        const std::uint64_t r = m_read.load(std::memory_order_relaxed);
        const std::uint64_t w = m_written.load(std::memory_order_acquire);
        const std::size_t n = std::min(frames, static_cast<std::size_t>(w - r));
        copy(r, n, [&](Sample* ringPart, std::size_t offset, std::size_t count) {
            std::memcpy(dst + offset * m_channels, ringPart, count * m_channels * sizeof(Sample));
        });
        m_read.store(r + n, std::memory_order_release);
        return n;
    }

    // Consumer: drops up to `frames` frames.
    std::size_t skip(std::size_t frames) {
        const std::uint64_t r = m_read.load(std::memory_order_relaxed);
        const std::uint64_t w = m_written.load(std::memory_order_acquire);
        const std::size_t n = std::min(frames, static_cast<std::size_t>(w - r));
        m_read.store(r + n, std::memory_order_release);
        return n;
    }

    void reset() {
        m_written.store(0, std::memory_order_relaxed);
        m_read.store(0, std::memory_order_relaxed);
    }

private:
    template <typename Fn>
    void copy(std::uint64_t position, std::size_t frames, Fn&& fn) {
        if (frames == 0) return;
        const std::size_t start = static_cast<std::size_t>(position % m_capacity);
        const std::size_t first = std::min(frames, m_capacity - start);
        fn(m_data.data() + start * m_channels, 0, first);
        if (first < frames) fn(m_data.data(), first, frames - first);
    }

    const std::size_t m_channels;
    const std::size_t m_capacity;
    std::vector<Sample> m_data;
    alignas(64) std::atomic<std::uint64_t> m_written{0};
    alignas(64) std::atomic<std::uint64_t> m_read{0};
};

}  // namespace audio
