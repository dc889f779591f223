#pragma once
// The bounded buffer between a stream's network thread (producer) and its reader (the
// decoder thread, consumer): a byte ring of fixed capacity plus the metadata blocks that sit
// at audio positions inside it.
//
// Threads: writeAudio, writeMetadata and finish are called by the network thread only;
// read and peek by the one consumer; close, buffered and the state queries by anyone.
// m_mutex guards every field below it. The producer waits on m_spaceFreed while the ring is
// full (backpressure: the ring never grows), the consumer on m_dataAdded; each side only
// notifies when the other is actually waiting, so a steady stream costs few wake-ups.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "audio/net/httpstream.h"

namespace audio::net {

class StreamBuffer {
public:
    explicit StreamBuffer(std::size_t capacity);

    // Producer side. Both wait for room and return false once the buffer is closed.
    bool writeAudio(const std::uint8_t* data, std::size_t size);
    bool writeMetadata(std::string block);
    // The connection is over: the consumer gets what is left, then `ended`.
    void finish();

    // Consumer side, with the semantics of HttpStream::read.
    ReadResult read(std::uint8_t* dst, std::size_t capacity, std::chrono::milliseconds wait);
    // Copies up to `size` audio bytes from the front without consuming them, waiting until
    // that many are there, the connection ended or `deadline` passed.
    std::size_t peek(std::uint8_t* dst, std::size_t size,
                     std::chrono::steady_clock::time_point deadline);

    // Wakes every waiter; afterwards writes fail and reads report `ended`. Idempotent.
    void close();

    std::size_t buffered() const;
    std::size_t capacity() const { return m_ring.size(); }
    bool finished() const;

private:
    struct Marker {
        std::uint64_t position;  // audio bytes written before the block
        std::string block;
    };

    std::size_t usedLocked() const { return static_cast<std::size_t>(m_written - m_read); }
    std::size_t metadataRoomLocked() const;
    void copyOut(std::uint8_t* dst, std::size_t size) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_dataAdded;
    std::condition_variable m_spaceFreed;
    std::vector<std::uint8_t> m_ring;
    std::uint64_t m_written = 0;  // audio bytes ever written
    std::uint64_t m_read = 0;     // audio bytes ever consumed
    std::deque<Marker> m_markers;
    std::size_t m_markerBytes = 0;
    bool m_finished = false;
    bool m_closed = false;
    bool m_consumerWaiting = false;
    bool m_producerWaiting = false;
};

}  // namespace audio::net
