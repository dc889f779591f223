// Threads: see pulseoutput.h (main loop thread runs callbacks under the main loop lock).
#include "audio/output/pulseoutput.h"

#include <pulse/pulseaudio.h>

#include "audio/log.h"

namespace audio::output {

namespace {

constexpr std::size_t kFrameBytes = sizeof(float) * kChannels;
// Audio queued at the server: long enough that a busy machine does not underrun, short
// enough for volume changes to follow quickly, and few wake-ups (one per ~80 ms).
constexpr std::uint32_t kTargetMs = 200;
constexpr std::uint32_t kRequestMs = 80;

std::uint32_t msToBytes(std::uint32_t ms) {
    return static_cast<std::uint32_t>(kRate * ms / 1000 * kFrameBytes);
}

}  // namespace

PulseOutput::PulseOutput(RenderSource& source) : m_source(source) {}

std::unique_ptr<PulseOutput> PulseOutput::open(RenderSource& source, const std::string& sink,
                                               std::string* error) {
    std::unique_ptr<PulseOutput> output(new PulseOutput(source));
    if (!output->connect(sink, error)) return nullptr;
    return output;
}

PulseOutput::~PulseOutput() { close(); }

void PulseOutput::lock() { pa_threaded_mainloop_lock(m_loop); }
void PulseOutput::unlock() { pa_threaded_mainloop_unlock(m_loop); }

void PulseOutput::onContextState(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->m_loop, 0);
}

void PulseOutput::onStreamState(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->m_loop, 0);
}

void PulseOutput::onWrite(pa_stream* stream, std::size_t bytes, void* user) {
    auto* self = static_cast<PulseOutput*>(user);
    while (bytes >= kFrameBytes) {
        void* data = nullptr;
        std::size_t chunk = bytes;
        if (pa_stream_begin_write(stream, &data, &chunk) < 0 || !data) return;
        chunk -= chunk % kFrameBytes;
        if (chunk == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        const std::size_t frames = chunk / kFrameBytes;
        self->m_source.render(static_cast<float*>(data), frames, self->m_rendered);
        self->m_rendered += frames;
        if (pa_stream_write(stream, data, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
        bytes -= chunk;
    }
}

bool PulseOutput::connect(const std::string& sink, std::string* error) {
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) return false;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Zarlo radio");
    if (!m_context) return false;
    pa_context_set_state_callback(m_context, &PulseOutput::onContextState, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        *error = "no audio server";
        return false;
    }
    if (pa_threaded_mainloop_start(m_loop) < 0) return false;

    OutputLock guard(*this);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            *error = pa_strerror(pa_context_errno(m_context));
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }

    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kRate, kChannels};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    m_stream = pa_stream_new(m_context, "Zarlo radio", &format, &map);
    if (!m_stream) return false;
    pa_stream_set_state_callback(m_stream, &PulseOutput::onStreamState, this);
    pa_stream_set_write_callback(m_stream, &PulseOutput::onWrite, this);

    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = msToBytes(kTargetMs);
    // No pre-buffering at the server: playback starts with the first write (the server's
    // own pre-buffering waits for more than it asks for at times, and never starts). We
    // always write what is asked, so there are no underruns for it to guard against.
    attr.prebuf = 0;
    attr.minreq = msToBytes(kRequestMs);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // The stream runs from the start (silence until a channel plays), so the server has
    // set its output up for our latency before the first audio comes.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(m_stream, sink.empty() ? nullptr : sink.c_str(), &attr, flags,
                                   nullptr, nullptr) < 0) {
        *error = pa_strerror(pa_context_errno(m_context));
        return false;
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(state)) {
            *error = pa_strerror(pa_context_errno(m_context));
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
    return true;
}

void PulseOutput::close() {
    if (!m_loop) return;
    pa_threaded_mainloop_lock(m_loop);
    if (m_stream) {
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}

std::uint64_t PulseOutput::heardFrames() {
    pa_usec_t latency = 0;
    int negative = 0;
    std::uint64_t queued;
    if (m_stream && pa_stream_get_latency(m_stream, &latency, &negative) == 0)
        queued = negative ? 0 : latency * kRate / 1'000'000;
    else
        queued = kRate * kTargetMs / 1000;  // no timing yet: assume a full queue
    return m_rendered > queued ? m_rendered - queued : 0;
}

void PulseOutput::discardQueued() {
    if (!m_stream) return;
    if (pa_operation* op = pa_stream_flush(m_stream, nullptr, nullptr)) pa_operation_unref(op);
}

}  // namespace audio::output
