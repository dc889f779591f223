#include "audio/net/httpstream.h"

#include <curl/curl.h>

#include <mutex>
#include <set>

#include "audio/net/curlstream.h"
#include "audio/net/hlsplaylist.h"
#include "audio/net/hlsstream.h"
#include "audio/net/playlist.h"
#include "audio/net/proxysettings.h"

namespace audio::net {

namespace {

using namespace std::chrono_literals;
using Clock = CurlStream::Clock;

// The whole opening, playlist and redirects included, must give up on a dead host within
// this time: the player's user-interface thread waits for it.
constexpr auto kOpenTimeout = 5s;
// A directory's playlist sometimes points at the station's own playlist; a longer chain is
// a loop or junk.
constexpr int kMaxPlaylists = 2;
// Playlists are a few lines; an endless body must not be read into memory. An HLS playlist of
// a long programme lists thousands of segments.
constexpr std::size_t kMaxPlaylistBytes = 64 * 1024;
constexpr std::size_t kMaxHlsPlaylistBytes = 1024 * 1024;
// Enough of an M3U body to find the HLS tags among its first lines.
constexpr std::size_t kHlsSniffBytes = 4096;
// Enough of the body to tell a playlist from audio.
constexpr std::size_t kSniffBytes = 64;

std::unique_ptr<HttpStream> fail(std::string* error, std::string why) {
    if (error != nullptr) *error = std::move(why);
    return nullptr;
}

BodyKind sniff(CurlStream& stream, Clock::time_point deadline) {
    std::string head(kSniffBytes, '\0');
    head.resize(stream.peek(reinterpret_cast<std::uint8_t*>(head.data()), head.size(), deadline));
    return sniffBody(head);
}

// Reads a playlist body until the connection ends, the bound or the deadline; a line still
// coming in at the deadline is left out.
std::string readPlaylist(CurlStream& stream, Clock::time_point deadline, std::size_t limit) {
    std::string body;
    std::uint8_t chunk[4096];
    bool ended = false;
    while (!ended && body.size() < limit) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) break;
        const ReadResult part =
            stream.read(chunk, std::min(sizeof chunk, limit - body.size()), left);
        body.append(reinterpret_cast<const char*>(chunk), part.bytes);
        ended = part.ended;
    }
    if (!ended) body.erase(std::min(body.size(), body.find_last_of("\r\n") + 1));
    return body;
}

}  // namespace

bool prepareNetworkLibrary() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

std::unique_ptr<HttpStream> HttpStream::open(const OpenParams& params, std::string* error) {
    if (!prepareNetworkLibrary()) return fail(error, "cannot initialise the network library");

    const auto deadline = Clock::now() + kOpenTimeout;
    CurlStream::Request request{params.url, params.userAgent, parseProxy(params.proxy),
                                params.bufferBytes, params.metadataArrived, params.cancel};
    std::set<std::string> visited{params.url};
    int playlists = 0;
    for (;;) {
        std::string why;
        auto stream = CurlStream::start(request, deadline, &why);
        if (!stream) return fail(error, why);
        // A redirect may lead a playlist entry back to a playlist already read.
        const std::string answered = stream->effectiveUrl();
        if (answered != request.url && !visited.insert(answered).second && playlists > 0)
            return fail(error, "the playlist points to itself");

        BodyKind kind = kindFromContentType(stream->header("content-type"));
        if ((kind == BodyKind::Unknown || kind == BodyKind::Document) && params.processPlaylists) {
            const BodyKind sniffed = sniff(*stream, deadline);
            if (sniffed != BodyKind::Audio) kind = sniffed;
        }
        if (kind == BodyKind::Document)
            return fail(error, "the answer is a web page, not a stream");
        // An M3U with HLS tags is the stream itself, a list of segments, whether playlists
        // are processed or not; the tags come in its first lines.
        if (kind == BodyKind::M3u) {
            std::string head(kHlsSniffBytes, '\0');
            head.resize(stream->peek(reinterpret_cast<std::uint8_t*>(head.data()), head.size(), deadline));
            if (isHlsPlaylist(head)) {
                auto hls = HlsStream::open(request, answered, readPlaylist(*stream, deadline, kMaxHlsPlaylistBytes),
                                           deadline, &why);
                if (!hls) return fail(error, why);
                return hls;
            }
        }
        if (!params.processPlaylists || kind == BodyKind::Audio || kind == BodyKind::Unknown)
            return stream;

        if (++playlists > kMaxPlaylists) return fail(error, "playlists nested too deep");
        const auto entry = firstPlaylistEntry(readPlaylist(*stream, deadline, kMaxPlaylistBytes), kind);
        if (!entry) return fail(error, "the playlist has no stream entry");
        const auto next = resolveStreamUrl(answered, *entry);
        if (!next) return fail(error, "the playlist entry is no http or https address");
        if (!visited.insert(*next).second) return fail(error, "the playlist points to itself");
        request.url = *next;
    }
}

}  // namespace audio::net
