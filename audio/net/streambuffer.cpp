/*
 * Passes a stream's audio bytes and its metadata blocks from one producer thread to one consumer
 * in order, within fixed memory. Audio goes into a ring indexed by two ever-growing counters,
 * m_written and m_read, whose difference is the fill level. Each metadata block is queued as a
 * marker holding the value of m_written when it arrived. read hands out audio only up to the next
 * marker, then that marker's block alone. After finish the consumer drains what is left; after
 * close every wait returns and nothing more is delivered.
 */
#include "audio/net/streambuffer.h"

#include <algorithm>
#include <cstring>

namespace audio::net {

namespace {

// Below this a ring would wake both threads for every network packet.
constexpr std::size_t kMinCapacity = 4096;
// A server may send a metadata block after every audio byte; pending blocks are bounded
// too, so such a stream waits for its reader instead of filling memory with 4 KiB blocks.
constexpr std::size_t kMaxPendingMetadataBytes = 256 * 1024;

}  // namespace

// A requested capacity below the minimum is raised to it: 1000 becomes 4096.
StreamBuffer::StreamBuffer(std::size_t capacity) : m_ring(std::max(capacity, kMinCapacity)) {}

std::size_t StreamBuffer::metadataRoomLocked() const {
    // Returns zero, not a wrapped-around size, once the pending blocks reach the bound.
    return m_markerBytes >= kMaxPendingMetadataBytes ? 0 : kMaxPendingMetadataBytes - m_markerBytes;
}

// Copies what fits, then waits for the consumer to free room, until all bytes are in. A full ring
// never grows.
bool StreamBuffer::writeAudio(const std::uint8_t* data, std::size_t size) {
    std::unique_lock lock(m_mutex);
    while (size > 0) {
        if (usedLocked() == m_ring.size() && !m_closed) {
            m_producerWaiting = true;
            m_spaceFreed.wait(lock, [&] { return m_closed || usedLocked() < m_ring.size(); });
            m_producerWaiting = false;
        }
        // Close can end a write partway, after some of the bytes are already in the ring.
        if (m_closed) return false;
        const std::size_t free = m_ring.size() - usedLocked();
        std::size_t n = std::min(size, free);
        // At most two chunks because of the wrap: with a 4096-byte ring, m_written at 4000 and n =
        // 200, the copy is 96 bytes at 4000, then 104 at 0.
        while (n > 0) {
            const std::size_t at = static_cast<std::size_t>(m_written % m_ring.size());
            const std::size_t chunk = std::min(n, m_ring.size() - at);
            std::memcpy(m_ring.data() + at, data, chunk);
            m_written += chunk;
            data += chunk;
            size -= chunk;
            n -= chunk;
        }
        if (m_consumerWaiting) m_dataAdded.notify_one();
    }
    return true;
}

bool StreamBuffer::writeMetadata(std::string block) {
    std::unique_lock lock(m_mutex);
    // A block is let in over the bound when no other block is pending, so a single block larger
    // than the bound cannot wait forever.
    if (metadataRoomLocked() < block.size() && !m_markers.empty() && !m_closed) {
        m_producerWaiting = true;
        m_spaceFreed.wait(lock, [&] {
            return m_closed || m_markers.empty() || metadataRoomLocked() >= block.size();
        });
        m_producerWaiting = false;
    }
    if (m_closed) return false;
    m_markerBytes += block.size();
    // Blocks written with no audio between them share one position and come out in arrival order.
    m_markers.push_back({m_written, std::move(block)});
    if (m_consumerWaiting) m_dataAdded.notify_one();
    return true;
}

void StreamBuffer::finish() {
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_dataAdded.notify_all();
}

void StreamBuffer::close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_dataAdded.notify_all();
    m_spaceFreed.notify_all();
}

// Copies from m_read without consuming; the caller holds the lock and keeps size within the fill
// level.
void StreamBuffer::copyOut(std::uint8_t* dst, std::size_t size) const {
    std::uint64_t from = m_read;
    while (size > 0) {
        const std::size_t at = static_cast<std::size_t>(from % m_ring.size());
        const std::size_t chunk = std::min(size, m_ring.size() - at);
        std::memcpy(dst, m_ring.data() + at, chunk);
        dst += chunk;
        size -= chunk;
        from += chunk;
    }
}

ReadResult StreamBuffer::read(std::uint8_t* dst, std::size_t capacity,
                              std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    const auto ready = [&] {
        return m_closed || m_finished || usedLocked() > 0 || !m_markers.empty();
    };
    if (!ready() && wait.count() > 0) {
        m_consumerWaiting = true;
        m_dataAdded.wait_for(lock, wait, ready);
        m_consumerWaiting = false;
    }

    ReadResult result;
    // Close wins over any data still buffered.
    if (m_closed) {
        result.ended = true;
        return result;
    }
    // A block due at the read position is returned by itself, with no bytes.
    if (!m_markers.empty() && m_markers.front().position == m_read) {
        m_markerBytes -= m_markers.front().block.size();
        result.metadata = std::move(m_markers.front().block);
        m_markers.pop_front();
        if (m_producerWaiting) m_spaceFreed.notify_one();
        return result;
    }

    std::size_t n = std::min(capacity, usedLocked());
    // Audio stops at the next marker. With m_read 100, a marker at 160 and 500 bytes buffered, n =
    // 60.
    if (!m_markers.empty())
        n = std::min(n, static_cast<std::size_t>(m_markers.front().position - m_read));
    copyOut(dst, n);
    m_read += n;
    result.bytes = n;
    if (n > 0 && m_producerWaiting) m_spaceFreed.notify_one();
    result.ended = m_finished && usedLocked() == 0 && m_markers.empty();
    return result;
}

std::size_t StreamBuffer::peek(std::uint8_t* dst, std::size_t size,
                               std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    // Capped at the ring size, since more could never be buffered at once. Markers are not
    // considered here.
    const std::size_t want = std::min(size, m_ring.size());
    m_consumerWaiting = true;
    m_dataAdded.wait_until(lock, deadline,
                           [&] { return m_closed || m_finished || usedLocked() >= want; });
    m_consumerWaiting = false;
    if (m_closed) return 0;
    const std::size_t n = std::min(want, usedLocked());
    copyOut(dst, n);
    return n;
}

std::size_t StreamBuffer::buffered() const {
    std::lock_guard lock(m_mutex);
    return usedLocked();
}

bool StreamBuffer::finished() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
}

}  // namespace audio::net
