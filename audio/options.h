#pragma once
// The engine's options (setConfig, setConfigPtr) and what each new stream takes from them.
// Threads: any; m_mutex guards every field.

#include <mutex>
#include <string>
#include <string_view>

#include "audio/engine.h"
#include "audio/net/httpstream.h"
#include "audio/stream.h"

namespace audio {

class EngineOptions {
public:
    EngineOptions();

    bool set(Option option, int value);
    bool setPointer(Option option, const char* value);

    // For a stream created now: the proxy text is read from the caller's buffer here.
    net::OpenParams openParams(std::string_view url) const;
    Stream::Options streamOptions() const;

private:
    mutable std::mutex m_mutex;
    int m_bufferMs;
    int m_preBuffer = 0;
    bool m_playlists = false;
    std::string m_userAgent;
    const char* m_proxy = nullptr;  // the caller's buffer
};

}  // namespace audio
