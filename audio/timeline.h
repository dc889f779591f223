#pragma once
// What the listener of one stream hears, on one axis of stream frames (the stream's decoded
// frames, counted from 0): where the output placed the stream's pieces, so the frame being
// heard now is known; the last frames heard, for the spectrum and for encoders that start at
// the frame being heard; the metadata markers waiting to be heard and the syncs they fire;
// the tags; and where an encoder started or stopped now cuts.
//
// Threads and locks:
// - Output lock (the stream's output's): m_spans, m_spanCount, m_spanNext, m_history and
//   m_taken. The output thread writes them in took(); every reader holds the lock too.
// - m_lock: m_markers, m_openingBlock, m_firstArrived, m_tags and m_syncs. The decoder
//   thread adds markers, the network thread offers the stream's first block, the dispatcher
//   thread takes the due markers and fires their syncs, API threads add syncs and read the
//   tags. Never held with the output lock, nor while a sync runs.
// - m_firingLock: m_firing. While the dispatcher thread fires a marker's syncs, m_firing
//   holds that thread and the marker's frame: an encoder started or stopped from inside the
//   sync cuts exactly at the block (cutFrameLocked), however far the output has gone
//   meanwhile; other threads cut at the frame being heard. It is taken under the output lock
//   and its holders never allocate, so the output thread never waits behind an allocation.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine.h"
#include "audio/output/output.h"

namespace audio {

class HeardTimeline {
public:
    struct Marker {
        std::uint64_t frame;  // first frame of the stream that the block describes
        std::string text;
        bool atOnce = false;  // describes the stream from its start: due without waiting
    };

    // Kept frames: more than the output queues before it is heard (PulseAudio: 200 ms plus the
    // sink's latency) plus one spectrum window.
    static constexpr std::size_t kHistoryFrames = 32768;

    explicit HeardTimeline(output::Output& output);
    HeardTimeline(const HeardTimeline&) = delete;
    HeardTimeline& operator=(const HeardTimeline&) = delete;

    // ---- with the output lock held ------------------------------------------------------
    // Output thread: the output took `count` frames (interleaved stereo, as heard before volume
    // and pan) from stream frame `streamFrame` on, to be heard from `outputPosition` on.
    void took(std::uint64_t outputPosition, std::uint64_t streamFrame, const float* frames,
              std::size_t count);
    // Frames taken by the output so far.
    std::uint64_t takenFrames() const { return m_taken; }
    // The stream frame being heard when the output hears `outputPosition`.
    std::uint64_t heardFrame(std::uint64_t outputPosition) const;
    // Where an encoder started or stopped now begins or ends (see above).
    std::uint64_t cutFrameLocked() const;
    // The `count` frames that end at stream frame `end` (zeros for what is no longer kept).
    void heardAudio(std::uint64_t end, float* dst, std::size_t count) const;
    // Calls `take(frames, count)` for the audio from stream frame `from` up to what the output
    // took, oldest first, in pieces; frames no longer kept come as silence. Allocates nothing.
    template <typename Take>
    void replayFrom(std::uint64_t from, Take&& take) const;

    // ---- taking the output lock ----------------------------------------------------------
    // The last `count` frames heard.
    void latestHeard(float* dst, std::size_t count);
    // Back to the start of the stream (a file rewound): no piece placed, no marker waiting.
    void restart();

    // ---- markers, syncs and tags ---------------------------------------------------------
    // Decoder thread: a block that describes the audio from stream frame `frame` on.
    void addMarker(std::uint64_t frame, std::string text);
    // Network thread, as each block arrives: the stream's first block, when nothing has been
    // heard yet, describes the stream from its start and is due at once (true: added).
    bool offerFirstBlock(const std::string& text);
    // Decoder thread: whether `text` is the block that offerFirstBlock already applied.
    bool isOpeningBlock(const std::string& text) const;
    std::optional<std::uint64_t> nextMarkerFrame() const;
    void addSync(Handle sync, SyncProc proc, void* user);
    std::optional<std::string> tags() const;
    // Dispatcher thread: fires, in order, the syncs of every marker that is due when stream
    // frame `heard` is being heard, and returns how long until the next marker may be due
    // (nullopt: none waits).
    std::optional<std::chrono::milliseconds> dispatch(Handle channel, std::uint64_t heard,
                                                      bool playing);

private:
    struct Span {
        std::uint64_t output;  // output position of its first frame
        std::uint64_t stream;  // stream frame of its first frame
        std::uint64_t count;
    };
    struct Sync {
        Handle handle;
        SyncProc proc;
        void* user;
    };
    struct Firing {
        std::thread::id thread;
        std::uint64_t frame;
    };
    // Where the output placed the stream's last pieces: maps what is heard to stream frames.
    static constexpr std::size_t kSpans = 64;
    // Served for frames no longer kept.
    static constexpr std::size_t kSilenceFrames = 1024;
    static const std::array<float, kSilenceFrames * 2> kSilence;

    output::Output& m_output;

    // Output lock.
    std::array<Span, kSpans> m_spans{};
    std::size_t m_spanCount = 0;
    std::size_t m_spanNext = 0;
    std::vector<float> m_history;  // by stream frame modulo kHistoryFrames
    std::uint64_t m_taken = 0;

    // m_lock.
    mutable std::mutex m_lock;
    std::deque<Marker> m_markers;
    // The stream's first block, when it arrived before anything was heard; the network thread
    // sets it once (m_firstArrived).
    std::optional<std::string> m_openingBlock;
    bool m_firstArrived = false;
    std::optional<std::string> m_tags;
    std::vector<Sync> m_syncs;

    // m_firingLock.
    mutable std::mutex m_firingLock;
    std::optional<Firing> m_firing;
};

template <typename Take>
void HeardTimeline::replayFrom(std::uint64_t from, Take&& take) const {
    const std::uint64_t oldestKept = m_taken > kHistoryFrames ? m_taken - kHistoryFrames : 0;
    for (std::uint64_t frame = from; frame < std::min(oldestKept, m_taken);) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(oldestKept - frame, kSilenceFrames));
        take(kSilence.data(), n);
        frame += n;
    }
    for (std::uint64_t frame = std::max(from, oldestKept); frame < m_taken;) {
        const std::size_t at = static_cast<std::size_t>(frame % kHistoryFrames);
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(m_taken - frame, kHistoryFrames - at));
        take(m_history.data() + at * 2, n);
        frame += n;
    }
}

}  // namespace audio
