#pragma once
// The engine's state behind its API mutex: the handles, the current device, the openings in
// progress, the options, the spectrum reader and the sync dispatcher, with the operations
// that need them together. engine.cpp puts the API functions on it.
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

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/device.h"
#include "audio/dispatcher.h"
#include "audio/encode/encodertap.h"
#include "audio/engine.h"
#include "audio/openings.h"
#include "audio/options.h"
#include "audio/registry.h"
#include "audio/spectrumreader.h"
#include "audio/stream.h"

namespace audio {

class EngineCore {
public:
    EngineCore();
    // At the end of the program: abandons the openings, releases everything and stops the
    // dispatcher; every later call fails.
    void end();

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
    Activity encoderActivity(Handle h);

private:
    // A stream taken out of the engine, with what is left to do outside m_apiMutex.
    struct Retired {
        std::shared_ptr<Stream> stream;
        std::shared_ptr<Stream> fromMix;
        encode::EncoderTap::Detached encoders;
        void finish();
    };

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

}  // namespace audio
