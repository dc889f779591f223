// The engine's API functions, on the one engine (enginecore.h says how it is guarded).

#include "audio/engine.h"

#include <algorithm>
#include <cmath>

#include "audio/enginecore.h"
#include "audio/log.h"

namespace audio {

namespace {

// A stream's first play waits this long at most for its decoder to fill the output's first
// request (PulseAudio asks for its whole 200 ms queue at once); the opening burst of a
// server decodes in well under a millisecond.
constexpr std::size_t kFirstRequestFrames = decode::kOutputRate / 5;
constexpr auto kFirstAudioWait = std::chrono::milliseconds(100);

EngineCore& engine() {
    // Never freed: a call that comes after the end (from a thread the program did not join)
    // finds an ended engine, not freed memory. `ending` ends it when the program exits; it is
    // made after the engine, so it goes before the statics the engine's constructor made.
    static EngineCore* const core = new EngineCore;
    static const struct EndAtExit {
        ~EndAtExit() { core->end(); }
    } ending;
    return *core;
}

}  // namespace

bool getDeviceInfo(int device, DeviceInfo* info) { return deviceInfo(device, info); }

bool init(int device, int freq, std::uint32_t) {
    if (freq != output::kRate) log::write(log::Level::Debug, "output runs at 44100 Hz");
    return engine().init(device);
}

bool stop() {
    const auto device = engine().device();
    if (!device) return false;
    device->mixer().pauseAll();
    return true;
}

bool release() { return engine().release(); }
bool pluginLoad(std::string_view, std::uint32_t) { return true; }
bool setConfig(Option option, int value) { return engine().options().set(option, value); }
bool setConfigPtr(Option option, const char* value) {
    return engine().options().setPointer(option, value);
}

Handle streamCreateUrl(std::string_view url, std::uint64_t, std::uint32_t) {
    return engine().createUrl(url);
}
Handle streamCreateFile(std::string_view path, std::uint64_t, std::uint64_t, std::uint32_t) {
    return engine().createFile(path);
}

bool channelPlay(Handle channel, bool restart) {
    EngineCore& core = engine();
    auto s = core.stream(channel);
    if (!s) return false;
    // A network stream cannot start over: a restart continues it, unless its connection is
    // gone, which is how a dead stream is noticed.
    if (restart && s->dead()) return false;
    if (!s->isNetwork() && (restart || s->drained()))
        if (!s->rewind()) return false;
    const auto device = core.device();
    if (!device) return false;
    s->awaitFirstAudio(kFirstRequestFrames, kFirstAudioWait);
    device->mixer().play(*s);
    return true;
}

bool channelStop(Handle channel) {
    auto s = engine().stream(channel);
    if (!s) return false;
    s->stop();
    return true;
}

bool streamFree(Handle channel) { return engine().freeStream(channel); }

Activity channelIsActive(Handle channel) {
    auto s = engine().stream(channel);
    return s ? s->activity() : Activity::Stopped;
}

bool channelSetAttribute(Handle channel, Attribute attribute, float value) {
    auto s = engine().stream(channel);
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
    auto s = engine().stream(channel);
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
    auto s = engine().stream(channel);
    if (!s || type != TagType::Meta) return std::nullopt;
    return s->timeline().tags();
}

Handle channelSetSync(Handle channel, SyncType type, std::uint64_t, SyncProc proc, void* user) {
    if (type != SyncType::Meta || !proc) return 0;
    return engine().setSync(channel, std::move(proc), user);
}

int channelGetData(Handle channel, float* buffer, std::uint32_t flags) {
    if (flags != kDataFft1024 || !buffer) return -1;
    EngineCore& core = engine();
    auto s = core.stream(channel);
    if (!s) return -1;
    core.spectrum().read(s->timeline(), buffer);
    return static_cast<int>(dsp::Spectrum::kBins * sizeof(float));
}

Handle channelSetFx(Handle channel, FxType type, int) {
    if (type != FxType::ParamEq) return 0;
    return engine().setFx(channel);
}

bool fxSetParameters(Handle fx, const ParamEq& params) {
    std::shared_ptr<Stream> s;
    int band;
    if (!engine().fxTarget(fx, &s, &band)) return false;
    return s->effects().setParameters(band, {params.center, params.bandwidth, params.gain});
}

bool fxGetParameters(Handle fx, ParamEq* params) {
    std::shared_ptr<Stream> s;
    int band;
    if (!params || !engine().fxTarget(fx, &s, &band)) return false;
    dsp::EqParameters p;
    if (!s->effects().parameters(band, &p)) return false;
    *params = {p.center, p.bandwidth, p.gain};
    return true;
}

Handle encodeStart(Handle channel, const std::vector<std::string>& argv, std::uint32_t) {
    return engine().encodeStart(channel, argv);
}
bool encodeStop(Handle handle) { return engine().encodeStop(handle); }
std::uint64_t encodeDroppedFrames(Handle encoder) {
    return engine().droppedFrames(encoder);
}
Activity encodeIsActive(Handle handle) { return engine().encoderActivity(handle); }

}  // namespace audio
