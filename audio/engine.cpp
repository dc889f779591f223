// The engine's API over its parts: the options, the handle registry, the current device (an
// output and the mix it plays), the streams with their timelines, effects and encoder taps,
// the spectrum reader, the openings in progress and the sync dispatcher.
//
// Threads and locks:
// - API calls come from any thread. m_apiMutex guards m_registry, m_device and m_ended, and
//   serialises changes of a mix and of an encoder tap's list; it is never held while waiting
//   for the network, a decoder thread, an encoder program or user code. The options, the
//   openings and the spectrum reader have locks of their own.
// - The output lock (a device's output's) guards what the output thread reads: its mix, each
//   stream's playback state, timeline pieces and encoder list. Nothing allocates or frees
//   memory while holding it for another thread (see realtimelist.h).
// - Lock order: m_apiMutex, then the output lock, then a timeline's firing lock. The other
//   locks (a timeline's marker lock, an effect chain's, the options', the openings' and their
//   cancellations') are never taken under the output lock; release() cancels the openings
//   under m_apiMutex.
// - Stream creation may take long on any thread (a server that does not answer): release()
//   and the engine's end abandon the openings in progress, which then return 0 at once.
// - The dispatcher thread fires syncs (pollMarkers): markers reached by what is heard, and
//   blocks that describe a stream from its start as soon as they arrive.

#include "audio/engine.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "audio/device.h"
#include "audio/dispatcher.h"
#include "audio/encode/encodertap.h"
#include "audio/log.h"
#include "audio/net/httpstream.h"
#include "audio/openings.h"
#include "audio/options.h"
#include "audio/registry.h"
#include "audio/spectrumreader.h"
#include "audio/stream.h"

namespace audio {

namespace {

// A stream's first play waits this long at most for its decoder to fill the output's first
// request (PulseAudio asks for its whole 200 ms queue at once); the opening burst of a
// server decodes in well under a millisecond.
constexpr std::size_t kFirstRequestFrames = decode::kOutputRate / 5;
constexpr auto kFirstAudioWait = std::chrono::milliseconds(100);

class Engine {
public:
    static Engine& instance();

    bool init(int number);
    bool release();
    std::shared_ptr<Device> device();
    std::shared_ptr<Stream> stream(Handle h);
    EngineOptions& options() { return m_options; }
    SpectrumReader& spectrum() { return m_spectrum; }

    Handle createUrl(std::string_view url);
    Handle createFile(std::string_view path);
    bool freeStream(Handle h);
    Handle setSync(Handle h, SyncProc proc, void* user);
    Handle setFx(Handle h);
    bool fxTarget(Handle fx, std::shared_ptr<Stream>* s, int* band);
    Handle encodeStart(Handle h, const std::vector<std::string>& argv);
    bool encodeStop(Handle h);
    std::uint64_t droppedFrames(Handle h);

private:
    // A stream taken out of the engine, with what is left to do outside m_apiMutex.
    struct Retired {
        std::shared_ptr<Stream> stream;
        std::shared_ptr<Stream> fromMix;
        encode::EncoderTap::Detached encoders;
        void finish();
    };

    Engine();
    void end();
    Stream::Hooks hooks();
    Handle adopt(std::shared_ptr<Stream> stream, const std::shared_ptr<Device>& device);
    Retired retireLocked(std::shared_ptr<Stream> s, Device& device);
    std::optional<std::chrono::milliseconds> pollMarkers();

    std::mutex m_apiMutex;
    Registry m_registry;               // m_apiMutex
    std::shared_ptr<Device> m_device;  // m_apiMutex
    bool m_ended = false;              // m_apiMutex
    EngineOptions m_options;
    Openings m_openings;
    SpectrumReader m_spectrum;
    Dispatcher m_dispatcher{[this] { return pollMarkers(); }};  // last: its thread polls at once
};

Engine::Engine() {
    // Made first, so they outlive the engine's end at exit (see instance()).
    encode::joinFinishedEncoders();  // the reaper
    net::prepareNetworkLibrary();    // libcurl and OpenSSL, cleaned up by their own exit handler
    log::routeFfmpeg();
}

Engine& Engine::instance() {
    // Never freed: a call that comes after the end (from a thread the program did not join)
    // finds an ended engine, not freed memory. `ending` ends it when the program exits; it is
    // made after the engine, so it goes before the statics the engine's constructor made.
    static Engine* const engine = new Engine;
    static const struct EndAtExit {
        ~EndAtExit() { engine->end(); }
    } ending;
    return *engine;
}

void Engine::end() {
    {
        std::lock_guard api(m_apiMutex);
        m_ended = true;
    }
    m_openings.close();
    release();
    m_dispatcher.stop();
}

bool Engine::init(int number) {
    std::lock_guard api(m_apiMutex);
    if (m_device || m_ended) return false;
    m_device = Device::open(number);
    return m_device != nullptr;
}

bool Engine::release() {
    std::shared_ptr<Device> device;
    std::vector<Retired> retired;
    {
        std::lock_guard api(m_apiMutex);
        if (!m_device) return false;
        device = std::move(m_device);
        // Under the API mutex: every opening begun on this device is abandoned, and none
        // begins on it any more.
        m_openings.cancelAll();
        for (Handle h : m_registry.streams())
            retired.push_back(retireLocked(m_registry.removeStream(h), *device));
    }
    for (Retired& r : retired) r.finish();
    return true;
}

std::shared_ptr<Device> Engine::device() {
    std::lock_guard api(m_apiMutex);
    return m_device;
}

std::shared_ptr<Stream> Engine::stream(Handle h) {
    std::lock_guard api(m_apiMutex);
    return m_registry.stream(h);
}

Stream::Hooks Engine::hooks() {
    Stream::Hooks h;
    h.markerAdded = [this] { m_dispatcher.wake(); };
    return h;
}

Handle Engine::createUrl(std::string_view url) {
    Openings::Ticket ticket;
    std::shared_ptr<Device> device;
    {
        std::lock_guard api(m_apiMutex);
        if (!m_device) return 0;
        device = m_device;
        ticket = m_openings.begin();
    }
    net::OpenParams params = m_options.openParams(url);
    params.cancel = ticket.cancellation();
    std::string error;
    auto stream = Stream::openUrl(params, m_options.streamOptions(), Device::outputOf(device),
                                  hooks(), &error);
    if (!stream) {
        log::write(log::Level::Debug, "stream not opened: %s", error.c_str());
        return 0;
    }
    return adopt(std::move(stream), device);
}

Handle Engine::createFile(std::string_view path) {
    const auto device = this->device();
    if (!device) return 0;
    std::string error;
    auto stream = Stream::openFile(std::string(path), m_options.streamOptions(),
                                   Device::outputOf(device), hooks(), &error);
    if (!stream) {
        log::write(log::Level::Debug, "file not opened: %s", error.c_str());
        return 0;
    }
    return adopt(std::move(stream), device);
}

Handle Engine::adopt(std::shared_ptr<Stream> stream, const std::shared_ptr<Device>& device) {
    Handle h;
    {
        std::lock_guard api(m_apiMutex);
        // The device was released while the stream opened: it belongs to no output now.
        if (m_device != device) return 0;
        h = m_registry.addStream(stream);
        if (h == 0) return 0;
        stream->setHandle(h);
        device->mixer().add(stream);
    }
    stream->startDecoding();
    // A block that arrived while the stream opened is due at once.
    if (stream->timeline().nextMarkerFrame()) m_dispatcher.wake();
    return h;
}

Engine::Retired Engine::retireLocked(std::shared_ptr<Stream> s, Device& device) {
    Retired r;
    {
        output::OutputLock lock(s->output());
        s->playback().playing = false;
        r.encoders = s->encoders().detachAllLocked();
        r.fromMix = device.mixer().takeLocked(s);
    }
    r.stream = std::move(s);
    return r;
}

void Engine::Retired::finish() {
    encoders.finish();
    stream->shutdown();
}

bool Engine::freeStream(Handle h) {
    Retired retired;
    {
        std::lock_guard api(m_apiMutex);
        auto s = m_registry.removeStream(h);
        if (!s) return false;
        retired = retireLocked(std::move(s), *m_device);
    }
    retired.finish();
    return true;
}

Handle Engine::setSync(Handle h, SyncProc proc, void* user) {
    std::lock_guard api(m_apiMutex);
    auto s = m_registry.stream(h);
    if (!s) return 0;
    const Handle sync = m_registry.addSync(h, s);
    if (sync != 0) s->timeline().addSync(sync, std::move(proc), user);
    return sync;
}

std::optional<std::chrono::milliseconds> Engine::pollMarkers() {
    std::vector<std::shared_ptr<Stream>> streams;
    {
        std::lock_guard api(m_apiMutex);
        if (!m_device) return std::nullopt;
        streams = m_device->mixer().streams();
    }
    std::optional<std::chrono::milliseconds> next;
    for (const auto& s : streams) {
        if (!s->timeline().nextMarkerFrame()) continue;
        if (const auto wait = s->dispatchSyncs()) next = next ? std::min(*next, *wait) : *wait;
    }
    return next;
}

Handle Engine::setFx(Handle h) {
    std::lock_guard api(m_apiMutex);
    auto s = m_registry.stream(h);
    if (!s) return 0;
    return m_registry.addFx(h, s, s->effects().addBand());
}

bool Engine::fxTarget(Handle fx, std::shared_ptr<Stream>* s, int* band) {
    std::lock_guard api(m_apiMutex);
    return m_registry.fx(fx, s, band);
}

Handle Engine::encodeStart(Handle h, const std::vector<std::string>& argv) {
    if (!stream(h)) return 0;
    std::string error;
    auto encoder = encode::EncoderTap::launch(argv, &error);
    if (!encoder) {
        log::write(log::Level::Warning, "encoder: %s", error.c_str());
        return 0;
    }
    {
        std::lock_guard api(m_apiMutex);
        auto s = m_registry.stream(h);
        const Handle handle = s ? m_registry.addEncoder(h, s, encoder) : 0;
        if (handle != 0) {
            s->encoders().attach(encoder);
            return handle;
        }
    }
    encoder->finishNow();  // the stream went while the program started
    return 0;
}

bool Engine::encodeStop(Handle h) {
    std::optional<std::vector<Registry::EncoderOf>> stopping;
    {
        std::lock_guard api(m_apiMutex);
        stopping = m_registry.removeEncoders(h);
    }
    if (!stopping) return false;
    for (const auto& [encoder, s] : *stopping) {
        if (s)
            s->encoders().detach(encoder);
        else
            encoder->finishNow();
    }
    return true;
}

std::uint64_t Engine::droppedFrames(Handle h) {
    std::lock_guard api(m_apiMutex);
    const auto encoder = m_registry.encoder(h);
    return encoder ? encoder->droppedFrames() : 0;
}

}  // namespace

bool getDeviceInfo(int device, DeviceInfo* info) { return deviceInfo(device, info); }

bool init(int device, int freq, std::uint32_t) {
    if (freq != output::kRate) log::write(log::Level::Debug, "output runs at 44100 Hz");
    return Engine::instance().init(device);
}

bool stop() {
    const auto device = Engine::instance().device();
    if (!device) return false;
    device->mixer().pauseAll();
    return true;
}

bool release() { return Engine::instance().release(); }
bool pluginLoad(std::string_view, std::uint32_t) { return true; }
bool setConfig(Option option, int value) { return Engine::instance().options().set(option, value); }
bool setConfigPtr(Option option, const char* value) {
    return Engine::instance().options().setPointer(option, value);
}

Handle streamCreateUrl(std::string_view url, std::uint64_t, std::uint32_t) {
    return Engine::instance().createUrl(url);
}
Handle streamCreateFile(std::string_view path, std::uint64_t, std::uint64_t, std::uint32_t) {
    return Engine::instance().createFile(path);
}

bool channelPlay(Handle channel, bool restart) {
    Engine& engine = Engine::instance();
    auto s = engine.stream(channel);
    if (!s) return false;
    // A network stream cannot start over: a restart continues it, unless its connection is
    // gone, which is how a dead stream is noticed.
    if (restart && s->dead()) return false;
    if (!s->isNetwork() && (restart || s->drained()))
        if (!s->rewind()) return false;
    const auto device = engine.device();
    if (!device) return false;
    s->awaitFirstAudio(kFirstRequestFrames, kFirstAudioWait);
    device->mixer().play(*s);
    return true;
}

bool channelStop(Handle channel) {
    auto s = Engine::instance().stream(channel);
    if (!s) return false;
    s->stop();
    return true;
}

bool streamFree(Handle channel) { return Engine::instance().freeStream(channel); }

Activity channelIsActive(Handle channel) {
    auto s = Engine::instance().stream(channel);
    return s ? s->activity() : Activity::Stopped;
}

bool channelSetAttribute(Handle channel, Attribute attribute, float value) {
    auto s = Engine::instance().stream(channel);
    if (!s || !std::isfinite(value)) return false;
    switch (attribute) {
    case Attribute::Volume:
        s->playback().volume.store(std::clamp(value, 0.f, 1.f));
        return true;
    case Attribute::Pan:
        s->playback().pan.store(std::clamp(value, -1.f, 1.f));
        return true;
    }
    return false;
}

bool channelGetAttribute(Handle channel, Attribute attribute, float* value) {
    auto s = Engine::instance().stream(channel);
    if (!s || !value) return false;
    switch (attribute) {
    case Attribute::Volume:
        *value = s->playback().volume.load();
        return true;
    case Attribute::Pan:
        *value = s->playback().pan.load();
        return true;
    }
    return false;
}

std::optional<std::string> channelGetTags(Handle channel, TagType type) {
    auto s = Engine::instance().stream(channel);
    if (!s || type != TagType::Meta) return std::nullopt;
    return s->timeline().tags();
}

Handle channelSetSync(Handle channel, SyncType type, std::uint64_t, SyncProc proc, void* user) {
    if (type != SyncType::Meta || !proc) return 0;
    return Engine::instance().setSync(channel, std::move(proc), user);
}

int channelGetData(Handle channel, float* buffer, std::uint32_t flags) {
    if (flags != kDataFft1024 || !buffer) return -1;
    Engine& engine = Engine::instance();
    auto s = engine.stream(channel);
    if (!s) return -1;
    engine.spectrum().read(s->timeline(), buffer);
    return static_cast<int>(dsp::Spectrum::kBins * sizeof(float));
}

Handle channelSetFx(Handle channel, FxType type, int) {
    if (type != FxType::ParamEq) return 0;
    return Engine::instance().setFx(channel);
}

bool fxSetParameters(Handle fx, const ParamEq& params) {
    std::shared_ptr<Stream> s;
    int band;
    if (!Engine::instance().fxTarget(fx, &s, &band)) return false;
    return s->effects().setParameters(band, {params.center, params.bandwidth, params.gain});
}

bool fxGetParameters(Handle fx, ParamEq* params) {
    std::shared_ptr<Stream> s;
    int band;
    if (!params || !Engine::instance().fxTarget(fx, &s, &band)) return false;
    dsp::EqParameters p;
    if (!s->effects().parameters(band, &p)) return false;
    *params = {p.center, p.bandwidth, p.gain};
    return true;
}

Handle encodeStart(Handle channel, const std::vector<std::string>& argv, std::uint32_t) {
    return Engine::instance().encodeStart(channel, argv);
}
bool encodeStop(Handle handle) { return Engine::instance().encodeStop(handle); }
std::uint64_t encodeDroppedFrames(Handle encoder) {
    return Engine::instance().droppedFrames(encoder);
}

}  // namespace audio
