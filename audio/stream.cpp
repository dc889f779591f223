// Threads and locks: see stream.h (decoder thread, output thread, dispatcher).
#include "audio/stream.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <thread>

#include "audio/decode/open.h"
#include "audio/log.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

extern "C" {
#include <libavutil/error.h>
}

namespace audio {

namespace {

constexpr std::size_t kScratchFrames = 4096;
// Format detection (FFmpeg formats) reads at most this much of a network stream: enough for
// every codec we play, small enough to start at once. Opening also decodes on this far
// through whatever has already arrived.
constexpr int kProbeBytes = 16 * 1024;
// Time allowed for the first bytes of a format that the server announced but never sends.
constexpr auto kProbeTimeout = std::chrono::seconds(5);
// How long opening waits for the server's first metadata slot when it lies within the
// probe and the bytes before it are slow to come: long enough for a busy machine's network
// thread to catch up with a burst, short enough not to hold back a station that sends none.
constexpr auto kFirstSlotWait = std::chrono::milliseconds(500);
// Each wait for network data; the decoder checks for a stop request between waits.
constexpr auto kReadSlice = std::chrono::milliseconds(100);
constexpr auto kPreBufferPoll = std::chrono::milliseconds(20);
// Minimum playback buffer: the output takes up to ~150 ms at a time.
constexpr int kMinBufferMs = 250;
// Joining a stream mid-way, the first MP3 frames whose bit reservoir lies before the join
// decode to exact zeros (two frames, 52 ms, with Icecast): they are dropped so the sound
// starts at once. Bounded, so a stream that begins in real silence loses little of it.
constexpr std::size_t kMaxLeadingZeroFrames = 4 * 1152;

void flushDenormalsToZero() {
#if defined(__SSE__)
    // Filter tails decay into denormals, which are slow on x86.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

// The audio bytes between metadata slots that a server announces; 0 when it sends none or
// announces nonsense.
std::int64_t metaInterval(const std::string& header) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(header.data(), header.data() + header.size(), value);
    if (error != std::errc{} || end != header.data() + header.size() || value <= 0) return 0;
    return value;
}

}  // namespace

Stream::Stream(const Options& options, std::shared_ptr<output::Output> output, Hooks hooks)
    : m_options(options), m_output(std::move(output)), m_hooks(std::move(hooks)),
      m_ring(static_cast<std::size_t>(std::max(options.bufferMs, kMinBufferMs)) *
                 decode::kOutputRate / 1000,
             2),
      m_timeline(*m_output), m_effects(decode::kOutputRate), m_encoders(m_timeline, *m_output),
      m_scratch(kScratchFrames * 2) {}

Stream::~Stream() { shutdown(); }

std::shared_ptr<Stream> Stream::openUrl(const net::OpenParams& params, const Options& options,
                                        std::shared_ptr<output::Output> output, Hooks hooks,
                                        std::string* error) {
    std::shared_ptr<Stream> s(new Stream(options, std::move(output), std::move(hooks)));
    net::OpenParams withMetadata = params;
    // The network thread ends (close) before the stream goes, so the raw pointer holds.
    withMetadata.metadataArrived = [raw = s.get()](const std::string& block) {
        raw->onMetadataArrived(block);
    };
    s->m_net = net::HttpStream::open(withMetadata, error);
    if (!s->m_net) return nullptr;
    s->m_openDeadline = std::chrono::steady_clock::now() + kProbeTimeout;
    Stream* raw = s.get();
    decode::ReaderOptions reader;
    reader.contentType = s->m_net->header("content-type");
    reader.probeBytes = kProbeBytes;
    s->m_metaInt = metaInterval(s->m_net->header("icy-metaint"));
    // Opening reads on through what the server sent at once (its burst), so a title sent
    // there is known before playback starts.
    reader.readOn = [raw] { return raw->readOnWhileOpening(); };
    s->m_decoder = decode::openReader(
        [raw](std::uint8_t* dst, int size) { return raw->readNetwork(dst, size); }, reader, error);
    if (!s->m_decoder) {
        s->m_net->close();
        return nullptr;
    }
    s->m_openDeadline = {};
    s->m_leadingZerosLeft = kMaxLeadingZeroFrames;
    return s;
}

std::shared_ptr<Stream> Stream::openFile(const std::string& path, const Options& options,
                                         std::shared_ptr<output::Output> output, Hooks hooks,
                                         std::string* error) {
    std::shared_ptr<Stream> s(new Stream(options, std::move(output), std::move(hooks)));
    s->m_decoder = decode::openFile(path, error);
    if (!s->m_decoder) return nullptr;
    return s;
}

bool Stream::readOnWhileOpening() {
    if (m_netBytes >= kProbeBytes) return false;
    if (m_net->buffered() > 0) return true;
    // The server's first metadata slot lies just ahead: its title is worth a short wait, or
    // the window and a recording started meanwhile would begin untitled whenever this thread
    // outran the network thread through the burst.
    if (m_metaInt <= 0 || m_netBytes > m_metaInt) return false;
    if (m_firstSlotWaitEnd == std::chrono::steady_clock::time_point{})
        m_firstSlotWaitEnd = std::chrono::steady_clock::now() + kFirstSlotWait;
    while (std::chrono::steady_clock::now() < m_firstSlotWaitEnd) {
        if (stopRequested() || m_net->connectionEnded()) return false;
        if (m_net->buffered() > 0) return true;
        std::this_thread::sleep_for(kPreBufferPoll);
    }
    return false;
}

int Stream::readNetwork(std::uint8_t* dst, int size) {
    for (;;) {
        if (stopRequested()) return AVERROR_EXIT;
        const net::ReadResult r = m_net->read(dst, static_cast<std::size_t>(size), kReadSlice);
        if (r.metadata && !r.metadata->empty()) onMetadata(m_netBytes, *r.metadata);
        if (r.bytes > 0) {
            m_netBytes += static_cast<std::int64_t>(r.bytes);
            return static_cast<int>(r.bytes);
        }
        if (r.ended) return AVERROR_EOF;
        if (m_openDeadline != std::chrono::steady_clock::time_point{} &&
            std::chrono::steady_clock::now() > m_openDeadline)
            return AVERROR(ETIMEDOUT);
    }
}

namespace {

// A block is padded with zero bytes to its slot size: they are no part of the text.
std::string withoutPadding(std::string text) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

}  // namespace

void Stream::onMetadataArrived(std::string text) {
    text = withoutPadding(std::move(text));
    if (text.empty()) return;
    if (m_timeline.offerFirstBlock(text) && m_hooks.markerAdded) m_hooks.markerAdded();
}

void Stream::onMetadata(std::int64_t position, std::string text) {
    text = withoutPadding(std::move(text));
    if (text.empty()) return;
    // Servers repeat the current block; only a different one is news.
    if (text == m_lastBlock) return;
    const bool first = m_lastBlock.empty();
    m_lastBlock = text;
    if (first && m_timeline.isOpeningBlock(text)) return;  // applied when it arrived
    m_metaPending.emplace_back(position, std::move(text));
}

void Stream::placeMarkers(std::int64_t packetPos, std::uint64_t firstFrame) {
    bool added = false;
    while (!m_metaPending.empty() && (packetPos < 0 || m_metaPending.front().first <= packetPos)) {
        m_timeline.addMarker(firstFrame, std::move(m_metaPending.front().second));
        m_metaPending.pop_front();
        added = true;
    }
    if (added && m_hooks.markerAdded) m_hooks.markerAdded();
}

void Stream::startDecoding() {
    m_stop.store(false);
    m_thread = std::thread([this] { decodeLoop(); });
}

void Stream::stopDecoder() {
    {
        std::lock_guard lock(m_decodeMutex);
        m_stop.store(true);
    }
    m_decodeWake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void Stream::shutdown() {
    if (m_net) m_net->close();
    stopDecoder();
}

bool Stream::dead() const {
    if (m_decodeFailed.load()) return true;
    return m_net ? m_net->connectionEnded() : false;
}

void Stream::waitPreBuffer() {
    if (!m_net || m_options.preBufferPercent <= 0) return;
    const std::size_t want = m_net->capacity() * static_cast<std::size_t>(
                                                     std::min(m_options.preBufferPercent, 100)) / 100;
    std::unique_lock lock(m_decodeMutex);
    while (!stopRequested() && m_net->buffered() < want && !m_net->connectionEnded())
        m_decodeWake.wait_for(lock, kPreBufferPoll);
}

void Stream::decodeLoop() {
    flushDenormalsToZero();
    waitPreBuffer();
    // When the buffer is full, look again after a third of it has played: two thirds are
    // still there to cover the decoding that follows.
    const auto fullWait = std::chrono::milliseconds(
        std::clamp(std::max(m_options.bufferMs, kMinBufferMs) / 3, 10, 200));
    std::vector<float> pcm;
    std::size_t written = 0;  // frames of pcm already in the ring
    bool ended = false;
    while (!stopRequested()) {
        const std::size_t frames = pcm.size() / 2;
        if (written < frames) {
            written += m_ring.write(pcm.data() + written * 2, frames - written);
            if (written < frames) {
                std::unique_lock lock(m_decodeMutex);
                m_decodeWake.wait_for(lock, fullWait, [this] { return stopRequested(); });
                continue;
            }
        }
        if (ended) break;
        pcm.clear();
        written = 0;
        std::int64_t packetPos = -1;
        const decode::Decoder::Status status = m_decoder->decode(pcm, &packetPos);
        if (status == decode::Decoder::Status::Error) {
            log::write(log::Level::Warning, "stream data cannot be decoded");
            m_decodeFailed.store(true);
            break;
        }
        placeMarkers(packetPos, m_framesProduced);
        if (m_leadingZerosLeft > 0) dropLeadingZeros(pcm);
        const std::size_t got = pcm.size() / 2;
        if (got > 0) {
            m_effects.process(pcm.data(), got);
            m_framesProduced += got;
        }
        if (status == decode::Decoder::Status::End) ended = true;
    }
    if (ended || stopRequested()) m_decodeEnded.store(true);
    if (m_decodeFailed.load()) m_decodeEnded.store(true);
}

void Stream::awaitFirstAudio(std::size_t frames, std::chrono::milliseconds limit) const {
    frames = std::min(frames, m_ring.capacity());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_ring.read() == 0 && m_ring.readable() < frames && !m_decodeEnded.load() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Stream::dropLeadingZeros(std::vector<float>& pcm) {
    const std::size_t frames = pcm.size() / 2;
    std::size_t zeros = 0;
    while (zeros < frames && zeros < m_leadingZerosLeft && pcm[2 * zeros] == 0.f &&
           pcm[2 * zeros + 1] == 0.f)
        ++zeros;
    pcm.erase(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(zeros * 2));
    // The first sound (or the limit) ends the dropping.
    m_leadingZerosLeft = zeros < frames ? 0 : m_leadingZerosLeft - zeros;
}

bool Stream::rewind() {
    if (m_net) return false;
    {
        output::OutputLock lock(*m_output);
        m_play.playing = false;
        m_play.paused = false;
    }
    stopDecoder();
    if (!m_decoder->rewind()) return false;
    // The output does not touch a stream that is not playing, so both ring sides are idle.
    m_ring.reset();
    m_effects.reset();
    m_framesProduced = 0;
    m_timeline.restart();
    m_decodeEnded.store(false);
    m_decodeFailed.store(false);
    startDecoding();
    return true;
}

std::optional<std::chrono::milliseconds> Stream::dispatchSyncs() {
    std::uint64_t heard;
    bool playing;
    {
        output::OutputLock lock(*m_output);
        heard = m_timeline.heardFrame(m_output->heardFrames());
        playing = m_play.playing;
    }
    return m_timeline.dispatch(handle(), heard, playing);
}

Activity Stream::activity() {
    output::OutputLock lock(*m_output);
    if (!m_play.playing) return m_play.paused ? Activity::Paused : Activity::Stopped;
    if (bufferedFrames() > 0) return Activity::Playing;
    if (drained() || dead()) return Activity::Stopped;
    // Waiting for its first audio is starting, not stalling.
    return m_timeline.takenFrames() > 0 ? Activity::Stalled : Activity::Playing;
}

void Stream::stop() {
    output::OutputLock lock(*m_output);
    m_play.playing = false;
    m_play.paused = false;
}

std::size_t Stream::render(float* out, std::size_t frames, std::uint64_t position) {
    const float volume = m_play.volume.load(std::memory_order_relaxed);
    const float pan = m_play.pan.load(std::memory_order_relaxed);
    const float targetL = volume * (pan > 0.f ? 1.f - pan : 1.f);
    const float targetR = volume * (pan < 0.f ? 1.f + pan : 1.f);
    if (!m_gainsSet) {
        // The first audio starts at the volume set before it, with no glide from full.
        m_gainL = targetL;
        m_gainR = targetR;
        m_gainsSet = true;
    }
    std::size_t done = 0;
    while (done < frames) {
        const std::uint64_t streamFrame = m_ring.read();
        const std::size_t got =
            m_ring.read(m_scratch.data(), std::min(frames - done, kScratchFrames));
        if (got == 0) break;
        // What is heard, before volume and pan: the timeline (spectrum, cuts) and encoders.
        m_timeline.took(position + done, streamFrame, m_scratch.data(), got);
        m_encoders.feed(m_scratch.data(), got);
        // Volume and pan glide over the piece, so a change does not click.
        const float stepL = (targetL - m_gainL) / static_cast<float>(got);
        const float stepR = (targetR - m_gainR) / static_cast<float>(got);
        float* dst = out + done * 2;
        for (std::size_t i = 0; i < got; ++i) {
            m_gainL += stepL;
            m_gainR += stepR;
            dst[2 * i] += m_scratch[2 * i] * m_gainL;
            dst[2 * i + 1] += m_scratch[2 * i + 1] * m_gainR;
        }
        m_gainL = targetL;
        m_gainR = targetR;
        done += got;
    }
    return done;
}

}  // namespace audio
