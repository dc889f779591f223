/*
 * Keeps the engine's settings under one mutex and hands each new stream a snapshot of them. The
 * setters check each value against its range and return false for a value out of range or an
 * option they do not handle, leaving the field as it was. openParams() and streamOptions() copy
 * the fields while holding the lock.
 */
#include "audio/options.h"

#include <cstring>

namespace audio {

namespace {

constexpr int kDefaultBufferMs = 500;
constexpr int kMaxBufferMs = 10000;
constexpr std::size_t kMaxProxyText = 4096;  // the caller's buffer is read up to its zero
constexpr char kDefaultUserAgent[] = "Zarlo-Radio/4.9";

}  // namespace

EngineOptions::EngineOptions() : m_bufferMs(kDefaultBufferMs), m_userAgent(kDefaultUserAgent) {}

bool EngineOptions::set(Option option, int value) {
    std::lock_guard lock(m_mutex);
    switch (option) {
    case Option::PlaybackBuffer:
        // Accepts 1 to 10000 ms; zero and negative values are refused.
        if (value <= 0 || value > kMaxBufferMs) return false;
        m_bufferMs = value;
        return true;
    case Option::NetPreBuffer:
        // Accepts 0 to 100 inclusive; for example, 101 is refused and the previous value stays.
        if (value < 0 || value > 100) return false;
        m_preBuffer = value;
        return true;
    case Option::NetPlaylist:
        // Any nonzero value turns playlist processing on.
        m_playlists = value != 0;
        return true;
    default:
        return false;
    }
}

bool EngineOptions::setPointer(Option option, const char* value) {
    std::lock_guard lock(m_mutex);
    switch (option) {
    case Option::UserAgent:
        // A null pointer brings back the default user agent rather than an empty one.
        m_userAgent = value ? std::string(value) : std::string(kDefaultUserAgent);
        return true;
    case Option::Proxy:
        // Only the pointer is kept; the text is read later, in openParams(), so it must stay valid
        // until then.
        m_proxy = value;
        return true;
    default:
        return false;
    }
}

net::OpenParams EngineOptions::openParams(std::string_view url) const {
    net::OpenParams params;
    std::lock_guard lock(m_mutex);
    params.url = std::string(url);
    params.userAgent = m_userAgent;
    // Reads at most kMaxProxyText bytes, so text without a zero in that span is cut at 4096
    // characters.
    if (m_proxy) params.proxy = std::string(m_proxy, strnlen(m_proxy, kMaxProxyText));
    params.processPlaylists = m_playlists;
    return params;
}

Stream::Options EngineOptions::streamOptions() const {
    std::lock_guard lock(m_mutex);
    return {m_bufferMs, m_preBuffer};
}

}  // namespace audio
