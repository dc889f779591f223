#pragma once
// Reads an HttpStream the way the decoder does and keeps what came out, so tests can
// compare audio bytes and metadata positions with what the server sent.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "audio/net/httpstream.h"

namespace nettest {

struct Drained {
    std::string audio;
    std::vector<std::pair<std::size_t, std::string>> blocks;  // audio position, raw block
    bool ended = false;
};

// Reads until the stream reports `ended`, `maxAudio` bytes came out or `limit` passed.
inline Drained drain(audio::net::HttpStream& stream, std::chrono::milliseconds limit,
                     std::size_t maxAudio = std::string::npos, std::size_t chunk = 1000) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    Drained out;
    std::vector<std::uint8_t> buffer(chunk);
    while (Clock::now() < deadline && out.audio.size() < maxAudio) {
        const auto result =
            stream.read(buffer.data(), buffer.size(), std::chrono::milliseconds(100));
        if (result.metadata) out.blocks.emplace_back(out.audio.size(), *result.metadata);
        out.audio.append(reinterpret_cast<const char*>(buffer.data()), result.bytes);
        if (result.ended) {
            out.ended = true;
            break;
        }
    }
    return out;
}

}  // namespace nettest
