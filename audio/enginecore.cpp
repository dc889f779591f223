// Threads and locks: see enginecore.h.
#include "audio/enginecore.h"

#include "audio/log.h"
#include "audio/net/httpstream.h"

namespace audio {

EngineCore::EngineCore() {
    // Made first, so they outlive the engine's end at exit (see engine.cpp).
    encode::joinFinishedEncoders();  // the reaper
    net::prepareNetworkLibrary();    // libcurl and OpenSSL, cleaned up by their own exit handler
    log::routeFfmpeg();
}

// Setting m_ended under the API mutex makes every later init fail. The openings are closed before
// release() runs, and the sync dispatcher is stopped last.
void EngineCore::end() {
    {
        std::lock_guard api(m_apiMutex);
        m_ended = true;
    }
    m_openings.close();
    release();
    m_dispatcher.stop();
}

bool EngineCore::init(int number) {
    std::lock_guard api(m_apiMutex);
    // A second init without a release fails, and so does any init after end().
    if (m_device || m_ended) return false;
    m_device = Device::open(number);
    return m_device != nullptr;
}

bool EngineCore::release() {
    // Streams are taken off under the API mutex and collected as Retired entries. Finishing their
    // encoders and shutting them down happens after the mutex is let go.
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

std::shared_ptr<Device> EngineCore::device() {
    std::lock_guard api(m_apiMutex);
    return m_device;
}

std::shared_ptr<Stream> EngineCore::stream(Handle h) {
    std::lock_guard api(m_apiMutex);
    return m_registry.stream(h);
}

Stream::Hooks EngineCore::hooks() {
    Stream::Hooks h;
    // A new marker wakes the dispatcher, so pollMarkers looks at this stream again.
    h.markerAdded = [this] { m_dispatcher.wake(); };
    return h;
}

Handle EngineCore::createUrl(std::string_view url) {
    // The ticket is taken under the same lock as the device copy, so release() can cancel this
    // opening. The slow network open itself runs without the API mutex.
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

Handle EngineCore::createFile(std::string_view path) {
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

// The stream is registered and added to the mixer under the API mutex, but only if the device is
// still the one it was opened for; decoding starts after the lock is let go.
Handle EngineCore::adopt(std::shared_ptr<Stream> stream, const std::shared_ptr<Device>& device) {
    Handle h;
    {
        std::lock_guard api(m_apiMutex);
        // The device was released while the stream opened: it belongs to no output now.
        if (m_device != device) return 0;
        h = m_registry.addStream(stream);
        // When addStream gives no handle, the stream is not added to the mixer and is simply
        // dropped.
        if (h == 0) return 0;
        stream->setHandle(h);
        device->mixer().add(stream);
    }
    stream->startDecoding();
    // A block that arrived while the stream opened is due at once.
    if (stream->timeline().nextMarkerFrame()) m_dispatcher.wake();
    return h;
}

EngineCore::Retired EngineCore::retireLocked(std::shared_ptr<Stream> s, Device& device) {
    Retired r;
    {
        // Everything under this one output lock happens together for the output thread: the stream
        // stops playing, loses its encoders and leaves the mix.
        output::OutputLock lock(s->output());
        s->playback().playing = false;
        r.encoders = s->encoders().detachAllLocked();
        r.fromMix = device.mixer().takeLocked(s);
    }
    r.stream = std::move(s);
    return r;
}

void EngineCore::Retired::finish() {
    encoders.finish();
    stream->shutdown();
}

bool EngineCore::freeStream(Handle h) {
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

Handle EngineCore::setSync(Handle h, SyncProc proc, void* user) {
    std::lock_guard api(m_apiMutex);
    auto s = m_registry.stream(h);
    if (!s) return 0;
    const Handle sync = m_registry.addSync(h, s);
    // The sync handle is registered first. The timeline gets the procedure only when a handle was
    // given.
    if (sync != 0) s->timeline().addSync(sync, std::move(proc), user);
    return sync;
}

std::optional<std::chrono::milliseconds> EngineCore::pollMarkers() {
    std::vector<std::shared_ptr<Stream>> streams;
    {
        std::lock_guard api(m_apiMutex);
        if (!m_device) return std::nullopt;
        // The streams are copied under the API mutex, and their syncs are dispatched outside it.
        // The result is the smallest wait any stream reports, e.g. 12 ms when two streams report
        // 30 ms and 12 ms; it is nullopt when there is no device or no stream reports a wait.
        streams = m_device->mixer().streams();
    }
    std::optional<std::chrono::milliseconds> next;
    for (const auto& s : streams) {
        if (!s->timeline().nextMarkerFrame()) continue;
        if (const auto wait = s->dispatchSyncs()) next = next ? std::min(*next, *wait) : *wait;
    }
    return next;
}

Handle EngineCore::setFx(Handle h) {
    std::lock_guard api(m_apiMutex);
    auto s = m_registry.stream(h);
    if (!s) return 0;
    return m_registry.addFx(h, s, s->effects().addBand());
}

bool EngineCore::fxTarget(Handle fx, std::shared_ptr<Stream>* s, int* band) {
    std::lock_guard api(m_apiMutex);
    return m_registry.fx(fx, s, band);
}

Handle EngineCore::encodeStart(Handle h, const std::vector<std::string>& argv) {
    // The stream is checked before a program is started for it. The program then starts without
    // the API mutex, and the stream is looked up again under the mutex afterwards.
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
            // Attaching under the API mutex serialises additions, as EncoderTap requires.
            s->encoders().attach(encoder);
            return handle;
        }
    }
    encoder->finishNow();  // the stream went while the program started
    return 0;
}

bool EngineCore::encodeStop(Handle h) {
    std::optional<std::vector<Registry::EncoderOf>> stopping;
    {
        std::lock_guard api(m_apiMutex);
        stopping = m_registry.removeEncoders(h);
    }
    if (!stopping) return false;
    for (const auto& [encoder, s] : *stopping) {
        // A null stream means the encoder's stream is already gone, so its program gets everything
        // it was queued.
        if (s)
            s->encoders().detach(encoder);
        else
            encoder->finishNow();
    }
    return true;
}

Activity EngineCore::encoderActivity(Handle h) {
    std::lock_guard api(m_apiMutex);
    // A stream handle answers for all its encoders: one running encoder is enough for Playing.
    for (const auto& encoder : m_registry.encoders(h))
        if (encoder->running()) return Activity::Playing;
    return Activity::Stopped;
}

std::uint64_t EngineCore::droppedFrames(Handle h) {
    std::lock_guard api(m_apiMutex);
    const auto encoder = m_registry.encoder(h);
    return encoder ? encoder->droppedFrames() : 0;
}

}  // namespace audio
