// HLS playlists (M3U8) as a stream's server sends them: master playlists with their variants,
// media playlists with their segments, any tags, attributes, numbers and line ends. The
// entries that would be fetched are resolved against the playlist's address as the stream
// does.

#include <string>
#include <string_view>

#include "audio/net/hlsplaylist.h"
#include "audio/net/playlist.h"
#include "fuzz/property.h"

using namespace audio::net;

namespace {

// An entry as a line gives it: one line, trimmed, no tag.
bool isEntry(const std::string& uri) {
    return !uri.empty() && uri.front() != '#' && uri.find_first_of("\r\n") == std::string::npos &&
           uri.front() != ' ' && uri.front() != '\t' && uri.back() != ' ' && uri.back() != '\t';
}

void checkResolved(const std::string& uri) {
    const auto url = resolveStreamUrl("https://cdn.example/live/index.m3u8", uri);
    if (url)
        fuzz::require(url->starts_with("http://") || url->starts_with("https://"),
                      "only http and https addresses are fetched");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const HlsPlaylist playlist = parseHlsPlaylist(body);
    // A body is taken for HLS by a look of its own; what the parser finds of HLS must agree.
    if (playlist.master || playlist.targetDuration > 0)
        fuzz::require(isHlsPlaylist(body), "a playlist with variants or a target duration is HLS");

    for (const HlsVariant& variant : playlist.variants) {
        fuzz::require(isEntry(variant.uri), "a variant is an entry line");
        checkResolved(variant.uri);
    }
    // Their numbers follow the media sequence tag wherever it stands, so they are not checked.
    for (const HlsSegment& segment : playlist.segments) {
        fuzz::require(isEntry(segment.uri), "a segment is an entry line");
        fuzz::require(segment.duration >= 0 && segment.duration < 1e6, "a segment's duration is sane");
        checkResolved(segment.uri);
    }
    fuzz::require(playlist.targetDuration >= 0, "the target duration is not negative");

    const auto chosen = chooseVariant(playlist.variants);
    fuzz::require(chosen.has_value() == !playlist.variants.empty(), "a variant is chosen when there is one");
    if (chosen) {
        for (const HlsVariant& other : playlist.variants) {
            fuzz::require(!other.audioOnly || chosen->audioOnly,
                          "an audio-only variant goes before any with video");
            if (other.audioOnly == chosen->audioOnly)
                fuzz::require(chosen->audioOnly ? other.bandwidth <= chosen->bandwidth
                                                : other.bandwidth >= chosen->bandwidth,
                              "audio at the highest bandwidth, video at the lowest");
        }
    }
    return 0;
}
