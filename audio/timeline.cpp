// Threads and locks: see timeline.h (output lock for what was heard, m_lock for markers,
// m_firingLock for the sync being fired).
#include "audio/timeline.h"

#include <cstring>

namespace audio {

namespace {

// Marker polling: wake no sooner than this before a marker is due, and look at least this
// often while one waits (a stopped stream's marker, timing estimates that drift).
constexpr auto kMinMarkerWait = std::chrono::milliseconds(2);
constexpr auto kMaxMarkerWait = std::chrono::milliseconds(100);

}  // namespace

// All zeros; replayFrom serves it in pieces of at most kSilenceFrames for frames that are no
// longer kept.
const std::array<float, HeardTimeline::kSilenceFrames * 2> HeardTimeline::kSilence{};

// The history holds kHistoryFrames interleaved stereo frames, two floats each, and starts as
// silence.
HeardTimeline::HeardTimeline(output::Output& output)
    : m_output(output), m_history(kHistoryFrames * 2, 0.f) {}

// Each frame goes to the history slot of its stream frame modulo kHistoryFrames, overwriting the
// frame kHistoryFrames older. The piece is also recorded as a span in a ring of kSpans, and
// m_taken becomes the end of this piece.
void HeardTimeline::took(std::uint64_t outputPosition, std::uint64_t streamFrame,
                         const float* frames, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // For example, streamFrame 32760 with i 10 is frame 32770, which lands in slot 2.
        const std::size_t h = static_cast<std::size_t>((streamFrame + i) % kHistoryFrames);
        m_history[2 * h] = frames[2 * i];
        m_history[2 * h + 1] = frames[2 * i + 1];
    }
    m_spans[m_spanNext] = {outputPosition, streamFrame, count};
    m_spanNext = (m_spanNext + 1) % kSpans;
    // The count stops at kSpans; from then on m_spanNext indexes the oldest span, which the next
    // piece overwrites.
    m_spanCount = std::min(m_spanCount + 1, kSpans);
    m_taken = streamFrame + count;
}

// Walks the spans newest first. With output 1000, stream 500 and count 256, position 1100 gives
// 600. Position 1300 is past that piece and gives 756, the frame just after it, so the heard frame
// holds while nothing new is placed.
std::uint64_t HeardTimeline::heardFrame(std::uint64_t outputPosition) const {
    for (std::size_t i = 0; i < m_spanCount; ++i) {
        const Span& s = m_spans[(m_spanNext + kSpans - 1 - i) % kSpans];
        if (outputPosition >= s.output + s.count) return s.stream + s.count;
        if (outputPosition >= s.output) return s.stream + (outputPosition - s.output);
    }
    // Older than every piece kept (or nothing played yet).
    return m_spanCount == 0 ? 0 : m_spans[(m_spanNext + kSpans - m_spanCount) % kSpans].stream;
}

std::uint64_t HeardTimeline::cutFrameLocked() const {
    {
        std::lock_guard lock(m_firingLock);
        // Only the thread that is firing a sync gets the marker's frame; every other thread falls
        // through to the frame being heard.
        if (m_firing && m_firing->thread == std::this_thread::get_id()) return m_firing->frame;
    }
    return heardFrame(m_output.heardFrames());
}

void HeardTimeline::heardAudio(std::uint64_t end, float* dst, std::size_t count) const {
    // Leading zeros cover frames before stream frame 0 and frames older than the history. With end
    // 500 and count 1024, start is 0, 524 zeros are written, then frames 0 to 499.
    end = std::min(end, m_taken);
    const std::uint64_t oldestKept = m_taken > kHistoryFrames ? m_taken - kHistoryFrames : 0;
    const std::uint64_t start = end > count ? end - count : 0;
    const std::uint64_t from = std::max(start, oldestKept);
    const std::size_t missing = static_cast<std::size_t>(
        std::min<std::uint64_t>(from - start + (count - (end - start)), count));
    std::fill(dst, dst + missing * 2, 0.f);
    std::size_t at = missing;
    // At most two copies are made, split where the history wraps at kHistoryFrames.
    for (std::uint64_t frame = from; frame < end;) {
        const std::size_t h = static_cast<std::size_t>(frame % kHistoryFrames);
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(end - frame, kHistoryFrames - h));
        std::memcpy(dst + at * 2, m_history.data() + h * 2, n * 2 * sizeof(float));
        at += n;
        frame += n;
    }
}

void HeardTimeline::latestHeard(float* dst, std::size_t count) {
    output::OutputLock lock(m_output);
    heardAudio(heardFrame(m_output.heardFrames()), dst, count);
}

// The two locks are taken one after the other, never together. m_firstArrived, m_openingBlock and
// m_tags are left as they are.
void HeardTimeline::restart() {
    {
        output::OutputLock lock(m_output);
        m_spanCount = 0;
        m_spanNext = 0;
        m_taken = 0;
    }
    std::lock_guard lock(m_lock);
    m_markers.clear();
}

void HeardTimeline::addMarker(std::uint64_t frame, std::string text) {
    std::lock_guard lock(m_lock);
    m_markers.push_back({frame, std::move(text)});
}

bool HeardTimeline::offerFirstBlock(const std::string& text) {
    {
        std::lock_guard lock(m_lock);
        // The flag is set before the heard check, so only the first block ever gets this chance,
        // even when it is then refused.
        if (m_firstArrived) return false;
        m_firstArrived = true;
    }
    // The first block, arriving before anything of the stream is heard, describes it from its
    // start, however far ahead of playback the reader is; later blocks (and this one when
    // playback has begun) mark the audio that follows them.
    {
        output::OutputLock lock(m_output);
        if (heardFrame(m_output.heardFrames()) != 0) return false;
    }
    std::lock_guard lock(m_lock);
    m_tags = text;
    m_openingBlock = text;
    // Put at the front with atOnce, so dispatch fires it before any other marker, even while heard
    // is 0.
    m_markers.push_front({0, text, true});
    return true;
}

bool HeardTimeline::isOpeningBlock(const std::string& text) const {
    std::lock_guard lock(m_lock);
    return m_openingBlock == text;
}

std::optional<std::uint64_t> HeardTimeline::nextMarkerFrame() const {
    std::lock_guard lock(m_lock);
    if (m_markers.empty()) return std::nullopt;
    return m_markers.front().frame;
}

void HeardTimeline::addSync(Handle sync, SyncProc proc, void* user) {
    std::lock_guard lock(m_lock);
    m_syncs.push_back({sync, std::move(proc), user});
}

std::optional<std::string> HeardTimeline::tags() const {
    std::lock_guard lock(m_lock);
    return m_tags;
}

std::optional<std::chrono::milliseconds> HeardTimeline::dispatch(Handle channel,
                                                                 std::uint64_t heard,
                                                                 bool playing) {
    // Due markers are moved out under m_lock and fired without it, so a sync may call addSync or
    // tags().
    std::vector<Marker> due;
    {
        std::lock_guard lock(m_lock);
        while (!m_markers.empty() &&
               (m_markers.front().atOnce || (m_markers.front().frame <= heard && heard > 0))) {
            due.push_back(std::move(m_markers.front()));
            m_markers.pop_front();
        }
    }
    for (Marker& marker : due) {
        std::vector<Sync> syncs;
        {
            std::lock_guard lock(m_lock);
            // The tags change before the syncs run, so a sync that reads tags() sees its own
            // block.
            m_tags = std::move(marker.text);
            syncs = m_syncs;
        }
        {
            std::lock_guard lock(m_firingLock);
            m_firing = Firing{std::this_thread::get_id(), marker.frame};
        }
        for (const Sync& s : syncs)
            if (s.proc) s.proc(s.handle, channel, 0, s.user);
        std::lock_guard lock(m_firingLock);
        m_firing.reset();
    }
    const auto pending = nextMarkerFrame();
    if (!pending) return std::nullopt;
    if (!playing) return kMaxMarkerWait;
    if (*pending <= heard) return kMinMarkerWait;
    // The distance in frames becomes milliseconds at output::kRate, then is clamped between 2 and
    // 100 ms.
    return std::clamp(std::chrono::milliseconds((*pending - heard) * 1000 / output::kRate),
                      kMinMarkerWait, kMaxMarkerWait);
}

}  // namespace audio
