#pragma once
// One network stream: an HTTP or HTTPS connection (libcurl) whose body is split into audio
// bytes and ICY metadata blocks and kept in a bounded buffer for the decoder.
//
// Threads: open() runs on the caller's thread; afterwards a network thread of the stream's
// own fills the buffer, and one consumer thread (the decoder) calls read(). close() may be
// called from any thread and unblocks a waiting read().

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/net/cancellation.h"

namespace audio::net {

struct OpenParams {
    std::string url;
    std::string userAgent;
    std::string proxy;                     // "login:password@host:port" or "host:port"; empty: none
    bool processPlaylists = false;         // a PLS or M3U answer opens its first stream entry
    std::size_t bufferBytes = 256 * 1024;  // capacity of the audio byte buffer
    // Called on the network thread with each metadata block (as read() will return it) as
    // soon as it arrives, before the reader gets to it.
    std::function<void(const std::string& block)> metadataArrived;
    // Once cancelled, from any thread: open() returns null at once, and a stream it already
    // gave out reads as ended (so a decoder still probing it gives up too).
    std::shared_ptr<Cancellation> cancel;
};

struct ReadResult {
    std::size_t bytes = 0;                // audio bytes copied into the destination
    std::optional<std::string> metadata;  // a metadata block sitting at this position
    bool ended = false;                   // the connection is over and nothing is left
};

// Sets the network library up once per process (open() does it too, on first use). Its
// clean-up at exit runs after that of everything made before this call and before the rest:
// the engine calls it as it is made, so the streams it closes at its own end still find
// the library, and the library's state belongs to that thread rather than a passing one.
bool prepareNetworkLibrary();

class HttpStream {
public:
    virtual ~HttpStream() = default;

    // Connects, follows at most 5 redirects (and, when asked, playlists: at most two in a
    // chain, none visited twice), and returns once the response headers of an audio body
    // arrived. The whole opening, playlists included, gives up after 5 s, so a dead host
    // fails within about 5 s. Only http and https addresses are opened (also as redirect
    // targets and playlist entries); TLS certificates are verified. A status other than 2xx
    // and a web page (text/html that is no playlist) fail. Returns null on failure and says
    // why in `error` (never the proxy's login or password). Once open, a stream whose server
    // sends nothing for 10 s ends (connectionEnded, then read() reports `ended`).
    // An M3U answer with HLS tags is the stream itself: its segments come as one body
    // (hlsstream.h), whether playlists are processed or not. Titles that the body carries
    // itself (Ogg and FLAC comment headers, HLS timed ID3) come as metadata blocks
    // "StreamTitle='ARTIST - TITLE';", at the position of the audio they describe.
    static std::unique_ptr<HttpStream> open(const OpenParams& params, std::string* error);

    // Copies up to `capacity` audio bytes, waiting at most `wait` for data. Never returns
    // audio across a metadata boundary: when a metadata block sits at the current position
    // it is returned (with bytes == 0) before the audio that follows it. A block of length
    // 0 is no block. The stream position of a block is the number of audio bytes returned
    // before it. A block is the server's bytes untouched: length byte × 16 bytes, the zero
    // padding after the text included; a block cut short by the end of the connection is
    // never returned. After close() read() reports `ended` at once.
    virtual ReadResult read(std::uint8_t* dst, std::size_t capacity,
                            std::chrono::milliseconds wait) = 0;

    // Audio bytes waiting in the buffer, and its capacity (for the pre-buffer percentage).
    virtual std::size_t buffered() const = 0;
    virtual std::size_t capacity() const = 0;

    // The connection has ended (server closed, error, stall). Bytes may still be buffered.
    virtual bool connectionEnded() const = 0;

    // Response headers of the final answer, lower-case names ("content-type", "icy-name",
    // "icy-metaint", "icy-br"); empty when absent.
    virtual std::string header(const std::string& lowerName) const = 0;

    // Stops the network thread and wakes a waiting read(). Idempotent.
    virtual void close() = 0;
};

}  // namespace audio::net
