// The engine's API over its parts.
//
// Threads and locks:
// - API calls come from any thread. m_apiMutex guards the handle table, the options, m_output
//   and the fx/sync/encoder ownership maps; it is never held while waiting for the network,
//   a decoder thread or user code.
// - The output lock (the current output's) guards m_mix, m_lastAudible and each stream's
//   Playback; the output thread holds it while it runs render().
// - Lock order: m_apiMutex, then the output lock, then a stream's own leaf locks.
// - The dispatcher thread fires syncs (pollMarkers): markers reached by what is heard, and
//   blocks that describe a stream from its start as soon as they arrive.

#include "audio/engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "audio/dispatcher.h"
#include "audio/dsp/spectrum.h"
#include "audio/encode/encoder.h"
#include "audio/handletable.h"
#include "audio/log.h"
#include "audio/output/nulloutput.h"
#include "audio/output/pulsedevices.h"
#include "audio/output/pulseoutput.h"
#include "audio/stream.h"

namespace audio {

namespace {

constexpr int kDefaultBufferMs = 500;
constexpr int kMaxBufferMs = 10000;
constexpr std::size_t kMaxProxyText = 4096;  // the caller's buffer is read up to its zero
constexpr char kDefaultUserAgent[] = "Zarlo-Radio/4.9";
// Marker polling: wake no sooner than this before a marker is due, and look at least this
// often while one waits (a stopped stream's marker, timing estimates that drift).
constexpr auto kMinMarkerWait = std::chrono::milliseconds(2);
constexpr auto kMaxMarkerWait = std::chrono::milliseconds(100);
// A stream's first play waits this long at most for its decoder to fill the output's first
// request (PulseAudio asks for its whole 200 ms queue at once); the opening burst of a
// server decodes in well under a millisecond.
constexpr std::size_t kFirstRequestFrames = decode::kOutputRate / 5;
constexpr auto kFirstAudioWait = std::chrono::milliseconds(100);
// Encoders keep this much of the newest audio unwritten until they are stopped: more than
// any output queues before it is heard (PulseAudio: 200 ms plus the sink's own latency), so a
// stop cuts at the frame being heard even though later frames were already handed over.
constexpr std::size_t kEncoderHoldBackFrames = decode::kOutputRate / 2;

// The stream and frame of the sync being fired on the dispatcher thread: an encoder started
// or stopped from the sync cuts exactly at the block's position.
thread_local const Stream* tl_syncStream = nullptr;
thread_local std::uint64_t tl_syncFrame = 0;

struct FxEntry {
    std::weak_ptr<Stream> stream;
    int band = 0;
};

struct EncoderEntry {
    std::weak_ptr<Stream> stream;
    std::shared_ptr<encode::Encoder> encoder;
};

class Engine final : public output::RenderSource {
public:
    Engine() {
        encode::joinFinishedEncoders();  // the reaper outlives the engine
        log::routeFfmpeg();
        m_dispatcher = std::make_unique<Dispatcher>([this] { return pollMarkers(); });
    }
    ~Engine() override {
        release();
        m_dispatcher.reset();
    }

    static Engine& instance() {
        static Engine engine;
        return engine;
    }

    // ---- output side -------------------------------------------------------------------
    void render(float* out, std::size_t frames, std::uint64_t position) override {
        std::memset(out, 0, frames * 2 * sizeof(float));
        for (const auto& stream : m_mix) {
            if (!stream->playback().playing) continue;
            const std::size_t given = stream->render(out, frames, position);
            if (given > 0) m_lastAudible = std::max(m_lastAudible, position + given);
        }
    }

    // ---- devices and lifetime ----------------------------------------------------------
    bool init(int device) {
        std::lock_guard api(m_apiMutex);
        if (m_output) return false;
        std::string error;
        if (device == kNoSoundDevice) {
            m_output = std::make_shared<output::NullOutput>(*this);
        } else if (device == kDefaultDevice || device > 0) {
            std::string sink;
            if (device > 0) {
                const auto sinks = output::listSinks();
                if (static_cast<std::size_t>(device) > sinks.size()) return false;
                sink = sinks[static_cast<std::size_t>(device) - 1].name;
            }
            m_output = output::PulseOutput::open(*this, sink, &error);
            if (!m_output) {
                log::write(log::Level::Warning, "audio output: %s", error.c_str());
                return false;
            }
        } else {
            return false;
        }
        m_lastAudible = 0;
        return true;
    }

    bool stopOutput() {
        std::shared_ptr<output::Output> out = currentOutput();
        if (!out) return false;
        output::OutputLock lock(*out);
        for (const auto& stream : m_mix) {
            auto& p = stream->playback();
            if (p.playing) {
                p.playing = false;
                p.paused = true;
            }
        }
        return true;
    }

    bool release() {
        std::vector<Handle> streams;
        {
            std::lock_guard api(m_apiMutex);
            if (!m_output) return false;
            streams = m_table.handles(HandleKind::Stream);
        }
        for (Handle h : streams) freeStream(h);
        std::shared_ptr<output::Output> out;
        {
            std::lock_guard api(m_apiMutex);
            out = std::move(m_output);
        }
        out.reset();
        return true;
    }

    // ---- options -----------------------------------------------------------------------
    bool setConfig(Option option, int value) {
        std::lock_guard api(m_apiMutex);
        switch (option) {
        case Option::PlaybackBuffer:
            if (value <= 0 || value > kMaxBufferMs) return false;
            m_bufferMs = value;
            return true;
        case Option::NetPreBuffer:
            if (value < 0 || value > 100) return false;
            m_preBuffer = value;
            return true;
        case Option::NetPlaylist:
            m_playlists = value != 0;
            return true;
        default:
            return false;
        }
    }

    bool setConfigPtr(Option option, const char* value) {
        std::lock_guard api(m_apiMutex);
        switch (option) {
        case Option::UserAgent:
            m_userAgent = value ? std::string(value) : std::string(kDefaultUserAgent);
            return true;
        case Option::Proxy:
            m_proxy = value;
            return true;
        default:
            return false;
        }
    }

    // ---- streams -----------------------------------------------------------------------
    Stream::Hooks hooks() {
        Stream::Hooks h;
        h.markerAdded = [this] { m_dispatcher->wake(); };
        return h;
    }

    Handle createUrl(std::string_view url) {
        net::OpenParams params;
        Stream::Options options;
        std::shared_ptr<output::Output> out;
        {
            std::lock_guard api(m_apiMutex);
            if (!m_output) return 0;
            out = m_output;
            params.url = std::string(url);
            params.userAgent = m_userAgent;
            if (m_proxy) params.proxy = std::string(m_proxy, strnlen(m_proxy, kMaxProxyText));
            params.processPlaylists = m_playlists;
            options.bufferMs = m_bufferMs;
            options.preBufferPercent = m_preBuffer;
        }
        std::string error;
        auto stream = Stream::openUrl(params, options, out, hooks(), &error);
        if (!stream) {
            log::write(log::Level::Debug, "stream not opened: %s", error.c_str());
            return 0;
        }
        return adopt(std::move(stream), out);
    }

    Handle createFile(std::string_view path) {
        Stream::Options options;
        std::shared_ptr<output::Output> out;
        {
            std::lock_guard api(m_apiMutex);
            if (!m_output) return 0;
            out = m_output;
            options.bufferMs = m_bufferMs;
        }
        std::string error;
        auto stream = Stream::openFile(std::string(path), options, out, hooks(), &error);
        if (!stream) {
            log::write(log::Level::Debug, "file not opened: %s", error.c_str());
            return 0;
        }
        return adopt(std::move(stream), out);
    }

    Handle adopt(std::shared_ptr<Stream> stream, const std::shared_ptr<output::Output>& out) {
        Handle h;
        {
            std::lock_guard api(m_apiMutex);
            // The output changed while the stream opened: it belongs to no output now.
            if (m_output != out) return 0;
            h = m_table.add(HandleKind::Stream, stream);
            if (h == 0) return 0;
            stream->setHandle(h);
            output::OutputLock lock(*out);
            m_mix.push_back(stream);
        }
        stream->startDecoding();
        // A block that arrived while the stream opened is due at once.
        if (stream->nextMarkerFrame()) m_dispatcher->wake();
        return h;
    }

    std::shared_ptr<Stream> stream(Handle h) {
        std::lock_guard api(m_apiMutex);
        return m_table.get<Stream>(h, HandleKind::Stream);
    }

    std::shared_ptr<output::Output> currentOutput() {
        std::lock_guard api(m_apiMutex);
        return m_output;
    }

    // The stream frame heard now (or the frame of the sync being fired), output lock held.
    std::uint64_t cutFrame(const Stream& s, output::Output& out) {
        if (tl_syncStream == &s) return tl_syncFrame;
        return s.heardFrame(out.heardFrames());
    }

    bool play(Handle h, bool restart) {
        auto s = stream(h);
        if (!s) return false;
        // A network stream cannot start over: a restart continues it, unless its connection
        // is gone, which is how a dead stream is noticed.
        if (restart && s->dead()) return false;
        if (!s->isNetwork() && (restart || s->drained()))
            if (!s->rewind()) return false;
        auto out = currentOutput();
        if (!out) return false;
        s->awaitFirstAudio(kFirstRequestFrames, kFirstAudioWait);
        output::OutputLock lock(*out);
        bool othersPlaying = false;
        for (const auto& other : m_mix)
            if (other != s && other->playback().playing) othersPlaying = true;
        auto& p = s->playback();
        // What waits in the output is only silence: drop it, so the stream is heard at once.
        if (!p.playing && !othersPlaying && m_lastAudible <= out->heardFrames())
            out->discardQueued();
        p.playing = true;
        p.paused = false;
        return true;
    }

    bool stopChannel(Handle h) {
        auto s = stream(h);
        auto out = currentOutput();
        if (!s || !out) return false;
        output::OutputLock lock(*out);
        s->playback().playing = false;
        s->playback().paused = false;
        return true;
    }

    Activity activity(Handle h) {
        auto s = stream(h);
        auto out = currentOutput();
        if (!s || !out) return Activity::Stopped;
        output::OutputLock lock(*out);
        const auto& p = s->playback();
        if (!p.playing) return p.paused ? Activity::Paused : Activity::Stopped;
        if (s->bufferedFrames() > 0) return Activity::Playing;
        if (s->drained() || s->dead()) return Activity::Stopped;
        // Waiting for its first audio is starting, not stalling.
        return s->takenFrames() > 0 ? Activity::Stalled : Activity::Playing;
    }

    bool freeStream(Handle h) {
        std::shared_ptr<Stream> s;
        std::shared_ptr<output::Output> out;
        {
            std::lock_guard api(m_apiMutex);
            s = std::static_pointer_cast<Stream>(m_table.remove(h, HandleKind::Stream));
            if (!s) return false;
            out = m_output;
            for (Handle fx : m_fxOf[h]) m_table.remove(fx, HandleKind::Fx);
            for (Handle sync : m_syncsOf[h]) m_table.remove(sync, HandleKind::Sync);
            for (Handle enc : m_encodersOf[h]) m_table.remove(enc, HandleKind::Encoder);
            m_fxOf.erase(h);
            m_syncsOf.erase(h);
            m_encodersOf.erase(h);
        }
        std::vector<std::shared_ptr<encode::Encoder>> encoders;
        std::vector<std::uint64_t> ends;
        std::shared_ptr<Stream> removed;
        if (out) {
            output::OutputLock lock(*out);
            auto& p = s->playback();
            p.playing = false;
            const std::uint64_t cut = cutFrame(*s, *out);
            for (auto& e : p.encoders) ends.push_back(encoderEnd(*s, *e, cut));
            encoders = std::move(p.encoders);
            p.encoders.clear();
            auto it = std::find(m_mix.begin(), m_mix.end(), s);
            if (it != m_mix.end()) {
                removed = std::move(*it);
                m_mix.erase(it);
            }
        }
        for (std::size_t i = 0; i < encoders.size(); ++i) encoders[i]->finish(ends[i]);
        s->shutdown();
        return true;
    }

    // ---- attributes, tags, syncs -------------------------------------------------------
    bool setAttribute(Handle h, Attribute a, float value) {
        auto s = stream(h);
        if (!s || !std::isfinite(value)) return false;
        switch (a) {
        case Attribute::Volume:
            s->playback().volume.store(std::clamp(value, 0.f, 1.f));
            return true;
        case Attribute::Pan:
            s->playback().pan.store(std::clamp(value, -1.f, 1.f));
            return true;
        }
        return false;
    }

    bool getAttribute(Handle h, Attribute a, float* value) {
        auto s = stream(h);
        if (!s || !value) return false;
        switch (a) {
        case Attribute::Volume:
            *value = s->playback().volume.load();
            return true;
        case Attribute::Pan:
            *value = s->playback().pan.load();
            return true;
        }
        return false;
    }

    std::optional<std::string> tags(Handle h, TagType type) {
        auto s = stream(h);
        if (!s || type != TagType::Meta) return std::nullopt;
        return s->tags();
    }

    Handle setSync(Handle h, SyncType type, SyncProc proc, void* user) {
        if (type != SyncType::Meta || !proc) return 0;
        std::lock_guard api(m_apiMutex);
        auto s = m_table.get<Stream>(h, HandleKind::Stream);
        if (!s) return 0;
        const Handle sync = m_table.add(HandleKind::Sync, s);
        if (sync == 0) return 0;
        m_syncsOf[h].push_back(sync);
        s->addSync(sync, std::move(proc), user);
        return sync;
    }

    std::optional<std::chrono::milliseconds> pollMarkers() {
        std::vector<std::shared_ptr<Stream>> streams;
        std::shared_ptr<output::Output> out;
        {
            std::lock_guard api(m_apiMutex);
            out = m_output;
            if (!out) return std::nullopt;
            output::OutputLock lock(*out);
            for (const auto& s : m_mix)
                if (s->nextMarkerFrame()) streams.push_back(s);
        }
        std::optional<std::chrono::milliseconds> next;
        for (const auto& s : streams) {
            std::uint64_t heard;
            bool playing;
            {
                output::OutputLock lock(*out);
                heard = s->heardFrame(out->heardFrames());
                playing = s->playback().playing;
            }
            for (auto& marker : s->takeDueMarkers(heard)) {
                s->setTags(marker.text);
                tl_syncStream = s.get();
                tl_syncFrame = marker.frame;
                s->fireSyncs();
                tl_syncStream = nullptr;
            }
            const auto pending = s->nextMarkerFrame();
            if (!pending) continue;
            auto wait = kMaxMarkerWait;
            if (playing && *pending > heard)
                wait = std::clamp(std::chrono::milliseconds((*pending - heard) * 1000 /
                                                            output::kRate),
                                  kMinMarkerWait, kMaxMarkerWait);
            else if (playing)
                wait = kMinMarkerWait;
            next = next ? std::min(*next, wait) : wait;
        }
        return next;
    }

    // ---- spectrum ----------------------------------------------------------------------
    int getData(Handle h, float* buffer, std::uint32_t flags) {
        if (flags != kDataFft1024 || !buffer) return -1;
        auto s = stream(h);
        auto out = currentOutput();
        if (!s || !out) return -1;
        std::lock_guard lock(m_spectrumMutex);
        {
            output::OutputLock outputLock(*out);
            s->heardAudio(s->heardFrame(out->heardFrames()), m_spectrumFrames.data(),
                          dsp::Spectrum::kSize);
        }
        if (!m_spectrum) m_spectrum = std::make_unique<dsp::Spectrum>();
        m_spectrum->compute(m_spectrumFrames.data(), buffer);
        return static_cast<int>(dsp::Spectrum::kBins * sizeof(float));
    }

    // ---- effects -----------------------------------------------------------------------
    Handle setFx(Handle h, FxType type) {
        if (type != FxType::ParamEq) return 0;
        std::lock_guard api(m_apiMutex);
        auto s = m_table.get<Stream>(h, HandleKind::Stream);
        if (!s) return 0;
        auto entry = std::make_shared<FxEntry>();
        entry->stream = s;
        entry->band = s->effects().addBand();
        const Handle fx = m_table.add(HandleKind::Fx, entry);
        if (fx != 0) m_fxOf[h].push_back(fx);
        return fx;
    }

    bool setFxParameters(Handle fx, const ParamEq& params) {
        std::shared_ptr<Stream> s;
        int band;
        if (!fxTarget(fx, &s, &band)) return false;
        return s->effects().setParameters(band, {params.center, params.bandwidth, params.gain});
    }

    bool getFxParameters(Handle fx, ParamEq* params) {
        std::shared_ptr<Stream> s;
        int band;
        if (!params || !fxTarget(fx, &s, &band)) return false;
        dsp::EqParameters p;
        if (!s->effects().parameters(band, &p)) return false;
        *params = {p.center, p.bandwidth, p.gain};
        return true;
    }

    bool fxTarget(Handle fx, std::shared_ptr<Stream>* s, int* band) {
        std::lock_guard api(m_apiMutex);
        auto entry = m_table.get<FxEntry>(fx, HandleKind::Fx);
        if (!entry) return false;
        *s = entry->stream.lock();
        *band = entry->band;
        return *s != nullptr;
    }

    // ---- encoders ----------------------------------------------------------------------
    // Position in the encoder's queue that corresponds to stream frame `cut`.
    static std::uint64_t encoderEnd(const Stream& s, const encode::Encoder& e, std::uint64_t cut) {
        const std::uint64_t queued = e.queuedFrames();
        const std::uint64_t taken = s.takenFrames();
        const std::uint64_t ahead = taken > cut ? taken - cut : 0;
        return queued > ahead ? queued - ahead : 0;
    }

    Handle encodeStart(Handle h, const std::vector<std::string>& argv) {
        auto s = stream(h);
        auto out = currentOutput();
        if (!s || !out) return 0;
        std::string error;
        auto encoder = encode::Encoder::start(argv, kEncoderHoldBackFrames, &error);
        if (!encoder) {
            log::write(log::Level::Warning, "encoder: %s", error.c_str());
            return 0;
        }
        auto entry = std::make_shared<EncoderEntry>();
        entry->stream = s;
        entry->encoder = encoder;
        Handle handle;
        {
            std::lock_guard api(m_apiMutex);
            if (!m_table.find(h, HandleKind::Stream)) {
                encoder->finishNow();
                return 0;
            }
            handle = m_table.add(HandleKind::Encoder, entry);
            if (handle == 0) {
                encoder->finishNow();
                return 0;
            }
            m_encodersOf[h].push_back(handle);
            // The encoder starts at what is heard now: the audio between that point and what
            // the output took already comes from the history.
            output::OutputLock lock(*out);
            const std::uint64_t start = cutFrame(*s, *out);
            const std::uint64_t taken = s->takenFrames();
            if (taken > start) {
                std::vector<float> back((taken - start) * 2);
                s->heardAudio(taken, back.data(), static_cast<std::size_t>(taken - start));
                encoder->push(back.data(), static_cast<std::size_t>(taken - start));
            }
            s->playback().encoders.push_back(encoder);
        }
        return handle;
    }

    bool encodeStop(Handle h) {
        std::vector<std::pair<std::shared_ptr<encode::Encoder>, std::shared_ptr<Stream>>> stopping;
        std::shared_ptr<output::Output> out;
        {
            std::lock_guard api(m_apiMutex);
            out = m_output;
            if (auto s = m_table.get<Stream>(h, HandleKind::Stream)) {
                for (Handle e : m_encodersOf[h]) {
                    auto entry = std::static_pointer_cast<EncoderEntry>(
                        m_table.remove(e, HandleKind::Encoder));
                    if (entry) stopping.emplace_back(entry->encoder, s);
                }
                m_encodersOf.erase(h);
            } else if (auto entry = std::static_pointer_cast<EncoderEntry>(
                           m_table.remove(h, HandleKind::Encoder))) {
                auto owner = entry->stream.lock();
                if (owner) {
                    auto& list = m_encodersOf[owner->handle()];
                    list.erase(std::remove(list.begin(), list.end(), h), list.end());
                }
                stopping.emplace_back(entry->encoder, owner);
            } else {
                return false;
            }
        }
        for (auto& [encoder, s] : stopping) {
            std::uint64_t end = encoder->queuedFrames();
            if (s && out) {
                output::OutputLock lock(*out);
                end = encoderEnd(*s, *encoder, cutFrame(*s, *out));
                auto& list = s->playback().encoders;
                list.erase(std::remove(list.begin(), list.end(), encoder), list.end());
            }
            encoder->finish(end);
        }
        return true;
    }

    Activity encoderActivity(Handle h) {
        std::lock_guard api(m_apiMutex);
        std::vector<Handle> encoders{h};
        if (m_table.find(h, HandleKind::Stream)) {
            const auto of = m_encodersOf.find(h);
            encoders = of != m_encodersOf.end() ? of->second : std::vector<Handle>{};
        }
        for (Handle e : encoders) {
            auto entry = m_table.get<EncoderEntry>(e, HandleKind::Encoder);
            if (entry && entry->encoder->running()) return Activity::Playing;
        }
        return Activity::Stopped;
    }

    std::uint64_t droppedFrames(Handle h) {
        std::lock_guard api(m_apiMutex);
        auto entry = m_table.get<EncoderEntry>(h, HandleKind::Encoder);
        return entry ? entry->encoder->droppedFrames() : 0;
    }

private:
    std::mutex m_apiMutex;
    HandleTable m_table;
    std::shared_ptr<output::Output> m_output;
    std::map<Handle, std::vector<Handle>> m_fxOf;
    std::map<Handle, std::vector<Handle>> m_syncsOf;
    std::map<Handle, std::vector<Handle>> m_encodersOf;
    int m_bufferMs = kDefaultBufferMs;
    int m_preBuffer = 0;
    bool m_playlists = false;
    std::string m_userAgent = kDefaultUserAgent;
    const char* m_proxy = nullptr;

    // Output lock.
    std::vector<std::shared_ptr<Stream>> m_mix;
    std::uint64_t m_lastAudible = 0;

    // Spectrum work buffers, reused: the player asks for a spectrum every 10 ms.
    std::mutex m_spectrumMutex;
    std::unique_ptr<dsp::Spectrum> m_spectrum;
    std::vector<float> m_spectrumFrames = std::vector<float>(dsp::Spectrum::kSize * 2);
    std::unique_ptr<Dispatcher> m_dispatcher;
};

}  // namespace

bool getDeviceInfo(int device, DeviceInfo* info) {
    if (!info) return false;
    if (device == kNoSoundDevice) {
        *info = {"No sound", "", false};
        return true;
    }
    if (device < 1) return false;
    const auto sinks = output::listSinks();
    if (static_cast<std::size_t>(device) > sinks.size()) return false;
    const auto& sink = sinks[static_cast<std::size_t>(device) - 1];
    *info = {sink.description, sink.name, sink.isDefault};
    return true;
}

bool init(int device, int freq, std::uint32_t) {
    if (freq != output::kRate) log::write(log::Level::Debug, "output runs at 44100 Hz");
    return Engine::instance().init(device);
}
bool stop() { return Engine::instance().stopOutput(); }
bool release() { return Engine::instance().release(); }
bool pluginLoad(std::string_view, std::uint32_t) { return true; }
bool setConfig(Option option, int value) { return Engine::instance().setConfig(option, value); }
bool setConfigPtr(Option option, const char* value) {
    return Engine::instance().setConfigPtr(option, value);
}

Handle streamCreateUrl(std::string_view url, std::uint64_t, std::uint32_t) {
    return Engine::instance().createUrl(url);
}
Handle streamCreateFile(std::string_view path, std::uint64_t, std::uint64_t, std::uint32_t) {
    return Engine::instance().createFile(path);
}
bool channelPlay(Handle channel, bool restart) { return Engine::instance().play(channel, restart); }
bool channelStop(Handle channel) { return Engine::instance().stopChannel(channel); }
bool streamFree(Handle channel) { return Engine::instance().freeStream(channel); }
Activity channelIsActive(Handle channel) { return Engine::instance().activity(channel); }
bool channelSetAttribute(Handle channel, Attribute attribute, float value) {
    return Engine::instance().setAttribute(channel, attribute, value);
}
bool channelGetAttribute(Handle channel, Attribute attribute, float* value) {
    return Engine::instance().getAttribute(channel, attribute, value);
}
std::optional<std::string> channelGetTags(Handle channel, TagType type) {
    return Engine::instance().tags(channel, type);
}
Handle channelSetSync(Handle channel, SyncType type, std::uint64_t, SyncProc proc, void* user) {
    return Engine::instance().setSync(channel, type, std::move(proc), user);
}
int channelGetData(Handle channel, float* buffer, std::uint32_t flags) {
    return Engine::instance().getData(channel, buffer, flags);
}
Handle channelSetFx(Handle channel, FxType type, int) {
    return Engine::instance().setFx(channel, type);
}
bool fxSetParameters(Handle fx, const ParamEq& params) {
    return Engine::instance().setFxParameters(fx, params);
}
bool fxGetParameters(Handle fx, ParamEq* params) {
    return Engine::instance().getFxParameters(fx, params);
}
Handle encodeStart(Handle channel, const std::vector<std::string>& argv, std::uint32_t) {
    return Engine::instance().encodeStart(channel, argv);
}
bool encodeStop(Handle handle) { return Engine::instance().encodeStop(handle); }
std::uint64_t encodeDroppedFrames(Handle encoder) {
    return Engine::instance().droppedFrames(encoder);
}
Activity encodeIsActive(Handle handle) { return Engine::instance().encoderActivity(handle); }

}  // namespace audio
