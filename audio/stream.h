#pragma once
// One stream of the engine: its source (network or file), its decoder thread and playback
// buffer, its heard timeline (markers, syncs, tags, history), effects and encoders, and the
// state the output needs to play it.
//
// Threads and locks:
// - The decoder thread (decodeLoop) owns the decoder and the metadata bookkeeping
//   (m_lastBlock, m_metaPending, m_netBytes, m_framesProduced, m_leadingZerosLeft); it is the
//   producer of m_ring. Before it starts, the creating thread plays that role while probing
//   the format.
// - The output thread is the consumer of m_ring and runs render(); `Playback`, m_scratch and
//   the gains are guarded by the output lock (the output thread holds it while rendering).
// - The network thread offers each metadata block to the timeline as it arrives
//   (onMetadataArrived). m_decodeMutex guards the decoder thread's stop flag and wakes it.
//   The timeline, the effect chain and the encoder tap say how they are guarded.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/decode/decoder.h"
#include "audio/dsp/effectchain.h"
#include "audio/encode/encodertap.h"
#include "audio/engine.h"
#include "audio/net/httpstream.h"
#include "audio/output/output.h"
#include "audio/spscring.h"
#include "audio/timeline.h"

namespace audio {

class Stream {
public:
    struct Hooks {
        std::function<void()> markerAdded;  // wakes the dispatcher
    };
    struct Options {
        int bufferMs = 500;
        int preBufferPercent = 0;
    };

    static std::shared_ptr<Stream> openUrl(const net::OpenParams& params, const Options& options,
                                           std::shared_ptr<output::Output> output, Hooks hooks,
                                           std::string* error);
    static std::shared_ptr<Stream> openFile(const std::string& path, const Options& options,
                                            std::shared_ptr<output::Output> output, Hooks hooks,
                                            std::string* error);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void setHandle(Handle handle) { m_handle.store(handle); }
    Handle handle() const { return m_handle.load(); }
    bool isNetwork() const { return m_net != nullptr; }

    void startDecoding();
    // Stops the network and the decoder thread; the stream plays no more.
    void shutdown();
    // True once the connection is over or the data cannot be decoded.
    bool dead() const;
    // Decoding has reached the end and the playback buffer is empty.
    bool drained() const { return m_decodeEnded.load() && m_ring.readable() == 0; }
    std::size_t bufferedFrames() const { return m_ring.readable(); }
    // Until the output first takes audio: waits at most `limit` for the playback buffer to
    // hold `frames` (or all there is), so a decoder thread that has only just started does
    // not leave the output's first request short, which would be heard as a gap.
    void awaitFirstAudio(std::size_t frames, std::chrono::milliseconds limit) const;
    // Files only: back to the start. Stops playback on the way (takes the output lock).
    bool rewind();

    HeardTimeline& timeline() { return m_timeline; }
    encode::EncoderTap& encoders() { return m_encoders; }
    dsp::EffectChain& effects() { return m_effects; }
    output::Output& output() { return *m_output; }

    // Dispatcher thread: fires the syncs of the markers heard by now (see HeardTimeline).
    std::optional<std::chrono::milliseconds> dispatchSyncs();

    // Everything below is guarded by the output lock.
    struct Playback {
        bool playing = false;
        bool paused = false;  // stopped by the engine's stop(), not the channel's
        std::atomic<float> volume{1.f};
        std::atomic<float> pan{0.f};
    };
    Playback& playback() { return m_play; }
    // Output thread: adds this stream's next frames to `out`; returns how many it gave.
    std::size_t render(float* out, std::size_t frames, std::uint64_t position);
    // Takes the output lock.
    Activity activity();
    void stop();

private:
    Stream(const Options& options, std::shared_ptr<output::Output> output, Hooks hooks);
    int readNetwork(std::uint8_t* dst, int size);
    // While opening, once some audio decodes: whether to read on before playback may start.
    bool readOnWhileOpening();
    void onMetadata(std::int64_t position, std::string text);
    void onMetadataArrived(std::string text);
    void placeMarkers(std::int64_t packetPos, std::uint64_t firstFrame);
    void decodeLoop();
    void dropLeadingZeros(std::vector<float>& pcm);
    void waitPreBuffer();
    void stopDecoder();
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }

    // Set when the stream is made, then read only. m_output keeps the stream's device (its
    // output and mix) alive while the stream lives.
    const Options m_options;
    const std::shared_ptr<output::Output> m_output;
    const Hooks m_hooks;
    std::unique_ptr<net::HttpStream> m_net;  // thread-safe itself; see httpstream.h

    std::atomic<Handle> m_handle{0};  // set once registered; read by the dispatcher

    // Decoder thread (the creating thread while it probes, before the decoder thread starts).
    std::unique_ptr<decode::Decoder> m_decoder;
    std::chrono::steady_clock::time_point m_openDeadline{};  // probing only
    std::int64_t m_netBytes = 0;
    std::int64_t m_metaInt = 0;  // the server's metadata interval; 0: none
    std::chrono::steady_clock::time_point m_firstSlotWaitEnd{};  // probing only
    std::string m_lastBlock;
    std::deque<std::pair<std::int64_t, std::string>> m_metaPending;
    std::uint64_t m_framesProduced = 0;
    std::size_t m_leadingZerosLeft = 0;

    // Each guarded by itself (see their headers); m_ring: decoder produces, output consumes.
    SpscRing<float> m_ring;
    HeardTimeline m_timeline;
    dsp::EffectChain m_effects;
    encode::EncoderTap m_encoders;

    // m_decodeMutex guards the stop request's hand-over and wakes the decoder thread.
    std::mutex m_decodeMutex;
    std::condition_variable m_decodeWake;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_decodeEnded{false};
    std::atomic<bool> m_decodeFailed{false};
    std::thread m_thread;

    // Output lock.
    Playback m_play;
    std::vector<float> m_scratch;
    float m_gainL = 1.f;
    float m_gainR = 1.f;
    bool m_gainsSet = false;
};

}  // namespace audio
